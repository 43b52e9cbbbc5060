#include "lighting/GPUTask.h"

#include "gl/GLFormats.h"
#include "gl/LightingMaps.h"
#include "gl/QGLContextTracker.h"
#include "gl/SceneRenderer.h"
#include "lighting/GenerateNormalMapFromHeightmapTask.h"
#include "lighting/LightingMapCache.h"
#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QHash>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <memory>

namespace ka {

namespace {

using TaskKinds = QHash<int, QSharedPointer<GPUTask>>;

QHash<QOpenGLContext*, TaskKinds>& Registry()
{
    static QHash<QOpenGLContext*, TaskKinds> registry;
    return registry;
}

int g_users = 0;
QOpenGLContext* g_context = nullptr;
QOffscreenSurface* g_surface = nullptr;

// Remembers what is current and releases it; gives it back on destruction.
class CurrentContextKeeper
{
public:
    CurrentContextKeeper() : m_context(QOpenGLContext::currentContext())
    {
        if (m_context) {
            m_surface = m_context->surface();
            m_context->doneCurrent();
        }
    }
    ~CurrentContextKeeper()
    {
        if (m_context && m_surface)
            m_context->makeCurrent(m_surface);
    }
    CurrentContextKeeper(const CurrentContextKeeper&) = delete;
    CurrentContextKeeper& operator=(const CurrentContextKeeper&) = delete;

private:
    QPointer<QOpenGLContext> m_context;
    QSurface* m_surface = nullptr;
};

} // namespace

GPUTask::~GPUTask() = default;

void GPUTask::AcquireSharedContext()
{
    if (g_users++ > 0)
        return;
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(SurfaceFormat(false));
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(context->format());
    surface->create();
    // Without OpenGL the program still starts; the offscreen entry points then report it.
    if (!context->create())
        return;
    g_context = context.release();
    g_surface = surface.release();
}

void GPUTask::ReleaseSharedContext()
{
    if (g_users <= 0 || --g_users > 0)
        return;
    if (!g_context)
        return;
    {
        CurrentContextKeeper keeper;
        if (g_context->makeCurrent(g_surface)) {
            ReleaseTasks(g_context);
            g_context->doneCurrent();
        } else {
            // Without the context current the tasks' names go with the context itself.
            ReleaseTasks(g_context);
        }
    }
    delete g_surface;
    g_surface = nullptr;
    delete g_context;
    g_context = nullptr;
}

void GPUTask::ReleaseTasks(QOpenGLContext* context)
{
    // Taken out first: a task's destructor may look into the registry.
    TaskKinds tasks = Registry().take(context);
    tasks.clear();
}

QOpenGLContext* GPUTask::SharedContext()
{
    return g_context;
}

int GPUTask::SharedContextUsers()
{
    return g_users;
}

int GPUTask::TaskCount(QOpenGLContext* context)
{
    const auto it = Registry().constFind(context);
    return it == Registry().cend() ? 0 : it->size();
}

QOpenGLContext* GPUTask::CurrentContext()
{
    return QOpenGLContext::currentContext();
}

GPUTask* GPUTask::Find(QOpenGLContext* context, int kind)
{
    const auto it = Registry().constFind(context);
    return it == Registry().cend() ? nullptr : it->value(kind).data();
}

void GPUTask::Insert(QOpenGLContext* context, int kind, const QSharedPointer<GPUTask>& task)
{
    if (QGLContextTracker* tracker = QGLContextTracker::Instance())
        tracker->Track(context);
    Registry()[context].insert(kind, task);
}

GPUTaskContextScope::GPUTaskContextScope()
{
    GPUTask::AcquireSharedContext();
    m_previous = QOpenGLContext::currentContext();
    if (m_previous) {
        m_previousSurface = m_previous->surface();
        m_previous->doneCurrent();
    }
    if (!GPUTask::SharedContext() || !GPUTask::SharedContext()->makeCurrent(g_surface)) {
        if (m_previous && m_previousSurface)
            m_previous->makeCurrent(m_previousSurface);
        GPUTask::ReleaseSharedContext();
        KA_THROW(QCoreApplication::translate("GPUTask", "Unable to use the offscreen GPU context"), 1);
    }
}

GPUTaskContextScope::~GPUTaskContextScope()
{
    if (QOpenGLContext::currentContext() == GPUTask::SharedContext())
        GPUTask::SharedContext()->doneCurrent();
    GPUTask::ReleaseSharedContext();
    if (m_previous && m_previousSurface)
        m_previous->makeCurrent(m_previousSurface);
}

namespace {

// Connects what the lower layers cannot name themselves: the context tracker's release of a dying
// context's tasks, the scene renderer's normal maps from height maps and the lighting maps of the
// views and the off-screen renderer. Done as the program starts rather than by the first view or
// preview made: an off-screen picture drawn before any view existed would go without its lighting
// maps (black reflections, no light from the environment), one drawn after it lit. Only
// constant-initialised function pointers are set, so the order of start-up does not matter.
[[maybe_unused]] const bool g_installed = [] {
    QGLContextTracker::SetTaskRelease(&GPUTask::ReleaseTasks);
    SceneRenderer::SetNormalMapMaker(&GenerateNormalMapFromHeightmapTask::GenerateTexture);
    LightingMaps::SetMaker(&LightingMapCache::Get);
    return true;
}();

} // namespace

} // namespace ka
