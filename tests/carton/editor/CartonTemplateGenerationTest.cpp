/*
 * Runs the carton dialog from die-line to folded model and on into the document, for both builders
 * that useLegacy chooses between. Lines are put into the dialog by hand or come from drawings made
 * by a Python script; UpdateModel or the update button then generates. ScriptedPrompts answers the
 * questions on the way, so answers are queued before the call that asks, in the order asked.
 * Results are read from faces, errorItems, m_model and validGeneration, and after an Add from the
 * document and the undo stack. Tests that need the script's drawings skip themselves when there
 * are none.
 */
#include "carton/engine/CartonCreate.h"
#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/CartonError.h"
#include "carton/editor/CartonFace.h"
#include "carton/engine/CartonFold.h"
#include "carton/editor/CartonScene.h"
#include "carton/editor/CartonTemplate.h"
#include "carton/engine/CartonException.h"
#include "carton/engine/CurvedFold.h"
#include "carton/engine/DielineFaceGenerator.h"
#include "carton/editor/DielineImporter.h"
#include "carton/editor/DielineLayout.h"
#include "carton/editor/LayoutSegment.h"
#include "carton/editor/LayoutVertex.h"
#include "common/AppGlobals.h"
#include "document/Document.h"
#include "model/Model.h"
#include "view/MatPreview.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>
#include <QTextStream>
#include <QUndoStack>

#include "ui_cartonTemplateClass.h"

#include <algorithm>
#include <memory>

namespace {

using ka::CartonEdgeItem;
using ka::DielineEdge;
using ka::DielineFace;
using ka::testing::ScriptedPrompts;

/// The dialog with the members the tests look at made reachable.
class GenerationDialog : public ka::CartonTemplate
{
public:
    explicit GenerationDialog(const QSharedPointer<ka::Document>& document) : CartonTemplate(document, QString(), nullptr) {}

    using CartonTemplate::errorEdges;
    using CartonTemplate::errorItems;
    using CartonTemplate::faceItems;
    using CartonTemplate::faces;
    using CartonTemplate::hasBeenSplit;
    using CartonTemplate::layout;
    using CartonTemplate::legacyFoldIds;
    using CartonTemplate::m_model;
    using CartonTemplate::m_preview;
    using CartonTemplate::mixedFoldAngles;
    using CartonTemplate::qgdata;
    using CartonTemplate::selectedEdges;
    using CartonTemplate::useLegacy;
    using CartonTemplate::validGeneration;

