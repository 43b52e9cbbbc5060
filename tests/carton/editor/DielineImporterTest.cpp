/*
 * Imports DXF, CF2 and PDF drawings through DielineImporter and checks the types, colours, path
 * kinds, sizes and centring of the edges that come out. Scripted answers take the user's place: a
 * test queues them before it calls Import, in the order the questions come, units before colours.
 * A Python script writes the drawings once for the whole suite. Edges read with Edges() stay with
 * the importer, while those fetched with TakeEdges() go into OwnedEdges. The last test also sends
 * imported edges through DielineLayout and compares them with reference segments from a text file.
 */
#include "carton/editor/DielineImporter.h"

#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/DielineEdgeList.h"
#include "carton/editor/DielineLayout.h"
#include "dialogs/OptionsList.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QListWidget>
#include <QTextStream>

#include <memory>

using ka::CartonEdgeItem;
using ka::DielineImporter;
using ka::testing::ScriptedPrompts;

namespace {

// Holds edges taken with TakeEdges() and deletes them when the test ends, even after a failed
// ASSERT returns early. A copy of this struct would delete the same edges a second time.
struct OwnedEdges
{
    QVector<CartonEdgeItem*> list;
    ~OwnedEdges() { qDeleteAll(list); }
};

// Answers the next units question with the entry whose text is unit.
void AnswerUnits(const QString& unit)
{
    ScriptedPrompts::Instance().AnswerDialog([unit](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>();
        // A text that is not in the list gives index -1, which leaves the combo box with no
        // selection, so unit must match the entry letter for letter.
        if (combo)
            combo->setCurrentIndex(combo->findText(unit));
        d.accept();
        return d.result();
    });
}

// Answers the next colour question with the colours at these positions of its list.
void AnswerColours(int cut, int fold)
{
    ScriptedPrompts::Instance().AnswerDialog([cut, fold](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("cutComboBox"))->setCurrentIndex(cut);
        d.findChild<QComboBox*>(QStringLiteral("foldComboBox"))->setCurrentIndex(fold);
        d.accept();
        return d.result();
    });
}

// Answers the next colour question like AnswerColours and keeps the colours of its swatches.
void AnswerColoursSeen(QVector<QColor>* offered, int cut, int fold)
{
    ScriptedPrompts::Instance().AnswerDialog([offered, cut, fold](QDialog& d) {
        auto* cuts = d.findChild<QComboBox*>(QStringLiteral("cutComboBox"));
        // Each icon is drawn at 48 by 24 pixels and read at (24, 12), its middle, so a frame
        // around the swatch cannot change the colour that is recorded.
        for (int i = 0; i < cuts->count(); ++i)
            offered->append(cuts->itemIcon(i).pixmap(48, 24).toImage().pixelColor(24, 12));
        cuts->setCurrentIndex(cut);
        d.findChild<QComboBox*>(QStringLiteral("foldComboBox"))->setCurrentIndex(fold);
        d.accept();
        return d.result();
    });
}

int CountType(const QVector<CartonEdgeItem*>& edges, int type)
{
    return int(std::count_if(edges.begin(), edges.end(), [type](const CartonEdgeItem* e) { return e->edgeType == type; }));
}

} // namespace

class DielineImporterTest : public ::testing::Test
{
protected:
    // GoogleTest runs this once before the suite's first test, so the tests share one set of
    // drawings. An empty folder name stands for failure; SetUp then skips the test and prints the
    // reason held in s_failure.
    static void SetUpTestSuite()
    {
        s_folder = ka::testing::MakeScriptFixtures(
            ka::testing::SourceDir() + QStringLiteral("/tests/carton/dieline_import_fixtures.py"),
            QStringLiteral("dieline-import"), &s_failure);
    }
    void SetUp() override
    {
        if (s_folder.isEmpty())
            GTEST_SKIP() << "python3 with ezdxf and shapely is needed: " << s_failure.toStdString();
        // The counters belong to the class and not to a layout, so numbers used up by one test
        // would otherwise carry on into the next.
        ka::DielineLayout::ResetCounters();
    }
    static QString Path(const char* name) { return s_folder + QLatin1Char('/') + QLatin1String(name); }
    static void ExpectCentred(const QVector<CartonEdgeItem*>& edges)
    {
        const QRectF r = ka::EdgesBounds(edges);
        EXPECT_NEAR(r.center().x(), 0.0, 1e-3);
        EXPECT_NEAR(r.center().y(), 0.0, 1e-3);
    }

