/*
 * Drives one dialog through an import, a selection, Split Lines and four refused imports, checking
 * the die-line, the buttons and the status text along the way. SetUpTestSuite has a script write
 * the sample files once, and SetUp skips the test when that gave no folder. Prompts are answered
 * from a queue that has to be filled before the click that raises them. The stages share one
 * dialog, so their order matters: the refusals are measured against the die-line that the split
 * left behind.
 */
#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/CartonError.h"
#include "carton/editor/CartonScene.h"
#include "carton/editor/CartonTemplate.h"
#include "carton/editor/DielineEdgeList.h"
#include "document/Document.h"
#include "templates/TemplateCmdStack.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGraphicsView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

#include "ui_cartonTemplateClass.h"

#include <memory>

namespace {

using ka::CartonEdgeItem;
using ka::testing::ScriptedPrompts;

class ImportDialog : public ka::CartonTemplate
{
public:
    ImportDialog() : CartonTemplate(QSharedPointer<ka::Document>::create(false), QString(), nullptr) {}

    using CartonTemplate::errorItems;
    using CartonTemplate::hasBeenSplit;
    using CartonTemplate::layout;
    using CartonTemplate::qgdata;
    using CartonTemplate::validGeneration;
};

// The answers are used up in the order they are queued, and the import asks for units before
// colours. With the two swapped, findChild would look for the colour boxes in the wrong dialog.
void AnswerDialogUnitsAndColours()
{
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& d) {
        d.accept(); // millimetres, as the units question proposes for a box of this size
        return d.result();
    });
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("cutComboBox"))->setCurrentIndex(1); // red
        d.findChild<QComboBox*>(QStringLiteral("foldComboBox"))->setCurrentIndex(0); // blue
        d.accept();
        return d.result();
    });
}

} // namespace

class CartonTemplateImportTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = ka::testing::MakeScriptFixtures(
            ka::testing::SourceDir() + QStringLiteral("/tests/carton/dieline_import_fixtures.py"),
            QStringLiteral("dieline-dialog"), &s_failure);
    }
    void SetUp() override
    {
        // An empty folder stands for a script run that failed, so a machine without the Python
        // packages reports a skip with the reason instead of a failure.
        if (s_folder.isEmpty())
            GTEST_SKIP() << "python3 with ezdxf and shapely is needed: " << s_failure.toStdString();
    }
    static QString Path(const char* name) { return s_folder + QLatin1Char('/') + QLatin1String(name); }

    static QString s_folder;
    static QString s_failure;
};

// Static members need one definition outside the class; SetUpTestSuite fills both before the first
// SetUp reads them.
QString CartonTemplateImportTest::s_folder;
QString CartonTemplateImportTest::s_failure;

