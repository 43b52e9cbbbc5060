#include "scene/EnvironmentImageStorage.h"

#include "formats/io/Compression.h"
#include "lighting/image/FloatImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ka {

namespace {

// Takes whatever is written to it and keeps nothing.
class DiscardDevice : public QIODevice
{
protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override { return length; }
};

// Runs the zlib pass over the bytes into a temporary file and returns what it produced; empty
// when something could not be opened or the pass failed. An inflation with a limit first measures
// the stream without keeping it, so a stream past the limit is refused without writing the
// limit's worth (hundreds of megabytes) to the temporary file.
QVector<unsigned char> ZlibPass(const QVector<unsigned char>& bytes, bool deflate, qint64 maxBytes = -1,
                                bool* exceeded = nullptr)
{
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.constData()), bytes.size());
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QTemporaryFile file;
    if (!file.open())
        return {};
    bool ok = false;
    if (deflate) {
        ok = CompressDevice(&buffer, &file);
    } else {
        bool ended = false;
        if (maxBytes >= 0) {
            DiscardDevice sink;
            sink.open(QIODevice::WriteOnly);
            if (!UncompressDevice(&buffer, &sink, &ended, maxBytes, exceeded) || !ended || !buffer.seek(0))
                return {};
        }
        ok = UncompressDevice(&buffer, &file, &ended, maxBytes, exceeded) && ended;
    }
    if (!ok || !file.flush())
        return {};
    const qint64 size = file.size();
    if (size <= 0 || size > std::numeric_limits<int>::max() || !file.seek(0))
        return {};
    QVector<unsigned char> result(static_cast<int>(size));
    if (file.read(reinterpret_cast<char*>(result.data()), size) != size)
        return {};
    return result;
}

} // namespace

QVector<unsigned char> DeflateBytes(const QVector<unsigned char>& bytes)
{
    return ZlibPass(bytes, true);
}

QVector<unsigned char> InflateBytes(const QVector<unsigned char>& bytes, qint64 maxBytes, bool* exceeded)
{
    if (exceeded)
        *exceeded = false;
    return ZlibPass(bytes, false, maxBytes, exceeded);
}

void ProjectFaceToEquirectangular(float yaw, float pitch, float fieldOfView, const FloatImage& face,
                                  FloatImage& target)
{
    const int faceW = face.Width();
    const int faceH = face.Height();
    const int width = target.Width();
    const int height = target.Height();
    if (faceW <= 0 || faceH <= 0 || width < 2 || height < 2 || face.Channels() < 3 || target.Channels() < 3)
        return;
    const int faceChannels = face.Channels();
    const int targetChannels = target.Channels();

    // Rotation of yaw and pitch, roll 0.
    const double cy = std::cos(double(yaw)), sy = std::sin(double(yaw));
    const double cp = std::cos(double(pitch)), sp = std::sin(double(pitch));
    const double m[3][3] = {{cp * cy, cp * sy, -sp}, {-sy, cy, 0.0}, {sp * cy, sp * sy, cp}};

    const double s = 2.0 * std::tan(double(fieldOfView) / 2.0) / faceW;
    const double cx = faceW / 2.0;
    const double cyFace = faceH / 2.0;
    const float pi = float(M_PI);

    const float* pixels = face.ConstBits();
    auto sample = [&](int x, int y, int c) {
        x = std::clamp(x, 0, faceW - 1);
        y = std::clamp(y, 0, faceH - 1);
        return pixels[(qint64(y) * faceW + x) * faceChannels + c];
    };

    // Longitudes are the same on every row.
    std::vector<double> cosPhi(static_cast<size_t>(width)), sinPhi(static_cast<size_t>(width));
    for (int u = 0; u < width; ++u) {
        const float phi = float(u) / float(width - 1) * 2.0f * pi;
        cosPhi[u] = std::cos(double(phi));
        sinPhi[u] = std::sin(double(phi));
    }
    // Rows whose latitude lies farther from the face's centre than its corners cannot meet it.
    const double centreLatitude = std::asin(std::clamp(m[0][2], -1.0, 1.0));
    const double reach = std::atan(std::tan(double(fieldOfView) / 2.0) * std::sqrt(2.0)) + 0.02;
    for (int v = 0; v < height; ++v) {
        const float theta = (float(v) / float(height - 1) - 0.5f) * pi;
        if (std::abs(double(theta) - centreLatitude) > reach)
            continue;
        const double cosTheta = std::cos(double(theta));
        const double sinTheta = std::sin(double(theta));
        float* row = target.ScanLine(v);
        for (int u = 0; u < width; ++u) {
            const double d[3] = {cosTheta * cosPhi[u], cosTheta * sinPhi[u], sinTheta};
            const double depth = m[0][0] * d[0] + m[0][1] * d[1] + m[0][2] * d[2];
            if (!(depth > 0.0))
                continue;
            const double x = (m[1][0] * d[0] + m[1][1] * d[1] + m[1][2] * d[2]) / depth / s + cx;
            const double y = (m[2][0] * d[0] + m[2][1] * d[1] + m[2][2] * d[2]) / depth / s + cyFace;
            if (!(x >= 0.0 && x < faceW && y >= 0.0 && y < faceH))
                continue;
            const int x0 = int(std::floor(x));
            const int y0 = int(std::floor(y));
            const float fx = float(x - x0);
            const float fy = float(y - y0);
            float* out = row + qint64(u) * targetChannels;
            for (int c = 0; c < 3; ++c) {
                const float p00 = sample(x0, y0, c);
                const float p10 = sample(x0 + 1, y0, c);
                const float p01 = sample(x0, y0 + 1, c);
                const float p11 = sample(x0 + 1, y0 + 1, c);
                out[c] = p00 + (p10 - p00) * fx + (p01 - p00) * fy + (p00 - p10 - p01 + p11) * fx * fy;
            }
        }
    }
}

} // namespace ka
