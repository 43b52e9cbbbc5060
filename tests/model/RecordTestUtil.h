#pragma once

// Round trips of records through single-object files, and hand-made files in older or damaged
// layouts written through the real writer.

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Serialise.h"
#include "model/SingleObjectFile.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QString>

#include <functional>

namespace ka::testing {

/// A record that writes and reads whatever its callbacks do: files of older layouts, damaged
/// files, and probes of which keys a file holds.
struct CallbackRecord : public Serialise
{
    std::function<void(DocumentWriter&)> write;
    std::function<void(DocumentReader&)> read;

    void Read(DocumentReader& reader) override
    {
        if (read)
            read(reader);
    }
    void Write(DocumentWriter& writer) const override
    {
        if (write)
            write(writer);
    }
};

/// A new single-object file holding record.
template <typename T>
QString SaveRecordFile(const T& record)
{
    const QString path = MakeTempFolder(QStringLiteral("records")) + QStringLiteral("/record.bin");
    SaveSingleObject(path, record);
    return path;
}

/// A file whose single record is what write writes.
inline QString SaveWrittenFile(const std::function<void(DocumentWriter&)>& write)
{
    CallbackRecord record;
    record.write = write;
    return SaveRecordFile(record);
}

/// Loads the file at path into a copy of into.
template <typename T>
T LoadRecordFile(const QString& path, T into = T())
{
    LoadSingleObject(path, into);
    return into;
}

/// record saved to a file and read back into into.
template <typename T>
T RoundTripRecord(const T& record, T into = T())
{
    return LoadRecordFile(SaveRecordFile(record), into);
}

/// The bytes of a single-object file holding record: two records that write the same bytes
/// hold the same stored values.
template <typename T>
QByteArray StoredBytes(const T& record)
{
    QFile file(SaveRecordFile(record));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Runs read on the single record of the file at path.
inline void ReadRecordFile(const QString& path, const std::function<void(DocumentReader&)>& read)
{
    CallbackRecord probe;
    probe.read = read;
    LoadSingleObject(path, probe);
}

} // namespace ka::testing
