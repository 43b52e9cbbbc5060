#include "docks/LabelDockWidget.h"
#include "templates/turned/BottleTemplate.h"
#include "common/AppGlobals.h"
#include "document/DocumentTestUtil.h"
#include "model/Model.h"
#include "model/SegmentHit.h"
#include "gl/OffscreenRenderer.h"
#include "scene/TimeLineFrame.h"
#include "support/LayerRasters.h"
#include "support/TestEnvironment.h"
#include "support/ScriptedPrompts.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QUndoStack>

#include <cmath>
#include <iterator>
#include <memory>

namespace {

using ka::LabelDockWidget;
using ka::testing::ScriptedPrompts;

constexpr float kTolerance = 1e-3f;

/// A 100 × 50 × 30 mm box around centre, its label (named labelName, 100 × 50 mm) on its root.
ka::Model LabelledBox(const QString& name, const QVector3D& centre, const QString& labelName = QStringLiteral("Front"))
{
    ka::Model model = ka::testing::BoxModel(QVector3D(100, 50, 30), centre, Qt::white, Qt::black);
    model.metadata.name = name;
    model.nodes[0].name = name + QStringLiteral(" root");
    ka::Label label;
    label.name = labelName;
    label.width = 100.0f;
    label.height = 50.0f;
    label.validNodes = {quint32(model.nodes[0].Id())};
    model.labels = {label};
    // The label took the counter's current identifier, which the next object made would share.
    const ka::Node spare;
    return model;
}

/// The box without its front (+Z) side: a ray from the front through the opening meets only the
/// insides, which face away from it.
ka::Model OpenFrontBox(const QVector3D& centre)
{
    ka::Model model = LabelledBox(QStringLiteral("Open"), centre);
    QVector<uint> triangles;
    for (uint side = 0; side < 6; ++side) {
        if (side == 4)
            continue;
        const uint first = side * 4;
        triangles << first << first + 1 << first + 2 << first << first + 2 << first + 3;
    }
    model.meshes[0].faces.SetTriangles(triangles.constData(), triangles.size() / 3);
    return model;
}

/// The box with a 20 × 20 × 2 mm shield in front of it on a child node the label may not lie on.
ka::Model ShieldedBox()
{
    ka::Model model = LabelledBox(QStringLiteral("Shielded"), QVector3D());
    const ka::Model shield = ka::testing::BoxModel(QVector3D(20, 20, 2), QVector3D(0, 0, 21), Qt::white, Qt::black);
    model.meshes.append(shield.meshes[0]);
    ka::Node child;
    child.name = QStringLiteral("Shield");
    child.parent = 0;
    child.meshes = {1};
    model.nodes.append(child);
    model.nodes[0].children = {1};
    return model;
}

class LabelDockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stack()->clear();
        Units(0);
        ScriptedPrompts::Instance().Reset();
    }
    void TearDown() override
    {
        dock.reset();
        stack()->clear();
        ka::AppGlobals::Settings()->remove(QStringLiteral("Preferences/systemUnits"));
    }
    static QUndoStack* stack() { return ka::AppGlobals::UndoStack(); }
    static void Units(int units) { ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), units); }

    void Open(const QVector<ka::Model>& models)
    {
        document = ka::testing::DocumentWith(models);
        dock = std::make_unique<LabelDockWidget>(document, QStringLiteral("Labels"));
        dock->resize(345, 855);
    }
    /// Shows the dock with every group open.
    void ShowExpanded()
    {
        for (ka::CollapsibleGroupBox* group : {dock->settingsGroup, dock->alignGroup, dock->colorCorrectionGroup})
            group->setChecked(true);
        dock->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dock.get()));
    }
    ka::Label& label(int model = 0, int index = 0) { return document->models[model].labels[index]; }
    uint labelId(int model = 0, int index = 0) { return uint(label(model, index).id); }
    void SelectLabel(int model = 0, int index = 0) { document->SetSelection({labelId(model, index)}, {}); }

    /// Types text into the field as the user does and confirms it with Return.
    static void Type(QAbstractSpinBox* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    /// Where the label's centre lies on its model, as stored (the model's own node matrices).
    QVector3D Placed(int model = 0)
    {
        const ka::Label& l = label(model);
        EXPECT_TRUE(l.origin.valid);
        return document->models[model]
            .SurfacePoint(int(l.origin.node), int(l.origin.mesh), l.origin.face, l.origin.b0, l.origin.b1,
                          l.origin.b2, -1.0f)
            .position;
    }
    QVector3D PlacedUp(int model = 0) { return document->models[model].LabelWorldUp(label(model)); }
    void Align(int labelAnchor, int side, int sideAnchor, double dx, double dy)
    {
        dock->labelAnchorCombo->setCurrentIndex(labelAnchor);
        dock->modelSideCombo->setCurrentIndex(side);
        dock->modelAnchorCombo->setCurrentIndex(sideAnchor);
        dock->alignXOffsetSpinBox->SetMetricValue(dx);
        dock->alignYOffsetSpinBox->SetMetricValue(dy);
        QTest::mouseClick(dock->applyAlignmentButton, Qt::LeftButton);
    }
    QStringList MessageTitles() const
    {
        QStringList titles;
        for (const ka::MessageRequest& request : ScriptedPrompts::Instance().Messages())
            titles << request.title + QStringLiteral(": ") + request.text;
        return titles;
    }

    QSharedPointer<ka::Document> document;
    std::unique_ptr<LabelDockWidget> dock;
};

