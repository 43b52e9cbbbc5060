/*
 * Sends mouse, key, wheel and drop events to a shown render view and checks what they do to the
 * document, the undo stack, the stack of presenters and the template dialogs. A typical test makes
 * the view, adds boxes, aims the camera and draws a frame, because picking relies on the matrices
 * of the last drawn scene. Input then goes through the fixture's helpers, and the result is read
 * from the document or from the list of opened dialogs. Drops act after a delay, so their tests
 * wait before they look. The expected numbers depend on the fixture's view of 200 x 150 and on the
 * camera distance set in the test.
 */
#include "view/RenderViewInputFixture.h"

namespace {

using ka::RenderView;
using ka::testing::OpenedDialog;
using ka::testing::RenderViewInputTest;

TEST(RenderViewDropKind, NamesAreExactAndLibraryPrefixesTakeEightCharacters)
{
    // A name's position is its kind, from 0 for Pillow to 29 for Flat Bottom Bag. Later tests use
    // the bare numbers: 7 is Magazine, 22 Shrink Film, 25 Tube, 26 Interior & Fill, 27 Bump
    // Displacement and 28 Sealed Shrink. Inserting a name in the middle would shift them all.
    const char* names[] = {"Pillow", "Sachet", "Stand Up Pouch", "Gusseted Bag", "2D Spinner", "Paper Bag",
                           "Quatro Gusseted Bag", "Magazine", "Shelf Visualiser", "Box (Hinged)", "Box (Shipping)",
                           "Box (Flapped)", "Diaper Bag", "Display Tray", "Wrapper (D1)", "Box (Shipper Vert)",
                           "Box (Shipper Horiz)", "SU Pouch (Tap)", "Pallet", "Media Case", "Carton Fold Up",
                           "Multi Wall Bag", "Shrink Film", "Shape Modeller", "Shaped Bag", "Tube",
                           "Interior & Fill", "Bump Displacement", "Sealed Shrink", "Flat Bottom Bag"};
    for (int kind = 0; kind < 30; ++kind)
        EXPECT_EQ(RenderView::DropKind(QString::fromLatin1(names[kind])), kind) << names[kind];
    // 30 stands for a material, 31 for a model and 32 for no match. Eight characters decide the
    // first two: "Material" alone is enough, while "Materia" with seven is not. Template names
    // must match whole, so a trailing space or a small first letter gives 32.
    const struct
    {
        const char* text;
        int kind;
    } others[] = {{"tube", 32},          {"Tube ", 32},       {"", 32},       {"Material::/a/b.mat", 30},
                  {"Material", 30},      {"Materia", 32},     {"material::x", 32}, {"Model000::/a/b.mdl", 31},
                  {"Model00", 32},       {"Shape000::/a", 32}};
    for (const auto& other : others)
        EXPECT_EQ(RenderView::DropKind(QString::fromLatin1(other.text)), other.kind) << other.text;
}

// Clicks: a model, a label's printed area, empty space with and without Shift.
TEST_F(RenderViewInputTest, ClicksSelectModelsAndLabelsAndEmptySpaceClears)
{
    MakeView();
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 10, 0));
    const uint labelId = AddFrontLabel(0);
    // The camera looks at the middle of the box, so the centre of the view, (100, 75), falls on
    // its front face and the corners on empty space.
    LookAt(QVector3D(0, 10, 0), 60.0f);
    // Taken before anything is selected, so the label search further down reads colours that no
    // selection mark can have changed.
    const QImage picture = Frame();
    const QPoint centre(100, 75);
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(180, 140));
    EXPECT_TRUE(document->Selection().isEmpty());

    // The box away from its label.
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centre + QPoint(12, 12));
    EXPECT_EQ(document->Selection(), QVector<uint>{ModelId(0)});
    QVector<uint> below = document->IdsBelow(ModelId(0));
    below.removeAll(labelId);
    EXPECT_EQ(document->SelectionBelow(), below) << "the model's tree without its label";
    EXPECT_TRUE(view->hasFocus());

    // With Shift a click on empty space keeps the selection; without, it empties both lists.
    QSignalSpy changed(document.data(), &ka::Document::selectionChanged);
    // The spy was attached after the box was selected, so its count covers just the two clicks on
    // empty space that follow.
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 5));
    EXPECT_EQ(document->Selection(), QVector<uint>{ModelId(0)});
    EXPECT_EQ(changed.count(), 0);
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed[0][0].value<QVector<uint>>().isEmpty());
    EXPECT_TRUE(changed[0][1].value<QVector<uint>>().isEmpty());
    EXPECT_TRUE(document->Selection().isEmpty() && document->SelectionBelow().isEmpty());

    // The label's white print, found in the picture.
    QPoint onLabel(-1, -1);
    // Scans from the top for the first nearly white pixel in the middle columns; the box is
    // orange, so its diffuse colour does not match. The break leaves only the inner loop, and the
    // outer one stops because onLabel.x() is no longer negative.
    for (int y = 0; y < picture.height() && onLabel.x() < 0; ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qRed(p) > 235 && qGreen(p) > 235 && qBlue(p) > 235 && x > 60 && x < 140) {
                // Two pixels right and down from the first hit, to click inside the print and not
                // on its blended edge.
                onLabel = QPoint(x + 2, y + 2);
                break;
            }
        }
    }
    ASSERT_GE(onLabel.x(), 0) << "the label is in the picture";
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, onLabel);
    EXPECT_EQ(document->Selection(), QVector<uint>{labelId});
    EXPECT_EQ(document->SelectionBelow(), QVector<uint>{labelId});
    if (!qEnvironmentVariable("ZUNO_SCREENSHOTS").isEmpty())
        Frame().save(QDir(qEnvironmentVariable("ZUNO_SCREENSHOTS")).filePath(QStringLiteral("view-label-click.png")));
}

