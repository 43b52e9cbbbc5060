#include "docks/online/WarrowStandIn.h"

#include "docks/online/WarrowNetwork.h"
#include "docks/online/WarrowProtocol.h"
#include "docks/online/settings/WarrowAccountSettings.h"
#include "docks/online/settings/WarrowAdmin.h"
#include "docks/online/settings/WarrowUserSettings.h"
#include "support/ScriptedPrompts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>

using ka::testing::ScriptedPrompts;

namespace {

const QString kAdmin = QStringLiteral("/adminrequest.php");

QString PartText(const QJsonObject& form, const QString& name)
{
    for (const QJsonValue& part : form[QStringLiteral("parts")].toArray()) {
        if (part[QStringLiteral("name")].toString() == name)
            return QString::fromUtf8(QByteArray::fromHex(part[QStringLiteral("body_hex")].toString().toLatin1()));
    }
    return QStringLiteral("<missing>");
}

QByteArray UserRecords(int count)
{
    QByteArray text = "USER_DATA_FOUND";
    for (int i = 0; i < count; ++i)
        text += "&user" + QByteArray::number(i) + "?stored-hash?" + QByteArray::number(100 + i) + "?Full " +
                QByteArray::number(i) + "?u" + QByteArray::number(i) + "@example.org?0?user";
    return text;
}

class WarrowAdminTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ka::WarrowNetwork::AllowPlainLoopback(true);
        ka::WarrowNetwork::SetTransferTimeoutMs(20000);
    }
    void TearDown() override { ka::WarrowNetwork::AllowPlainLoopback(false); }

    /// Serves the kinds' replies (by "reqtype") from a stand-in of this test.
    void Serve(const QJsonObject& byKind)
    {
        QJsonObject replies;
        for (auto it = byKind.begin(); it != byKind.end(); ++it)
            replies[kAdmin + QLatin1Char('#') + it.key()] = it.value();
        m_standIn.SetScript(QJsonObject{{QStringLiteral("replies"), replies}});
    }

    std::unique_ptr<ka::WarrowAdmin> Open(int level, const QVector<ka::WebLibraryItem>& items = {})
    {
        return std::make_unique<ka::WarrowAdmin>(m_standIn.Base(), QStringLiteral("boss"), QStringLiteral("pw"),
                                                 level, QStringLiteral("17"), QStringLiteral("Shop"), items, nullptr);
    }

    /// Runs the event loop until done holds (at most 20 s).
    static bool WaitFor(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 20000)
            QTest::qWait(20);
        return done();
    }

    /// The forms the stand-in received, in order.
    QList<QJsonObject> Forms() const
    {
        QList<QJsonObject> forms;
        for (const QString& request : m_standIn.Requests())
            forms << WarrowStandIn::Form(request);
        return forms;
    }

    static QString Cell(const ka::WarrowAdmin& admin, int row, int column)
    {
        const QTableWidgetItem* item = admin.usersTableWidget->item(row, column);
        return item != nullptr ? item->text() : QString();
    }

    static void SelectRows(ka::WarrowAdmin& admin, const QList<int>& rows)
    {
        admin.usersTableWidget->clearSelection();
        for (int row : rows)
            admin.usersTableWidget->selectionModel()->select(
                admin.usersTableWidget->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    WarrowStandIn m_standIn;
};

TEST_F(WarrowAdminTest, AnAdministratorSeesTheUsersOfTheAccountOnly)
{
    Serve({{QStringLiteral("getUserDetails"),
            QJsonArray{StandInReply("USER_DATA_FOUND&boss?stored-hash?1?Boss B?b@x?1?administrator&"
                                    "ann?stored-hash?2?Ann A?a@x?0?superuser&odd?h?3?Odd?o@x?0?guest&short?1?2")}}});
    auto admin = Open(3);
    EXPECT_EQ(admin->windowTitle(), QStringLiteral("OptionsList"));
    EXPECT_FALSE(admin->windowFlags() & Qt::WindowContextHelpButtonHint);
    ASSERT_TRUE(WaitFor([&] { return admin->Users().size() == 3; }));
    QTest::qWait(300);
    const QList<QJsonObject> forms = Forms();
    ASSERT_EQ(forms.size(), 1);
    EXPECT_EQ(forms[0][QStringLiteral("path")].toString(), kAdmin);
    EXPECT_EQ(PartText(forms[0], QStringLiteral("reqtype")), QStringLiteral("getUserDetails"));
    EXPECT_EQ(PartText(forms[0], QStringLiteral("accountid")), QStringLiteral("17"));
    EXPECT_EQ(PartText(forms[0], QStringLiteral("username")), QStringLiteral("boss"));

    EXPECT_TRUE(admin->accountsGroup->isHidden());
    EXPECT_EQ(admin->usersTableWidget->rowCount(), 100);
    EXPECT_EQ(admin->usersTableWidget->columnCount(), 5);
    const QStringList headers{QStringLiteral("User Name"), QStringLiteral("UserID"), QStringLiteral("Full Name"),
                              QStringLiteral("Contact Email"), QStringLiteral("Privileges")};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(admin->usersTableWidget->horizontalHeaderItem(c)->text(), headers[c]);
    const struct {
        int row;
        QString name;
        QString privilege;
    } rows[] = {{0, QStringLiteral("boss"), QStringLiteral("Root Administrator")},
                {1, QStringLiteral("ann"), QStringLiteral("Super User")},
                {2, QStringLiteral("odd"), QStringLiteral("No Access")},
                {3, QString(), QString()}};
    for (const auto& r : rows) {
        EXPECT_EQ(Cell(*admin, r.row, 0), r.name) << r.row;
        EXPECT_EQ(Cell(*admin, r.row, 4), r.privilege) << r.row;
    }
    EXPECT_EQ(Cell(*admin, 1, 1), QStringLiteral("2"));
    EXPECT_EQ(Cell(*admin, 1, 3), QStringLiteral("a@x"));
    // The service's copy of a password is never kept.
    for (const WebAdminUserData& user : admin->Users())
        EXPECT_TRUE(user.password.isEmpty());

    // Edit and Delete follow the selection; Edit on an empty row does nothing.
    const struct {
        QList<int> rows;
        bool edit;
        bool remove;
    } selections[] = {{{}, false, false}, {{1}, true, true}, {{0, 1, 2}, false, true}, {{0, 2}, false, true}};
    for (const auto& s : selections) {
        SelectRows(*admin, s.rows);
        EXPECT_EQ(admin->editUserButton->isEnabled(), s.edit) << s.rows.size();
        EXPECT_EQ(admin->delUserButton->isEnabled(), s.remove) << s.rows.size();
    }
    SelectRows(*admin, {5});
    admin->on_editUserButton_clicked();
    EXPECT_TRUE(ScriptedPrompts::Instance().Dialogs().isEmpty());
    admin->show();
    EXPECT_EQ(admin->usersTableWidget->columnWidth(3), 256);
    ka::testing::KeepScreenshot(*admin, QStringLiteral("administrator.png"));
}

TEST_F(WarrowAdminTest, ARootAdministratorAlsoListsAndAddsAccounts)
{
    const QByteArray users = UserRecords(119) + "&boss?stored-hash?1?Boss B?b@x?1?administrator";
    Serve({{QStringLiteral("getUserDetails"), QJsonArray{StandInReply(users)}},
           {QStringLiteral("getAccountDetails"),
            QJsonArray{StandInReply("ACCOUNT_DATA_FOUND&Shop?17?1?150?12?2?1?3?0?10?4&Other?18?0?x?0?1?1?1?1?1?1"
                                    "&broken?1?2")}},
           {QStringLiteral("getAddAccount"), QJsonArray{StandInReply("ACCOUNT_ADD&SUCCESS&58\n")}}});
    QImage red(142, 128, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ka::WebLibraryItem shop;
    shop.name = QStringLiteral("Shop");
    shop.icon = QIcon(QPixmap::fromImage(red));
    auto admin = Open(4, {shop});
    EXPECT_FALSE(admin->accountsGroup->isHidden());
    ASSERT_TRUE(WaitFor([&] { return admin->Accounts().size() == 2; }));
    EXPECT_EQ(admin->usersTableWidget->rowCount(), 120);
    EXPECT_EQ(Cell(*admin, 119, 0), QStringLiteral("boss"));
    EXPECT_EQ(Cell(*admin, 119, 4), QStringLiteral("Root Administrator"));
    EXPECT_EQ(Cell(*admin, 118, 2), QStringLiteral("Full 118"));
    QList<QJsonObject> forms = Forms();
    ASSERT_EQ(forms.size(), 2);
    EXPECT_EQ(PartText(forms[1], QStringLiteral("reqtype")), QStringLiteral("getAccountDetails"));
    EXPECT_EQ(PartText(forms[1], QStringLiteral("accountid")), QString());

    // An account named like one of the dock's accounts shows that account's picture.
    ASSERT_EQ(admin->accountsListWidget->count(), 2);
    const QImage shown = admin->accountsListWidget->item(0)->icon().pixmap(64, 64).toImage();
    EXPECT_EQ(QColor(shown.pixel(32, 32)), QColor(Qt::red));
    const QImage other = admin->accountsListWidget->item(1)->icon().pixmap(64, 64).toImage();
    EXPECT_NE(QColor(other.pixel(32, 32)), QColor(Qt::red));
    EXPECT_EQ(admin->Accounts()[0].storageAllowed, 150);
    EXPECT_EQ(admin->Accounts()[1].storageAllowed, 0);
    EXPECT_TRUE(admin->Accounts()[0].active);
    EXPECT_EQ(admin->accountsListWidget->item(0)->data(Qt::UserRole).toInt(), admin->Accounts()[0].serial);
    admin->show();
    ka::testing::KeepScreenshot(*admin, QStringLiteral("root.png"));

    QSignalSpy added(admin.get(), &ka::WarrowAdmin::adminAccountAdded);
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        EXPECT_EQ(static_cast<ka::WarrowAccountSettings&>(dialog).accountNameLineEdit->text(),
                  QStringLiteral("New Account"));
        EXPECT_EQ(static_cast<ka::WarrowAccountSettings&>(dialog).storageAllowedSpinBox->value(), 50);
        dialog.accept();
        return dialog.result();
    });
    admin->on_addAccountButton_clicked();
    ASSERT_TRUE(WaitFor([&] { return added.size() == 1; }));
    forms = Forms();
    ASSERT_EQ(forms.size(), 3);
    EXPECT_EQ(PartText(forms[2], QStringLiteral("reqtype")), QStringLiteral("getAddAccount"));
    EXPECT_EQ(PartText(forms[2], QStringLiteral("accountname")), QStringLiteral("New_Account"));
    EXPECT_EQ(PartText(forms[2], QStringLiteral("accountid")), QStringLiteral("17"));
    EXPECT_EQ(PartText(forms[2], QStringLiteral("datasize")), QStringLiteral("50"));
    const WebAdminAccountData account = added[0][0].value<WebAdminAccountData>();
    EXPECT_EQ(account.accountId, QStringLiteral("58"));
    EXPECT_EQ(account.name, QStringLiteral("New_Account"));
    ASSERT_EQ(admin->accountsListWidget->count(), 3);
    EXPECT_EQ(admin->accountsListWidget->item(2)->text(), QStringLiteral("New_Account"));

    // Account edits and deletions ask but send nothing.
    admin->accountsListWidget->item(0)->setSelected(true);
    EXPECT_TRUE(admin->editAccountButton->isEnabled());
    admin->accountsListWidget->item(1)->setSelected(true);
    EXPECT_FALSE(admin->editAccountButton->isEnabled());
    EXPECT_TRUE(admin->delAccountButton->isEnabled());
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    admin->on_delAccountButton_clicked();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Account Deletion Warning"));
    QTest::qWaitFor([&] { return m_standIn.Requests().size() >= 3; }, 10000);
    QTest::qWait(200);
    EXPECT_EQ(m_standIn.Requests().size(), 3);
    EXPECT_EQ(admin->accountsListWidget->count(), 3);
}

