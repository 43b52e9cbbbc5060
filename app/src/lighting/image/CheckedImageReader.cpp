#include "lighting/image/CheckedImageReader.h"

#include "lighting/image/ImageFiles.h"
#include "lighting/image/OfferedImageFormats.h"
#include "lighting/image/PsdChannelCheck.h"
#include "lighting/image/TiffPageCheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <functional>
#include <limits>

namespace ka {

namespace {

QString Text(const char* text)
{
    return QCoreApplication::translate("ka::CheckedImageReader", text);
}

// The most a byte of each format Qt reads can stand for; a format not named here gets the most
// any coding here packs into a byte.
ImageFileChecks::Coding CodingOf(const QByteArray& format)
{
    const QByteArray name = format.toLower();
    if (name == "png")
        return ImageFileChecks::Coding::Deflated;
    if (name == "bmp" || name == "dib" || name == "tga" || name == "psd" || name == "psb" || name == "pcx"
        || name == "ico" || name == "cur")
        return ImageFileChecks::Coding::RunCoded;
    return ImageFileChecks::Coding::Lzw;
}

// The walk of a format's structure that LoadImageFile holds the same format to, if any.
using StructureCheck = ImageFileChecks::Verdict (*)(const uchar* data, qint64 size);

// Bytes of a TIFF's header are walked as a TIFF whichever plug-in takes them (camera raw files
// are TIFFs).
StructureCheck StructureCheckOf(const QByteArray& format, const QByteArray& head)
{
    if (head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4) || head == QByteArray("II+\0", 4)
        || head == QByteArray("MM\0+", 4))
        return ImageFileChecks::TiffPageFits;
    const QByteArray name = format.toLower();
    if (name == "psd" || name == "psb")
        return ImageFileChecks::PsdChannelsFit;
    if (name == "tif" || name == "tiff")
        return ImageFileChecks::TiffPageFits;
    if (name == "png")
        return ImageFileChecks::PngHeaderFits;
    if (name == "ico" || name == "cur")
        return ImageFileChecks::IconFits;
    return nullptr;
}

// What Qt's reader reports, where it says no more than "Unknown error" (a plug-in that cannot
// tell a picture's size, a file it gives up on without a reason).
QString ReaderError(const QImageReader& reader)
{
    if (reader.error() == QImageReader::UnknownError || reader.errorString().isEmpty())
        return Text("The picture cannot be read: the file is damaged or of a kind this program does not read.");
    return reader.errorString();
}

} // namespace

CheckedImageReader::CheckedImageReader(const QString& path, const QByteArray& format)
    : m_reader(path, format), m_format(format)
{
}

CheckedImageReader::CheckedImageReader(QIODevice* device, const QByteArray& format, qint64 length)
    : m_length(length), m_reader(device, format), m_format(format)
{
}

