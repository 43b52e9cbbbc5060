#pragma once

#include <QSharedDataPointer>
#include <QtGlobal>

namespace ka {

/// \brief A shared pixel buffer for rendered PDF artwork: rows without padding, `Channels` bytes
/// per pixel (4 for colour rasters, 2 for separation masks, 0 when empty).
///
/// Copies share the pixels; `Data` detaches first. Buffers of `MappedThreshold` bytes or more
/// live in a memory-mapped temporary file, so that no heap block of that size is ever needed.
class RasterBuffer
{
public:
    /// The empty buffer: 0 x 0 pixels, 0 channels.
    RasterBuffer();
    /// Uninitialised pixels; throws ka::Exception when the size cannot be held.
    RasterBuffer(int width, int height, int channels);
    RasterBuffer(const RasterBuffer& other);
    RasterBuffer& operator=(const RasterBuffer& other);
    ~RasterBuffer();

    int Width() const;
    int Height() const;
    int Channels() const;
    /// Width x height x channels as a 64-bit count.
    qint64 Size() const;
    bool IsEmpty() const { return Size() == 0; }
    /// True when the pixels live in a mapped temporary file.
    bool IsMapped() const;

    /// Writable pixels; detaches from other copies first.
    uchar* Data();
    const uchar* ConstData() const;

    /// Sets every pixel to the `Channels` bytes at pixel.
    void Fill(const uchar* pixel);
    /// Swaps pixel i with pixel width - 1 - i in every row.
    void MirrorHorizontally();

    /// Size in bytes from which buffers are mapped files (2^31 unless changed).
    static qint64 MappedThreshold();
    /// Changes the threshold for the whole process (tests use small values); returns the old one.
    static qint64 SetMappedThreshold(qint64 bytes);

    class Private;

private:
    QSharedDataPointer<Private> d;
};

} // namespace ka
