#include "dialogs/SaveAs.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

TEST(SaveAsDialog, CategoryChoiceAndAnswers)
{
    const QStringList categories{QStringLiteral("General"), QStringLiteral("Boards")};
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
        EXPECT_EQ(name->selectedText(), QStringLiteral("Card"));
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }

    ka::SaveAs dialog(QStringLiteral("Card"), QStringLiteral("Boards"), categories, nullptr);
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(QString());
    dialog.findChild<QComboBox*>(QStringLiteral("categoryComboBox"))->setEditText(QString());
    const QString path = ka::testing::TestRoot() + QStringLiteral("/save-as.png");
    ASSERT_TRUE(dialog.grab().save(path));
    ka::testing::KeepArtifact(path);
    dialog.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Name(), QString());
    EXPECT_EQ(dialog.Category(), QStringLiteral("General"));

    ka::SaveAs cancelled(QStringLiteral("Card"), QString(), categories, nullptr);
    cancelled.show();
    cancelled.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_EQ(cancelled.Name(), QStringLiteral("Card"));
}

} // namespace
