#include "raytrace/PluginSearchPath.h"

#include <QMutex>

namespace lu {

namespace {
QMutex g_searchPathMutex;
QStringList g_searchPath;
} // namespace

void SetPluginSearchPath(const char* paths)
{
    const QStringList entries =
        paths ? QString::fromUtf8(paths).split(QLatin1Char(';'), Qt::SkipEmptyParts) : QStringList();
    QMutexLocker lock(&g_searchPathMutex);
    g_searchPath = entries;
}

QStringList PluginSearchPath()
{
    QMutexLocker lock(&g_searchPathMutex);
    return g_searchPath;
}

} // namespace lu
