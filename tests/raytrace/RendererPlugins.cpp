#include "raytrace/RendererPlugins.h"

#include "raytrace/loader/TestPlugins.h"
#include "support/TestEnvironment.h"

#include "raytrace/loader/Loader.h"

#include <gtest/gtest.h>

namespace ka::testing {

void LoadRendererPluginsOnce()
{
    static const bool loaded = [] {
        const QString folder = MakeTempFolder(QStringLiteral("renderer-plugins"));
        CopyPlugin(PluginBuild::Complete, folder, QStringLiteral("liblumoRec.so"),
                   QStringLiteral("id=%1\nname=Recording\nflags=0\nscore=1\n").arg(kRecordingId));
        const QString paths = folder + QLatin1Char(';') + BinaryDir() + QStringLiteral("/Raytrace");
        lu::SetLibraryPath(paths.toUtf8().constData());
        return lu::EnumerateLibraries(nullptr) >= 2;
    }();
    ASSERT_TRUE(loaded);
}

QString Recording()
{
    return PluginQuery(kRecordingId, "test:log");
}

void ClearRecording()
{
    lu::SetLibraryParameter(kRecordingId, "test:clearlog", "");
}

void SteerRecording(const char* name, const char* value)
{
    lu::SetLibraryParameter(kRecordingId, name, value);
}

} // namespace ka::testing
