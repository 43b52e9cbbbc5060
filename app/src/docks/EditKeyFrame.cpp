#include "docks/EditKeyFrame.h"

#include "scene/TimeLineElement.h"

#include <QPainter>

namespace ka {

EditKeyFrame::EditKeyFrame(int modelIndex, int nodeIndex, int frame, uint objectId, int keyType,
                           QGraphicsItem* parent)
    : QGraphicsItem(parent), modelIndex(modelIndex), nodeIndex(nodeIndex), frame(frame), objectId(objectId),
      keyType(keyType)
{
    switch (keyType) {
    case TimeLineElement::Camera:
        fillColour = QColor(0, 0, 128);
        selectedFillColour = QColor(0, 0, 64);
        break;
    case TimeLineElement::NodeTransform:
        fillColour = QColor(0, 128, 0);
        selectedFillColour = QColor(0, 255, 0);
        break;
    case TimeLineElement::HingeAngle:
    case TimeLineElement::CartonFold:
        fillColour = QColor(128, 0, 128);
        selectedFillColour = QColor(255, 0, 255);
        break;
    default:
        fillColour = QColor(128, 128, 128);
        selectedFillColour = Qt::black;
        break;
    }
}

QRectF EditKeyFrame::boundingRect() const
{
    return QRectF(0, 0, 10, 20);
}

void EditKeyFrame::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // The base key at frame 0 is always black: it cannot be moved.
    const QColor fill = selected ? selectedFillColour : frame != 0 ? fillColour : QColor(Qt::black);
    painter->setBrush(fill);
    painter->drawRect(QRect(QPoint(0, 0), QPoint(8, 18)));
    painter->setBrush(Qt::white);
    painter->drawEllipse(QRect(QPoint(2, 6), QPoint(6, 10)));
}

} // namespace ka
