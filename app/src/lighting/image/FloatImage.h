#pragma once

#include <QSize>
#include <QString>

class QDataStream;
class QImage;
class QIODevice;

namespace ka {

/// \brief The program's floating-point image: an implicitly shared, copy-on-write handle to
/// 32-bit float pixels with one to four interleaved channels and a tag saying what they mean.
///
/// Environment maps and their prefiltered levels, normal and height maps, lens images, light maps
/// and ray-tracer buffers all travel in it by value. Its serial form is the "FGMI" block, stored
/// inside material and lens records and as stand-alone files. A default handle is a null image.
class FloatImage
{
public:
    /// What the numbers of an image mean (the tag); a scope of its own, since Height and Tag
    /// are also queries of the image.
    struct Tags
    {
        enum : int { Colour = 0, Vector = 1, Height = 2 };
    };
    /// How a Qt image is turned into a float image.
    enum Conversion { ConvertColour = 0, ConvertNormalMap = 1, ConvertHeightMap = 2 };
    /// How filters read outside the image (any value other than Clamp and Repeat mirrors).
    enum EdgeMode { Clamp = 0, Repeat = 1, Mirror = 2 };

    FloatImage() = default;
    /// A new image with uninitialised pixels (they read as 0 here, but write them all or Fill);
    /// null when channels is not 1 to 4 or the size is empty.
    FloatImage(const QSize& size, int channels, int tag);
    FloatImage(int width, int height, int channels, int tag);
    /// Reads one FGMI block from the file; null when that fails.
    explicit FloatImage(const QString& path);
    /// Converts a Qt image (see Conversion); null for an unsupported kind or format. edgeMode and
    /// strength are used by ConvertHeightMap only.
    FloatImage(const QImage& image, int conversion, int edgeMode = Clamp, float strength = 1.0f);

    FloatImage(const FloatImage& other);
    FloatImage& operator=(const FloatImage& other);
    ~FloatImage();

    /// The normal map of a height map, computed on the processor: strength 0 is flat, 0.25, 0.5,
    /// 0.75 and 1 use derivative kernels of 3, 5, 7 and 9 pixels, values between blend, a negative
    /// strength turns the relief over.
    static FloatImage FromHeightMap(const QImage& heightMap, int edgeMode, float strength);

    bool IsNull() const { return m_block == nullptr; }
    int Width() const;
    int Height() const;
    /// (width, height); (-1, -1) for a null image.
    QSize Size() const;
    int Channels() const;
    int ChannelCount() const;
    int Tag() const;
    /// The largest value of all pixels and channels, never below 0.
    float MaxValue() const;

    float* Bits();
    const float* ConstBits() const;
    float* ScanLine(int row);
    const float* ScanLine(int row) const;
    const float* ConstScanLine(int row) const;
    float* Pixel(int x, int y);
    const float* ConstPixel(int x, int y) const;
    void Fill(float value);

    /// An opaque 32-bit RGB image; each component is value × 255 × scale, truncated, low 8 bits.
    QImage ToQImage(float scale = 1.0f) const;

    bool WriteBlock(QIODevice* device) const;
    /// Reads one block; on any failure the image keeps what it held.
    bool ReadBlock(QIODevice* device);
    bool Save(const QString& path) const;
    bool Load(const QString& path);

private:
    struct Block;

    static Block* NewBlock(int width, int height, int channels, int tag);
    static void Release(Block* block);
    void Detach();

    Block* m_block = nullptr;
};

/// Writes one FGMI block straight onto the stream's device; the stream's status is not changed.
QDataStream& operator<<(QDataStream& stream, const FloatImage& image);
/// Reads one FGMI block straight from the stream's device; the stream's status is not changed.
QDataStream& operator>>(QDataStream& stream, FloatImage& image);

} // namespace ka