// Picking with the cycle flag through two boxes one behind the other.
TEST_F(RenderViewInputTest, CyclePickYieldsTheNodeBehindTheSelectedOne)
{
    MakeView();
    AddBox(QVector3D(10, 10, 10), QVector3D(0, 5, 0));
    AddBox(QVector3D(10, 10, 10), QVector3D(0, 5, 20));
    LookAt(QVector3D(0, 5, 0), 80.0f);
    Frame();
    QVector3D origin;
    QVector3D direction;
    // The ray comes from the matrices of the frame just drawn, with the view's context current, so
    // it has to be taken after Frame().
    ka::RenderContext::Unproject(100, 75, origin, direction);
    const uint back = RootId(0);
    const uint front = RootId(1);
    // The second box stands at z = 20, nearer to the camera at z = 80, and is therefore the front
    // one. Flag 0 takes the nearest node. Flag 1 steps to the one behind the selected node and
    // wraps round: front gives back, back gives front, and with both selected it is front again.
    const struct
    {
        QVector<uint> selected;
        int flags;
        uint expected;
    } cases[] = {{{}, 0, front}, {{front}, 1, back}, {{front, back}, 1, front}, {{back}, 1, front}};
    for (const auto& c : cases) {
        document->SetSelection(c.selected, {});
        QVector<uint> selection;
        QVector<uint> hierarchy;
        view->Pick(origin, direction, c.flags, selection, hierarchy);
        EXPECT_EQ(selection, QVector<uint>{c.expected}) << c.flags << " " << c.selected.size();
        QVector<uint> below = document->IdsBelow(c.expected);
        // Sorted on both sides because the order of the ids below the node is not part of what is
        // tested.
        std::sort(below.begin(), below.end());
        std::sort(hierarchy.begin(), hierarchy.end());
        EXPECT_EQ(hierarchy, below);
    }
    // A miss leaves both lists as they were.
    QVector<uint> selection{7};
    QVector<uint> hierarchy{8};
    // The reversed ray leads away from both boxes. The made-up ids 7 and 8 would be gone if the
    // pick cleared its output lists before looking for a hit.
    view->Pick(origin, -direction, 2, selection, hierarchy);
    EXPECT_EQ(selection, QVector<uint>{7});
    EXPECT_EQ(hierarchy, QVector<uint>{8});
}

// Orbit: one degree per pixel once past the start-drag distance; a short press is a click.
TEST_F(RenderViewInputTest, DragOrbitsByADegreePerPixelAndAShortPressSelects)
{
    MakeView();
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 10, 0));
    LookAt(QVector3D(0, 10, 0), 60.0f);
    document->SetCameraYaw(350.0f);
    Frame();
    // The largest move that still counts as a click, one pixel short of Qt's start-drag distance.
    const int slack = QApplication::startDragDistance() - 1;
    // Once the drag starts, the distance is counted from the press, including the pixels first
    // held back. The pointer ends 25 to the right and 15 up, so the yaw is 350 + 25 - 360 = 15 and
    // the pitch -15.
    Drag({{100, 75}, {100 + slack, 75}, {120, 65}, {125, 60}});
    EXPECT_FLOAT_EQ(Camera().yaw, 15.0f) << "350 + 25 wraps into [0, 360)";
    EXPECT_FLOAT_EQ(Camera().pitch, -15.0f);
    EXPECT_TRUE(document->Selection().isEmpty()) << "a drag selects nothing";

    Drag({{100, 75}, {100 + slack, 75}});
    EXPECT_FLOAT_EQ(Camera().yaw, 15.0f) << "within the start-drag distance nothing turns";
    EXPECT_EQ(document->Selection(), QVector<uint>{ModelId(0)}) << "and the release is a click";

    // The right button orbits only in a temporarily pushed rotate-select.
    Drag({{100, 75}, {130, 75}, {140, 75}}, Qt::RightButton);
    EXPECT_FLOAT_EQ(Camera().yaw, 15.0f);
    Action("actionZoom");
    // The first argument picks rotate-select and the second marks it as temporary. Zoom lies below
    // it, so the release has a mode to return to, and the same right drag that did nothing before
    // now adds 40 degrees: 15 + 40 = 55.
    view->PushPresenter(0, 1);
    EXPECT_EQ(view->PresenterCount(), 2);
    Drag({{100, 75}, {130, 75}, {140, 75}}, Qt::RightButton);
    EXPECT_FLOAT_EQ(Camera().yaw, 55.0f);
    EXPECT_EQ(view->PresenterCount(), 1) << "the release returns to the mode that pushed it";
    EXPECT_EQ(TopName(), QStringLiteral("zoom"));
}

