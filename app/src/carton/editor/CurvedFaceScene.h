#pragma once

#include <QGraphicsScene>
#include <QPointF>
#include <QVector>

class QGraphicsLineItem;
class QGraphicsRectItem;

namespace ka {

class CFEditPoint;

/// \brief The curved face editor's picture: the cross-section of a curved face as a chain of
/// eleven joints 30 units apart, bent at joint k by angle k, over a grid; joints are picked with
/// the mouse (click, rubber band; Shift adds, Alt removes) and moved with W and S.
class CurvedFaceScene : public QGraphicsScene
{
    Q_OBJECT
public:
    /// Joints of the chain; joints 0 to 9 carry an angle.
    static constexpr int kJoints = 11;

    CurvedFaceScene(const QVector<float>& angles, QObject* parent);
    ~CurvedFaceScene() override;

    /// The chain bent again from the angles; picks are kept.
    void Rebuild();
    /// Every picked joint with an angle gets this one; then Rebuild.
    void SetSelectedAngle(float angle);
    QVector<float> Angles() const { return angles; }
    QVector<QPointF> Points() const { return chain; }
    /// The first joint whose item contains the position, or -1.
    int HitPoint(const QPointF& position) const;
    void SelectInRect(const QRectF& rect);
    /// W (up) or S (down) moves the first picked joint by one; the selection is reported always.
    void MoveSelection(bool up);
    void EmitSelection();
    const QVector<CFEditPoint*>& Joints() const { return pointItems; }

    bool shiftHeld = false;
    bool altHeld = false;

Q_SIGNALS:
    void selChanged(QVector<int> joints, QVector<float> angles);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // Joints 0 to 9 that have an angle of their own can be set and reported.
    bool HasAngle(int joint) const { return joint >= 0 && joint < kJoints - 1 && joint < angles.size(); }

    QVector<QGraphicsLineItem*> lineItems;
    QVector<CFEditPoint*> pointItems;
    QVector<float> angles;
    QVector<QPointF> chain;
    QPointF pressPos;
    bool pressed = false;
    bool dragged = false;
    QGraphicsRectItem* band = nullptr;
};

} // namespace ka
