#pragma once

#include <QtGlobal>
#include <QVector>

class QByteArray;
class QImage;
class QMatrix4x4;
class QString;

namespace ka {

class FloatImage;

/// \brief Content hashes of the program: MurmurHash3 (x86, 32-bit) with one fixed seed.
///
/// HashString of a key is the key hash of the keyed archive, so these values are part of every
/// file the program writes; the others key the caches of materials, labels and renderers.

/// The seed of every program hash.
constexpr quint32 kHashSeed = 0x29071803u;

/// The published MurmurHash3_x86_32 algorithm (4-byte blocks read little-endian).
quint32 MurmurHash3(const void* data, int length, quint32 seed);

/// The UTF-8 bytes of text (keys are ASCII: one byte per character).
quint32 HashString(const QString& text);
/// The pixel bytes as stored, scan-line padding included; 0 for a null image.
quint32 HashImage(const QImage& image);
/// 0 for a null or empty array.
quint32 HashByteArray(const QByteArray& bytes);
/// The elements' bytes in memory order; 0 for an empty vector.
quint32 HashIntVector(const QVector<int>& values);
quint32 HashIntVector(const QVector<uint>& values);
quint32 HashBytes(const void* data, int length);
/// The 16 floats of the matrix as held in memory (column by column).
quint32 HashMatrix(const QMatrix4x4& matrix);
/// width × height × channels floats; 0 for a null image.
quint32 HashFloatImage(const FloatImage& image);

} // namespace ka