// Wheel and zoom-mode distances, the pan that Space holds, and the tool actions.
TEST_F(RenderViewInputTest, WheelZoomPanAndToolActions)
{
    MakeView();
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 10, 0));
    LookAt(QVector3D(0, 10, 0), 100.0f);
    EXPECT_EQ(TopName(), QStringLiteral("rotateselect"));
    // Wheel up (away from the user) comes closer, as in other 3D programs.
    Wheel(120);
    EXPECT_FLOAT_EQ(Camera().position.z(), 70.0f);
    // A notch of 120 is worth 30 units in this mode, so two notches back lead from 70 to 130.
    Wheel(-240);
    EXPECT_FLOAT_EQ(Camera().position.z(), 130.0f);
    // The distance is held between 2 and 10000: 9990 + 30 stops at 10000, and below 10 - 30 stops
    // at 2.
    document->SetCameraPosition(QVector3D(0, 0, 9990.0f));
    Wheel(-120);
    EXPECT_FLOAT_EQ(Camera().position.z(), 10000.0f);
    document->SetCameraPosition(QVector3D(0, 0, 10.0f));
    Wheel(120);
    EXPECT_FLOAT_EQ(Camera().position.z(), 2.0f);

    // Space held: half a unit per pixel, the scene following the cursor.
    document->SetCameraPosition(QVector3D(0, 0, 100.0f));
    QTest::keyPress(view.get(), Qt::Key_Space);
    EXPECT_EQ(TopName(), QStringLiteral("pan"));
    EXPECT_EQ(view->PresenterCount(), 2);
    // The pointer moves 20 right and 10 down. At half a unit per pixel the camera goes 10 left and
    // 5 up, which makes the scene move along with the cursor.
    Drag({{100, 75}, {110, 75}, {120, 85}});
    EXPECT_EQ(Camera().position, QVector3D(-10.0f, 5.0f, 100.0f));
    Wheel(120);
    EXPECT_FLOAT_EQ(Camera().position.z(), 100.0f) << "the pan swallows the wheel";
    QTest::keyRelease(view.get(), Qt::Key_Space);
    EXPECT_EQ(TopName(), QStringLiteral("rotateselect"));
    EXPECT_EQ(view->PresenterCount(), 1);

    // Zoom chosen from the tools: 0.12 per notch, one unit per dragged pixel, held within limits.
    Action("actionZoom");
    EXPECT_EQ(TopName(), QStringLiteral("zoom"));
    Wheel(120);
    EXPECT_NEAR(Camera().position.z(), 99.88f, 1e-4f);
    // Dragging down moves away, and all 10 pixels count from the press on: 99.88 + 10 = 109.88.
    Drag({{100, 75}, {100, 80}, {100, 85}});
    EXPECT_NEAR(Camera().position.z(), 109.88f, 1e-4f);
    // 140 pixels up would lead to 109.88 - 140 = -30.12, so the lower limit of 2 holds here as
    // well.
    Drag({{100, 140}, {100, 0}});
    EXPECT_NEAR(Camera().position.z(), 2.0f, 1e-4f);
    // Z pressed and released in the chosen zoom mode stays in it.
    QTest::keyClick(view.get(), Qt::Key_Z);
    EXPECT_EQ(TopName(), QStringLiteral("zoom"));
    EXPECT_EQ(view->PresenterCount(), 1);

    // Tools replace the whole stack; an unknown name changes nothing.
    QTest::keyPress(view.get(), Qt::Key_Space);
    EXPECT_EQ(view->PresenterCount(), 2);
    const QSharedPointer<ka::RenderViewPresenter> top = view->ActivePresenter();
    // The second name differs from a real action by one capital letter, so names are matched with
    // regard to case.
    for (const char* name : {"actionBogus", "actionselect"}) {
        Action(name);
        EXPECT_EQ(view->PresenterCount(), 2) << name;
        EXPECT_EQ(view->ActivePresenter(), top) << name;
    }
    // The tool is chosen while Space is still down. That replaces the temporary pan with a lasting
    // one, and the later key release finds nothing of its own to take away.
    Action("actionPan");
    EXPECT_EQ(view->PresenterCount(), 1);
    EXPECT_EQ(TopName(), QStringLiteral("pan"));
    QTest::keyRelease(view.get(), Qt::Key_Space);
    EXPECT_EQ(view->PresenterCount(), 1) << "Space's release leaves a chosen pan alone";
    Action("actionSelect");
    EXPECT_EQ(TopName(), QStringLiteral("rotateselect"));
    // Releasing Alt in the only presenter does nothing.
    QTest::keyRelease(view.get(), Qt::Key_Alt);
    EXPECT_EQ(view->PresenterCount(), 1);
    const struct
    {
        const char* action;
        const char* name;
    } gizmoModes[] = {{"actionTransform", "translate"}, {"actionRotate", "rotate"}, {"actionScale", "scale"}};
    for (const auto& mode : gizmoModes) {
        Action(mode.action);
        EXPECT_EQ(TopName(), QLatin1String(mode.name));
        EXPECT_EQ(view->PresenterCount(), 1);
    }
}

// The preference turns the wheel round, in the view's own modes and in the zoom tool; without it
// the wheel comes closer when turned up.
TEST_F(RenderViewInputTest, TheWheelZoomsAsThePreferenceSays)
{
    MakeView();
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 10, 0));
    QSettings& settings = *ka::AppGlobals::Settings();
    // One notch from distance 100 in both modes: 30 units in rotate-select and 0.12 in the zoom
    // tool. Without a stored value the wheel behaves as with true; false turns the sign round,
    // giving 130 and 100.12.
    const struct
    {
        QVariant preference;
        float rotateSelect;
        float zoomTool;
    } cases[] = {{QVariant(), 70.0f, 99.88f}, {true, 70.0f, 99.88f}, {false, 130.0f, 100.12f}};
    for (const auto& c : cases) {
        if (c.preference.isValid())
            settings.setValue(QLatin1String(ka::kWheelUpZoomsInKey), c.preference);
        else
            settings.remove(QLatin1String(ka::kWheelUpZoomsInKey));
        // The previous round ended in the zoom tool, so the mode is chosen anew, and the camera is
        // put back to 100 before each notch.
        Action("actionSelect");
        LookAt(QVector3D(0, 10, 0), 100.0f);
        Wheel(120);
        EXPECT_FLOAT_EQ(Camera().position.z(), c.rotateSelect) << c.preference.toString().toStdString();
        Action("actionZoom");
        LookAt(QVector3D(0, 10, 0), 100.0f);
        Wheel(120);
        EXPECT_NEAR(Camera().position.z(), c.zoomTool, 1e-4f) << c.preference.toString().toStdString();
    }
    // The settings are shared through AppGlobals, so a value left behind would change the wheel
    // for tests that run later.
    settings.remove(QLatin1String(ka::kWheelUpZoomsInKey));
}

