#include "lighting/image/ImageFiles.h"

#include "formats/io/SaveFileCommit.h"
#include "lighting/image/FloatImage.h"
#include "lighting/image/ImageFileChecks.h"
#include "lighting/image/ImageColourAdjust.h"
#include "lighting/image/JpegDecoder.h"
#include "lighting/image/PsdChannelCheck.h"
#include "lighting/image/TiffPageCheck.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QSize>
#include <QtEndian>

#include <FreeImage.h>
#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace ka {

namespace {

// FreeImage I/O over a QIODevice, so Qt resources and temporary save files work as handles. A
// handle being read knows where its device ends: some decoders (FreeImage's OpenEXR stream) do not
// stop at a short read and go on reading past the end once per table entry, and each such read of
// an open file at its end would otherwise be a system call of its own (a 20000-line EXR header
// cost seconds of processor time).
struct DeviceHandle
{
    QIODevice* device = nullptr;
    qint64 end = -1; // the device's size when it is read and not sequential, else -1
};

DeviceHandle ReadHandle(QIODevice& device)
{
    return DeviceHandle{&device, device.isSequential() ? -1 : device.size()};
}

DeviceHandle WriteHandle(QIODevice& device)
{
    return DeviceHandle{&device, -1};
}

QIODevice* DeviceOf(fi_handle handle)
{
    return static_cast<DeviceHandle*>(handle)->device;
}

unsigned DLL_CALLCONV DeviceRead(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    const DeviceHandle& h = *static_cast<DeviceHandle*>(handle);
    if (size == 0 || (h.end >= 0 && h.device->pos() >= h.end))
        return 0;
    const qint64 got = h.device->read(static_cast<char*>(buffer), qint64(size) * count);
    return got <= 0 ? 0u : unsigned(got / size);
}

unsigned DLL_CALLCONV DeviceWrite(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    if (size == 0)
        return 0;
    const qint64 put = DeviceOf(handle)->write(static_cast<const char*>(buffer), qint64(size) * count);
    return put <= 0 ? 0u : unsigned(put / size);
}

int DLL_CALLCONV DeviceSeek(fi_handle handle, long offset, int origin)
{
    QIODevice* device = DeviceOf(handle);
    qint64 target;
    switch (origin) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = device->pos() + offset;
        break;
    case SEEK_END:
        target = device->size() + offset;
        break;
    default:
        return 1;
    }
    if (target < 0)
        return 1;
    return device->seek(target) ? 0 : 1;
}

long DLL_CALLCONV DeviceTell(fi_handle handle)
{
    return long(DeviceOf(handle)->pos());
}

FreeImageIO DeviceIO()
{
    FreeImageIO io;
    io.read_proc = DeviceRead;
    io.write_proc = DeviceWrite;
    io.seek_proc = DeviceSeek;
    io.tell_proc = DeviceTell;
    return io;
}

