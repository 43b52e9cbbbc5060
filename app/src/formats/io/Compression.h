#pragma once

#include <QByteArray>
#include <QVector>

class QDataStream;
class QIODevice;

namespace ka {

/// zlib never expands data by more than about 1032 times: what a given number of compressed bytes
/// can at most become, for refusing damaged sizes before memory is taken for them.
constexpr qint64 kZlibMaxRatio = 1032;

/// \brief zlib helpers for memory buffers and whole devices.
///
/// Buffers (CompressBuffer/UncompressBuffer) are zlib streams cut at a sync-flush marker, with no
/// final block and no checksum: the owner of the buffer keeps the geometry of its content. Devices
/// (CompressDevice/UncompressDevice/UncompressStream) carry complete zlib streams at the default
/// level; they are the payloads of the keyed archive and of environment map files.

/// Compresses length bytes from source into output. levelMode 0 is the fastest level, 2 the best,
/// any other value zlib's default. Returns the compressed length; 0 (and an empty output) for
/// empty input or on a zlib failure.
int CompressBuffer(const unsigned char* source, int length, QVector<unsigned char>& output, int levelMode);

/// Inflates a buffer made by CompressBuffer into output and returns its length. Returns 0 and leaves
/// output as it was when the data is not such a buffer (a complete zlib stream included). When
/// maxBytes is not negative, data that would inflate beyond maxBytes bytes is refused the same way,
/// so callers that know the size of what they stored are safe from decompression bombs.
int UncompressBuffer(const unsigned char* source, int length, QVector<unsigned char>& output,
                     qint64 maxBytes = -1);

/// Compresses everything readable from in (from its position) into out as one complete zlib
/// stream at the default level. The data is deflated in 256 KiB blocks on threads threads (0: the
/// count SetDeflateThreads chose, or one for each core the process may run on), each block primed with the 32 KiB before it and ended with a sync flush, so the stream
/// is an ordinary one every zlib reader inflates, and its bytes do not depend on the thread count.
/// Memory: about 1 MiB a thread. False when a read fails or a write is short.
bool CompressDevice(QIODevice* in, QIODevice* out, int threads = 0);

/// The thread count CompressDevice uses when it is given none (saves use it), for measuring a
/// save at a chosen count; 0 goes back to one for each core the process may run on.
void SetDeflateThreads(int threads);

/// Inflates a zlib stream read from in (from its position) into out, in 128 KiB pieces. Stops at
/// the end of the stream, leaving what follows it unread on a random-access device, or when in
/// has no more input. False on a read error, a short write or corrupt data. streamEnded, when
/// given, tells whether the end of the zlib stream was reached (false: the input was cut short).
/// When maxBytes is not negative, a stream that inflates beyond maxBytes bytes is refused while it
/// inflates: false, with exceeded (when given) set, and nothing past the limit is written.
bool UncompressDevice(QIODevice* in, QIODevice* out, bool* streamEnded = nullptr, qint64 maxBytes = -1,
                      bool* exceeded = nullptr);

/// Inflates the start of a zlib stream read through in until maxBytes bytes exist or the stream
/// ends, reading input in pieces of maxBytes / 2 bytes (at most 128 KiB). Returns the bytes produced (at most
/// maxBytes); a null array on a read error or corrupt data. The stream may be read past the end of
/// the compressed data by up to one input piece.
QByteArray UncompressStream(QDataStream& in, int maxBytes);

/// Reads Qt's compressed byte array form (a 4-byte big-endian size, then a zlib stream) without
/// trusting the stored size for memory: output grows with the data actually inflated. Returns
/// an empty array when the data is corrupt or cut short, or would inflate beyond maxBytes (then
/// tooLarge, when given, is set).
QByteArray UncompressQtBlock(const char* data, qint64 length, qint64 maxBytes, bool* tooLarge = nullptr);

} // namespace ka
