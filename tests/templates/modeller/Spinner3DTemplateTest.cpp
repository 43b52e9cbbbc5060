// The shape modeller dialog as a real window under Xvfb: its first start and reset, the three
// views, the derived sections of the stack, the tools, keys and splitter. Screenshots of the three
// views with the preview are kept.

#include "ui_spinner3DTemplateClass.h"

#include "common/AppGlobals.h"
#include "common/ZUNOShapeDropEvent.h"
#include "dialogs/ImagePositioner.h"
#include "document/Document.h"
#include "model/SingleObjectFile.h"
#include "templates/Shape.h"
#include "templates/ShapeLibrary.h"
#include "templates/modeller/Spinner3DScene.h"
#include "templates/modeller/Spinner3DTemplate.h"
#include "templates/turned/BackgroundImage.h"
#include "templates/turned/DrawPoint.h"
#include "templates/turned/RingGeometry.h"
#include "templates/turned/Spinner3DObject.h"
#include "templates/turned/SpinnerPreview.h"

#include "support/HostileInput.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QSettings>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using ka::Spinner3DObject;
using ka::Spinner3DTemplate;

namespace {

// A drag's move sent straight to the widget: QTest's moves go through the window system's pointer
// and can arrive after the release.
void DragTo(QWidget* widget, const QPoint& position)
{
    QMouseEvent move(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

class Spinner3DTemplateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ka::AppGlobals::Settings()->remove(QStringLiteral("Spinner3DTemplate"));
        ka::AppGlobals::Settings()->remove(QStringLiteral("Templates/Spinner3DGeom"));
        ka::testing::ScriptedPrompts::Instance().Reset();
        document = QSharedPointer<ka::Document>::create(false);
    }
    void TearDown() override { ka::AppGlobals::Settings()->remove(QStringLiteral("Spinner3DTemplate")); }

    std::unique_ptr<Spinner3DTemplate> Open()
    {
        auto dialog = std::make_unique<Spinner3DTemplate>(document);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    QSharedPointer<ka::Document> document;
};

QVariant Stored(const char* key)
{
    return ka::AppGlobals::Settings()->value(QStringLiteral("Spinner3DTemplate/") + QLatin1String(key));
}

TEST_F(Spinner3DTemplateTest, FirstStartAndResetGiveTheirValues)
{
    auto dialog = Open();
    Ui_spinner3DTemplateClass& ui = dialog->Form();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Shape Modeller Template"));
    EXPECT_EQ(dialog->size(), QSize(1000, 706));
    EXPECT_EQ(ui.smoothingComboBox->currentText(), QStringLiteral("Always"));
    EXPECT_EQ(ui.divisionsSpinBox->value(), 20);
    EXPECT_EQ(ui.arcDivisionsSpinBox->value(), 5);
    EXPECT_FALSE(ui.addIterimShapesCheckBox->isChecked());
    EXPECT_TRUE(ui.linkButton->isChecked());
    EXPECT_DOUBLE_EQ(ui.smoothAngleSpinBox->value(), 65.0) << "no stored angle: the form's";
    EXPECT_TRUE(ui.selectButton->isChecked());
    for (QWidget* hidden : {static_cast<QWidget*>(ui.addPointButton), static_cast<QWidget*>(ui.removeButton),
                            static_cast<QWidget*>(ui.selectShapeCombo), static_cast<QWidget*>(ui.previewProgressBar)})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    // The base pane is asked for 151 pixels; the pane is held at the height its contents need.
    EXPECT_EQ(ui.splitter->sizes().value(1), std::max(151, ui.baseWidget->minimumSizeHint().height()));
    EXPECT_EQ(Stored("SplitterBaseSize").toInt(), 151);

    ui.smoothingComboBox->setCurrentIndex(2);
    ui.divisionsSpinBox->setValue(40);
    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    ui.resetButton->click();
    ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
    EXPECT_EQ(ui.smoothingComboBox->currentText(), QStringLiteral("Never"));
    EXPECT_DOUBLE_EQ(ui.smoothAngleSpinBox->value(), 45.0);
    EXPECT_EQ(ui.divisionsSpinBox->value(), 100);
    EXPECT_EQ(ui.arcDivisionsSpinBox->value(), 5);
    EXPECT_TRUE(ui.linkButton->isChecked());
    EXPECT_FALSE(ui.addIterimShapesCheckBox->isChecked());
    EXPECT_EQ(Stored("SmoothingType").toInt(), 0);
    EXPECT_DOUBLE_EQ(Stored("SmoothingAngle").toDouble(), 45.0);
    EXPECT_EQ(Stored("Divisions").toInt(), 100);
    EXPECT_EQ(Stored("ArcDivisions").toInt(), 5);
    EXPECT_TRUE(Stored("LinkWidthHeight").toBool());
    EXPECT_FALSE(Stored("AddInterimShapes").toBool());
    ASSERT_EQ(dialog->Shapes().size(), 2);
    EXPECT_EQ(dialog->Shapes()[0]->DivisionSteps().size(), 101);

    // A later start keeps the stored angle.
    dialog.reset();
    auto again = Open();
    EXPECT_DOUBLE_EQ(again->Form().smoothAngleSpinBox->value(), 45.0);
}

TEST_F(Spinner3DTemplateTest, TheThreeViewsShowTheDefaultStack)
{
    auto dialog = Open();
    Ui_spinner3DTemplateClass& ui = dialog->Form();
    struct View
    {
        int tab;
        QGraphicsView* view;
        const char* x;
        const char* y;
        const char* screenshot;
    };
    const View views[] = {
        {1, ui.sideGraphicsView, "Z:", "Y:", "modeller-side.png"},
        {2, ui.topGraphicsView, "X:", "Z:", "modeller-top.png"},
        {0, ui.frontGraphicsView, "X:", "Y:", "modeller-front.png"},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.tab);
        ui.viewsTabWidget->setCurrentIndex(v.tab);
        QApplication::processEvents();
        EXPECT_EQ(dialog->CurrentView(), v.tab);
        EXPECT_EQ(dialog->CurrentViewWidget(), v.view);
        EXPECT_EQ(v.view->scene(), dialog->Scene());
        for (QGraphicsView* other : {ui.frontGraphicsView, ui.sideGraphicsView, ui.topGraphicsView})
            if (other != v.view) {
                EXPECT_EQ(other->scene(), nullptr);
            }
        EXPECT_EQ(ui.xLabel->text(), QLatin1String(v.x));
        EXPECT_EQ(ui.yLabel->text(), QLatin1String(v.y));
        ka::Spinner3DScene& scene = *dialog->Scene();
        if (v.tab == 2) {
            EXPECT_TRUE(scene.Points().isEmpty());
            ASSERT_EQ(scene.Shapes().size(), 2);
            for (Spinner3DObject* shape : scene.Shapes()) {
                EXPECT_EQ(shape->scene(), &scene);
                EXPECT_NEAR(shape->BoundingRect2D().width(), 20.0, 1e-3);
                EXPECT_EQ(shape->toolTip(), QStringLiteral("Shape: Circle"));
            }
        } else {
            ASSERT_EQ(scene.Points().size(), 2);
            for (int i = 0; i < 2; ++i) {
                const ka::DrawPoint* p = scene.Points()[i];
                EXPECT_TRUE(p->hasBar);
                EXPECT_NEAR(p->barWidth, 20.0f, 1e-3);
                EXPECT_NEAR(p->X(), -10.0, 1e-3);
                EXPECT_FLOAT_EQ(p->Y(), i == 0 ? 0.0f : 100.0f);
            }
            ASSERT_EQ(scene.OutlineItems().size(), 1);
            EXPECT_NEAR(scene.OutlineItems()[0]->line().x1(), 10.0, 1e-3);
        }
        // The fitted view shows the whole stack, upright (y grows upwards on screen).
        const QRectF extent = dialog->SceneExtent();
        const QRect visible = v.view->viewport()->rect();
        const QPointF low = v.view->mapFromScene(QPointF(0.0, extent.top()));
        const QPointF high = v.view->mapFromScene(QPointF(0.0, extent.bottom()));
        EXPECT_TRUE(visible.contains(low.toPoint()) && visible.contains(high.toPoint()));
        if (v.tab != 2) {
            EXPECT_GT(low.y(), high.y()) << "the lower section is drawn lower";
        }
        QTest::qWait(50);
        ka::testing::KeepScreenshot(*dialog, QLatin1String(v.screenshot));
    }
    // The preview lofts the stack.
    EXPECT_EQ(dialog->Preview()->Shapes().size(), 2);
    EXPECT_TRUE(dialog->Preview()->isVisible());
}

TEST_F(Spinner3DTemplateTest, InterimSectionsComeWhereOutlinesDifferOnePer2mm)
{
    auto dialog = Open();
    dialog->Form().addIterimShapesCheckBox->setChecked(true);
    struct Case
    {
        const char* name;
        float low;
        float high;
        bool sameOutline;
        int interim;
    };
    const Case cases[] = {
        {"0 and 101, different outlines", 0.0f, 101.0f, false, 50},
        {"0 and 101, equal outlines", 0.0f, 101.0f, true, 0},
        {"either side of zero", -10.0f, 10.0f, false, 10},
        {"1 mm apart", 0.0f, 1.0f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spinner3DObject* a = dialog->Shapes()[0];
        Spinner3DObject* b = dialog->Shapes()[1];
        a->SetVerticalPosition(c.low);
        b->SetVerticalPosition(c.high);
        b->SetScale(c.sameOutline ? 20.0f : 40.0f, 20.0f);
        dialog->RefreshPreview();
        ASSERT_EQ(a->InterimShapes().size(), c.interim);
        EXPECT_TRUE(b->InterimShapes().isEmpty());
        EXPECT_EQ(dialog->StackedSections().size(), 2 + c.interim);
        // Evenly spread between the two heights, blending the widths.
        for (int k = 0; k < c.interim; ++k) {
            const float t = float(k + 1) / float(c.interim + 1);
            const Spinner3DObject* s = a->InterimShapes()[k];
            EXPECT_NEAR(s->verticalPosition, c.low + (c.high - c.low) * t, 1e-3);
            EXPECT_NEAR(s->BoundingRect2D().width(), 20.0 + 20.0 * t, 0.05);
            EXPECT_EQ(s->Points(false).size(), a->Points(false).size());
        }
    }
    dialog->Form().addIterimShapesCheckBox->setChecked(false);
    EXPECT_TRUE(dialog->Shapes()[0]->InterimShapes().isEmpty());
}

TEST_F(Spinner3DTemplateTest, ArcJoinsGetOneSectionPerInteriorLevel)
{
    auto dialog = Open();
    ka::Spinner3DScene& scene = *dialog->Scene();
    for (int divisions : {5, 2, 50}) {
        SCOPED_TRACE(divisions);
        dialog->Form().arcDivisionsSpinBox->setValue(divisions);
        scene.Points()[0]->selected = true;
        scene.SetLineStyle(ka::DrawType::Arc, 1);
        dialog->BuildArcShapes(0);
        const Spinner3DObject* a = dialog->Shapes()[0];
        ASSERT_EQ(a->ArcShapes().size(), divisions - 1);
        EXPECT_EQ(a->arcStyle, 1);
        EXPECT_FLOAT_EQ(a->arcRadius, 500.0f);
        EXPECT_EQ(scene.Points()[0]->arcGuideLines.size(), divisions + 1);
        // The levels climb from one section to the other; a radius of 500 over 100 mm bows the
        // sections outward by 500 - sqrt(500^2 - 50^2) = 2.5 mm at the middle.
        float last = 0.0f;
        float widest = 0.0f;
        for (const Spinner3DObject* s : a->ArcShapes()) {
            EXPECT_GT(s->verticalPosition, last);
            last = s->verticalPosition;
            widest = std::max(widest, float(s->BoundingRect2D().width()));
        }
        EXPECT_LT(last, 100.0f);
        if (divisions % 2 == 0) {
            EXPECT_NEAR(widest, 20.0f + 2.0f * 2.5126f, 0.05f);
        }
        EXPECT_EQ(dialog->StackedSections().size(), 2 + divisions - 1);
    }
    QTest::qWait(50);
    ka::testing::KeepScreenshot(*dialog, QStringLiteral("modeller-arc-join.png"));
}

TEST_F(Spinner3DTemplateTest, TheStackedListNumbersAsTheLoftsGroups)
{
    auto dialog = Open();
    dialog->Form().addIterimShapesCheckBox->setChecked(true);
    ka::Spinner3DScene& scene = *dialog->Scene();
    // Three shapes: an arc join, then an interim join (different outlines 10 mm apart).
    auto* third = new Spinner3DObject(1, 30.0f, 20.0f, 110.0f, QVector3D(), QStringLiteral("Top"));
    third->SetPath(dialog->DivisionSteps());
    const_cast<QVector<Spinner3DObject*>&>(dialog->Shapes()).append(third);
    dialog->CreateLayout();
    scene.Points()[0]->selected = true;
    scene.SetLineStyle(ka::DrawType::Arc, 1);
    dialog->RefreshPreview();
    const QVector<Spinner3DObject*> stack = dialog->StackedSections();
    ASSERT_EQ(dialog->Shapes()[0]->ArcShapes().size(), 4);
    ASSERT_EQ(dialog->Shapes()[1]->InterimShapes().size(), 5);
    ASSERT_EQ(stack.size(), 3 + 4 + 5);
    for (int split = 0; split < 3; ++split) {
        SCOPED_TRACE(split);
        QVector<QVector<int>> groups;
        ka::RingIndexGroups(dialog->Shapes(), {split}, groups);
        ASSERT_EQ(groups.size(), 2);
        EXPECT_EQ(groups[0].last(), stack.indexOf(dialog->Shapes()[split])) << "the group ends at the shape's own section";
        EXPECT_EQ(groups[1].last(), stack.size()) << "the end cap follows the last section";
    }
}

TEST_F(Spinner3DTemplateTest, ToolsKeysAndTheSplitterWorkThroughTheirWidgets)
{
    auto dialog = Open();
    Ui_spinner3DTemplateClass& ui = dialog->Form();
    ka::Spinner3DScene& scene = *dialog->Scene();
    QGraphicsView* view = ui.frontGraphicsView;

    // Zoom by clicks: in, then out with Control held.
    ui.zoomButton->click();
    EXPECT_EQ(scene.Mode(), ka::Spinner3DScene::ModeZoom);
    const double before = view->transform().m11();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->viewport()->rect().center());
    const double zoomedIn = view->transform().m11();
    EXPECT_GT(zoomedIn, before * 1.1);
    QTest::keyPress(dialog.get(), Qt::Key_Control);
    EXPECT_TRUE(dialog->ZoomOut());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, view->viewport()->rect().center());
    QTest::keyRelease(dialog.get(), Qt::Key_Control);
    EXPECT_FALSE(dialog->ZoomOut());
    EXPECT_LT(view->transform().m11(), zoomedIn);

