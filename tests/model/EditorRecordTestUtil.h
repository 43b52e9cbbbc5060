#pragma once

// The artwork-editor records of the tests as tests/model/editor_records.py writes them with
// python's struct module, independently of the program's writers.

#include "model/ByteBuffer.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <functional>

namespace ka::testing {

/// The bytes the script prints for arguments; empty (with failure text in error) when it failed.
inline QByteArray ScriptRecord(const QStringList& arguments, QString* error)
{
    QString output;
    const int rc = RunProgram(QStringLiteral("python3"),
                              QStringList{SourceDir() + QStringLiteral("/tests/model/editor_records.py")} + arguments,
                              &output);
    if (rc != 0) {
        *error = output;
        return {};
    }
    return QByteArray::fromHex(output.trimmed().toLatin1());
}

inline QByteArray WrittenBytes(const std::function<void(ByteBuffer&)>& write)
{
    ByteBuffer buffer(16, 16);
    write(buffer);
    return QByteArray(buffer.Data(), int(buffer.Size()));
}

/// A buffer holding message, loaded the way the link loads a received message.
inline void LoadMessage(ByteBuffer& buffer, const QByteArray& message, int length = -1)
{
    buffer.SetData(message.constData(), uint(length < 0 ? message.size() : length));
}

/// message with the uint32 at offset replaced.
inline QByteArray Patched(QByteArray message, int offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        message[offset + i] = char((value >> (8 * i)) & 0xFF);
    return message;
}

} // namespace ka::testing