TEST_F(WarrowAdminTest, UserChangesAreSentAndTakenOnlyWhenConfirmed)
{
    Serve({{QStringLiteral("getUserDetails"), QJsonArray{StandInReply(UserRecords(4))}},
           {QStringLiteral("getAddUser"),
            QJsonArray{StandInReply("USER_ADD&USER_EXIST_IN_MEMBERS_AND_ACCOUNT"),
                       StandInReply("USER_ADD&SUCCESS&77")}},
           {QStringLiteral("getChangeUser"), QJsonArray{StandInReply("USER_CHANGE&SUCCESS")}},
           {QStringLiteral("getRemoveUser"), QJsonArray{StandInReply("USER_REMOVE&SUCCESS")}}});
    auto admin = Open(3);
    ASSERT_TRUE(WaitFor([&] { return admin->Users().size() == 4; }));
    auto& prompts = ScriptedPrompts::Instance();
    const auto fillUser = [](const QString& password) {
        return [password](QDialog& dialog) {
            auto& user = static_cast<ka::WarrowUserSettings&>(dialog);
            user.fullnameLineEdit->setText(QStringLiteral("Neu Mann"));
            user.emailLineEdit->setText(QStringLiteral("n@x"));
            user.passwordLineEdit->setText(password);
            dialog.accept();
            return dialog.result();
        };
    };

    // A refused addition warns and adds nothing; the next one is taken with the service's id.
    QSignalSpy userAdded(admin.get(), &ka::WarrowAdmin::adminUserAdded);
    prompts.AnswerDialog(fillUser(QStringLiteral("first")));
    prompts.AnswerMessage(ka::PromptButton::Ok);
    admin->on_addUserButton_clicked();
    ASSERT_TRUE(WaitFor([&] { return prompts.Messages().size() == 1; }));
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("User Add Error"));
    EXPECT_EQ(prompts.Messages().last().text, QStringLiteral("Error: A User of this name already exists on this account."));
    EXPECT_EQ(admin->Users().size(), 4);
    prompts.AnswerDialog(fillUser(QStringLiteral("second")));
    admin->on_addUserButton_clicked();
    ASSERT_TRUE(WaitFor([&] { return userAdded.size() == 1; }));
    EXPECT_EQ(userAdded[0][0].value<WebAdminUserData>().userId, QStringLiteral("77"));
    EXPECT_EQ(userAdded[0][0].value<WebAdminUserData>().userName, QStringLiteral("New_User"));
    EXPECT_EQ(Cell(*admin, 4, 0), QStringLiteral("New_User"));
    EXPECT_EQ(Cell(*admin, 4, 1), QStringLiteral("77"));

    // A change carries the password only because one was typed.
    SelectRows(*admin, {1});
    prompts.AnswerDialog([](QDialog& dialog) {
        auto& user = static_cast<ka::WarrowUserSettings&>(dialog);
        EXPECT_TRUE(user.passwordLineEdit->text().isEmpty());
        user.usernameLineEdit->setText(QStringLiteral("user 1"));
        user.passwordLineEdit->setText(QStringLiteral("typed"));
        user.privilegeComboBox->setCurrentIndex(2);
        dialog.accept();
        return dialog.result();
    });
    admin->on_editUserButton_clicked();
    ASSERT_TRUE(WaitFor([&] { return Cell(*admin, 1, 0) == QStringLiteral("user 1"); }));
    EXPECT_EQ(Cell(*admin, 1, 4), QStringLiteral("Super User"));
    EXPECT_TRUE(admin->Users()[1].password.isEmpty());

    // Two removals: each confirmed one takes exactly its own user out.
    SelectRows(*admin, {0, 2});
    prompts.AnswerMessage(ka::PromptButton::Yes);
    admin->on_delUserButton_clicked();
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("User Deletion Warning"));
    ASSERT_TRUE(WaitFor([&] { return admin->Users().size() == 3; }));
    QStringList left;
    for (const WebAdminUserData& user : admin->Users())
        left << user.userName;
    EXPECT_EQ(left, (QStringList{QStringLiteral("user 1"), QStringLiteral("user3"), QStringLiteral("New_User")}));
    EXPECT_EQ(Cell(*admin, 0, 0), QStringLiteral("user 1"));

    const QList<QJsonObject> forms = Forms();
    ASSERT_EQ(forms.size(), 6);
    const struct {
        QString kind;
        QString editUser;
        QString password;
        QString userId;
    } sent[] = {{QStringLiteral("getAddUser"), QStringLiteral("New_User"), QStringLiteral("first"), QString()},
                {QStringLiteral("getAddUser"), QStringLiteral("New_User"), QStringLiteral("second"), QString()},
                {QStringLiteral("getChangeUser"), QStringLiteral("user 1"), QStringLiteral("typed"),
                 QStringLiteral("101")},
                {QStringLiteral("getRemoveUser"), QStringLiteral("user0"), QString(), QStringLiteral("100")},
                {QStringLiteral("getRemoveUser"), QStringLiteral("user2"), QString(), QStringLiteral("102")}};
    // The two removals travel at once and may reach the service in either order.
    QStringList expected;
    QStringList received;
    for (int i = 0; i < 5; ++i) {
        const QJsonObject& form = forms[i + 1];
        const auto row = [](const QString& a, const QString& b, const QString& c, const QString& d) {
            return QStringList{a, b, c, d}.join(QLatin1Char('|'));
        };
        expected << row(sent[i].kind, sent[i].editUser, sent[i].password, sent[i].userId);
        received << row(PartText(form, QStringLiteral("reqtype")), PartText(form, QStringLiteral("editusername")),
                        PartText(form, QStringLiteral("editpassname")), PartText(form, QStringLiteral("edituserid")));
        EXPECT_EQ(PartText(form, QStringLiteral("accountname")), QStringLiteral("Shop")) << i;
        EXPECT_EQ(PartText(form, QStringLiteral("accountid")), QStringLiteral("17")) << i;
        EXPECT_EQ(PartText(form, QStringLiteral("passname")), QStringLiteral("pw")) << i;
    }
    std::sort(expected.begin() + 3, expected.end());
    std::sort(received.begin() + 3, received.end());
    EXPECT_EQ(received, expected);
    EXPECT_EQ(PartText(forms[3], QStringLiteral("accesstype")), QStringLiteral("2"));
}

