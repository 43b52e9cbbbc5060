#pragma once

#include <QByteArray>
#include <QString>

class QImage;

namespace ka {

class FloatImage;

/// \brief Picture files through FreeImage: 8-bit and HDR files into Qt images, HDR and EXR
/// files into float images, and Qt and float images back out to files or bytes.
///
/// Rows cross the FreeImage boundary flipped, so images stay upright; 8-bit pixels keep their
/// blue, green, red, alpha byte order; nothing is gamma-converted or premultiplied. Files are
/// read through Qt's file layer, so ":/" resources load like files on disk; files are written
/// through a temporary file that replaces the target only when the whole file was written.
namespace ImageFileResult {
enum : int {
    Done = 0,
    /// The image to save is null, or the file cannot be opened for reading.
    NoImage = 2,
    /// The file could not be written (nothing replaced the target).
    WriteFailed = 3,
    /// Unrecognised file suffix or file kind; nothing written.
    UnknownKind = 4,
    /// The file's header states a picture larger than the program opens (kMaxImageSide, or more
    /// bytes than one image can hold); nothing was decoded.
    TooLarge = 5,
};
}

/// The longest picture side the program opens: its largest texture and high-resolution still.
constexpr int kMaxImageSide = 16384;

/// Whether a picture of that size and bits per pixel is one the program opens (every side from 1
/// to kMaxImageSide, and its pixels within what one image buffer holds).
bool ImageSizeAccepted(qint64 width, qint64 height, qint64 bitsPerPixel);

/// Kinds of 8-bit files.
namespace ImageFileKind {
enum : int { Jpeg = 0, Png = 1, Tiff = 2, Targa = 3, FromSuffix = 5 };
}

/// Kinds of float files.
namespace FloatImageFileKind {
enum : int { Exr = 0, Hdr = 1, FromSuffix = 2 };
}

/// Loads a JPEG, PNG, TIFF, Targa, PSD, BMP, GIF, OpenEXR or Radiance HDR file into a displayable
/// image (Targa, PSD and GIF files through stb_image, BMP files through Qt's reader, JPEG files
/// through libjpeg under limits of its own, the others through FreeImage, each held against what its
/// bytes can code first; other formats leave out unchanged) (HDR tone-mapped to RGB32, others
/// RGB32 or ARGB32). Returns 2 when the file cannot be opened, 5 when its header states a picture
/// too large to open (checked before any pixel memory is taken), else 0; an undecodable file, and
/// one its decoder gives at another size than its header states, leaves out unchanged.
int LoadImageFile(const QString& path, QImage& out);
/// Loads an RGBF or RGBAF file (EXR, HDR) as a 3- or 4-channel colour float image. Returns 2
/// when the file cannot be opened, 5 when it is too large (as above), else 0; other files leave
/// out unchanged.
int LoadImageFile(const QString& path, FloatImage& out);
/// Decodes Radiance HDR bytes (isHdr) or OpenEXR bytes into out; returns 5 when their header
/// states a picture too large to open (or wider or taller than maxWidth or maxHeight), else 0.
int LoadFloatImageFromMemory(const uchar* data, qint64 size, bool isHdr, FloatImage& out,
                             int maxWidth = kMaxImageSide, int maxHeight = kMaxImageSide);
int LoadFloatImageFromMemory(const QByteArray& data, bool isHdr, FloatImage& out, int maxWidth = kMaxImageSide,
                             int maxHeight = kMaxImageSide);

/// Writes a JPEG, PNG, TIFF or Targa file (or by suffix, kind 5) with the ICC profile (not for
/// Targa) and the image's resolution.
int SaveImageFile(const QString& path, const QImage& image, const QByteArray& iccProfile, int kind);
/// Writes an OpenEXR (0) or Radiance HDR (1) file, or by suffix (2).
int SaveFloatImageFile(const QString& path, const FloatImage& image, int kind);
/// As SaveFloatImageFile, into out (kind 0 OpenEXR, 1 Radiance HDR).
int SaveFloatImageToMemory(const FloatImage& image, int kind, QByteArray& out);
/// Writes a Qt image as an OpenEXR or Radiance HDR file after a fixed colour lift.
int SaveHDRImageFile(const QString& path, const QImage& image, int kind);

} // namespace ka
