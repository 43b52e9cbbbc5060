#include "docks/online/settings/WarrowAdmin.h"

#include "dialogs/DialogWindow.h"
#include "dialogs/prompt/Prompt.h"
#include "docks/online/WarrowDataRequester.h"
#include "docks/online/WarrowProtocol.h"
#include "docks/online/settings/WarrowAccountSettings.h"
#include "docks/online/settings/WarrowUserSettings.h"

#include <QHeaderView>
#include <QIcon>
#include <QShowEvent>
#include <QStyle>
#include <QUrl>

#include <algorithm>

namespace ka {

namespace {

constexpr int kUserIdColumn = 1;
constexpr int kContactColumn = 3;
constexpr int kMinimumRows = 100;
constexpr int kRootLevel = 4;
constexpr int kAdministratorLevel = 3;

const char* const kHeaderStyle =
    "QHeaderView::section { spacing: 10px; background-color: #808080; color: white; border: 2px solid #909090; "
    "margin-left: 0px; text-align: left; }";
const char* const kTableStyle =
    "QTableCornerButton::section {background: #000000;} QTableWidget { gridline-color: #808080;  font-size: 10pt; }";

QIcon FolderIcon(const QWidget* widget)
{
    QIcon icon(QStringLiteral(":/resource/webfolder.png"));
    if (icon.availableSizes().isEmpty())
        icon = widget->style()->standardIcon(QStyle::SP_DirIcon);
    return icon;
}

} // namespace

WarrowAdmin::WarrowAdmin(const QString& serverAddress, const QString& userName, const QString& password,
                         int accessLevel, const QString& accountId, const QString& accountName,
                         const QVector<WebLibraryItem>& accountItems, QWidget* parent)
    : QDialog(parent), m_server(serverAddress), m_userName(userName), m_password(password), m_level(accessLevel),
      m_accountId(accountId), m_accountName(accountName), m_accountItems(accountItems)
{
    qRegisterMetaType<WebAdminAccountData>();
    qRegisterMetaType<WebAdminUserData>();
    setupUi(this);
    PrepareDialogWindow(this);
    if (m_level != kRootLevel)
        accountsGroup->hide();
    InitialiseLists();
}

int WarrowAdmin::exec()
{
    if (m_refused)
        return QDialog::Rejected;
    return QDialog::exec();
}

QString WarrowAdmin::PrivilegeText(int level)
{
    switch (level) {
    case 1: return tr("User");
    case 2: return tr("Super User");
    case 3: return tr("Administrator");
    case 4: return tr("Root Administrator");
    default: return tr("No Access");
    }
}

void WarrowAdmin::InitialiseLists()
{
    // Without the rights to administer nothing is asked of the service: the caller's run returns
    // at once.
    if (m_level < kAdministratorLevel || m_accountId.isEmpty()) {
        m_refused = true;
        return;
    }
    accountsListWidget->setViewMode(QListView::IconMode);
    accountsListWidget->setIconSize(QSize(128, 128));
    connect(accountsListWidget, &QListWidget::itemSelectionChanged, this, &WarrowAdmin::accountsSelectionChanged);
    connect(accountsListWidget, &QListWidget::itemDoubleClicked, this, &WarrowAdmin::accountsItemDoubleClicked);

    // Rows keep the order of the service's reply until the user sorts by a column.
    usersTableWidget->setSortingEnabled(false);
    usersTableWidget->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    usersTableWidget->setColumnCount(5);
    usersTableWidget->setRowCount(kMinimumRows);
    usersTableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    usersTableWidget->setSortingEnabled(true);
    connect(usersTableWidget, &QTableWidget::itemSelectionChanged, this, &WarrowAdmin::usersSelectionChanged);
    connect(usersTableWidget, &QTableWidget::itemDoubleClicked, this, &WarrowAdmin::usersItemDoubleClicked);
    SetupUsersTableHeader();
    usersSelectionChanged();
    accountsSelectionChanged();

    Send(NewRequester(), m_accountId, 6);
}

void WarrowAdmin::SetupUsersTableHeader()
{
    usersTableWidget->horizontalHeader()->setStyleSheet(QLatin1String(kHeaderStyle));
    usersTableWidget->verticalHeader()->setStyleSheet(QLatin1String(kHeaderStyle));
    usersTableWidget->setStyleSheet(QLatin1String(kTableStyle));
    usersTableWidget->verticalHeader()->hide();
    usersTableWidget->setHorizontalHeaderLabels(
        {tr("User Name"), tr("UserID"), tr("Full Name"), tr("Contact Email"), tr("Privileges")});
    for (int column = 0; column < usersTableWidget->columnCount(); ++column) {
        if (QTableWidgetItem* header = usersTableWidget->horizontalHeaderItem(column))
            header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void WarrowAdmin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    usersTableWidget->setColumnWidth(kContactColumn, 256);
}

WarrowDataRequester* WarrowAdmin::NewRequester()
{
    auto* requester = new WarrowDataRequester(this);
    connect(requester, &WarrowDataRequester::dataRequestRetValue, this, &WarrowAdmin::dataRetValue);
    return requester;
}

WebAdminAccountData WarrowAdmin::AdministeredAccount() const
{
    WebAdminAccountData account;
    account.name = m_accountName;
    account.accountId = m_accountId;
    return account;
}

void WarrowAdmin::Send(WarrowDataRequester* requester, const QString& accountId, int kind)
{
    const QUrl url(m_server + WarrowProtocol::ScriptFor(kind));
    if (requester->SendRequest(url, m_userName, m_password, accountId, QString(), QString(), kind))
        return;
    // Refused before anything was sent (an address that may not carry the password).
    const QString reason = requester->ErrorText();
    requester->deleteLater();
    ShowActionError(reason);
}

void WarrowAdmin::ShowActionError(const QString& text)
{
    Prompt::Warning(this, WarrowProtocol::ActionErrorTitle(), WarrowProtocol::ActionErrorText(text));
}

void WarrowAdmin::dataRetValue(WarrowDataRequester* requester, const QString& text, int kind)
{
    // The requester delivers its whole reply once; a failed request delivers nothing.
    requester->deleteLater();
    if (text.isEmpty())
        return;
    switch (kind) {
    case 6: {
        bool ok = false;
        const QVector<WebAdminUserData> users = WarrowProtocol::ParseUsers(text, &ok);
        if (!ok) {
            ShowActionError(text);
            return;
        }
        // The service's password field is never read, so the signed-in user's root record is
        // known by its name and root flag alone; only a dialog opened for a root administrator
        // shows accounts, so only such a dialog asks for them.
        bool signedInRoot = false;
        for (const WebAdminUserData& user : users) {
            signedInRoot = signedInRoot || (user.userName == m_userName && user.root);
            AddUserRecord(user);
        }
        FillUsersTable();
        if (signedInRoot && m_level == kRootLevel)
            RequestAccountDetails();
        return;
    }
    case 7: {
        bool ok = false;
        const QVector<WebAdminAccountData> accounts = WarrowProtocol::ParseAccountDetails(text, &ok);
        if (!ok) {
            ShowActionError(text);
            return;
        }
        for (const WebAdminAccountData& account : accounts)
            AddAccountRecord(account);
        FillAccountsList();
        return;
    }
    case 8:
    case 11:
    case 12:
    case 13: HandleChange(requester, text, kind); return;
    default: ShowActionError(text); return;
    }
}

void WarrowAdmin::HandleChange(WarrowDataRequester* requester, const QString& text, int kind)
{
    const WarrowProtocol::Change change = WarrowProtocol::ParseChange(kind, text);
    if (!change.codeMatches) {
        ShowActionError(text);
        return;
    }
    if (!change.success) {
        if (!change.title.isEmpty())
            Prompt::Warning(this, change.title, change.message);
        return;
    }
    // A typed password went to the service with this change; it is not kept.
    WebAdminUserData user = requester->user;
    user.password.clear();
    switch (kind) {
    case 8: {
        WebAdminAccountData account = requester->account;
        account.accountId = change.newId;
        m_accounts.push_back(account);
        FillAccountsList();
        Q_EMIT adminAccountAdded(account);
        return;
    }
    case 11:
        user.userId = change.newId;
        m_users.push_back(user);
        FillUsersTable();
        Q_EMIT adminUserAdded(user);
        return;
    case 12: {
        // Found by serial: earlier confirmed removals may have moved the user in the vector.
        const int index = UserIndex(user.serial);
        if (index < 0)
            return;
        m_users[index] = user;
        UpdateUserRow(requester->tableRow, index);
        FillUsersTable();
        return;
    }
    case 13: {
        const int index = UserIndex(user.serial);
        if (index >= 0)
            m_users.remove(index);
        FillUsersTable();
        return;
    }
    default: return;
    }
}

void WarrowAdmin::AddUserRecord(const WebAdminUserData& user)
{
    m_users.push_back(user);
}

void WarrowAdmin::AddAccountRecord(WebAdminAccountData account)
{
    account.icon = FolderIcon(this);
    for (const WebLibraryItem& item : m_accountItems) {
        if (item.name == account.name && !item.icon.isNull())
            account.icon = item.icon;
    }
    m_accounts.push_back(account);
}

void WarrowAdmin::RequestAccountDetails()
{
    Send(NewRequester(), QString(), 7);
}

void WarrowAdmin::FillUsersTable()
{
    usersTableWidget->setSortingEnabled(false);
    usersTableWidget->clear();
    SetupUsersTableHeader();
    usersTableWidget->setColumnCount(5);
    usersTableWidget->setRowCount(std::max(kMinimumRows, int(m_users.size())));
    for (int i = 0; i < m_users.size(); ++i) {
        const WebAdminUserData& user = m_users[i];
        const QString cells[] = {user.userName, user.userId, user.fullName, user.contact, PrivilegeText(user.level)};
        for (int column = 0; column < 5; ++column)
            usersTableWidget->setItem(i, column, new QTableWidgetItem(cells[column]));
    }
    usersTableWidget->setSortingEnabled(true);
    usersSelectionChanged();
}

void WarrowAdmin::UpdateUserRow(int row, int index)
{
    if (row < 0 || row >= usersTableWidget->rowCount() || index < 0 || index >= m_users.size())
        return;
    const WebAdminUserData& user = m_users[index];
    const QString cells[] = {user.userName, user.userId, user.fullName, user.contact, PrivilegeText(user.level)};
    const bool sorting = usersTableWidget->isSortingEnabled();
    usersTableWidget->setSortingEnabled(false);
    for (int column = 0; column < 5; ++column)
        usersTableWidget->setItem(row, column, new QTableWidgetItem(cells[column]));
    usersTableWidget->setSortingEnabled(sorting);
    usersSelectionChanged();
}

void WarrowAdmin::FillAccountsList()
{
    accountsListWidget->clear();
    for (const WebAdminAccountData& account : m_accounts) {
        auto* item = new QListWidgetItem(account.icon.isNull() ? FolderIcon(this) : account.icon, account.name);
        item->setData(Qt::UserRole, account.serial);
        accountsListWidget->addItem(item);
    }
    accountsSelectionChanged();
}

QList<int> WarrowAdmin::SelectedUserRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : usersTableWidget->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void WarrowAdmin::usersSelectionChanged()
{
    const int selected = SelectedUserRows().size();
    editUserButton->setEnabled(selected == 1);
    delUserButton->setEnabled(selected >= 1);
}

void WarrowAdmin::accountsSelectionChanged()
{
    const int selected = accountsListWidget->selectedItems().size();
    editAccountButton->setEnabled(selected == 1);
    delAccountButton->setEnabled(selected >= 1);
}

int WarrowAdmin::UserIndex(int serial) const
{
    for (int i = 0; i < m_users.size(); ++i) {
        if (m_users[i].serial == serial)
            return i;
    }
    return -1;
}

int WarrowAdmin::UserIndexById(const QString& userId) const
{
    for (int i = 0; i < m_users.size(); ++i) {
        if (m_users[i].userId == userId)
            return i;
    }
    return -1;
}

void WarrowAdmin::on_addAccountButton_clicked()
{
    WebAdminAccountData account;
    account.name = tr("New Account");
    account.storageAllowed = 50;
    account.adminsAllowed = 1;
    account.superUsersAllowed = 1;
    account.usersAllowed = 1;
    WarrowAccountSettings dialog(account, true, this);
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    WarrowDataRequester* requester = NewRequester();
    requester->account = dialog.Account();
    requester->account.name.replace(QLatin1Char(' '), QLatin1Char('_'));
    Send(requester, m_accountId, 8);
}

void WarrowAdmin::on_editAccountButton_clicked()
{
    const QList<QListWidgetItem*> selected = accountsListWidget->selectedItems();
    if (selected.size() == 1)
        EditAccountAt(selected.first()->data(Qt::UserRole).toInt());
}

void WarrowAdmin::accountsItemDoubleClicked(QListWidgetItem* item)
{
    if (item != nullptr)
        EditAccountAt(item->data(Qt::UserRole).toInt());
}

void WarrowAdmin::EditAccountAt(int serial)
{
    for (const WebAdminAccountData& account : m_accounts) {
        if (account.serial != serial)
            continue;
        // Account changes are not sent: the service's change request is reserved.
        WarrowAccountSettings dialog(account, false, this);
        Prompt::Exec(dialog);
        return;
    }
}

void WarrowAdmin::on_delAccountButton_clicked()
{
    Prompt::Warning(this, tr("Account Deletion Warning"),
                    tr("Are you sure you want to delete the selected Account? \n\nWARNING: This will remove all "
                       "files for this Account and cannot be undone!"),
                    PromptButton::Yes | PromptButton::No, PromptButton::No);
}

void WarrowAdmin::on_addUserButton_clicked()
{
    WebAdminUserData user;
    user.userName = tr("New User");
    user.level = 1;
    WarrowUserSettings dialog(user, this);
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    WarrowDataRequester* requester = NewRequester();
    requester->user = dialog.User();
    requester->user.userName.replace(QLatin1Char(' '), QLatin1Char('_'));
    requester->account = AdministeredAccount();
    Send(requester, m_accountId, 11);
}

void WarrowAdmin::on_editUserButton_clicked()
{
    const QList<int> rows = SelectedUserRows();
    if (rows.size() == 1)
        EditUserAtRow(rows.first());
}

void WarrowAdmin::usersItemDoubleClicked(QTableWidgetItem* item)
{
    if (item != nullptr)
        EditUserAtRow(item->row());
}

void WarrowAdmin::EditUserAtRow(int row)
{
    const QTableWidgetItem* idCell = usersTableWidget->item(row, kUserIdColumn);
    if (idCell == nullptr || idCell->text().isEmpty())
        return;
    const int index = UserIndexById(idCell->text());
    if (index < 0)
        return;
    WarrowUserSettings dialog(m_users[index], this);
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    WarrowDataRequester* requester = NewRequester();
    requester->user = dialog.User();
    requester->account = AdministeredAccount();
    requester->tableRow = row;
    requester->listIndex = index;
    Send(requester, m_accountId, 12);
}

void WarrowAdmin::on_delUserButton_clicked()
{
    if (Prompt::Warning(this, tr("User Deletion Warning"), tr("Are you sure you want to delete the selected Users?"),
                        PromptButton::Yes | PromptButton::No, PromptButton::No)
        != PromptButton::Yes)
        return;
    for (int row : SelectedUserRows()) {
        const QTableWidgetItem* idCell = usersTableWidget->item(row, kUserIdColumn);
        if (idCell == nullptr || idCell->text().isEmpty())
            continue;
        const int index = UserIndexById(idCell->text());
        if (index < 0)
            continue;
        WarrowDataRequester* requester = NewRequester();
        requester->user = m_users[index];
        requester->account = AdministeredAccount();
        requester->tableRow = row;
        requester->listIndex = index;
        Send(requester, m_accountId, 13);
    }
}

void WarrowAdmin::accept()
{
    QDialog::accept();
}

} // namespace ka
