#include "view/RenderViewGizmoPresenter.h"
#include "view/RenderViewPresenterRotate.h"
#include "view/RenderViewPresenterScale.h"
#include "view/RenderViewPresenterTranslate.h"

#include "document/commands/CommandIds.h"
#include "document/commands/TransformNode.h"
#include "gl/Gizmo.h"
#include "gl/GizmoTranslate.h"
#include "scene/TimeLineElement.h"
#include "view/RenderViewInputFixture.h"
#include "document/DocumentTestUtil.h"
#include "support/TestEnvironment.h"

#include <QKeyEvent>
#include <QtMath>

namespace {

using ka::testing::RenderViewInputTest;

/// The gizmo modes on a shown view: handles are found on screen through WorldToScreen of the
/// gizmo's own geometry (centre and size of the last drawn frame).
class RenderViewTransformTest : public RenderViewInputTest
{
protected:
    /// A 20-unit box at the origin, selected, seen from 80 units along +z, in the given mode.
    void SelectedBoxInMode(const char* action)
    {
        MakeView();
        view->resize(400, 300);
        AddBox(QVector3D(20, 20, 20), QVector3D(0, 0, 0));
        LookAt(QVector3D(0, 0, 0), 80.0f);
        SelectModels({0});
        Action(action);
        Frame();
    }

    void SelectModels(const QVector<int>& indices)
    {
        QVector<uint> selection;
        QVector<uint> below;
        for (int index : indices) {
            selection.append(ModelId(index));
            below += document->IdsBelow(ModelId(index));
        }
        document->SetSelection(selection, below);
    }

    ka::Gizmo& DrawnGizmo() { return *view->CurrentGizmo(); }

    /// The pixel of a world point near the gizmo, given in gizmo sizes from its centre.
    QPoint Handle(const QVector3D& offset)
    {
        const QVector2D p = view->WorldToScreen(DrawnGizmo().Centre() + DrawnGizmo().Size() * offset);
        return QPoint(qRound(p.x()), qRound(p.y()));
    }

    QPoint Centre() { return Handle(QVector3D()); }

    void Hover(const QPoint& at) { Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }

    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(type, key, modifiers);
        QApplication::sendEvent(view.get(), &event);
    }

    /// A drag through the window system, so the application knows the buttons held.
    void WindowDrag(const QVector<QPoint>& points, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(view->windowHandle(), button, Qt::NoModifier, points.first());
        for (int i = 1; i < points.size(); ++i)
            QTest::mouseMove(view->windowHandle(), points[i]);
        QTest::mouseRelease(view->windowHandle(), button, Qt::NoModifier, points.last());
    }

    ka::Node& Root(int index) { return document->models[index].nodes[document->models[index].rootNode]; }

    template <typename Presenter> Presenter& Top()
    {
        auto* presenter = dynamic_cast<Presenter*>(view->ActivePresenter().data());
        EXPECT_NE(presenter, nullptr);
        return *presenter;
    }
};

// The arrow hover in the gizmo's own units: a shaft, a tip, the centre, the two-axis handles.
// Where the Z tip lies in front of the X shaft the tip, nearer the eye, wins.
TEST(RenderViewArrowHandlePick, NearestHandleAlongTheRayWins)
{
    const QVector3D axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const struct
    {
        float x, y;
        int code;
    } cases[] = {{0.6f, 0.0f, 0}, {0.0f, 0.6f, 1}, {0.0f, 0.0f, 6}, {0.25f, 0.25f, 3},
                 {0.15f, 0.0f, 2}, {0.0f, 0.15f, 2}, {0.9f, 0.9f, 7}, {0.5f, 0.03f, 0}};
    for (const auto& c : cases) {
        const QVector3D start(c.x, c.y, 100.0f);
        const QVector3D end(c.x, c.y, -19900.0f);
        EXPECT_EQ(ka::PickArrowHandle(start, end, QVector3D(), 1.0f, axes, 0.25f), c.code) << c.x << " " << c.y;
    }
    // The plane handles of the scale gizmo lie closer in; seen along x the Y-Z handle shows.
    const QVector3D fromX(100.0f, 0.17f, 0.17f);
    EXPECT_EQ(ka::PickArrowHandle(fromX, fromX - QVector3D(20000, 0, 0), QVector3D(), 1.0f, axes, 0.17f), 4);
    EXPECT_EQ(ka::PickArrowHandle(fromX, fromX - QVector3D(20000, 0, 0), QVector3D(), 1.0f, axes, 0.25f), 7);
}

