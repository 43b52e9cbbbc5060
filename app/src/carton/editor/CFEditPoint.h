#pragma once

#include <QGraphicsEllipseItem>

namespace ka {

/// \brief One joint of the curved face editor's chain; picked joints are drawn red.
class CFEditPoint : public QGraphicsEllipseItem
{
public:
    using QGraphicsEllipseItem::QGraphicsEllipseItem;
    ~CFEditPoint() override;

    /// Blue when not picked, red when picked.
    void SetPicked(bool on);

    bool picked = false;
};

} // namespace ka
