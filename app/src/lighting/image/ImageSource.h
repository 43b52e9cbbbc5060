#pragma once

#include <QRect>

class QImage;

namespace ka {

class FloatImage;

/// \brief A read-only view of a mask image: its size, and whether any pixel of a rectangle is set.
///
/// Lets the displacement quadtree be built the same way from a float height field or a Qt image.
/// Sources are made on the stack around an image for the length of one build and never deleted
/// through this base.
class ImageSource
{
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    /// Whether a pixel with left <= x <= right and top <= y <= bottom (QRect's inclusive corners)
    /// is set; the scan stops at the first one. An empty rectangle gives false; the part of the
    /// rectangle outside the image holds no set pixel.
    virtual bool AnySet(const QRect& rect) const = 0;

protected:
    ImageSource() = default;
    ~ImageSource() = default;
};

/// A float mask: a pixel is set when its first channel is greater than 0.
class ImageSource_Image final : public ImageSource
{
public:
    /// The image is read, not copied: it must outlive the source.
    explicit ImageSource_Image(const FloatImage& image) : m_image(&image) {}

    int Width() const override;
    int Height() const override;
    bool AnySet(const QRect& rect) const override;

private:
    const FloatImage* m_image;
};

/// A 32-bit Qt image (RGB32 or ARGB32): a pixel is set when its red byte is not 0.
class ImageSource_QImage final : public ImageSource
{
public:
    /// The image is read, not copied: it must outlive the source and be in a 32-bit format.
    explicit ImageSource_QImage(const QImage& image) : m_image(&image) {}

    int Width() const override;
    int Height() const override;
    bool AnySet(const QRect& rect) const override;

private:
    const QImage* m_image;
};

} // namespace ka