void ExpectNear(const QVector3D& actual, const QVector3D& expected, const char* what)
{
    EXPECT_LT((actual - expected).length(), kTolerance)
        << what << ": (" << actual.x() << ", " << actual.y() << ", " << actual.z() << ") instead of (" << expected.x()
        << ", " << expected.y() << ", " << expected.z() << ")";
}

// --- Chooser ------------------------------------------------------------------------------------

TEST_F(LabelDockTest, ChooserFollowsTheSelectionWithoutWritingIt)
{
    Open({LabelledBox(QStringLiteral("Box"), QVector3D()), LabelledBox(QStringLiteral("Box"), QVector3D(0, 0, 200))});
    ASSERT_EQ(dock->labelComboBox->count(), 4);
    EXPECT_EQ(dock->labelComboBox->itemText(0), QStringLiteral("None"));
    EXPECT_EQ(dock->labelComboBox->itemText(1), QStringLiteral("Multiple"));
    // Same names on same-named models: only the item data tells them apart.
    EXPECT_EQ(dock->labelComboBox->itemText(2), dock->labelComboBox->itemText(3));
    EXPECT_EQ(dock->labelComboBox->itemData(2).toUInt(), labelId(0));
    EXPECT_EQ(dock->labelComboBox->itemData(3).toUInt(), labelId(1));

    SelectLabel(1);
    EXPECT_EQ(dock->labelComboBox->currentIndex(), 3);
    EXPECT_EQ(dock->CurrentLabel(), &label(1));
    for (QWidget* w : {static_cast<QWidget*>(dock->settingsFrame), static_cast<QWidget*>(dock->alignFrame),
                       static_cast<QWidget*>(dock->colorCorrectionFrame), static_cast<QWidget*>(dock->editLabelButton)})
        EXPECT_TRUE(w->isEnabled());

    struct Case
    {
        const char* what;
        QVector<uint> selection;
        int chooser;
    };
    const uint model = uint(document->models[0].Id());
    const uint node = ka::testing::NodeId(document->models[0], 0);
    const uint mesh = uint(document->models[0].meshes[0].Id());
    const Case cases[] = {{"model", {model}, 0},
                          {"node", {node}, 0},
                          {"mesh", {mesh}, 0},
                          {"two labels", {labelId(0), labelId(1)}, 1},
                          {"a label with its model", {model, labelId(0)}, 2}};
    for (const Case& c : cases) {
        document->SetSelection(c.selection, {});
        EXPECT_EQ(dock->labelComboBox->currentIndex(), c.chooser) << c.what;
        EXPECT_EQ(document->Selection(), c.selection) << c.what;
        EXPECT_TRUE(document->SelectionBelow().isEmpty()) << c.what;
        const bool shown = c.chooser >= 2;
        EXPECT_EQ(dock->settingsFrame->isEnabled(), shown) << c.what;
        EXPECT_EQ(dock->alignFrame->isEnabled(), shown) << c.what;
        EXPECT_EQ(dock->colorCorrectionFrame->isEnabled(), shown) << c.what;
        EXPECT_EQ(dock->removeLabelButton->isEnabled(), shown) << c.what;
    }
    EXPECT_EQ(stack()->count(), 0);

    // The user's choice in the chooser is what selects.
    document->SetSelection({}, {});
    dock->labelComboBox->setFocus();
    QTest::keyClick(dock->labelComboBox, Qt::Key_Down);
    EXPECT_EQ(dock->labelComboBox->currentIndex(), 1);
    EXPECT_EQ(document->Selection(), (QVector<uint>{labelId(0), labelId(1)}));
    QTest::keyClick(dock->labelComboBox, Qt::Key_Down);
    QTest::keyClick(dock->labelComboBox, Qt::Key_Down);
    EXPECT_EQ(document->Selection(), QVector<uint>{labelId(1)});
    EXPECT_EQ(dock->CurrentLabel(), &label(1));
    QSignalSpy cleared(document.data(), &ka::Document::selectionChanged);
    QTest::keyClick(dock->labelComboBox, Qt::Key_Home);
    EXPECT_TRUE(document->Selection().isEmpty());
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(dock->CurrentLabel(), nullptr);
}

