/*
 * Drives the save dialog through its child widgets, found by object name, with scripted answers
 * standing in for message boxes. It checks how the offered category fills the combo box, which
 * names and categories are refused, and what the dialog reports after a save or a cancel. One
 * dialog goes through all the refusals and is then accepted, which shows that a refusal leaves it
 * usable.
 */
#include "dialogs/SaveAs.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using ka::testing::ScriptedPrompts;

TEST(SaveAsDialog, CategoryChoiceAndAnswers)
{
    const QStringList categories{QStringLiteral("General"), QStringLiteral("Boards")};
    // Boards is already listed and is selected at index 1. Foils is unknown, so it is appended as
    // a third entry and selected at index 2. Without a category the list stays at its first entry,
    // and the combo box and its label are hidden.
    const struct
    {
        QString category;
        int index;
        int count;
        bool rowShown;
    } cases[] = {
        {QStringLiteral("Boards"), 1, 2, true},
        {QStringLiteral("Foils"), 2, 3, true},
        {QString(), 0, 2, false},
    };
    for (const auto& c : cases) {
        ka::SaveAs dialog(QStringLiteral("Card"), c.category, categories, nullptr);
        dialog.show();
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("categoryComboBox"));
        EXPECT_EQ(combo->currentIndex(), c.index);
        EXPECT_EQ(combo->count(), c.count);
        EXPECT_EQ(combo->isVisible(), c.rowShown);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("label_2"))->isVisible(), c.rowShown);
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"));
        // The whole name is selected, so typing replaces it.
        EXPECT_EQ(name->selectedText(), QStringLiteral("Card"));
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }

    ka::SaveAs dialog(QStringLiteral("Card"), QStringLiteral("Boards"), categories, nullptr);
    dialog.show();
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"));
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("categoryComboBox"));
    auto* save = dialog.findChild<QPushButton*>(QStringLiteral("saveButton"));
    // Name and category become a file and a folder below the library: what cannot be one is refused.
    const struct
    {
        QString name;
        QString category;
        const char* title;
    } refused[] = {
        {QString(), QStringLiteral("Boards"), "Shape Name Error"},
        {QStringLiteral("  "), QStringLiteral("Boards"), "Shape Name Error"},
        {QStringLiteral(".."), QStringLiteral("Boards"), "Shape Name Error"},
        {QStringLiteral("a/b"), QStringLiteral("Boards"), "Shape Name Error"},
        {QStringLiteral("a\\b"), QStringLiteral("Boards"), "Shape Name Error"},
        {QStringLiteral("Card"), QStringLiteral(".."), "Category Error"},
        {QStringLiteral("Card"), QStringLiteral("../Models"), "Category Error"},
        {QStringLiteral("Card"), QStringLiteral("   "), "Category Error"},
    };
    for (const auto& c : refused) {
        // Drops the messages of the previous row, so that the count of 1 below belongs to this
        // one.
        ScriptedPrompts::Instance().Reset();
        name->setText(c.name);
        combo->setEditText(c.category);
        // The answer has to be queued before the click, because the message is asked for while
        // click() is still running.
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        save->click();
        ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1) << c.name.toStdString();
        EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QLatin1String(c.title));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // Name and Category keep the values given at construction until a save is accepted;
        // refused text never shows through them.
        EXPECT_EQ(dialog.Name(), QStringLiteral("Card"));
        EXPECT_EQ(dialog.Category(), QStringLiteral("Boards"));
    }
    name->setText(QStringLiteral("Card 2"));
    // An empty category is accepted and becomes General, whereas the three blanks in the table
    // above are refused.
    combo->setEditText(QString());
    const QString path = ka::testing::TestRoot() + QStringLiteral("/save-as.png");
    // The picture is taken before the click, since accepting closes the dialog.
    ASSERT_TRUE(dialog.grab().save(path));
    ka::testing::KeepArtifact(path);
    save->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Name(), QStringLiteral("Card 2"));
    EXPECT_EQ(dialog.Category(), QStringLiteral("General"));

    // Cancelling leaves the result Rejected and the name as it was passed in.
    ka::SaveAs cancelled(QStringLiteral("Card"), QString(), categories, nullptr);
    cancelled.show();
    cancelled.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_EQ(cancelled.Name(), QStringLiteral("Card"));
}

} // namespace
