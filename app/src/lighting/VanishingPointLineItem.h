#pragma once

#include "scene/VanishingPointLine.h"

#include <QGraphicsLineItem>

namespace ka {

/// \brief A camera-calibration line as the background editor's scene draws it: the line in its
/// direction's colour with a handle at each end.
class VanishingPointLineItem : public QGraphicsLineItem
{
public:
    explicit VanishingPointLineItem(const VanishingPointLine& record, QGraphicsItem* parent = nullptr);

    /// The line and its direction as stored.
    VanishingPointLine Record() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    /// The size of one screen pixel in scene units (1 × 1 outside a viewed scene).
    void PixelSize(float& sx, float& sy) const;

    qint32 vpType = VanishingPointLine::X;
};

} // namespace ka