TEST_F(LabelDockTest, ShowingALabelChangesNothing)
{
    ka::Model box = LabelledBox(QStringLiteral("Box"), QVector3D());
    box.labels[0].brightness = 0.125f;
    box.labels[0].contrast = 1.5f;
    box.labels[0].saturation = 0.25f;
    box.labels[0].hue = -33.3f;
    box.labels[0].bendAmount = 37.9f;
    Open({box});
    // Another label's values stand on the sliders first, so a handler would have work to do.
    dock->brightnessSlider->setValue(-70);
    SelectLabel();
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_EQ(label().brightness, 0.125f);
    EXPECT_EQ(label().contrast, 1.5f);
    EXPECT_EQ(label().saturation, 0.25f);
    EXPECT_EQ(label().hue, -33.3f);
    EXPECT_EQ(dock->brightnessSlider->value(), 12);
    EXPECT_EQ(dock->brightnessSpinBox->value(), 12);
    EXPECT_EQ(dock->contrastSlider->value(), 50);
    EXPECT_EQ(dock->saturationSlider->value(), -75);
    EXPECT_EQ(dock->saturationSpinBox->value(), -75);
    EXPECT_EQ(dock->hueSlider->value(), -333);
    EXPECT_NEAR(dock->hueSpinBox->value(), -33.3, 1e-4);
    EXPECT_EQ(dock->labelAngleSpinBox->value(), 37);
    EXPECT_EQ(dock->labelNameLineEdit->text(), QStringLiteral("Front"));
    // Nothing selected: every colour control back at 0, still without a command.
    document->SetSelection({}, {});
    EXPECT_EQ(dock->brightnessSlider->value(), 0);
    EXPECT_EQ(dock->hueSpinBox->value(), 0.0);
    EXPECT_EQ(stack()->count(), 0);
}

// --- Settings group -----------------------------------------------------------------------------

TEST_F(LabelDockTest, SizeEditsReachTheDocumentInMillimetres)
{
    struct Case
    {
        int units;
        const char* shownWidth;
        const char* typed;
        bool typeWidth;
        float width;
        float height;
    };
    const Case cases[] = {
        {0, "20.00 mm", "60", true, 60.0f, 50.0f},
        {0, "20.00 mm", "70", false, 20.0f, 70.0f},
        {1, "0.79 in", "2", true, 50.8f, 50.0f},
        // The width shown rounded in inches is sent as stored.
        {1, "0.79 in", "3", false, 20.0f, 76.2f},
    };
    for (const Case& c : cases) {
        Units(c.units);
        ka::Model box = LabelledBox(QStringLiteral("Box"), QVector3D());
        box.labels[0].width = 20.0f;
        Open({box});
        SelectLabel();
        EXPECT_EQ(dock->widthSpinBox->text(), QString::fromLatin1(c.shownWidth));
        QSignalSpy sizes(document.data(), &ka::Document::labelSizeChanged);
        Type(c.typeWidth ? dock->widthSpinBox : dock->heightSpinBox, QString::fromLatin1(c.typed));
        ASSERT_EQ(sizes.count(), 1) << c.typed;
        EXPECT_EQ(sizes[0][0].toUInt(), labelId());
        EXPECT_NEAR(sizes[0][1].toFloat(), c.width, 1e-3) << c.units << " " << c.typed;
        EXPECT_NEAR(sizes[0][2].toFloat(), c.height, 1e-3) << c.units << " " << c.typed;
    }
}

TEST_F(LabelDockTest, RotationAcceptsEveryAngleOfATurnBothWays)
{
    Open({LabelledBox(QStringLiteral("Box"), QVector3D())});
    SelectLabel();
    QSignalSpy rotations(document.data(), &ka::Document::labelRotationChanged);
    for (const char* typed : {"359.5", "-30", "-359.9"}) {
        Type(dock->rotationSpinBox, QString::fromLatin1(typed));
        ASSERT_FALSE(rotations.isEmpty()) << typed;
        EXPECT_NEAR(rotations.last()[1].toFloat(), QString::fromLatin1(typed).toFloat(), 1e-4) << typed;
    }
    EXPECT_EQ(rotations.count(), 3);
}

TEST_F(LabelDockTest, BendingIsRefusedWhileTheArtworkEditorIsLinked)
{
    ka::Model box = LabelledBox(QStringLiteral("Box"), QVector3D());
    box.labels[0].bendAmount = 37.9f;
    Open({box});
    SelectLabel();
    EXPECT_EQ(dock->labelAngleSpinBox->value(), 37);
    QSignalSpy status(document.data(), &ka::Document::updateStatus);
    struct Case
    {
        int link;
        bool refused;
    };
    // 2 is no state of the flag: it stays as the last 1 or 0 left it.
    for (const Case& c : {Case{1, true}, Case{2, true}, Case{0, false}, Case{2, false}}) {
        ScriptedPrompts::Instance().Reset();
        status.clear();
        Q_EMIT document->aiConnectionStatus(c.link);
        Type(dock->labelAngleSpinBox, QStringLiteral("20"));
        if (c.refused) {
            ScriptedPrompts::Instance().Reset();
            EXPECT_EQ(dock->labelAngleSpinBox->value(), 37) << c.link;
            EXPECT_TRUE(status.isEmpty()) << c.link;
        } else {
            // The request reached the document, which refuses a label without a cut-out layer.
            EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << c.link;
            ASSERT_EQ(status.count(), 1) << c.link;
            EXPECT_TRUE(status[0][0].toString().contains(QStringLiteral("cannot be bent"))) << c.link;
            // Back for the next case.
            ScriptedPrompts::Instance().Reset();
            SelectLabel();
            document->SetSelection({}, {});
            SelectLabel();
        }
        EXPECT_EQ(label().bendAmount, 37.9f) << c.link;
    }
}