    // Builds a one-line edge and passes it through Take, so that index, list and scene stay in
    // step. The outside flag stands in for what the clean-up would mark on the outline.
    CartonEdgeItem* AddEdge(const QLineF& line, int type, bool outside = false)
    {
        auto* e = new CartonEdgeItem(quint32(qgdata.size()));
        e->edgeType = type;
        e->isOutsideEdge = outside;
        e->AppendLine(line);
        e->RebuildPath();
        Take({e});
        return e;
    }
    /// Takes edges as a clean-up leaves them and shows them.
    void Take(const QVector<CartonEdgeItem*>& edges)
    {
        for (CartonEdgeItem* e : edges) {
            // The index becomes the place in qgdata, whatever number the edge was made with. Tests
            // make several edges with index 0 and still get distinct ones, and linkEdges refers to
            // folds by this number.
            e->index = quint32(qgdata.size());
            e->setFlag(QGraphicsItem::ItemIsSelectable, true);
            // QGraphicsScene::addItem takes ownership, so edges made with a bare new need no
            // delete in the tests.
            Scene()->addItem(e);
            qgdata.append(e);
        }
        Scene()->SetEdges(qgdata);
        // Keeps the generation from asking about lines that were not split. A test that wants that
        // question sets the flag back to false after the last Take, as each call turns it on
        // again.
        hasBeenSplit = true;
    }
    void Select(const QVector<CartonEdgeItem*>& edges)
    {
        Scene()->clearSelection();
        for (CartonEdgeItem* e : edges)
            e->setSelected(true);
        // Called by hand so that the dialog has dealt with the new selection by the time Select
        // returns, and a value put into the angle field next reaches these folds.
        lineSelectionChanged();
    }
};

/// A row of panels 0..h high between the x positions, folds between them, the outline flagged as
/// the clean-up flags it. Returns the folds, left to right.
QVector<CartonEdgeItem*> GenPanels(GenerationDialog& d, const QVector<double>& x, double h)
{
    // The top and bottom are broken at each x, so that both ends of a fold meet the ends of cut
    // lines. In an empty dialog x {0, 50, 100} gives four such lines, two sides and one fold,
    // seven edges in all, and the first panel's top is qgdata[0].
    for (int i = 0; i + 1 < x.size(); ++i) {
        d.AddEdge(QLineF(x[i], 0, x[i + 1], 0), CartonEdgeItem::EdgeCut, true);
        d.AddEdge(QLineF(x[i + 1], h, x[i], h), CartonEdgeItem::EdgeCut, true);
    }
    // Left side upwards, right side downwards: with the top drawn to the right and the bottom to
    // the left, the whole outline runs round in one direction.
    d.AddEdge(QLineF(x.first(), h, x.first(), 0), CartonEdgeItem::EdgeCut, true);
    d.AddEdge(QLineF(x.last(), 0, x.last(), h), CartonEdgeItem::EdgeCut, true);
    QVector<CartonEdgeItem*> folds;
    // The first and last x are the sides, so the loop leaves them out. Two x values give one panel
    // and an empty list of folds.
    for (int i = 1; i + 1 < x.size(); ++i)
        folds.append(d.AddEdge(QLineF(x[i], 0, x[i], h), CartonEdgeItem::EdgeFold));
    return folds;
}

/// A closed loop of four lines, counter-clockwise on screen (y down) unless clockwise is set.
QVector<CartonEdgeItem*> GenLoop(GenerationDialog& d, const QRectF& r, int type, bool clockwise = false)
{
    // Starting down the left side makes the loop counter-clockwise on screen. Reversing the
    // corners turns the direction and keeps the shape.
    QVector<QPointF> p{r.topLeft(), r.bottomLeft(), r.bottomRight(), r.topRight()};
    if (clockwise)
        std::reverse(p.begin(), p.end());
    QVector<CartonEdgeItem*> out;
    // The modulo joins the last corner to the first, so the loop is closed with exactly equal end
    // points.
    for (int i = 0; i < 4; ++i)
        out.append(d.AddEdge(QLineF(p[i], p[(i + 1) % 4]), type));
    return out;
}

// FaceArea gives twice the area, hence the halving: the 30 by 30 window comes out as 900.
double GenArea(const DielineFace& face)
{
    return ka::DielineFaceGenerator::FaceArea(face) / 2.0;
}

// The top-level faces that list the edge, and how.
QVector<const DielineEdge*> GenFaceEdgesOf(const QVector<DielineFace>& faces, quint32 id)
{
    // The pointers lead into faces, so the result holds only until faces is generated again.
    // Cut-outs in children are not searched, and a face that lists the edge twice counts twice.
    QVector<const DielineEdge*> out;
    for (const DielineFace& f : faces)
        for (const DielineEdge& e : f.edges)
            if (e.edgeID == id)
                out.append(&e);
    return out;
}

// Titles in the order the messages were shown, so one comparison checks both which questions came
// and their sequence.
QStringList GenMessageTitles()
{
    QStringList out;
    for (const ka::MessageRequest& m : ScriptedPrompts::Instance().Messages())
        out.append(m.title);
    return out;
}

// Keeps the document and the undo stack that the dialogs work on, and makes the drawings once for
// all tests. The drawings' folder is static because SetUpTestSuite runs before any fixture object
// exists.
class CartonTemplateGenerationTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Runs the script once per suite. When it fails the folder name stays empty, which is what
        // the tests check before they skip, and s_failure holds the reason they print.
        s_fixtures = ka::testing::MakeScriptFixtures(
            ka::testing::SourceDir() + QStringLiteral("/tests/carton/dieline_import_fixtures.py"),
            QStringLiteral("carton-generation"), &s_failure);
    }
    void SetUp() override
    {
        // Settings outlive a test, so a builder or board chosen earlier would carry over. Removing
        // the keys lets each test start from the defaults.
        for (const char* key : {"CartonTemple/useLegacy", "CartonTemple/scaleCurvedFaces", "Substrate/lastSelected"})
            ka::AppGlobals::Settings()->remove(QLatin1String(key));
        document = QSharedPointer<ka::Document>::create(false);
        // The program-wide pointer now refers to a member of this fixture. TearDown has to clear
        // it, or it would outlive the stack it points to.
        ka::AppGlobals::SetUndoStack(&stack);
        ka::DielineLayout::ResetCounters();
    }
    void TearDown() override { ka::AppGlobals::SetUndoStack(nullptr); }

    std::unique_ptr<GenerationDialog> Open(bool legacy = false)
    {
        auto d = std::make_unique<GenerationDialog>(document);
        // Set before the first generation, because it decides which builder makes the preview.
        d->useLegacy = legacy;
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }

    /// Millimetres, red cuts and blue folds for the box drawings.
    static void AnswerUnitsAndColours()
    {
        // The answers are used up in the order queued: first the units dialog, then the one for
        // colours. An import that does not ask both would leave an answer behind for the next
        // dialog.
        ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
            auto* combo = dialog.findChild<QComboBox*>();
            combo->setCurrentIndex(combo->findText(QStringLiteral("Millimetres (mm)")));
            dialog.accept();
            return dialog.result();
        });
        ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
            // The colours are chosen by position in the lists, entry 1 for cuts and entry 0 for
            // folds, so this suits drawings whose colours come in that order.
            dialog.findChild<QComboBox*>(QStringLiteral("cutComboBox"))->setCurrentIndex(1);
            dialog.findChild<QComboBox*>(QStringLiteral("foldComboBox"))->setCurrentIndex(0);
            dialog.accept();
            return dialog.result();
        });
    }

    /// The ezdxf tuck-end box read and cleaned up as "Split Lines" leaves it.
    QVector<CartonEdgeItem*> CleanedBox()
    {
        AnswerUnitsAndColours();
        ka::DielineImporter importer(nullptr);
        EXPECT_EQ(importer.Import(s_fixtures + QStringLiteral("/box_clean.dxf")), ka::DielineImporter::Imported);
        // The edges are taken out of the importer, which is a local and gone when this returns.
        QVector<CartonEdgeItem*> edges = importer.TakeEdges();
        ka::DielineLayout layout;
        // Build reworks the list of edges passed to it, and that list is what the caller wants.
        // The layout itself is a local, so the dialog's own layout is not filled this way.
        layout.Build(edges);
        return edges;
    }

    /// A drawing of the fixtures imported, and cleaned up as "Split Lines" leaves it when split.
    QVector<CartonEdgeItem*> Imported(const char* file, bool split)
    {
        AnswerUnitsAndColours();
        ka::DielineImporter importer(nullptr);
        EXPECT_EQ(importer.Import(s_fixtures + QLatin1Char('/') + QLatin1String(file)), ka::DielineImporter::Imported);
        QVector<CartonEdgeItem*> edges = importer.TakeEdges();
        // Without the split the lines are returned as drawn, gaps and all.
        if (split) {
            ka::DielineLayout layout;
            layout.Build(edges);
        }
        return edges;
    }

    /// Areas of shapely's polygonize of the lines, largest first.
    static QVector<double> ShapelyAreas(const QVector<CartonEdgeItem*>& edges)
    {
        const QString path = ka::testing::MakeTempFolder(QStringLiteral("polygonize")) + QStringLiteral("/lines.txt");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QTextStream out(&file);
        // Seventeen significant digits carry a double through text unchanged. With fewer, end
        // points that meet exactly might no longer do so for polygonize.
        out.setRealNumberPrecision(17);
        for (const CartonEdgeItem* e : edges)
            for (const QLineF& l : e->edgeLines)
                out << l.x1() << ' ' << l.y1() << ' ' << l.x2() << ' ' << l.y2() << '\n';
        // The text has to be in the file before the other program opens it.
        out.flush();
        file.close();
        QString output;
        EXPECT_EQ(ka::testing::RunProgram(QStringLiteral("/usr/bin/python3"),
                                          {ka::testing::SourceDir() + QStringLiteral("/tests/carton/polygonize_count.py"),
                                           path, QStringLiteral("--areas")},
                                          &output),
                  0)
            << output.toStdString();
        // The first row is not an area, so reading starts at row 1. The areas are compared by
        // position later, which relies on the script's order, largest first.
        QStringList rows = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVector<double> areas;
        for (int i = 1; i < rows.size(); ++i)
            areas.append(rows[i].toDouble());
        return areas;
    }

    // Declared before the stack, so it is destroyed after it: members go in reverse order, and the
    // commands on the stack are gone before the document is released.
    QSharedPointer<ka::Document> document;
    QUndoStack stack;
    static QString s_fixtures;
    static QString s_failure;
};

QString CartonTemplateGenerationTest::s_fixtures;
QString CartonTemplateGenerationTest::s_failure;