// S-drag and G-drag leave one merged undo step each; Ctrl+A selects all models.
TEST_F(RenderViewInputTest, EnvironmentTurnAndTurntableMergeIntoOneStep)
{
    MakeView();
    for (int i = 0; i < 3; ++i)
        AddBox(QVector3D(6, 6, 6), QVector3D(float(i) * 10.0f - 10.0f, 3, 0));
    LookAt(QVector3D(0, 3, 0), 80.0f);
    Frame();
    // Odd start values show that undo brings back what was there and not a default. Both are exact
    // in binary, which allows the plain comparison after the undo.
    document->environment.SetPitch(12.5f);
    document->environment.SetYaw(100.25f);
    QTest::keyPress(view.get(), Qt::Key_S);
    // 25 pixels across add to the yaw and 14 down to the pitch. The arrow key pressed while S is
    // still held adds one more degree of yaw and joins the same undo step.
    Drag({{100, 75}, {120, 85}, {125, 89}});
    QTest::keyClick(view.get(), Qt::Key_Left);
    QTest::keyRelease(view.get(), Qt::Key_S);
    ASSERT_EQ(Undo().count(), 1);
    EXPECT_EQ(Undo().command(0)->id(), ka::CommandId::RotateEnvironment);
    EXPECT_EQ(Undo().command(0)->text(), QStringLiteral("Rotate Environment"));
    EXPECT_FLOAT_EQ(document->environment.pitch, 12.5f + 14.0f);
    EXPECT_FLOAT_EQ(document->environment.yaw, 100.25f + 25.0f + 1.0f);
    EXPECT_FLOAT_EQ(Camera().yaw, 0.0f) << "the camera stays";
    Undo().undo();
    EXPECT_EQ(document->environment.pitch, 12.5f);
    EXPECT_EQ(document->environment.yaw, 100.25f);
    Undo().clear();

    // Turntable: every model turns about its own vertical axis; 349 + 10 + 2 wraps to 1.
    document->models[0].nodes[0].rotation = QVector3D(0, 349, 0);
    // Here the full start-drag distance, so the first move already begins the turn. With a
    // distance of 10, each model turns by 12 degrees: the first goes from 349 to 361 and wraps to
    // 1, the others go from 0 to 12.
    const int slack = QApplication::startDragDistance();
    QTest::keyPress(view.get(), Qt::Key_G);
    Drag({{100, 75}, {100 + slack, 75}, {100 + slack + 2, 75}});
    QTest::keyRelease(view.get(), Qt::Key_G);
    ASSERT_EQ(Undo().count(), 1);
    EXPECT_EQ(Undo().command(0)->id(), ka::CommandId::TransformNode);
    const float turned = float(slack + 2);
    EXPECT_NEAR(document->models[0].nodes[0].rotation.y(), 349.0f + turned - 360.0f, 1e-4f);
    EXPECT_NEAR(document->models[1].nodes[0].rotation.y(), turned, 1e-4f);
    EXPECT_NEAR(document->models[2].nodes[0].rotation.y(), turned, 1e-4f);
    Undo().undo();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(document->models[i].nodes[0].rotation.y(), i == 0 ? 349.0f : 0.0f, 1e-4f);

    // Ctrl+A selects every model, and the key goes on to the window's shortcuts.
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    // The event is built here and sent directly, because its accepted flag has to be read
    // afterwards.
    QApplication::sendEvent(view.get(), &selectAll);
    EXPECT_EQ(document->Selection(), (QVector<uint>{ModelId(0), ModelId(1), ModelId(2)}));
    EXPECT_FALSE(selectAll.isAccepted()) << "not swallowed by the view";
}

// Arrow keys nudge the selected label; nudges merge with each other, not with a drag's move.
TEST_F(RenderViewInputTest, ArrowKeysNudgeLabelsInTheirOwnUndoSteps)
{
    MakeView();
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 10, 0));
    const uint labelId = AddFrontLabel(0);
    LookAt(QVector3D(0, 10, 0), 60.0f);
    Frame();
    document->SetSelection({labelId}, {labelId});
    // Looks the label up again on each call and turns its origin, a face with three weights, into
    // a point on the surface. Nudges and undo steps can then be measured as plain distances.
    const auto labelPoint = [this] {
        const ka::Label& label = document->models[0].labels[0];
        const ka::Label::Origin& o = label.origin;
        return document->models[0].SurfacePoint(int(o.node), int(o.mesh), o.face, o.b0, o.b1, o.b2, -1.0f).position;
    };
    const QVector3D start = labelPoint();
    // One unit per key press: two up and one right give +2 in y and +1 in x, all in a single undo
    // step.
    QTest::keyClick(view.get(), Qt::Key_Up);
    QTest::keyClick(view.get(), Qt::Key_Up);
    QTest::keyClick(view.get(), Qt::Key_Right);
    ASSERT_EQ(Undo().count(), 1);
    EXPECT_EQ(Undo().command(0)->id(), ka::CommandId::MoveLabelsKeypress);
    const QVector3D moved = labelPoint();
    EXPECT_NEAR(moved.y() - start.y(), 2.0f, 1e-3f);
    EXPECT_NEAR(moved.x() - start.x(), 1.0f, 1e-3f);
    EXPECT_NEAR(moved.z(), start.z(), 1e-3f) << "still on the front face";

    // A mouse drag's move (identifier 136) is a step of its own, and so is the next nudge.
    const ka::Label& label = document->models[0].labels[0];
    // The placement repeats the label's present origin and up direction, so this move stands
    // between two nudges on the undo stack without shifting the label itself.
    ka::LabelPlacement placement{labelId, label.origin, document->models[0].LabelWorldUp(label)};
    Undo().push(new ka::MoveLabels(document, placement, true));
    QTest::keyClick(view.get(), Qt::Key_Down);
    // Nudges, drag move, nudge: had the last key press merged across the move, the count would be
    // 2. Three undos are then needed to bring the label back to its start.
    ASSERT_EQ(Undo().count(), 3);
    EXPECT_EQ(Undo().command(2)->id(), ka::CommandId::MoveLabelsKeypress);
    Undo().undo();
    Undo().undo();
    Undo().undo();
    EXPECT_LT((labelPoint() - start).length(), 1e-4f);
}

// Gives the model's first material a height-map bump, which the displacement drop looks for.
void GiveHeightBump(ka::Model& model)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    // This is a copy of the material's source, so the changes below take effect only through the
    // SetSource call at the end.
    ka::Material::ColourSource bump = model.materials[0].Source(ka::Material::Bump);
    bump.SetTexture(image, 2);
    bump.textureenabled = true;
    bump.SetHeightmapScale(1.0f);
    model.materials[0].SetSource(ka::Material::Bump, bump);
}

