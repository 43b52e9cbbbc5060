#pragma once

#include <QByteArray>
#include <QImage>
#include <qopengl.h>

namespace ka {

// The CPU side of texture uploads: image pixels turned into GL rows, and rows into S3TC or RGTC
// blocks.

/// Whether every pixel (for an Indexed8 image every colour-table entry) has alpha 255.
bool IsOpaqueImage(const QImage& image);

/// The rows of an Indexed8, Grayscale8, RGB32 or ARGB32 image in the byte layout of format
/// (GL_RED, GL_RG, GL_RGB or GL_RGBA), bottom row first, rows padded to 4 bytes. An index outside
/// the colour table reads as that grey.
QByteArray ConvertImageRows(const QImage& image, GLenum format);

/// Row length in bytes of such rows.
int ImageRowBytes(int width, GLenum format);

/// Compresses such rows into 4 x 4 blocks, left to right and upwards through the rows: BC4 for
/// GL_RED, DXT1 for GL_RGB, DXT5 for GL_RGBA. Empty when the size is not a multiple of 4 or the
/// format has no block form. compressedFormat receives the GL format of the blocks.
QByteArray CompressImageRows(const QByteArray& rows, int width, int height, GLenum format, GLenum* compressedFormat);

} // namespace ka