// The cleaned box gives one face per panel, as shapely's polygonize finds them; each fold joins
// two faces with its angle, crush folds marked.
TEST_F(CartonTemplateGenerationTest, TuckEndBoxGivesOneFacePerPanel)
{
    if (s_fixtures.isEmpty())
        GTEST_SKIP() << "python3 with ezdxf and shapely is needed: " << s_failure.toStdString();
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "curved");
        auto d = Open(legacy);
        d->Take(CleanedBox());
        // The expected areas come from the same lines the dialog is about to walk, worked out by a
        // separate library, so no panel sizes have to be written down here.
        const QVector<double> expected = ShapelyAreas(d->qgdata);
        int n = 0;
        CartonEdgeItem* crush = nullptr;
        for (CartonEdgeItem* e : d->qgdata) {
            if (e->edgeType != CartonEdgeItem::EdgeFold)
                continue;
            // The folds get 10, 15, 20 degrees and so on. As no two are equal, an angle that ended
            // up on the wrong fold would show in the comparison below.
            e->foldAngle = float(10 + 5 * n++);
            crush = e;
        }
        ASSERT_NE(crush, nullptr);
        // After the loop crush is the last fold found. It is retyped here, with its angle kept, so
        // that one fold differs from the rest in foldType.
        crush->edgeType = CartonEdgeItem::EdgeCrushFold;
        d->Form().updateButton->setEnabled(true);
        d->Form().updateButton->click();
        EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << GenMessageTitles().join(", ").toStdString();

        ASSERT_TRUE(d->validGeneration);
        ASSERT_EQ(d->faces.size(), expected.size());
        QVector<double> areas;
        for (const DielineFace& f : d->faces) {
            areas.append(GenArea(f));
            EXPECT_TRUE(f.children.isEmpty());
        }
        // The walk finds faces in its own order, so both lists are compared largest first. The
        // tolerance is a thousandth of each area, 6 for a panel of 6000.
        std::sort(areas.begin(), areas.end(), std::greater<double>());
        for (int i = 0; i < areas.size(); ++i)
            EXPECT_NEAR(areas[i], expected[i], expected[i] * 1e-3) << i;
        // The id equals the place in the list; other tests index faces by faceID.
        for (int i = 0; i < d->faces.size(); ++i)
            EXPECT_EQ(d->faces[i].faceID, quint32(i));
        for (const CartonEdgeItem* e : d->qgdata) {
            const QVector<const DielineEdge*> listed = GenFaceEdgesOf(d->faces, e->iD);
            if (e->edgeType == CartonEdgeItem::EdgeCut) {
                EXPECT_EQ(listed.size(), 1) << "cut " << e->iD;
                continue;
            }
            // A fold separates two panels, so it has to appear in two faces, while a cut borders
            // one. Both entries must carry the fold's own angle and type, whichever face they sit
            // in.
            ASSERT_EQ(listed.size(), 2) << "fold " << e->iD;
            for (const DielineEdge* l : listed) {
                EXPECT_EQ(l->type, DielineEdge::Fold);
                EXPECT_EQ(l->foldAngle, e->foldAngle);
                EXPECT_EQ(l->foldType, e == crush ? 1 : 0);
                EXPECT_EQ(l->points.size(), 2);
            }
        }
        EXPECT_EQ(d->faceItems.size(), d->faces.size());
        EXPECT_EQ(d->Scene()->Faces().size(), d->faces.size());
        EXPECT_FALSE(d->m_model->meshes.isEmpty());
        // The model type records which builder ran: 3 for the legacy one, 4 for the curved one.
        EXPECT_EQ(int(d->m_model->metadata.modelType), legacy ? 3 : 4);
        if (legacy) {
            EXPECT_FALSE(d->legacyFoldIds.isEmpty());
        }
        // The walk leaves the edges it went along selected.
        EXPECT_EQ(d->selectedEdges.size(), d->qgdata.size());
        // Another board builds the carton again.
        d->m_model->meshes.clear();
        // The meshes were emptied by hand just before, so finding some afterwards shows that
        // choosing a board really built the carton again.
        d->ApplySelectedSubstrate();
        EXPECT_FALSE(d->m_model->meshes.isEmpty());
        EXPECT_TRUE(d->validGeneration);
        ScriptedPrompts::Instance().Reset();
    }
}

