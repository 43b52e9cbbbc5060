#include "raytrace/TextureConversion.h"

#include "lighting/image/FloatImage.h"
#include "raytrace/loader/Messages.h"
#include "raytrace/loader/Wrappers.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace ka {

namespace {

// Texture kinds of the plug-in contract: 8-bit one channel or RGB, float one or three channels.
constexpr int kByteGrey = 0;
constexpr int kByteColour = 1;
constexpr int kFloatGrey = 2;
constexpr int kFloatColour = 3;

} // namespace

const unsigned char* GammaDecodingTable()
{
    static const auto table = [] {
        std::array<unsigned char, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[static_cast<std::size_t>(i)] =
                static_cast<unsigned char>(std::floor(255.0 * std::pow(i / 255.0, 2.2) + 1e-9));
        return t;
    }();
    return table.data();
}

void ConvertColour(float rgb[3], int mode)
{
    if (mode == GammaDecoded)
        for (int c = 0; c < 3; ++c)
            rgb[c] = std::pow(std::max(rgb[c], 0.0f), 2.2f);
}

lu::Texture ImageToTexture(lu::Device device, const QImage& image, int mode, bool mirror)
{
    if (image.isNull())
        return {};
    const bool colour = !image.isGrayscale();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int width = argb.width(), height = argb.height();
    lu::Texture texture = lu::TextureCreate(device, colour ? kByteColour : kByteGrey, width, height);
    int stride = 0;
    auto* out = static_cast<unsigned char*>(lu::TextureMapBuffer(texture, &stride));
    if (!out) {
        lu::TextureRelease(texture);
        return {};
    }
    const int pixelBytes = colour ? 3 : 1;
    stride = std::max(stride, pixelBytes);
    const unsigned char* table = GammaDecodingTable();
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[mirror ? width - 1 - x : x];
            unsigned char rgb[3] = {static_cast<unsigned char>(qRed(pixel)), static_cast<unsigned char>(qGreen(pixel)),
                                    static_cast<unsigned char>(qBlue(pixel))};
            if (mode == GammaDecoded)
                for (unsigned char& v : rgb)
                    v = table[v];
            std::memcpy(out, rgb, static_cast<std::size_t>(pixelBytes));
            out += stride;
        }
    }
    lu::TextureUnmapBuffer(texture);
    return texture;
}

lu::Texture AlphaToTexture(lu::Device device, const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    lu::Texture texture = lu::TextureCreate(device, kByteGrey, argb.width(), argb.height());
    int stride = 0;
    auto* out = static_cast<unsigned char*>(lu::TextureMapBuffer(texture, &stride));
    if (!out) {
        lu::TextureRelease(texture);
        return {};
    }
    stride = std::max(stride, 1);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x, out += stride)
            *out = static_cast<unsigned char>(qAlpha(line[x]));
    }
    lu::TextureUnmapBuffer(texture);
    return texture;
}

lu::Texture FloatImageToTexture(lu::Device device, const FloatImage& image, bool mirror)
{
    if (image.IsNull())
        return {};
    const int channels = image.Channels();
    if (channels != 1 && channels != 3 && channels != 4) {
        lu::LogMessage("A float image of %d channels has no texture kind; it is left out.", channels);
        return {};
    }
    const int floats = channels == 1 ? 1 : 3;
    const int width = image.Width(), height = image.Height();
    lu::Texture texture = lu::TextureCreate(device, floats == 1 ? kFloatGrey : kFloatColour, width, height);
    int stride = 0;
    auto* out = static_cast<unsigned char*>(lu::TextureMapBuffer(texture, &stride));
    if (!out) {
        lu::TextureRelease(texture);
        return {};
    }
    const int texelBytes = floats * static_cast<int>(sizeof(float));
    stride = std::max(stride, texelBytes);
    for (int y = 0; y < height; ++y) {
        const float* line = image.ConstScanLine(y);
        for (int x = 0; x < width; ++x, out += stride)
            std::memcpy(out, line + (mirror ? width - 1 - x : x) * channels, static_cast<std::size_t>(texelBytes));
    }
    lu::TextureUnmapBuffer(texture);
    return texture;
}

} // namespace ka
