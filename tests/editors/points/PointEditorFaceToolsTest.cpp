/*
 * Drives a point editor dock in a shown window through its buttons, spin boxes, keys and view
 * signals, and checks the mesh, the undo stack and the selection after each edit. The tests share
 * a fixture that gives them a fresh document holding one flat grid of 121 points and 200
 * triangles. A typical test copies the working mesh, selects points, scripts the answer to a
 * coming prompt, triggers the tool, then compares counts, positions and step names, and undoes the
 * step. Prompt answers have to be scripted before the click, because the click runs the tool to
 * its end. Free helpers compare meshes by position, since edits renumber vertices and faces.
 */
#include "editors/points/PointEditor.h"

#include "common/AppGlobals.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "editors/points/FaceTools.h"
#include "editors/points/PointEditorPreview.h"
#include "support/PointEditorTestMeshes.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "templates/TemplateCmdStack.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace point_editor_face_tools_test {

using ka::Mesh;
using ka::PointEditor;
using ka::PointEditorPreview;
using ka::testing::ScriptedPrompts;
using point_editor_test_meshes::Grid;
using point_editor_test_meshes::ModelOf;

// Fixture that owns the window and the document for one test. The accessors reach through the dock
// at call time, so they see the mesh, view and stack as the last command left them.
class PointEditorFaceToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings and scripted prompts are global to the process, so both are emptied here;
        // otherwise options or answers from an earlier test would carry over into this one.
        ka::AppGlobals::Settings()->clear();
        ScriptedPrompts::Instance().Reset();
        document = QSharedPointer<ka::Document>::create(true);
        // AddModel writes the new model's index into model, which the editor's constructor and
        // later document lookups then use.
        document->AddModel(ModelOf({Grid(10, 1.0f, "First")}), &model);
        window = std::make_unique<QMainWindow>();
        window->resize(1300, 950);
        editor = new PointEditor(document, {model}, {0}, QStringLiteral("Point Editor"), window.get());
        window->addDockWidget(Qt::LeftDockWidgetArea, editor);
        editor->setFloating(false);
        window->show();
        // A failure here skips the test body, but TearDown still runs. The tests send real mouse
        // and key events, so the window has to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Renders one frame at once, so the tests start from a view that has already drawn the
        // mesh.
        view().grabFramebuffer();
    }

    void TearDown() override
    {
        // The dock goes before the window. Its destructor takes it out of the window's children,
        // so window.reset() does not delete it a second time; the other order would leave editor
        // dangling. The document is a member and outlives both.
        window->removeDockWidget(editor);
        delete editor;
        window.reset();
    }

    // The references returned here and below are to live data. A test that needs the earlier state
    // has to copy it, as in "const Mesh before = Working()", before it edits.
    PointEditorPreview& view() const { return *editor->Preview(); }
    const Mesh& Working() const { return editor->Records()[0].mesh; }
    // On a QUndoStack, count() still includes undone steps until a new push drops them, while
    // index() is the current position. After two steps and two undos, count is 2 and index is 0.
    QUndoStack& Stack() const { return *editor->CommandStack()->Stack(); }

    /// A selection as the view's picking leaves it, announced to the dock.
    void Select(const QVector<int>& points, const QVector<int>& faces, const QVector<int>& edges)
    {
        // Positions are looked up in the current mesh, so the indices passed in must be valid now,
        // not before the last edit. Faces are given as corner triples and edges as end pairs, both
        // in vertex numbers: {0, 1, 12} is one triangle, not three faces.
        QVector<QVector3D> positions;
        for (int p : points)
            positions.append(Working().vertices[p]);
        view().SetSelectionLists(positions, points, faces, edges, true, {}, true);
        editor->UserSelectionCentreChanged(view().SelectionCentre(points));
    }

    QSharedPointer<ka::Document> document;
    // Stays -1 until AddModel fills it in during SetUp.
    int model = -1;
    std::unique_ptr<QMainWindow> window;
    // Deleted by hand in TearDown, although the window is its parent.
    PointEditor* editor = nullptr;
};

/// The corner positions of a face, sorted.
QVector<QVector3D> Corners(const Mesh& mesh, int face)
{
    const uint* c = mesh.faces.Face(face);
    QVector<QVector3D> corners = {mesh.vertices[int(c[0])], mesh.vertices[int(c[1])], mesh.vertices[int(c[2])]};
    // Ordering by x, then y, then z makes the result independent of the winding and of which
    // corner comes first, so a face can be recognised after its vertices were renumbered.
    std::sort(corners.begin(), corners.end(), [](const QVector3D& a, const QVector3D& b) {
        return std::make_tuple(a.x(), a.y(), a.z()) < std::make_tuple(b.x(), b.y(), b.z());
    });
    return corners;
}