TEST_F(CartonTemplateGenerationTest, CutOutsAreStoredRegroupedOrReported)
{
    struct Case
    {
        const char* name;
        QVector<QRectF> windows;
        bool outside;
    };
    const QVector<Case> cases{
        {"one window", {QRectF(10, 10, 30, 30)}, false},
        {"two windows, the smaller first", {QRectF(50, 10, 10, 10), QRectF(10, 10, 30, 30)}, false},
        {"a loop outside every face", {QRectF(300, 0, 20, 20)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Open();
        // Two panels of 100 by 50 side by side. Both window cases lie in the left one, while the
        // loop at x 300 is beyond the right edge at 200.
        GenPanels(*d, {0, 100, 200}, 50);
        QVector<CartonEdgeItem*> first;
        for (const QRectF& w : c.windows) {
            const QVector<CartonEdgeItem*> loop = GenLoop(*d, w, CartonEdgeItem::EdgeCut);
            // Remembers the first loop, whose first line is the one the error marker is expected
            // to point at.
            if (first.isEmpty())
                first = loop;
        }
        if (c.outside)
            ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
        // The loop outside raises a question during this call, so the answer had to be queued
        // before it.
        d->UpdateModel();
        if (c.outside) {
            ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
            const ka::MessageRequest& m = ScriptedPrompts::Instance().Messages().first();
            EXPECT_EQ(m.title, QStringLiteral("Face Creation Error"));
            EXPECT_TRUE(m.text.startsWith(QStringLiteral("The model generator found a face that appeared to be a "
                                                         "cut-out but was not contained within another face.")));
            EXPECT_TRUE(m.text.endsWith(QStringLiteral("Would you like to continue? ")));
            EXPECT_FALSE(d->validGeneration);
            ASSERT_EQ(d->errorItems.size(), 1);
            EXPECT_EQ(d->errorItems.first()->edge, first.first());
            EXPECT_EQ(d->errorItems.first()->severity, int(ka::CartonError::Advisory));
            // Clears messages and answers before the next case, since continue skips the rest of
            // the loop.
            ScriptedPrompts::Instance().Reset();
            continue;
        }
        EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << GenMessageTitles().join(", ").toStdString();
        ASSERT_TRUE(d->validGeneration);
        ASSERT_EQ(d->faces.size(), 2);
        // The walk may number the panels either way round, so the holder is found by its children.
        // If neither face had any, this would pick faces[1] and the size check below would stop
        // the test.
        const DielineFace& holder = d->faces[0].children.isEmpty() ? d->faces[1] : d->faces[0];
        ASSERT_EQ(holder.children.size(), c.windows.size());
        // With two faces and ids equal to positions, the other face is 1 when the holder is 0, and
        // 0 otherwise.
        EXPECT_TRUE(d->faces[holder.faceID == 0 ? 1 : 0].children.isEmpty());
        // Ids from 2 (above the two faces), the larger window first.
        for (int i = 0; i < holder.children.size(); ++i)
            EXPECT_EQ(holder.children[i].faceID, quint32(2 + i));
        // Ordered by size and not by drawing order: in the second case the 10 by 10 window was
        // drawn first, yet the 30 by 30 one has to be child 0 with id 2.
        EXPECT_NEAR(GenArea(holder.children[0]), 900.0, 1e-3);
        int cutoutItems = 0;
        // Each cut-out also gets an item of its own in the scene, flagged as such, next to the
        // items of the panels.
        for (const ka::CartonFace* item : d->faceItems)
            cutoutItems += item->cutout ? 1 : 0;
        EXPECT_EQ(cutoutItems, c.windows.size());
    }
}

TEST_F(CartonTemplateGenerationTest, ChecksBeforeAGeneration)
{
    // A fold of two lines at an angle is refused and marked.
    {
        auto d = Open();
        GenPanels(*d, {0, 100}, 50);
        auto* bent = new CartonEdgeItem(0);
        bent->edgeType = CartonEdgeItem::EdgeFold;
        // The second line moves 5 sideways over 25 down, about 11 degrees off the first. That is
        // too much for a straight fold, so the generation stops.
        bent->SetEdgeLines({QLineF(50, 0, 50, 25), QLineF(50, 25, 55, 50)});
        d->Take({bent});
        d->on_updateButton_clicked();
        EXPECT_EQ(GenMessageTitles(), QStringList{QStringLiteral("Fold Warning")});
        ASSERT_EQ(d->errorItems.size(), 1);
        EXPECT_EQ(d->errorItems.first()->edge, bent);
        EXPECT_EQ(d->errorItems.first()->severity, int(ka::CartonError::Advisory));
        EXPECT_FALSE(d->validGeneration);
        ScriptedPrompts::Instance().Reset();
    }
    // Folds of co-linear lines become one line; a curved fold of 11 lines stays.
    {
        auto d = Open();
        auto* straight = new CartonEdgeItem(0);
        straight->edgeType = CartonEdgeItem::EdgeFold;
        // The middle points stray by at most 0.2 over a length of 30. That still counts as
        // straight, and the result runs from the first start to the last end.
        straight->SetEdgeLines({QLineF(0, 0, 0, 10), QLineF(0, 10, 0.2, 20), QLineF(0.2, 20, 0, 30)});
        QVector<QLineF> zigzag, tenStraight;
        // The ends alternate between y 0 and 5: (0, 0) to (10, 5), then (10, 5) to (20, 0), and so
        // on for 11 lines, nowhere near co-linear.
        for (int i = 0; i < 11; ++i)
            zigzag.append(QLineF(10 * i, (i % 2) * 5, 10 * (i + 1), ((i + 1) % 2) * 5));
        for (int i = 0; i < 10; ++i)
            tenStraight.append(QLineF(0, 100 + i, 0, 101 + i));
        auto* curved = new CartonEdgeItem(0);
        curved->edgeType = CartonEdgeItem::EdgeCurvedFold;
        curved->SetEdgeLines(zigzag);
        auto* ten = new CartonEdgeItem(0);
        ten->edgeType = CartonEdgeItem::EdgeCurvedCrushFold;
        ten->SetEdgeLines(tenStraight);
        d->Take({straight, curved, ten});
        // One call handles all three. The ten lines from y 100 to 110 are merged although their
        // type is a curved one, so the type alone does not protect a fold.
        EXPECT_TRUE(d->StraightenFolds());
        EXPECT_EQ(straight->edgeLines, QVector<QLineF>{QLineF(0, 0, 0, 30)});
        EXPECT_EQ(curved->edgeLines, zigzag);
        EXPECT_EQ(ten->edgeLines, QVector<QLineF>{QLineF(0, 100, 0, 110)});
    }
    // No folds: the question, then one face 0 whichever way the loop is drawn.
    for (const bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
        auto d = Open();
        GenLoop(*d, QRectF(0, 0, 80, 40), CartonEdgeItem::EdgeCut, clockwise);
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
        d->UpdateModel();
        EXPECT_EQ(GenMessageTitles(), QStringList{QStringLiteral("Folding Warning")});
        EXPECT_TRUE(ScriptedPrompts::Instance().Messages().first().text.startsWith(
            QStringLiteral("No Folds have been specified in this dieline")));
        ASSERT_EQ(d->faces.size(), 1);
        EXPECT_EQ(d->faces[0].faceID, 0u);
        // All four lines belong to the one face, drawn either way round, and the face gets id 0 as
        // the first and only one.
        EXPECT_EQ(d->faces[0].edges.size(), 4);
        EXPECT_TRUE(d->validGeneration);
        ScriptedPrompts::Instance().Reset();
    }
    // No cuts or folds at all.
    {
        auto d = Open();
        GenLoop(*d, QRectF(0, 0, 80, 40), CartonEdgeItem::EdgeNone);
        // Two answers, because going on without folds leads to a second message: with no cuts
        // either there is nothing to build.
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        d->UpdateModel();
        EXPECT_EQ(GenMessageTitles(), (QStringList{QStringLiteral("Folding Warning"), QStringLiteral("Folding Warning")}));
        EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().text,
                  QStringLiteral("No Cuts or Folds have been specified in this dieline, so a model cannot be generated"));
        EXPECT_TRUE(d->faces.isEmpty());
        EXPECT_FALSE(d->validGeneration);
        ScriptedPrompts::Instance().Reset();
    }
    // A cut from outline to outline splits the layout: a critical marker and a question.
    {
        auto d = Open();
        // GenPanels returns the single fold at x 50; turning it into a cut separates the two
        // halves.
        GenPanels(*d, {0, 50, 100}, 50)[0]->edgeType = CartonEdgeItem::EdgeCut;
        // The corners go round the outline, so neighbours in the list are joined by the ring
        // below. Places 1 and 4 are the two ends of the line at x 50.
        const QVector<QPointF> at{{0, 0}, {50, 0}, {100, 0}, {100, 50}, {50, 50}, {0, 50}};
        for (int i = 0; i < at.size(); ++i) {
            auto* v = new ka::LayoutVertex;
            v->pos = at[i];
            v->id = i + 1;
            d->layout.layoutVertices.append(v);
        }
        // Links a segment both ways, into its two vertices and from them back to it, as the check
        // walks from one to the other. The vertices have to be in the layout already, since they
        // are looked up by index.
        auto segment = [&](int a, int b, int kind) {
            auto* s = new ka::LayoutSegment;
            s->line = QLineF(at[a], at[b]);
            s->id = d->layout.layoutSegments.size() + 1;
            s->lineKind = kind;
            s->holders = {d->layout.layoutVertices[a], d->layout.layoutVertices[b]};
            d->layout.layoutVertices[a]->segments.append(s);
            d->layout.layoutVertices[b]->segments.append(s);
            d->layout.layoutSegments.append(s);
            return s;
        };
        // Six outer segments close the ring, from the last corner back to the first. The cut from
        // 1 to 4 is then the only inner one, and both its ends lie on the outline.
        for (int i = 0; i < 6; ++i)
            segment(i, (i + 1) % 6, ka::LayoutSegment::KindOuter);
        ka::LayoutSegment* split = segment(1, 4, ka::LayoutSegment::KindCut);
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
        d->on_updateButton_clicked();
        EXPECT_EQ(GenMessageTitles(), QStringList{QStringLiteral("Generation Errors Occurred")});
        ASSERT_EQ(d->errorItems.size(), 1);
        EXPECT_EQ(d->errorItems.first()->segment, split);
        // The marker sits at the end the cut was drawn from, (50, 0).
        EXPECT_EQ(d->errorItems.first()->vertex, d->layout.layoutVertices[1]);
        EXPECT_EQ(d->errorItems.first()->severity, int(ka::CartonError::Critical));
        EXPECT_EQ(d->Scene()->Errors().size(), 1);
        // Answering No stops before the walk, so no face is made.
        EXPECT_TRUE(d->faces.isEmpty());
        ScriptedPrompts::Instance().Reset();
    }
}

// "Add Carton Template": one macro on the program's stack, the model and then its artwork label.
TEST_F(CartonTemplateGenerationTest, AddPushesOneMacroOfModelAndLabel)
{
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "curved");
        // The stack belongs to the fixture and would keep the first pass's command, here undone
        // but still counted, so it is emptied for each builder.
        stack.clear();
        auto d = Open(legacy);
        // All lines in (0, 0)-(100, 50).
        GenPanels(*d, {0, 50, 100}, 50)[0]->foldAngle = 90.0f;
        d->UpdateModel();
        ASSERT_TRUE(d->validGeneration);
        d->Form().addModelButton->setEnabled(true);
        // Copied before the click, because the checks below compare the added model with the state
        // it had as a preview.
        const QMatrix4x4 root = d->m_model->nodes[d->m_model->rootNode].transformation;
        const ka::AABoundingBox built = d->m_model->BoundingBox();
        ASSERT_TRUE(built.valid);
        d->Form().addModelButton->click();
        EXPECT_EQ(d->result(), int(QDialog::Accepted));
        EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << GenMessageTitles().join(", ").toStdString();

        ASSERT_EQ(stack.count(), 1);
        const QUndoCommand* macro = stack.command(0);
        EXPECT_EQ(macro->text(), QStringLiteral("Add Carton Template"));
        // Model first, then label: one undo takes both away together.
        ASSERT_EQ(macro->childCount(), 2);
        EXPECT_EQ(macro->child(0)->text(), QStringLiteral("Add Model"));
        EXPECT_EQ(macro->child(1)->text(), QStringLiteral("Add Label"));

        ASSERT_EQ(document->models.size(), 1);
        const ka::Model& added = document->models[0];
        EXPECT_EQ(int(added.metadata.modelType), legacy ? 3 : 4);
        EXPECT_EQ(added.metadata.name, QStringLiteral("Carton Template"));
        // Added to the empty scene the carton stands on the floor: the legacy one lifted as
        // built, the curved one centred across and in depth.
        const ka::AABoundingBox box = added.BoundingBox();
        ASSERT_TRUE(box.valid);
        // Up is y in the scene, so standing on the floor means a lowest point at y 0.
        EXPECT_NEAR(box.minima.y(), 0.0f, 1e-3f);
        if (legacy) {
            // The lift is multiplied from the left and so acts after the root's own
            // transformation, moving the carton straight up in the scene without touching how it
            // is turned.
            QMatrix4x4 lifted;
            lifted.translate(0.0f, -built.minima.y(), 0.0f);
            EXPECT_EQ(added.nodes[added.rootNode].transformation, lifted * root);
        } else {
            EXPECT_NEAR(box.Centre().x(), 0.0f, 1e-3f);
            EXPECT_NEAR(box.Centre().z(), 0.0f, 1e-3f);
        }
        ASSERT_EQ(added.labels.size(), 1);
        const ka::Label& label = added.labels[0];
        EXPECT_EQ(label.name, QStringLiteral("Carton Artwork"));
        EXPECT_EQ(label.flags, 9);
        EXPECT_NEAR(label.width, 100.0f, 1e-3f);
        EXPECT_NEAR(label.height, 50.0f, 1e-3f);
        EXPECT_EQ(label.gapJumpingDistance, 10.0f);
        // Four numbers per edge, x and y of both ends. That count holds because GenPanels makes
        // edges of one line each: seven edges, 28 numbers.
        ASSERT_EQ(label.cartonGuides.size(), 4 * d->qgdata.size());
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (int i = 0; i < label.cartonGuides.size(); i += 2) {
            minX = std::min(minX, label.cartonGuides[i]);
            maxX = std::max(maxX, label.cartonGuides[i]);
            minY = std::min(minY, label.cartonGuides[i + 1]);
            maxY = std::max(maxY, label.cartonGuides[i + 1]);
        }
        // The drawing of 100 by 50 is centred on the label: x becomes x - 50 and y becomes 25 - y,
        // which gives the ranges -50..50 and -25..25.
        EXPECT_EQ(QVector<float>({minX, maxX, minY, maxY}), QVector<float>({-50, 50, -25, 25}));
        // The first line runs along y = 0 (the top as drawn): y up, it lies at +25.
        EXPECT_EQ(label.cartonGuides.mid(0, 4), QVector<float>({-50, 25, 0, 25}));
        // Counts the nodes that show label 0. At least one is needed, or the artwork would have
        // nothing to appear on.
        int artwork = 0;
        for (const ka::Node& node : added.nodes)
            artwork += node.baseArtworkIndex == 0 ? 1 : 0;
        EXPECT_GT(artwork, 0);

        stack.undo();
        EXPECT_TRUE(document->models.isEmpty());
    }
}

