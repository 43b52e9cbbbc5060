#pragma once

#include "templates/ShipperTemplate.h"

namespace ka {

/// \brief The vertical shipper box ("Box Shipper Vertical Template", "/Box (Shipper Vert).tpm").
class ShipperD1Template : public ShipperTemplate
{
    Q_OBJECT

public:
    ShipperD1Template(const QSharedPointer<Document>& document, QWidget* parent = nullptr);
};

} // namespace ka
