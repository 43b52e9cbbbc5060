#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QStringList>

namespace ka {

class Material;

/// \brief Image helpers shared by the artwork, label and export code: drawing raw raster bytes
/// onto canvases, alpha and grey conversions and size arithmetic.

/// For source code 1 and target code 2 only: turns image and canvas by 90 degrees (smoothly) and
/// swaps the rectangle's x with y and width with height. Every other pair changes nothing.
void RotateForOrientation(QImage& image, QImage& canvas, int source, int target, QRectF& rect);

/// Draws the ARGB raster bytes, scaled smoothly to the rectangle (aspect ignored), into it on the
/// canvas and returns the canvas.
QImage DrawArgbBytesOnImage(const QByteArray& bytes, int width, int height, bool compressed, QRectF rect,
                            QImage canvas, int source, int target);
/// The same for grey-alpha raster bytes; without smooth the scaling is fast.
QImage DrawGreyAlphaBytesOnImage(const QByteArray& bytes, int width, int height, bool compressed, QRectF rect,
                                 bool smooth, QImage canvas, int source, int target);

/// A canvas of that size in ARGB32 filled with fill, with the ARGB bytes drawn into the rectangle.
QImage PlaceImageOnCanvas(const QByteArray& bytes, int width, int height, bool compressed, const QRectF& rect,
                          int canvasWidth, int canvasHeight, int source, int target, uint fill);
/// The same for grey-alpha raster bytes.
QImage PlaceImageOnCanvas(const QByteArray& bytes, int width, int height, bool compressed, const QRectF& rect,
                          int canvasWidth, int canvasHeight, int source, int target, uint fill, bool smooth);

/// Opaque grey equal to each pixel's alpha (RGB32); null stays null.
QImage AlphaToGrey(const QImage& image);
/// A copy whose alpha is each pixel's red; null stays null.
QImage RedToAlpha(const QImage& image);
/// The colour image in ARGB32 with the mask's red as alpha; a mask of another size gives the
/// colour image unchanged in ARGB32.
QImage ApplyRedAsAlpha(const QImage& mask, const QImage& colour);
/// Where the mask, scaled to the target, is black the target becomes transparent black; returns
/// a copy of the changed target.
QImage ClearWhereMaskBlack(const QImage& mask, QImage& target);
/// Where the scaled mask is not black the target's alpha becomes 0; returns a copy of the target.
QImage ClearAlphaWhereMaskNotBlack(const QImage& mask, QImage& target);
/// grey = (11 red + 16 green + 5 blue) / 32, alpha kept (ARGB32).
QImage ToGreyscale(const QImage& image);
/// Alpha times factor (0..1, truncated), colour kept (ARGB32).
QImage ScaleAlpha(const QImage& image, float factor);

/// x and width times fx, y and height times fy, each rounded half up.
QRectF ScaledSize(const QRectF& rect, float fx, float fy);
/// The largest size of the aspect of width x height (each side at least 1) that fits a 32-bit
/// QImage; true when width x height fitted as it was. A side below 1 is raised to 1 and still counts
/// as fitting, so callers that must refuse it compare the size too.
bool ClampImageSize(int width, int height, int& outWidth, int& outHeight);
/// The largest size of that aspect with the bound's width (wide aspects) or height.
QSize FitSizeToAspect(const QSizeF& aspect, const QSize& bound);
/// Dots per inch and pixels per millimetre of pixels spread over millimetres, per axis.
void ComputeResolution(const QSizeF& millimetres, const QSize& pixels, QSizeF& dotsPerInch,
                       QSizeF& pixelsPerMillimetre);

float Thousandth(float value);
float Thousandfold(float value);
/// a when |b - a| < 0.1, else a + d (c (b - a) + 0.00065 / (b - a)).
float BiasedInterpolate(float a, float b, float c, float d);

/// The lines DumpMaterial logs: a begin line, one per set channel, an end line.
QStringList MaterialDumpLines(const Material& material);
/// Writes the material's set channels to the system log.
void DumpMaterial(const Material& material);

} // namespace ka
