// The bottle dialog driven through its widgets: the profile steps of its own history, the one
// step of the program's history that adds the bottle with its labels, the section question's
// Cancel, keys, the picture opacity, the form's ranges, and screenshots in millimetres and inches.

#include "templates/turned/BottleStoreCommand.h"
#include "templates/turned/BottleTemplateFixtures.h"

#include "common/AppGlobals.h"
#include "dialogs/DoubleSpinBox.h"
#include "dialogs/ImagePositioner.h"
#include "templates/TemplateCmdStack.h"
#include "support/HostileInput.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using ka::BottleStoreCommand;
using ka::DrawType;
using ka::testing::BottleDialogTest;
using ka::testing::FormChild;
using ka::testing::ScriptedPrompts;

namespace {

class BottleTemplateTest : public BottleDialogTest
{
protected:
    QUndoStack& History() { return *dialog->CommandStack()->Stack(); }
    QPushButton* Button(const char* name) { return FormChild<QPushButton>(*dialog, name); }
    ka::DoubleSpinBox* Field(const char* name) { return FormChild<ka::DoubleSpinBox>(*dialog, name); }
    void SelectOnly(std::initializer_list<int> indices)
    {
        for (ka::DrawPoint* p : Scene().Points())
            p->selected = false;
        for (int i : indices)
            Scene().Points()[i]->selected = true;
        Q_EMIT Scene().pointSelectionChanged();
    }
    QVector<QPointF> Positions()
    {
        QVector<QPointF> out;
        for (const ka::DrawPoint* p : Scene().Points())
            out.append(p->Position());
        return out;
    }
};

TEST_F(BottleTemplateTest, AddModelIsOneStepThatUndoTakesAwayWithItsLabels)
{
    // Sections: the base (a disc), the body (a cylinder), the shoulder (a disc at the neck).
    Draw(ka::testing::PlainBottle(), {1, 2});
    QUndoStack* main = ka::AppGlobals::UndoStack();
    AnswerSections({1, 2}, {1});
    Button("addModelButton")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(main->count(), 1);
    EXPECT_EQ(main->text(0), QStringLiteral("Add Template"));
    ASSERT_EQ(document->models.size(), 1);
    const ka::Model& added = document->models[0];
    ASSERT_EQ(added.labels.size(), 2);
    QVector<uint> ids;
    for (int i = 0; i < 2; ++i) {
        const ka::Label& label = added.labels[i];
        ids.append(label.id);
        EXPECT_EQ(label.name, QStringLiteral("Spinner Label Mesh #%1").arg(i + 2));
        ASSERT_EQ(label.validNodes.size(), 1);
        EXPECT_EQ(label.validNodes[0], quint32(added.nodes[i + 2].Id())) << "each label on its own section";
        EXPECT_EQ(added.nodes[i + 2].baseArtworkIndex, i);
    }
    EXPECT_EQ(added.nodes[1].baseArtworkIndex, -1);
    // The body is a cylinder: its label is the circumference by the height, even when asked to
    // compensate.
    EXPECT_FLOAT_EQ(added.labels[0].width, float(2 * M_PI * 30));
    EXPECT_FLOAT_EQ(added.labels[0].height, 100.0f);
    EXPECT_FLOAT_EQ(added.labels[0].artLayoutDetails.templateWidth, float(2 * M_PI * 30));
    // The shoulder closes on the axis: a disc label, developed flat, its outline as guides.
    EXPECT_FALSE(added.labels[1].cartonGuides.isEmpty());
    EXPECT_EQ(added.labels[1].cartonGuides.size() % 4, 0);
    const QVector<QVector<QVector3D>> developed = added.meshes[2].textureCoords;
    EXPECT_NE(developed, dialog->GeneratedModel()->meshes[2].textureCoords);

    main->undo();
    EXPECT_TRUE(document->models.isEmpty()) << "one undo takes the bottle and its labels";
    main->redo();
    ASSERT_EQ(document->models.size(), 1);
    ASSERT_EQ(document->models[0].labels.size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(document->models[0].labels[i].id, ids[i]);
    EXPECT_EQ(document->models[0].meshes[2].textureCoords, developed);
    EXPECT_EQ(ScriptedPrompts::Instance().Dialogs().size(), 1);
}

TEST_F(BottleTemplateTest, OpensAndResetsToABottleThatAddsAtOnce)
{
    const QVector<QPointF> opened = Positions();
    ASSERT_GE(opened.size(), 3) << "the axis point and an outline";
    EXPECT_EQ(opened.first(), QPointF(0, 50));
    EXPECT_EQ(opened.last().x(), 0.0) << "closed on the axis";
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Generated().meshes.isEmpty(); }, 30000))
        << "the default bottle is previewed as the dialog opens";
    Button("updatePreviewButton")->click();
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << "the preview needs no more points";
    EXPECT_FALSE(Generated().meshes.isEmpty());
    ka::testing::KeepScreenshot(*dialog, QStringLiteral("bottle-opened.png"));

    // Edited, then reset: the same outline again.
    SelectOnly({2});
    Field("xPosSpinBox")->setValue(18.0);
    ASSERT_NE(Positions(), opened);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    Button("resetButton")->click();
    EXPECT_EQ(Positions(), opened);
    EXPECT_FALSE(Generated().meshes.isEmpty()) << "the reset bottle is previewed at once";

    ScriptedPrompts::Instance().AnswerDialog([](QDialog& d) {
        d.accept();
        return int(QDialog::Accepted);
    });
    Button("addModelButton")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(document->models.size(), 1);
    EXPECT_FALSE(document->models[0].meshes.isEmpty());
    for (const ka::MessageRequest& m : ScriptedPrompts::Instance().Messages())
        EXPECT_NE(m.title, QStringLiteral("Model Generation Error")) << m.text.toStdString();
}

