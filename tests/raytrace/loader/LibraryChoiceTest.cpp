// Which plug-in libraries the loader keeps. The list is built once per process, so every case runs
// the loader driver in a folder of its own, filled with copies of the recording plug-in, files that
// are no library, and sub-folders for the search path.

#include "raytrace/loader/TestPlugins.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace ka::testing {
namespace {

enum class FileKind { Plugin, NonLibrary, WithoutRender };

struct File
{
    const char* path; // relative to the case's folder
    FileKind kind;
    const char* identity;
};

struct ChoiceCase
{
    const char* name;
    bool needsAvx;
    std::vector<File> files;
    QStringList commands;
    QStringList expected;
};

QString Log(const QString& text)
{
    return QStringLiteral("log Quillfin|") + text;
}

std::vector<ChoiceCase> ChoiceCases()
{
    const char* avx = "id=1\nname=Avx\nscore=3\n";
    const char* generic = "id=2\nname=Generic\nscore=2\n";
    const char* debug = "id=3\nname=Debug\nscore=1\n";
    return {
        {"avx release first", true,
         {{"liblumo_avx.so", FileKind::Plugin, avx}, {"liblumo.so", FileKind::Plugin, generic},
          {"liblumo_debug.so", FileKind::Plugin, debug}},
         {"enum"},
         {Log("Loaded <dir>/liblumo_avx.so"), Log("Library Avx 3"), "count 1", "lib 1 Avx 0 loads=1:1"}},
        {"unopenable avx falls back to generic release", true,
         {{"liblumo_avx.so", FileKind::NonLibrary, nullptr}, {"liblumo.so", FileKind::Plugin, generic},
          {"liblumo_debug.so", FileKind::Plugin, debug}},
         {"enum"},
         {Log("Unable to load library <dir>/liblumo_avx.so"), Log("Loaded <dir>/liblumo.so"),
          Log("Library Generic 2"), "count 1", "lib 2 Generic 0 loads=1:1"}},
        {"debug only when both releases fail", true,
         {{"liblumo_avx.so", FileKind::NonLibrary, nullptr}, {"liblumo.so", FileKind::NonLibrary, nullptr},
          {"liblumo_avx_debug.so", FileKind::Plugin, "id=4\nname=AvxDebug\nscore=5\n"},
          {"liblumo_debug.so", FileKind::Plugin, debug}},
         {"enum"},
         {Log("Unable to load library <dir>/liblumo_avx.so"), Log("Unable to load library <dir>/liblumo.so"),
          Log("Loaded <dir>/liblumo_avx_debug.so"), Log("Library AvxDebug 5"), "count 1",
          "lib 4 AvxDebug 0 loads=1:1"}},
        {"score 0 is dropped silently and the next variant tried", true,
         {{"liblumo_avx.so", FileKind::Plugin, "id=1\nname=Avx\nscore=0\n"},
          {"liblumo.so", FileKind::Plugin, generic}},
         {"enum"},
         {Log("Loaded <dir>/liblumo.so"), Log("Library Generic 2"), "count 1", "lib 2 Generic 0 loads=1:1"}},
        {"two base names are both kept, the larger name first", false,
         {{"liblumo.so", FileKind::Plugin, "id=101\nname=Cpu\nflags=6\nscore=2\n"},
          {"liblumoGpu.so", FileKind::Plugin, "id=103\nname=Gpu\nflags=1\nscore=7\n"}},
         {"enum"},
         {Log("Loaded <dir>/liblumoGpu.so"), Log("Loaded <dir>/liblumo.so"), Log("Library Gpu 7"),
          Log("Library Cpu 2"), "count 2", "lib 103 Gpu 1 loads=1:1", "lib 101 Cpu 6 loads=1:1"}},
        {"one file through the default and a search folder opens once", false,
         {{"liblumo.so", FileKind::Plugin, generic}},
         {"path:<dir>", "enum"},
         {Log("Loaded <dir>/liblumo.so"), Log("Library Generic 2"), "count 1", "lib 2 Generic 0 loads=1:1"}},
        {"a library without luDeviceRender is refused by name", true,
         {{"liblumo_avx.so", FileKind::WithoutRender, avx}, {"liblumo.so", FileKind::Plugin, generic}},
         {"enum"},
         {Log("Unable to load library <dir>/liblumo_avx.so"), Log("Missing entry point luDeviceRender"),
          Log("Loaded <dir>/liblumo.so"), Log("Library Generic 2"), "count 1", "lib 2 Generic 0 loads=1:1"}},
        {"without AVX the avx build is never opened", false,
         {{"liblumo_avx.so", FileKind::NonLibrary, nullptr}, {"liblumo.so", FileKind::Plugin, generic}},
         {"env:LUMO_TEST_NO_AVX=1", "enum"},
         {Log("Loaded <dir>/liblumo.so"), Log("Library Generic 2"), "count 1", "lib 2 Generic 0 loads=1:1"}},
        {"search folders in order, empty pieces skipped, one '/' joined", false,
         {{"a/liblumo.so", FileKind::Plugin, "id=11\nname=A\nscore=1\n"},
          {"b/liblumo.so", FileKind::Plugin, "id=12\nname=B\nscore=1\n"},
          {"b/liblumoGpu.so", FileKind::Plugin, "id=13\nname=BGpu\nscore=1\n"}},
         {"path:;;<dir>/a;;<dir>/b/;", "enum"},
         {Log("Loaded <dir>/b/liblumoGpu.so"), Log("Loaded <dir>/a/liblumo.so"), Log("Library BGpu 1"),
          Log("Library A 1"), "count 2", "lib 13 BGpu 0 loads=1:1", "lib 11 A 0 loads=1:1"}},
        {"an empty list searches again on the next call", false,
         {{"liblumo.so", FileKind::NonLibrary, nullptr},
          {"later/liblumo.so", FileKind::Plugin, "id=21\nname=Later\nscore=1\n"}},
         {"null", "flags:21", "path:<dir>/later", "enum", "enum"},
         {Log("Unable to load library <dir>/liblumo.so"), "count 0", Log("Unable to load library <dir>/liblumo.so"),
          "flags 21 0", Log("Unable to load library <dir>/liblumo.so"), Log("Loaded <dir>/later/liblumo.so"),
          Log("Library Later 1"), "count 1", "lib 21 Later 0 loads=1:1", "count 1", "lib 21 Later 0 loads=1:1"}},
        {"keyed operations find nothing before the first enumeration", false,
         {{"liblumo.so", FileKind::Plugin, "id=7\nname=Keyed\nflags=5\nscore=1\nanswer.q=yes\n"}},
         {"keyed:7", "null", "keyed:7", "flags:7", "flags:99", "keyed:99"},
         {"keyed 7 answer=0 set=0 cleared=0 device=empty", Log("Loaded <dir>/liblumo.so"), Log("Library Keyed 1"),
          "count 1", "keyed 7 answer=1:yes set=1:v cleared=0 device=made", "flags 7 5", "flags 99 0",
          "keyed 99 answer=0 set=0 cleared=0 device=empty"}},
    };
}

TEST(LibraryChoiceTest, EachCaseInAProcessOfItsOwn)
{
    __builtin_cpu_init();
    const bool haveAvx = __builtin_cpu_supports("avx");
    for (const ChoiceCase& c : ChoiceCases()) {
        SCOPED_TRACE(c.name);
        if (c.needsAvx && !haveAvx)
            continue; // these cases expect the avx build to be tried
        const QString folder = MakeTempFolder(QStringLiteral("choice"));
        for (const File& file : c.files) {
            const QString path = QString::fromUtf8(file.path);
            const int slash = path.lastIndexOf(QLatin1Char('/'));
            const QString where = slash < 0 ? folder : folder + QLatin1Char('/') + path.left(slash);
            const QString name = path.mid(slash + 1);
            if (file.kind == FileKind::NonLibrary)
                WriteNonLibrary(where, name);
            else
                CopyPlugin(file.kind == FileKind::Plugin ? PluginBuild::Complete : PluginBuild::WithoutRender, where,
                           name, QString::fromUtf8(file.identity));
        }
        QStringList commands = c.commands;
        commands.replaceInStrings(QStringLiteral("<dir>"), folder);
        EXPECT_EQ(RunLoaderDriver(folder, commands).join(QLatin1Char('\n')).toStdString(),
                  c.expected.join(QLatin1Char('\n')).toStdString());
    }
}

} // namespace
} // namespace ka::testing
