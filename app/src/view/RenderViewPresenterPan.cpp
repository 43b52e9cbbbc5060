#include "view/RenderViewPresenterPan.h"

#include "document/Document.h"
#include "view/RenderView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace ka {

void RenderViewPresenterPan::MouseDoubleClick(QMouseEvent*) {}

void RenderViewPresenterPan::Wheel(QWheelEvent*) {}

void RenderViewPresenterPan::MousePress(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_view->setCursor(Qt::ClosedHandCursor);
    m_dragging = true;
    m_lastPosition = EventPosition(event);
}

void RenderViewPresenterPan::MouseRelease(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_view->setCursor(Qt::OpenHandCursor);
    m_dragging = false;
}

void RenderViewPresenterPan::MouseMove(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPoint position = EventPosition(event);
    const QVector3D camera = m_document->CurrentFrame().camera.position;
    m_view->MoveCamera(QVector3D(camera.x() + float(m_lastPosition.x() - position.x()) * 0.5f,
                                 camera.y() + float(m_lastPosition.y() - position.y()) * -0.5f, camera.z()));
    m_lastPosition = position;
}

bool RenderViewPresenterPan::KeyRelease(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Space || m_view->PresenterCount() < 2)
        return false;
    m_view->PopPresenter(true);
    return true;
}

void RenderViewPresenterPan::Activate()
{
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
        m_dragging = true;
        m_lastPosition = CursorPosition();
        m_view->setCursor(Qt::ClosedHandCursor);
    } else {
        m_view->setCursor(Qt::OpenHandCursor);
    }
    m_view->ClearGizmo();
}

} // namespace ka