// Nothing selected: no handle, no command, nothing drawn. A carton face: no gizmo in any mode, and
// a mode pushed over another leaves at once.
TEST_F(RenderViewTransformTest, NoSelectionOrACartonFaceLeavesTheGizmoModesIdle)
{
    MakeView();
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 0, 0));
    LookAt(QVector3D(0, 0, 0), 80.0f);
    for (const char* action : {"actionTransform", "actionRotate", "actionScale"}) {
        Action(action);
        Frame();
        ASSERT_TRUE(view->CurrentGizmo()) << action;
        EXPECT_EQ(DrawnGizmo().VertexCount(), 0) << action << ": nothing drawn";
        Hover(QPoint(100, 75));
        Drag({QPoint(100, 75), QPoint(130, 60), QPoint(150, 40)});
        EXPECT_EQ(Undo().count(), 0) << action;
        EXPECT_EQ(DrawnGizmo().ActiveAxis(), action == std::string("actionRotate") ? 4 : 7) << action;
    }

    ka::Model carton = ka::testing::BoxModel(QVector3D(4, 4, 4), QVector3D(30, 2, 0), Qt::red, Qt::black);
    carton.metadata.modelType = ka::ModelMetaData::FoldedCarton;
    ka::Node face;
    face.AssignAsNew(carton.nodes[0]);
    face.parent = carton.rootNode;
    carton.nodes.append(face);
    carton.nodes[carton.rootNode].children.append(carton.nodes.size() - 1);
    int cartonIndex = -1;
    document->AddModel(carton, &cartonIndex);
    const uint faceId = uint(document->models[cartonIndex].nodes.last().Id());
    document->SetSelection({faceId}, {faceId});
    for (const char* action : {"actionTransform", "actionRotate", "actionScale"}) {
        Action("actionSelect");
        Action(action);
        EXPECT_FALSE(view->CurrentGizmo()) << action;
        EXPECT_EQ(view->PresenterCount(), 1);
    }
    Action("actionSelect");
    for (int mode : {3, 4, 5}) {
        view->PushPresenter(mode, 0);
        EXPECT_EQ(TopName(), QStringLiteral("rotateselect")) << mode;
        EXPECT_EQ(view->PresenterCount(), 1);
        EXPECT_FALSE(view->CurrentGizmo());
    }
}

// Hover codes of the translate gizmo, with a repaint only when the code changes.
TEST_F(RenderViewTransformTest, TranslateHoverCodesAndRepaints)
{
    SelectedBoxInMode("actionTransform");
    ASSERT_EQ(TopName(), QStringLiteral("translate"));
    EXPECT_GT(DrawnGizmo().VertexCount(), 0);
    int paints = 0;
    struct PaintCounter : QObject
    {
        int* count;
        explicit PaintCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)
                ++*count;
            return false;
        }
    } counter(&paints);
    view->installEventFilter(&counter);
    const struct
    {
        QVector3D at;
        int code;
    } cases[] = {{{0.6f, 0, 0}, 0}, {{0, 0.6f, 0}, 1}, {{0, 0, 0}, 6}, {{0.25f, 0.25f, 0}, 3}, {{1.3f, 0, 0}, 7}};
    for (const auto& c : cases) {
        Hover(Handle(c.at));
        EXPECT_EQ(DrawnGizmo().ActiveAxis(), c.code) << c.at.x() << " " << c.at.y();
    }
    QApplication::processEvents();
    paints = 0;
    Hover(Handle({1.4f, 0, 0}));
    Hover(Handle({1.5f, 0.1f, 0}));
    QApplication::processEvents();
    EXPECT_EQ(paints, 0) << "the code stayed 7";
    Hover(Handle({0.6f, 0, 0}));
    // The repaint is asked for at once but may be drawn a frame later on a busy display.
    EXPECT_TRUE(QTest::qWaitFor([&paints] { return paints > 0; }, 10000));
    EXPECT_GT(paints, 0);
    view->removeEventFilter(&counter);
}

