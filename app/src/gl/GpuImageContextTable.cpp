#include "gl/GpuImageContextTable.h"

#include <QHash>

namespace ka {

namespace {

using GpuTasks = QHash<QByteArray, QSharedPointer<GpuImageTask>>;

QHash<QOpenGLContext*, GpuTasks>& GpuTaskTable()
{
    static QHash<QOpenGLContext*, GpuTasks> table;
    return table;
}

} // namespace

GpuImageTask::~GpuImageTask() = default;

QSharedPointer<GpuImageTask> GpuImageContextTable::Find(QOpenGLContext* context, const QByteArray& kind)
{
    const auto& table = GpuTaskTable();
    const auto it = table.constFind(context);
    return it == table.cend() ? QSharedPointer<GpuImageTask>() : it->value(kind);
}

void GpuImageContextTable::Insert(QOpenGLContext* context, const QByteArray& kind,
                                  const QSharedPointer<GpuImageTask>& task)
{
    GpuTaskTable()[context].insert(kind, task);
}

void GpuImageContextTable::Remove(QOpenGLContext* context)
{
    // Taken out first: a task's destructor may look into the table.
    GpuTasks tasks = GpuTaskTable().take(context);
    tasks.clear();
}

int GpuImageContextTable::TaskCount(QOpenGLContext* context)
{
    const auto& table = GpuTaskTable();
    const auto it = table.constFind(context);
    return it == table.cend() ? 0 : it->size();
}

void ReleaseGPUTasks(QOpenGLContext* context)
{
    GpuImageContextTable::Remove(context);
}

} // namespace ka