TEST_F(BottleTemplateTest, LabelsLandOnTheirSectionsWhenAnAxisSectionIsDropped)
{
    // The first section runs up the axis alone: it gives no mesh and no node.
    Draw({{0, 0}, {0, 20}, {30, 20}, {30, 100}, {0, 120}}, {1});
    AnswerSections({1});
    Button("addModelButton")->click();
    ASSERT_EQ(document->models.size(), 1);
    const ka::Model& added = document->models[0];
    ASSERT_EQ(added.meshes.size(), 1);
    ASSERT_EQ(added.nodes.size(), 2);
    ASSERT_EQ(added.labels.size(), 1);
    EXPECT_EQ(added.labels[0].name, QStringLiteral("Spinner Label Mesh #2"));
    EXPECT_EQ(added.labels[0].validNodes, QVector<quint32>{quint32(added.nodes[1].Id())});
}

TEST_F(BottleTemplateTest, CancelInTheSectionQuestionAddsNothing)
{
    Draw(ka::testing::PlainBottle(), {2});
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& d) {
        d.reject();
        return int(QDialog::Rejected);
    });
    Button("addModelButton")->click();
    EXPECT_EQ(ka::AppGlobals::UndoStack()->count(), 0);
    EXPECT_TRUE(document->models.isEmpty());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    // Without splits nothing is asked at all.
    Draw(ka::testing::PlainBottle());
    Button("addModelButton")->click();
    EXPECT_EQ(document->models.size(), 1);
    EXPECT_TRUE(document->models[0].labels.isEmpty());
}

