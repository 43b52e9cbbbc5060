#pragma once

class QImage;

namespace ka {

/// \brief The two layouts of the program's cube maps.
///
/// A strip holds the six square faces side by side in one row (six faces wide, one high); the
/// older cross layout is three faces wide and four high, with the faces at the squares whose
/// top-left corners are (s, 0), (0, s), (s, s), (2 s, s), (s, 2 s) and (s, 3 s) for a face size s.
/// Archives of version 2 and lower hold environment images in the cross layout.

/// The six faces of a cross (face size = width / 3) as a black 32-bit RGB strip; a null image
/// for a cross too small to hold a face.
QImage CubeMapToStrip(const QImage& cross);

/// The inverse: the faces of a strip (face size = width / 6) in a black 32-bit RGB cross.
QImage StripToCubeMap(const QImage& strip);

} // namespace ka
