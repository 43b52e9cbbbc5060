#include "support/HostileInput.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>

namespace ka::testing {

namespace {

void ExpectBounds(const Cost& cost, const QString& what, qint64 maxMs)
{
    std::printf("%s: %lld ms, %lld KB, %lld bytes written\n", qPrintable(what), qint64(cost.ms), qint64(cost.peakKb),
                qint64(cost.written));
    EXPECT_LT(cost.ms, maxMs) << what.toStdString();
    EXPECT_GE(cost.peakKb, 0) << "peak memory cannot be measured here";
    EXPECT_LT(cost.peakKb, 256 * 1024) << what.toStdString();
    EXPECT_GE(cost.written, 0) << "writes cannot be measured here";
    EXPECT_LT(cost.written, qint64(64) << 20) << what.toStdString();
}

} // namespace

void ExpectHostileInputBounds(const Cost& cost, const QString& what)
{
    ExpectBounds(cost, what, 2000);
}

void ExpectArtworkBounds(const Cost& cost, const QString& what)
{
    ExpectBounds(cost, what, 30000);
}

namespace {

QByteArray JpegSegment(int marker, const QByteArray& body)
{
    const int length = body.size() + 2;
    return QByteArray(1, char(0xff)) + char(marker) + char(length >> 8) + char(length & 0xff) + body;
}

} // namespace

QByteArray ProgressiveJpeg(int width, int height, int components, int scans)
{
    const auto bytes = [](std::initializer_list<int> values) {
        QByteArray out;
        for (const int v : values)
            out += char(v);
        return out;
    };
    QByteArray frame = bytes({8, height >> 8, height & 0xff, width >> 8, width & 0xff, components});
    for (int c = 1; c <= components; ++c)
        frame += bytes({c, c == 1 && components > 1 ? 0x22 : 0x11, 0});
    const QByteArray oneCode = bytes({1}) + QByteArray(15, '\0') + bytes({0});
    QByteArray file = bytes({0xff, 0xd8}) + JpegSegment(0xdb, QByteArray(1, '\0') + QByteArray(64, '\1'))
                      + JpegSegment(0xc2, frame) + JpegSegment(0xc4, bytes({0x00}) + oneCode + bytes({0x10}) + oneCode);
    QByteArray dc(1, char(components));
    for (int c = 1; c <= components; ++c)
        dc += bytes({c, 0x00});
    file += JpegSegment(0xda, dc + bytes({0, 0, 0}));
    for (int i = 0; i < scans; ++i)
        file += JpegSegment(0xda, bytes({1, 1, 0x00, 1, 63, 0}));
    return file + bytes({0xff, 0xd9});
}

QImage PhotoLikePicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            // A sky-like shading, a fine weave and noise of a fixed seed.
            quint32 seed = quint32(x) * 73856093u ^ quint32(y) * 19349663u;
            seed ^= seed >> 13;
            seed *= 0x5bd1e995u;
            const int noise = int(seed >> 27) - 16;
            const int weave = ((x / 3 + y / 3) % 2) * 18;
            row[x] = qRgb(qBound(0, int(40 + 180 * u) + noise, 255), qBound(0, int(90 + 120 * v) + weave + noise / 2, 255),
                          qBound(0, int(200 - 150 * u * v) - noise, 255));
        }
    }
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 20, 30), 3));
    painter.setBrush(QColor(230, 120, 40));
    painter.drawEllipse(QRectF(width * 0.1, height * 0.2, width * 0.35, height * 0.45));
    painter.setBrush(QColor(250, 250, 245));
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const double a = i * 3.14159265 / 5, r = (i % 2 ? 0.12 : 0.3) * height;
        const QPointF p(width * 0.7 + r * std::cos(a), height * 0.55 + r * std::sin(a));
        i == 0 ? star.moveTo(p) : star.lineTo(p);
    }
    painter.drawPath(star.simplified());
    painter.setPen(QColor(10, 60, 10));
    for (int i = 0; i < 40; ++i)
        painter.drawLine(QPointF(i * width / 40.0, height), QPointF(i * width / 40.0 + 12, height * 0.8));
    return picture;
}

namespace {

QByteArray Encoded(const QImage& picture, const char* format, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(picture)) << format;
    return bytes;
}

} // namespace

void ExpectPictureRoad(const QString& road, const std::function<QImage(const QString& path, bool refused)>& read,
                       const QSize& photoSize)
{
    const QImage photo = PhotoLikePicture(photoSize.width(), photoSize.height());
    const QByteArray deep = Encoded(photo.convertToFormat(QImage::Format_RGBA64), "png", false);
    // The bit depth in the header, as an outside reader would take it.
    EXPECT_EQ(int(deep.at(24)), 16) << "not a 16-bit PNG";
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool hostile;
    };
    const Case cases[] = {
        {"empty-scans.jpg", ReadFileBytes(SourceDir() + QStringLiteral("/fuzz/regressions/image_files/jpeg-progressive-empty-scans.bin")),
         true},
        {"4000x4000-10000-scans.jpg", ProgressiveJpeg(4000, 4000, 1, 10000), true},
        {"progressive-photo.jpg", Encoded(photo, "jpeg", true), false},
        {"baseline-photo.jpg", Encoded(photo, "jpeg", false), false},
        {"photo-16-bit.png", deep, false},
    };
    const QString folder = MakeTempFolder(QStringLiteral("roads"));
    for (const Case& c : cases) {
        const QString what = road + QStringLiteral(" ") + QLatin1String(c.name);
        ASSERT_FALSE(c.bytes.isEmpty()) << what.toStdString();
        const QString path = folder + QStringLiteral("/") + road + QStringLiteral("-") + QLatin1String(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.bytes) == c.bytes.size()) << what.toStdString();
        file.close();
        QImage image;
        const Cost cost = Measure([&] { image = read(path, c.hostile); });
        if (c.hostile) {
            EXPECT_TRUE(image.isNull()) << what.toStdString();
            ExpectHostileInputBounds(cost, what);
        } else {
            EXPECT_EQ(image.size(), photo.size()) << what.toStdString();
        }
    }
}

PrivateTemporaryFolder::PrivateTemporaryFolder()
    : m_previous(qgetenv("TMPDIR")), m_folder(MakeTempFolder(QStringLiteral("tmpdir")))
{
    qputenv("TMPDIR", m_folder.toLocal8Bit());
}

PrivateTemporaryFolder::~PrivateTemporaryFolder()
{
    qputenv("TMPDIR", m_previous);
}

QString PrivateTemporaryFolder::Entries() const
{
    return QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(QLatin1Char(' '));
}

} // namespace ka::testing