struct BitmapDeleter
{
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

struct MemoryDeleter
{
    void operator()(FIMEMORY* memory) const { FreeImage_CloseMemory(memory); }
};
using Memory = std::unique_ptr<FIMEMORY, MemoryDeleter>;

FREE_IMAGE_FORMAT FormatFromName(const QString& path)
{
    return FreeImage_GetFIFFromFilename(path.toUtf8().constData());
}

// Whether a bitmap loaded without pixels (its header only) states a size the program opens.
bool HeaderAccepted(FIBITMAP* header)
{
    return !header
           || ImageSizeAccepted(FreeImage_GetWidth(header), FreeImage_GetHeight(header), FreeImage_GetBPP(header));
}

// The most a byte of a file of each format FreeImage decodes here can stand for; EXR and HDR
// files are checked whole before they are decoded.
ImageFileChecks::Coding CodingOf(FREE_IMAGE_FORMAT format)
{
    switch (format) {
    case FIF_PNG:
        return ImageFileChecks::Coding::Deflated;
    case FIF_TIFF:
        return ImageFileChecks::Coding::Lzw;
    default:
        return ImageFileChecks::Coding::RunCoded;
    }
}

// A bitmap of 8-bit R, G, B (and A, channels 4) pixels, rows top-down; null when that fails.
Bitmap BitmapFromRgb(const uchar* pixels, int width, int height, int channels, qsizetype stride)
{
    Bitmap bitmap(FreeImage_Allocate(width, height, 8 * channels, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    if (!bitmap)
        return bitmap;
    for (int y = 0; y < height; ++y) {
        const uchar* in = pixels + size_t(y) * size_t(stride);
        BYTE* out = FreeImage_GetScanLine(bitmap.get(), height - 1 - y);
        for (int x = 0; x < width; ++x, in += channels, out += channels) {
            out[FI_RGBA_RED] = in[0];
            out[FI_RGBA_GREEN] = in[1];
            out[FI_RGBA_BLUE] = in[2];
            if (channels == 4)
                out[FI_RGBA_ALPHA] = in[3];
        }
    }
    return bitmap;
}

using StructureCheck = ImageFileChecks::Verdict (*)(const uchar* data, qint64 size);

// A check that walks a file's structure, on its bytes mapped where the file allows it (a large
// picture costs no copy) and read otherwise; leaves the file at its start.
ImageFileChecks::Verdict CheckStructure(QFile& file, StructureCheck check)
{
    const qint64 size = file.size();
    uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    ImageFileChecks::Verdict verdict;
    if (mapped) {
        verdict = check(mapped, size);
        file.unmap(mapped);
    } else {
        const QByteArray bytes = file.readAll();
        verdict = check(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
    }
    file.seek(0);
    return verdict;
}

// A Targa, PSD or GIF file through stb_image, which checks colour maps, run lengths and codes against
// the picture (FreeImage's own Targa and PSD loaders write past their buffers on files of a few
// dozen bytes, and its GIF loader allocates the picture its header states before it reads a byte).
// stb_image reads past the end of a file as zeros, so a format whose structure can claim more
// than the file holds is walked by structure first.
int LoadStbBitmap(QFile& file, ImageFileChecks::Coding coding, Bitmap& bitmap, QSize& stated,
                  StructureCheck structure = nullptr)
{
    const QByteArray bytes = file.readAll();
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.constData());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, bytes.size(), &width, &height, &channels))
        return ImageFileResult::Done;
    stated = QSize(width, height);
    if (!ImageSizeAccepted(width, height, 32))
        return ImageFileResult::TooLarge;
    if (!ImageFileChecks::PixelsFit(bytes.size(), width, height, coding))
        return ImageFileResult::Done;
    if (structure) {
        const ImageFileChecks::Verdict verdict = structure(data, bytes.size());
        if (verdict != ImageFileChecks::Verdict::Whole)
            return verdict == ImageFileChecks::Verdict::TooLarge ? ImageFileResult::TooLarge : ImageFileResult::Done;
    }
    const int wanted = channels == 2 || channels == 4 ? 4 : 3;
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(data, bytes.size(), &width, &height, &channels, wanted), stbi_image_free);
    if (pixels)
        bitmap = BitmapFromRgb(pixels.get(), width, height, wanted, qsizetype(width) * wanted);
    return ImageFileResult::Done;
}

// A BMP file through Qt's reader, which checks its run lengths and palettes (FreeImage's own BMP
// loader is of the same make as its Targa one).
int LoadQtBitmap(QFile& file, Bitmap& bitmap, QSize& stated)
{
    QImageReader reader(&file, "bmp");
    const QSize size = reader.size();
    if (!size.isValid())
        return ImageFileResult::Done;
    stated = size;
    if (!ImageSizeAccepted(size.width(), size.height(), 32))
        return ImageFileResult::TooLarge;
    if (!ImageFileChecks::PixelsFit(file.size(), size.width(), size.height(), ImageFileChecks::Coding::RunCoded))
        return ImageFileResult::Done;
    QImage image = reader.read();
    if (image.isNull())
        return ImageFileResult::Done;
    const bool alpha = image.hasAlphaChannel();
    image = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    bitmap = BitmapFromRgb(image.constBits(), image.width(), image.height(), alpha ? 4 : 3, image.bytesPerLine());
    return ImageFileResult::Done;
}