    static QString s_folder;
    static QString s_failure;
};

QString DielineImporterTest::s_folder;
QString DielineImporterTest::s_failure;

TEST_F(DielineImporterTest, DxfInCentimetresWithColours)
{
    AnswerUnits(QStringLiteral("Centimetres (cm)"));
    // Position 0 makes red the cut colour and position 1 makes blue the fold colour; green is
    // picked by neither, which leaves its one edge as EdgeNone below.
    AnswerColours(0, 1); // red, blue, green in order of appearance
    DielineImporter importer(nullptr);
    ASSERT_EQ(importer.Import(Path("box_cm.dxf")), DielineImporter::Imported);
    OwnedEdges edges{importer.TakeEdges()};
    EXPECT_EQ(ScriptedPrompts::Instance().Dialogs().size(), 2);
    EXPECT_DOUBLE_EQ(importer.Scale(), 10.0);
    // Drawn from x -1.5 to 20 and y -5.5 to 17 (the dimension line) centimetres.
    const QRectF r = ka::EdgesBounds(edges.list);
    // The width is 20 + 1.5 = 21.5 cm, which times 10 gives 215 mm; the height is 17 + 5.5 = 22.5
    // cm, so 225 mm.
    EXPECT_NEAR(r.width(), 215.0, 0.01);
    EXPECT_NEAR(r.height(), 225.0, 0.01);
    ExpectCentred(edges.list);
    EXPECT_EQ(CountType(edges.list, CartonEdgeItem::EdgeNone), 1);
    EXPECT_EQ(CountType(edges.list, CartonEdgeItem::EdgeFold), 9);
    // One edge without a type and nine folds make ten, so the rest being cuts leaves no room for
    // another type such as EdgeCrushFold.
    EXPECT_EQ(CountType(edges.list, CartonEdgeItem::EdgeCut), edges.list.size() - 10);
    QSet<int> pathTypes;
    for (int i = 0; i < edges.list.size(); ++i) {
        EXPECT_EQ(int(edges.list[i]->index), i);
        pathTypes.insert(edges.list[i]->pathType);
    }
    EXPECT_TRUE(pathTypes.contains(CartonEdgeItem::PathArc));
    EXPECT_TRUE(pathTypes.contains(CartonEdgeItem::PathPolyLine));
    EXPECT_TRUE(pathTypes.contains(CartonEdgeItem::PathSpline));
}

TEST_F(DielineImporterTest, OneColourAsksNoColourQuestion)
{
    AnswerUnits(QStringLiteral("Millimetres (mm)"));
    DielineImporter importer(nullptr);
    ASSERT_EQ(importer.Import(Path("one_colour.dxf")), DielineImporter::Imported);
    EXPECT_EQ(CountType(importer.Edges(), CartonEdgeItem::EdgeNone), 6);
    // The units question was still answered, so the test looks for the colour dialog's title and
    // cannot ask for an empty list.
    EXPECT_FALSE(ScriptedPrompts::Instance().Dialogs().contains(QStringLiteral("Assign Colors")));
    ExpectCentred(importer.Edges());
}

