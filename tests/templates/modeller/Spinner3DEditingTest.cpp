// The shape modeller's edits driven through its widgets, each checked against the steps it leaves
// in the dialog's own history and what undo and redo give back.

#include "ModellerFixtures.h"

#include "templates/TemplateCmdStack.h"
#include "templates/turned/DrawPoint.h"
#include "templates/turned/SpinnerShapeWriter.h"
#include "templates/turned/SweepMesh.h"
#include "model/SingleObjectFile.h"

#include "support/TestEnvironment.h"

#include <QApplication>

#include <cmath>
#include <functional>

namespace {

using ka::Spinner3DObject;
using ka::Spinner3DTemplate;
using ka::testing::StackSummary;

class Spinner3DEditingTest : public ka::testing::ModellerTest
{
};

TEST_F(Spinner3DEditingTest, EveryEditMakesItsStepsAndUndoesExactly)
{
    auto dialog = Open();
    Ui_spinner3DTemplateClass& ui = dialog->Form();
    QUndoStack& history = *dialog->Commands()->Stack();
    struct Case
    {
        const char* name;
        int select;
        std::function<void()> edit;
        int steps;
        const char* text;
    };
    const auto typeInto = [](QAbstractSpinBox* box, double value) {
        // Typed as a user types: select all, the digits, Enter.
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
        QTest::keyClick(box, Qt::Key_Enter);
    };
    const Case cases[] = {
        {"arc", 0, [&] { ui.arcButton->click(); }, 1, "Line Style Changed to Arc"},
        {"arc by width", 0, [&] { ui.arcByWidthButton->click(); }, 1, "Line Style Changed to Arc"},
        {"arc parallel", 0, [&] { ui.arcParallelButton->click(); }, 1, "Line Style Changed to Arc Parallel"},
        {"three styles", 0,
         [&] {
             ui.arcButton->click();
             ui.arcByDepthButton->click();
             ui.arcParallelButton->click();
         },
         3, "Line Style Changed to Arc Parallel"},
        {"radius", 0,
         [&] {
             ui.arcButton->click();
             typeInto(ui.radiusSpinBox, 300.0);
         },
         2, "Radius Changed"},
        {"split", 1, [&] { ui.splitMeshButton->click(); }, 1, "Split Mark Changed"},
        {"three widths merge", 1,
         [&] {
             typeInto(ui.widthSpinBox, 24.0);
             typeInto(ui.widthSpinBox, 28.0);
             QTest::keyClick(ui.widthSpinBox, Qt::Key_Up);
         },
         1, "Point Width Changed"},
        {"depth", 1, [&] { typeInto(ui.depthSpinBox, 12.0); }, 1, "Point Depth Changed"},
        {"x position", 1, [&] { typeInto(ui.xPosSpinBox, -4.0); }, 1, "X Position Changed"},
        {"length", 0, [&] { typeInto(ui.lineLengthSpinBox, 70.0); }, 1, "Length Changed"},
        {"height", 1, [&] { typeInto(ui.yPosSpinBox, 80.0); }, 1, "Y Position Changed"},
        {"tilt", 1, [&] { typeInto(ui.rotationSpinBox, 12.0); }, 1, "Rotation Changed"},
        {"arc divisions", 0,
         [&] {
             ui.arcButton->click();
             ui.arcDivisionsSpinBox->setValue(9);
         },
         2, "Arc Divisions Changed"},
        {"nested mouse records", 1,
         [&] {
             Q_EMIT dialog->Scene()->undoMousePress(QStringLiteral("Outer Drag"), 5);
             Q_EMIT dialog->Scene()->undoMousePress(QStringLiteral("Inner"), 1);
             dialog->Shapes()[1]->SetScale(33.0f, 20.0f);
             Q_EMIT dialog->Scene()->undoMouseRelease();
             EXPECT_EQ(dialog->OpenUndoRecords(), 1);
             dialog->Shapes()[1]->SetScale(34.0f, 20.0f);
             Q_EMIT dialog->Scene()->undoMouseRelease();
             Q_EMIT dialog->Scene()->undoMouseRelease(); // one more than opened stays at none
             EXPECT_EQ(dialog->OpenUndoRecords(), 0);
         },
         1, "Outer Drag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
        ui.resetButton->click();
        ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
        SetStack(*dialog, {{20, 0, 20}, {30, 60, 20}, {20, 120, 20}});
        SelectOnly(*dialog, c.select);
        history.clear();
        const std::string before = StackSummary(*dialog);
        const int arcDivisions = ui.arcDivisionsSpinBox->value();
        c.edit();
        QApplication::processEvents();
        ASSERT_EQ(history.count(), c.steps);
        EXPECT_EQ(history.text(history.count() - 1), QLatin1String(c.text));
        const std::string after = StackSummary(*dialog);
        if (QLatin1String(c.name) != QLatin1String("arc divisions")) {
            EXPECT_NE(after, before);
        }
        // Undo all the way gives the stack back exactly, redo all the way the edited one.
        for (int i = 0; i < c.steps; ++i)
            ui.undoButton->click();
        EXPECT_EQ(StackSummary(*dialog), before);
        EXPECT_EQ(ui.arcDivisionsSpinBox->value(), arcDivisions);
        for (int i = 0; i < c.steps; ++i)
            ui.redoButton->click();
        EXPECT_EQ(StackSummary(*dialog), after);
        EXPECT_EQ(history.count(), c.steps) << "undo and redo record nothing";
    }
}

TEST_F(Spinner3DEditingTest, LinkedSizesHeightsAndTiltsUndoSingly)
{
    auto dialog = Open();
    Ui_spinner3DTemplateClass& ui = dialog->Form();
    QUndoStack& history = *dialog->Commands()->Stack();
    SetStack(*dialog, {{20, 0, 10}, {20, 100, 20}});
    SelectOnly(*dialog, 0);
    // With the link on, a 20 x 10 shape typed 40 wide is 20 deep.
    ui.widthSpinBox->SetMetricValue(40.0);
    EXPECT_NEAR(dialog->Shapes()[0]->BoundingRect2D().height(), 20.0, 1e-3);
    EXPECT_NEAR(ui.depthSpinBox->MetricValue(), 20.0, 0.01);

    // A height, then a tilt, then a width: each its own step, undone one at a time.
    SelectOnly(*dialog, 1);
    history.clear();
    ui.yPosSpinBox->SetMetricValue(90.0);
    ui.rotationSpinBox->setValue(-15.0);
    ui.widthSpinBox->SetMetricValue(26.0);
    ASSERT_EQ(history.count(), 3);
    const Spinner3DObject* top = dialog->Shapes()[1];
    EXPECT_FLOAT_EQ(top->verticalPosition, 90.0f);
    EXPECT_FLOAT_EQ(top->Angle(true), 345.0f);
    EXPECT_NEAR(dialog->Scene()->Points()[1]->Y(), 90.0, 1e-4);
    ui.undoButton->click();
    top = dialog->Shapes()[1];
    EXPECT_NEAR(top->BoundingRect2D().width(), 20.0, 1e-3);
    EXPECT_FLOAT_EQ(top->verticalPosition, 90.0f) << "the width's undo keeps the height";
    EXPECT_FLOAT_EQ(top->Angle(true), 345.0f) << "and the tilt";
    EXPECT_DOUBLE_EQ(ui.rotationSpinBox->value(), -15.0) << "the boxes show the restored shape";
    ui.undoButton->click();
    EXPECT_FLOAT_EQ(dialog->Shapes()[1]->Angle(true), 0.0f);
    EXPECT_FLOAT_EQ(dialog->Shapes()[1]->verticalPosition, 90.0f);
    ui.undoButton->click();
    EXPECT_FLOAT_EQ(dialog->Shapes()[1]->verticalPosition, 100.0f);
    EXPECT_NEAR(ui.yPosSpinBox->MetricValue(), 100.0, 0.01);

    // Settings that make no step stay as the user set them when a step is undone.
    ui.redoButton->click();
    ui.smoothingComboBox->setCurrentIndex(2);
    ui.divisionsSpinBox->setValue(40);
    ui.undoButton->click();
    EXPECT_EQ(ui.smoothingComboBox->currentIndex(), 2);
    EXPECT_EQ(ui.divisionsSpinBox->value(), 40);
    EXPECT_EQ(dialog->Shapes()[0]->DivisionSteps().size(), 41);
}

TEST_F(Spinner3DEditingTest, DeletingKeepsAtLeastTwoShapes)
{
    auto dialog = Open();
    Ui_spinner3DTemplateClass& ui = dialog->Form();
    QUndoStack& history = *dialog->Commands()->Stack();
    struct Case
    {
        const char* name;
        int shapes;
        QVector<int> selected;
        bool refused;
        QVector<float> heightsLeft;
    };
    const Case cases[] = {
        {"two shapes, one selected", 2, {0}, true, {0, 40}},
        {"three, first and last", 3, {0, 2}, true, {0, 40, 80}},
        {"four, first and last", 4, {0, 3}, false, {40, 80}},
        {"three, the middle", 3, {1}, false, {0, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVector<QVector3D> stack;
        for (int i = 0; i < c.shapes; ++i)
            stack.append(QVector3D(20 + 4 * i, 40 * i, 20));
        SetStack(*dialog, stack);
        history.clear();
        ka::testing::ScriptedPrompts::Instance().Reset();
        if (c.refused)
            ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        for (int i = 0; i < dialog->Scene()->Points().size(); ++i)
            dialog->Scene()->Points()[i]->selected = c.selected.contains(i);
        dialog->UpdateButtons();
        dialog->Form().frontGraphicsView->setFocus();
        QTest::keyClick(dialog.get(), Qt::Key_Delete);
        QVector<float> heights;
        for (const Spinner3DObject* s : dialog->Shapes())
            heights.append(s->verticalPosition);
        EXPECT_EQ(heights, c.heightsLeft);
        const auto& messages = ka::testing::ScriptedPrompts::Instance().Messages();
        ASSERT_EQ(messages.size(), c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_EQ(messages[0].title, QStringLiteral("Point Deletion Error"));
            EXPECT_EQ(history.count(), 0);
        } else {
            ASSERT_EQ(history.count(), 1);
            EXPECT_EQ(history.text(0), QStringLiteral("Delete shape from model"));
            EXPECT_EQ(dialog->Scene()->Points().size(), heights.size());
            ui.undoButton->click();
            EXPECT_EQ(dialog->Shapes().size(), c.shapes);
            EXPECT_EQ(dialog->Scene()->Points().size(), c.shapes);
        }
    }
}

TEST_F(Spinner3DEditingTest, ADragInTheViewIsOneStep)
{
    auto dialog = Open();
    Ui_spinner3DTemplateClass& ui = dialog->Form();
    QUndoStack& history = *dialog->Commands()->Stack();
    QGraphicsView* view = ui.frontGraphicsView;
    ui.editMoveButton->click();
    ui.fitToViewButton->click();
    const QPoint grab = view->mapFromScene(QPointF(-10.0, 100.0));
    const QPoint drop = view->mapFromScene(QPointF(-4.0, 110.0));
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, grab);
    for (int step = 0; step <= 4; ++step) {
        // The first move, still on the point, picks it up.
        const QPoint at = step == 0 ? grab + QPoint(0, -2) : grab + (drop - grab) * step / 4;
        QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
    }
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, drop);
    QTest::qWait(300);
    ASSERT_EQ(history.count(), 1);
    EXPECT_EQ(history.text(0), QStringLiteral("MovePoint"));
    const Spinner3DObject* top = dialog->Shapes()[1];
    EXPECT_NEAR(top->verticalPosition, 110.0f, 1.5f);
    EXPECT_NEAR(top->centre.x(), 6.0f, 1.5f) << "moved, not scaled";
    EXPECT_NEAR(top->BoundingRect2D().width(), 20.0, 1e-3);
    ui.undoButton->click();
    EXPECT_FLOAT_EQ(dialog->Shapes()[1]->verticalPosition, 100.0f);
    EXPECT_FLOAT_EQ(dialog->Shapes()[1]->centre.x(), 0.0f);
    EXPECT_EQ(history.count(), 1) << "the undo's own layout records nothing";
    // A click without a drag is no step.
    history.clear();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(QPointF(-10.0, 0.0)));
    QTest::qWait(300);
    EXPECT_EQ(history.count(), 0);
}

} // namespace