// A JPEG file through libjpeg itself, its markers read first: FreeImage's loader runs the library
// without limits and, even for the header alone, reads a progressive file's every scan into a
// buffer of the whole picture.
int LoadJpegBitmap(QFile& file, Bitmap& bitmap, QSize& stated)
{
    const QByteArray bytes = file.readAll();
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    ImageFileChecks::JpegFrame frame;
    const ImageFileChecks::Verdict verdict = ImageFileChecks::JpegScansFit(data, bytes.size(), frame);
    if (verdict != ImageFileChecks::Verdict::Whole)
        return verdict == ImageFileChecks::Verdict::TooLarge ? ImageFileResult::TooLarge : ImageFileResult::Done;
    stated = QSize(frame.width, frame.height);
    class Rows : public JpegRows
    {
    public:
        explicit Rows(Bitmap& bitmap) : m_bitmap(bitmap) {}
        bool Start(int width, int height) override
        {
            m_height = height;
            m_bitmap.reset(FreeImage_Allocate(width, height, 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
            m_width = width;
            return bool(m_bitmap);
        }
        void Row(int y, const uchar* rgb) override
        {
            BYTE* out = FreeImage_GetScanLine(m_bitmap.get(), m_height - 1 - y);
            for (int x = 0; x < m_width; ++x, rgb += 3, out += 3) {
                out[FI_RGBA_RED] = rgb[0];
                out[FI_RGBA_GREEN] = rgb[1];
                out[FI_RGBA_BLUE] = rgb[2];
            }
        }

    private:
        Bitmap& m_bitmap;
        int m_width = 0;
        int m_height = 0;
    } rows(bitmap);
    if (!DecodeJpeg(data, bytes.size(), frame, rows))
        bitmap.reset();
    return ImageFileResult::Done;
}

// Opens the file read-only and decodes it: the formats the program opens, each checked before its
// decoder sees it. The header is read first, where the format can read one alone, so a file that
// states a huge picture costs no pixel memory, and a picture larger than the file's bytes could
// code is not allocated; stated is the size the header gives. Returns NoImage when the file cannot
// be opened, TooLarge for a refused header, else Done (bitmap null when undecodable or of another
// format).
int DecodeBitmap(const QString& path, Bitmap& bitmap, QSize& stated)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ImageFileResult::NoImage;
    FreeImageIO io = DeviceIO();
    DeviceHandle handle = ReadHandle(file);
    FREE_IMAGE_FORMAT format = FormatFromName(path);
    if (format == FIF_UNKNOWN) {
        format = FreeImage_GetFileTypeFromHandle(&io, &handle, 0);
        file.seek(0);
    }
    switch (format) {
    case FIF_TARGA:
        return LoadStbBitmap(file, ImageFileChecks::Coding::RunCoded, bitmap, stated);
    case FIF_PSD:
        return LoadStbBitmap(file, ImageFileChecks::Coding::RunCoded, bitmap, stated, ImageFileChecks::PsdChannelsFit);
    case FIF_GIF:
        return LoadStbBitmap(file, ImageFileChecks::Coding::Lzw, bitmap, stated);
    case FIF_BMP:
        return LoadQtBitmap(file, bitmap, stated);
    case FIF_JPEG:
        return LoadJpegBitmap(file, bitmap, stated);
    case FIF_EXR:
    case FIF_HDR: {
        const ImageFileChecks::Verdict verdict = format == FIF_EXR ? ImageFileChecks::ExrAttributesFit(file)
                                                                   : ImageFileChecks::HdrScanlinesFit(file);
        if (verdict != ImageFileChecks::Verdict::Whole)
            return verdict == ImageFileChecks::Verdict::TooLarge ? ImageFileResult::TooLarge
                                                                 : ImageFileResult::Done; // damaged: undecodable
        break;
    }
    case FIF_TIFF:
    case FIF_PNG: {
        // libtiff and libpng take memory for the whole first page before they read a strip or a row.
        const ImageFileChecks::Verdict verdict = CheckStructure(
            file, format == FIF_TIFF ? ImageFileChecks::TiffPageFits : ImageFileChecks::PngHeaderFits);
        if (verdict != ImageFileChecks::Verdict::Whole)
            return verdict == ImageFileChecks::Verdict::TooLarge ? ImageFileResult::TooLarge : ImageFileResult::Done;
        break;
    }
    default:
        return ImageFileResult::Done; // not a format the program opens
    }
    if (FreeImage_FIFSupportsNoPixels(format)) {
        const Bitmap header(FreeImage_LoadFromHandle(format, &io, &handle, FIF_LOAD_NOPIXELS));
        file.seek(0);
        if (!HeaderAccepted(header.get()))
            return ImageFileResult::TooLarge;
        if (!header)
            return ImageFileResult::Done;
        stated = QSize(int(FreeImage_GetWidth(header.get())), int(FreeImage_GetHeight(header.get())));
        if (format != FIF_EXR && format != FIF_HDR
            && !ImageFileChecks::PixelsFit(file.size(), FreeImage_GetWidth(header.get()),
                                           FreeImage_GetHeight(header.get()), CodingOf(format)))
            return ImageFileResult::Done; // more pixels than the file could hold
    }
    bitmap.reset(FreeImage_LoadFromHandle(format, &io, &handle, 0));
    return ImageFileResult::Done;
}

// A decoded picture is used only at the size its header stated (when it states one) and only
// within what the program opens: TooLarge for a picture past that, bitmap null for another size.
int DecodedAsStated(Bitmap& bitmap, const QSize& stated)
{
    if (!bitmap)
        return ImageFileResult::Done;
    const qint64 width = FreeImage_GetWidth(bitmap.get());
    const qint64 height = FreeImage_GetHeight(bitmap.get());
    if (!ImageSizeAccepted(width, height, FreeImage_GetBPP(bitmap.get()))) {
        bitmap.reset();
        return ImageFileResult::TooLarge;
    }
    if (stated.isValid() && (width != stated.width() || height != stated.height()))
        bitmap.reset();
    return ImageFileResult::Done;
}

int LoadBitmap(const QString& path, Bitmap& bitmap)
{
    QSize stated;
    const int loaded = DecodeBitmap(path, bitmap, stated);
    return loaded == ImageFileResult::Done ? DecodedAsStated(bitmap, stated) : loaded;
}

// Sixteen-bit bitmaps become eight-bit; bitmaps below 24 bits become 32 bits when transparent, 24
// otherwise; null when that fails.
Bitmap WidenBitmap(Bitmap bitmap)
{
    // A 16-bit PNG, TIFF or PSD reads as the same picture saved with eight bits a channel.
    const FREE_IMAGE_TYPE type = bitmap ? FreeImage_GetImageType(bitmap.get()) : FIT_UNKNOWN;
    if (type == FIT_UINT16)
        bitmap = Bitmap(FreeImage_ConvertTo8Bits(bitmap.get()));
    else if (type == FIT_RGB16)
        bitmap = Bitmap(FreeImage_ConvertTo24Bits(bitmap.get()));
    else if (type == FIT_RGBA16)
        bitmap = Bitmap(FreeImage_ConvertTo32Bits(bitmap.get()));
    if (!bitmap || FreeImage_GetImageType(bitmap.get()) != FIT_BITMAP || FreeImage_GetBPP(bitmap.get()) >= 24)
        return bitmap;
    FIBITMAP* wider = FreeImage_IsTransparent(bitmap.get()) ? FreeImage_ConvertTo32Bits(bitmap.get())
                                                             : FreeImage_ConvertTo24Bits(bitmap.get());
    return Bitmap(wider);
}

QImage QImageFromBitmap(FIBITMAP* bitmap)
{
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    if (FreeImage_GetImageType(bitmap) != FIT_BITMAP || (bpp != 24 && bpp != 32))
        return QImage();
    const int width = int(FreeImage_GetWidth(bitmap));
    const int height = int(FreeImage_GetHeight(bitmap));
    QImage image(width, height, bpp == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    const int step = int(bpp / 8);
    for (int y = 0; y < height; ++y) {
        const BYTE* in = FreeImage_GetScanLine(bitmap, height - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, in += step) {
            const uint alpha = step == 4 ? in[FI_RGBA_ALPHA] : 0xFFu;
            out[x] = alpha << 24 | uint(in[FI_RGBA_RED]) << 16 | uint(in[FI_RGBA_GREEN]) << 8 | in[FI_RGBA_BLUE];
        }
    }
    return image;
}

QImage ToneMappedImage(FIBITMAP* bitmap)
{
    Bitmap rgb;
    if (FreeImage_GetImageType(bitmap) == FIT_RGBAF) {
        rgb.reset(FreeImage_ConvertToRGBF(bitmap));
        if (!rgb)
            return QImage();
        bitmap = rgb.get();
    }
    Bitmap mapped(FreeImage_ToneMapping(bitmap, FITMO_DRAGO03, 0, 0));
    return mapped ? QImageFromBitmap(mapped.get()) : QImage();
}

// RGBF and RGBAF bitmaps as 3- or 4-channel float images; a null image for any other type.
FloatImage FloatImageFromBitmap(FIBITMAP* bitmap)
{
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
    if (type != FIT_RGBF && type != FIT_RGBAF)
        return FloatImage();
    const int channels = type == FIT_RGBAF ? 4 : 3;
    const int width = int(FreeImage_GetWidth(bitmap));
    const int height = int(FreeImage_GetHeight(bitmap));
    if (width <= 0 || height <= 0)
        return FloatImage();
    FloatImage image(width, height, channels, FloatImage::Tags::Colour);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.ScanLine(y), FreeImage_GetScanLine(bitmap, height - 1 - y),
                    size_t(width) * size_t(channels) * sizeof(float));
    return image;
}

FloatImage DecodeFloatBitmap(Bitmap bitmap)
{
    if (!bitmap)
        return FloatImage();
    // 8-bit files are widened as for Qt images but give no float image.
    if (FreeImage_GetImageType(bitmap.get()) == FIT_BITMAP)
        return FloatImage();
    return FloatImageFromBitmap(bitmap.get());
}

QString LowerSuffix(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1).toLower();
}