TEST_F(DielineImporterTest, Cf2GivesOneLineEdgesCutsFirst)
{
    // No answers are queued: a CF2 drawing is expected to raise neither a question nor a message.
    DielineImporter importer(nullptr);
    ASSERT_EQ(importer.Import(Path("box.cf2")), DielineImporter::Imported);
    const QVector<CartonEdgeItem*>& edges = importer.Edges();
    ASSERT_EQ(edges.size(), 14);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(edges[i]->edgeLines.size(), 1);
        EXPECT_EQ(edges[i]->pathType, CartonEdgeItem::PathLine);
        EXPECT_EQ(edges[i]->edgeType, i < 10 ? CartonEdgeItem::EdgeCut : CartonEdgeItem::EdgeFold);
    }
    EXPECT_TRUE(ScriptedPrompts::Instance().Dialogs().isEmpty());
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
    ExpectCentred(edges);
}

TEST_F(DielineImporterTest, PdfLayerChosenInMillimetresYDown)
{
    ASSERT_TRUE(ka::testing::HaveTool(QStringLiteral("qpdf")));
    QString output;
    // qpdf checks the drawing before the import, so a faulty PDF shows up here and not as a
    // puzzling import result.
    EXPECT_EQ(ka::testing::RunProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), Path("two_layers.pdf")},
                                      &output),
              0)
        << output.toStdString();
    QStringList offered;
    ScriptedPrompts::Instance().AnswerDialog([&offered](QDialog& d) {
        auto* list = d.findChild<QListWidget*>(QStringLiteral("optionListWidget"));
        for (int i = 0; i < list->count(); ++i)
            offered.append(list->item(i)->text());
        list->item(1)->setCheckState(Qt::Unchecked);
        d.accept();
        return d.result();
    });
    DielineImporter importer(nullptr);
    ASSERT_EQ(importer.Import(Path("two_layers.pdf")), DielineImporter::Imported);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("  Cut Layer"), QStringLiteral("  Other Layer")}));
    const QVector<CartonEdgeItem*>& edges = importer.Edges();
    ASSERT_EQ(edges.size(), 1); // the red corner; no page frame, nothing of the other layer
    ASSERT_EQ(edges[0]->edgeLines.size(), 2);
    // PDF lengths are in points of 1/72 inch, so the 100-point sides come to about 35.28 mm.
    const double mm = 100.0 * 25.4 / 72.0;
    EXPECT_NEAR(edges[0]->edgeLines[0].dx(), mm, 1e-3);
    EXPECT_NEAR(edges[0]->edgeLines[0].dy(), 0.0, 1e-3);
    EXPECT_NEAR(edges[0]->edgeLines[1].dy(), -mm, 1e-3); // up on the page is up on the screen
    // The layer left over has one stroke colour, and here such an edge becomes a cut, whereas the
    // one-colour DXF leaves its edges at EdgeNone.
    EXPECT_EQ(edges[0]->edgeType, CartonEdgeItem::EdgeCut);
    EXPECT_EQ(edges[0]->colour, QColor(255, 0, 0));
    ExpectCentred(edges);

    // Both layers: two stroke colours, typed as the colour question answers.
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& d) {
        d.accept();
        return d.result();
    });
    AnswerColours(0, 1);
    DielineImporter both(nullptr);
    ASSERT_EQ(both.Import(Path("two_layers.pdf")), DielineImporter::Imported);
    ASSERT_EQ(both.Edges().size(), 2);
    EXPECT_EQ(both.Edges()[0]->edgeType, CartonEdgeItem::EdgeCut);
    EXPECT_EQ(both.Edges()[1]->edgeType, CartonEdgeItem::EdgeFold);
    EXPECT_EQ(both.Edges()[1]->colour, QColor(0, 0, 255));
}

