/*
 * Answers a mask's size and whether a rectangle holds a set pixel, for float and Qt images behind
 * one interface. Each query clips the rectangle to the image first, then walks rows and leaves at
 * the first hit.
 */
#include "lighting/image/ImageSource.h"

#include "lighting/image/FloatImage.h"

#include <QImage>

namespace ka {

int ImageSource_Image::Width() const
{
    // A null image counts as 0 by 0, so AnySet clips to nothing and returns before it reads
    // channels or rows.
    return m_image->IsNull() ? 0 : m_image->Width();
}

int ImageSource_Image::Height() const
{
    return m_image->IsNull() ? 0 : m_image->Height();
}

bool ImageSource_Image::AnySet(const QRect& rect) const
{
    const QRect r = rect.intersected(QRect(0, 0, Width(), Height()));
    if (r.isEmpty())
        return false;
    const int channels = m_image->Channels();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const float* row = m_image->ConstScanLine(y) + r.left() * channels;
        // A step is one whole pixel, so only the first channel is tested; negative values and NaN
        // fail the comparison and count as unset.
        for (int x = r.left(); x <= r.right(); ++x, row += channels)
            if (*row > 0.0f)
                return true;
    }
    return false;
}

int ImageSource_QImage::Width() const
{
    return m_image->width();
}

int ImageSource_QImage::Height() const
{
    return m_image->height();
}

bool ImageSource_QImage::AnySet(const QRect& rect) const
{
    const QRect r = rect.intersected(m_image->rect());
    // Rows are read below as 32-bit QRgb values, so another depth answers false instead of being
    // misread.
    if (r.isEmpty() || m_image->depth() != 32)
        return false;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(m_image->constScanLine(y)) + r.left();
        for (int x = r.left(); x <= r.right(); ++x, ++row)
            if (qRed(*row) != 0)
                return true;
    }
    return false;
}

} // namespace ka
