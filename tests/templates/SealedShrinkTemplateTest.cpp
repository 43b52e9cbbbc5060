#include "common/Units.h"
#include "dialogs/DoubleSpinBox.h"
#include "model/SingleObjectFile.h"
#include "templates/SealedShrinkCommands.h"
#include "templates/SealedShrinkTemplate.h"
#include "templates/TemplateCmdStack.h"
#include "view/MatPreview.h"

#include "templates/FirstPaintChecks.h"
#include "templates/SealedShrinkFixtures.h"
#include "templates/ShrinkViewKeyChecks.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QUndoStack>

#include <functional>

namespace {

using ka::SealedShrinkTemplate;
using ka::testing::BoxDocument;
using Params = SealedShrinkTemplate::ShrinkParams;

class SealedShrinkDialog : public ka::testing::SealedShrinkSuite
{
protected:
    std::unique_ptr<SealedShrinkTemplate> Open(const QVector<QPair<QVector3D, QVector3D>>& boxes,
                                               const QVector<int>& selection = {0})
    {
        m_document = BoxDocument(boxes);
        return std::make_unique<SealedShrinkTemplate>(m_document, selection, nullptr);
    }

    template <typename T>
    static T* Find(const SealedShrinkTemplate& dialog, const char* name)
    {
        T* w = dialog.findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }

    static QUndoStack* Stack(const SealedShrinkTemplate& dialog) { return dialog.CommandStack()->Stack(); }

    QSharedPointer<ka::Document> m_document;
};

TEST_F(SealedShrinkDialog, DefaultDesignComesFromTheSelection)
{
    auto dialog = Open({{QVector3D(100, 50, 100), QVector3D(10, 20, 30)}});
    const Params& p = dialog->Params();
    EXPECT_NEAR(p.width, 176.78f, 0.01f);
    EXPECT_NEAR(p.height, 139.75f, 0.01f);
    EXPECT_EQ(p.centre, QVector3D(10, 20, 30));
    EXPECT_EQ(p.orientation, 0);
    EXPECT_EQ(p.seamtypes, QVector<QString>(4, QStringLiteral("straight")));
    EXPECT_EQ(dialog->DefaultDesign().width, p.width);
    EXPECT_EQ(dialog->Stage(), 0);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Sealed Shrink Template"));
    EXPECT_EQ(Find<QComboBox>(*dialog, "bagCombo")->currentText(), QStringLiteral("Custom"));
    EXPECT_EQ(Find<QLabel>(*dialog, "statusLabel")->text(), QStringLiteral("Inactive"));
    EXPECT_TRUE(Find<QPushButton>(*dialog, "placeItemButton")->isEnabled());
    EXPECT_FALSE(Find<QGroupBox>(*dialog, "substrateGroup")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(*dialog, "inflateButton")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(*dialog, "deleteBagButton")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(*dialog, "wireframeButton")->isHidden());
    EXPECT_EQ(Stack(*dialog)->count(), 0);
    // The contents points stand 5 clear of the products' corners, away from their centre.
    ASSERT_FALSE(dialog->ContentPoints().isEmpty());
    EXPECT_EQ(dialog->ContentCentre(), QVector3D(10, 20, 30));
    const QVector3D corner = dialog->ContentPoints().first() - dialog->ContentCentre();
    EXPECT_NEAR(corner.length(), QVector3D(50, 25, 50).length() + 5.0f, 1e-3f);

    // A selection without a box: an empty design, and no placing into it.
    m_document->models[0].meshes.clear();
    for (ka::Node& node : m_document->models[0].nodes)
        node.meshes.clear();
    SealedShrinkTemplate empty(m_document, {0}, nullptr);
    EXPECT_EQ(empty.Params().width, 0.0f);
    EXPECT_EQ(empty.Params().height, 0.0f);
    EXPECT_EQ(empty.Params().centre, QVector3D());
    EXPECT_FALSE(empty.BagCanTakeContents());
    auto* place = Find<QPushButton>(empty, "placeItemButton");
    EXPECT_FALSE(place->isEnabled());
    empty.on_placeItemButton_clicked();
    EXPECT_EQ(empty.Stage(), 0);
    EXPECT_EQ(Stack(empty)->count(), 0);
}

TEST_F(SealedShrinkDialog, HorizontalFieldsEditTheOtherSide)
{
    auto dialog = Open({{QVector3D(100, 50, 100), QVector3D()}});
    Find<QRadioButton>(*dialog, "horizontalRadio")->click();
    EXPECT_EQ(dialog->Params().orientation, 1);
    EXPECT_EQ(Find<QLabel>(*dialog, "topSealLabel")->text(), QStringLiteral("Left Seal"));
    Find<ka::DoubleSpinBox>(*dialog, "rightSealSpinBox")->setValue(4);
    Find<ka::DoubleSpinBox>(*dialog, "widthSpinBox")->setValue(200);
    const QUndoCommand* top = dialog->CommandStack()->CurrentCommand();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->id(), ka::SSCSetBagHeightId);
    EXPECT_EQ(top->text(), QStringLiteral("Set Bag Width"));
    EXPECT_EQ(dialog->Params().height, 200.0f);
    EXPECT_NEAR(dialog->Params().width, 176.78f, 0.01f);
    EXPECT_EQ(Find<QLabel>(*dialog, "totalWidthLabel")->text(), ka::FormatLength(204.0f));
    EXPECT_EQ(Find<QLabel>(*dialog, "totalHeightLabel")->text(), ka::FormatLength(dialog->Params().width));
    // Every click on a radio button is a step, also when the orientation stays.
    const int steps = Stack(*dialog)->count();
    Find<QRadioButton>(*dialog, "horizontalRadio")->click();
    EXPECT_EQ(Stack(*dialog)->count(), steps + 1);
}

