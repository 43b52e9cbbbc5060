#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QPixmap>
#include <QString>

namespace ka {

/// \brief The header cell at the left of a row of the animation time line: the camera's or a
/// model's icon and name. The editor scene sets its selection; the delete-animation button takes
/// the root node id of every selected header.
class AnimHeader : public QGraphicsItem
{
public:
    enum { Type = UserType + 2 };

    AnimHeader(int width, int height, const QPixmap& icon, const QString& name, int modelIndex, int rootNodeIndex,
               uint rootNodeId, bool animationMode, bool cameraRow, QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

    bool selected = false;
    int modelIndex;
    int rootNodeIndex;
    int width;
    int height;
    QPixmap icon;
    QString name;
    QFont font;
    uint rootNodeId;
    bool animationMode;
    bool cameraRow;
    /// False only for the camera row while camera animation is off.
    bool active = true;
};

} // namespace ka
