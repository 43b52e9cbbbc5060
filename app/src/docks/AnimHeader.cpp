/*
 * Paints the label cell at the left of a time line row, with the fill colour showing its state.
 */
#include "docks/AnimHeader.h"

#include <QFontMetrics>
#include <QPainter>

namespace ka {

AnimHeader::AnimHeader(int width, int height, const QPixmap& icon, const QString& name, int modelIndex,
                       int rootNodeIndex, uint rootNodeId, bool animationMode, bool cameraRow, QGraphicsItem* parent)
    : QGraphicsItem(parent), modelIndex(modelIndex), rootNodeIndex(rootNodeIndex), width(width), height(height),
      icon(icon), name(name), font(QStringLiteral("Arial"), 8, QFont::Normal), rootNodeId(rootNodeId),
      animationMode(animationMode), cameraRow(cameraRow)
{
}

QRectF AnimHeader::boundingRect() const
{
    return QRectF(0, 0, width, height);
}

void AnimHeader::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // The first match wins: selection hides the other states, and an inactive row stays grey even
    // in animation mode.
    QColor fill;
    if (selected)
        fill = Qt::black;
    else if (!active)
        fill = QColor(192, 192, 192);
    else if (animationMode)
        fill = QColor(255, 0, 0, 90);
    else if (cameraRow)
        fill = QColor(0, 133, 255, 64);
    else
        fill = QColor(255, 133, 0, 64);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    // QRect includes both corner points, hence the - 1 to fill exactly width by height.
    painter->drawRect(QRect(QPoint(0, 0), QPoint(width - 1, height - 1)));
    painter->drawPixmap(2, (height - icon.height()) / 2, icon);
    painter->setFont(font);
    painter->setPen(selected ? Qt::white : Qt::black);
    // This is the text's baseline: a font height of 14 gives 25 - 6 = 19. The 30 leaves room for
    // the icon.
    painter->drawText(30, 25 - (20 - QFontMetrics(font).height()), name);
}

} // namespace ka
