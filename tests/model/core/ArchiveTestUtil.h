#pragma once

// Builds and takes apart archive bytes by hand, independently of the writer and reader.

#include "model/core/Hash.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cstring>

#include <zlib.h>

namespace ka::testing {

inline QByteArray Be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

inline QByteArray Be64(quint64 v)
{
    QByteArray b(8, '\0');
    qToBigEndian(v, b.data());
    return b;
}

inline QByteArray BeDouble(double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    return Be64(bits);
}

inline quint32 ReadBe32(const QByteArray& bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

/// One field: key hash, value length, value.
inline QByteArray Field(const QString& key, const QByteArray& value)
{
    return Be32(HashString(key)) + Be32(quint32(value.size())) + value;
}

inline QByteArray ZlibCompress(const QByteArray& data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(int(size), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
              uLong(data.size()), Z_DEFAULT_COMPRESSION);
    out.resize(int(size));
    return out;
}

inline QByteArray ZlibUncompress(const QByteArray& data, int expected)
{
    QByteArray out(expected, '\0');
    uLongf size = uLongf(expected);
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                   uLong(data.size()))
        != Z_OK)
        return QByteArray();
    out.resize(int(size));
    return out;
}

/// A whole archive around a payload: stream form for version 4 and up, block form below.
inline QByteArray ArchiveBytes(const QByteArray& payload, int version = 4)
{
    QByteArray out = Be32(0x2150414Bu) + Be32(quint32(version));
    if (version > 3)
        return out + ZlibCompress(payload);
    const QByteArray block = qCompress(payload);
    return out + Be32(quint32(block.size())) + block;
}

/// A single-object file whose record consists of the given fields.
inline QByteArray SingleObjectBytes(const QByteArray& recordFields, int version = 4)
{
    return ArchiveBytes(Field(QStringLiteral("labelEdge"), Field(QStringLiteral("single"), recordFields)), version);
}

/// The uncompressed payload of archive bytes (either form).
inline QByteArray PayloadOf(const QByteArray& archive)
{
    const int version = int(ReadBe32(archive, 4));
    if (version > 3) {
        z_stream strm{};
        inflateInit(&strm);
        QByteArray out;
        QByteArray chunk(65536, '\0');
        strm.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(archive.constData() + 8));
        strm.avail_in = uInt(archive.size() - 8);
        int ret = Z_OK;
        while (ret == Z_OK) {
            strm.next_out = reinterpret_cast<Bytef*>(chunk.data());
            strm.avail_out = uInt(chunk.size());
            ret = inflate(&strm, Z_NO_FLUSH);
            out.append(chunk.constData(), chunk.size() - int(strm.avail_out));
        }
        inflateEnd(&strm);
        return ret == Z_STREAM_END ? out : QByteArray();
    }
    const int length = int(ReadBe32(archive, 8));
    return qUncompress(archive.mid(12, length));
}

inline bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace ka::testing