int ImageKindFromSuffix(const QString& path)
{
    const QString suffix = LowerSuffix(path);
    if (suffix == QLatin1String("jpg"))
        return ImageFileKind::Jpeg;
    if (suffix == QLatin1String("png"))
        return ImageFileKind::Png;
    if (suffix == QLatin1String("tif"))
        return ImageFileKind::Tiff;
    if (suffix == QLatin1String("tga"))
        return ImageFileKind::Targa;
    return -1;
}

int FloatKindFromSuffix(const QString& path)
{
    const QString suffix = LowerSuffix(path);
    if (suffix == QLatin1String("exr"))
        return FloatImageFileKind::Exr;
    if (suffix == QLatin1String("hdr"))
        return FloatImageFileKind::Hdr;
    return -1;
}

FREE_IMAGE_FORMAT ImageFormat(int kind)
{
    switch (kind) {
    case ImageFileKind::Jpeg:
        return FIF_JPEG;
    case ImageFileKind::Png:
        return FIF_PNG;
    case ImageFileKind::Tiff:
        return FIF_TIFF;
    case ImageFileKind::Targa:
        return FIF_TARGA;
    default:
        return FIF_UNKNOWN;
    }
}

FREE_IMAGE_FORMAT FloatFormat(int kind)
{
    return kind == FloatImageFileKind::Exr ? FIF_EXR : kind == FloatImageFileKind::Hdr ? FIF_HDR : FIF_UNKNOWN;
}

