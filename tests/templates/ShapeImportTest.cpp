#include "templates/ShapeImport.h"

#include "model/SingleObjectFile.h"
#include "templates/Shape.h"
#include "templates/ShapeIcon.h"
#include "templates/ShapeOutline.h"

#include "model/core/ArchiveTestUtil.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <cmath>

namespace {

using ka::PromptButton;
using ka::Shape;
using ka::testing::ScriptedPrompts;

// Answers the next base-units question with the entry whose text is unit.
void AnswerUnits(const QString& unit)
{
    ScriptedPrompts::Instance().AnswerDialog([unit](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>();
        if (combo)
            combo->setCurrentIndex(combo->findText(unit, Qt::MatchStartsWith));
        d.accept();
        return d.result();
    });
}

bool Near(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) < 1e-3 && std::abs(a.y() - b.y()) < 1e-3;
}

class ShapeImportTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QString failure;
        s_fixtures = ka::testing::MakeScriptFixtures(
            ka::testing::SourceDir() + QStringLiteral("/tests/templates/shape_dxf_fixtures.py"),
            QStringLiteral("shape-dxf"), &failure);
        s_failure = failure;
    }

    void SetUp() override
    {
        if (s_fixtures.isEmpty())
            GTEST_SKIP() << "python3 with ezdxf is needed: " << s_failure.toStdString();
        ScriptedPrompts::Instance().Reset();
        m_folder = ka::testing::MakeTempFolder(QStringLiteral("shapes"));
    }

    QString Fixture(const char* name) const { return s_fixtures + QLatin1Char('/') + QLatin1String(name); }
    int FilesWritten() const { return QDir(m_folder).entryList(QDir::Files | QDir::Hidden).size(); }

    static QString s_fixtures;
    static QString s_failure;
    QString m_folder;
};

QString ShapeImportTest::s_fixtures;
QString ShapeImportTest::s_failure;