TEST_F(PointEditorFaceToolsTest, DeletePointsAsksAndACancelKeepsTheMesh)
{
    const Mesh before = Working();
    Select({60}, {}, {});
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    editor->delButton->click();
    EXPECT_EQ(Stack().count(), 0);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].text,
              " Are you sure you want to delete the selected 1 points?");

    // Cancel pressed while the deletion runs.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    // The click below runs synchronously, so this zero timer can fire during the deletion only
    // because the deletion processes events as it goes. If it stopped doing so, the deletion would
    // finish and the stack count would be 1.
    QTimer::singleShot(0, editor->progressCancelButton, [this] { editor->progressCancelButton->click(); });
    editor->delButton->click();
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_EQ(Working().vertices, before.vertices);
    EXPECT_EQ(Working().faces, before.faces);
    EXPECT_TRUE(editor->saveButton->isEnabled());
    EXPECT_TRUE(editor->cancelButton->isEnabled());

    // Hidden faces away from the point stay hidden under their new numbers.
    editor->ApplyHiddenFaces({150, 151}, {}, 0, false);
    // The corners are taken from the untouched copy, because the face numbers 150 and 151 are only
    // valid for the mesh before the deletion.
    const QVector<QVector<QVector3D>> hiddenCorners = {Corners(before, 150), Corners(before, 151)};
    Select({60}, {}, {});
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    editor->delButton->click();
    ASSERT_EQ(editor->Records()[0].hiddenFaces.size(), 2);
    // The dock's record and the renderer hold the hidden list separately, so both have to receive
    // the new numbers.
    EXPECT_EQ(view().renderer.HiddenFaces(), editor->Records()[0].hiddenFaces);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(Corners(Working(), editor->Records()[0].hiddenFaces[k]), hiddenCorners[k]);
    // The refused deletion, the cancelled one and the hiding of faces left no undo step, so the
    // confirmed deletion is the first.
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Delete Points");
    // The grid's centre point is a corner of six triangles: 200 - 6 = 194.
    EXPECT_EQ(Working().faces.FaceCount(), 194);
    // The edit also reaches the document's mesh, not just the editor's working record.
    EXPECT_EQ(document->models[model].meshes[0].faces.FaceCount(), 194);
    Stack().undo();
    EXPECT_EQ(Working().vertices, before.vertices);
    EXPECT_EQ(Working().faces, before.faces);
}

TEST_F(PointEditorFaceToolsTest, DrawingToolsAddTurnAndSplitAsOneStepEach)
{
    const Mesh before = Working();
    editor->addFaceButton->click();
    EXPECT_EQ(view().ToolMode(), 2);
    EXPECT_FALSE(editor->moveButton->isEnabled());
    EXPECT_FALSE(editor->turnEdgeButton->isEnabled());
    // The first two corners are existing vertices given by number, with their positions left at
    // the origin. The -2 is a free corner, and its place is read from the third entry of points.
    // Emitting the signal directly tests the dock's handling without the view's picking.
    QVector<int> picked = {0, 1, -2};
    QVector<QVector3D> points = {{}, {}, {-5, -3, 0}};
    Q_EMIT view().createFace(picked, points);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Add Faces");
    EXPECT_EQ(Working().faces.FaceCount(), 201);
    // Its corners are the grid's points there (the free one lies on one too, of the same normal).
    EXPECT_EQ(Working().vertices.size(), 121);
    // Two corners make no triangle. The step is still pushed, so later indices into the stack
    // count it.
    QVector<int> two = {0, 1};
    QVector<QVector3D> twoPoints = {{}, {}};
    Q_EMIT view().createFace(two, twoPoints);
    EXPECT_EQ(Stack().count(), 2); // recorded, with nothing changed
    EXPECT_EQ(Working().faces.FaceCount(), 201);
    editor->addFaceButton->click();
    EXPECT_EQ(view().ToolMode(), 0);
    EXPECT_TRUE(editor->moveButton->isEnabled());

    // The first cell's diagonal from (-5, -5) to (-4, -4).
    QVector<QVector3D> diagonal = {before.vertices[0], before.vertices[12]};
    // The edge is named by its two end positions, not by vertex numbers. The third step has index
    // 2, after the two "Add Faces" steps.
    Q_EMIT view().turnFace(diagonal);
    ASSERT_EQ(Stack().count(), 3);
    EXPECT_EQ(Stack().text(2), "Turn Face");

    // Split the cell's bottom edge into 10 (the dialog answered as the user would).
    const Mesh beforeSplit = Working();
    // The handler runs when splitEdge opens the dialog, so it has to be set before the signal is
    // emitted. Clicking the dialog's own button closes it, and its result is handed back as the
    // prompt's answer.
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        dialog.findChild<QSpinBox*>(QStringLiteral("numSplitsSpinBox"))->setValue(10);
        dialog.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        return dialog.result();
    });
    QVector<QVector3D> bottom = {before.vertices[0], before.vertices[1]};
    Q_EMIT view().splitEdge(bottom);
    ASSERT_EQ(Stack().count(), 4);
    EXPECT_EQ(Stack().text(3), "Split Edge");
    // Both the cell's triangle and the added face lie on that edge.
    EXPECT_EQ(Working().faces.FaceCount(), 201 - 2 + 2 * 10);
    Stack().undo();
    EXPECT_EQ(Working().vertices, beforeSplit.vertices);
    EXPECT_EQ(Working().faces, beforeSplit.faces);
    EXPECT_EQ(Working().normals, beforeSplit.normals);
}