// Add never puts a preview of an earlier die-line into the project.
TEST_F(CartonTemplateGenerationTest, AddAfterAStoppedGenerationAddsNothing)
{
    // Both answers to the second question have to leave the project alone; they differ in whether
    // the dialog stays open.
    for (const int answer : {int(ka::PromptButton::No), int(ka::PromptButton::Yes)}) {
        auto d = Open();
        GenPanels(*d, {0, 50, 100}, 50);
        d->UpdateModel();
        ASSERT_TRUE(d->validGeneration);
        // An edit, then a generation stopped at the split question.
        d->validGeneration = false;
        // With the generation invalid, Add generates first, and this flag makes that generation
        // stop at its first question. The preview made above is still in m_model at that point.
        d->hasBeenSplit = false;
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
        ScriptedPrompts::Instance().AnswerMessage(answer);
        d->Form().addModelButton->setEnabled(true);
        d->Form().addModelButton->click();
        EXPECT_EQ(GenMessageTitles(), (QStringList{QStringLiteral("Split Warning"), QStringLiteral("Model Creation Error")}));
        EXPECT_TRUE(document->models.isEmpty());
        EXPECT_EQ(stack.count(), 0);
        // No keeps the dialog open to go on working, Yes closes it. The result is Rejected either
        // way, so visibility is what tells the two apart.
        EXPECT_EQ(d->isVisible(), answer == ka::PromptButton::No);
        EXPECT_EQ(d->result(), int(QDialog::Rejected));
        ScriptedPrompts::Instance().Reset();
    }
}

TEST_F(CartonTemplateGenerationTest, FoldAngleFieldTurnsTheSelectedAndLinkedFolds)
{
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "curved");
        auto d = Open(legacy);
        // Five x values give four panels and three folds: two for the shared and linked changes,
        // and a third to show that other folds stay as they are.
        const QVector<CartonEdgeItem*> folds = GenPanels(*d, {0, 50, 100, 150, 200}, 50);
        d->UpdateModel();
        ASSERT_TRUE(d->validGeneration);
        QDoubleSpinBox* field = d->Form().foldAngleSpinBox;
        field->setEnabled(true);
        // Reads the angle from the built model and not from the edge, to see that the preview
        // followed. It looks in the place of the builder the pass began with, so it no longer fits
        // once useLegacy is switched at the end.
        const auto modelAngle = [&](const CartonEdgeItem* e) {
            if (!legacy)
                return ka::FoldAngleForEdge(*d->m_model, int(e->iD));
            for (const ka::CartonFoldEntry& entry : ka::CartonFoldEntries(*d->m_model))
                if (entry.edgeID == int(e->iD))
                    return entry.angle;
            // No fold can have this angle, so an edge missing from the model fails the comparison.
            return -999.0f;
        };

        // Stepping up from "Multi" with two folds selected starts them at 0.
        d->Select(folds.mid(0, 2));
        d->mixedFoldAngles = true;
        // Puts the field at -181, where it stands for several different angles, without the dialog
        // noticing. Unblocked, the change would be taken as an entry and set to -180, as the next
        // step shows.
        QSignalBlocker block(field);
        field->setValue(-181.0);
        block.unblock();
        field->stepUp();
        EXPECT_EQ(field->value(), 0.0);
        EXPECT_FALSE(d->mixedFoldAngles);
        EXPECT_EQ(folds[0]->foldAngle, 0.0f);
        EXPECT_EQ(folds[1]->foldAngle, 0.0f);

        // Below -180 with one fold: -180, and the preview follows at once.
        d->Select({folds[2]});
        field->setValue(-181.0);
        EXPECT_EQ(field->value(), -180.0);
        EXPECT_EQ(folds[2]->foldAngle, -180.0f);
        EXPECT_EQ(modelAngle(folds[2]), -180.0f);
        // A new angle updates the preview but leaves the generation marked as out of date.
        EXPECT_FALSE(d->validGeneration);

        // A linked fold turns every fold of its set.
        folds[0]->linkFold = true;
        // The set holds the indices of both folds, the selected one included. Only folds[0] is
        // selected, and folds[1] has to follow although its own linkFold is not set.
        folds[0]->linkEdges = {int(folds[0]->index), int(folds[1]->index)};
        d->Select({folds[0]});
        field->setValue(45.0);
        EXPECT_EQ(folds[0]->foldAngle, 45.0f);
        EXPECT_EQ(folds[1]->foldAngle, 45.0f);
        EXPECT_EQ(modelAngle(folds[0]), 45.0f);
        EXPECT_EQ(modelAngle(folds[1]), 45.0f);
        EXPECT_EQ(modelAngle(folds[2]), -180.0f);
        // An edge the builder has no fold for turns nothing.
        d->ApplyLegacyFoldAngle(0xFFFFFFu, 77.0f);
        for (const CartonEdgeItem* f : folds)
            EXPECT_NE(modelAngle(f), 77.0f);

        // The other builder's preview is made again first, with the new angle.
        d->useLegacy = !legacy;
        // The preview is still the one of the first builder here. Setting the angle has to notice
        // that and build anew, which the changed model type shows.
        d->Select({folds[2]});
        field->setValue(30.0);
        EXPECT_EQ(int(d->m_model->metadata.modelType), legacy ? 4 : 3);
        EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << GenMessageTitles().join(", ").toStdString();
    }
}