    // Zoom to a dragged area.
    ui.zoomAreaButton->click();
    EXPECT_EQ(scene.Mode(), ka::Spinner3DScene::ModeZoomArea);
    ui.fitToViewButton->click();
    const QPoint from = view->mapFromScene(QPointF(-12.0, 40.0));
    const QPoint to = view->mapFromScene(QPointF(12.0, 60.0));
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    DragTo(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
    EXPECT_LT(shown.height(), 40.0);
    EXPECT_NEAR(shown.center().y(), 50.0, 1.0);

    // Pan: the hand drags the view.
    ui.panButton->click();
    EXPECT_EQ(scene.Mode(), ka::Spinner3DScene::ModePan);
    ui.fitToViewButton->click();
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::ClosedHandCursor);

    // Select and drag a section in the view: its shape follows after the release.
    ui.selectButton->click();
    ui.fitToViewButton->click();
    const QPoint grab = view->mapFromScene(QPointF(-10.0, 100.0));
    const QPoint drop = view->mapFromScene(QPointF(-10.0, 120.0));
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, grab);
    EXPECT_TRUE(scene.Points()[1]->selected);
    EXPECT_TRUE(ui.widthSpinBox->isEnabled());
    EXPECT_FALSE(ui.delButton->isEnabled()) << "the top shape cannot be deleted";
    EXPECT_FALSE(ui.arcButton->isEnabled()) << "nothing follows the top shape";
    DragTo(view->viewport(), grab + QPoint(0, -2));
    DragTo(view->viewport(), drop);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, drop);
    QTest::qWait(300);
    EXPECT_NEAR(dialog->Shapes()[1]->verticalPosition, 120.0f, 1.5f);
    EXPECT_NEAR(ui.yPosSpinBox->MetricValue(), dialog->Shapes()[1]->verticalPosition, 0.006);

    // Selecting the lower shape enables its join's controls.
    const QPoint lower = view->mapFromScene(QPointF(-10.0, 0.0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, lower);
    EXPECT_TRUE(scene.Points()[0]->selected);
    EXPECT_TRUE(ui.arcButton->isEnabled());
    EXPECT_TRUE(ui.lineLengthSpinBox->isEnabled());
    EXPECT_NEAR(ui.lineLengthSpinBox->MetricValue(), scene.ConnectionLength(0), 0.006);

    // D switches between moving and scaling on drag.
    EXPECT_TRUE(ui.editScaleButton->isChecked());
    QTest::keyClick(dialog.get(), Qt::Key_D);
    EXPECT_TRUE(ui.editMoveButton->isChecked());
    QTest::keyClick(dialog.get(), Qt::Key_D);
    EXPECT_TRUE(ui.editScaleButton->isChecked());

    // The splitter stores where it was moved to.
    const QList<int> sizes = ui.splitter->sizes();
    ui.splitter->setSizes({sizes[0] - 60, sizes[1] + 60});
    QMetaObject::invokeMethod(ui.splitter, "splitterMoved", Q_ARG(int, sizes[0] - 60), Q_ARG(int, 1));
    EXPECT_EQ(Stored("SplitterBaseSize").toInt(), ui.splitter->sizes()[1]);
    EXPECT_GT(ui.splitter->sizes()[1], 151);
    ka::testing::KeepScreenshot(*dialog, QStringLiteral("modeller-after-edits.png"));
}