TEST_F(PointEditorFaceToolsTest, ExtrusionIsLiveFromItsBaseAndUndoWalksBack)
{
    editor->selectEdgeButton->click();
    const Mesh base = Working();
    // Edges are a flat list of pairs: 60-61 and 61-62. Point 61 is named twice because it ends
    // both.
    const QVector<int> edges = {60, 61, 61, 62};
    Select({60, 61, 61, 62}, {}, edges);
    // Each change of the spin box is one undo step, and each is computed from the mesh as it was
    // before the first.
    editor->extrudeDistanceSpinBox->setValue(5.0);
    editor->extrudeDistanceSpinBox->setValue(8.0);
    ASSERT_EQ(Stack().count(), 2);
    EXPECT_EQ(Stack().text(1), "Extrude Edge");
    QVector<int> first, second;
    // The expected result is one extrusion by 8 from the base. Had the second value been applied
    // on top of the first, two more strips would exist and the face lists would differ.
    const Mesh direct = ka::FaceTools::Extrude(base, edges, true, 8.0f, false, first, second);
    ASSERT_EQ(Working().vertices.size(), direct.vertices.size());
    for (int v = 0; v < direct.vertices.size(); ++v)
        EXPECT_LT((Working().vertices[v] - direct.vertices[v]).length(), 1e-6f) << v;
    EXPECT_EQ(Working().faces, direct.faces);
    // The selection moves on to the new edges returned in first.
    EXPECT_EQ(view().renderer.SelectedEdgeIndices(), first);
    editor->solidButton->click();
    editor->SetViewRotation(-50.0f, 30.0f);
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(*window, QStringLiteral("point-extrusion.png"));

    // Going back to 0 gives the base mesh and clears the point selection, yet it is a step of its
    // own: the first undo below returns to 8.
    editor->extrudeDistanceSpinBox->setValue(0.0);
    EXPECT_EQ(Working().faces, base.faces);
    EXPECT_EQ(Working().vertices, base.vertices);
    EXPECT_TRUE(view().renderer.SelectedPointIndices().isEmpty());

    Stack().undo();
    // Undo restores the spin box along with the mesh. Setting the value back must not push a new
    // step, or the next undo would not reach 5.
    EXPECT_EQ(editor->extrudeDistanceSpinBox->value(), 8.0);
    EXPECT_EQ(Working().faces, direct.faces);
    Stack().undo();
    EXPECT_EQ(editor->extrudeDistanceSpinBox->value(), 5.0);
    // Two edges extruded into one quad each, of two triangles: 200 + 4 = 204.
    EXPECT_EQ(Working().faces.FaceCount(), 204);
    Stack().undo();
    EXPECT_EQ(editor->extrudeDistanceSpinBox->value(), 0.0);
    EXPECT_EQ(Working().vertices, base.vertices);

    // In point selection the distance goes back to 0 and nothing changes.
    editor->selectButton->click();
    editor->extrudeDistanceSpinBox->setValue(4.0);
    EXPECT_EQ(editor->extrudeDistanceSpinBox->value(), 0.0);
    // A recorded step would have moved the index to 1.
    EXPECT_EQ(Stack().index(), 0);
}