TEST_F(BottleTemplateTest, ProfileEditsAreStepsThatChainAndUndoOneAtATime)
{
    Draw(ka::testing::PlainBottle());
    const QVector<QPointF> drawn = Positions();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));

    // Two points turned into arcs at once (the buttons' slot, whatever selection reaches it),
    // then a split toggled, then a point moved by its field.
    SelectOnly({1, 2});
    ASSERT_TRUE(QMetaObject::invokeMethod(dialog.get(), "on_arcButton_clicked"));
    SelectOnly({2});
    EXPECT_TRUE(Button("splitMeshButton")->isEnabled());
    Button("splitMeshButton")->click();
    SelectOnly({3});
    Field("xPosSpinBox")->setValue(15.0);
    ASSERT_EQ(History().count(), 3);
    EXPECT_EQ(History().text(0), QStringLiteral("Line Type Changed"));
    EXPECT_EQ(History().text(2), QStringLiteral("Point(s) X Position Changed"));
    for (int i = 1; i < 3; ++i) {
        const auto* step = static_cast<const BottleStoreCommand*>(History().command(i));
        EXPECT_EQ(step->Before(), static_cast<const BottleStoreCommand*>(History().command(i - 1))->After());
    }
    EXPECT_EQ(Scene().Points()[3]->Position(), QPointF(-15, 170));

    Button("undoButton")->click();
    EXPECT_EQ(Scene().Points()[3]->Position(), drawn[3]);
    EXPECT_TRUE(Scene().Points()[2]->splitMeshPoint) << "the split is a step of its own";
    Button("undoButton")->click();
    EXPECT_FALSE(Scene().Points()[2]->splitMeshPoint);
    EXPECT_EQ(Scene().Points()[1]->Type(), DrawType::Arc);
    EXPECT_EQ(Scene().Points()[2]->Type(), DrawType::Arc);
    Button("undoButton")->click();
    EXPECT_EQ(Scene().Points()[1]->Type(), DrawType::Line);
    EXPECT_EQ(Scene().Points()[2]->Type(), DrawType::Line);
    EXPECT_FALSE(Button("undoButton")->isEnabled());
    Button("redoButton")->click();
    Button("redoButton")->click();
    Button("redoButton")->click();
    EXPECT_EQ(Scene().Points()[3]->Position(), QPointF(-15, 170));
    EXPECT_TRUE(Scene().Points()[2]->splitMeshPoint);

    // A step whose edit changed nothing is not kept.
    dialog->OpenStep(QStringLiteral("Move Point(s)"));
    dialog->CloseStep();
    EXPECT_EQ(History().count(), 3);

    // One step of the radius field is one "Radius Changed".
    SelectOnly({1});
    Field("radiusSpinBox")->stepBy(1);
    ASSERT_EQ(History().count(), 4);
    EXPECT_EQ(History().text(3), QStringLiteral("Radius Changed"));

    // The keys: Delete removes the selection in one step, the platform's undo key takes it back.
    const int points = Scene().Points().size();
    SelectOnly({3});
    QTest::keyClick(dialog.get(), Qt::Key_Delete);
    EXPECT_EQ(Scene().Points().size(), points - 1);
    EXPECT_EQ(History().text(History().count() - 1), QStringLiteral("Delete Points"));
    QTest::keyClick(dialog.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Scene().Points().size(), points);

    // Reset asks first; answered Yes it clears the history: undo then does nothing.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    Button("resetButton")->click();
    ASSERT_FALSE(ScriptedPrompts::Instance().Messages().isEmpty());
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Reset To Defaults"));
    EXPECT_EQ(History().count(), 0);
    EXPECT_FALSE(Button("undoButton")->isEnabled());
    const QVector<QPointF> reset = Positions();
    Button("undoButton")->click();
    EXPECT_EQ(Positions(), reset);
}

