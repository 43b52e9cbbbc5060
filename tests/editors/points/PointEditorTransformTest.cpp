#include "editors/points/PointEditor.h"

#include "common/AppGlobals.h"
#include "document/Document.h"
#include "editors/points/PointEditorPreview.h"
#include "editors/points/PointTransforms.h"
#include "support/ResourceCost.h"
#include "support/PointEditorTestMeshes.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "templates/TemplateCmdStack.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineF>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>
#include <QUndoStack>

#include <cmath>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

namespace point_editor_transform_test {

using ka::Mesh;
using ka::Model;
using ka::PointEditor;
using ka::PointEditorPreview;
using point_editor_test_meshes::Grid;
using point_editor_test_meshes::ModelOf;

/// Counts the key presses and releases that reach the main window.
class KeyCounter : public QObject
{
public:
    int presses = 0;
    int releases = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        if (event->type() == QEvent::KeyRelease)
            ++releases;
        return QObject::eventFilter(watched, event);
    }
};

class PointEditorTransformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ka::AppGlobals::Settings()->clear();
        ka::testing::ScriptedPrompts::Instance().Reset();
        document = QSharedPointer<ka::Document>::create(true);
        document->AddModel(ModelOf({Grid(10, 1.0f, "First"), Grid(4, 2.0f, "Second")}), &model);
    }

    void TearDown() override
    {
        if (editor && window)
            window->removeDockWidget(editor);
        delete editor;
        window.reset();
    }

    /// The dock docked in a main window, as the program shows it, on the document's two grids.
    PointEditor& Open()
    {
        window = std::make_unique<QMainWindow>();
        window->resize(1300, 950);
        editor = new PointEditor(document, {model, model}, {0, 1}, QStringLiteral("Point Editor"), window.get());
        window->addDockWidget(Qt::LeftDockWidgetArea, editor);
        editor->setFloating(false); // the form opens it floating
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        view().grabFramebuffer();
        window->installEventFilter(&counter);
        return *editor;
    }

    PointEditorPreview& view() const { return *editor->Preview(); }
    QImage Frame() const { return view().grabFramebuffer(); }

    QPoint Px(const QVector3D& p) const
    {
        const QRectF& w = view().viewRect;
        const double x = p.x() + view().modelOffset.x() + view().pan.x();
        const double y = p.y() + view().modelOffset.y() + view().pan.y();
        return QPointF((x - w.x()) / w.width() * view().width(), (y - w.y()) / w.height() * view().height())
            .toPoint();
    }
    double PixelsPerUnit() const { return view().width() / view().viewRect.width(); }

    const QVector<QVector3D>& Working() const { return editor->Records()[editor->CurrentIndex()].mesh.vertices; }
    const QVector<QVector3D>& InDocument(int mesh = 0) const { return document->models[model].meshes[mesh].vertices; }

    void Drag(const QPoint& from, const QPoint& to, int steps = 4)
    {
        QMouseEvent hover(QEvent::MouseMove, QPointF(from), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&view(), &hover);
        QTest::mousePress(&view(), Qt::LeftButton, Qt::NoModifier, from);
        for (int k = 1; k <= steps; ++k) {
            const QPoint at = from + (to - from) * k / steps;
            QMouseEvent move(QEvent::MouseMove, QPointF(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&view(), &move);
        }
        QTest::mouseRelease(&view(), Qt::LeftButton, Qt::NoModifier, to);
    }

    /// A selection as a pick makes it: the gizmo and the read-out follow.
    void Select(const QVector<int>& points)
    {
        view().SetSelectedPoints(points);
        view().NotifySelectionCentre();
    }

    /// A key typed into the view, where the user's focus is; it travels on as Qt sends it.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(&view(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(&view(), &release);
    }

    QSharedPointer<ka::Document> document;
    int model = -1;
    std::unique_ptr<QMainWindow> window;
    PointEditor* editor = nullptr;
    KeyCounter counter;
};