TEST_F(PointEditorFaceToolsTest, MirrorFlipAndUnifyFromTheButtons)
{
    editor->selectTriButton->click();
    const Mesh before = Working();
    Select({0, 1, 12}, {0, 1, 12}, {});
    // The handler ticks the boxes and accepts the dialog. With a copy asked for, the original
    // triangle stays and one face is added, giving 201.
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        dialog.findChild<QCheckBox*>(QStringLiteral("mirrorXCheckBox"))->setChecked(true);
        dialog.findChild<QCheckBox*>(QStringLiteral("makeACopyCheckBox"))->setChecked(true);
        dialog.accept();
        return int(QDialog::Accepted);
    });
    editor->mirrorButton->click();
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Mirror");
    EXPECT_EQ(Working().faces.FaceCount(), 201);
    // Mirrored within the cell, the copy's corners land on grid points of the same normal: it
    // takes them.
    EXPECT_EQ(Working().vertices.size(), 121);

    Select({0, 1, 12}, {0, 1, 12}, {});
    editor->flipNormalsButton->click();
    ASSERT_EQ(Stack().count(), 2);
    EXPECT_EQ(Stack().text(1), "Flip Faces");
    // Reversing the corner order from 0, 1, 12 to 12, 1, 0 turns the winding round. The selection
    // is stored as corners, so it has to follow the new order.
    EXPECT_EQ(view().renderer.SelectedFaceIndices(), QVector<int>({12, 1, 0}));
    EXPECT_EQ(Working().normals[0], -before.normals[0]);
    Stack().undo();
    Stack().undo();
    EXPECT_EQ(Working().faces, before.faces);
    // Every face of a flat grid lies across the direction to its box centre: all count as inward,
    // the outward group is empty and smaller, and nothing is recorded.
    editor->unifyNormalsButton->click();
    // Both steps are undone but still on the stack. A push would have dropped them and left count
    // and index at 1, so 2 and 0 together show that nothing was recorded.
    EXPECT_EQ(Stack().count(), 2);
    EXPECT_EQ(Stack().index(), 0);
}

TEST_F(PointEditorFaceToolsTest, AlignBreakAndWeldFromTheButtons)
{
    const Mesh before = Working();
    // Align the middle row's first three points on y to their first one.
    Select({60, 71, 82}, {}, {});
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        dialog.findChild<QCheckBox*>(QStringLiteral("alignYCheckBox"))->setChecked(true);
        // The first point is the first in selection order, here 60. The other two keep their x and
        // take its y.
        dialog.findChild<QCheckBox*>(QStringLiteral("alignToFirstCheckBox"))->setChecked(true);
        dialog.accept();
        return dialog.result();
    });
    editor->alignVertexButton->click();
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Align Points");
    for (int v : {71, 82})
        EXPECT_EQ(Working().vertices[v], QVector3D(before.vertices[v].x(), before.vertices[60].y(), 0));
    Stack().undo();
    EXPECT_EQ(Working().vertices, before.vertices);

    // Break the centre point: six triangles, six vertices there, all selected afterwards.
    Select({60}, {}, {});
    editor->breakButton->click();
    // Still 1, because this push replaced the undone "Align Points" step.
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Break Apart Verts");
    // Six triangles meet at the point. One keeps the existing vertex and the other five need a new
    // one each: 126 vertices.
    EXPECT_EQ(Working().vertices.size(), 121 + 5);
    EXPECT_EQ(view().renderer.SelectedPointIndices().size(), 6);

    // Weld them again: one vertex, the grid as it was in shape.
    Select(view().renderer.SelectedPointIndices(), {}, {});
    editor->weldButton->click();
    ASSERT_EQ(Stack().count(), 2);
    EXPECT_EQ(Stack().text(1), "Weld Verts");
    // Comparing the whole list checks the order as well: the merged vertex is back at its old
    // number and nothing else has shifted.
    EXPECT_EQ(Working().vertices, before.vertices);
    EXPECT_EQ(Working().faces.FaceCount(), 200);

    // Points 1 mm apart at 0.1: the weld fails with its message and leaves the mesh alone.
    Select({60, 61}, {}, {});
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    editor->weldButton->click();
    EXPECT_EQ(Stack().count(), 2);
    // Fatal on purpose, since last() must not be called on an empty list.
    ASSERT_FALSE(ScriptedPrompts::Instance().Messages().isEmpty());
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, "Vertex Weld Failed");
    EXPECT_EQ(Working().vertices, before.vertices);
    // With nothing selected the button is disabled; the slot still refuses with its message.
    Select({}, {}, {});
    EXPECT_FALSE(editor->weldButton->isEnabled());
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    // Called directly, because click() does nothing on a disabled button.
    editor->on_weldButton_clicked();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, "Vertex Weld Error");
}

