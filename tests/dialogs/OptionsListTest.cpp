/*
 * Checks that the list dialog works on the caller's own rows and not on a copy: they are handed
 * over by pointer, and a tick is visible in the vector straight away, without OK. The first test
 * follows the rows from display through ticking to Cancel; the second covers an empty list and a
 * dialog answered through the prompt seam. Widgets are reached through Form() instead of by name.
 */
#include "dialogs/OptionsList.h"

#include "ui_OptionsList.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QPushButton>

namespace {

// Leaves tag and group alone; a test that needs them sets them on the finished row.
ka::OptionsListItem Row(const QString& text, bool checkable, bool checked, bool heading = false)
{
    ka::OptionsListItem row;
    row.text = text;
    row.checkable = checkable;
    row.checked = checked;
    row.heading = heading;
    return row;
}

// Gives one entry per row, headings and notes included, so positions match the row indexes.
QVector<bool> Checked(const QVector<ka::OptionsListItem>& rows)
{
    QVector<bool> out;
    for (const ka::OptionsListItem& row : rows)
        out.append(row.checked);
    return out;
}

} // namespace

TEST(OptionsList, RowsShowAsGivenAndTicksReachTheCallerAtOnce)
{
    QVector<ka::OptionsListItem> rows{Row(QStringLiteral("Mesh List"), false, false, true),
                                      Row(QStringLiteral("Layer 1"), true, false), Row(QStringLiteral("Layer 2"), true, true),
                                      Row(QStringLiteral("Note"), false, false)};
    // These two are the caller's own data. They are compared again after the ticks have changed,
    // to show that writing a tick back leaves the rest of the row as it was.
    rows[1].tag = 7;
    rows[1].group = 3;
    // The dialog keeps writing through &rows, so the vector has to outlive it; being declared
    // first, it is destroyed last.
    ka::OptionsList dialog(QStringLiteral("PDF Layer Selection"), QStringLiteral("Pick some."), &rows, nullptr);
    const Ui_OptionsList& form = dialog.Form();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("PDF Layer Selection"));
    EXPECT_EQ(form.optionDeciptionLabel->text(), QStringLiteral("Pick some."));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    ASSERT_EQ(form.optionListWidget->count(), 4);
    EXPECT_EQ(form.optionListWidget->item(0)->text(), QStringLiteral("Mesh List"));
    EXPECT_EQ(form.optionListWidget->item(0)->background().color(), QColor(Qt::black));
    EXPECT_EQ(form.optionListWidget->item(0)->foreground().color(), QColor(Qt::white));
    EXPECT_FALSE(form.optionListWidget->item(0)->flags().testFlag(Qt::ItemIsUserCheckable));
    // A tickable row is indented by two spaces in the widget only, while the caller's text stays
    // "Layer 1". The heading and the note are shown without the indent.
    EXPECT_EQ(form.optionListWidget->item(1)->text(), QStringLiteral("  Layer 1"));
    EXPECT_EQ(rows[1].text, QStringLiteral("Layer 1"));
    EXPECT_EQ(form.optionListWidget->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(form.optionListWidget->item(3)->text(), QStringLiteral("Note"));

    form.selectAllButton->click();
    // From {false, false, true, false}, selecting all changes index 1 and skips the heading and
    // the note, which are not checkable.
    EXPECT_EQ(Checked(rows), (QVector<bool>{false, true, true, false}));
    form.deselectAllButton->click();
    EXPECT_EQ(Checked(rows), (QVector<bool>{false, false, false, false}));
    // Ticks one item directly, to show that the write does not depend on the two buttons.
    form.optionListWidget->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(Checked(rows), (QVector<bool>{false, false, true, false}));
    EXPECT_EQ(rows[1].tag, 7);
    EXPECT_EQ(rows[1].group, 3);

    dialog.show();
    ka::testing::KeepScreenshot(dialog, QStringLiteral("options-list.png"));
    // Cancel rejects but keeps the ticks already written.
    form.cancelButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(rows[2].checked);
}

TEST(OptionsList, EmptyListAndOkThroughThePromptSeam)
{
    QVector<ka::OptionsListItem> rows;
    ka::OptionsList dialog(QStringLiteral("T"), QStringLiteral("D"), &rows, nullptr);
    dialog.Form().selectAllButton->click();
    dialog.Form().deselectAllButton->click();
    EXPECT_EQ(dialog.Form().optionListWidget->count(), 0);
    // The cast holds because the only dialog opened after this is the OptionsList passed to Exec
    // below. The answer needs no modal loop: clicking OK has already set the result it returns.
    ka::testing::ScriptedPrompts::Instance().AnswerDialog([](QDialog& d) {
        static_cast<ka::OptionsList&>(d).Form().okButton->click();
        return d.result();
    });
    EXPECT_EQ(ka::Prompt::Exec(dialog), QDialog::Accepted);
    // Comparing the whole list also shows that just one dialog went through the seam.
    EXPECT_EQ(ka::testing::ScriptedPrompts::Instance().Dialogs(), QStringList{QStringLiteral("T")});
}