TEST_F(PointEditorTransformTest, GizmoDragMovesTheSelectionAsOneUndoStep)
{
    PointEditor& dock = Open();
    const QVector<QVector3D> before = Working();
    // The middle row's centre and its right neighbour, picked by clicks.
    QTest::mouseClick(&view(), Qt::LeftButton, Qt::NoModifier, Px(before[60]));
    QTest::mouseClick(&view(), Qt::LeftButton, Qt::ShiftModifier, Px(before[61]));
    ASSERT_EQ(view().renderer.SelectedPointIndices(), QVector<int>({60, 61}));
    Frame();
    const float s = view().renderer.GizmoScale();
    const QVector3D centre = view().SelectionCentre(QVector<int>({60, 61}));
    QVector<QVector3D> steps;
    QObject::connect(&view(), &PointEditorPreview::positionChanged,
                     [&](const QVector3D& value, const QVector3D&, bool final) {
                         if (!final)
                             steps.append(value);
                     });
    const QPoint arrow = Px(centre + QVector3D(0.8f * s, 0, 0));
    Drag(arrow, arrow + QPoint(int(std::lround(10 * PixelsPerUnit())), 0));
    ASSERT_FALSE(steps.isEmpty());
    QVector3D expected60 = before[60], expected61 = before[61], total;
    for (const QVector3D& step : steps) {
        expected60 += step;
        expected61 += step;
        total += step;
    }
    EXPECT_NEAR(total.x(), 10.0, 1.0 / PixelsPerUnit());
    EXPECT_EQ(total.y(), 0.0f);
    EXPECT_EQ(Working()[60], expected60);
    EXPECT_EQ(Working()[61], expected61);
    EXPECT_EQ(Working()[59], before[59]);
    EXPECT_EQ(view().VertexPositions()[61], expected61);
    QUndoStack& stack = *dock.CommandStack()->Stack();
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), "Transform Points");
    EXPECT_EQ(InDocument()[60], expected60); // "Update Automatically" is on
    // The X box shows the total since the selection was made.
    EXPECT_NEAR(dock.transformXSpinBox->MetricValue(), double(centre.x() + total.x()), 0.01);

    stack.undo();
    EXPECT_EQ(Working(), before);
    EXPECT_EQ(InDocument(), before);
    stack.redo();
    EXPECT_EQ(Working()[60], expected60);
    EXPECT_EQ(Working()[61], expected61);
    EXPECT_EQ(InDocument()[61], expected61);

    // Without automatic updates the document keeps its mesh until Save.
    dock.autoUpdateCheckBox->setChecked(false);
    const QVector<QVector3D> saved = InDocument();
    const QVector<QVector3D> beforeSecond = Working();
    const QPoint again = Px(view().SelectionCentre(QVector<int>({60, 61})) + QVector3D(0.8f * s, 0, 0));
    Drag(again, again + QPoint(40, 0));
    EXPECT_EQ(stack.count(), 2);
    EXPECT_NE(Working()[60], beforeSecond[60]);
    EXPECT_EQ(InDocument(), saved);
    dock.saveButton->click();
    EXPECT_EQ(InDocument(0)[60], Working()[60]);
}

TEST_F(PointEditorTransformTest, DragStepWritesTheMovedRunsOnlyAndDrawsAsAWholeUpload)
{
    PointEditor& dock = Open();
    dock.softSelectionSlider->setValue(2);
    Select({12, 13, 40});
    const PointEditorPreview& v = view();
    const QVector<int> points = v.renderer.SelectedPointIndices();
    const QVector<float> weights = v.renderer.SelectionWeights();
    ASSERT_GT(points.size(), 3); // the soft radius reaches neighbours
    const QVector<float> colouring = v.renderer.Weights();
    const QImage before = Frame();
    dock.UserStoreUndoData();
    dock.scenePositionChanged(QVector3D(0.5f, 0.25f, 0.0f), QVector3D(), false);
    // The moved points as runs of the buffer (gaps up to 8 written along), never all 121.
    const QVector<int> moved = [&] {
        QVector<int> m;
        for (int i = 0; i < Working().size(); ++i)
            if (dock.undoPositions.contains(i) && Working()[i] != dock.undoPositions.value(i))
                m.append(i);
        return m;
    }();
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_GE(v.renderer.LastMoveRuns(), 2);
    EXPECT_LE(v.renderer.LastMoveWritten(), moved.last() - moved.first() + 1);
    EXPECT_LT(v.renderer.LastMoveWritten(), 60);
    EXPECT_EQ(v.renderer.Weights(), colouring);
    EXPECT_EQ(v.renderer.SelectedPointIndices(), points);
    EXPECT_EQ(v.renderer.SelectionWeights(), weights);
    EXPECT_EQ(v.VertexPositions(), Working());
    const QImage stepped = Frame();
    EXPECT_NE(stepped, before);
    // The same positions uploaded whole, with the selection coloured again: the same picture.
    QVector<QVector3D> selected;
    for (int p : points)
        selected.append(Working()[p]);
    view().SetVertexPositions(Working(), selected, points, {}, {}, weights);
    EXPECT_EQ(Frame(), stepped);
    // Coincident classes follow the moved positions when next asked.
    EXPECT_EQ(view().renderer.CoincidentPoints(12), QVector<int>({12}));
}