// A cross net whose outline is open at the two outer corners of one side: that side makes no
// face, and its lines are shown and asked about before anything is built. Gaps the clean-up joins
// change nothing, and a drawing that was never split gives no face of the whole blank.
TEST_F(CartonTemplateGenerationTest, LinesInNoFaceAreShownAndAskedAbout)
{
    if (s_fixtures.isEmpty())
        GTEST_SKIP() << "python3 with ezdxf and shapely is needed: " << s_failure.toStdString();
    auto& prompts = ScriptedPrompts::Instance();
    // Drawn from x -80 to 130 and y -80 to 140, mirrored and centred by the import: the right side
    // lies beyond the fold at x = 25, its open corners at (105, 0) and (105, 30).
    const QPointF gapEnds[] = {{102, 0}, {105, 0}, {102, 30}, {105, 30}};
    // The number is the place among the custom buttons listed below: 0 is Continue, 1 is Cancel.
    for (const int answer : {1, 0}) {
        SCOPED_TRACE(answer == 0 ? "Continue" : "Cancel");
        prompts.Reset();
        auto d = Open();
        d->resize(1200, 800);
        d->Take(Imported("cross_gap3.dxf", true));
        int sideLines = 0;
        for (const CartonEdgeItem* e : d->qgdata) {
            // Counts the lines that begin at or beyond the fold at x 25 and reach past it. The
            // fold itself has both ends at 25 and drops out through the second limit; the 0.001
            // leaves room for rounding at the first.
            const double left = std::min(e->StartPoint().x(), e->EndPoint().x());
            const double right = std::max(e->StartPoint().x(), e->EndPoint().x());
            sideLines += left > 25.0 - 1e-3 && right > 25.5 ? 1 : 0;
        }
        ASSERT_GT(sideLines, 0);
        prompts.AnswerMessage(answer);
        d->Form().updateButton->setEnabled(true);
        d->Form().updateButton->click();
        ASSERT_EQ(prompts.Messages().size(), 1) << GenMessageTitles().join(", ").toStdString();
        const ka::MessageRequest& asked = prompts.Messages().first();
        EXPECT_EQ(asked.text, QStringLiteral("%1 lines are not part of any face").arg(sideLines));
        EXPECT_EQ(asked.customButtons, (QStringList{QStringLiteral("Continue"), QStringLiteral("Cancel")}));
        EXPECT_EQ(d->errorItems.size(), sideLines);
        EXPECT_EQ(d->Scene()->Errors().size(), sideLines);
        for (const QPointF& end : gapEnds) {
            // Both ends of each 3 unit gap must lie under some marker. The rectangles are widened
            // by 0.01, so that an end on the border is not lost to rounding.
            EXPECT_TRUE(std::any_of(d->errorItems.cbegin(), d->errorItems.cend(), [&](const ka::CartonError* m) {
                return m->rect().adjusted(-0.01, -0.01, 0.01, 0.01).contains(end);
            })) << end.x() << ", " << end.y();
        }
        if (answer == 1) {
            d->Form().fitToViewButton->click();
            QApplication::processEvents();
            ka::testing::KeepScreenshot(*d, QStringLiteral("carton-template-lines-outside-faces.png"));
        }
        // Continue builds the five panels that close and leaves the open side out. Cancel leaves
        // nothing behind: no faces, no valid generation and no meshes.
        EXPECT_EQ(d->faces.size(), answer == 0 ? 5 : 0);
        EXPECT_EQ(d->validGeneration, answer == 0);
        EXPECT_EQ(d->m_model->meshes.isEmpty(), answer != 0);
    }

    {
        // Joined by the clean-up: the whole box, nothing asked.
        prompts.Reset();
        auto d = Open();
        d->Take(Imported("cross_gap05.dxf", true));
        d->Form().updateButton->setEnabled(true);
        d->Form().updateButton->click();
        EXPECT_TRUE(prompts.Messages().isEmpty()) << GenMessageTitles().join(", ").toStdString();
        EXPECT_TRUE(d->validGeneration);
        // The sixth face is the side that the wider gap kept open above.
        EXPECT_EQ(d->faces.size(), 6);
    }
    {
        // Never split: the walk gets out through the open side, and that loop round the blank
        // (210 by 220) is no face.
        prompts.Reset();
        auto d = Open();
        d->Take(Imported("cross_gap3.dxf", false));
        // Take has just set the flag to true, so it has to be turned off after it for the question
        // about splitting to come.
        d->hasBeenSplit = false;
        prompts.AnswerMessage(ka::PromptButton::Yes); // the question about splitting
        prompts.AnswerMessage(0);                     // Continue without the lines left out
        prompts.AnswerMessage(ka::PromptButton::Ok);  // what the builder makes of such faces
        d->Form().updateButton->setEnabled(true);
        d->Form().updateButton->click();
        // Two messages are certain, the third depends on whether the builder objects to the faces
        // it gets. Its answer is queued in any case.
        ASSERT_GE(prompts.Messages().size(), 2) << GenMessageTitles().join(", ").toStdString();
        EXPECT_EQ(prompts.Messages()[1].title, QStringLiteral("Face Creation Warning"));
        ASSERT_FALSE(d->faceItems.isEmpty());
        for (const ka::CartonFace* face : d->faceItems) {
            // The loop round the whole blank would measure 210 by 220 and fail both limits, while
            // a real panel stays well below 150 in each direction.
            const QRectF r = face->path().boundingRect();
            EXPECT_TRUE(r.width() < 150.0 && r.height() < 150.0) << r.width() << " x " << r.height();
        }
    }
}