TEST_F(CartonTemplateImportTest, ImportSelectSplitAndKeepOnFailures)
{
    auto d = std::make_unique<ImportDialog>();
    d->resize(1400, 900);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));

    // The file name, then the units and colour answers, are queued first because the click below
    // runs the whole import before it returns.
    ScriptedPrompts::Instance().AnswerFiles({Path("box_markers.dxf")});
    AnswerDialogUnitsAndColours();
    d->Form().importButton->click();
    ASSERT_FALSE(d->qgdata.isEmpty());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Carton Template - box_markers.dxf"));
    const QRectF bounds = ka::EdgesBounds(d->qgdata);
    EXPECT_NEAR(bounds.center().x(), 0.0, 1e-3);
    EXPECT_NEAR(bounds.center().y(), 0.0, 1e-3);
    const QRectF shown = d->Form().editorGraphicsView->sceneRect();
    const QRectF items = d->Scene()->itemsBoundingRect();
    // The view shows the items with a margin of 10 on each side: the left edge moves out by 10 and
    // the width grows by 2 * 10 = 20.
    EXPECT_NEAR(shown.left(), items.left() - 10, 1e-6);
    EXPECT_NEAR(shown.width(), items.width() + 20, 1e-6);
    EXPECT_TRUE(d->Form().splitButton->isEnabled());
    EXPECT_FALSE(d->hasBeenSplit);

    // One fold selected: its line information and the fold button.
    CartonEdgeItem* fold = nullptr;
    for (CartonEdgeItem* e : d->qgdata) {
        if (e->edgeType == CartonEdgeItem::EdgeFold && !fold)
            fold = e;
    }
    ASSERT_TRUE(fold);
    fold->setSelected(true);
    // Called directly so that the panel matches the new selection before the checks, whenever the
    // scene's own signal arrives.
    d->lineSelectionChanged();
    EXPECT_TRUE(d->Form().statusLabel->text().startsWith(QStringLiteral("Line Index: %1, Length: ").arg(fold->index)))
        << d->Form().statusLabel->text().toStdString();
    EXPECT_TRUE(d->Form().statusLabel->text().endsWith(QStringLiteral(", ID: %1").arg(fold->iD)));
    EXPECT_TRUE(d->Form().foldButton->isChecked());
    EXPECT_TRUE(d->Form().foldAngleSpinBox->isEnabled());
    // A fold and a cut: no type checked, the count shown, no angle to set.
    CartonEdgeItem* cut = nullptr;
    for (CartonEdgeItem* e : d->qgdata) {
        if (e->edgeType == CartonEdgeItem::EdgeCut && !cut)
            cut = e;
    }
    ASSERT_TRUE(cut);
    cut->setSelected(true);
    d->lineSelectionChanged();
    EXPECT_EQ(d->Form().statusLabel->text(), QStringLiteral("Selected Line Index: Multiple Lines ( 2 )"));
    for (QPushButton* b : {d->Form().noneButton, d->Form().cutButton, d->Form().foldButton, d->Form().crushFoldButton,
                           d->Form().linkButton, d->Form().bridgeButton})
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_FALSE(d->Form().foldAngleSpinBox->isEnabled());
    cut->setSelected(false);
    fold->setSelected(false);

    // Split Lines: one undo step, the cleaned die-line with its markers.
    const int imported = d->qgdata.size();
    d->Form().splitButton->click();
    EXPECT_TRUE(d->hasBeenSplit);
    EXPECT_EQ(d->CommandStack()->Stack()->count(), 1);
    EXPECT_EQ(d->errorItems.size(), 3); // the free line at both ends, the crease ending short
    EXPECT_EQ(d->Scene()->Errors().size(), 3);
    int outside = 0;
    for (const CartonEdgeItem* e : d->qgdata) {
        // After the split an edge holds a single segment, so the outside edges can be counted one
        // by one.
        EXPECT_EQ(e->edgeLines.size(), 1);
        outside += e->isOutsideEdge ? 1 : 0;
    }
    EXPECT_EQ(outside, 28);
    d->Form().fitToViewButton->click();
    QApplication::processEvents();
    ka::testing::KeepScreenshot(*d, QStringLiteral("carton-template-split-markers.png"));

    // Failures and refusals leave the die-line and the title as they were.
    const int cleaned = d->qgdata.size();
    const QString title = d->windowTitle();
    struct Refusal
    {
        const char* file;
        bool overwriteYes;
        bool pdfCancel;
    };
    // Four ways to be turned down: box_clean.dxf is refused at the overwrite question, notes.txt
    // and broken.dxf pass it and end in a warning, and two_layers.pdf passes it and has its own
    // dialog rejected.
    for (const Refusal& r : {Refusal{"box_clean.dxf", false, false}, Refusal{"notes.txt", true, false},
                             Refusal{"broken.dxf", true, false}, Refusal{"two_layers.pdf", true, true}}) {
        SCOPED_TRACE(r.file);
        ScriptedPrompts::Instance().AnswerFiles({Path(r.file)});
        // The overwrite question comes first because a die-line is already loaded; what is queued
        // after it depends on how far the import gets.
        ScriptedPrompts::Instance().AnswerMessage(r.overwriteYes ? ka::PromptButton::Yes : ka::PromptButton::No);
        if (r.pdfCancel) {
            ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
                dialog.reject();
                return dialog.result();
            });
        } else if (r.overwriteYes) {
            ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok); // the import's warning
        }
        d->Form().importButton->click();
        EXPECT_EQ(d->qgdata.size(), cleaned);
        EXPECT_EQ(d->windowTitle(), title);
        EXPECT_TRUE(d->hasBeenSplit);
    }
    // The split has to change the edge count, or the size check in the loop could not tell the
    // cleaned die-line from the one first imported.
    EXPECT_NE(imported, cleaned);
}