TEST_F(Spinner3DTemplateTest, ATracingPictureWithoutAPlaceSpansTheStack)
{
    const QString file = QDir::tempPath() + QStringLiteral("/modeller-trace.png");
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(file));
    QSettings* settings = ka::AppGlobals::Settings();
    settings->setValue(QStringLiteral("Spinner3DTemplate/BackgroundImageName"), file);
    settings->setValue(QStringLiteral("Spinner3DTemplate/BackgroundImageOpacity"), 40);
    auto dialog = Open();
    dialog->Shapes()[1]->SetVerticalPosition(50.0f);
    dialog->CreateLayout();
    const ka::BackgroundImage* shown = dialog->Scene()->Background();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->Rect(), QRectF(-100.0, 0.0, 200.0, 100.0)) << "at least 100 high, centred on the axis";
    EXPECT_EQ(shown->OpacityPercent(), 40);
    EXPECT_DOUBLE_EQ(shown->zValue(), 5.0);
    // A picture that is gone shows nothing.
    QFile::remove(file);
    dialog->CreateLayout();
    EXPECT_FALSE(dialog->Scene()->Background());
}

// The tracing picture chosen in the Background Image Manager takes the program's picture checks.
TEST_F(Spinner3DTemplateTest, TracingPicturesTakeTheImageChecks)
{
    auto dialog = Open();
    ka::testing::ScriptedPrompts& prompts = ka::testing::ScriptedPrompts::Instance();
    prompts.AnswerDialog([&](QDialog& manager) {
        auto* add = manager.findChild<QAbstractButton*>(QStringLiteral("addImageButton"));
        ka::testing::ExpectPictureRoad(
            QStringLiteral("modeller"),
            [&](const QString& path, bool refused) {
                dialog->Scene()->RemoveBackgroundImage();
                ka::testing::ChooseTracingPicture(add, path, refused);
                const ka::BackgroundImage* shown = dialog->Scene()->Background();
                return shown ? shown->Image() : QImage();
            },
            QSize(640, 480), ka::ImagePositioner::Filter());
        return int(QDialog::Rejected);
    });
    dialog->findChild<QAbstractButton*>(QStringLiteral("bitmapButton"))->click();
    EXPECT_EQ(prompts.Dialogs().size(), 1);
}

} // namespace