TEST_F(SealedShrinkDialog, EditsOfOneFieldMergeIntoOneStep)
{
    auto dialog = Open({{QVector3D(100, 50, 100), QVector3D()}});
    QUndoStack* stack = Stack(*dialog);
    auto* top = Find<ka::DoubleSpinBox>(*dialog, "topSealSpinBox");
    auto* bottom = Find<ka::DoubleSpinBox>(*dialog, "bottomSealSpinBox");
    top->setValue(5);
    top->setValue(7);
    bottom->setValue(3);
    EXPECT_EQ(stack->count(), 2);
    dialog->CommandStack()->undoClicked();
    EXPECT_EQ(dialog->Params().seamsizes, (QVector<float>{7, 0, 0, 0}));
    dialog->CommandStack()->undoClicked();
    EXPECT_EQ(dialog->Params().seamsizes, (QVector<float>{0, 0, 0, 0}));
    dialog->CommandStack()->redoClicked();
    dialog->CommandStack()->redoClicked();
    EXPECT_EQ(dialog->Params().seamsizes, (QVector<float>{7, 3, 0, 0}));

    // Puckers, then the offset: two steps, each with its own values.
    auto* puckers = Find<QSpinBox>(*dialog, "sidePuckeringSpinBox");
    auto* offset = Find<ka::DoubleSpinBox>(*dialog, "verticalOffsetSpinBox");
    puckers->setValue(3);
    puckers->setValue(4);
    offset->setValue(10);
    offset->setValue(12);
    EXPECT_EQ(stack->count(), 4);
    dialog->CommandStack()->undoClicked();
    EXPECT_EQ(dialog->Params().voffset, 0.0f);
    EXPECT_EQ(dialog->Params().pucker, 4);
    dialog->CommandStack()->undoClicked();
    EXPECT_EQ(dialog->Params().pucker, 0);
    EXPECT_EQ(puckers->value(), 0);
    // The bag follows the design: its outline moves with the offset.
    dialog->CommandStack()->redoClicked();
    dialog->CommandStack()->redoClicked();
    EXPECT_EQ(dialog->Bag().Data().lines.first().line.p2().y(), -dialog->Params().height / 2.0 + 12.0);
    EXPECT_EQ(dialog->Bag().Data().weaknesses, 4);
}

TEST_F(SealedShrinkDialog, ADeeperSealTypeRaisesTheSealSize)
{
    auto dialog = Open({{QVector3D(100, 50, 100), QVector3D()}});
    auto* combo = Find<QComboBox>(*dialog, "topSealStyleCombo");
    auto* size = Find<ka::DoubleSpinBox>(*dialog, "topSealSpinBox");
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Straight"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Curve"));
    const int deep = combo->findData(QStringLiteral("Deep"));
    ASSERT_GE(deep, 2);
    size->setValue(2);
    combo->setCurrentIndex(deep);
    EXPECT_EQ(dialog->Params().seamtypes[0], QStringLiteral("Deep"));
    EXPECT_EQ(dialog->Params().seamsizes[0], 5.0f);
    EXPECT_EQ(size->minimum(), 5.0);
    EXPECT_EQ(size->value(), 5.0);
    dialog->CommandStack()->undoClicked();
    EXPECT_EQ(dialog->Params().seamtypes[0], QStringLiteral("straight"));
    EXPECT_EQ(dialog->Params().seamsizes[0], 2.0f);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(size->minimum(), 0.0);
    EXPECT_EQ(size->value(), 2.0);
}

