// Small die-line drawings made to cost minutes or gigabytes: each must end quickly, with little
// memory, in a clear refusal that names the limit it passed.

#include "geometry/Cf2Reader.h"
#include "geometry/DxfImporter.h"
#include "model/core/Exception.h"
#include "support/HostileInput.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineF>

#include <functional>
#include <iostream>

namespace {

using namespace ka::testing;

// A DXF file whose ENTITIES section holds body.
QByteArray DxfWith(const QByteArray& body)
{
    return "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n";
}

QByteArray DxfLines(int count)
{
    QByteArray body;
    body.reserve(count * 52);
    for (int i = 0; i < count; ++i)
        body += "0\nLINE\n8\n0\n10\n" + QByteArray::number(i % 1000) + "\n20\n0.0\n11\n1.0\n21\n1.0\n";
    return DxfWith(body);
}

QByteArray DxfPolyline(int points)
{
    QByteArray body = "0\nLWPOLYLINE\n8\n0\n90\n" + QByteArray::number(points) + "\n70\n0\n";
    body.reserve(points * 14);
    for (int i = 0; i < points; ++i)
        body += "10\n" + QByteArray::number(i % 100) + "\n20\n1\n";
    return body;
}

QString DxfOutcome(const QString& path)
{
    try {
        ka::DxfImporter importer;
        importer.ReadFile(path, true, false, nullptr);
        return QStringLiteral("read %1 entities").arg(importer.Entities().size());
    } catch (const ka::Exception& e) {
        return e.Message();
    }
}

QString Cf2Outcome(const QString& path)
{
    try {
        QVector<QLineF> cut, crease;
        ka::Cf2Reader(path).GetLines(cut, crease);
        return QStringLiteral("read %1 lines").arg(cut.size() + crease.size());
    } catch (const ka::Exception& e) {
        return e.Message();
    }
}

const QByteArray kCf2Head = "$BOF\r\nV2\r\nORDER\r\nx\r\nEND\r\n";

// A CF2 file of count sub-blocks of one line each, each placed once.
QByteArray Cf2SubBlocks(int count)
{
    QByteArray text = kCf2Head + "MAIN,box\r\n";
    for (int i = 0; i < count; ++i)
        text += "C,S" + QByteArray::number(i) + ",0,0,0,1,1\r\n";
    text += "END\r\n";
    for (int i = 0; i < count; ++i)
        text += "SUB,S" + QByteArray::number(i) + "\r\nL,1,1,0,0,0,1,0,0,0\r\nEND\r\n";
    return text;
}

struct HostileDrawing
{
    const char* name;
    std::function<QString()> file;
    std::function<QString(const QString&)> read;
    const char* outcome;
};

TEST(HostileDrawingsTest, EachEndsQuicklyWithLittleMemoryAndAClearMessage)
{
    const std::vector<HostileDrawing> cases = {
        {"a DXF file of a million lines",
         [] { return WriteTempFile(QStringLiteral("lines.dxf"), DxfLines(1000000)); }, DxfOutcome,
         "lines.dxf expands to more than 250000 drawing entities."},
        {"a DXF polyline of a million points",
         [] { return WriteTempFile(QStringLiteral("points.dxf"), DxfWith(DxfPolyline(1000000))); }, DxfOutcome,
         "points.dxf has a polyline or spline of more than 100000 points."},
        {"a DXF drawing of fifteen polylines of 40000 points",
         [] {
             QByteArray body;
             for (int i = 0; i < 15; ++i)
                 body += DxfPolyline(40000);
             return WriteTempFile(QStringLiteral("many.dxf"), DxfWith(body));
         },
         DxfOutcome, "many.dxf holds more than 500000 polyline and spline points."},
        {"a DXF file at the entity limit still reads",
         [] { return WriteTempFile(QStringLiteral("limit.dxf"), DxfLines(5000)); }, DxfOutcome,
         "read 5000 entities"},
        {"a CF2 file of one 16 MiB line",
         [] {
             return WriteTempFile(QStringLiteral("long.cf2"),
                                 kCf2Head + "MAIN,box\r\nL,1,1,0," + QByteArray(16 << 20, ',') + "\r\nEND\r\n");
         },
         Cf2Outcome, "long.cf2 is corrupt: line 7 is longer than 4096 characters."},
        {"a CF2 file of 20000 sub-blocks",
         [] { return WriteTempFile(QStringLiteral("subs.cf2"), Cf2SubBlocks(20000)); },
         Cf2Outcome, "subs.cf2 defines more than 10000 sub-blocks."},
        {"a CF2 file placing one sub-block 100000 times",
         [] {
             QByteArray text = kCf2Head + "MAIN,box\r\n";
             for (int i = 0; i < 100000; ++i)
                 text += "C,S,0," + QByteArray::number(i % 500) + ",0,1,1\r\n";
             text += "END\r\nSUB,S\r\nL,1,1,0,0,0,1,0,0,0\r\nEND\r\n";
             return WriteTempFile(QStringLiteral("placed.cf2"), text);
         },
         Cf2Outcome, "placed.cf2 places sub-blocks more than 50000 times."},
        {"a CF2 file at the sub-block limit still reads",
         [] { return WriteTempFile(QStringLiteral("fine.cf2"), Cf2SubBlocks(10000)); },
         Cf2Outcome, "read 10000 lines"},
    };
    for (const HostileDrawing& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.file();
        QString outcome;
        const Cost cost = Measure([&] { outcome = c.read(path); });
        EXPECT_TRUE(outcome.endsWith(QString::fromUtf8(c.outcome))) << outcome.toStdString();
        // Before the limits these cost 18 to 99 s; a sanitizer build on a loaded machine spends up
        // to about 3 s of processor time on the million lines alone.
        EXPECT_LT(cost.ms, 5000);
        EXPECT_GE(cost.peakKb, 0) << "peak memory cannot be measured here";
        EXPECT_LT(cost.peakKb, 256 * 1024);
        std::cout << c.name << ": " << cost.ms << " ms, " << cost.peakKb / 1024 << " MB\n";
    }
}

// A CF2 file of 2,000,000 records (41 MB) is refused once its lines outnumber what a die-line
// may hold, within the bounds of every reader, not after the whole file is read and split.
TEST(HostileDrawingsTest, ACf2FileOfMillionsOfLinesIsRefusedWhileItIsRead)
{
    QByteArray text = kCf2Head + "MAIN,box\r\n";
    text.reserve(2000000 * 21 + 64);
    for (int i = 0; i < 2000000; ++i)
        text += "L,1,1,0,0,0,1,0,0,0\r\n";
    const QString path = WriteTempFile(QStringLiteral("millions.cf2"), text + "END\r\n");
    text.clear();
    QString outcome;
    const Cost cost = Measure([&] { outcome = Cf2Outcome(path); });
    EXPECT_TRUE(outcome.endsWith(QStringLiteral("millions.cf2 has more than 280000 lines: more than a die-line this "
                                                "program opens.")))
        << outcome.toStdString();
    ExpectHostileInputBounds(cost, QStringLiteral("millions.cf2"));
}

// Drawings from an independent script, read as an import does (geometry built, the profile
// joined), each with its time, memory and what it wrote.
TEST(HostileDrawingsTest, ScriptedDrawingsEndQuicklyInTheirLimitOrRead)
{
    QString failure;
    const QString fixtures = MakeScriptFixtures(SourceDir() + QStringLiteral("/tests/geometry/hostile_drawings.py"),
                                                QStringLiteral("drawings"), &failure);
    ASSERT_FALSE(fixtures.isEmpty()) << failure.toStdString();
    const auto dxf = [](const QString& path) {
        try {
            ka::DxfImporter importer;
            importer.ReadFile(path, true, true, nullptr);
            const auto edges = importer.CreateEdges(1.0f);
            return QStringLiteral("read %1 entities, %2 edges, %3 points")
                .arg(importer.Entities().size())
                .arg(edges.size())
                .arg(importer.Points().isEmpty() ? QStringLiteral("no") : QStringLiteral("with"));
        } catch (const ka::Exception& e) {
            return e.Message();
        }
    };
    const struct
    {
        const char* file;
        std::function<QString(const QString&)> read;
        const char* outcome; // its end
    } cases[] = {
        {"placed.cf2", Cf2Outcome, "placed.cf2 places more than 250000 lines and arcs."},
        {"ok.cf2", Cf2Outcome, "read 60 lines"}, // two, the arc's 50 and the four placements' two
        {"control.dxf", dxf, "control.dxf has a spline of more than 5000 control or fit points."},
        {"fit.dxf", dxf, "fit.dxf has a spline of more than 5000 control or fit points."},
        {"limit.dxf", dxf, "read 1 entities, 1 edges, with points"},
        {"ok.dxf", dxf, "read 2 entities, 2 edges, with points"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const PrivateTemporaryFolder temporary;
        QString outcome;
        const Cost cost = Measure([&] { outcome = c.read(fixtures + QLatin1Char('/') + QLatin1String(c.file)); });
        EXPECT_TRUE(outcome.endsWith(QString::fromUtf8(c.outcome))) << outcome.toStdString();
        ExpectHostileInputBounds(cost, QString::fromUtf8(c.file));
        EXPECT_EQ(temporary.Entries(), QString());
    }
}

} // namespace