// An X drag: x only, by the view-plane movement, from the stored translation plus the animation
// offset; one undo step per drag, undo and redo exact.
TEST_F(RenderViewTransformTest, TranslateDragIsOneStepPerDragAlongTheHandle)
{
    SelectedBoxInMode("actionTransform");
    const uint root = RootId(0);
    document->timeLine.AddElement(ka::TimeLineElement(0.0f, QVector<int>{int(root)}, int(ModelId(0)),
                                                      QVector3D(1, 2, 3)));
    // The view re-centres only the gizmos of the rotate and scale modes on time-line changes.
    view->ActivePresenter()->Refresh();
    Frame();
    ASSERT_EQ(document->CurrentFrame().nodeOffsets.value(int(root)).translation, QVector3D(1, 2, 3));
    const QVector3D before = Root(0).m_translation;

    const QPoint press = Handle({0.6f, 0, 0});
    Hover(press);
    ASSERT_EQ(DrawnGizmo().ActiveAxis(), 0);
    const QPoint mid = press + QPoint(20, 7);
    const QPoint last = press + QPoint(45, -12);
    Drag({press, mid, last});
    auto& translate = Top<ka::RenderViewPresenterTranslate>();
    const float dx = translate.ViewPlanePoint(last).x() - translate.ViewPlanePoint(press).x();
    EXPECT_GT(dx, 3.0f);
    const QVector3D dragged = Root(0).m_translation;
    EXPECT_NEAR(dragged.x(), before.x() + 1 + dx, 1e-3f);
    EXPECT_NEAR(dragged.y(), before.y() + 2, 1e-4f);
    EXPECT_NEAR(dragged.z(), before.z() + 3, 1e-4f);
    ASSERT_EQ(Undo().count(), 1);
    EXPECT_EQ(Undo().command(0)->id(), 17786);
    EXPECT_EQ(Undo().text(0), QStringLiteral("Transform Node(s)"));
    EXPECT_EQ(translate.ActiveHandle(), 7) << "released";

    Frame();
    const QPoint second = Handle({0, 0.6f, 0});
    Hover(second);
    ASSERT_EQ(DrawnGizmo().ActiveAxis(), 1);
    Drag({second, second + QPoint(3, -30)});
    EXPECT_EQ(Undo().count(), 2) << "a second drag, a second step";
    // Each press starts from the stored translation plus the offset again.
    EXPECT_NEAR(Root(0).m_translation.x(), dragged.x() + 1, 1e-4f);
    EXPECT_GT(Root(0).m_translation.y(), dragged.y() + 2 + 3.0f);
    EXPECT_NEAR(Root(0).m_translation.z(), dragged.z() + 3, 1e-4f);

    Undo().undo();
    EXPECT_EQ(Root(0).m_translation, dragged);
    Undo().undo();
    EXPECT_EQ(Root(0).m_translation, before);
    Undo().redo();
    EXPECT_EQ(Root(0).m_translation, dragged);
}

