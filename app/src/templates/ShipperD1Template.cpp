#include "templates/ShipperD1Template.h"

namespace ka {

ShipperD1Template::ShipperD1Template(const QSharedPointer<Document>& document, QWidget* parent)
    : ShipperTemplate(document, parent, true)
{
}

} // namespace ka
