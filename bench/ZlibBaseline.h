#pragma once

// What the archive benchmarks share: the payload of a saved archive, and plain zlib compress2 and
// uncompress of those very bytes as the baseline beside the archive's own write and read.

#include "formats/io/Compression.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>

#include <zlib.h>

#include <vector>

namespace ka::bench {

/// The uncompressed payload of the archive file at path.
inline QByteArray ArchivePayload(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    file.seek(8); // magic and version
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ka::UncompressDevice(&file, &out);
    return out.data();
}

/// Bytes processed per iteration: the payload's size.
inline void SetPayloadThroughput(benchmark::State& state, const QByteArray& payload)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * payload.size());
    state.counters["payload_MB"] = double(payload.size()) / 1e6;
}

inline void ZlibCompress(benchmark::State& state, const QByteArray& payload)
{
    std::vector<Bytef> out(compressBound(uLong(payload.size())));
    uLongf size = 0;
    for (auto _ : state) {
        size = uLongf(out.size());
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(payload.constData()), uLong(payload.size()),
                  Z_DEFAULT_COMPRESSION);
    }
    state.counters["file_MB"] = double(size) / 1e6;
    SetPayloadThroughput(state, payload);
}

inline void ZlibUncompress(benchmark::State& state, const QByteArray& payload)
{
    std::vector<Bytef> packed(compressBound(uLong(payload.size())));
    uLongf packedSize = uLongf(packed.size());
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(payload.constData()), uLong(payload.size()),
              Z_DEFAULT_COMPRESSION);
    std::vector<Bytef> out(size_t(payload.size()));
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        uncompress(out.data(), &size, packed.data(), packedSize);
    }
    SetPayloadThroughput(state, payload);
}

} // namespace ka::bench