QString Cf2File(const QString& name, const QStringList& records)
{
    return ka::testing::WriteTempFile(name, (records.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
}

// A 100 x 50 mm rectangle as crease lines only.
const QStringList kCreaseRectangle = {"$BOF", "V2", "ORDER", "x", "END", "MAIN,box", "UM",
                                      "L,1,2,0,0,0,100,0,0,0", "L,1,2,0,100,0,100,50,0,0",
                                      "L,1,2,0,100,50,0,50,0,0", "L,1,2,0,0,50,0,0,0,0", "END"};

TEST_F(ShapeImportTest, DrawingsBecomeCentredClosedOutlinesStartingOnTheRight)
{
    struct Case
    {
        const char* file;       // a fixture, or "creases.cf2" (written here)
        const char* unit;       // the answer to the units question
        int segments;
        QLineF first;           // null: not checked
        double area;            // shapely's, mm²
        bool zeroLengthSegment; // the restart fell on the start of the first segment
        const char* name;
    };
    const QLineF right(50, 0, 50, 25);
    const Case cases[] = {
        {"rect_cm.dxf", "Centimetres", 5, right, 5000, false, "rect_cm"},
        {"rect_back.dxf", "Centimetres", 5, right, 5000, false, "rect_back"},
        {"rect_lines.dxf", "Centimetres", 5, right, 5000, false, "rect_lines"},
        {"rect_m.dxf", "Metres", 5, right, 5000, false, "rect_m"},
        {"open.dxf", "Centimetres", 5, right, 5000, false, "open"},
        {"start_on_ray.dxf", "Centimetres", 6, QLineF(), 5000, true, "start_on_ray"},
        {"two_loops.dxf", "Millimetres", 5, QLineF(20, 0, 20, 10), 800, false, "two_loops"},
        {"tri.angle.dxf", "Millimetres", 4, QLineF(), 600, false, "tri.angle"},
        {"creases.cf2", nullptr, 5, right, 5000, false, "creases"},
    };
    QJsonObject outlines;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QString path;
        if (c.unit) {
            AnswerUnits(QLatin1String(c.unit));
            path = ka::ImportDxfShape(Fixture(c.file), m_folder);
        } else {
            path = ka::ImportCf2Shape(Cf2File(QLatin1String(c.file), kCreaseRectangle), m_folder);
        }
        const QString expected = m_folder + QLatin1Char('/') + QLatin1String(c.name) + QLatin1String(".shp");
        ASSERT_EQ(path, expected);
        Shape shape;
        ka::LoadSingleObject(path, shape);
        EXPECT_EQ(shape.name, QLatin1String(c.name));
        EXPECT_EQ(shape.filename, expected);
        EXPECT_FALSE(shape.icon.isNull());
        const QVector<QLineF>& s = shape.painterPath;
        ASSERT_EQ(s.size(), c.segments);
        if (!c.first.isNull()) {
            EXPECT_TRUE(Near(s[0].p1(), c.first.p1()) && Near(s[0].p2(), c.first.p2()))
                << s[0].x1() << "," << s[0].y1() << " -> " << s[0].x2() << "," << s[0].y2();
        }
        EXPECT_LE(s[0].y1(), s[0].y2());
        int zeroLength = 0;
        for (int i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i].p1(), s[i == 0 ? s.size() - 1 : i - 1].p2()) << "segment " << i << " does not continue";
            zeroLength += s[i].length() < 1e-9 ? 1 : 0;
        }
        EXPECT_EQ(zeroLength, c.zeroLengthSegment ? 1 : 0);
        // Centred on the origin.
        const QRectF box = shape.ToPainterPath().boundingRect();
        EXPECT_NEAR(box.center().x(), 0.0, 1e-3);
        EXPECT_NEAR(box.center().y(), 0.0, 1e-3);
        QJsonArray points{QJsonArray{s[0].x1(), s[0].y1()}};
        for (const QLineF& l : s)
            points.append(QJsonArray{l.x2(), l.y2()});
        outlines.insert(QLatin1String(c.name), points);
    }
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());

    // The full outline of the rectangle, segment by segment.
    Shape rect;
    ka::LoadSingleObject(m_folder + QStringLiteral("/rect_cm.shp"), rect);
    const QVector<QLineF> expectedRect = {QLineF(50, 0, 50, 25), QLineF(50, 25, -50, 25), QLineF(-50, 25, -50, -25),
                                          QLineF(-50, -25, 50, -25), QLineF(50, -25, 50, 0)};
    ASSERT_EQ(rect.painterPath.size(), expectedRect.size());
    for (int i = 0; i < expectedRect.size(); ++i)
        EXPECT_TRUE(Near(rect.painterPath[i].p1(), expectedRect[i].p1()) && Near(rect.painterPath[i].p2(), expectedRect[i].p2()))
            << "segment " << i;

    // shapely reads the outlines back: each closed, simple, of the drawing's area and counter-clockwise.
    const QString json = ka::testing::WriteTempFile(QStringLiteral("outlines.json"), QJsonDocument(outlines).toJson());
    QString output;
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("/usr/bin/python3"),
                                      {ka::testing::SourceDir() + QStringLiteral("/tests/templates/shape_outline_check.py"), json},
                                      &output),
              0)
        << output.toStdString();
    QMap<QString, QStringList> results;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() == 5)
            results.insert(fields[0], fields.mid(1));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QStringList r = results.value(QLatin1String(c.name));
        ASSERT_EQ(r.size(), 4) << output.toStdString();
        EXPECT_EQ(r[0], QLatin1String("1")) << "closed";
        EXPECT_EQ(r[1], QLatin1String("1")) << "valid";
        EXPECT_NEAR(r[2].toDouble(), c.area, 0.01);
        EXPECT_EQ(r[3], QLatin1String("1")) << "counter-clockwise";
    }
}