// The whole road in the dialog: import, Split Lines, Generate Model, Add; one undo on the program's
// stack gives back the project as it was saved before.
TEST_F(CartonTemplateGenerationTest, ImportSplitGenerateAddAndUndo)
{
    if (s_fixtures.isEmpty())
        GTEST_SKIP() << "python3 with ezdxf and shapely is needed: " << s_failure.toStdString();
    // Replaced before the dialog is opened, as Open passes on whatever document the fixture holds
    // at that moment.
    document = QSharedPointer<ka::Document>::create(true);
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("carton-project"));
    // Saves under a name of its own each time and returns the bytes, so that states of the project
    // can be compared exactly, whatever they contain.
    const auto saved = [&](const QString& name) {
        const QString path = folder + QLatin1Char('/') + name;
        document->Save(path, true, 4);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    const QByteArray before = saved(QStringLiteral("before.zun"));

    auto d = Open();
    d->resize(1400, 900);
    // The file comes first, then units and colours, the order in which the import asks for them.
    ScriptedPrompts::Instance().AnswerFiles({s_fixtures + QStringLiteral("/box_clean.dxf")});
    AnswerUnitsAndColours();
    d->Form().importButton->click();
    ASSERT_FALSE(d->qgdata.isEmpty());
    d->Form().splitButton->click();
    // Here the button itself has to set the flag; the other tests get it from Take.
    ASSERT_TRUE(d->hasBeenSplit);
    // Every panel folds up by a right angle, the tuck flaps further.
    for (CartonEdgeItem* e : d->qgdata)
        if (e->edgeType == CartonEdgeItem::EdgeFold)
            e->foldAngle = 90.0f;
    d->Form().updateButton->click();
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << GenMessageTitles().join(", ").toStdString();
    ASSERT_TRUE(d->validGeneration);
    EXPECT_EQ(d->faces.size(), 13);
    EXPECT_EQ(int(d->m_model->metadata.modelType), 4);
    EXPECT_TRUE(d->Form().statusLabel->text().isEmpty());
    // The body folds into a 60 by 100 by 40 box.
    const ka::AABoundingBox folded = d->m_model->BoundingBox();
    // The folded size shows that the angles turned the panels the right way: a blank left flat
    // would have next to no depth. One millimetre of room allows for the board's thickness.
    EXPECT_NEAR(folded.maxima.x() - folded.minima.x(), 60.0f, 1.0f);
    EXPECT_NEAR(folded.maxima.y() - folded.minima.y(), 100.0f, 1.0f);
    EXPECT_NEAR(folded.maxima.z() - folded.minima.z(), 40.0f, 1.0f);
    // Turned a little with the mouse, as a user looks at it.
    QWidget* preview = d->m_preview;
    const QPoint centre = preview->rect().center();
    // Sends the event straight to the preview widget, so the result does not depend on where the
    // real pointer is.
    auto mouse = [&](QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, preview->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(preview, &event);
    };
    mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton);
    // Ten steps of (8, 5) add up to (80, 50), which is where the release below takes place.
    for (int i = 1; i <= 10; ++i)
        mouse(QEvent::MouseMove, centre + QPoint(8 * i, 5 * i), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, centre + QPoint(80, 50), Qt::NoButton);
    QTest::qWait(200);
    ka::testing::KeepScreenshot(*d, QStringLiteral("carton-template-folded.png"));

    d->Form().addModelButton->click();
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    ASSERT_EQ(document->models.size(), 1);
    EXPECT_EQ(document->models[0].labels.size(), 1);
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), QStringLiteral("Add Carton Template"));
    // The added project must differ in its bytes, or the equality after the undo would prove
    // nothing.
    EXPECT_NE(saved(QStringLiteral("added.zun")), before);
    stack.undo();
    EXPECT_TRUE(document->models.isEmpty());
    EXPECT_EQ(saved(QStringLiteral("undone.zun")), before);
    // The redo has to bring back model and label together, as they are one macro.
    stack.redo();
    ASSERT_EQ(document->models.size(), 1);
    EXPECT_EQ(document->models[0].labels.size(), 1);
}

} // namespace

// Rounded corners (4 mm arcs on the dust flaps' and tucks' outer corners), from a DXF's arcs and
// from a CF2 file's arc records: the die-line still traces into one face per panel and folds.
TEST_F(CartonTemplateGenerationTest, FilletedFlapsTraceAndFold)
{
    if (s_fixtures.isEmpty())
        GTEST_SKIP() << "python3 with ezdxf and shapely is needed: " << s_failure.toStdString();
    // The box without rounded corners sets the number of panels to expect, so the test compares
    // the drawings with each other and holds no count of its own.
    auto clean = Open(false);
    clean->Take(CleanedBox());
    clean->Form().updateButton->setEnabled(true);
    clean->Form().updateButton->click();
    ASSERT_TRUE(clean->validGeneration);
    const int panels = clean->faces.size();
    ScriptedPrompts::Instance().Reset();

    for (const char* file : {"box_fillet.dxf", "box_fillet_poly.dxf", "box_fillet.cf2"}) {
        for (const bool legacy : {false, true}) {
            SCOPED_TRACE(std::string(file) + (legacy ? " legacy" : " curved"));
            auto d = Open(legacy);
            // The DXF import asks for units and colours, so it goes through Imported, which queues
            // both answers. The CF2 file is imported without any queued, as unused ones would stay
            // in the queue.
            if (QString::fromLatin1(file).endsWith(QLatin1String(".dxf"))) {
                d->Take(Imported(file, true));
            } else {
                ka::DielineImporter importer(nullptr);
                ASSERT_EQ(importer.Import(s_fixtures + QLatin1Char('/') + QLatin1String(file)),
                          ka::DielineImporter::Imported);
                QVector<CartonEdgeItem*> edges = importer.TakeEdges();
                ka::DielineLayout layout;
                layout.Build(edges);
                d->Take(edges);
            }
            for (CartonEdgeItem* e : d->qgdata)
                if (e->edgeType == CartonEdgeItem::EdgeFold)
                    e->foldAngle = 90.0f;
            d->Form().updateButton->setEnabled(true);
            d->Form().updateButton->click();
            EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << GenMessageTitles().join(", ").toStdString();
            for (const auto& m : ScriptedPrompts::Instance().Messages())
                ADD_FAILURE() << m.text.toStdString();
            EXPECT_TRUE(d->validGeneration);
            // The arcs add lines to the outline but no faces, so the number has to match the box
            // with square corners.
            EXPECT_EQ(d->faces.size(), panels);
            EXPECT_FALSE(d->m_model->meshes.isEmpty());
            ScriptedPrompts::Instance().Reset();
        }
    }
}

// A die-line that cannot fold: a panel crease drawn as a cut leaves panels joined to nothing. The
// error marks the lines and never shows where in the program's source it was raised; each failure
// of the builders is put in the user's words, with where it lies and what to do.
TEST_F(CartonTemplateGenerationTest, AnUnfoldableDielineSaysWhatToDo)
{
    if (s_fixtures.isEmpty())
        GTEST_SKIP() << "python3 with ezdxf and shapely is needed: " << s_failure.toStdString();
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "curved");
        auto d = Open(legacy);
        d->Take(CleanedBox());
        // The vertical panel crease farthest along the drawing (between the back and the last side).
        CartonEdgeItem* last = nullptr;
        for (CartonEdgeItem* e : d->qgdata) {
            if (e->edgeType != CartonEdgeItem::EdgeFold || e->edgeLines.isEmpty())
                continue;
            const QLineF& l = e->edgeLines.first();
            // Vertical to within 0.001 and longer than 50, which leaves out the short creases; of
            // those left, the one with the largest x wins.
            if (std::abs(l.x1() - l.x2()) < 1e-3 && std::abs(l.y1() - l.y2()) > 50 &&
                (!last || l.x1() > last->edgeLines.first().x1()))
                last = e;
        }
        ASSERT_NE(last, nullptr);
        // As a cut the line no longer joins its two panels, so those beyond it cannot be reached
        // from the rest of the box.
        last->edgeType = CartonEdgeItem::EdgeCut;
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        d->Form().updateButton->setEnabled(true);
        d->Form().updateButton->click();
        EXPECT_FALSE(d->validGeneration);
        // A reference to the live list, which is why the loop comes before the Reset at the end.
        const auto& messages = ScriptedPrompts::Instance().Messages();
        ASSERT_FALSE(messages.isEmpty());
        for (const auto& m : messages) {
            EXPECT_FALSE(m.text.contains(QStringLiteral(".cpp"))) << m.text.toStdString();
            EXPECT_FALSE(m.text.contains(QStringLiteral("Line: "))) << m.text.toStdString();
        }
        EXPECT_FALSE(d->errorItems.isEmpty()) << "the lines at fault are marked";
        ScriptedPrompts::Instance().Reset();
    }

    // Each failure a builder reports, as the dialog words it: what is wrong, where, what to do.
    auto d = Open(false);
    // The centre is what the text has to name: 40 + 20 / 2 gives x 50, and 60 + 10 / 2 gives y 65.
    const QRectF where(40, 60, 20, 10);
    for (const int code : {int(ka::CartonException::NoFaces), int(ka::CartonException::IncompleteFace),
                           int(ka::CartonException::UnreachedFaces), int(ka::CartonException::DuplicateFace),
                           int(ka::CartonException::BadFold)}) {
        SCOPED_TRACE(code);
        const ka::CartonException e(QStringLiteral("Faces with no parent found"), code, {3}, {7}, where,
                                    "app/src/carton/engine/CartonLegacyBuilder.cpp", 375);
        // The exception carries a technical text, a source path and a line number. None of the
        // three may reach the user, so each is searched for below.
        const QString text = d->GenerationAdvice(e);
        EXPECT_FALSE(text.contains(QStringLiteral(".cpp"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("375"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("no parent"))) << "in the user's words: " << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("press Update again"))) << text.toStdString();
        // Without any face there is no place to point to, so that code is exempt from the check
        // for a position.
        if (code != ka::CartonException::NoFaces)
            EXPECT_TRUE(text.contains(QStringLiteral("x 50.0 mm, y 65.0 mm"))) << text.toStdString();
    }
}