TEST_F(PointEditorTransformTest, DragStepOnALargeMeshCostsTheMovedPointsNotTheMesh)
{
    document->SetMesh(model, 0, Grid(240, 1.0f, "Large"), true);
    PointEditor& dock = Open();
    Select({1000});
    Frame();
    const QVector<int> points = view().renderer.SelectedPointIndices();
    const QVector<float> weights = view().renderer.SelectionWeights();
    auto median = [](QVector<qint64> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    QVector<qint64> step, whole;
    for (int k = 0; k < 5; ++k) {
        dock.UserStoreUndoData();
        // The main thread's processor time: a busy machine slows neither side.
        qint64 start = ka::testing::ThreadProcessorNs();
        dock.scenePositionChanged(QVector3D(0.01f, 0.0f, 0.0f), QVector3D(), false);
        step.append(ka::testing::ThreadProcessorNs() - start);
        start = ka::testing::ThreadProcessorNs();
        view().SetVertexPositions(Working(), {Working()[1000]}, points, {}, {}, weights);
        whole.append(ka::testing::ThreadProcessorNs() - start);
    }
    EXPECT_EQ(view().renderer.LastMoveWritten(), 1);
    // 58 081 vertices: writing one costs a small part of writing them all.
    EXPECT_LT(10 * median(step), median(whole)) << median(step) / 1000 << " us per step, " << median(whole) / 1000
                                                << " us whole";
}

/// The edges that only one face uses, once the vertices are taken by their positions (seam copies
/// joined): zero for a closed surface however it is split.
int OpenEdgesByPosition(const Mesh& mesh)
{
    using Key = std::tuple<float, float, float>;
    auto key = [&](uint v) {
        const QVector3D& p = mesh.vertices[int(v)];
        return Key(p.x(), p.y(), p.z());
    };
    std::map<std::pair<Key, Key>, int> uses;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* c = mesh.faces.Face(f);
        for (int k = 0; k < 3; ++k) {
            const Key a = key(c[k]), b = key(c[(k + 1) % 3]);
            ++uses[std::minmax(a, b)];
        }
    }
    return int(std::count_if(uses.begin(), uses.end(), [](const auto& e) { return e.second == 1; }));
}

/// The seam cube with one normal at each corner (pointing from the centre) and a texture square a
/// side: split only by its texture coordinates.
Mesh TextureSeamCube()
{
    Mesh mesh = point_editor_test_meshes::SeamCube();
    mesh.textureCoords = {{}};
    mesh.numUVComponents = {2};
    for (int v = 0; v < mesh.vertices.size(); ++v) {
        mesh.normals[v] = mesh.vertices[v].normalized();
        const int side = v / 4, corner = v % 4;
        mesh.textureCoords[0].append(QVector3D(0.16f * side + (corner == 1 || corner == 2 ? 0.15f : 0.0f),
                                               corner >= 2 ? 0.15f : 0.0f, 0.0f));
    }
    return mesh;
}