TEST_F(LabelDockTest, BendRefusalSaysWhy)
{
    Open({LabelledBox(QStringLiteral("Box"), QVector3D())});
    SelectLabel();
    Q_EMIT document->aiConnectionStatus(1);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    dock->labelAngleSpinBox->setFocus();
    QTest::keyClick(dock->labelAngleSpinBox, Qt::Key_Up);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    const ka::MessageRequest& message = ScriptedPrompts::Instance().Messages().first();
    EXPECT_EQ(message.title, QStringLiteral("Bend Label Error"));
    EXPECT_TRUE(message.text.startsWith(QStringLiteral("Labels cannot be bent whilst Zuno is connected")));
    EXPECT_EQ(dock->labelAngleSpinBox->value(), 0);
}

TEST_F(LabelDockTest, RenameDeleteAndTheSettingsDialog)
{
    Open({LabelledBox(QStringLiteral("Box"), QVector3D()), LabelledBox(QStringLiteral("Can"), QVector3D(0, 0, 300))});
    SelectLabel();
    QSignalSpy changed(document.data(), &ka::Document::labelChanged);

    dock->labelNameLineEdit->setFocus();
    dock->labelNameLineEdit->selectAll();
    QTest::keyClicks(dock->labelNameLineEdit, QStringLiteral("Panel"));
    QTest::keyClick(dock->labelNameLineEdit, Qt::Key_Return);
    EXPECT_EQ(label().name, QStringLiteral("Panel"));
    EXPECT_EQ(dock->labelComboBox->currentText(), QStringLiteral("Box - Panel"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(stack()->count(), 0);

    // A cancelled dialog pushes nothing, yet selects the label alone and reports it.
    changed.clear();
    document->SetSelection({labelId()}, {labelId(), 12345u});
    ScriptedPrompts::Instance().AnswerDialog([](QDialog&) { return int(QDialog::Rejected); });
    QTest::mouseClick(dock->editLabelButton, Qt::LeftButton);
    EXPECT_EQ(ScriptedPrompts::Instance().Dialogs().size(), 1);
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_EQ(document->Selection(), QVector<uint>{labelId()});
    EXPECT_TRUE(document->SelectionBelow().isEmpty());
    EXPECT_EQ(changed.count(), 1);

    // An accepted one is one undo step with the dialog's size.
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        dialog.accept();
        return dialog.result();
    });
    QTest::mouseClick(dock->editLabelButton, Qt::LeftButton);
    EXPECT_EQ(stack()->count(), 1);

    // Delete asks nothing; the chooser loses the label at once.
    const uint removed = labelId();
    QTest::mouseClick(dock->removeLabelButton, Qt::LeftButton);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
    EXPECT_TRUE(document->models[0].labels.isEmpty());
    EXPECT_EQ(dock->labelComboBox->count(), 3);
    EXPECT_EQ(dock->labelComboBox->findData(removed), -1);
    EXPECT_EQ(dock->CurrentLabel(), nullptr);
    stack()->undo();
    EXPECT_EQ(document->models[0].labels.size(), 1);
    EXPECT_EQ(dock->labelComboBox->count(), 4);
}

// --- Alignment group ----------------------------------------------------------------------------

