#pragma once

#include <QExplicitlySharedDataPointer>
#include <QImage>
#include <QSharedData>
#include <QString>
#include <QTemporaryFile>

#include <memory>

namespace ka {

/// \brief The picture the off-screen renderer fills: in memory up to 4032 pixels a side, larger
/// ones in a memory-mapped temporary file so the heap never holds them.
///
/// 32-bit ARGB, rows of 4 x width bytes, top row first. Shared through MappedImageHandle; the
/// record itself is never copied. A picture that cannot be backed (no space for the file, or past
/// the 2 GiB a QImage can address) gives an empty record: IsValid is false and there are no pixels.
class MappedImage : public QSharedData
{
public:
    /// Pictures larger than this on either side are file-backed.
    static constexpr int kInMemoryLimit = 4032;

    MappedImage();
    MappedImage(int width, int height, int dpi);
    ~MappedImage();
    MappedImage(const MappedImage&) = delete;
    MappedImage& operator=(const MappedImage&) = delete;

    /// The image with the record's dots per inch applied (null in an empty record).
    QImage* Image();
    bool IsValid() const { return m_image != nullptr; }
    uchar* Pixels() { return m_pixels; }
    int Dpi() const { return m_dpi; }
    /// The backing file while the picture is mapped, else empty.
    QString FilePath() const;

private:
    std::unique_ptr<QImage> m_image;
    QTemporaryFile m_file;
    int m_dpi = 72;
    uchar* m_pixels = nullptr;
};

using MappedImageHandle = QExplicitlySharedDataPointer<MappedImage>;

} // namespace ka
