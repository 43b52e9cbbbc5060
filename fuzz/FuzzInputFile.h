#pragma once

// For fuzz targets that hand their input to a reader through a file, the way the program does.

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace ka::fuzzing {

/// A message handler that drops Qt's diagnostics (they would flood the fuzzer's output).
inline void DropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

/// A file path named name in a temporary folder that lives as long as the run.
inline QString InputPath(const char* name)
{
    static QTemporaryDir dir;
    return dir.path() + QLatin1Char('/') + QLatin1String(name);
}

/// Replaces the file at path by the input; a file that cannot be written ends the run, as that is
/// no finding about the reader.
inline void WriteInput(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
}

} // namespace ka::fuzzing