TEST_F(DielineImporterTest, LayerAndBlockColoursReachTheColourQuestion)
{
    AnswerUnits(QStringLiteral("Millimetres (mm)"));
    QVector<QColor> offered;
    AnswerColoursSeen(&offered, 0, 1);
    DielineImporter importer(nullptr);
    ASSERT_EQ(importer.Import(Path("by_layer.dxf")), DielineImporter::Imported);
    // The order matters as much as the colours, because the answer picks by position: with blue
    // first, cuts and folds would change places.
    EXPECT_EQ(offered, (QVector<QColor>{QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 255, 0)}));
    const QVector<CartonEdgeItem*>& edges = importer.Edges();
    EXPECT_EQ(CountType(edges, CartonEdgeItem::EdgeCut), 24);
    EXPECT_EQ(CountType(edges, CartonEdgeItem::EdgeFold), 9);
    EXPECT_EQ(CountType(edges, CartonEdgeItem::EdgeNone), 2); // the block's two lines
    for (const CartonEdgeItem* e : edges) {
        if (e->edgeType == CartonEdgeItem::EdgeNone) {
            EXPECT_EQ(e->colour, QColor(0, 255, 0));
        }
    }
}

TEST_F(DielineImporterTest, FilledPdfShapesTakeTheirFillColours)
{
    QString output;
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), Path("filled.pdf")}, &output),
              0)
        << output.toStdString();
    QVector<QColor> offered;
    AnswerColoursSeen(&offered, 0, 1);
    DielineImporter importer(nullptr);
    ASSERT_EQ(importer.Import(Path("filled.pdf")), DielineImporter::Imported);
    EXPECT_EQ(offered, (QVector<QColor>{QColor(255, 0, 0), QColor(0, 0, 255)}));
    const QVector<CartonEdgeItem*>& edges = importer.Edges();
    // The two shapes and the square at the corner of the crop box; the page frame is gone.
    ASSERT_EQ(edges.size(), 3);
    EXPECT_EQ(edges[0]->edgeType, CartonEdgeItem::EdgeCut);
    EXPECT_EQ(edges[1]->edgeType, CartonEdgeItem::EdgeFold);
    // Two colours were offered, and red was chosen for cuts, so this type shows that the square
    // shares red with the first shape.
    EXPECT_EQ(edges[2]->edgeType, CartonEdgeItem::EdgeCut);
    EXPECT_EQ(edges[2]->edgeLines.size(), 4);
    EXPECT_NEAR(edges[2]->edgeLines[0].length(), 50.0 * 25.4 / 72.0, 1e-3);
}

TEST_F(DielineImporterTest, FailuresWarnAndCancelKeepsNothing)
{
    struct Case
    {
        const char* file;
        QString title;
        bool hint;
    };
    const QVector<Case> cases{{"no_strokes.ai", QStringLiteral("PDF Import Error"), true},
                              {"no_strokes.pdf", QStringLiteral("PDF Import Error"), false},
                              {"broken.dxf", QStringLiteral("DXF Import Error"), false},
                              {"missing.pdf", QStringLiteral("PDF Import Error"), false},
                              {"notes.txt", QStringLiteral("Import Error"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Clears the records and answers of the case before, since the size check below counts
        // this case's message alone.
        ScriptedPrompts::Instance().Reset();
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        DielineImporter importer(nullptr);
        EXPECT_EQ(importer.Import(Path(c.file)), DielineImporter::Failed);
        EXPECT_TRUE(importer.Edges().isEmpty());
        ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
        const ka::MessageRequest& m = ScriptedPrompts::Instance().Messages().first();
        EXPECT_EQ(m.title, c.title);
        EXPECT_EQ(m.text.contains(QStringLiteral("PDF compatibility")), c.hint) << m.text.toStdString();
        // An unreadable drawing asks no units question.
        EXPECT_TRUE(ScriptedPrompts::Instance().Dialogs().isEmpty());
    }
    ScriptedPrompts::Instance().Reset();
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& d) {
        d.reject();
        return d.result();
    });
    DielineImporter importer(nullptr);
    EXPECT_EQ(importer.Import(Path("two_layers.pdf")), DielineImporter::Cancelled);
    EXPECT_TRUE(importer.Edges().isEmpty());
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
}