TEST_F(LabelDockTest, SideFramesAndAnchors)
{
    ka::AABoundingBox box;
    box.AddPoint(QVector3D(-50, -25, -15));
    box.AddPoint(QVector3D(50, 25, 15));
    struct Case
    {
        int side;
        QVector3D centre;
        QVector3D up;
        QVector3D right;
    };
    const Case cases[] = {{0, {0, 0, 15}, {0, 1, 0}, {1, 0, 0}},   {1, {0, 0, -15}, {0, 1, 0}, {-1, 0, 0}},
                          {2, {-50, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {3, {50, 0, 0}, {0, 1, 0}, {0, 0, -1}},
                          {4, {0, 25, 0}, {0, 0, -1}, {1, 0, 0}},  {5, {0, -25, 0}, {0, 0, 1}, {1, 0, 0}}};
    for (const Case& c : cases) {
        const LabelDockWidget::SideFrame frame = LabelDockWidget::ModelSideFrame(c.side, box);
        ExpectNear(LabelDockWidget::SideAnchorPoint(4, frame), c.centre, "centre");
        ExpectNear(-frame.height.normalized(), c.up, "up");
        ExpectNear(frame.width.normalized(), c.right, "right");
        // Seen from outside the right runs to the up's right: right × up is the outward normal.
        ExpectNear(QVector3D::crossProduct(c.right, c.up), (c.centre / c.centre.length()), "outward");
        ExpectNear(LabelDockWidget::SideAnchorPoint(8, frame), frame.corner + frame.width + frame.height, "bottom right");
    }
    EXPECT_EQ(LabelDockWidget::ModelSideFrame(6, box).width, QVector3D());
    EXPECT_EQ(LabelDockWidget::SideAnchorPoint(9, LabelDockWidget::ModelSideFrame(0, box)), QVector3D());
    EXPECT_EQ(LabelDockWidget::LabelAnchorOffset(0, 100, 50), QVector2D(50, -25));
    EXPECT_EQ(LabelDockWidget::LabelAnchorOffset(5, 100, 50), QVector2D(-50, 0));
    EXPECT_EQ(LabelDockWidget::LabelAnchorOffset(7, 100, 50), QVector2D(0, 25));
    EXPECT_EQ(LabelDockWidget::LabelAnchorOffset(-1, 100, 50), QVector2D());
}

TEST_F(LabelDockTest, AlignmentOnTheBox)
{
    struct Case
    {
        const char* what;
        int labelAnchor;
        int side;
        int sideAnchor;
        double dx;
        double dy;
        QVector3D centre;
        QVector3D up;
    };
    const Case millimetres[] = {
        {"front centre", 4, 0, 4, 0, 0, {0, 0, 15}, {0, 1, 0}},
        {"top", 4, 4, 4, 0, 0, {0, 25, 0}, {0, 0, -1}},
        {"bottom", 4, 5, 4, 0, 0, {0, -25, 0}, {0, 0, 1}},
        {"right, X offset 10", 4, 3, 4, 10, 0, {50, 0, -10}, {0, 1, 0}},
        {"front, Y offset 10", 4, 0, 4, 0, 10, {0, 10, 15}, {0, 1, 0}},
        {"back", 4, 1, 4, 0, 0, {0, 0, -15}, {0, 1, 0}},
        // The label's top-left corner goes to the target: its centre 50 right and 25 down.
        {"label anchor top left", 0, 0, 4, -20, 10, {30, -15, 15}, {0, 1, 0}},
        {"label anchor bottom right", 8, 0, 4, 20, -10, {-30, 15, 15}, {0, 1, 0}},
        {"top left to top left", 0, 0, 0, 10, -5, {-40 + 50, 20 - 25, 15}, {0, 1, 0}},
    };
    // Offsets typed in inches.
    const Case inches[] = {
        {"right, X offset 0.5 in", 4, 3, 4, 0.5, 0, {50, 0, -12.7f}, {0, 1, 0}},
        {"top, Y offset 0.5 in", 4, 4, 4, 0, 0.5, {0, 25, -12.7f}, {0, 0, -1}},
        {"label anchor top left, inches", 0, 0, 4, -1, 0.5, {-25.4f + 50, 12.7f - 25, 15}, {0, 1, 0}},
    };
    for (int units : {0, 1}) {
        Units(units);
        const QVector<Case> cases = units == 0 ? QVector<Case>(std::begin(millimetres), std::end(millimetres))
                                               : QVector<Case>(std::begin(inches), std::end(inches));
        for (const Case& c : cases) {
            stack()->clear();
            Open({LabelledBox(QStringLiteral("Box"), QVector3D())});
            SelectLabel();
            dock->labelAnchorCombo->setCurrentIndex(c.labelAnchor);
            dock->modelSideCombo->setCurrentIndex(c.side);
            dock->modelAnchorCombo->setCurrentIndex(c.sideAnchor);
            Type(dock->alignXOffsetSpinBox, QString::number(c.dx));
            Type(dock->alignYOffsetSpinBox, QString::number(c.dy));
            QTest::mouseClick(dock->applyAlignmentButton, Qt::LeftButton);
            EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << c.what;
            ASSERT_EQ(stack()->count(), 1) << c.what;
            EXPECT_EQ(stack()->text(0), QStringLiteral("Move Label")) << c.what;
            ExpectNear(Placed(), c.centre, c.what);
            ExpectNear(PlacedUp(), c.up, c.what);
        }
    }
}

TEST_F(LabelDockTest, AlignmentUndoRestoresPlacementAndUp)
{
    Open({LabelledBox(QStringLiteral("Box"), QVector3D())});
    SelectLabel();
    Align(4, 4, 4, 0, 0);
    const ka::Label::Origin first = label().origin;
    const QVector3D firstUp = PlacedUp();
    Align(4, 0, 4, 0, 0);
    EXPECT_EQ(stack()->count(), 2);
    stack()->undo();
    EXPECT_EQ(label().origin.face, first.face);
    EXPECT_EQ(label().origin.b0, first.b0);
    ExpectNear(PlacedUp(), firstUp, "up after undo");
    stack()->undo();
    EXPECT_FALSE(label().origin.valid);
}

TEST_F(LabelDockTest, AlignmentSkipsNodesTheLabelMayNotLieOn)
{
    Open({ShieldedBox()});
    SelectLabel();
    Align(4, 0, 4, 0, 0);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(label().origin.node, ka::testing::NodeId(document->models[0], 0));
    ExpectNear(Placed(), QVector3D(0, 0, 15), "behind the shield");

    // A label that may lie on the shield alone, aligned to the back: the ray meets only the box,
    // so nothing happens and nothing is said.
    stack()->clear();
    label().validNodes = {quint32(ka::testing::NodeId(document->models[0], 1))};
    const ka::Label::Origin before = label().origin;
    Align(4, 1, 4, 0, 0);
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
    EXPECT_EQ(label().origin.face, before.face);
}

TEST_F(LabelDockTest, AlignmentOfAnAnimatedModelUsesTheStoredBoxAndTheFrame)
{
    Open({LabelledBox(QStringLiteral("Box"), QVector3D())});
    SelectLabel();
    QMatrix4x4 moved;
    moved.translate(10, 0, 0);
    document->CurrentFrame().nodeMatrices.insert(int(ka::testing::NodeId(document->models[0], 0)), moved);
    Align(4, 0, 4, 0, 0);
    ASSERT_EQ(stack()->count(), 1);
    // The ray aims at the stored box's centre and meets the moved box 10 mm left of its middle.
    ExpectNear(Placed(), QVector3D(-10, 0, 15), "animated");
}

TEST_F(LabelDockTest, AlignmentFarFromTheOriginAndItsFallback)
{
    Open({LabelledBox(QStringLiteral("Far"), QVector3D(1000, 0, 0)), OpenFrontBox(QVector3D(1000, 0, 300))});
    SelectLabel(0);
    Align(4, 0, 4, 0, 0);
    ExpectNear(Placed(0), QVector3D(1000, 0, 15), "far box");

    // Through the open front the ray meets only insides; a target near the top edge is found by
    // the swept sphere on the top side's front edge.
    SelectLabel(1);
    Align(4, 0, 4, 0, 22);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
    ASSERT_EQ(stack()->count(), 2);
    ExpectNear(Placed(1), QVector3D(1000, 25, 315), "fallback");

    // Nothing within 5 mm of the opening's centre: the message, and no move.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    SelectLabel(1);
    Align(4, 0, 4, 0, 0);
    EXPECT_EQ(MessageTitles(),
              QStringList{QStringLiteral("Align Label: Unable to find alignment point on label destination.")});
    EXPECT_EQ(stack()->count(), 2);
}

// The 2D Spinner's own bottle, as "Add Model to Scene" makes it: a base disc, the body (radius 30)
// to 25 mm above its middle, a shoulder narrowing to the neck (radius 12) at 60, the neck to 85 and
// the top disc; a 40 x 30 label that may lie anywhere on it. Aligned to the body the label moves;
// moved up onto the shoulder (a cone, whose flat development is a ring sector) it would turn and
// tear, so the dock says it cannot lie there and leaves it where it was.
TEST_F(LabelDockTest, AlignmentRefusesABottlesShoulder)
{
    document = QSharedPointer<ka::Document>::create(false);
    {
        ka::BottleTemplate bottle(document);
        bottle.findChild<QPushButton*>(QStringLiteral("addModelButton"))->click();
        ASSERT_EQ(bottle.result(), QDialog::Accepted);
    }
    ASSERT_EQ(document->models.size(), 1);
    ASSERT_EQ(stack()->count(), 1) << "the bottle came in as one step";
    ka::Model& bottle = document->models[0];
    ASSERT_EQ(bottle.meshes.size(), 1);
    ka::Label wrap(QStringLiteral("Wrap"), 0, 40.0f, 30.0f);
    wrap.validNodes = {quint32(bottle.nodes[1].Id())};
    QImage art(40, 30, QImage::Format_ARGB32);
    art.fill(QColor(200, 40, 40));
    for (ka::Layer& layer : wrap.layers)
        if (layer.type == ka::Layer::ArtworkLayer)
            layer.frontLayerArt.append(ka::testing::ArgbArtwork(art, QRectF(0, 0, 40, 30), 2));
    bottle.labels = {wrap};
    // The project stands the bottle on the floor: heights are taken from its middle.
    const ka::AABoundingBox box = bottle.BoundingBox();
    const float middle = box.Centre().y();
    EXPECT_NEAR(box.Size().y(), 170.0f, 0.01f);
    dock = std::make_unique<LabelDockWidget>(document, QStringLiteral("Labels"));
    dock->resize(345, 855);
    SelectLabel(0);
    Align(4, 0, 4, 0, 0);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
    ASSERT_EQ(stack()->count(), 2) << "on the body the label moves";
    const QVector3D body = Placed(0);
    EXPECT_NEAR(body.y(), middle, 0.5f);
    EXPECT_NEAR(std::hypot(body.x(), body.z()), 30.0f, 0.5f);

    // 45 and 75 mm up the front: the rays from there to the bottle's middle meet the shoulder.
    for (double up : {45.0, 75.0}) {
        SCOPED_TRACE(up);
        ScriptedPrompts::Instance().Reset();
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        Align(4, 0, 4, 0, up);
        ASSERT_EQ(MessageTitles().size(), 1) << "the shoulder is refused with a message";
        EXPECT_TRUE(MessageTitles()[0].startsWith(QStringLiteral("Align Label: The label cannot lie on the tapered part")))
            << qPrintable(MessageTitles()[0]);
        EXPECT_EQ(stack()->count(), 2) << "and the label stays where it was";
        ExpectNear(Placed(0), body, "refused move");
    }
    ka::testing::KeepImage(ka::OffscreenRenderer::ModelPicture(document->models[0], ka::TimeLineFrame(), 400, 400),
                           QStringLiteral("label-kept-on-the-body.png"));

    // Lower down the body is straight, and the discs are flat: the label goes there.
    ScriptedPrompts::Instance().Reset();
    Align(4, 0, 4, 0, -40);
    EXPECT_TRUE(MessageTitles().isEmpty());
    EXPECT_EQ(stack()->count(), 3);
    EXPECT_NEAR(Placed(0).y(), middle - 40.0f, 0.5f);
    EXPECT_NEAR(std::hypot(Placed(0).x(), Placed(0).z()), 30.0f, 0.5f);
    Align(4, 4, 4, 0, 0);
    EXPECT_TRUE(MessageTitles().isEmpty());
    EXPECT_EQ(stack()->count(), 4) << "onto the top disc";
    EXPECT_NEAR(Placed(0).y(), box.maxima.y(), 0.5f);
}

TEST_F(LabelDockTest, FallbackKeepsOnlyRealContacts)
{
    ka::Model model = OpenFrontBox(QVector3D(1000, 0, 0));
    ka::PackScene::HitList hits;
    // The cube around the target holds part of the top side, but the sphere passes 10 mm above it.
    const QVector3D target(1000, 29, 15);
    LabelDockWidget::FindNearestSurfaceHit(QVector3D(1000, 40, 10015), QVector3D(1000, 40, 15), model, {}, hits,
                                           target);
    EXPECT_TRUE(hits.isEmpty());
    // Swept down onto the top side it touches it.
    LabelDockWidget::FindNearestSurfaceHit(QVector3D(1000, 10029, 10), QVector3D(1000, 0, 10), model, {}, hits,
                                           target);
    ASSERT_EQ(hits.size(), 1);
    ExpectNear(hits[0].point, QVector3D(1000, 25, 10), "contact");
    EXPECT_NEAR(hits[0].t, (10029.0f - 25.0f) / 10029.0f, 1e-5);
}

// --- Colour correction group --------------------------------------------------------------------

/// The pixel of the slider's groove that stands for value.
QPoint SliderPoint(QSlider* slider, int value)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const int span = groove.width() - handle.width();
    const int x = groove.x() + QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span)
                  + handle.width() / 2;
    return {x, slider->height() / 2};
}

