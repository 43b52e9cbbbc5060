#pragma once

#include <QString>

namespace ka::testing {

/// The temporary folder of this test run; settings, XDG folders and the shared data folder live below it.
QString TestRoot();

/// A fresh, empty folder below the test root (unique per call).
QString MakeTempFolder(const QString& hint = QStringLiteral("tmp"));

/// The source tree (for fixtures under tests/).
QString SourceDir();

/// Runs program with arguments and returns its exit code (-1 when it could not start); output
/// of both channels goes into output when given.
int RunProgram(const QString& program, const QStringList& arguments, QString* output = nullptr,
               int timeoutMs = 60000);

/// Runs the fixture script (a path in the source tree) with Debian's python3 as
/// `python3 script <folder>` once per version of the script: the folder is prefix + "-" + a hash of
/// the script, shared by every test process of the build. Returns the folder, or an empty string
/// (the interpreter's output in failure) when the script could not be run.
QString MakeScriptFixtures(const QString& script, const QString& prefix, QString* failure);

/// Whether an outside checking tool is on PATH (tests that need it skip clearly when it is not).
bool HaveTool(const QString& program);

} // namespace ka::testing