TEST_F(PointEditorTransformTest, ADraggedCornerOfASplitCubeTakesItsSeamCopiesAlong)
{
    document = QSharedPointer<ka::Document>::create(true);
    document->AddModel(ModelOf({point_editor_test_meshes::SeamCube(), TextureSeamCube()}), &model);
    PointEditor& dock = Open();
    for (int record : {0, 1}) {
        SCOPED_TRACE(record == 0 ? "hard edges" : "texture seams");
        dock.currentMeshComboBox->setCurrentIndex(record);
        ASSERT_EQ(dock.CurrentIndex(), record);
        const Mesh before = editor->Records()[record].mesh;
        ASSERT_EQ(OpenEdgesByPosition(before), 0);
        // The corner at (1, 1, 1): three vertices, one a side; a click picks one of them.
        const QVector3D corner(1, 1, 1);
        QTest::mouseClick(&view(), Qt::LeftButton, Qt::NoModifier, Px(corner));
        const QVector<int> picked = view().renderer.SelectedPointIndices();
        ASSERT_EQ(picked.size(), 1);
        ASSERT_EQ(before.vertices[picked[0]], corner);
        Frame();
        const QPoint arrow = Px(corner + QVector3D(0.8f * view().renderer.GizmoScale(), 0, 0));
        Drag(arrow, arrow + QPoint(int(std::lround(0.5 * PixelsPerUnit())), 0));
        QUndoStack& stack = *dock.CommandStack()->Stack();
        ASSERT_EQ(stack.text(stack.count() - 1), "Transform Points");
        const Mesh& after = editor->Records()[record].mesh;
        const QVector3D to = after.vertices[picked[0]];
        ASSERT_GT(to.x(), 1.2f);
        // Every copy went with it; nothing else moved, and the surface stays closed.
        for (int v = 0; v < before.vertices.size(); ++v)
            EXPECT_EQ(after.vertices[v], before.vertices[v] == corner ? to : before.vertices[v]) << v;
        EXPECT_EQ(OpenEdgesByPosition(after), 0);
        EXPECT_EQ(InDocument(record), after.vertices);
        if (qEnvironmentVariableIsSet("ZUNO_SCREENSHOT_DIR")) {
            // Solid, turned so that three sides show, the whole cube in the view.
            dock.solidButton->click();
            view().rotationX = 30.0f;
            view().rotationY = -40.0f;
            view().fitRequested = true;
            Frame();
            QTest::qWait(50);
            window->grab().save(qEnvironmentVariable("ZUNO_SCREENSHOT_DIR")
                                + QStringLiteral("/point-editor-seam-drag-%1.png").arg(record));
            view().rotationX = view().rotationY = 0.0f;
            view().fitRequested = true;
            dock.wireFrameButton->click();
            Frame();
        }
        stack.undo();
        EXPECT_EQ(editor->Records()[record].mesh.vertices, before.vertices);
    }
}