void Drag(QSlider* slider, int from, int to, int moves)
{
    const QPoint start = SliderPoint(slider, from);
    const QPoint end = SliderPoint(slider, to);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, start);
    for (int i = 1; i <= moves; ++i) {
        const QPoint at = start + (end - start) * i / moves;
        QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, end);
}

TEST_F(LabelDockTest, ASliderDragIsOneStepAndKeyStepsAreSteps)
{
    Open({LabelledBox(QStringLiteral("Box"), QVector3D())});
    SelectLabel();
    ShowExpanded();
    // One pixel a value, so that the drag ends exactly on 50.
    dock->brightnessSlider->setFixedWidth(240);
    QApplication::processEvents();
    Drag(dock->brightnessSlider, 0, 50, 20);
    ASSERT_EQ(dock->brightnessSlider->value(), 50);
    EXPECT_FLOAT_EQ(label().brightness, 0.5f);
    EXPECT_EQ(dock->brightnessSpinBox->value(), 50);
    EXPECT_EQ(stack()->count(), 1);
    stack()->undo();
    EXPECT_FLOAT_EQ(label().brightness, 0.0f);
    // The sliders stay where they are through undo and redo.
    EXPECT_EQ(dock->brightnessSlider->value(), 50);
    stack()->redo();
    EXPECT_EQ(dock->brightnessSlider->value(), 50);

    // A second drag is a step of its own.
    Drag(dock->brightnessSlider, 50, 20, 6);
    EXPECT_EQ(stack()->count(), 2);
    EXPECT_NEAR(label().brightness, 0.2f, 1e-6);

    dock->contrastSlider->setFocus();
    QTest::keyClick(dock->contrastSlider, Qt::Key_Right);
    QTest::keyClick(dock->contrastSlider, Qt::Key_Right);
    EXPECT_EQ(stack()->count(), 4);
    EXPECT_NEAR(label().contrast, 1.02f, 1e-6);
    stack()->undo();
    EXPECT_NEAR(label().contrast, 1.01f, 1e-6);
    stack()->undo();
    EXPECT_NEAR(label().contrast, 1.0f, 1e-6);
}