// Boxes of the packs of an OBJ file ("v" lines) and an STL file (text or binary), split at an x between
// the packs: "obj" or "stl", then minima and maxima of the packs left and right of it.
constexpr const char* kSplitBoxesScript = R"(
import struct, sys
obj, stl, split = sys.argv[1], sys.argv[2], float(sys.argv[3])
def boxes(points):
    out = []
    for side in (lambda p: p[0] < split, lambda p: p[0] >= split):
        pts = [p for p in points if side(p)]
        out += [min(p[k] for p in pts) for k in range(3)] + [max(p[k] for p in pts) for k in range(3)]
    return out
verts = [tuple(map(float, l.split()[1:4])) for l in open(obj) if l.startswith('v ')]
data = open(stl, 'rb').read()
corners = []
if data.lstrip().startswith(b'solid') and b'facet' in data[:1024]:
    corners = [tuple(map(float, l.split()[1:4])) for l in data.decode().splitlines() if l.strip().startswith('vertex')]
else:
    for i in range(struct.unpack_from('<I', data, 80)[0]):
        f = struct.unpack_from('<12f', data, 84 + 50 * i)
        corners += [f[3:6], f[6:9], f[9:12]]
print(' '.join('%.3f' % v for v in boxes(verts)))
print(' '.join('%.3f' % v for v in boxes(corners)))
)";

// A tuck-end box added after another stands beside it, and the STL export places each of the two
// where the OBJ export does, turned a quarter about X (y up becomes z up).
TEST_F(CartonTemplateGenerationTest, ASecondCartonStandsBesideTheFirstAndTheStlKeepsTheirPlaces)
{
    if (s_fixtures.isEmpty())
        GTEST_SKIP() << "python3 with ezdxf and shapely is needed: " << s_failure.toStdString();
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "curved");
        // A new document for each builder, so that its first carton meets an empty scene and the
        // second finds exactly one there.
        document = QSharedPointer<ka::Document>::create(true);
        stack.clear();
        for (int pack = 0; pack < 2; ++pack) {
            auto d = Open(legacy);
            d->Take(CleanedBox());
            for (CartonEdgeItem* e : d->qgdata)
                if (e->edgeType == CartonEdgeItem::EdgeFold)
                    e->foldAngle = 90.0f;
            d->Form().updateButton->setEnabled(true);
            d->Form().updateButton->click();
            ASSERT_TRUE(d->validGeneration);
            d->Form().addModelButton->click();
            ASSERT_EQ(d->result(), int(QDialog::Accepted));
        }
        ASSERT_EQ(document->models.size(), 2);
        // The boxes are taken with the frame's node matrices, because they can place a model
        // elsewhere than its own nodes do.
        const ka::Model::Overrides& frame = document->CurrentFrame().nodeMatrices;
        const ka::AABoundingBox first = document->models[0].BoundingBox(frame);
        const ka::AABoundingBox second = document->models[1].BoundingBox(frame);
        ASSERT_TRUE(first.valid && second.valid);
        EXPECT_GT(second.minima.x(), first.maxima.x()) << "the second box starts at x " << second.minima.x()
                                                       << ", inside the first up to " << first.maxima.x();

        const QString folder = ka::testing::MakeTempFolder(QStringLiteral("carton-exports"));
        const QString obj = folder + QStringLiteral("/cartons.obj");
        const QString stl = folder + QStringLiteral("/cartons.stl");
        ASSERT_EQ(document->ExportScene(obj, 1, QIcon(), QSize(-1, -1)), ka::Document::ExportDone);
        ASSERT_EQ(document->ExportStl(stl), ka::Document::ExportDone);
        ka::testing::KeepArtifact(obj);
        ka::testing::KeepArtifact(stl);
        // The middle of the gap between the packs: 30 and 50 would give 40. Should the packs
        // overlap, max keeps the split at the first one's right edge and never to the left of it.
        const float split = 0.5f * (first.maxima.x() + std::max(first.maxima.x(), second.minima.x()));
        QString output;
        ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("/usr/bin/python3"),
                                          {QStringLiteral("-c"), QString::fromLatin1(kSplitBoxesScript), obj, stl,
                                           QString::number(double(split), 'f', 3)},
                                          &output),
                  0)
            << output.toStdString();
        const QStringList rows = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(rows.size(), 2) << output.toStdString();
        const QStringList objBoxes = rows[0].split(QLatin1Char(' '));
        const QStringList stlBoxes = rows[1].split(QLatin1Char(' '));
        // Six numbers per pack, the three minima and then the three maxima, for two packs.
        ASSERT_EQ(objBoxes.size(), 12);
        ASSERT_EQ(stlBoxes.size(), 12);
        for (int pack = 0; pack < 2; ++pack) {
            SCOPED_TRACE(pack);
            const auto o = [&](int i) { return objBoxes[6 * pack + i].toDouble(); };
            const auto s = [&](int i) { return stlBoxes[6 * pack + i].toDouble(); };
            // The OBJ's (x, y, z) is the STL's (x, -z, y).
            const double expected[6] = {o(0), -o(5), o(1), o(3), -o(2), o(4)};
            // Turning z into -z swaps its ends, so the STL's least y is minus the OBJ's greatest
            // z, o(5), and its greatest y is minus o(2). The heights o(1) and o(4) move to z
            // unchanged.
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(s(i), expected[i], 0.01) << "STL " << rows[1].toStdString() << "\nOBJ "
                                                     << rows[0].toStdString();
        }
        // The OBJ boxes are the packs' own in the scene.
        EXPECT_NEAR(objBoxes[0].toDouble(), first.minima.x(), 0.01);
        // Entry 9 is the second pack's greatest x: six numbers for the first pack, then three
        // minima. Together with entry 0 it ties the file's outer ends to the scene's.
        EXPECT_NEAR(objBoxes[9].toDouble(), second.maxima.x(), 0.01);
    }
}