TEST_F(WarrowAdminTest, RepliesOutsideTheGrammarWarnAndLowLevelsOpenNothing)
{
    auto& prompts = ScriptedPrompts::Instance();
    const struct {
        QByteArray reply;
        bool warns;
    } cases[] = {{"USER_DATA_FOUND", true}, {"USER_DATA_FOUND&", true}, {"<html>error</html>", true}};
    for (const auto& c : cases) {
        Serve({{QStringLiteral("getUserDetails"), QJsonArray{StandInReply(c.reply)}}});
        const int before = prompts.Messages().size();
        prompts.AnswerMessage(ka::PromptButton::Ok);
        auto admin = Open(3);
        ASSERT_TRUE(WaitFor([&] { return prompts.Messages().size() == before + 1; })) << c.reply.constData();
        EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Web Action Error"));
        EXPECT_EQ(prompts.Messages().last().text, QStringLiteral("Error : ") + QString::fromUtf8(c.reply));
    }
    // A failed request delivers nothing and shows nothing.
    Serve({{QStringLiteral("getUserDetails"), QJsonArray{StandInReply("USER_DATA_FOUND&a?b?c?d?e?0?user", 500)}}});
    const int before = prompts.Messages().size();
    const int sent = m_standIn.Requests().size();
    auto failed = Open(3);
    ASSERT_TRUE(WaitFor([&] { return m_standIn.Requests().size() == sent + 1; }));
    QTest::qWait(300);
    EXPECT_EQ(prompts.Messages().size(), before);
    EXPECT_TRUE(failed->Users().isEmpty());

    const struct {
        int level;
        QString account;
    } refused[] = {{2, QStringLiteral("17")}, {0, QStringLiteral("17")}, {4, QString()}};
    for (const auto& r : refused) {
        const int requests = m_standIn.Requests().size();
        ka::WarrowAdmin admin(m_standIn.Base(), QStringLiteral("boss"), QStringLiteral("pw"), r.level, r.account,
                              QStringLiteral("Shop"), {}, nullptr);
        EXPECT_EQ(admin.exec(), QDialog::Rejected);
        EXPECT_FALSE(admin.isVisible());
        QTest::qWait(100);
        EXPECT_EQ(m_standIn.Requests().size(), requests) << r.level;
    }
}

} // namespace
