#pragma once

#include <QImage>
#include <QString>

namespace ka {

/// Keeps only letters and digits (non-ASCII ones too), '.' and '_': every other character,
/// including '/', '\\', '-' and spaces, is dropped. Names from outside (imported materials)
/// become file names that cannot leave the folder they are written in.
QString SafeFileName(const QString& name);

/// The second image as 32-bit ARGB with every pixel's alpha taken from the red component of the
/// same pixel of the first image; pixels outside the first image keep their alpha. A null second
/// image gives a null image.
QImage AlphaFromRed(const QImage& alphaSource, const QImage& image);

} // namespace ka