TEST_F(SealedShrinkDialog, UndoAndRedoShowTheDesignInTheControls)
{
    auto dialog = Open({{QVector3D(100, 50, 100), QVector3D()}});
    struct Edit
    {
        const char* what;
        std::function<void()> apply;
        std::function<double()> shown;
        double before;
        double after;
    };
    auto spin = [&](const char* name) { return Find<ka::DoubleSpinBox>(*dialog, name); };
    const Edit edits[] = {
        {"width", [&] { spin("widthSpinBox")->setValue(150); }, [&] { return spin("widthSpinBox")->value(); },
         spin("widthSpinBox")->value(), 150},
        {"height", [&] { spin("heightSpinBox")->setValue(90); }, [&] { return spin("heightSpinBox")->value(); },
         spin("heightSpinBox")->value(), 90},
        {"left seal", [&] { spin("leftSealSpinBox")->setValue(6); }, [&] { return spin("leftSealSpinBox")->value(); },
         0, 6},
        {"right seal", [&] { spin("rightSealSpinBox")->setValue(8); },
         [&] { return spin("rightSealSpinBox")->value(); }, 0, 8},
        {"offset", [&] { spin("verticalOffsetSpinBox")->setValue(-3); },
         [&] { return spin("verticalOffsetSpinBox")->value(); }, 0, -3},
        {"orientation", [&] { Find<QRadioButton>(*dialog, "horizontalRadio")->click(); },
         [&] { return Find<QRadioButton>(*dialog, "horizontalRadio")->isChecked() ? 1.0 : 0.0; }, 0, 1},
    };
    QUndoStack* stack = Stack(*dialog);
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        e.apply();
        EXPECT_EQ(e.shown(), e.after);
        dialog->CommandStack()->undoClicked();
        EXPECT_EQ(e.shown(), e.before);
        dialog->CommandStack()->redoClicked();
        EXPECT_EQ(e.shown(), e.after);
    }
    EXPECT_EQ(stack->count(), int(std::size(edits)));
    // Reset: the opening design and the opening controls, one step.
    dialog->on_resetButton_clicked();
    EXPECT_EQ(dialog->Params().width, dialog->DefaultDesign().width);
    EXPECT_EQ(spin("leftSealSpinBox")->value(), 0.0);
    EXPECT_TRUE(Find<QRadioButton>(*dialog, "verticalRadio")->isChecked());
    dialog->CommandStack()->undoClicked();
    EXPECT_EQ(dialog->Params().seamsizes[3], 8.0f);
}

TEST_F(SealedShrinkDialog, ViewKeysTurnThePreviewOnlyWhileTheDialogIsActiveAndNoFieldTakesText)
{
    auto dialog = Open({{QVector3D(10, 10, 10), QVector3D()}});
    ka::testing::CheckShrinkViewKeys(*dialog, dialog->Preview(), Find<QPushButton>(*dialog, "resetButton"),
                                     Find<ka::DoubleSpinBox>(*dialog, "widthSpinBox"));
}

// The dialog shows at once; the products and the bag fill the preview in after the first paint.
TEST_F(SealedShrinkDialog, OpensBeforeThePackIsDrawn)
{
    auto dialog = Open({{QVector3D(40, 60, 30), QVector3D()}});
    ka::testing::CheckOpensBeforeThePackIsDrawn(*dialog, dialog->Preview());
}

TEST_F(SealedShrinkDialog, EveryOptionIsWholeAndReachableAtTheSmallestSize)
{
    auto dialog = Open({{QVector3D(40, 60, 30), QVector3D()}});
    // A fresh profile opens the dialog at its smallest size (a later one at the size it was left).
    EXPECT_EQ(dialog->minimumSize(), QSize(1000, 706));
    dialog->resize(dialog->minimumSize());
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    EXPECT_EQ(dialog->size(), QSize(1000, 706));
    ka::testing::KeepScreenshot(*dialog, QStringLiteral("sealed-shrink-default-size.png"));

    auto* options = Find<QGroupBox>(*dialog, "groupBox");
    ASSERT_TRUE(options);
    QVector<QWidget*> controls;
    for (QWidget* w : options->findChildren<QWidget*>()) {
        if ((qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
             qobject_cast<QComboBox*>(w) || qobject_cast<QLabel*>(w)) &&
            w->isVisibleTo(dialog.get()))
            controls << w;
    }
    ASSERT_GT(controls.size(), 20);
    for (QWidget* w : controls) {
        const QString name = w->objectName();
        const QSize least = w->minimumSizeHint();
        EXPECT_GE(w->height(), least.height()) << name.toStdString();
        EXPECT_GE(w->width(), least.width()) << name.toStdString();
        // Scrolled to, the control lies inside every widget around it up to the dialog.
        for (QWidget* up = w->parentWidget(); up != dialog.get(); up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(up))
                scroll->ensureWidgetVisible(w, 0, 0);
        }
        for (QWidget* up = w->parentWidget(); up; up = up->parentWidget()) {
            EXPECT_TRUE(up->rect().contains(QRect(w->mapTo(up, QPoint()), w->size())))
                << name.toStdString() << " clipped by " << up->objectName().toStdString();
            if (up == dialog.get())
                break;
        }
    }
    // No two controls share pixels (the squeezed form drew its spin boxes over each other).
    for (int i = 0; i < controls.size(); ++i) {
        for (int j = i + 1; j < controls.size(); ++j) {
            const QRect a(controls[i]->mapTo(options, QPoint()), controls[i]->size());
            const QRect b(controls[j]->mapTo(options, QPoint()), controls[j]->size());
            EXPECT_FALSE(a.intersects(b)) << controls[i]->objectName().toStdString() << " over "
                                          << controls[j]->objectName().toStdString();
        }
    }
}

} // namespace