// Every template kind reaches its dialog with the arguments of its row; 9 to 11 open nothing.
TEST_F(RenderViewInputTest, DropsOpenTheirTemplateDialogs)
{
    MakeView();
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 10, 0));
    AddBox(QVector3D(4, 4, 4), QVector3D(40, 2, 0));
    LookAt(QVector3D(0, 10, 0), 60.0f);
    Frame();
    GiveHeightBump(document->models[0]);
    GiveHeightBump(document->models[1]);
    document->SetSelection({uint(document->models[0].meshes[0].Id()), ModelId(1), ModelId(0)}, {});
    for (int kind = 0; kind < 30; ++kind) {
        // Kinds 26 and 27 work on one target, so they get a single mesh. The other kinds get a
        // mesh of model 0, then model 1, then model 0 itself, which names the first model twice on
        // purpose.
        document->SetSelection(kind == 26 || kind == 27 ? QVector<uint>{uint(document->models[0].meshes[0].Id())}
                                          : QVector<uint>{uint(document->models[0].meshes[0].Id()), ModelId(1), ModelId(0)},
                               {});
        opened.clear();
        // The last argument is a model index. Kind 26 gets -1 and must still report model 0 and
        // mesh 0, so these come from the selection.
        view->DropAction(kind, QString(), QPointF(), QByteArray("data"), kind == 26 ? -1 : 3);
        // The fixture registers recording dialogs for these three kinds too, so an empty list
        // shows that the view did not ask for one.
        if (kind >= 9 && kind <= 11) {
            EXPECT_TRUE(opened.isEmpty()) << kind;
            continue;
        }
        ASSERT_EQ(opened.size(), 1) << kind;
        const ka::TemplateDialogRequest& request = opened[0].request;
        EXPECT_EQ(opened[0].kind, kind);
        EXPECT_EQ(request.document, document);
        // These four kinds work on models already in the scene, and their dialogs have the view as
        // parent; the others are opened without one.
        const bool overView = kind == 22 || kind == 26 || kind == 27 || kind == 28;
        EXPECT_EQ(request.parent, overView ? view.get() : nullptr) << kind;
        EXPECT_EQ(request.templateData, QByteArray("data"));
        // The selected mesh counts as its model, 0, and the later id of model 0 adds nothing: mesh
        // of 0, 1, 0 becomes {0, 1}.
        if (kind == 22 || kind == 28) {
            EXPECT_EQ(request.modelIndices, (QVector<int>{0, 1})) << "distinct, in selection order";
        }
        if (kind == 26) {
            EXPECT_EQ(request.modelIndex, 0);
            EXPECT_EQ(request.meshIndex, 0);
        }
        if (kind == 27) {
            EXPECT_EQ(request.targets,
                      (ka::DisplacementTargetSet{{ka::DisplacementTarget::MaterialSource, 0, 0, -1, 0}}));
        }
    }

    // Through a real drop: the plain-text name exactly, then the posted event.
    opened.clear();
    QMimeData tube;
    tube.setText(QStringLiteral("Tube"));
    Drop(&tube, QPoint(50, 50));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].kind, 25);
    EXPECT_EQ(opened[0].request.modelIndex, -1);
    EXPECT_TRUE(opened[0].request.templateData.isEmpty());
    QMimeData lower;
    lower.setText(QStringLiteral("tube"));
    // The drop is accepted even for an unknown name, since the helper checks that as well; it just
    // leads to no dialog.
    Drop(&lower, QPoint(50, 50));
    EXPECT_EQ(opened.size(), 1);

    // What the welcome screen posts.
    QCoreApplication::postEvent(view.get(), new ka::ZUNODragEvent(7, QString(), QPointF(0, 0)));
    QTest::qWait(50);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].kind, 7);

    // A model's stored template opens again on its parameters; other indices open nothing.
    document->models[1].metadata.editableDataType = 24;
    document->models[1].metadata.editableData = QByteArray("stored");
    // With two models in the document, -1 and 2 lie just outside the range on either side, and
    // model 0 was given no stored template.
    for (int index : {-1, 2, 0})
        Q_EMIT document->editTemplateFromData(index);
    EXPECT_EQ(opened.size(), 2);
    Q_EMIT document->editTemplateFromData(1);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2].kind, 24);
    EXPECT_EQ(opened[2].request.modelIndex, 1);
    EXPECT_EQ(opened[2].request.templateData, QByteArray("stored"));
}

// Setting a document again reacts once per signal, and a document given up reaches the view no
// more: a model's stored template opens one dialog per request.
TEST_F(RenderViewInputTest, ADocumentSetTwiceReactsOnceAndTheFormerOneNoMore)
{
    MakeView();
    // Appends to the model list directly, without AddModel, and marks the new model as made from a
    // template of kind 24.
    const auto stored = [](ka::Document& d) {
        d.models.append(ka::testing::BoxModel(QVector3D(2, 2, 2), QVector3D(), Qt::red, Qt::black));
        d.models.last().metadata.editableDataType = 24;
        d.models.last().metadata.editableData = QByteArray("stored");
    };
    stored(*document);
    // The view got this document when it was made, so it has now been set three times. A signal
    // connection added on each call would open several dialogs for one request.
    view->SetDocument(document);
    view->SetDocument(document);
    Q_EMIT document->editTemplateFromData(0);
    EXPECT_EQ(opened.size(), 1);

    const QSharedPointer<ka::Document> other = QSharedPointer<ka::Document>::create(false);
    stored(*other);
    view->SetDocument(other);
    // The model is still in the former document and the signal is still sent, so the count stays
    // at 1 only if the view has let go of that document.
    Q_EMIT document->editTemplateFromData(0);
    EXPECT_EQ(opened.size(), 1) << "the former document";
    Q_EMIT other->editTemplateFromData(0);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].request.document, other);
    // Puts the view back on the fixture's document before the local one is released at the end of
    // the test.
    view->SetDocument(document);
}

