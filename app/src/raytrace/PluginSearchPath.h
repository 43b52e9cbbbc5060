#pragma once

#include <QStringList>

namespace lu {

/// Replaces the ray-tracer plug-in loader's search folders with the ';'-separated entries of paths
/// (empty entries dropped). The loader looks for its renderer plug-ins there.
void SetPluginSearchPath(const char* paths);

/// The folders set last.
QStringList PluginSearchPath();

} // namespace lu
