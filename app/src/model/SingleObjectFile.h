#pragma once

#include "model/core/ArchiveFormat.h"
#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Serialise.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>

namespace ka {

/// \brief Files that hold one record (projects, materials, models, templates, presets): a keyed
/// archive whose root holds the one field "single" with the record, or with a list of records.

namespace archive {
/// Writes a single-object file through a temporary file in the target's folder that replaces the
/// target only once it is complete: a failed or cancelled save leaves the old file untouched.
void SaveSingle(const QString& path, const QMap<QString, QVariant>& options, int version,
                const std::function<void(DocumentWriter&)>& write);
/// Opens path and runs read on a reader of it; reading failures come back as "%1 reading file %2".
void LoadSingle(const QString& path, bool metaOnly, const std::function<void(DocumentReader&)>& read);
/// The same archive in memory (records that travel inside other records as bytes).
void SaveSingleToBytes(QByteArray& out, const QMap<QString, QVariant>& options, int version,
                       const std::function<void(DocumentWriter&)>& write);
/// Reads bytes written by SaveSingleToBytes; failures come back as "%1 reading data".
void LoadSingleFromBytes(const QByteArray& bytes, const std::function<void(DocumentReader&)>& read);
} // namespace archive

/// Reads the "meta" record of a single-object file into a T (library metadata records).
template <typename T>
class MetaDataReader : public Serialise
{
public:
    void Read(DocumentReader& reader) override { reader.ReadValue(archive::MetaKey(), meta); }
    void Write(DocumentWriter&) const override {}

    T meta;
};

/// Writes record to path. version 4 for ordinary saves, 2 for files older releases read; options
/// reach the records' Write (for example "noartwork"). Throws ka::Exception on failure.
template <typename T>
void SaveSingleObject(const QString& path, const T& record, const QMap<QString, QVariant>& options = {},
                      int version = archive::kStreamVersion)
{
    archive::SaveSingle(path, options, version,
                        [&record](DocumentWriter& writer) { writer.WriteValue(archive::SingleKey(), record); });
}

/// Reads the record stored in path into record (a file without it leaves record as it was).
/// Returns true whenever it returns; throws ka::Exception on failure.
template <typename T>
bool LoadSingleObject(const QString& path, T& record)
{
    archive::LoadSingle(path, false, [&record](DocumentReader& reader) { reader.ReadValue(archive::SingleKey(), record); });
    return true;
}

/// Writes record as the single-object archive into out (replacing what it held).
template <typename T>
void SaveSingleObjectToBytes(QByteArray& out, const T& record, int version = archive::kStreamVersion)
{
    archive::SaveSingleToBytes(out, {}, version,
                               [&record](DocumentWriter& writer) { writer.WriteValue(archive::SingleKey(), record); });
}

/// Reads the record stored in bytes written by SaveSingleObjectToBytes; throws ka::Exception.
template <typename T>
void LoadSingleObjectFromBytes(const QByteArray& bytes, T& record)
{
    archive::LoadSingleFromBytes(bytes,
                                 [&record](DocumentReader& reader) { reader.ReadValue(archive::SingleKey(), record); });
}

/// Reads only the "meta" record of a single-object file, inflating no more of it than needed.
template <typename T>
bool LoadMetaData(const QString& path, T& meta)
{
    MetaDataReader<T> adapter;
    adapter.meta = meta;
    archive::LoadSingle(path, true, [&adapter](DocumentReader& reader) { reader.ReadValue(archive::SingleKey(), adapter); });
    meta = adapter.meta;
    return true;
}

} // namespace ka