TEST_F(BottleTemplateTest, FieldsAndButtonsFollowTheSelection)
{
    Draw(ka::testing::PlainBottle());
    SelectOnly({0});
    EXPECT_FALSE(Field("xPosSpinBox")->isEnabled()) << "the axis point does not move";
    EXPECT_TRUE(Button("lineButton")->isEnabled());
    EXPECT_FALSE(Button("splitMeshButton")->isEnabled());
    SelectOnly({4});
    EXPECT_FALSE(Button("splitMeshButton")->isEnabled()) << "nor is the last point split";
    SelectOnly({1, 2});
    EXPECT_TRUE(Field("yPosSpinBox")->isEnabled());
    EXPECT_FALSE(Button("arcButton")->isEnabled());
    // A click in the select tool shows the point's distance from the axis and its height.
    SelectOnly({});
    Button("selectButton")->click();
    ka::testing::SendMouse(Scene(), QEvent::GraphicsSceneMousePress, Scene().Points()[2]->Position());
    ka::testing::SendMouse(Scene(), QEvent::GraphicsSceneMouseRelease, Scene().Points()[2]->Position());
    EXPECT_DOUBLE_EQ(Field("xPosSpinBox")->MetricValue(), 30.0);
    EXPECT_DOUBLE_EQ(Field("yPosSpinBox")->MetricValue(), 100.0);

    auto* divisions = FormChild<QSpinBox>(*dialog, "divisionsSpinBox");
    EXPECT_EQ(divisions->minimum(), 10);
    EXPECT_EQ(divisions->maximum(), 200);
    EXPECT_EQ(divisions->singleStep(), 2);
    divisions->setValue(64);
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("BottleTemplate/sweepSteps")).toInt(), 64);
    EXPECT_EQ(Field("radiusSpinBox")->minimum(), -1000.0);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("2D Spinner Template"));

    // The picture editor's opacity slider reaches the settings.
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& d) {
        d.findChild<QSlider*>(QStringLiteral("transparencySlider"))->setValue(40);
        d.accept();
        return int(QDialog::Accepted);
    });
    Button("bitmapButton")->click();
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("BottleTemplate/BackgroundImageOpacity")).toInt(), 40);

    dialog->resize(1400, 800);
    dialog->show();
    QCoreApplication::processEvents();
    EXPECT_GE(ka::AppGlobals::Settings()->value(QStringLiteral("BottleTemplate/xSize")).toInt(), 1357);
}

// A rubber band drawn round two points in the select tool selects them and opens their position
// fields, so that the pair can be moved by typed values.
TEST_F(BottleTemplateTest, ARubberBandSelectionEnablesThePositionFields)
{
    Draw(ka::testing::PlainBottle());
    SelectOnly({});
    Button("selectButton")->click();
    ASSERT_FALSE(Field("xPosSpinBox")->isEnabled());
    // Round (-30, 150) and (-10, 170), from an empty place left of the body.
    ka::testing::SendMouse(Scene(), QEvent::GraphicsSceneMousePress, {-45.0, 140.0});
    ka::testing::SendMouse(Scene(), QEvent::GraphicsSceneMouseMove, {-20.0, 160.0});
    ka::testing::SendMouse(Scene(), QEvent::GraphicsSceneMouseMove, {-5.0, 175.0});
    ka::testing::SendMouse(Scene(), QEvent::GraphicsSceneMouseRelease, {-5.0, 175.0});
    QVector<int> selected;
    Scene().SelectedIndices(selected);
    EXPECT_EQ(selected, (QVector<int>{2, 3}));
    EXPECT_TRUE(Field("xPosSpinBox")->isEnabled());
    EXPECT_TRUE(Field("yPosSpinBox")->isEnabled());
    EXPECT_FALSE(Button("arcButton")->isEnabled()) << "two points";
    // A band round nothing closes them again.
    ka::testing::SendMouse(Scene(), QEvent::GraphicsSceneMousePress, {-100.0, 300.0});
    ka::testing::SendMouse(Scene(), QEvent::GraphicsSceneMouseMove, {-90.0, 310.0});
    ka::testing::SendMouse(Scene(), QEvent::GraphicsSceneMouseRelease, {-90.0, 310.0});
    EXPECT_FALSE(Field("xPosSpinBox")->isEnabled());
}