// The refusals and questions before a template dialog opens.
TEST_F(RenderViewInputTest, TemplateChecksWarnWithTheirTitlesAndTexts)
{
    MakeView();
    const int box = AddBox(QVector3D(20, 20, 20), QVector3D(0, 10, 0));
    GiveHeightBump(document->models[box]);
    ka::Model empty = ka::testing::BoxModel(QVector3D(2, 2, 2), QVector3D(30, 1, 0), Qt::red, Qt::black);
    // The root node's list goes as well, since its mesh indices would otherwise point into an
    // empty mesh list.
    empty.meshes.clear();
    empty.nodes[0].meshes.clear();
    // A bump layer whose raster holds nothing: collected, but without a height image.
    ka::Label blank(QStringLiteral("Blank"), 0, 50.0f, 50.0f);
    ka::Layer emboss(QStringLiteral("Emboss"), ka::Layer::EffectLayer);
    emboss.frontLayerArt = {ka::LayerArtwork()};
    emboss.frontLayerArt[0].renderType = 0;
    ka::Material::ColourSource scale = emboss.effectMaterial.Source(ka::Material::Bump);
    scale.SetHeightmapScale(1.0f);
    emboss.effectMaterial.SetSource(ka::Material::Bump, scale);
    blank.layers = {emboss};
    empty.labels.append(blank);
    int emptyIndex = -1;
    document->AddModel(empty, &emptyIndex);
    ka::Model twoMeshes = ka::testing::BoxModel(QVector3D(2, 2, 2), QVector3D(-30, 1, 0), Qt::red, Qt::black);
    // The copy joins the model's mesh list but is given to no node here, which is enough for the
    // "more than one mesh" refusal.
    twoMeshes.meshes.append(ka::Mesh(twoMeshes.meshes[0]));
    int twoIndex = -1;
    document->AddModel(twoMeshes, &twoIndex);
    const uint bareNode = RootId(emptyIndex);

    const QString fillTitle = QStringLiteral("Interior & Fill Error");
    const QString noModel = QStringLiteral("No Model or Mesh Selected");
    const QString noModelText = QStringLiteral(
        "Please select a model or mesh you would like to create an interior or fill for, then drag the Interior & "
        "Fill template back into the scene.");
    const QString flexibleFill = QStringLiteral(
        "One or more of the meshes you are about to Fill is a flexible model, continuing will remove the ability to "
        "change the fill amount on the bag.\n\nDo you wish to continue?");
    const QString flexibleBump = QStringLiteral(
        "You are about to edit a flexible model, doing so will remove the ability to change the fill amount on the "
        "bag.\n\nDo you wish to continue?");
    // An answer of -1 marks a plain warning with an Ok button; otherwise it is the button pressed
    // on a Yes/No question, and the dialog opens only after Yes. The id 12345 stands for a
    // selection that names no model and is treated like an empty one. Model type 1 leads to the
    // question about flexible models and type 4 to the refusal of curved cartons.
    const struct
    {
        int kind;
        QVector<uint> selection;
        int modelType;
        float fill;
        int answer;
        QString title;
        QString text;
        bool opens;
    } cases[] = {
        {22, {}, 0, 0, -1, QStringLiteral("No Models Selected."),
         QStringLiteral("Please select one or more models you would like to shrink on to, then drag the shrink "
                        "template back into the scene."),
         false},
        {28, {12345}, 0, 0, -1, QStringLiteral("No Models Selected."),
         QStringLiteral("Please select one or more models you would like to place into the sealed shrink, then drag "
                        "the sealed shrink template back into the scene."),
         false},
        {26, {}, 0, 0, -1, noModel, noModelText, false},
        {26, {ModelId(box), ModelId(twoIndex)}, 0, 0, -1, noModel, noModelText, false},
        {26, {bareNode}, 0, 0, -1, noModel, noModelText, false},
        {26, {ModelId(emptyIndex)}, 0, 0, -1, fillTitle,
         QStringLiteral("The selected model has no meshes, Please select a model with one mesh or a single mesh "
                        "within a model."),
         false},
        {26, {ModelId(twoIndex)}, 0, 0, -1, fillTitle,
         QStringLiteral("The selected model contains more than one mesh. Please select the single mesh within the "
                        "model that represents the outer skin to fill, or if the skin is made up of multiple meshes, "
                        "please combine the meshes using the fix up tool, then try again."),
         false},
        {26, {ModelId(box)}, 1, 0.5f, ka::PromptButton::No, fillTitle, flexibleFill, false},
        {26, {ModelId(box)}, 1, 0.5f, ka::PromptButton::Yes, fillTitle, flexibleFill, true},
        {27, {}, 0, 0, -1, QStringLiteral("No Model, Mesh or Label with Bump Selected"),
         QStringLiteral("Please select a model, mesh or label you would like to create an bump displacement for, "
                        "then drag the Bump Displacement template back into the scene."),
         false},
        {27, {document->models[emptyIndex].labels[0].id}, 0, 0, -1,
         QStringLiteral("No Model, Mesh or Label with Bump Selected"),
         QStringLiteral("Please select a model, mesh or label you would like to create an bump displacement for, "
                        "then drag the Bump Displacement template back into the scene."),
         false},
        {27, {ModelId(twoIndex)}, 0, 0, -1, QStringLiteral("No Model, Mesh or Label with Bump Selected"),
         QStringLiteral("Please select a model, mesh or label you would like to create an bump displacement for, "
                        "then drag the Bump Displacement template back into the scene."),
         false},
        {27, {ModelId(box)}, 4, 0, -1, QStringLiteral("Displacement Warning"),
         QStringLiteral("Curved Carton models cannot be displaced.\n\nEither recreate your carton using 'Legacy' mode "
                        "(if you don't have curved folds) or convert the curved carton to a mesh under 'Carton "
                        "Options' and try again."),
         false},
        {27, {ModelId(box)}, 1, 0, ka::PromptButton::No, QStringLiteral("Displacement Warning"), flexibleBump, false},
        {27, {ModelId(box)}, 1, 0, ka::PromptButton::Yes, QStringLiteral("Displacement Warning"), flexibleBump, true},
    };
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    for (const auto& c : cases) {
        const std::string where = std::to_string(c.kind) + " " + c.text.left(30).toStdString();
        // Both values are written in each round because the cases share one box; a type left from
        // the row before would bring up another message.
        document->models[box].metadata.modelType = ka::ModelMetaData::ModelType(c.modelType);
        document->models[box].metadata.interpolation = c.fill;
        document->SetSelection(c.selection, {});
        // The answer has to be in place before the drop, because the prompt is shown and answered
        // inside DropAction.
        prompts.AnswerMessage(c.answer >= 0 ? c.answer : int(ka::PromptButton::Ok));
        // The prompt recorder is one shared instance that keeps earlier messages, so a round is
        // judged by the list growing by exactly one.
        const int before = prompts.Messages().size();
        opened.clear();
        view->DropAction(c.kind, QString(), QPointF(), QByteArray(), -1);
        ASSERT_EQ(prompts.Messages().size(), before + 1) << where;
        const ka::MessageRequest& shown = prompts.Messages().last();
        EXPECT_EQ(shown.title, c.title) << where;
        EXPECT_EQ(shown.text, c.text) << where;
        EXPECT_EQ(shown.icon, ka::PromptIcon::Warning) << where;
        EXPECT_EQ(shown.parent, view.get()) << where;
        EXPECT_EQ(shown.buttons, c.answer >= 0 ? (ka::PromptButton::Yes | ka::PromptButton::No) : ka::PromptButtons(ka::PromptButton::Ok)) << where;
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << where;
    }
}