TEST_F(PointEditorTransformTest, LocalGizmoMovesAlongTheArrowDragged)
{
    // Normals tilted out of the view: the local axes are neither the world's nor seen full length.
    const QVector3D tilts[] = {QVector3D(0.3f, 0.5f, 1.0f).normalized(), QVector3D(-0.5f, 0.6f, 1.0f).normalized()};
    for (const QVector3D& tilt : tilts) {
        Mesh grid = Grid(10, 1.0f, "First");
        grid.normals = QVector<QVector3D>(grid.vertices.size(), tilt);
        document->SetMesh(model, 0, grid, true);
        PointEditor& dock = Open();
        dock.gizmoOrientationCheckBox->setChecked(true);
        Select({60, 61, 71});
        Frame();
        QVector3D axes[3];
        view().renderer.GizmoAxes(axes[2], axes[0], axes[1]);
        ASSERT_LT(std::abs(axes[0].z()) + std::abs(axes[1].z()), 1.99f);
        const float s = view().renderer.GizmoScale();
        for (int k = 0; k < 2; ++k) {
            const QVector3D axis = axes[k];
            const QVector3D centre = view().SelectionCentre(QVector<int>({60, 61, 71}));
            const QPoint arrow = Px(centre + 0.8f * s * axis);
            // The arrow's direction on the screen, and the drag along it and across it.
            const QPointF along = QPointF(arrow - Px(centre)) / QLineF(QPointF(Px(centre)), QPointF(arrow)).length();
            const QPointF across(-along.y(), along.x());
            for (const bool alongArrow : {true, false}) {
                const QVector<QVector3D> before = Working();
                const QPointF step = 40.0 * (alongArrow ? along : across);
                QMouseEvent hover(QEvent::MouseMove, QPointF(arrow), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(&view(), &hover);
                ASSERT_EQ(view().renderer.ActiveGizmoHandle(), k) << "tilt " << tilt.x() << "," << tilt.y();
                Drag(arrow, arrow + step.toPoint(), 4);
                const QVector3D moved = Working()[60] - before[60];
                EXPECT_LT((Working()[61] - before[61] - moved).length(), 1e-5f);
                // Along the axis only, as far as the pointer went along the arrow on the screen.
                EXPECT_LT((moved - QVector3D::dotProduct(moved, axis) * axis).length(), 1e-3f)
                    << "axis " << k << " tilt " << tilt.x() << "," << tilt.y();
                const QPointF shown = QPointF(moved.x(), -moved.y()) * PixelsPerUnit();
                const double expected = alongArrow ? QLineF(QPointF(), step.toPoint()).length() : 0.0;
                EXPECT_NEAR(QPointF::dotProduct(shown, along), expected, 2.0)
                    << "axis " << k << " along " << alongArrow << " tilt " << tilt.x() << "," << tilt.y();
                EXPECT_NEAR(QPointF::dotProduct(shown, across), 0.0, 2.0) << "axis " << k << " along " << alongArrow;
                dock.CommandStack()->Stack()->undo();
                ASSERT_EQ(Working(), before);
            }
        }
        TearDown();
        editor = nullptr;
    }
}

TEST_F(PointEditorTransformTest, SoftSelectionFollowsWithTheFalloff)
{
    PointEditor& dock = Open();
    const QVector<QVector3D> before = Working();
    Select({60});
    dock.softSelectionSlider->setValue(3);
    EXPECT_EQ(dock.label_9->text(), "3");
    const QVector<int> points = view().renderer.SelectedPointIndices();
    const QVector<float> weights = view().renderer.SelectionWeights();
    ASSERT_GT(points.size(), 1);
    ASSERT_EQ(weights.size(), points.size());
    dock.transformXSpinBox->SetMetricValue(dock.transformXSpinBox->MetricValue() + 2.0);
    ASSERT_EQ(dock.CommandStack()->Stack()->count(), 1);
    for (int i = 0; i < points.size(); ++i) {
        const int v = points[i];
        const double f = ka::PointTransforms::SoftFactor(weights[i]);
        EXPECT_EQ(Working()[v], before[v] + float(f) * QVector3D(2, 0, 0)) << v << " weight " << weights[i];
    }
    EXPECT_EQ(Working()[60], before[60] + QVector3D(2, 0, 0));
    EXPECT_EQ(Working()[0], before[0]); // beyond the radius

    // "Set Soft To Main Selection": the soft points become ordinary selected points.
    dock.softToSelectionButton->click();
    EXPECT_EQ(dock.softSelectionSlider->value(), 0);
    EXPECT_EQ(view().renderer.SelectedPointIndices().size(), points.size());
}

TEST_F(PointEditorTransformTest, TypedValuesMoveTurnAndScaleByTheDifference)
{
    PointEditor& dock = Open();
    QUndoStack& stack = *dock.CommandStack()->Stack();
    // In move mode the boxes show where the selection's centre is: typing moves it there.
    Select({61}); // (1, 0, 0)
    EXPECT_DOUBLE_EQ(dock.transformXSpinBox->MetricValue(), 1.0);
    dock.transformXSpinBox->SetMetricValue(4);
    EXPECT_EQ(Working()[61], QVector3D(4, 0, 0));
    dock.transformXSpinBox->SetMetricValue(10); // by 6
    EXPECT_EQ(Working()[61], QVector3D(10, 0, 0));
    EXPECT_DOUBLE_EQ(dock.transformXSpinBox->MetricValue(), 10.0);
    EXPECT_EQ(stack.count(), 2);
    dock.transformXSpinBox->SetMetricValue(10); // the same value again is no step
    EXPECT_EQ(stack.count(), 2);

    // Rotate about the pivot (the origin): -30 is shown as 330 and turns by +30 about X.
    dock.rotateButton->click();
    EXPECT_EQ(view().transformMode, 3);
    Select({71}); // (0, 1, 0)
    dock.sceneResetTransformData();
    const QVector3D p = Working()[71];
    dock.transformXSpinBox->SetMetricValue(-30);
    EXPECT_DOUBLE_EQ(dock.transformXSpinBox->MetricValue(), 330.0);
    const double a = 30 * 3.14159265358979 / 180;
    EXPECT_NEAR(Working()[71].x(), p.x(), 1e-5);
    EXPECT_NEAR(Working()[71].y(), p.y() * std::cos(a), 1e-5);
    EXPECT_NEAR(Working()[71].z(), p.y() * std::sin(a), 1e-5);

    // Scale all together: (1, 1, 1) is no step; 2 in X scales every axis by 2 about the centre.
    dock.scaleButton->click();
    dock.scaleAllTogetherCheckBox->setChecked(true);
    EXPECT_TRUE(view().scaleUniform);
    Select({48, 50}); // (-1, -1, 0) and (1, -1, 0), centre (0, -1, 0)
    dock.sceneResetTransformData();
    const int steps = stack.count();
    dock.transformYSpinBox->SetMetricValue(1.0);
    EXPECT_EQ(stack.count(), steps);
    dock.transformXSpinBox->SetMetricValue(2.0);
    EXPECT_EQ(stack.count(), steps + 1);
    EXPECT_EQ(Working()[48], QVector3D(-2, -1, 0));
    EXPECT_EQ(Working()[50], QVector3D(2, -1, 0));
    EXPECT_EQ(stack.text(stack.count() - 1), "Transform Points");
}

TEST_F(PointEditorTransformTest, KeysActOnceAndStopAtTheDock)
{
    PointEditor& dock = Open();
    QUndoStack& stack = *dock.CommandStack()->Stack();

    struct Preset
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        float x, y;
    };
    const Preset presets[] = {{Qt::Key_K, Qt::NoModifier, 0, 180}, {Qt::Key_R, Qt::NoModifier, 0, 270},
                              {Qt::Key_L, Qt::ShiftModifier, 0, 90}, {Qt::Key_T, Qt::NoModifier, 90, 0},
                              {Qt::Key_B, Qt::AltModifier, -90, 0}, {Qt::Key_F, Qt::ControlModifier, 0, 0}};
    for (const Preset& preset : presets) {
        Key(preset.key, preset.modifiers);
        EXPECT_EQ(view().rotationX, preset.x) << preset.key;
        EXPECT_EQ(view().rotationY, preset.y) << preset.key;
    }

    // A alone fits; Ctrl+A selects everything and fits.
    Select({3});
    Frame();
    Key(Qt::Key_A);
    EXPECT_TRUE(view().fitRequested);
    EXPECT_EQ(view().renderer.SelectedPointIndices(), QVector<int>({3}));
    Frame();
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(view().fitRequested);
    EXPECT_EQ(view().renderer.SelectedPointIndices().size(), 121);

    // Space pans while held; its release goes back to selecting, also from the zoom tool.
    dock.zoomButton->click();
    EXPECT_EQ(view().interactionMode, 3);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(&view(), &space);
    EXPECT_EQ(view().interactionMode, 1);
    EXPECT_TRUE(view().panOverride);
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(&view(), &spaceUp);
    EXPECT_EQ(view().interactionMode, 0);
    EXPECT_FALSE(view().panOverride);
    dock.selectButton->click();

    // Ctrl+Z and Ctrl+Y: one editor step each.
    Select({61});
    dock.transformXSpinBox->SetMetricValue(3);
    dock.transformXSpinBox->SetMetricValue(5);
    ASSERT_EQ(stack.count(), 2);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stack.index(), 1);
    EXPECT_EQ(Working()[61], QVector3D(3, 0, 0));
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(stack.index(), 2);
    EXPECT_EQ(Working()[61], QVector3D(5, 0, 0));

    // J on three points at two positions (61 moved onto 62's place): one lock, also when held.
    Select({60, 61, 62});
    dock.transformXSpinBox->SetMetricValue(dock.transformXSpinBox->MetricValue());
    QVector<QVector3D> positions = Working();
    positions[61] = positions[62];
    dock.ApplyPartialVertexTransform({{61, positions[62]}}, {}, {60, 61, 62}, {}, {}, {0, 0, 0}, 0, false);
    Key(Qt::Key_J);
    QKeyEvent held(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&view(), &held);
    ASSERT_EQ(dock.PhysicsLocks().size(), 1);
    EXPECT_EQ(dock.PhysicsLocks()[0].pointAIndexes, QVector<int>({60}));
    EXPECT_EQ(dock.PhysicsLocks()[0].pointBIndexes, QVector<int>({61, 62}));
    EXPECT_EQ(dock.Records()[0].mesh.constraints.size(), 1);

    // None of these reached the main window; a key the dock leaves alone does.
    EXPECT_EQ(counter.presses, 0);
    Key(Qt::Key_Q);
    EXPECT_EQ(counter.presses, 1);

    // M goes to the next mesh and wraps to the first; the list keeps its entry.
    Key(Qt::Key_M);
    EXPECT_EQ(dock.CurrentIndex(), 1);
    Key(Qt::Key_M);
    EXPECT_EQ(dock.CurrentIndex(), 0);
    EXPECT_EQ(dock.currentMeshComboBox->currentIndex(), 0);
}