TEST_F(ShapeImportTest, DrawingsWithoutAnOutlineOrANameWriteNothing)
{
    auto& prompts = ScriptedPrompts::Instance();
    struct Case
    {
        QString file;
        const char* title; // the message shown; nullptr: none
        const char* text;  // a part of its text
    };
    const Case cases[] = {
        {Fixture("empty.dxf"), "DXF Import Error", "unable to find any valid line"},
        {ka::testing::WriteTempFile(QStringLiteral("garbage.dxf"), QByteArray("\x01\x02not a drawing\xff", 16)),
         "DXF Import Error", "could not be read"},
        {ka::testing::WriteTempFile(QStringLiteral("missing.dxf"), {}) + QStringLiteral(".gone.dxf"),
         "DXF Import Error", "could not be read"},
        {Fixture(".x.dxf"), nullptr, nullptr},
        {Cf2File(QStringLiteral("blank.cf2"), {"MAIN,x", "END"}), "CF2 Import Error", "unable to find any valid line"},
        {Cf2File(QStringLiteral("broken.cf2"), {"L,1,1,0,0,0,1,0,0,0"}), "CF2 Import Error", "could not be read"},
        {Cf2File(QStringLiteral(".y.cf2"), kCreaseRectangle), nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        prompts.Reset();
        if (c.title)
            prompts.AnswerMessage(PromptButton::Ok);
        const QString path = c.file.endsWith(QLatin1String(".cf2")) ? ka::ImportCf2Shape(c.file, m_folder)
                                                                       : ka::ImportDxfShape(c.file, m_folder);
        EXPECT_TRUE(path.isEmpty());
        EXPECT_EQ(FilesWritten(), 0);
        // No units question comes before a drawing's own fault is known.
        EXPECT_TRUE(prompts.Dialogs().isEmpty());
        ASSERT_EQ(prompts.Messages().size(), c.title ? 1 : 0);
        if (c.title) {
            EXPECT_EQ(prompts.Messages()[0].title, QLatin1String(c.title));
            EXPECT_TRUE(prompts.Messages()[0].text.contains(QLatin1String(c.text))) << prompts.Messages()[0].text.toStdString();
        }
    }
}

TEST_F(ShapeImportTest, NamesThatLeaveTheLibraryAndFailedSavesAreRefused)
{
    auto& prompts = ScriptedPrompts::Instance();
    const QByteArray drawing = ka::testing::ReadFileBytes(Fixture("rect_cm.dxf"));
    const QString dotted = ka::testing::WriteTempFile(QStringLiteral("a..b.dxf"), drawing);
    const QString backslash = ka::testing::WriteTempFile(QStringLiteral("a\\b.dxf"), drawing);
    for (const QString& file : {dotted, backslash}) {
        prompts.Reset();
        prompts.AnswerMessage(PromptButton::Ok);
        EXPECT_TRUE(ka::ImportDxfShape(file, m_folder).isEmpty());
        ASSERT_EQ(prompts.Messages().size(), 1);
        EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Shape Import Error"));
        EXPECT_TRUE(prompts.Dialogs().isEmpty());
    }
    EXPECT_EQ(FilesWritten(), 0);

    // A library folder that is a file: the save fails and says so.
    prompts.Reset();
    const QString notAFolder = ka::testing::WriteTempFile(QStringLiteral("Shapes"), "x");
    AnswerUnits(QStringLiteral("Centimetres"));
    prompts.AnswerMessage(PromptButton::Ok);
    EXPECT_TRUE(ka::ImportDxfShape(Fixture("rect_cm.dxf"), notAFolder).isEmpty());
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("Unable to write to %1").arg(notAFolder + QStringLiteral("/rect_cm.shp")));
}