TEST_F(LabelDockTest, TypedValuesAreOneStepOfTheirOwn)
{
    Open({LabelledBox(QStringLiteral("Box"), QVector3D())});
    SelectLabel();
    ShowExpanded();
    // A slider step of the same value first: the typed run must not merge into it.
    dock->saturationSlider->setFocus();
    QTest::keyClick(dock->saturationSlider, Qt::Key_Right);
    // And a command of another kind on top.
    dock->contrastSlider->setFocus();
    QTest::keyClick(dock->contrastSlider, Qt::Key_Right);
    ASSERT_EQ(stack()->count(), 2);
    Type(dock->saturationSpinBox, QStringLiteral("20"));
    Type(dock->saturationSpinBox, QStringLiteral("30"));
    EXPECT_EQ(stack()->count(), 3);
    EXPECT_NEAR(label().saturation, 1.3f, 1e-6);
    EXPECT_EQ(dock->saturationSlider->value(), 30);
    stack()->undo();
    EXPECT_NEAR(label().saturation, 1.01f, 1e-6);

    // Directly after a typed value a held slider starts its own step too.
    stack()->clear();
    Type(dock->brightnessSpinBox, QStringLiteral("-40"));
    EXPECT_NEAR(label().brightness, -0.4f, 1e-6);
    dock->brightnessSlider->setFixedWidth(240);
    QApplication::processEvents();
    Drag(dock->brightnessSlider, -40, -10, 5);
    EXPECT_EQ(stack()->count(), 2);
    stack()->undo();
    EXPECT_NEAR(label().brightness, -0.4f, 1e-6);
}