// Keys and buttons: Control+Z is left to the undo shortcut, Z zooms, Alt and the right button
// orbit and hand back to the mode with its selection kept; scale has no zoom key.
TEST_F(RenderViewTransformTest, KeysAndTheRightButtonPushAndReturn)
{
    SelectedBoxInMode("actionTransform");
    QAction undo(view.get());
    undo.setShortcut(QKeySequence::Undo);
    undo.setShortcutContext(Qt::WidgetShortcut);
    view->addAction(&undo);
    int undone = 0;
    QObject::connect(&undo, &QAction::triggered, [&undone] { ++undone; });
    view->setFocus();
    QTest::keyClick(view->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undone, 1) << "the shortcut ran";
    EXPECT_EQ(TopName(), QStringLiteral("translate"));

    const QVector<uint> ids = view->ActivePresenter()->SelectedNodeIds();
    EXPECT_EQ(ids, QVector<uint>{RootId(0)});
    Key(QEvent::KeyPress, Qt::Key_Left);
    EXPECT_EQ(TopName(), QStringLiteral("translate"));
    Key(QEvent::KeyPress, Qt::Key_Z);
    EXPECT_EQ(TopName(), QStringLiteral("zoom"));
    view->PopPresenter(true);
    Key(QEvent::KeyPress, Qt::Key_Alt);
    EXPECT_EQ(TopName(), QStringLiteral("rotateselect"));
    Key(QEvent::KeyRelease, Qt::Key_Alt);
    EXPECT_EQ(TopName(), QStringLiteral("translate"));

    const float yaw = Camera().yaw;
    WindowDrag({QPoint(20, 20), QPoint(40, 20), QPoint(60, 20)}, Qt::RightButton);
    EXPECT_NE(Camera().yaw, yaw) << "the right button orbits";
    EXPECT_EQ(TopName(), QStringLiteral("translate"));
    EXPECT_EQ(view->ActivePresenter()->SelectedNodeIds(), ids);
    EXPECT_EQ(Undo().count(), 0);

    Action("actionRotate");
    Key(QEvent::KeyPress, Qt::Key_Z);
    EXPECT_EQ(TopName(), QStringLiteral("zoom"));
    Action("actionScale");
    Key(QEvent::KeyPress, Qt::Key_Z);
    EXPECT_EQ(TopName(), QStringLiteral("scale"));
    Key(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(TopName(), QStringLiteral("scale"));
}

// Quarter turns on screen about the centre: +90 on the X ring, -90 on the Y ring; a step across
// the centre is folded into (-180, 180].
TEST_F(RenderViewTransformTest, RotateRingsTurnByTheSweptScreenAngle)
{
    SelectedBoxInMode("actionRotate");
    ASSERT_EQ(TopName(), QStringLiteral("rotate"));
    EXPECT_TRUE(Top<ka::RenderViewPresenterRotate>().PivotOffsets().isEmpty()) << "one model";
    const QPoint c = Centre();
    const auto around = [&](float degrees, float radius) {
        const float a = qDegreesToRadians(degrees);
        return c + QPoint(qRound(radius * std::cos(a)), -qRound(radius * std::sin(a)));
    };
    const float r = float((Handle({0, 0.98f, 0}) - c).manhattanLength());

    // The X ring seen edge-on is the vertical line through the centre.
    Hover(Handle({0, 0.98f, 0}));
    ASSERT_EQ(DrawnGizmo().ActiveAxis(), 0);
    Drag({Handle({0, 0.98f, 0}), around(120, r), around(150, r), around(180, r)});
    EXPECT_NEAR(Root(0).rotation.x(), 90.0f, 1.5f);
    EXPECT_NEAR(Root(0).rotation.y(), 0.0f, 1e-4f);
    EXPECT_EQ(Undo().count(), 1);
    EXPECT_EQ(Top<ka::RenderViewPresenterRotate>().ActiveRing(), 4);
    Undo().undo();
    EXPECT_EQ(Root(0).rotation, QVector3D(0, 0, 0));

    Frame();
    Hover(Handle({0.98f, 0, 0}));
    ASSERT_EQ(DrawnGizmo().ActiveAxis(), 1);
    Drag({Handle({0.98f, 0, 0}), around(30, r), around(60, r), around(90, r)});
    EXPECT_NEAR(Root(0).rotation.y(), -90.0f, 1.5f);
    EXPECT_NEAR(Root(0).rotation.x(), 0.0f, 1e-4f);
    Undo().undo();

    // Across the centre in one step: 190 degrees on screen is -170.
    Frame();
    Hover(Handle({0, 0.98f, 0}));
    ASSERT_EQ(DrawnGizmo().ActiveAxis(), 0);
    Drag({Handle({0, 0.98f, 0}), around(280, r)});
    EXPECT_NEAR(Root(0).rotation.x(), -170.0f, 1.5f);
}

// Nodes of two models turn about their common centre, one drag at a time: in two merged steps
// to a half turn, then in ten to a further quarter. Each step places the boxes from where the
// drag began, so they land on the circle; one undo gives back the saved bytes from before the drag
// and a redo the ones after it.
TEST_F(RenderViewTransformTest, RotatingTwoModelsCarriesThemAboutTheirCommonCentre)
{
    MakeView();
    view->resize(400, 300);
    AddBox(QVector3D(10, 10, 10), QVector3D(-20, 0, 0));
    AddBox(QVector3D(10, 10, 10), QVector3D(20, 0, 0));
    LookAt(QVector3D(0, 0, 0), 150.0f);
    SelectModels({0, 1});
    Action("actionRotate");
    Frame();
    const auto& rotate = Top<ka::RenderViewPresenterRotate>();
    ASSERT_EQ(rotate.PivotOffsets().size(), 2);
    EXPECT_NEAR(rotate.PivotOffsets()[0].x(), -20.0f, 1e-3f);
    EXPECT_NEAR(rotate.PivotOffsets()[1].x(), 20.0f, 1e-3f);
    EXPECT_NEAR(rotate.PivotOffsets()[0].y(), 0.0f, 1e-3f);
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("rotate-two"));
    const auto saved = [&] { return ka::testing::SavedProject(*document, folder); };

    // A drag about the Z ring, which faces the camera, in steps of the given screen angle.
    const auto turn = [&](int steps, float degreesPerStep) {
        Frame();
        const QPoint c = Centre();
        const QPoint start = Handle({0.7f, 0.7f, 0});
        Hover(start);
        ASSERT_EQ(DrawnGizmo().ActiveAxis(), 2);
        const QPointF d = start - c;
        QVector<QPoint> points{start};
        for (int i = 1; i <= steps; ++i) {
            const float a = qDegreesToRadians(degreesPerStep * float(i));
            // Counter-clockwise on screen, where y grows downwards.
            points.append(c + QPoint(qRound(d.x() * std::cos(a) + d.y() * std::sin(a)),
                                     qRound(-d.x() * std::sin(a) + d.y() * std::cos(a))));
        }
        Drag(points);
    };
    // Each box's centre after the turn about the origin by its own z angle, from x0 on the x axis.
    const auto expectOnTheCircle = [&](const char* what) {
        for (int m = 0; m < 2; ++m) {
            const float x0 = m == 0 ? -20.0f : 20.0f;
            const float a = qDegreesToRadians(Root(m).rotation.z());
            const QVector3D centre = document->NodeCentre(ModelId(m));
            EXPECT_NEAR(centre.x(), x0 * std::cos(a), 0.01f) << what << " model " << m;
            EXPECT_NEAR(centre.y(), x0 * std::sin(a), 0.01f) << what << " model " << m;
            EXPECT_NEAR(centre.z(), 0.0f, 0.01f) << what << " model " << m;
        }
    };

    const QByteArray before = saved();
    turn(2, 90.0f);
    EXPECT_NEAR(Root(0).rotation.z(), 180.0f, 2.0f);
    EXPECT_NEAR(Root(1).rotation.z(), 180.0f, 2.0f);
    ASSERT_EQ(Undo().count(), 1);
    expectOnTheCircle("half turn");
    const QByteArray halfTurn = saved();
    Undo().undo();
    EXPECT_TRUE(saved() == before) << "one undo gives back the start";
    EXPECT_EQ(Root(0).m_translation, QVector3D());
    EXPECT_EQ(Root(0).rotation, QVector3D());
    Undo().redo();
    EXPECT_TRUE(saved() == halfTurn) << "redo lands where the drag did";

    // The second drag starts from the turned boxes; its ten steps merge into one entry.
    const float z0 = Root(0).rotation.z();
    turn(10, 9.0f);
    ASSERT_EQ(Undo().count(), 2);
    EXPECT_NEAR(Root(0).rotation.z() - z0, 90.0f, 2.0f);
    const float z1 = Root(0).rotation.z();
    // The start of each box here is its place after the half turn, so the circle runs through it.
    for (int m = 0; m < 2; ++m) {
        const float x0 = m == 0 ? -20.0f : 20.0f;
        const QVector3D centre = document->NodeCentre(ModelId(m));
        EXPECT_NEAR(centre.x(), x0 * std::cos(qDegreesToRadians(z1)), 0.01f) << "ten steps, model " << m;
        EXPECT_NEAR(centre.y(), x0 * std::sin(qDegreesToRadians(z1)), 0.01f) << "ten steps, model " << m;
    }
    const ka::Node afterDrag = Root(0);
    Undo().undo();
    EXPECT_TRUE(saved() == halfTurn);
    Undo().redo();
    EXPECT_NEAR((Root(0).m_translation - afterDrag.m_translation).length(), 0.0f, 1e-4f);
    EXPECT_NEAR((Root(0).rotation - afterDrag.rotation).length(), 0.0f, 1e-4f);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(Root(0).transformation.constData()[k], afterDrag.transformation.constData()[k], 1e-4f) << k;
    Undo().undo();
    Undo().undo();
    EXPECT_TRUE(saved() == before) << "both drags undone";
}