// The box redrawn dirty cleans to the clean box, segment for segment as shapely nodes the clean
// lines.
TEST_F(DielineImporterTest, DirtyBoxCleansToTheNodedCleanBox)
{
    // Sends a drawing through import and layout in the same way for both files and returns the
    // edges, which the caller must delete. The number of outline edges comes back through outside.
    auto cleaned = [](const QString& path, int* outside) {
        AnswerUnits(QStringLiteral("Millimetres (mm)"));
        AnswerColours(1, 0); // blue creases come first in these drawings
        DielineImporter importer(nullptr);
        // EXPECT is used because GoogleTest's ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_EQ(importer.Import(path), DielineImporter::Imported);
        QVector<CartonEdgeItem*> edges = importer.TakeEdges();
        ka::DielineLayout::ResetCounters();
        ka::DielineLayout layout;
        // Build changes the list in place. The layout is gone when the lambda returns while the
        // edges live on, so they must not belong to it.
        layout.Build(edges);
        EXPECT_TRUE(layout.markers.isEmpty());
        *outside = 0;
        for (const CartonEdgeItem* e : edges) {
            EXPECT_EQ(qint64(e->index), qint64(e->sourceLineID));
            if (e->isOutsideEdge) {
                ++*outside;
                EXPECT_EQ(e->edgeType, CartonEdgeItem::EdgeCut);
            }
        }
        return edges;
    };
    int cleanOutside = 0;
    int dirtyOutside = 0;
    OwnedEdges clean{cleaned(Path("box_clean.dxf"), &cleanOutside)};
    OwnedEdges dirty{cleaned(Path("box_dirty.dxf"), &dirtyOutside)};

    QFile file(Path("box_noded.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QVector<QLineF> reference;
    QTextStream in(&file);
    while (!in.atEnd()) {
        double x1, y1, x2, y2;
        in >> x1 >> y1 >> x2 >> y2;
        // After the last line the stream may still hold a line break; the next read then fails and
        // its numbers are not added.
        if (in.status() == QTextStream::Ok)
            reference.append(QLineF(x1, -y1, x2, -y2)); // y down, as the reader mirrors
    }
    QFile outlineFile(Path("box_outline.txt"));
    ASSERT_TRUE(outlineFile.open(QIODevice::ReadOnly));
    const int outline = QString::fromLatin1(outlineFile.readAll()).trimmed().toInt();
    QRectF box;
    // The empty start box drops out of the union, and normalized() turns the rectangles of lines
    // drawn leftwards or upwards the right way round.
    for (const QLineF& l : reference)
        box |= QRectF(l.p1(), l.p2()).normalized();
    // The importer centred the edges on the origin, so the reference has to be moved the same way
    // before the two can be compared.
    for (QLineF& l : reference)
        l.translate(-box.center());

    EXPECT_EQ(clean.list.size(), reference.size());
    EXPECT_EQ(dirty.list.size(), clean.list.size());
    EXPECT_EQ(cleanOutside, outline);
    EXPECT_EQ(dirtyOutside, outline);
    // Each reference segment is struck off when matched, so two equal edges cannot both claim it,
    // and one that no edge matched is left over at the end.
    QVector<QLineF> unmatched = reference;
    for (const CartonEdgeItem* e : dirty.list) {
        const QLineF l = e->edgeLines.first();
        auto near = [](const QPointF& a, const QPointF& b) { return std::abs(a.x() - b.x()) <= 0.01 && std::abs(a.y() - b.y()) <= 0.01; };
        // The two ends may be swapped, because the comparison does not depend on the direction a
        // line was drawn in.
        const auto it = std::find_if(unmatched.begin(), unmatched.end(), [&](const QLineF& r) {
            return (near(r.p1(), l.p1()) && near(r.p2(), l.p2())) || (near(r.p1(), l.p2()) && near(r.p2(), l.p1()));
        });
        EXPECT_NE(it, unmatched.end()) << l.x1() << "," << l.y1() << " - " << l.x2() << "," << l.y2();
        if (it != unmatched.end())
            unmatched.erase(it);
    }
    EXPECT_TRUE(unmatched.isEmpty());
}
