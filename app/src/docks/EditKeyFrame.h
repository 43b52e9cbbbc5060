#pragma once

#include <QColor>
#include <QGraphicsItem>

namespace ka {

/// \brief The marker of one key frame in a row of the animation time line.
///
/// Holds what the editor scene needs to move or delete the key and paints a small cell; it takes
/// no input itself (the scene hit-tests it by position and size and sets its selection).
class EditKeyFrame : public QGraphicsItem
{
public:
    enum { Type = UserType + 1 };

    EditKeyFrame(int modelIndex, int nodeIndex, int frame, uint objectId, int keyType,
                 QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

    bool selected = false;
    int modelIndex;
    int nodeIndex;
    int frame;
    uint objectId;
    int keyType;
    /// The key's time as the time line stores it: a key recorded during playback need not lie on
    /// a frame, and the time line finds keys by their exact time.
    float keyTime = 0.0f;
    QColor fillColour;
    QColor selectedFillColour;
};

} // namespace ka