// Scale: 0.01 per pixel by the sign of the world movement, never below 0.01; no movement, no
// change; the axes follow the first node's rotation.
TEST_F(RenderViewTransformTest, ScaleDragsByDistanceAndFollowsTheNodeRotation)
{
    SelectedBoxInMode("actionScale");
    ASSERT_EQ(TopName(), QStringLiteral("scale"));
    const QPoint press = Handle({0.6f, 0, 0});
    Hover(press);
    ASSERT_EQ(DrawnGizmo().ActiveAxis(), 0);
    Mouse(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, press, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(Root(0).scaling, QVector3D(1, 1, 1)) << "no movement";
    Mouse(QEvent::MouseMove, press - QPoint(50, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_NEAR(Root(0).scaling.x(), 0.5f, 1e-5f);
    EXPECT_EQ(Root(0).scaling.y(), 1.0f);
    EXPECT_EQ(Root(0).scaling.z(), 1.0f);
    Mouse(QEvent::MouseMove, press - QPoint(150, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_NEAR(Root(0).scaling.x(), 0.01f, 1e-6f);
    Mouse(QEvent::MouseButtonRelease, press - QPoint(150, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Undo().count(), 1);
    Undo().undo();
    EXPECT_EQ(Root(0).scaling, QVector3D(1, 1, 1));

    // Turned 90 degrees about z, the X handle points up the screen.
    Undo().push(new ka::TransformNode(document, ka::TransformNode::Rotation, {RootId(0)}, {QVector3D(0, 0, 90)}, {},
                                      false));
    Frame();
    Hover(Handle({0, 0.6f, 0}));
    EXPECT_EQ(DrawnGizmo().ActiveAxis(), 0);
    Hover(Handle({-0.6f, 0, 0}));
    EXPECT_EQ(DrawnGizmo().ActiveAxis(), 1);
}

// A press on the selected label in rotate-select drags it over the surfaces it covers and hands
// back on release; a box in front that it does not cover is looked through; one "Move Labels"
// step whose undo puts the label back.
TEST_F(RenderViewTransformTest, PressingTheSelectedLabelDragsItAcrossItsNodes)
{
    MakeView();
    view->resize(400, 300);
    // One model of two boxes side by side, each on its own node, and a small box in front.
    ka::Model pair = ka::testing::BoxModel(QVector3D(10, 10, 10), QVector3D(-6, 0, 0), QColor(200, 120, 40), Qt::black);
    const ka::Model right = ka::testing::BoxModel(QVector3D(10, 10, 10), QVector3D(6, 0, 0), QColor(40, 120, 200), Qt::black);
    pair.meshes.append(right.meshes[0]);
    ka::Node second;
    second.AssignAsNew(right.nodes[0]);
    second.meshes = {1};
    second.parent = 0;
    pair.nodes.append(second);
    pair.nodes[0].children.append(1);
    int index = -1;
    document->AddModel(pair, &index);
    ka::Model& model = document->models[index];
    const uint leftId = uint(model.nodes[0].Id());
    const uint rightId = uint(model.nodes[1].Id());
    ka::Label label(QStringLiteral("Front"), 0, 4.0f, 4.0f);
    label.SetValidNodes({leftId, rightId});
    label.origin = ka::Label::Origin(leftId, uint(model.meshes[0].Id()), 9, 0.25f, 0.25f, 0.5f);
    label.up = QVector3D(0, 1, 0);
    label.labelFrontMaterial.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(QColor(250, 250, 250)));
    model.labels = {label};
    const uint labelId = model.labels[0].id;
    const ka::Label::Origin start = model.labels[0].origin;
    LookAt(QVector3D(0, 0, 0), 60.0f);
    // A little from above: the camera's up leans back and still snaps to +y.
    document->SetCameraPitch(12.0f);
    document->SetSelection({labelId}, {labelId});
    Frame();
    // The small box on the line from the eye to a point of the right box's front.
    const QVector3D target(8, -2, 5);
    const QVector3D eye = ka::RenderContext::GetMatrix(ka::RenderContext::View).inverted().map(QVector3D());
    AddBox(QVector3D(3, 3, 3), target + 10.0f * (eye - target).normalized());
    Frame();

    const auto labelPoint = [&] {
        const ka::Label& l = document->models[index].labels[0];
        return document->models[index]
            .SurfacePoint(int(l.origin.node), int(l.origin.mesh), l.origin.face, l.origin.b0, l.origin.b1, l.origin.b2,
                          -1.0f)
            .position;
    };
    const auto pixelOf = [&](const QVector3D& p) {
        const QVector2D s = view->WorldToScreen(p);
        return QPoint(qRound(s.x()), qRound(s.y()));
    };
    const QPoint press = pixelOf(labelPoint());
    const QPoint onRight = pixelOf(QVector3D(4, 1, 5));
    const QPoint behindSmallBox = pixelOf(target);
    ASSERT_EQ(TopName(), QStringLiteral("rotateselect"));

    QTest::mousePress(view->windowHandle(), Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_EQ(TopName(), QStringLiteral("translate")) << "the press on the selected label went to translate";
    Mouse(QEvent::MouseMove, press + QPoint(3, 0), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, onRight, Qt::NoButton, Qt::LeftButton);
    {
        const ka::Label& moved = document->models[index].labels[0];
        EXPECT_EQ(moved.origin.node, rightId) << "followed onto the second node";
        EXPECT_LT((pixelOf(labelPoint()) - onRight).manhattanLength(), 3);
        EXPECT_EQ(moved.up, QVector3D(0, 1, 0));
    }
    if (!qEnvironmentVariable("ZUNO_SCREENSHOTS").isEmpty())
        Frame().save(QDir(qEnvironmentVariable("ZUNO_SCREENSHOTS")).filePath(QStringLiteral("view-label-drag.png")));
    Mouse(QEvent::MouseMove, behindSmallBox, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(document->models[index].labels[0].origin.node, rightId);
    EXPECT_NEAR(labelPoint().z(), 5.0f, 1e-3f) << "on the pair's front, not the small box";
    EXPECT_NEAR(labelPoint().x(), 8.0f, 0.3f);
    QTest::mouseRelease(view->windowHandle(), Qt::LeftButton, Qt::NoModifier, behindSmallBox);
    EXPECT_EQ(TopName(), QStringLiteral("rotateselect"));
    EXPECT_EQ(view->PresenterCount(), 1);
    ASSERT_EQ(Undo().count(), 1) << "the moves merged";
    EXPECT_EQ(Undo().command(0)->id(), ka::CommandId::MoveLabels);
    EXPECT_EQ(Undo().text(0), QStringLiteral("Move Labels"));
    Undo().undo();
    const ka::Label::Origin& back = document->models[index].labels[0].origin;
    EXPECT_EQ(back.node, start.node);
    EXPECT_EQ(back.face, start.face);
    EXPECT_EQ(back.b0, start.b0);
    EXPECT_EQ(back.b1, start.b1);
    EXPECT_EQ(document->models[index].labels[0].up, QVector3D(0, 1, 0));
}

} // namespace