// Library drops: only under the library's own type, for an existing file of the right kind
// inside the shared data folder; a material goes onto what lies under the cursor.
TEST_F(RenderViewInputTest, LibraryDropsApplyOnlyCheckedLibraryFiles)
{
    MakeView();
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 10, 0));
    LookAt(QVector3D(0, 10, 0), 60.0f);
    Frame();
    const QString folder = ka::SharedDataFolder() + QStringLiteral("/Materials");
    QDir().mkpath(folder);
    const QString material = folder + QStringLiteral("/red.mat");
    const QString model = folder + QStringLiteral("/crate.mdl");
    const QString outside = QDir::tempPath() + QStringLiteral("/zuno-outside.mat");
    // The files are created empty. The checks look at the emitted signals and their paths, not at
    // any content.
    for (const QString& path : {material, model, outside}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QSignalSpy materials(document.data(), &ka::Document::materialDrop);
    QSignalSpy models(document.data(), &ka::Document::modelDrop);
    // The flag chooses between the library's own data type and plain text, so the same words can
    // be sent both ways. The helper waits out the drop timer, and the signal counts can be read
    // right after the call.
    const auto drop = [this](const QString& text, bool library, const QPoint& at) {
        QMimeData data;
        if (library)
            data.setData(QLatin1String(ka::kLibraryItemMimeType), text.toUtf8());
        else
            data.setText(text);
        Drop(&data, at);
    };
    const QPoint onBox(100, 75);
    drop(QStringLiteral("Material::") + material, true, onBox);
    ASSERT_EQ(materials.count(), 1);
    EXPECT_EQ(materials[0][0].value<QVector<uint>>(), QVector<uint>{RootId(0)}) << "the node under the cursor";
    EXPECT_EQ(materials[0][2].toString(), material);
    drop(QStringLiteral("Material::") + material, true, QPoint(5, 5));
    EXPECT_EQ(materials.count(), 1) << "empty space";
    // One reason per line: a file outside the shared folder, a path through ".." to a file that
    // does not exist, an existing file with a model's suffix under the material prefix, and a
    // relative path.
    const QString refused[] = {
        QStringLiteral("Material::") + outside,
        QStringLiteral("Material::") + folder + QStringLiteral("/../Materials/missing.mat"),
        QStringLiteral("Material::") + model,
        QStringLiteral("Material::Materials/red.mat"),
    };
    for (const QString& text : refused)
        drop(text, true, onBox);
    drop(QStringLiteral("Material::") + material, false, onBox);
    EXPECT_EQ(materials.count(), 1) << "plain text names templates only";

    // The detour through "/./" shows that the signal carries the resolved path and not the dropped
    // text.
    drop(QStringLiteral("Model000::") + folder + QStringLiteral("/./crate.mdl"), true, onBox);
    ASSERT_EQ(models.count(), 1);
    EXPECT_EQ(models[0][0].toString(), QFileInfo(model).canonicalFilePath());
    drop(QStringLiteral("Model000::") + model, false, onBox);
    // An existing library file again, but a material under the model prefix, so the count stays at
    // 1.
    drop(QStringLiteral("Model000::") + material, true, onBox);
    EXPECT_EQ(models.count(), 1);
    QFile::remove(outside);
}

// Between the drop and its action the window may go on: the action needs the same view and
// document.
TEST_F(RenderViewInputTest, ADropWaitsOutItsTimerAndActsOnlyOnTheSameDocument)
{
    MakeView();
    QMimeData data;
    data.setText(QStringLiteral("Pallet"));
    // Without the wait the helper returns while the timer is still running, which leaves room to
    // change things before the action.
    Drop(&data, QPoint(10, 10), false);
    EXPECT_TRUE(opened.isEmpty()) << "the drop returns at once";
    const QSharedPointer<ka::Document> other = QSharedPointer<ka::Document>::create(false);
    // A queued call takes effect only when events are processed. The document is therefore still
    // the old one when the timeout function is entered and another one once that function has let
    // events run.
    QMetaObject::invokeMethod(
        view.get(), [this, other] { view->SetDocument(other); }, Qt::QueuedConnection);
    view->singleShotDragTimeout();
    // Long enough for the timer of the drop itself to fire too; that must not open a dialog
    // either.
    QTest::qWait(400);
    EXPECT_TRUE(opened.isEmpty()) << "the document changed while events were processed";

    // Two drops inside the timer: the later one is acted on, once.
    for (const char* name : {"Pallet", "Magazine"}) {
        data.setText(QLatin1String(name));
        Drop(&data, QPoint(10, 10), false);
    }
    // The first wait ends as soon as a dialog has opened. The further 400 ms give a second,
    // unwanted one the time to appear before the count is checked.
    QTest::qWaitFor([&] { return !opened.isEmpty(); }, 10000);
    QTest::qWait(400);
    ASSERT_EQ(opened.size(), 1);
    // 7 is Magazine, the later of the two drops, and the dialog belongs to the document that the
    // view has now.
    EXPECT_EQ(opened[0].kind, 7);
    EXPECT_EQ(opened[0].request.document, other);

    // A view closed before its timer fires does nothing more.
    Drop(&data, QPoint(10, 10), false);
    // The view is destroyed with the timer still pending. This has to stay the last step, since
    // the fixture's helpers use the view without checking for null.
    view.reset();
    QTest::qWait(400);
    EXPECT_EQ(opened.size(), 1);
}