TEST_F(PointEditorFaceToolsTest, TessellateSelectsTheNewTrianglesAndUndoes)
{
    editor->selectTriButton->click();
    const Mesh before = Working();
    const uint* c = before.faces.Face(90);
    const QVector<int> face = {int(c[0]), int(c[1]), int(c[2])};
    Select(face, face, {});
    ASSERT_TRUE(editor->tessellateButton->isEnabled());
    editor->tessellateButton->click();
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Tessellate Face");
    // The chosen triangle becomes four, adding 3. Its three neighbours are each cut in two at the
    // new midpoints, adding 3 more: 206.
    EXPECT_EQ(Working().faces.FaceCount(), 206);
    // Twelve corner indices are the four triangles that replaced the chosen one; the cut
    // neighbours are not selected.
    EXPECT_EQ(view().renderer.SelectedFaceIndices().size(), 12);
    EXPECT_TRUE(editor->moveButton->isEnabled());
    Stack().undo();
    EXPECT_EQ(Working().vertices, before.vertices);
    EXPECT_EQ(Working().faces, before.faces);
}

/// The length of the mesh's edges, taken by their end positions, that have a face on one side only.
double OpenLength(const Mesh& mesh)
{
    // The key is the two end positions with the smaller one first, so both directions of an edge,
    // and edges between different vertices at the same places, count as one.
    std::map<std::array<float, 6>, int> uses;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* c = mesh.faces.Face(f);
        for (int k = 0; k < 3; ++k) {
            QVector3D a = mesh.vertices[int(c[k])], b = mesh.vertices[int(c[(k + 1) % 3])];
            if (std::make_tuple(b.x(), b.y(), b.z()) < std::make_tuple(a.x(), a.y(), a.z()))
                std::swap(a, b);
            ++uses[{a.x(), a.y(), a.z(), b.x(), b.y(), b.z()}];
        }
    }
    double open = 0.0;
    for (const auto& edge : uses)
        if (edge.second == 1)
            open += double(QVector3D(edge.first[0] - edge.first[3], edge.first[1] - edge.first[4],
                                     edge.first[2] - edge.first[5])
                               .length());
    return open;
}

/// After a tessellation the new midpoint is one point of the surface: clicked and dragged by the
/// gizmo in the view, it takes every face around it along and the grid keeps no hole.
TEST_F(PointEditorFaceToolsTest, ADraggedPointOfATessellationTakesItsFacesAlong)
{
    editor->selectTriButton->click();
    const uint* c = Working().faces.Face(90);
    // The corner numbers are copied out right away, because c points into the working mesh, which
    // the tessellation changes.
    const QVector<int> face = {int(c[0]), int(c[1]), int(c[2])};
    const QVector3D middle = 0.5f * (Working().vertices[face[0]] + Working().vertices[face[1]]);
    Select(face, face, {});
    editor->tessellateButton->click();
    ASSERT_EQ(Stack().count(), 1);
    // Four sides of ten units. No inner edge may be open before the drag starts.
    ASSERT_NEAR(OpenLength(Working()), 40.0, 1e-4); // the grid's outline

    editor->selectButton->click();
    // Shifts a model position by the model offset and the pan, then scales it from viewRect to the
    // widget's size. A point halfway across viewRect lands at half the width. Both read the view
    // at call time.
    const auto px = [&](const QVector3D& p) {
        const QRectF& w = view().viewRect;
        const double x = p.x() + view().modelOffset.x() + view().pan.x();
        const double y = p.y() + view().modelOffset.y() + view().pan.y();
        return QPointF((x - w.x()) / w.width() * view().width(), (y - w.y()) / w.height() * view().height())
            .toPoint();
    };
    QTest::mouseClick(&view(), Qt::LeftButton, Qt::NoModifier, px(middle));
    // The selected position equals the midpoint exactly, so the click has picked the vertex and
    // not merely the place under the cursor.
    ASSERT_EQ(view().renderer.SelectedPointPositions(), QVector<QVector3D>({middle}));
    view().grabFramebuffer();
    // The gizmo's x arrow, pulled 0.3 units to the right in three steps.
    const QPoint arrow = px(middle + QVector3D(0.8f * view().renderer.GizmoScale(), 0, 0));
    QMouseEvent hover(QEvent::MouseMove, QPointF(arrow), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view(), &hover);
    QTest::mousePress(&view(), Qt::LeftButton, Qt::NoModifier, arrow);
    // Converts 0.3 view units to pixels by the widget's width per unit of viewRect.
    const int reach = int(std::lround(0.3 * view().width() / view().viewRect.width()));
    for (int step = 1; step <= 3; ++step) {
        // Multiplying before dividing keeps rounding from adding up: a reach of 10 pixels gives 3,
        // 6 and 10. The event names the left button as held, which makes the move part of a drag.
        QMouseEvent pull(QEvent::MouseMove, QPointF(arrow + QPoint(reach * step / 3, 0)), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view(), &pull);
    }
    QTest::mouseRelease(&view(), Qt::LeftButton, Qt::NoModifier, arrow + QPoint(reach, 0));
    // The three moves and the release make a single step after the tessellation.
    ASSERT_EQ(Stack().count(), 2);
    EXPECT_EQ(Stack().text(1), "Transform Points");
    // A second vertex left behind at the old place would be found here.
    EXPECT_FALSE(Working().vertices.contains(middle));
    // The midpoint lies inside the grid, so the outline stays 40. A face that failed to follow
    // would add open edges.
    EXPECT_NEAR(OpenLength(Working()), 40.0, 1e-4);
    if (qEnvironmentVariableIsSet("ZUNO_SCREENSHOT_DIR")) {
        QTest::qWait(50);
        window->grab().save(qEnvironmentVariable("ZUNO_SCREENSHOT_DIR")
                            + QStringLiteral("/point-editor-tessellated-drag.png"));
    }
}