TEST_F(PointEditorTransformTest, ManyLocksAreAskedForFirstAndDeleteAsksOnce)
{
    // 41 x 41 distinct positions: a star of 1680 locks, more than the editor makes unasked.
    document->models[model].meshes[0] = Grid(40, 1.0f, "Dense");
    PointEditor& dock = Open();
    Key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(view().renderer.SelectedPointIndices().size(), 41 * 41);
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    prompts.AnswerMessage(ka::PromptButton::No);
    Key(Qt::Key_J);
    EXPECT_TRUE(dock.PhysicsLocks().isEmpty());
    prompts.AnswerMessage(ka::PromptButton::Yes);
    Key(Qt::Key_J);
    EXPECT_EQ(dock.PhysicsLocks().size(), 41 * 41 - 1);

    // Delete on a face selection asks once and deletes once; the main window sees no key.
    dock.selectTriButton->click();
    Key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_FALSE(view().renderer.SelectedFaceIndices().isEmpty());
    prompts.AnswerMessage(ka::PromptButton::Yes);
    Key(Qt::Key_Delete);
    EXPECT_EQ(prompts.Unexpected(), 0);
    EXPECT_EQ(prompts.Messages().size(), 3); // two lock questions, one delete question
    EXPECT_EQ(dock.CommandStack()->Stack()->count(), 1);
    EXPECT_EQ(dock.Records()[0].mesh.faces.FaceCount(), 0);
    EXPECT_EQ(counter.presses, 0);
}

