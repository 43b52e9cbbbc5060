#include "gl/QGLContextTracker.h"

#include "gl/RenderContext.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <memory>

namespace ka {

namespace {
QGLContextTracker* g_tracker = nullptr;
QGLContextTracker::TaskRelease g_taskRelease = nullptr;
} // namespace

QGLContextTracker* QGLContextTracker::Instance()
{
    return g_tracker;
}

void QGLContextTracker::Acquire()
{
    if (!g_tracker)
        g_tracker = new QGLContextTracker;
}

void QGLContextTracker::Discard()
{
    if (!g_tracker)
        return;
    if (g_tracker->m_handling > 0) {
        g_tracker->m_discardWhenDone = true;
        return;
    }
    delete g_tracker;
}

QGLContextTracker::~QGLContextTracker()
{
    if (g_tracker == this)
        g_tracker = nullptr;
}

void QGLContextTracker::SetTaskRelease(TaskRelease release)
{
    g_taskRelease = release;
}

void QGLContextTracker::Track(QOpenGLContext* context)
{
    connect(context, &QOpenGLContext::aboutToBeDestroyed, this, &QGLContextTracker::contextAboutToBeDestroyed,
            Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
}

void QGLContextTracker::contextAboutToBeDestroyed()
{
    auto* dying = qobject_cast<QOpenGLContext*>(sender());
    if (!dying)
        return;
    ++m_handling;
    QOpenGLContext* saved = QOpenGLContext::currentContext();
    QSurface* savedSurface = saved ? saved->surface() : nullptr;
    std::unique_ptr<QOffscreenSurface> surface;
    if (saved != dying && !(saved && QOpenGLContext::areSharing(saved, dying))) {
        surface = std::make_unique<QOffscreenSurface>();
        // The dying context's own format, so it can be made current on the surface.
        surface->setFormat(dying->format());
        surface->create();
        if (!dying->makeCurrent(surface.get()) && saved) {
            // Never release the dying context's names in an unrelated context: with none current
            // the releases skip GL and the names go with the context.
            saved->doneCurrent();
        }
    }
    if (g_taskRelease)
        g_taskRelease(dying);
    RenderContext::ReleaseContext(dying);
    if (surface) {
        if (saved)
            saved->makeCurrent(savedSurface);
        else if (QOpenGLContext::currentContext() == dying)
            dying->doneCurrent();
        surface.reset();
    }
    --m_handling;
    if (m_handling == 0 && m_discardWhenDone)
        delete this; // Qt allows a receiver to go inside its directly called slot.
}

} // namespace ka
