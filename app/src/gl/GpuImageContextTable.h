#pragma once

#include <QByteArray>
#include <QSharedPointer>

class QOpenGLContext;

namespace ka {

/// \brief A GPU image task kept for one OpenGL context (its programs, buffers and targets).
class GpuImageTask
{
public:
    virtual ~GpuImageTask();
};

/// \brief The GPU image tasks kept per OpenGL context, each under a kind name.
///
/// A task's GL objects belong to its context; the context tracker removes a dying context's tasks
/// while that context is current, so they are released where they were made.
class GpuImageContextTable
{
public:
    static QSharedPointer<GpuImageTask> Find(QOpenGLContext* context, const QByteArray& kind);
    static void Insert(QOpenGLContext* context, const QByteArray& kind, const QSharedPointer<GpuImageTask>& task);
    /// Removes (and so destroys, unless someone else holds them) the context's tasks.
    static void Remove(QOpenGLContext* context);
    static int TaskCount(QOpenGLContext* context);
};

/// Removes the GPU image tasks kept for the context.
void ReleaseGPUTasks(QOpenGLContext* context);

} // namespace ka