void CopyResolution(FIBITMAP* bitmap, const QImage& image)
{
    FreeImage_SetDotsPerMeterX(bitmap, unsigned(std::max(0, image.dotsPerMeterX())));
    FreeImage_SetDotsPerMeterY(bitmap, unsigned(std::max(0, image.dotsPerMeterY())));
}

// Writes through a temporary file beside the target; the target is replaced only when the
// library wrote the whole file.
int SaveBitmap(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return ImageFileResult::WriteFailed;
    FreeImageIO io = DeviceIO();
    DeviceHandle handle = WriteHandle(file);
    if (!FreeImage_SaveToHandle(format, bitmap, &io, &handle, 0)) {
        file.cancelWriting();
        return ImageFileResult::WriteFailed;
    }
    return CommitSaveFile(file) ? ImageFileResult::Done : ImageFileResult::WriteFailed;
}

Bitmap RgbfBitmapFromFloatImage(const FloatImage& image)
{
    const int width = image.Width();
    const int height = image.Height();
    const int channels = image.ChannelCount();
    Bitmap bitmap(FreeImage_AllocateT(FIT_RGBF, width, height));
    if (!bitmap)
        return bitmap;
    float offset = 0.0f;
    if (channels == 1) {
        const float* all = image.ConstBits();
        const float least = *std::min_element(all, all + size_t(width) * size_t(height));
        offset = std::min(0.0f, least);
    }
    const bool vectors = image.Tag() == FloatImage::Tags::Vector;
    for (int y = 0; y < height; ++y) {
        const float* in = image.ConstScanLine(y);
        auto* out = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(bitmap.get(), height - 1 - y));
        for (int x = 0; x < width; ++x, in += channels) {
            FIRGBF& p = out[x];
            switch (channels) {
            case 1:
                p.red = p.green = p.blue = in[0] - offset;
                break;
            case 2:
                p.red = vectors ? (in[0] + 1.0f) * 0.5f : in[0];
                p.green = vectors ? (in[1] + 1.0f) * 0.5f : in[1];
                p.blue = 0.0f;
                break;
            default:
                p.red = in[0];
                p.green = in[1];
                p.blue = in[2];
                break;
            }
        }
    }
    return bitmap;
}

} // namespace

