#include "lighting/image/PsdChannelCheck.h"

#include "lighting/image/ImageFiles.h"

#include <QtEndian>

namespace ka::ImageFileChecks {

namespace {

// Big-endian numbers read in order, none past the end of the file.
class PsdBytes
{
public:
    PsdBytes(const uchar* data, qint64 size) : m_data(data), m_size(size) {}

    qint64 Left() const { return m_size - m_at; }
    qint64 At() const { return m_at; }

    bool Number(int bytes, quint64& value)
    {
        if (Left() < bytes)
            return false;
        const uchar* p = m_data + m_at;
        value = bytes == 2 ? qFromBigEndian<quint16>(p) : bytes == 4 ? qFromBigEndian<quint32>(p) : qFromBigEndian<quint64>(p);
        m_at += bytes;
        return true;
    }

    bool Skip(quint64 bytes)
    {
        if (bytes > quint64(Left()))
            return false;
        m_at += qint64(bytes);
        return true;
    }

    // Goes through run-coded packets (a literal of n + 1 bytes for n below 128, a repeat of
    // 257 - n bytes above it, nothing for 128) until they give bytes bytes; false when the file
    // ends first or a packet gives more.
    bool Runs(qint64 bytes)
    {
        while (bytes > 0) {
            if (m_at >= m_size)
                return false;
            const int code = m_data[m_at++];
            if (code == 128)
                continue;
            const qint64 run = code < 128 ? code + 1 : 257 - code;
            const qint64 stored = code < 128 ? run : 1;
            if (run > bytes || stored > Left())
                return false;
            m_at += stored;
            bytes -= run;
        }
        return true;
    }

private:
    const uchar* m_data;
    qint64 m_size;
    qint64 m_at = 0;
};

} // namespace

Verdict PsdChannelsFit(const uchar* data, qint64 size)
{
    PsdBytes psd(data, size);
    quint64 signature = 0, version = 0, channels = 0, height = 0, width = 0, depth = 0, mode = 0;
    if (!psd.Number(4, signature) || signature != 0x38425053u || !psd.Number(2, version) || (version != 1 && version != 2)
        || !psd.Skip(6) || !psd.Number(2, channels) || !psd.Number(4, height) || !psd.Number(4, width)
        || !psd.Number(2, depth) || !psd.Number(2, mode))
        return Verdict::Damaged;
    if (channels < 1 || channels > 56 || width < 1 || height < 1 || (depth != 1 && depth != 8 && depth != 16 && depth != 32))
        return Verdict::Damaged;
    if (!ImageSizeAccepted(qint64(width), qint64(height), 32))
        return Verdict::TooLarge;
    // The colour mode data, the image resources, then the layers (a longer length in a PSB).
    quint64 length = 0;
    for (const int bytes : {4, 4})
        if (!psd.Number(bytes, length) || !psd.Skip(length))
            return Verdict::Damaged;
    const int sectionBytes = version == 2 ? 8 : 4;
    if (!psd.Number(sectionBytes, length) || length > quint64(psd.Left()))
        return Verdict::Damaged;
    // The layer and mask section begins with the layer info's length, then the global mask's; a
    // reader takes each as far as it goes, so each must end within the section.
    {
        PsdBytes section(data + psd.At(), qint64(length));
        quint64 part = 0;
        if (section.Number(sectionBytes, part) && !section.Skip(part))
            return Verdict::Damaged;
        if (section.Number(4, part) && !section.Skip(part))
            return Verdict::Damaged;
    }
    if (!psd.Skip(length))
        return Verdict::Damaged;
    quint64 compression = 0;
    if (!psd.Number(2, compression))
        return Verdict::Damaged;
    const qint64 rowBytes = (qint64(width) * qint64(depth) + 7) / 8;
    const qint64 rows = qint64(height) * qint64(channels);
    switch (compression) {
    case 0:
        return psd.Left() >= rowBytes * rows ? Verdict::Whole : Verdict::Damaged;
    case 1: {
        // A byte count for every row of every channel, then the rows; decoders read the runs on
        // from one row to the next, so they are walked the same way.
        const int countBytes = version == 2 ? 4 : 2;
        if (psd.Left() / countBytes < rows)
            return Verdict::Damaged;
        qint64 counted = 0;
        quint64 count = 0;
        for (qint64 row = 0; row < rows; ++row) {
            psd.Number(countBytes, count);
            counted += qint64(count);
        }
        if (counted > psd.Left())
            return Verdict::Damaged;
        for (quint64 channel = 0; channel < channels; ++channel)
            if (!psd.Runs(rowBytes * qint64(height)))
                return Verdict::Damaged;
        return Verdict::Whole;
    }
    case 2:
    case 3: // zip, without and with prediction
        return PixelsFit(psd.Left(), qint64(width), qint64(height), Coding::Deflated) ? Verdict::Whole : Verdict::Damaged;
    default:
        return Verdict::Damaged;
    }
}

} // namespace ka::ImageFileChecks