namespace {

// A height typed far up the stack, or a data file holding one, would ask for more in-between
// sections than one loft takes: the dialog says so and keeps the stack, its settings and its
// history as they were, and takes the next edit as usual.
TEST_F(Spinner3DEditingTest, StacksPastTheLoftsLimitAreRefusedAndKeepTheStack)
{
    auto dialog = Open();
    Ui_spinner3DTemplateClass& ui = dialog->Form();
    QUndoStack& history = *dialog->Commands()->Stack();
    ui.addIterimShapesCheckBox->setChecked(true);
    SetStack(*dialog, {{30, 0, 20}, {40, 60, 30}, {20, 130, 20}});
    SelectOnly(*dialog, 1);
    const auto typeInto = [](QAbstractSpinBox* box, double value) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
        QTest::keyClick(box, Qt::Key_Enter);
    };
    const std::string before = StackSummary(*dialog);
    const int steps = history.count();
    ka::testing::ScriptedPrompts& prompts = ka::testing::ScriptedPrompts::Instance();

    prompts.AnswerMessage(ka::PromptButton::Ok);
    typeInto(ui.yPosSpinBox, 10000);
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_TRUE(prompts.Messages()[0].text.contains(QStringLiteral("cross-sections"))) << prompts.Messages()[0].text.toStdString();
    EXPECT_EQ(StackSummary(*dialog), before);
    EXPECT_EQ(history.count(), steps);
    EXPECT_EQ(dialog->OpenUndoRecords(), 0);
    EXPECT_LT(dialog->StackedSections().size(), ka::SweepMesh::kMaxSections);
    ka::testing::KeepScreenshot(*dialog, QStringLiteral("modeller-refused-height.png"));

