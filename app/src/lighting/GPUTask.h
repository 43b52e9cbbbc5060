#pragma once

#include <QPointer>
#include <QSharedPointer>

class QOpenGLContext;
class QOffscreenSurface;
class QSurface;

namespace ka {

/// \brief Base of the GPU image tasks: small OpenGL jobs kept one per context and kind, and the
/// one offscreen task context on which they run without a visible view.
///
/// Every entry point is called from the GUI thread, which owns all contexts; the registry has no
/// lock. A task's GL objects belong to the context it was made on, so the tasks of a context are
/// destroyed while that context is current (ReleaseTasks, the release of the offscreen context,
/// or the context tracker when a context dies).
class GPUTask
{
public:
    virtual ~GPUTask();

    /// Adds a user of the offscreen task context; the first creates it.
    static void AcquireSharedContext();
    /// Removes a user; the last destroys the context with its surface and its tasks.
    static void ReleaseSharedContext();
    /// Destroys the tasks registered for the context; the caller makes it current first.
    static void ReleaseTasks(QOpenGLContext* context);

    /// The offscreen task context, null while nobody holds it.
    static QOpenGLContext* SharedContext();
    static int SharedContextUsers();
    static int TaskCount(QOpenGLContext* context);

protected:
    /// The task of the kind for the current context, constructed (with that context current) on
    /// first use; null when no context is current.
    template <typename Task>
    static Task* FindOrCreate(int kind)
    {
        QOpenGLContext* context = CurrentContext();
        if (!context)
            return nullptr;
        if (GPUTask* task = Find(context, kind))
            return static_cast<Task*>(task);
        QSharedPointer<Task> task(new Task);
        Insert(context, kind, task);
        return task.data();
    }

    /// The task of the kind for the current context, null when it has none.
    template <typename Task>
    static Task* FindExisting(int kind)
    {
        QOpenGLContext* context = CurrentContext();
        return context ? static_cast<Task*>(Find(context, kind)) : nullptr;
    }

private:
    static QOpenGLContext* CurrentContext();
    static GPUTask* Find(QOpenGLContext* context, int kind);
    static void Insert(QOpenGLContext* context, int kind, const QSharedPointer<GPUTask>& task);
};

/// \brief Runs an offscreen entry point on the task context.
///
/// Makes the offscreen task context current (holding a use of it for its own life, so it also
/// works before the main window exists) and, on every way out, exceptions included, releases it
/// and makes the caller's context current again on its surface, or leaves none current.
class GPUTaskContextScope
{
public:
    GPUTaskContextScope();
    ~GPUTaskContextScope();
    GPUTaskContextScope(const GPUTaskContextScope&) = delete;
    GPUTaskContextScope& operator=(const GPUTaskContextScope&) = delete;

private:
    QPointer<QOpenGLContext> m_previous;
    QSurface* m_previousSurface = nullptr;
};

} // namespace ka
