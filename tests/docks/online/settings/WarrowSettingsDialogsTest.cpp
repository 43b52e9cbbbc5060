#include "docks/online/settings/WarrowAccountSettings.h"
#include "docks/online/settings/WarrowUserSettings.h"

#include "support/HostileInput.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using ka::testing::ScriptedPrompts;

namespace {

QString IconFile(const QTemporaryDir& dir, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    const QString path = dir.filePath(QStringLiteral("icon%1x%2.png").arg(width).arg(height));
    image.save(path, "PNG");
    return path;
}

// The account icon takes the program's picture checks before its size is held to the box.
TEST(WarrowSettingsDialogsTest, AccountIconsTakeTheImageChecks)
{
    WebAdminAccountData account;
    account.name = QStringLiteral("My Shop");
    ka::WarrowAccountSettings dialog(account, true, nullptr);
    auto& prompts = ScriptedPrompts::Instance();
    ka::testing::ExpectPictureRoad(
        QStringLiteral("account"),
        [&](const QString& path, bool refused) {
            dialog.iconLabel->clear();
            prompts.AnswerFiles({path});
            if (refused)
                prompts.AnswerMessage(ka::PromptButton::Ok);
            dialog.on_iconOpenButton_clicked();
            return dialog.iconLabel->pixmap(Qt::ReturnByValue).toImage();
        },
        QSize(142, 128), QStringLiteral("PNG(*.png)"));
}

TEST(WarrowSettingsDialogsTest, AccountIconMustBeExactlyTheBoxSize)
{
    QTemporaryDir dir;
    WebAdminAccountData account;
    account.name = QStringLiteral("My Shop");
    account.storageAllowed = 150000;
    account.storageUsed = 12;
    account.adminsAllowed = 3;
    account.usersUsed = 7;
    ka::WarrowAccountSettings dialog(account, true, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Warrow Account Settings"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(dialog.storageAllowedSpinBox->value(), 100000);

    auto& prompts = ScriptedPrompts::Instance();
    const struct {
        int width;
        int height;
        bool taken;
    } cases[] = {{141, 128, false}, {142, 129, false}, {142, 128, true}};
    for (const auto& c : cases) {
        const int warningsBefore = prompts.Messages().size();
        prompts.AnswerFiles({IconFile(dir, c.width, c.height)});
        if (!c.taken)
            prompts.AnswerMessage(ka::PromptButton::Ok);
        dialog.on_iconOpenButton_clicked();
        EXPECT_EQ(prompts.Messages().size() - warningsBefore, c.taken ? 0 : 1) << c.width << "x" << c.height;
        if (!c.taken) {
            EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Image Size Error"));
        }
        EXPECT_EQ(dialog.iconLabel->pixmap(Qt::ReturnByValue).size() == QSize(142, 128), c.taken);
    }
    EXPECT_EQ(QSettings().value(QStringLiteral("AdminAccount/lastopenfolder")).toString(), dir.path());
    // Cancelling the chooser keeps the picture and says nothing.
    const int warnings = prompts.Messages().size();
    prompts.AnswerFiles({});
    dialog.on_iconOpenButton_clicked();
    EXPECT_EQ(prompts.Messages().size(), warnings);
    EXPECT_EQ(dialog.iconLabel->pixmap(Qt::ReturnByValue).size(), QSize(142, 128));
    ka::testing::KeepScreenshot(dialog, QStringLiteral("account.png"));

    dialog.accountNameLineEdit->clear();
    prompts.AnswerMessage(ka::PromptButton::Ok);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Account Name Missing"));
    dialog.accountNameLineEdit->setText(QStringLiteral("   "));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const WebAdminAccountData& saved = dialog.Account();
    EXPECT_EQ(saved.storageAllowed, 100000);
    EXPECT_EQ(saved.storageUsed, 12);
    EXPECT_EQ(saved.adminsAllowed, 3);
    EXPECT_EQ(saved.usersUsed, 7);
    EXPECT_EQ(saved.serial, account.serial);
    EXPECT_FALSE(saved.icon.isNull());
}

TEST(WarrowSettingsDialogsTest, UserDialogRefusesBlankFieldsAndKeepsLevels)
{
    WebAdminUserData user;
    user.userName = QStringLiteral("ann");
    user.fullName = QStringLiteral("Ann A");
    user.contact = QStringLiteral("ann@example.org");
    user.userId = QStringLiteral("5");
    user.level = 3;
    ka::WarrowUserSettings dialog(user, nullptr);
    EXPECT_EQ(dialog.privilegeComboBox->currentText(), QStringLiteral("Administrator"));
    EXPECT_TRUE(dialog.passwordLineEdit->text().isEmpty());
    EXPECT_EQ(dialog.passwordLineEdit->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dialog.useridLineEdit->isEnabled());
    ka::testing::KeepScreenshot(dialog, QStringLiteral("user.png"));

    auto& prompts = ScriptedPrompts::Instance();
    // An existing user's password starts empty, so saving untouched asks for one.
    prompts.AnswerMessage(ka::PromptButton::Ok);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_FALSE(prompts.Messages().isEmpty());
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Field Left Blank Error"));

    QLineEdit* required[] = {dialog.usernameLineEdit, dialog.fullnameLineEdit, dialog.emailLineEdit};
    dialog.passwordLineEdit->setText(QStringLiteral("new secret"));
    for (QLineEdit* edit : required) {
        const QString kept = edit->text();
        edit->clear();
        const int before = prompts.Messages().size();
        prompts.AnswerMessage(ka::PromptButton::Ok);
        dialog.accept();
        EXPECT_EQ(prompts.Messages().size(), before + 1) << edit->objectName().toStdString();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        edit->setText(kept);
    }
    dialog.useridLineEdit->clear();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.User().level, 3);
    EXPECT_EQ(dialog.User().password, QStringLiteral("new secret"));

    ka::WarrowUserSettings root(dialog.User(), nullptr);
    root.privilegeComboBox->setCurrentIndex(4);
    root.accept();
    EXPECT_EQ(root.result(), QDialog::Accepted);
    EXPECT_EQ(root.User().level, 4);
}

} // namespace
