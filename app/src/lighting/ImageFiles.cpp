/*
 * Converts between FloatImage and the bytes of OpenEXR or Radiance HDR files through FreeImage's
 * memory streams. Both directions turn the row order round, because FreeImage counts rows from the
 * bottom, and both write their output only as the last step, so a failure leaves it as it was.
 * Small owner structs release the FreeImage handles on each return.
 */
#include "lighting/ImageFiles.h"

#include "lighting/FloatImage.h"

#include <FreeImage.h>

#include <cstring>
#include <limits>

namespace ka {

namespace {

// Sole owner of its bitmap. Copying it would unload the handle twice.
struct InterimBitmap
{
    FIBITMAP* bitmap = nullptr;
    ~InterimBitmap()
    {
        if (bitmap)
            FreeImage_Unload(bitmap);
    }
};

struct InterimMemory
{
    FIMEMORY* memory = nullptr;
    ~InterimMemory()
    {
        if (memory)
            FreeImage_CloseMemory(memory);
    }
};

} // namespace

// The result is 0 on failure too, so a caller learns of it only from out, for instance by passing
// a null image and testing it afterwards.
int LoadFloatImageFromMemory(const QByteArray& data, bool isHdr, FloatImage& out)
{
    if (data.isEmpty())
        return 0;
    // The stream reads the caller's bytes in place, so data has to outlive it.
    InterimMemory memory{FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(data.constData())),
                                              DWORD(data.size()))};
    if (!memory.memory)
        return 0;
    InterimBitmap bitmap{FreeImage_LoadFromMemory(isHdr ? FIF_HDR : FIF_EXR, memory.memory, 0)};
    if (!bitmap.bitmap)
        return 0;
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap.bitmap);
    if (type != FIT_RGBF && type != FIT_RGBAF)
        return 0;
    const int channels = type == FIT_RGBF ? 3 : 4;
    const int width = int(FreeImage_GetWidth(bitmap.bitmap));
    const int height = int(FreeImage_GetHeight(bitmap.bitmap));
    FloatImage image(width, height, channels, FloatImage::Tags::Colour);
    if (image.IsNull())
        return 0;
    for (int y = 0; y < height; ++y) // FreeImage keeps the bottom row first
        std::memcpy(image.ScanLine(y), FreeImage_GetScanLine(bitmap.bitmap, height - 1 - y),
                    size_t(width) * channels * sizeof(float));
    out = image;
    return 0;
}

int SaveFloatImageToMemory(const FloatImage& image, int kind, QByteArray& out)
{
    if (image.IsNull())
        return 2;
    if (kind != 0 && kind != 1)
        return 4;
    const int width = image.Width();
    const int height = image.Height();
    const int channels = image.Channels();
    // The file gets three channels whatever the image has; a fourth is dropped.
    InterimBitmap bitmap{FreeImage_AllocateT(FIT_RGBF, width, height)};
    if (!bitmap.bitmap)
        return 3;
    for (int y = 0; y < height; ++y) {
        const float* in = image.ConstScanLine(y);
        auto* row = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(bitmap.bitmap, height - 1 - y));
        for (int x = 0; x < width; ++x) {
            const float* p = in + qint64(x) * channels;
            row[x].red = p[0];
            // A single channel is repeated, so 0.3 becomes the grey (0.3, 0.3, 0.3).
            row[x].green = channels > 1 ? p[1] : p[0];
            row[x].blue = channels > 2 ? p[2] : p[0];
        }
    }
    InterimMemory memory{FreeImage_OpenMemory(nullptr, 0)};
    if (!memory.memory || !FreeImage_SaveToMemory(kind == 0 ? FIF_EXR : FIF_HDR, bitmap.bitmap, memory.memory, 0))
        return 3;
    BYTE* data = nullptr;
    DWORD size = 0;
    // QByteArray takes an int length, so larger results count as failed.
    if (!FreeImage_AcquireMemory(memory.memory, &data, &size) || size == 0
        || size > DWORD(std::numeric_limits<int>::max()))
        return 3;
    // Copies the bytes: data belongs to the stream and goes when that closes.
    out = QByteArray(reinterpret_cast<const char*>(data), int(size));
    return 0;
}

} // namespace ka