bool ImageSizeAccepted(qint64 width, qint64 height, qint64 bitsPerPixel)
{
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide)
        return false;
    // Image buffers (QImage, FloatImage, the decoders' own) count their bytes in an int.
    return width * height * std::max<qint64>(bitsPerPixel, 8) / 8 <= std::numeric_limits<int>::max();
}

int LoadImageFile(const QString& path, QImage& out)
{
    Bitmap bitmap;
    const int loaded = LoadBitmap(path, bitmap);
    if (loaded != ImageFileResult::Done || !bitmap)
        return loaded;
    QImage image;
    switch (FreeImage_GetImageType(bitmap.get())) {
    case FIT_RGBF:
    case FIT_RGBAF:
        image = ToneMappedImage(bitmap.get());
        break;
    case FIT_BITMAP:
    case FIT_UINT16:
    case FIT_RGB16:
    case FIT_RGBA16:
        bitmap = WidenBitmap(std::move(bitmap));
        if (bitmap)
            image = QImageFromBitmap(bitmap.get());
        break;
    default:
        break;
    }
    if (!image.isNull())
        out = image;
    return ImageFileResult::Done;
}

int LoadImageFile(const QString& path, FloatImage& out)
{
    Bitmap bitmap;
    const int loaded = LoadBitmap(path, bitmap);
    if (loaded != ImageFileResult::Done)
        return loaded;
    const FloatImage image = DecodeFloatBitmap(std::move(bitmap));
    if (!image.IsNull())
        out = image;
    return ImageFileResult::Done;
}