    // The next edit is an edit as any other.
    SelectOnly(*dialog, 1);
    typeInto(ui.yPosSpinBox, 80);
    EXPECT_NE(StackSummary(*dialog), before);
    EXPECT_FLOAT_EQ(dialog->Shapes()[1]->verticalPosition, 80.0f);
    EXPECT_EQ(history.count(), steps + 1);
    const std::string edited = StackSummary(*dialog);

    // A data file whose heights ask for as many sections.
    QVector<Spinner3DObject*> tall;
    for (const QVector3D& s : {QVector3D(30, 0, 20), QVector3D(40, 10000, 30)})
        tall.append(new Spinner3DObject(1, s.x(), s.z(), s.y(), QVector3D(), QStringLiteral("Circle")));
    ka::SpinnerShapeWriter writer;
    writer.SetShapes(tall);
    qDeleteAll(tall);
    writer.SetParameters(30.0f, 40, 7, 0, true);
    const QString path = ka::testing::MakeTempFolder(QStringLiteral("std-tall")) + QStringLiteral("/tall.std");
    ka::SaveSingleObject(path, writer, {}, 4);
    const QString title = dialog->windowTitle();
    const int divisions = ui.divisionsSpinBox->value();
    const int arcDivisions = ui.arcDivisionsSpinBox->value();
    prompts.AnswerFiles({path});
    prompts.AnswerMessage(ka::PromptButton::Ok);
    ui.loadDataButton->click();
    ASSERT_EQ(prompts.Messages().size(), 2);
    EXPECT_EQ(prompts.Messages()[1].title, QStringLiteral("Load Model Data"));
    EXPECT_TRUE(prompts.Messages()[1].text.contains(QStringLiteral("cross-sections")));
    EXPECT_EQ(StackSummary(*dialog), edited);
    EXPECT_EQ(dialog->windowTitle(), title);
    EXPECT_EQ(ui.divisionsSpinBox->value(), divisions);
    EXPECT_EQ(ui.arcDivisionsSpinBox->value(), arcDivisions);
    EXPECT_EQ(history.count(), steps + 1);
}

} // namespace
