#include "support/HostileInput.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>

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