/// The summed area of the mesh's triangles.
double Area(const Mesh& mesh)
{
    // Half the cross product's length is a triangle's area whatever its winding. A hole lowers the
    // sum and an overlap raises it, so a cut that only divides faces must leave it unchanged.
    double area = 0.0;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* c = mesh.faces.Face(f);
        area += 0.5 * double(QVector3D::crossProduct(mesh.vertices[int(c[1])] - mesh.vertices[int(c[0])],
                                                     mesh.vertices[int(c[2])] - mesh.vertices[int(c[0])])
                                 .length());
    }
    return area;
}

TEST_F(PointEditorFaceToolsTest, ShapeAndLineCutsFromTheButtonsAndTheView)
{
    const Mesh before = Working();
    const auto pixel = [&](float x, float y) {
        return view()
            .renderer.ProjectToWidget(QVector3D(x, y, 0), view().homeProjection, view().homeView, view().homeViewport)
            .toPoint();
    };
    editor->cutShapeButton->click();
    EXPECT_EQ(view().ToolMode(), 4);
    EXPECT_TRUE(editor->statusLabel->text().startsWith("Click to create shape outline."));
    EXPECT_FALSE(editor->moveButton->isEnabled());
    EXPECT_FALSE(editor->cutLineButton->isEnabled());
    // Twelve clicks round a circle in the middle of the grid, closed with C.
    for (int i = 0; i < 12; ++i) {
        // The circle has radius 1.6 around (0.3, 0.2), off the grid's centre, so its outline
        // crosses cells at uneven places.
        const double a = 2.0 * M_PI * i / 12.0;
        QTest::mouseClick(&view(), Qt::LeftButton, Qt::NoModifier,
                          pixel(0.3f + 1.6f * float(std::cos(a)), 0.2f + 1.6f * float(std::sin(a))));
    }
    EXPECT_EQ(view().cutPoints.size(), 12);
    if (qEnvironmentVariableIsSet("ZUNO_SCREENSHOT_DIR")) {
        QTest::qWait(50);
        window->grab().save(qEnvironmentVariable("ZUNO_SCREENSHOT_DIR") + QStringLiteral("/point-editor-cut-tool.png"));
    }
    QTest::keyClick(&view(), Qt::Key_C);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Cut Shape");
    EXPECT_GT(Working().faces.FaceCount(), before.faces.FaceCount() + 12);
    // The grid covers 100 square units, so the tolerance is 0.01.
    EXPECT_NEAR(Area(Working()), Area(before), 1e-4 * Area(before));
    // Applying the cut also leaves the tool: the button pops up, the mode returns to 0 and the
    // help text goes.
    EXPECT_FALSE(editor->cutShapeButton->isChecked());
    EXPECT_EQ(view().ToolMode(), 0);
    EXPECT_TRUE(editor->moveButton->isEnabled());
    EXPECT_TRUE(editor->statusLabel->text().isEmpty());
    // The outline's points are selected, the new ones and those already at its clicks alike.
    EXPECT_GE(view().renderer.SelectedPointIndices().size(), 12);
    if (qEnvironmentVariableIsSet("ZUNO_SCREENSHOT_DIR")) {
        // Wireframe is switched on only when screenshots are asked for and is not switched back,
        // so the checks below have to hold in either drawing mode.
        editor->wireFrameButton->click();
        view().update();
        QTest::qWait(50);
        window->grab().save(qEnvironmentVariable("ZUNO_SCREENSHOT_DIR") + QStringLiteral("/point-editor-cut-shape.png"));
    }
    Stack().undo();
    EXPECT_EQ(Working().vertices, before.vertices);
    EXPECT_EQ(Working().faces, before.faces);
    EXPECT_EQ(Working().normals, before.normals);

    // A line across three rows, applied with a double-click at its end.
    editor->cutLineButton->click();
    EXPECT_EQ(view().ToolMode(), 5);
    // Unlike the shape cut, which disables the line button, the line cut leaves the other cut
    // button enabled.
    EXPECT_TRUE(editor->cutShapeButton->isEnabled());
    EXPECT_FALSE(editor->moveButton->isEnabled());
    QTest::mouseClick(&view(), Qt::LeftButton, Qt::NoModifier, pixel(-3.3f, -1.5f));
    QTest::mouseClick(&view(), Qt::LeftButton, Qt::NoModifier, pixel(2.7f, 1.3f));
    // The C key applies the line, as it closed the shape above.
    QTest::keyClick(&view(), Qt::Key_C);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Cut Line");
    // The line crosses the grid at x from -3 to 2 and at y = -1, 0 and 1, and it cuts diagonals
    // too, so well over ten faces are added.
    EXPECT_GT(Working().faces.FaceCount(), before.faces.FaceCount() + 10);
    EXPECT_NEAR(Area(Working()), Area(before), 1e-4 * Area(before));
    EXPECT_FALSE(editor->cutLineButton->isChecked());
    EXPECT_EQ(view().ToolMode(), 0);
    EXPECT_TRUE(editor->moveButton->isEnabled());
    Stack().undo();
    EXPECT_EQ(Working().faces, before.faces);
}

