#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

class QImage;
class QWidget;

namespace ka::testing {

/// The temporary folder of this test run; settings, XDG folders and the shared data folder live below it.
QString TestRoot();

/// A fresh, empty folder below the test root (unique per call).
QString MakeTempFolder(const QString& hint = QStringLiteral("tmp"));

/// Writes bytes into a file of that name in a fresh temporary folder and returns its path.
QString WriteTempFile(const QString& name, const QByteArray& bytes);

/// The source tree (for fixtures under tests/) and the build tree, as CTest hands them to the test
/// ("ZUNO_TEST_SOURCE_DIR", "ZUNO_TEST_BINARY_DIR"); a program started by hand finds them from its
/// own place in the build tree.
QString SourceDir();
QString BinaryDir();

/// Runs program with arguments and returns its exit code (-1 when it could not start); output
/// of both channels goes into output when given.
int RunProgram(const QString& program, const QStringList& arguments, QString* output = nullptr,
               int timeoutMs = 300000);

/// Runs cases of the running test program (a gtest filter, disabled cases included) again on a
/// virtual screen of its own of the given size ("1366x768"); true when they all passed, with the
/// run's output in output.
bool RunCasesOnScreen(const QString& size, const QString& filter, int passed, QString* output);

/// RunProgram for a checking tool that must succeed: its output, and a failure of the running test
/// (with that output) when it does not exit with 0.
QString ToolOutput(const QString& program, const QStringList& arguments);

/// The whole content of a file; empty when it cannot be read.
QByteArray ReadFileBytes(const QString& path);

/// When ZUNO_TEST_ARTIFACTS names a folder, copies a file the program wrote in the running test
/// there as "<suite>.<test>-<file name>", for outside tools to look at; otherwise does nothing.
/// For files the program wrote, not for hand-made or damaged ones.
void KeepArtifact(const QString& path);

/// When ZUNO_TEST_ARTIFACTS names a folder, grabs widget into it as "<suite>.<test>-<name>" (a PNG
/// for a person to look at); otherwise does nothing.
void KeepScreenshot(QWidget& widget, const QString& name);
/// The same for a picture the test already holds.
void KeepImage(const QImage& image, const QString& name);

/// Runs the fixture script (a path in the source tree) with Debian's python3 as
/// `python3 script <folder>` into a new temporary folder of this test process (named after hint),
/// so tests never write into the build folder and processes never share a file. Returns the
/// folder, or an empty string (the interpreter's output in failure) when the script could not run.
QString MakeScriptFixtures(const QString& script, const QString& hint, QString* failure);

/// Runs a reference script of the source tree (a path below it) with Debian's python3 as
/// `python3 script arguments... OUT` and returns the float32 values it wrote into OUT (a file in a
/// fresh temporary folder); a failed run fails the running test and gives what was written.
std::vector<float> ScriptFloats(const QString& script, const QStringList& arguments);

/// An INI file (a settings file) as python3's configparser reads it: "Section/key" (QSettings' "\"
/// in keys given back as "/", the General section without prefix) to the raw value text. A failed
/// read fails the running test and gives an empty map.
QMap<QString, QString> IniValues(const QString& path);

/// Whether an outside checking tool is on PATH (tests that need it skip clearly when it is not).
bool HaveTool(const QString& program);

} // namespace ka::testing
