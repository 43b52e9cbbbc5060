#pragma once

#include <QVector>

namespace ka {

class FloatImage;

/// \brief Packing of an environment's float source image for the archive, and the projection that
/// rebuilds a source image from a cube-map face.

/// One complete zlib stream (default level) of bytes. Empty when a buffer or temporary file cannot
/// be opened or the compression fails.
QVector<unsigned char> DeflateBytes(const QVector<unsigned char>& bytes);

/// The inverse of DeflateBytes. Empty when a buffer or temporary file cannot be opened, and when
/// the data is corrupt or cut short: a damaged stream never passes on the part before the damage.
/// A stream that would inflate beyond maxBytes (when not negative) is refused while it inflates:
/// empty, with exceeded (when given) set, and nothing of it kept.
QVector<unsigned char> InflateBytes(const QVector<unsigned char>& bytes, qint64 maxBytes = -1,
                                    bool* exceeded = nullptr);

/// Projects one square cube face seen at yaw and pitch with a field of view (radians) into the
/// equirectangular target (three or more channels): every target pixel whose direction falls on
/// the face takes the bilinear sample of the face's first three channels.
void ProjectFaceToEquirectangular(float yaw, float pitch, float fieldOfView, const FloatImage& face,
                                  FloatImage& target);

} // namespace ka
