#include "gl/MappedImage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ka {

MappedImage::MappedImage() = default;

MappedImage::MappedImage(int width, int height, int dpi) : m_dpi(dpi)
{
    if (width <= 0 || height <= 0)
        return;
    // QImage addresses its pixels with int byte offsets.
    const qint64 bytes = qint64(width) * qint64(height) * 4;
    if (bytes > qint64(std::numeric_limits<int>::max()))
        return;
    if (std::max(width, height) <= kInMemoryLimit) {
        auto image = std::make_unique<QImage>(width, height, QImage::Format_ARGB32);
        if (image->isNull())
            return;
        m_pixels = image->bits();
        m_image = std::move(image);
        return;
    }
    if (!m_file.open() || !m_file.resize(bytes))
        return;
    uchar* mapped = m_file.map(0, bytes);
    if (!mapped)
        return;
    m_pixels = mapped;
    m_image = std::make_unique<QImage>(mapped, width, height, width * 4, QImage::Format_ARGB32);
}

MappedImage::~MappedImage()
{
    // The image never owns mapped memory; the file member unmaps and removes the file after it.
    m_image.reset();
}

QImage* MappedImage::Image()
{
    if (!m_image)
        return nullptr;
    // Rounded, not cut: 72 dpi is 2835 dots a metre, which readers give back as 72 (2834 reads as
    // 71.98).
    const int dotsPerMetre = int(std::lround(m_dpi * 39.370078740157));
    m_image->setDotsPerMeterX(dotsPerMetre);
    m_image->setDotsPerMeterY(dotsPerMetre);
    return m_image.get();
}

QString MappedImage::FilePath() const
{
    return m_file.isOpen() ? m_file.fileName() : QString();
}

} // namespace ka
