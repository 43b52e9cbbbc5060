#pragma once

#include "templates/ShipperTemplate.h"

namespace ka {

/// \brief The horizontal shipper box ("Box Shipper Horizontal Template", "/Box (Shipper Horiz).tpm").
class ShipperD2Template : public ShipperTemplate
{
    Q_OBJECT

public:
    ShipperD2Template(const QSharedPointer<Document>& document, QWidget* parent = nullptr);
};

} // namespace ka
