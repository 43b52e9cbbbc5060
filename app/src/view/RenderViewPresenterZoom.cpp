/*
 * Changes the camera distance by adding the vertical cursor step of each move, or a share of the
 * wheel angle, to the current camera z. Key marks record which keys went down while this presenter
 * was active, and the key release uses them to decide between staying and popping. Activation can
 * also pick up a drag whose press went elsewhere.
 */
#include "view/RenderViewPresenterZoom.h"

#include "document/Document.h"
#include "view/RenderView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>

namespace ka {

void RenderViewPresenterZoom::MousePress(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_lastPosition = EventPosition(event);
    m_dragging = true;
}

void RenderViewPresenterZoom::MouseRelease(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void RenderViewPresenterZoom::MouseMove(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPoint position = EventPosition(event);
    // Screen y grows downwards, so moving from y 100 up to 90 lowers the value by 10.
    m_view->SetCameraDistance(m_document->CurrentFrame().camera.position.z() -
                              float(m_lastPosition.y() - position.y()));
    m_lastPosition = position;
}

void RenderViewPresenterZoom::Wheel(QWheelEvent* event)
{
    m_view->SetCameraDistance(m_document->CurrentFrame().camera.position.z() +
                              RenderView::WheelZoomDirection() * float(event->angleDelta().y()) * 0.001f);
    event->accept();
}

bool RenderViewPresenterZoom::KeyPress(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Control:
        m_controlSeen = true;
        return true;
    case Qt::Key_Z:
        m_zSeen = true;
        return true;
    case Qt::Key_Space:
        m_view->PushPresenter(1, 0);
        return true;
    default:
        return false;
    }
}

bool RenderViewPresenterZoom::KeyRelease(QKeyEvent* event)
{
    bool* seen = nullptr;
    switch (event->key()) {
    case Qt::Key_Control:
        seen = &m_controlSeen;
        break;
    case Qt::Key_Z:
        seen = &m_zSeen;
        break;
    case Qt::Key_Space:
        m_view->PushPresenter(1, 0);
        return true;
    default:
        return false;
    }
    // An unmarked key was already down before activation, so its release ends the mode. A marked
    // one only loses its mark.
    if (*seen)
        *seen = false;
    else
        m_view->PopPresenter(true);
    return true;
}

void RenderViewPresenterZoom::Activate()
{
    m_zSeen = false;
    // Without a fresh position the first step would be measured from wherever an earlier drag
    // ended.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
        m_dragging = true;
        m_lastPosition = CursorPosition();
    }
    m_view->setCursor(QCursor(QPixmap(QStringLiteral(":/resource/zoomincur.png")), 9, 9));
    m_view->ClearGizmo();
}

} // namespace ka