TEST_F(BottleTemplateTest, ScreenshotsInMillimetresAndInches)
{
    for (int units : {0, 1}) {
        SCOPED_TRACE(units);
        ka::testing::UseSystemUnits(units);
        dialog = std::make_unique<ka::BottleTemplate>(document);
        Divisions(48);
        Draw({{0, 0}, {35, 0}, {38, 10}, {38, 120}, {14, 160}, {14, 185}, {0, 185}}, {3});
        Scene().Points()[3]->SetType(DrawType::Arc);
        Scene().Points()[3]->SetRadius(60.0f);
        Scene().UpdateOutline();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        Button("selectButton")->click();
        ka::testing::SendMouse(Scene(), QEvent::GraphicsSceneMousePress, Scene().Points()[3]->Position());
        ka::testing::SendMouse(Scene(), QEvent::GraphicsSceneMouseRelease, Scene().Points()[3]->Position());
        Button("updatePreviewButton")->click();
        QTest::qWait(200);
        ASSERT_EQ(dialog->GeneratedModel()->meshes.size(), 2);
        const QString shown = Field("xPosSpinBox")->cleanText();
        EXPECT_EQ(shown, units ? QStringLiteral("1.496") : QStringLiteral("38.00")) << shown.toStdString();
        // The radius field shows the arc's 60 mm in the same units as the position fields.
        EXPECT_EQ(Field("radiusSpinBox")->cleanText(), units ? QStringLiteral("2.362") : QStringLiteral("60.00"));
        const QImage shot = dialog->grab().toImage();
        ka::testing::KeepScreenshot(*dialog, units ? QStringLiteral("inches.png") : QStringLiteral("millimetres.png"));
        // The preview shows the green bottle on its grey ground.
        QWidget* preview = FormChild<QWidget>(*dialog, "previewWidget");
        const QImage area = shot.copy(QRect(preview->mapTo(dialog.get(), QPoint()), preview->size()));
        int green = 0;
        for (int y = 0; y < area.height(); y += 2)
            for (int x = 0; x < area.width(); x += 2) {
                const QColor c = area.pixelColor(x, y);
                green += c.green() > c.red() + 20 && c.green() > c.blue() + 20;
            }
        EXPECT_GT(green, 100);
    }
    ka::testing::UseSystemUnits(0);
}

// The tracing picture chosen in the Background Image Manager takes the program's picture checks.
TEST_F(BottleTemplateTest, TracingPicturesTakeTheImageChecks)
{
    ScriptedPrompts& prompts = ScriptedPrompts::Instance();
    prompts.AnswerDialog([&](QDialog& manager) {
        auto* add = manager.findChild<QAbstractButton*>(QStringLiteral("addImageButton"));
        ka::testing::ExpectPictureRoad(
            QStringLiteral("bottle"),
            [&](const QString& path, bool refused) {
                Scene().RemoveBackgroundImage();
                ka::testing::ChooseTracingPicture(add, path, refused);
                const auto* shown = Scene().Background();
                return shown ? shown->Image() : QImage();
            },
            QSize(640, 480), ka::ImagePositioner::Filter());
        return int(QDialog::Rejected);
    });
    FormChild<QAbstractButton>(*dialog, "bitmapButton")->click();
    EXPECT_EQ(prompts.Dialogs().size(), 1);
}

} // namespace

// Enter in a field is how a user confirms a typed value: in no field may it press a button of the
// dialog (Reset To Defaults above all, which cleared the drawing and its history), and Reset itself
// asks before it throws the drawing away.
TEST_F(BottleTemplateTest, EnterInAnyFieldKeepsTheDrawingAndResetAsksFirst)
{
    Draw(ka::testing::PlainBottle());
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    SelectOnly({2});
    const QVector<QPointF> drawn = Positions();
    const int steps = History().count();

    QList<QWidget*> fields;
    for (QAbstractSpinBox* box : dialog->findChildren<QAbstractSpinBox*>())
        fields.append(box);
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
        if (!qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
            fields.append(edit);
    int tried = 0;
    for (QWidget* field : fields) {
        if (!field->isVisibleTo(dialog.get()) || !field->isEnabled())
            continue;
        field->setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(field, key);
        ++tried;
        ASSERT_TRUE(dialog->isVisible()) << field->objectName().toStdString() << ": Enter closed the dialog";
        ASSERT_EQ(Positions(), drawn) << field->objectName().toStdString() << ": Enter changed the drawing";
        ASSERT_EQ(History().count(), steps) << field->objectName().toStdString();
        ASSERT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << field->objectName().toStdString();
    }
    EXPECT_GE(tried, 5);

    // Reset answered No keeps everything.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    Button("resetButton")->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(Positions(), drawn);
    EXPECT_EQ(History().count(), steps);
}
