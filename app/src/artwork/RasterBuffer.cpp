#include "artwork/RasterBuffer.h"

#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QSharedData>
#include <QTemporaryFile>

#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace ka {

namespace {

std::atomic<qint64> g_rasterMappedThreshold{qint64(1) << 31};

QString RasterText(const char* text)
{
    return QCoreApplication::translate("RasterBuffer", text);
}

} // namespace

class RasterBuffer::Private : public QSharedData
{
public:
    Private() = default;

    Private(int w, int h, int c) : width(w), height(h), channels(c)
    {
        const qint64 size = Size();
        // QByteArray holds a little less than 2^31 bytes, so the last few sizes below it map too.
        if (size >= g_rasterMappedThreshold.load() || size > qint64(INT_MAX) - 1024)
            MapFile(size);
        else if (size > 0) {
            try {
                bytes = QByteArray(int(size), Qt::Uninitialized);
            } catch (const std::bad_alloc&) {
                throw Exception(RasterText("Not enough memory for a raster of %1 x %2 pixels").arg(w).arg(h));
            }
        }
    }

    // The detaching copy: a second block of the same pixels.
    Private(const Private& other) : QSharedData(other), width(other.width), height(other.height), channels(other.channels)
    {
        if (other.mapped) {
            MapFile(other.Size());
            std::memcpy(mapped, other.mapped, size_t(other.Size()));
        } else {
            bytes = other.bytes;
            bytes.detach();
        }
    }

    ~Private()
    {
        if (mapped)
            file->unmap(mapped);
    }

    qint64 Size() const { return qint64(width) * qint64(height) * qint64(channels); }

    uchar* Pixels() { return mapped ? mapped : reinterpret_cast<uchar*>(bytes.data()); }
    const uchar* Pixels() const { return mapped ? mapped : reinterpret_cast<const uchar*>(bytes.constData()); }

    void MapFile(qint64 size)
    {
        file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/zuno-raster-XXXXXX"));
        if (!file->open() || !file->resize(size) || !(mapped = file->map(0, size)))
            throw Exception(RasterText("Unable to make a raster file of %1 bytes in %2")
                                .arg(size)
                                .arg(QDir::toNativeSeparators(QDir::tempPath())));
    }

    int width = 0;
    int height = 0;
    int channels = 0;
    QByteArray bytes;
    std::unique_ptr<QTemporaryFile> file;
    uchar* mapped = nullptr;
};

RasterBuffer::RasterBuffer() : d(new Private) {}

RasterBuffer::RasterBuffer(int width, int height, int channels)
{
    if (width < 0 || height < 0 || channels < 0)
        throw Exception(RasterText("A raster of %1 x %2 pixels is not possible").arg(width).arg(height));
    d = new Private(width, height, channels);
}

RasterBuffer::RasterBuffer(const RasterBuffer& other) = default;
RasterBuffer& RasterBuffer::operator=(const RasterBuffer& other) = default;
RasterBuffer::~RasterBuffer() = default;

int RasterBuffer::Width() const { return d->width; }
int RasterBuffer::Height() const { return d->height; }
int RasterBuffer::Channels() const { return d->channels; }
qint64 RasterBuffer::Size() const { return d->Size(); }
bool RasterBuffer::IsMapped() const { return d->mapped != nullptr; }

uchar* RasterBuffer::Data() { return d->Pixels(); }
const uchar* RasterBuffer::ConstData() const { return d->Pixels(); }

void RasterBuffer::Fill(const uchar* pixel)
{
    const int c = Channels();
    const qint64 count = qint64(Width()) * Height();
    if (c == 0 || count == 0)
        return;
    uchar* p = Data();
    for (qint64 i = 0; i < count; ++i, p += c)
        std::memcpy(p, pixel, size_t(c));
}

void RasterBuffer::MirrorHorizontally()
{
    const int w = Width();
    const int c = Channels();
    if (w < 2 || c == 0 || Height() == 0)
        return;
    uchar* data = Data();
    uchar tmp[16];
    const bool small = c <= int(sizeof tmp);
    std::unique_ptr<uchar[]> big(small ? nullptr : new uchar[size_t(c)]);
    uchar* swap = small ? tmp : big.get();
    const qint64 stride = qint64(w) * c;
    for (int y = 0; y < Height(); ++y) {
        uchar* row = data + y * stride;
        for (int i = 0, j = w - 1; i < j; ++i, --j) {
            std::memcpy(swap, row + qint64(i) * c, size_t(c));
            std::memcpy(row + qint64(i) * c, row + qint64(j) * c, size_t(c));
            std::memcpy(row + qint64(j) * c, swap, size_t(c));
        }
    }
}

qint64 RasterBuffer::MappedThreshold() { return g_rasterMappedThreshold.load(); }

qint64 RasterBuffer::SetMappedThreshold(qint64 bytes)
{
    return g_rasterMappedThreshold.exchange(qMax<qint64>(1, qMin<qint64>(bytes, qint64(1) << 31)));
}

} // namespace ka