/// The one vertex at a position (-1 when none or several are there).
int IndexAt(const Mesh& mesh, const QVector3D& position)
{
    const int first = mesh.vertices.indexOf(position);
    // The first and last match are the same only if the position occurs once. After a break, the
    // six copies give -1.
    return first >= 0 && mesh.vertices.lastIndexOf(position) == first ? first : -1;
}

/// Every lock ties exactly the positions it was made between, each side naming only vertices at
/// its position, and the dock's locks are the mesh's.
void ExpectLocksTie(const PointEditor& editor, const QVector<QPair<QVector3D, QVector3D>>& tied)
{
    // A failed ASSERT leaves only this function, not the calling test, which goes on with the
    // failure recorded.
    const Mesh& mesh = editor.Records()[0].mesh;
    EXPECT_EQ(editor.PhysicsLocks(), mesh.constraints);
    // The sizes are checked before the loop, which indexes both lists with k. Locks are expected
    // in the order they were made.
    ASSERT_EQ(mesh.constraints.size(), tied.size());
    for (int k = 0; k < tied.size(); ++k) {
        const ka::PhysicsConstraint& lock = mesh.constraints[k];
        ASSERT_FALSE(lock.pointAIndexes.isEmpty()) << "lock " << k;
        ASSERT_FALSE(lock.pointBIndexes.isEmpty()) << "lock " << k;
        for (int v : lock.pointAIndexes) {
            ASSERT_TRUE(v >= 0 && v < mesh.vertices.size()) << "lock " << k;
            EXPECT_EQ(mesh.vertices[v], tied[k].first) << "lock " << k << " side A vertex " << v;
        }
        for (int v : lock.pointBIndexes) {
            ASSERT_TRUE(v >= 0 && v < mesh.vertices.size()) << "lock " << k;
            EXPECT_EQ(mesh.vertices[v], tied[k].second) << "lock " << k << " side B vertex " << v;
        }
    }
}