TEST_F(LabelDockTest, HueInTenthsOfADegree)
{
    Open({LabelledBox(QStringLiteral("Box"), QVector3D())});
    SelectLabel();
    ShowExpanded();
    dock->hueSlider->setValue(125);
    EXPECT_EQ(dock->hueSpinBox->value(), 12.5);
    EXPECT_FLOAT_EQ(label().hue, 12.5f);
    Type(dock->hueSpinBox, QStringLiteral("12.57"));
    EXPECT_EQ(dock->hueSlider->value(), 125);
    EXPECT_FLOAT_EQ(label().hue, 12.57f);
    Type(dock->hueSpinBox, QStringLiteral("-90"));
    EXPECT_EQ(dock->hueSlider->value(), -900);
    EXPECT_FLOAT_EQ(label().hue, -90.0f);
}

TEST_F(LabelDockTest, ResetAsksAndBringsEachValueToNeutral)
{
    ka::Model box = LabelledBox(QStringLiteral("Box"), QVector3D());
    box.labels[0].brightness = 0.3f;
    box.labels[0].contrast = 1.2f;
    Open({box});
    SelectLabel();
    ShowExpanded();
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    QTest::mouseClick(dock->resetColorCorrectionButton, Qt::LeftButton);
    EXPECT_EQ(MessageTitles(),
              QStringList{QStringLiteral("Reset Warning: Are you sure you want to reset the color correction?")});
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_FLOAT_EQ(label().brightness, 0.3f);

    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    QTest::mouseClick(dock->resetColorCorrectionButton, Qt::LeftButton);
    EXPECT_EQ(stack()->count(), 2);
    EXPECT_NEAR(label().brightness, 0.0f, 1e-6);
    EXPECT_NEAR(label().contrast, 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(label().saturation, 1.0f);
    EXPECT_FLOAT_EQ(label().hue, 0.0f);
    stack()->undo();
    EXPECT_NEAR(label().contrast, 1.2f, 1e-6);
    EXPECT_NEAR(label().brightness, 0.0f, 1e-6);
}

TEST_F(LabelDockTest, MappingsBothWays)
{
    struct Case
    {
        int position;
        float brightness;
        float contrast;
    };
    for (const Case& c : {Case{0, 0.0f, 1.0f}, Case{100, 1.0f, 2.0f}, Case{-100, -1.0f, 0.0f}, Case{-25, -0.25f, 0.75f},
                          Case{40, 0.4f, 1.4f}, Case{-60, -0.6f, 0.4f}}) {
        EXPECT_FLOAT_EQ(LabelDockWidget::SliderToBrightness(c.position, -100, 100), c.brightness);
        EXPECT_FLOAT_EQ(LabelDockWidget::SliderToContrast(c.position, -100, 100), c.contrast);
        EXPECT_FLOAT_EQ(LabelDockWidget::SliderToSaturation(c.position, -100, 100), c.contrast);
        EXPECT_EQ(LabelDockWidget::BrightnessToSlider(c.brightness, -100, 100), c.position);
        EXPECT_EQ(LabelDockWidget::ContrastToSlider(c.contrast, -100, 100), c.position);
    }
    // Truncated toward zero on both sides.
    EXPECT_EQ(LabelDockWidget::BrightnessToSlider(0.129f, -100, 100), 12);
    EXPECT_EQ(LabelDockWidget::BrightnessToSlider(-0.129f, -100, 100), -12);
    EXPECT_EQ(LabelDockWidget::HueToSlider(-12.57f), -125);
    EXPECT_FLOAT_EQ(LabelDockWidget::SliderToHue(-1800), -180.0f);
}

// --- Look ---------------------------------------------------------------------------------------

TEST_F(LabelDockTest, ScreenshotWithALabelChosen)
{
    Open({LabelledBox(QStringLiteral("Box"), QVector3D())});
    SelectLabel();
    ShowExpanded();
    QApplication::processEvents();
    const QImage shot = dock->grab().toImage();
    // The whole of the scrolled contents as well: the dock's own height hides the last row.
    const QImage contents = dock->scrollAreaWidgetContents->grab().toImage();
    const QString folder = qEnvironmentVariable("ZUNO_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        shot.save(folder + QStringLiteral("/label-dock.png"));
        contents.save(folder + QStringLiteral("/label-dock-contents.png"));
    }
    // Every group open: the colour group's reset button lies inside the contents' picture.
    const QPoint reset = dock->resetColorCorrectionButton->mapTo(dock->scrollAreaWidgetContents, QPoint(0, 0));
    EXPECT_TRUE(dock->resetColorCorrectionButton->isVisible());
    EXPECT_LE(reset.y() + dock->resetColorCorrectionButton->height(), contents.height());
    EXPECT_GT(contents.height(), shot.height() - 40);
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Label Settings"));
}

} // namespace
