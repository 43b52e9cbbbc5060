#pragma once

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Serialise.h"

#include <QBuffer>
#include <QByteArray>

namespace ka::testing {

// The in-memory form the undo snapshots use: the record as the field "single", archive version 2.
inline QByteArray SnapshotBytes(const ka::Serialise& record)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        ka::DocumentWriter writer(&out, {}, 2);
        writer.WriteValue(QStringLiteral("single"), record);
        writer.Close();
    }
    return out.data();
}

inline void ReadSnapshot(const QByteArray& bytes, ka::Serialise& record)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    ka::DocumentReader reader(&in);
    reader.ReadValue(QStringLiteral("single"), record);
}

} // namespace ka::testing