CheckedImageReader::CheckedImageReader(const QByteArray& bytes, const QByteArray& format) : m_format(format)
{
    m_buffer.setData(bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_reader.setDevice(&m_buffer);
    m_reader.setFormat(format);
}

void CheckedImageReader::Offer(const QString& filter)
{
    m_filter = filter;
    // The name's suffix decides the decoder: Qt never looks for another one by the bytes.
    if (m_format.isEmpty())
        m_reader.setFormat(Suffix().toLower().toLatin1());
    m_reader.setAutoDetectImageFormat(false);
}

QString CheckedImageReader::Suffix() const
{
    return m_reader.fileName().isEmpty() ? QString::fromLatin1(m_format) : QFileInfo(m_reader.fileName()).suffix();
}

ImageFileChecks::Verdict CheckedImageReader::Check()
{
    if (m_checked)
        return m_verdict;
    m_checked = true;
    QIODevice* device = m_reader.device();
    if (!device || (!device->isOpen() && !device->open(QIODevice::ReadOnly))) {
        m_error = device ? device->errorString() : Text("There is no picture to read.");
        return m_verdict;
    }
    if (!m_filter.isEmpty()) {
        m_error = OfferedImageFormats::Refusal(device->peek(OfferedImageFormats::kHeadBytes), Suffix(), m_filter);
        if (!m_error.isEmpty())
            return m_verdict;
    }
    const qint64 start = device->pos();
    const qint64 left = device->isSequential() ? device->bytesAvailable() : device->size() - start;
    const qint64 length = m_length >= 0 ? std::min(m_length, left) : left;
    // Walks read a copy of the picture's bytes and put the device back where the decoder (which
    // may have read the header already) left it; the decoder then reads the device itself, so it
    // stops where it would have.
    const auto walk = [&](const std::function<ImageFileChecks::Verdict(const uchar*, qint64)>& check) {
        if (length > std::numeric_limits<int>::max())
            return ImageFileChecks::Verdict::TooLarge;
        QByteArray bytes;
        if (m_buffer.isOpen()) {
            bytes = m_buffer.data();
        } else {
            const qint64 at = device->pos();
            if (at != start && !device->seek(start))
                return ImageFileChecks::Verdict::Damaged;
            bytes = device->peek(length);
            if (at != start)
                device->seek(at);
        }
        return check(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
    };
    const QByteArray head = device->peek(4);
    ImageFileChecks::JpegFrame frame;
    if (head.startsWith(QByteArray("\xFF\xD8", 2))) {
        m_verdict = walk([&frame](const uchar* data, qint64 size) { return ImageFileChecks::JpegScansFit(data, size, frame); });
        m_size = QSize(frame.width, frame.height);
    } else {
        m_size = m_reader.size();
        if (!m_size.isValid()) {
            m_error = ReaderError(m_reader);
            return m_verdict;
        }
        const QByteArray format = m_reader.format();
        // Qt's GIF reader states the first image's size where it decodes the whole screen: the
        // screen is what is checked.
        if (format.toLower() == "gif")
            walk([this](const uchar* data, qint64 size) {
                const QSize decoded = ImageFileChecks::GifDecodedSize(data, size);
                m_size = decoded.isValid() ? decoded : m_size;
                return ImageFileChecks::Verdict::Whole;
            });
        const StructureCheck structure = StructureCheckOf(format, head);
        if (!ImageSizeAccepted(m_size.width(), m_size.height(), 32))
            m_verdict = ImageFileChecks::Verdict::TooLarge;
        else if (ImageFileChecks::PixelsFit(length, m_size.width(), m_size.height(), CodingOf(format)))
            m_verdict = structure ? walk(structure) : ImageFileChecks::Verdict::Whole;
    }
    if (m_verdict == ImageFileChecks::Verdict::Whole)
        return m_verdict;
    if (m_verdict == ImageFileChecks::Verdict::TooLarge)
        m_error = Text("The picture is larger than %1 pixels a side or than one picture may hold.").arg(kMaxImageSide);
    else if (frame.keptSegments > ImageFileChecks::kMaxJpegKeptSegments)
        m_error = Text("The picture holds %1 comment and metadata segments; a picture is read with at most %2.")
                      .arg(frame.keptSegments)
                      .arg(ImageFileChecks::kMaxJpegKeptSegments);
    else
        m_error = Text("The picture is damaged: it states more than its bytes hold.");
    return m_verdict;
}

QSize CheckedImageReader::Size()
{
    Check();
    return m_size;
}

QImage CheckedImageReader::Read()
{
    if (Check() != ImageFileChecks::Verdict::Whole)
        return QImage();
    QImage image;
    if (!m_reader.read(&image)) {
        m_error = ReaderError(m_reader);
        return QImage();
    }
    // What was checked is the size the header states; a decoder that gives another picture (an
    // icon's PNG beside its directory, a GIF's screen beside its frame) is not trusted with it.
    if (image.size() != m_size) {
        m_error = Text("The picture decodes to %1 x %2 pixels, not the %3 x %4 its header states.")
                      .arg(image.width())
                      .arg(image.height())
                      .arg(m_size.width())
                      .arg(m_size.height());
        return QImage();
    }
    return image;
}

QString CheckedImageReader::ErrorString() const
{
    return m_error;
}

} // namespace ka