TEST_F(PointEditorTransformTest, ModeButtonsAndMeshSwitchKeepTheirState)
{
    PointEditor& dock = Open();
    struct Mode
    {
        QAbstractButton* button;
        int mode;
    };
    for (const Mode& m : {Mode{dock.movePointButton, 1}, Mode{dock.curveButton, 2}, Mode{dock.rotateButton, 3},
                          Mode{dock.scaleButton, 4}, Mode{dock.moveButton, 0}}) {
        m.button->click();
        EXPECT_EQ(view().transformMode, m.mode);
    }
    dock.zoomAreaButton->click();
    EXPECT_EQ(view().interactionMode, 4);
    EXPECT_FALSE(dock.transformGroup->isEnabled());
    dock.panButton->click();
    EXPECT_EQ(view().interactionMode, 1);
    EXPECT_FALSE(dock.transformGroup->isEnabled());
    dock.selectEdgeButton->click();
    EXPECT_EQ(view().interactionMode, 0);
    EXPECT_EQ(view().selectionType, 1);
    EXPECT_TRUE(dock.transformGroup->isEnabled());
    EXPECT_EQ(ka::AppGlobals::Settings()->value("PointEditor/SelectMode").toInt(), 1);
    dock.selectButton->click();

    dock.lockRotationCheckBox->setChecked(true);
    dock.SetViewRotation(30, 60);
    EXPECT_FLOAT_EQ(document->CurrentFrame().camera.pitch, 30);
    EXPECT_FLOAT_EQ(document->CurrentFrame().camera.yaw, 60);

    dock.SetBusy(true);
    EXPECT_FALSE(dock.moveButton->isEnabled());
    EXPECT_FALSE(dock.editGroup->isEnabled());
    dock.SetBusy(false);
    EXPECT_TRUE(dock.moveButton->isEnabled());

    // An edit of the first mesh, then the second mesh: undo puts the first mesh's points back
    // into the first mesh.
    const QVector<QVector3D> first = Working();
    const QVector<QVector3D> second = dock.Records()[1].mesh.vertices;
    Select({5});
    dock.sceneResetTransformData();
    dock.transformYSpinBox->SetMetricValue(7);
    dock.SwitchToMesh(1);
    EXPECT_EQ(dock.CurrentIndex(), 1);
    dock.CommandStack()->Stack()->undo();
    EXPECT_EQ(dock.CurrentIndex(), 0);
    EXPECT_EQ(dock.Records()[0].mesh.vertices, first);
    EXPECT_EQ(dock.Records()[1].mesh.vertices, second);

    // M and back: each record keeps its hidden faces, and the face selection mode stays.
    dock.selectTriButton->click();
    dock.ApplyHiddenFaces({0, 1}, {}, 0, false);
    dock.ApplyHiddenFaces({3}, {}, 1, false);
    Key(Qt::Key_M);
    EXPECT_EQ(dock.CurrentIndex(), 1);
    EXPECT_EQ(view().renderer.HiddenFaces(), QVector<int>({3}));
    Key(Qt::Key_M);
    EXPECT_EQ(dock.CurrentIndex(), 0);
    EXPECT_EQ(view().renderer.HiddenFaces(), QVector<int>({0, 1}));
    EXPECT_EQ(dock.Records()[1].hiddenFaces, QVector<int>({3}));
    EXPECT_EQ(view().selectionType, 2);
    EXPECT_TRUE(dock.selectTriButton->isChecked());
}

