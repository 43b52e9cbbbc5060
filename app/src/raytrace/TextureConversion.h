#pragma once

#include "raytrace/loader/Handle.h"

class QImage;

namespace ka {

class FloatImage;

/// How 8-bit colours reach the ray tracer: as they are (values that are not colours: masks, normal
/// maps), or gamma decoded from the display's values to linear light (colours, which the renderer's
/// output encodes again, so that an evenly lit matt surface shows its own colour).
enum ColourMode : int { RawColour = 1, GammaDecoded = 2 };

/// An 8-bit texture of image (one channel, taken from red, for a greyscale image; else RGB),
/// converted by mode (ColourMode; other values copy the bytes), rows top to bottom, each row
/// right to left when mirror is set. The caller owns the reference.
lu::Texture ImageToTexture(lu::Device device, const QImage& image, int mode, bool mirror);
/// A one-channel texture of the image's alpha bytes.
lu::Texture AlphaToTexture(lu::Device device, const QImage& image);
/// A float texture of one (kind 2) or three floats (kind 3, a fourth channel dropped) per texel.
/// Two-channel images have no texture kind: they give an empty texture and a log line.
lu::Texture FloatImageToTexture(lu::Device device, const FloatImage& image, bool mirror);

/// The gamma-decoding table of ImageToTexture: floor(255 (i / 255)^2.2).
const unsigned char* GammaDecodingTable();
/// Applies a colour mode to a colour with components in [0, 1].
void ConvertColour(float rgb[3], int mode);

} // namespace ka
