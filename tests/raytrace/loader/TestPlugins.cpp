#include "raytrace/loader/TestPlugins.h"

#include "support/TestEnvironment.h"

#include "raytrace/loader/Loader.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace ka::testing {

namespace {

QString BuildPath(PluginBuild build)
{
    const char* const names[] = {"zuno_recording_plugin.so", "zuno_recording_plugin_without_render.so",
                                 "zuno_recording_plugin_without_file_textures.so"};
    return BinaryDir() + QStringLiteral("/testplugins/") + QLatin1String(names[static_cast<int>(build)]);
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

} // namespace

QString CopyPlugin(PluginBuild build, const QString& folder, const QString& fileName, const QString& identity)
{
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + fileName;
    EXPECT_TRUE(QFile::copy(BuildPath(build), target)) << BuildPath(build).toStdString();
    WriteFile(target + QStringLiteral(".ident"), identity.toUtf8());
    return target;
}

QString WriteNonLibrary(const QString& folder, const QString& fileName)
{
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + fileName;
    WriteFile(target, QByteArray("this is a text file, not a library\n"));
    return target;
}

QStringList RunLoaderDriver(const QString& folder, const QStringList& commands)
{
    const QString driver = folder + QStringLiteral("/test_raytrace_loader_driver");
    QFile::remove(driver);
    if (!QFile::copy(BinaryDir() + QStringLiteral("/bin/test_raytrace_loader_driver"), driver))
        return {QStringLiteral("driver not copied")};
    QString output;
    const int code = RunProgram(driver, commands, &output);
    if (code != 0)
        return {QStringLiteral("exit %1: %2").arg(code).arg(output)};
    output.replace(folder, QStringLiteral("<dir>"));
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString PluginQuery(int identifier, const char* query)
{
    QByteArray buffer(65536, '\0');
    if (!lu::GetLibraryParameter(identifier, query, buffer.data(), buffer.size()))
        return QString();
    return QString::fromUtf8(buffer.constData());
}

void LoadTestLibrariesOnce()
{
    static const bool loaded = [] {
        const QString folder = MakeTempFolder(QStringLiteral("plugins"));
        CopyPlugin(PluginBuild::Complete, folder, QStringLiteral("liblumo.so"),
                   QStringLiteral("id=%1\nname=Recording\nflags=6\nscore=4\n").arg(kCompleteId));
        CopyPlugin(PluginBuild::WithoutFileTextures, folder, QStringLiteral("liblumoNoFile.so"),
                   QStringLiteral("id=%1\nname=NoFile\nflags=1\nscore=2\n").arg(kWithoutFileTexturesId));
        lu::SetLibraryPath(folder.toUtf8().constData());
        return lu::EnumerateLibraries(nullptr) >= 2;
    }();
    ASSERT_TRUE(loaded);
}

} // namespace ka::testing