TEST_F(PointEditorTransformTest, CurveDragBendsTheStripAsOneUndoStep)
{
    // The first grid with a seam at its centre: vertex 121 sits where vertex 60 does and takes
    // its place in half of 60's triangles.
    Mesh seamed = Grid(10, 1.0f, "First");
    seamed.vertices.append(seamed.vertices[60]);
    seamed.normals.append(seamed.normals[60]);
    ka::FaceArray faces;
    for (int f = 0; f < seamed.faces.FaceCount(); ++f) {
        uint corners[3];
        for (int k = 0; k < 3; ++k) {
            corners[k] = seamed.faces.Face(f)[k];
            if (corners[k] == 60 && f % 2 == 1)
                corners[k] = 121;
        }
        faces.AddTriangle(corners[0], corners[1], corners[2]);
    }
    seamed.faces = faces;
    document->SetMesh(model, 0, seamed, false);

    PointEditor& dock = Open();
    const QVector<QVector3D> before = Working();
    // Rows 5 and 6: a strip from x = -5 to 5 and y = 0 to 1, eleven slices across x.
    QVector<int> strip;
    for (int v = 55; v < 77; ++v)
        strip << v;
    // Picked by a rubber band in the curve mode, as the user does: the handle goes to its centre.
    dock.curveButton->click();
    ASSERT_EQ(view().transformMode, 2);
    Frame();
    Drag(Px(QVector3D(-5.4f, -0.4f, 0)), Px(QVector3D(5.4f, 1.4f, 0)));
    QVector<int> picked = view().renderer.SelectedPointIndices();
    std::sort(picked.begin(), picked.end());
    ASSERT_EQ(picked, strip + QVector<int>({121}));
    // Without the seam's second vertex, which has to follow vertex 60 all the same.
    view().SetSelectedPoints(strip);
    const QVector3D centre = view().curveCentre;
    EXPECT_EQ(centre, QVector3D(0, 0.5f, 0));
    Frame();
    const float s = view().renderer.GizmoScale();
    const QPoint arrow = Px(centre + QVector3D(0, 0.8f * s, 0));
    Drag(arrow, Px(centre + QVector3D(0, 0.8f * s + 2.0f, 0)));

    QUndoStack& stack = *dock.CommandStack()->Stack();
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), "Transform Points");
    const auto rise = [&](int v) { return Working()[v].y() - before[v].y(); };
    // The ends stay, the middle rises about the drag, each side mirrors the other.
    for (int v : {55, 65, 66, 76})
        EXPECT_EQ(Working()[v], before[v]) << v;
    EXPECT_NEAR(rise(60), 2.0, 2.0 / PixelsPerUnit() + 0.05);
    for (int i = 1; i < 5; ++i) {
        EXPECT_NEAR(rise(55 + i), rise(65 - i), 1e-3) << i;
        EXPECT_LT(rise(55 + i), rise(56 + i)) << i;
        EXPECT_FLOAT_EQ(rise(55 + i), rise(66 + i)) << i; // a slice moves as one
    }
    for (int v : strip) {
        EXPECT_EQ(Working()[v].x(), before[v].x());
        EXPECT_EQ(Working()[v].z(), before[v].z());
    }
    EXPECT_EQ(Working()[121], Working()[60]); // the seam stays closed
    EXPECT_EQ(Working()[44], before[44]);
    EXPECT_EQ(Working()[82], before[82]);
    EXPECT_EQ(InDocument(), Working());
    // The handle sits on the bent strip's middle.
    EXPECT_NEAR(view().curveCentre.y(), 0.5f + rise(60), 1e-3);
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(*window, QStringLiteral("point-curve.png"));

    const QVector<QVector3D> bent = Working();
    stack.undo();
    EXPECT_EQ(Working(), before);
    EXPECT_EQ(InDocument(), before);
    EXPECT_EQ(view().curveCentre, centre);
    stack.redo();
    EXPECT_EQ(Working(), bent);

    // A click on the handle with no drag step bends nothing.
    stack.undo();
    Frame();
    QMouseEvent hover(QEvent::MouseMove, QPointF(arrow), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view(), &hover);
    QTest::mouseClick(&view(), Qt::LeftButton, Qt::NoModifier, arrow);
    EXPECT_EQ(Working(), before);
}

TEST_F(PointEditorTransformTest, DockScreenshotDuringAMove)
{
    PointEditor& dock = Open();
    dock.solidButton->click();
    Select({60, 61, 71});
    dock.softSelectionSlider->setValue(3);
    dock.transformYSpinBox->SetMetricValue(dock.transformYSpinBox->MetricValue() + 2);
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(*window, QStringLiteral("point-transform.png"));
    EXPECT_EQ(dock.CommandStack()->Stack()->count(), 1);
}

} // namespace point_editor_transform_test