// The presenters' shared geometry and selection helpers, and a stack that keepLast never empties.
TEST_F(RenderViewInputTest, PresenterHelpersAndTheStackBottom)
{
    MakeView();
    const int box = AddBox(QVector3D(20, 20, 20), QVector3D(0, 10, 0));
    const uint labelId = AddFrontLabel(box);
    ka::Model carton = ka::testing::BoxModel(QVector3D(4, 4, 4), QVector3D(30, 2, 0), Qt::red, Qt::black);
    carton.metadata.modelType = ka::ModelMetaData::FoldedCarton;
    ka::Node face;
    // The new node starts out from the root, so its place in the tree is set by hand: the parent
    // index, an empty child list, and further down its own index among the root's children. Both
    // directions have to agree.
    face.AssignAsNew(carton.nodes[0]);
    face.parent = carton.rootNode;
    face.children.clear();
    carton.nodes.append(face);
    const int faceIndex = carton.nodes.size() - 1;
    carton.nodes[carton.rootNode].children.append(faceIndex);
    int cartonIndex = -1;
    document->AddModel(carton, &cartonIndex);
    const uint faceId = uint(document->models[cartonIndex].nodes[faceIndex].Id());
    LookAt(QVector3D(0, 0, 0), 50.0f);
    Frame();
    const QSharedPointer<ka::RenderViewPresenter> presenter = view->ActivePresenter();

    // The plane through the origin facing the camera is z = 0 here.
    EXPECT_LT(presenter->ViewPlanePoint(QPoint(100, 75)).length(), 0.3f) << "within a pixel";
    // 50 pixels right of the centre must land at a positive x and stay on the plane z = 0, as the
    // camera looks along the z axis.
    const QVector3D right = presenter->ViewPlanePoint(QPoint(150, 75));
    EXPECT_GT(right.x(), 1.0f);
    EXPECT_NEAR(right.z(), 0.0f, 1e-3f);
    QVector3D start;
    QVector3D end;
    presenter->PickSegment(100, 75, start, end);
    EXPECT_NEAR((end - start).length(), 20000.0f, 0.1f);

    // Only the label's own id yields a label. The box that carries it adds none, and neither does
    // the unknown id 999.
    EXPECT_EQ(presenter->LabelsOf({ModelId(box), labelId, 999}).size(), 1);
    // A node below the carton's root counts as a face; the carton itself and its root node do not.
    // A node of another model beside the face changes nothing, but a selected label turns the
    // answer to false.
    const struct
    {
        QVector<uint> selection;
        bool face;
    } cases[] = {{{}, false},
                 {{ModelId(cartonIndex)}, false},
                 {{RootId(cartonIndex)}, false},
                 {{faceId}, true},
                 {{RootId(box), faceId}, true},
                 {{labelId, faceId}, false}};
    for (const auto& c : cases) {
        document->SetSelection(c.selection, {});
        EXPECT_EQ(presenter->SelectionHasCartonFace(), c.face) << c.selection.size();
    }

    // The selection reaches the top presenter: with a label selected it knows.
    document->SetSelection({labelId}, {labelId});
    EXPECT_TRUE(presenter->SelectionHasLabel());
    document->SetSelection({ModelId(box)}, {});
    EXPECT_FALSE(presenter->SelectionHasLabel());

    // The argument keeps the last presenter, so the stack never runs empty. A push marks the
    // presenter below as inactive, and the pop that uncovers it has to set that back to 0.
    view->PopPresenter(true);
    EXPECT_EQ(view->ActivePresenter(), presenter) << "the only presenter stays";
    EXPECT_EQ(presenter->Inactive(), 0);
    view->PushPresenter(1, 1);
    EXPECT_EQ(presenter->Inactive(), 1);
    EXPECT_EQ(view->ActivePresenter()->Temporary(), 1);
    view->PopPresenter(true);
    EXPECT_EQ(view->ActivePresenter(), presenter);
    EXPECT_EQ(presenter->Inactive(), 0);
}

TEST_F(RenderViewInputTest, WorldToScreenOfTheViewCentreIsHalfTheViewport)
{
    MakeView();
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 10, 0));
    // Three different coordinates, so that a swapped axis or a lost sign moves the point away from
    // the centre.
    LookAt(QVector3D(3, 7, -2), 50.0f);
    Frame();
    const QVector2D centre = view->WorldToScreen(QVector3D(3, 7, -2));
    // WorldToScreen answers in device pixels: for a view of 200 x 150 the centre is (100, 75) at a
    // ratio of 1 and (200, 150) at a ratio of 2.
    const QSize size = view->size() * view->devicePixelRatioF();
    EXPECT_NEAR(centre.x(), size.width() / 2.0f, 1e-3f);
    EXPECT_NEAR(centre.y(), size.height() / 2.0f, 1e-3f);
    // Up in the world is up on the screen: a smaller y.
    EXPECT_LT(view->WorldToScreen(QVector3D(3, 9, -2)).y(), centre.y());
}

} // namespace