TEST_F(PointEditorFaceToolsTest, LocksTieTheirPointsThroughDeleteWeldAndUndo)
{
    const Mesh grid = Working();
    QVector<QPair<QVector3D, QVector3D>> tied;
    // Makes a lock by selecting two points and pressing J, then notes the positions it ties.
    // Indices are looked up afresh each time, because earlier edits may have moved them.
    auto lock = [&](const QVector3D& a, const QVector3D& b) {
        const int i = IndexAt(Working(), a), j = IndexAt(Working(), b);
        ASSERT_GE(i, 0);
        ASSERT_GE(j, 0);
        Select({i, j}, {}, {});
        QTest::keyClick(editor, Qt::Key_J);
        tied.append({a, b});
    };
    // A lock after the deleted point: the deletion renumbers both its ends.
    lock(grid.vertices[80], grid.vertices[81]);
    Select({60}, {}, {});
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    editor->delButton->click();
    ASSERT_EQ(Working().vertices.size(), 120);
    lock(grid.vertices[100], grid.vertices[112]);
    ExpectLocksTie(*editor, tied);

    // A lock on one of the copies a break makes: the weld merges that copy into the first one.
    const QVector3D broken = grid.vertices[30];
    Select({IndexAt(Working(), broken)}, {}, {});
    editor->breakButton->click();
    const QVector<int> copies = view().renderer.SelectedPointIndices();
    ASSERT_EQ(copies.size(), 6);
    // The highest-numbered copy is the one the weld removes, so its lock has to be moved to the
    // vertex that stays.
    const int lastCopy = *std::max_element(copies.begin(), copies.end());
    Select({lastCopy, IndexAt(Working(), grid.vertices[110])}, {}, {});
    QTest::keyClick(editor, Qt::Key_J);
    // Added by hand, because lock() would fail here: six vertices share this position and IndexAt
    // returns -1.
    tied.append({broken, grid.vertices[110]});
    ASSERT_EQ(Working().constraints.size(), 3);
    EXPECT_EQ(Working().constraints[2].pointAIndexes, QVector<int>({lastCopy}));
    Select(copies, {}, {});
    editor->weldButton->click();
    ASSERT_EQ(Stack().text(Stack().count() - 1), "Weld Verts");
    // Five copies merged away: 125 - 5 = 120.
    ASSERT_EQ(Working().vertices.size(), 120);
    ExpectLocksTie(*editor, tied);
    lock(grid.vertices[2], grid.vertices[3]);
    ExpectLocksTie(*editor, tied);

    // Undo of the weld gives back the locks it renumbered; undo of the deletion those before it.
    Stack().undo();
    tied.removeLast();
    ExpectLocksTie(*editor, tied);
    EXPECT_EQ(Working().constraints[2].pointAIndexes, QVector<int>({lastCopy}));
    // These two undo the break and the deletion. Only the first lock was made before the deletion,
    // and it has its old numbers 80 and 81 again.
    Stack().undo();
    Stack().undo();
    ASSERT_EQ(Working().vertices.size(), 121);
    EXPECT_EQ(Working().constraints.size(), 1);
    EXPECT_EQ(Working().constraints[0].pointAIndexes, QVector<int>({80}));
    EXPECT_EQ(Working().constraints[0].pointBIndexes, QVector<int>({81}));
}

TEST_F(PointEditorFaceToolsTest, HiddenFacesStayHiddenThroughTessellateAndItsUndo)
{
    const Mesh before = Working();
    editor->ApplyHiddenFaces({150, 151, 3}, {}, 0, false);
    const QVector<int> hidden = editor->Records()[0].hiddenFaces;
    // The faces as their corners, in any order.
    auto cornersOf = [](const Mesh& mesh, const QVector<int>& faces) {
        std::vector<std::vector<float>> all;
        for (int f : faces) {
            std::vector<float> flat;
            for (const QVector3D& p : Corners(mesh, f))
                flat.insert(flat.end(), {p.x(), p.y(), p.z()});
            all.push_back(flat);
        }
        std::sort(all.begin(), all.end());
        return all;
    };
    const auto corners = cornersOf(before, hidden);
    // Three indices per visible triangle: 3 * 197 = 591.
    EXPECT_EQ(view().renderer.DrawIndexCount(), 3 * (200 - 3));

    editor->selectTriButton->click();
    const uint* c = before.faces.Face(90);
    const QVector<int> face = {int(c[0]), int(c[1]), int(c[2])};
    Select(face, face, {});
    editor->tessellateButton->click();
    ASSERT_EQ(Stack().text(Stack().count() - 1), "Tessellate Face");
    ASSERT_EQ(Working().faces.FaceCount(), 206);
    const QVector<int> after = editor->Records()[0].hiddenFaces;
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(view().renderer.HiddenFaces(), after);
    // The numbers may change but the hidden triangles must be the same ones in space. None of them
    // touches the tessellated face's edges, so their corners survive.
    EXPECT_EQ(cornersOf(Working(), after), corners);
    EXPECT_EQ(view().renderer.DrawIndexCount(), 3 * (206 - 3));

    Stack().undo();
    EXPECT_EQ(Working().faces, before.faces);
    // Face numbers only fit the mesh they were taken from, so undo and redo have to swap the
    // hidden list together with the faces. Otherwise other triangles would disappear.
    EXPECT_EQ(editor->Records()[0].hiddenFaces, hidden);
    EXPECT_EQ(view().renderer.HiddenFaces(), hidden);
    EXPECT_EQ(view().renderer.DrawIndexCount(), 3 * (200 - 3));
    Stack().redo();
    EXPECT_EQ(editor->Records()[0].hiddenFaces, after);
    EXPECT_EQ(view().renderer.DrawIndexCount(), 3 * (206 - 3));
}

} // namespace point_editor_face_tools_test
