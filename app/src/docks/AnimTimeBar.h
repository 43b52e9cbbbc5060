#pragma once

#include <QGraphicsScene>

namespace ka {

class AnimationDockWidget;

/// \brief The frame ruler above the animation time line. The editor scene draws its contents;
/// the ruler itself only moves the current frame: by dragging the red marker, or by a double
/// click anywhere.
class AnimTimeBar : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit AnimTimeBar(AnimationDockWidget* dock);

    /// Integer part of the editor scene's header width, set at every rebuild.
    void SetHeaderWidth(int width) { m_headerWidth = width; }
    int HeaderWidth() const { return m_headerWidth; }
    bool Dragging() const { return m_dragging; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void SetFrameAt(qreal x);

    AnimationDockWidget* m_dock;
    bool m_dragging = false;
    int m_headerWidth = 120;
};

} // namespace ka