int LoadFloatImageFromMemory(const uchar* data, qint64 size, bool isHdr, FloatImage& out, int maxWidth,
                             int maxHeight)
{
    if (!data || size <= 0 || size > qint64(std::numeric_limits<int>::max()))
        return ImageFileResult::Done;
    {
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::ReadOnly))
            return ImageFileResult::Done;
        const ImageFileChecks::Verdict verdict =
            isHdr ? ImageFileChecks::HdrScanlinesFit(buffer) : ImageFileChecks::ExrAttributesFit(buffer);
        if (verdict != ImageFileChecks::Verdict::Whole)
            return verdict == ImageFileChecks::Verdict::TooLarge ? ImageFileResult::TooLarge
                                                                 : ImageFileResult::Done; // damaged: undecodable
    }
    // FreeImage only reads from a memory stream opened on caller-owned bytes.
    Memory memory(FreeImage_OpenMemory(const_cast<BYTE*>(data), DWORD(size)));
    if (!memory)
        return ImageFileResult::Done;
    const FREE_IMAGE_FORMAT format = isHdr ? FIF_HDR : FIF_EXR;
    QSize stated;
    if (FreeImage_FIFSupportsNoPixels(format)) {
        const Bitmap header(FreeImage_LoadFromMemory(format, memory.get(), FIF_LOAD_NOPIXELS));
        if (!HeaderAccepted(header.get())
            || (header && (FreeImage_GetWidth(header.get()) > unsigned(std::max(maxWidth, 0))
                           || FreeImage_GetHeight(header.get()) > unsigned(std::max(maxHeight, 0)))))
            return ImageFileResult::TooLarge;
        if (header)
            stated = QSize(int(FreeImage_GetWidth(header.get())), int(FreeImage_GetHeight(header.get())));
        if (!FreeImage_SeekMemory(memory.get(), 0, SEEK_SET))
            return ImageFileResult::Done;
    }
    Bitmap bitmap(FreeImage_LoadFromMemory(format, memory.get(), 0));
    if (bitmap
        && (FreeImage_GetWidth(bitmap.get()) > unsigned(std::max(maxWidth, 0))
            || FreeImage_GetHeight(bitmap.get()) > unsigned(std::max(maxHeight, 0))))
        return ImageFileResult::TooLarge;
    if (const int decoded = DecodedAsStated(bitmap, stated); decoded != ImageFileResult::Done)
        return decoded;
    const FloatImage image = DecodeFloatBitmap(std::move(bitmap));
    if (!image.IsNull())
        out = image;
    return ImageFileResult::Done;
}

int LoadFloatImageFromMemory(const QByteArray& data, bool isHdr, FloatImage& out, int maxWidth, int maxHeight)
{
    return LoadFloatImageFromMemory(reinterpret_cast<const uchar*>(data.constData()), data.size(), isHdr, out,
                                    maxWidth, maxHeight);
}

int SaveImageFile(const QString& path, const QImage& image, const QByteArray& iccProfile, int kind)
{
    if (image.isNull())
        return ImageFileResult::NoImage;
    if (kind == ImageFileKind::FromSuffix) {
        kind = ImageKindFromSuffix(path);
        if (kind < 0)
            return ImageFileResult::UnknownKind;
    }
    const FREE_IMAGE_FORMAT format = ImageFormat(kind);
    if (format == FIF_UNKNOWN)
        return ImageFileResult::UnknownKind;

    // Other pixel formats are brought to one of the three the copy below understands.
    QImage source = image;
    if (source.format() != QImage::Format_ARGB32 && source.format() != QImage::Format_RGB32
        && source.format() != QImage::Format_Grayscale8)
        source = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    int bytesPerPixel = source.format() == QImage::Format_ARGB32 ? 4 : source.format() == QImage::Format_RGB32 ? 3 : 1;
    if (format == FIF_JPEG && bytesPerPixel == 4)
        bytesPerPixel = 3;

    const int width = source.width();
    const int height = source.height();
    Bitmap bitmap(FreeImage_AllocateT(FIT_BITMAP, width, height, 8 * bytesPerPixel));
    if (!bitmap)
        return ImageFileResult::WriteFailed;
    for (int y = 0; y < height; ++y) {
        const uchar* in = source.constScanLine(y);
        BYTE* out = FreeImage_GetScanLine(bitmap.get(), height - 1 - y);
        if (bytesPerPixel == 1) {
            std::memcpy(out, in, size_t(width));
            continue;
        }
        for (int x = 0; x < width; ++x, in += 4, out += bytesPerPixel)
            std::memcpy(out, in, size_t(bytesPerPixel));
    }
    if (!iccProfile.isEmpty() && format != FIF_TARGA)
        FreeImage_CreateICCProfile(bitmap.get(), const_cast<char*>(iccProfile.constData()), long(iccProfile.size()));
    CopyResolution(bitmap.get(), source);
    return SaveBitmap(bitmap.get(), format, path);
}