TEST_F(ShapeImportTest, ANameClashAsksBeforeReplacing)
{
    auto& prompts = ScriptedPrompts::Instance();
    const QString target = m_folder + QStringLiteral("/rect_cm.shp");
    ASSERT_TRUE(ka::testing::WriteFileBytes(target, "an older shape"));
    AnswerUnits(QStringLiteral("Centimetres"));
    prompts.AnswerMessage(PromptButton::No);
    EXPECT_TRUE(ka::ImportDxfShape(Fixture("rect_cm.dxf"), m_folder).isEmpty());
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Shape Overwrite Warning"));
    EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("A shape of the same name already exists.\n\nWould you like to overwrite?"));
    EXPECT_EQ(ka::testing::ReadFileBytes(target), QByteArray("an older shape"));

    AnswerUnits(QStringLiteral("Centimetres"));
    prompts.AnswerMessage(PromptButton::Yes);
    EXPECT_EQ(ka::ImportDxfShape(Fixture("rect_cm.dxf"), m_folder), target);
    Shape shape;
    ka::LoadSingleObject(target, shape);
    EXPECT_EQ(shape.painterPath.size(), 5);
    EXPECT_EQ(FilesWritten(), 1);
}

TEST(ShapeOutlineChain, SeveralLoopsKeepTheLongest)
{
    // A small triangle first, then a longer square whose pieces run either way and meet only within
    // the tolerance.
    const QVector<QLineF> segments = {QLineF(0, 0, 1, 0), QLineF(1, 0, 0, 0.5), QLineF(0, 0.5, 0, 0),
                                      QLineF(10, 10, 10, 14), QLineF(14, 10, 10, 10), QLineF(14, 14, 14, 10),
                                      QLineF(10, 14, 14, 14.004)};
    int loops = 0;
    const QVector<QLineF> chain = ka::ChainOutline(segments, &loops);
    EXPECT_EQ(loops, 2);
    ASSERT_EQ(chain.size(), 4);
    for (int i = 1; i < chain.size(); ++i)
        EXPECT_EQ(chain[i].p1(), chain[i - 1].p2());
    EXPECT_EQ(chain.first().p1(), QPointF(10, 10));
    EXPECT_EQ(chain.last().p2(), chain.first().p1());
}

TEST(ShapeThumbnail, TileBorderFillAndOutline)
{
    Shape shape;
    shape.painterPath = {QLineF(50, 0, 50, 25), QLineF(50, 25, -50, 25), QLineF(-50, 25, -50, -25),
                         QLineF(-50, -25, 50, -25), QLineF(50, -25, 50, 0)};
    ka::RenderShapeIcon(shape);
    const QList<QSize> sizes = shape.icon.availableSizes();
    ASSERT_EQ(sizes, QList<QSize>{QSize(75, 75)});
    const QImage tile = shape.icon.pixmap(75, 75).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(tile.size(), QSize(75, 75));
    EXPECT_EQ(qAlpha(tile.pixel(0, 0)), 0) << "the rounded corner leaves the tile's corner clear";
    EXPECT_EQ(QColor(tile.pixel(1, 37)), QColor(146, 93, 0)) << "border";
    EXPECT_EQ(QColor(tile.pixel(37, 37)), QColor(251, 197, 102)) << "fill inside the outline";
    EXPECT_EQ(QColor(tile.pixel(37, 10)), QColor(251, 197, 102)) << "fill outside the outline";
    // The 100 x 50 outline scaled by 65 / 110 and centred in the 65 x 65 square at (5, 5): its
    // black pixels lie in that square, its sides at x 7.95 and 67.05, y 22.7 and 52.3.
    int black = 0;
    int outside = 0;
    for (int y = 0; y < 75; ++y) {
        for (int x = 0; x < 75; ++x) {
            const QColor c = QColor::fromRgba(tile.pixel(x, y));
            if (c.alpha() == 255 && c.red() < 90 && c.green() < 90 && c.blue() < 90) {
                ++black;
                outside += (x < 5 || x >= 70 || y < 5 || y >= 70) ? 1 : 0;
            }
        }
    }
    EXPECT_GT(black, 100);
    EXPECT_EQ(outside, 0);
    auto dark = [&tile](int x, int y) { return QColor(tile.pixel(x, y)).red() < 200; };
    EXPECT_TRUE(dark(37, 23) || dark(37, 22));
    EXPECT_TRUE(dark(37, 52) || dark(37, 53));
    EXPECT_TRUE(dark(7, 37) || dark(8, 37));
    EXPECT_TRUE(dark(67, 37) || dark(66, 37));
}

} // namespace
