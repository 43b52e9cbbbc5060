#include "templates/ShipperD2Template.h"

namespace ka {

ShipperD2Template::ShipperD2Template(const QSharedPointer<Document>& document, QWidget* parent)
    : ShipperTemplate(document, parent, false)
{
}

} // namespace ka