int SaveFloatImageFile(const QString& path, const FloatImage& image, int kind)
{
    if (image.IsNull())
        return ImageFileResult::NoImage;
    const FREE_IMAGE_FORMAT format = FloatFormat(kind == FloatImageFileKind::FromSuffix ? FloatKindFromSuffix(path) : kind);
    if (format == FIF_UNKNOWN)
        return ImageFileResult::UnknownKind;
    const Bitmap bitmap = RgbfBitmapFromFloatImage(image);
    return bitmap ? SaveBitmap(bitmap.get(), format, path) : int(ImageFileResult::WriteFailed);
}

int SaveFloatImageToMemory(const FloatImage& image, int kind, QByteArray& out)
{
    if (image.IsNull())
        return ImageFileResult::NoImage;
    const FREE_IMAGE_FORMAT format = FloatFormat(kind);
    if (format == FIF_UNKNOWN)
        return ImageFileResult::UnknownKind;
    Bitmap bitmap = RgbfBitmapFromFloatImage(image);
    if (!bitmap)
        return ImageFileResult::WriteFailed;
    Memory memory(FreeImage_OpenMemory(nullptr, 0));
    if (!memory || !FreeImage_SaveToMemory(format, bitmap.get(), memory.get(), 0))
        return ImageFileResult::WriteFailed;
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!FreeImage_AcquireMemory(memory.get(), &data, &size) || size > DWORD(std::numeric_limits<int>::max()))
        return ImageFileResult::WriteFailed;
    out = QByteArray(reinterpret_cast<const char*>(data), int(size));
    return ImageFileResult::Done;
}

int SaveHDRImageFile(const QString& path, const QImage& image, int kind)
{
    if (image.isNull())
        return ImageFileResult::NoImage;
    const FREE_IMAGE_FORMAT format = FloatFormat(kind == FloatImageFileKind::FromSuffix ? FloatKindFromSuffix(path) : kind);
    if (format == FIF_UNKNOWN)
        return ImageFileResult::UnknownKind;

    ImageColourAdjust adjust;
    adjust.brightness(-0.24f);
    adjust.saturation(1.0f);
    adjust.contrast(1.52f);

    // Only 32-bit pixels are read below; anything else is converted first.
    QImage source = image;
    if (source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_ARGB32)
        source = source.convertToFormat(QImage::Format_ARGB32);
    const int width = source.width();
    const int height = source.height();
    Bitmap bitmap(FreeImage_AllocateT(FIT_RGBF, width, height));
    if (!bitmap)
        return ImageFileResult::WriteFailed;
    constexpr float kByte = 1.0f / 255.0f;
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(bitmap.get(), height - 1 - y));
        for (int x = 0; x < width; ++x) {
            const float c[3] = {qRed(in[x]) * kByte, qGreen(in[x]) * kByte, qBlue(in[x]) * kByte};
            float v[3];
            for (int i = 0; i < 3; ++i)
                v[i] = adjust.at(i, 0) * c[0] + adjust.at(i, 1) * c[1] + adjust.at(i, 2) * c[2] + adjust.at(i, 4);
            out[x].red = v[0];
            out[x].green = v[1];
            out[x].blue = v[2];
        }
    }
    CopyResolution(bitmap.get(), source);
    return SaveBitmap(bitmap.get(), format, path);
}

} // namespace ka
