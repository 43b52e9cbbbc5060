#pragma once

#include "model/Serialise.h"

#include <QGraphicsLineItem>
#include <QLineF>

namespace ka {

/// \brief One camera-calibration line that the user lays along an edge of a photograph: several
/// lines per scene direction meet in that direction's vanishing point.
///
/// At once a graphics item of the background editor's scene and a stored record: dynamic
/// backgrounds keep their calibration lines as values of this type so the calibration can be
/// edited again. Copies have no parent and belong to no scene.
class VanishingPointLine : public QGraphicsLineItem, public Serialise
{
public:
    /// The direction a line belongs to.
    enum Direction { X = 0, Y = 1, Z = 2 };

    VanishingPointLine();
    VanishingPointLine(const QLineF& line, int vpType, QGraphicsItem* parent = nullptr);
    VanishingPointLine(const VanishingPointLine& other);
    /// Takes the line and the type; parent and scene stay as they are.
    VanishingPointLine& operator=(const VanishingPointLine& other);

    /// Same type and every coordinate within 1e-12.
    bool operator==(const VanishingPointLine& other) const;
    bool operator!=(const VanishingPointLine& other) const { return !(*this == other); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    /// A missing "lineData" gives the null line; a missing "vpType" keeps the type.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// The size of one screen pixel in scene units (1 × 1 outside a viewed scene).
    void PixelSize(float& sx, float& sy) const;

    qint32 vpType = X;
};

} // namespace ka
