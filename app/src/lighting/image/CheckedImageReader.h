#pragma once

#include "lighting/image/ImageFileChecks.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

class QIODevice;

namespace ka {

/// \brief Qt's own image reader (its formats and plug-ins, its pixel formats) behind the checks
/// LoadImageFile holds every file to, for each place that reads a picture a user or a server
/// hands the program through Qt.
///
/// Before the decoder takes memory for a pixel: a JPEG's markers are walked
/// (ImageFileChecks::JpegScansFit: Qt's JPEG plug-in runs libjpeg without limits: a small
/// progressive file of empty scans costs it minutes and gigabytes, and one of a few hundred
/// thousand comment segments, which it keeps, minutes; a file of too many is refused with their
/// count); the size any other header states must be one the program opens (ImageSizeAccepted)
/// and no more than the file's bytes can code in its format (ImageFileChecks::PixelsFit); a PSD's
/// channels and a TIFF's first page are walked as for LoadImageFile
/// (ImageFileChecks::PsdChannelsFit, TiffPageFits), and an icon's PNG is held to its directory
/// entry (ImageFileChecks::IconFits). A picture the decoder gives at another size than the one
/// checked is refused, not used.
class CheckedImageReader
{
public:
    /// The picture file at path; format as QImageReader takes it (empty: from the file's suffix
    /// and its bytes).
    explicit CheckedImageReader(const QString& path, const QByteArray& format = QByteArray());
    /// The picture in device from its present position, of at most length bytes (-1: up to the
    /// device's end); Read() leaves the device where the decoder stopped, as Qt's reader does.
    explicit CheckedImageReader(QIODevice* device, const QByteArray& format = QByteArray(), qint64 length = -1);
    /// The picture in bytes (kept as long as the reader lives).
    explicit CheckedImageReader(const QByteArray& bytes, const QByteArray& format = QByteArray());
    CheckedImageReader(const CheckedImageReader&) = delete;
    CheckedImageReader& operator=(const CheckedImageReader&) = delete;

    /// Reads the picture only as the format its suffix names, and only when the file dialog's
    /// filter (as the dialog was given it: "Images(*.jpg *.png *.psd)") offers that suffix and the
    /// bytes begin as that format (OfferedImageFormats::Refusal); anything else is refused as
    /// Damaged, with the reason, before a decoder sees it. A reader of a device or of bytes takes
    /// the format it was given as the suffix. Call before Check() or Read().
    void Offer(const QString& filter);

    /// What the checks found, read once before any pixel: Whole for a picture the decoder may
    /// read, TooLarge for one larger than the program opens, Damaged for bytes that are no
    /// picture Qt reads or state more than they can hold.
    ImageFileChecks::Verdict Check();
    /// The size the header states, whatever Check() found; invalid when it has none to read.
    QSize Size();
    /// The picture, or a null image when the checks refused it, it did not decode or it decoded to
    /// another size than Size().
    QImage Read();
    /// Why Read() gave no picture, in the program's own words where Qt has none.
    QString ErrorString() const;

private:
    /// The suffix Offer() holds to the filter: the file's, else the format given.
    QString Suffix() const;

    QBuffer m_buffer;
    qint64 m_length = -1;
    QImageReader m_reader;
    QByteArray m_format;
    QString m_filter; ///< empty: every format Qt reads
    bool m_checked = false;
    ImageFileChecks::Verdict m_verdict = ImageFileChecks::Verdict::Damaged;
    QSize m_size;
    QString m_error;
};

} // namespace ka
