/*
 * Turns the reply texts of the online library into records, and maps request kinds, categories and
 * role words to names and numbers through constant tables. A reply is cut at "&" first; inside a
 * record "?" or "@" separates further, depending on the reply. The list parsers check the leading
 * code, then skip a record with the wrong number of fields instead of giving up the whole reply.
 * ParseChange and the upload and delete checks judge the outcome of an action. No state passes
 * from one call to the next, so the order of calls does not matter.
 */
#include "docks/online/WarrowProtocol.h"

#include <QObject>
#include <QStringList>

namespace ka {

namespace {

// The position is the kind number, so the order is fixed: getAddAccount stands at 8 and
// getRemoveUser at 13. A new kind goes at the end, together with a higher kLastKind, which bounds
// the index in KindName.
const char* const kKindNames[] = {"None",           "loginReq",          "accountReq",      "variantReq",
                                  "itemReq",        "varAndItemReq",     "getUserDetails",  "getAccountDetails",
                                  "getAddAccount",  "getChangeAccount",  "getRemoveAccount", "getAddUser",
                                  "getChangeUser",  "getRemoveUser"};
constexpr int kLastKind = 13;

// Ties a category name to its type number, database and extension, so that the three lookups of
// the class cannot disagree.
struct Category
{
    const char* name;
    int type;
    const char* database;
    const char* extension;
};
// Types start at 2 because the parsers give 0 to accounts and 1 to variants; 7 is left for names
// not listed here. Backgrounds is known but has an empty extension, so an empty FileExtension
// alone does not prove an unknown category.
const Category kCategories[] = {{"Models", 2, "modeldata", ".mdl"},
                                {"Meshes", 3, "meshdata", ".mdl"},
                                {"Materials", 4, "materialdata", ".mat"},
                                {"Lighting", 5, "lightdata", ".env"},
                                {"Backgrounds", 6, "backdata", ""}};

// The comparison is exact and case-sensitive: "models" finds nothing. The pointer leads into the
// constant table, so the caller does not own it and it stays valid.
const Category* FindCategory(const QString& name)
{
    for (const Category& c : kCategories) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

// One error status of an action with the warning shown for it. The kind is part of the key because
// different kinds share a status word with different texts: EXISTS_ERROR means an existing account
// for 8 and a missing user for 12.
struct ChangeStatus
{
    int kind;
    const char* status;
    const char* title;
    const char* text;
};
const ChangeStatus kChangeStatuses[] = {
    {8, "EXISTS_ERROR", "Account Add Error", "Error: Account already exists"},
    {8, "DEFAULT_USER_ERROR", "Account Add Error", "Error: Could not add a Default User for the account."},
    {8, "ERROR", "Account Add Error", "Error: Could not add account to system."},
    {11, "ERROR_ADD_USER_TO_MEMBERS", "User Add Error", "Error: User could not be added to Members"},
    {11, "USERTOACCOUNT_ADD_ERROR", "User Add Error", "Error: Could not add a User for the account."},
    {11, "USER_EXIST_IN_MEMBERS_AND_ACCOUNT", "User Add Error",
     "Error: A User of this name already exists on this account."},
    {11, "MISSING_USER_INFO_ERROR", "User Change Error", "Error: Not all the user information was supplied."},
    {12, "USER_NOT_FOUND", "User Change Error", "Error: User was not found to change"},
    {12, "EXISTS_ERROR", "User Change Error", "Error: User doesn't exists"},
    {12, "DEFAULT_USER_ERROR", "User Change Error", "Error: Could not find user in User Lookup."},
    {12, "ERROR_UPDATING_USER", "User Change Error", "Error: Could not add user to system."},
    {12, "MISSING_USER_INFO_ERROR", "User Change Error", "Error: Not all the user information was supplied."},
    {13, "UNABLE_TO_REMOVE_FROM_USERTOACCOUNT", "User Remove Error", "Error: User could not be removed from Accounts"},
    {13, "USER_EXISTS_ERROR", "User Remove Error", "Error: User doesn't exists"},
    {13, "UNABLE_TO_REMOVE_FROM_MEMBERS", "User Remove Error", "Error: User could not be removed from Users."},
    {13, "USER_NOT_FOUND_IN_USERTOACCOUNT", "User Remove Error", "Error: No accounts are using this user."},
    {13, "MISSING_USER_INFO_ERROR", "User Remove Error", "Error: Not all the user information was supplied."},
};

// The code that must open the reply to a changing request. Kinds without one, 9 and 10 among them,
// give null, and ParseChange then returns its defaults with codeMatches false.
const char* ChangeCode(int kind)
{
    switch (kind) {
    case 8: return "ACCOUNT_ADD";
    case 11: return "USER_ADD";
    case 12: return "USER_CHANGE";
    case 13: return "USER_REMOVE";
    default: return nullptr;
    }
}

// Empty parts are kept, so the list holds at least one entry even for an empty reply, and
// records[0] can be read without a size test. A trailing "&" adds an empty last record.
QStringList Records(const QString& reply)
{
    return reply.split(QLatin1Char('&'));
}

// Lets ParseChange read optional records: a position past the end reads as empty text.
QString At(const QStringList& list, int i)
{
    return i < list.size() ? list[i] : QString();
}

// Text that is no whole number counts as 0, so one unreadable limit does not cost the whole
// account.
qint64 Number(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

QString WarrowProtocol::KindName(int kind)
{
    // Values outside the table fall back to index 0 before the array is read: 14 and -1 both give
    // "None".
    return QLatin1String(kKindNames[kind >= 1 && kind <= kLastKind ? kind : 0]);
}

QString WarrowProtocol::ScriptFor(int kind)
{
    if (kind >= 1 && kind <= 5)
        return QStringLiteral("/datarequest.php");
    if (kind >= 6 && kind <= kLastKind)
        return QStringLiteral("/adminrequest.php");
    return {};
}

int WarrowProtocol::CategoryType(const QString& category)
{
    const Category* c = FindCategory(category);
    return c != nullptr ? c->type : 7;
}

QString WarrowProtocol::DatabaseName(const QString& category)
{
    const Category* c = FindCategory(category);
    return c != nullptr ? QLatin1String(c->database) : QString();
}

QString WarrowProtocol::FileExtension(const QString& category)
{
    const Category* c = FindCategory(category);
    return c != nullptr ? QLatin1String(c->extension) : QString();
}

// An unknown role word still gets the lowest level, 1, whereas LevelFromUserRole answers 0 for
// one.
int WarrowProtocol::LevelFromAccountRole(const QString& role)
{
    if (role == QLatin1String("root"))
        return 4;
    if (role == QLatin1String("administrator"))
        return 3;
    if (role == QLatin1String("superuser"))
        return 2;
    return 1;
}

// The root flag counts only together with "administrator", where it raises 3 to 4; a "superuser"
// stays at 2 whether root or not.
int WarrowProtocol::LevelFromUserRole(const QString& role, bool root)
{
    if (role == QLatin1String("administrator"))
        return root ? 4 : 3;
    if (role == QLatin1String("superuser"))
        return 2;
    if (role == QLatin1String("user"))
        return 1;
    return 0;
}

WarrowProtocol::SignIn WarrowProtocol::ParseSignIn(const QString& reply)
{
    const QStringList records = Records(reply);
    SignIn result;
    // Exactly three records are required, and root is read only once ok holds, which keeps
    // records[2] within the list. "USER_FOUND&x&1" gives ok and root; "USER_FOUND&x&0" gives ok
    // alone.
    result.ok = records.size() == 3 && records[0] == QLatin1String("USER_FOUND");
    result.root = result.ok && records[2].trimmed() == QLatin1String("1");
    return result;
}

// Unlike the other lists, the accounts all sit in the first record, parted by "?":
// "ACCOUNT_FOUND?Studio@12@superuser&x" gives one account named Studio with id 12. A second record
// must exist, but its content is not used.
QVector<WebLibraryItem> WarrowProtocol::ParseAccounts(const QString& reply, bool rootEverywhere)
{
    QVector<WebLibraryItem> accounts;
    const QStringList records = Records(reply);
    if (records.size() < 2 || !records[0].startsWith(QLatin1String("ACCOUNT_FOUND")))
        return accounts;
    const QStringList pieces = records[0].split(QLatin1Char('?'));
    // Piece 0 is the reply code itself, so the accounts begin at 1.
    for (int i = 1; i < pieces.size(); ++i) {
        const QStringList fields = pieces[i].split(QLatin1Char('@'));
        if (fields.size() != 3 || fields[0].isEmpty() || fields[1].isEmpty())
            continue;
        WebLibraryItem account;
        account.name = fields[0];
        account.accountName = fields[0];
        account.accountId = fields[1];
        // A root sign-in makes the user root administrator in every account.
        account.roleWord = rootEverywhere ? QStringLiteral("root") : fields[2];
        // This level is the same for every account and says nothing about rights; those travel in
        // roleWord. Variants get 2 and items 3.
        account.level = 1;
        account.type = 0;
        accounts.push_back(account);
    }
    return accounts;
}

// Each record after the code is name@id, as in "VARIANTS_FOUND&Models@5". The reply does not name
// the account, so the caller's accountId is copied into each variant.
QVector<WebLibraryItem> WarrowProtocol::ParseVariants(const QString& reply, const QString& accountId)
{
    QVector<WebLibraryItem> variants;
    const QStringList records = Records(reply);
    if (records.size() < 2 || records[0] != QLatin1String("VARIANTS_FOUND"))
        return variants;
    for (int i = 1; i < records.size(); ++i) {
        const QStringList fields = records[i].split(QLatin1Char('@'));
        if (fields.size() != 2 || fields[0].isEmpty() || fields[1].isEmpty())
            continue;
        WebLibraryItem variant;
        variant.name = fields[0];
        variant.variantName = fields[0];
        variant.variantId = fields[1];
        variant.accountId = accountId;
        variant.level = 2;
        variant.type = 1;
        variants.push_back(variant);
    }
    return variants;
}

// Reads records of the form JOB_START@name@id@size@metadata@JOB_END. The list may follow a
// JOB_FOUND record or begin at once with the first item; any other opening gives an empty list.
QVector<WebLibraryItem> WarrowProtocol::ParseItems(const QString& reply, const QString& category)
{
    QVector<WebLibraryItem> items;
    QStringList records = Records(reply);
    if (records.isEmpty())
        return items;
    // Only the JOB_FOUND record is dropped. When the reply opens with JOB_START, that record is
    // already an item and must stay.
    if (records[0] == QLatin1String("JOB_FOUND"))
        records.removeFirst();
    else if (!records[0].startsWith(QLatin1String("JOB_START")))
        return items;
    for (const QString& record : records) {
        const QStringList fields = record.split(QLatin1Char('@'));
        // The closing mark is trimmed because white space at the end of the reply lands in the
        // last field. Metadata containing "@" changes the field count, so such a record is
        // skipped.
        if (fields.size() != 6 || fields[0] != QLatin1String("JOB_START")
            || fields[5].trimmed() != QLatin1String("JOB_END"))
            continue;
        // toULongLong gives 0 for text it cannot read, so the size test below drops an unreadable
        // size as well as a real 0.
        const quint64 size = fields[3].toULongLong();
        if (fields[1].isEmpty() || fields[2].isEmpty() || size == 0)
            continue;
        WebLibraryItem item;
        item.name = fields[1];
        item.objectId = fields[2];
        item.dataSize = size;
        item.metadata = fields[4];
        item.level = 3;
        item.type = CategoryType(category);
        // The category doubles as the variant's name. The variant and account ids are not in the
        // reply and stay empty here.
        item.variantName = category;
        items.push_back(item);
    }
    return items;
}

QVector<WebAdminUserData> WarrowProtocol::ParseUsers(const QString& reply, bool* ok)
{
    QVector<WebAdminUserData> users;
    const QStringList records = Records(reply);
    // "USER_DATA_FOUND&" splits into two records with the second one empty, hence the extra test.
    // ok judges only this opening: if every record is malformed, ok is true and the list empty.
    const bool valid = records.size() >= 2 && records[0] == QLatin1String("USER_DATA_FOUND") && !records[1].isEmpty();
    if (ok != nullptr)
        *ok = valid;
    if (!valid)
        return users;
    for (int i = 1; i < records.size(); ++i) {
        const QStringList f = records[i].split(QLatin1Char('?'));
        if (f.size() != 7)
            continue;
        WebAdminUserData user;
        user.userName = f[0];
        // f[1] is the service's copy of the password: never kept.
        user.userId = f[2];
        user.fullName = f[3];
        user.contact = f[4];
        user.root = f[5].trimmed() == QLatin1String("1");
        // Needs user.root, so it has to follow the line that sets it.
        user.level = LevelFromUserRole(f[6].trimmed(), user.root);
        users.push_back(user);
    }
    return users;
}

// Works like ParseUsers, with eleven fields to a record. After name, id and active flag come pairs
// of allowed and used: storage, administrators, super users, users.
QVector<WebAdminAccountData> WarrowProtocol::ParseAccountDetails(const QString& reply, bool* ok)
{
    QVector<WebAdminAccountData> accounts;
    const QStringList records = Records(reply);
    const bool valid =
        records.size() >= 2 && records[0] == QLatin1String("ACCOUNT_DATA_FOUND") && !records[1].isEmpty();
    if (ok != nullptr)
        *ok = valid;
    if (!valid)
        return accounts;
    for (int i = 1; i < records.size(); ++i) {
        const QStringList f = records[i].split(QLatin1Char('?'));
        if (f.size() != 11)
            continue;
        WebAdminAccountData account;
        account.name = f[0];
        account.accountId = f[1];
        account.active = f[2] == QLatin1String("1");
        account.storageAllowed = Number(f[3]);
        account.storageUsed = Number(f[4]);
        account.adminsAllowed = int(Number(f[5]));
        account.adminsUsed = int(Number(f[6]));
        account.superUsersAllowed = int(Number(f[7]));
        account.superUsersUsed = int(Number(f[8]));
        account.usersAllowed = int(Number(f[9]));
        account.usersUsed = int(Number(f[10].trimmed()));
        accounts.push_back(account);
    }
    return accounts;
}

// Compares the first record with the kind's code, then reads the second as the status.
// "USER_ADD&SUCCESS&42" for kind 11 gives success with newId 42. "USER_CHANGE&USER_NOT_FOUND" for
// kind 12 gives the matching title and message.
WarrowProtocol::Change WarrowProtocol::ParseChange(int kind, const QString& reply)
{
    Change change;
    const char* code = ChangeCode(kind);
    const QStringList records = Records(reply);
    // The null test must come first, since a kind without a code has nothing to compare.
    if (code == nullptr || records[0] != QLatin1String(code))
        return change;
    change.codeMatches = true;
    const QString status = At(records, 1).trimmed();
    if (status == QLatin1String("SUCCESS")) {
        change.success = true;
        if (kind == 8 || kind == 11)
            change.newId = At(records, 2).trimmed();
        return change;
    }
    // A status missing from the table leaves title and message empty while codeMatches is true, so
    // a caller can tell it from a foreign reply.
    for (const ChangeStatus& s : kChangeStatuses) {
        if (s.kind == kind && status == QLatin1String(s.status)) {
            change.title = QObject::tr(s.title);
            change.message = QObject::tr(s.text);
            break;
        }
    }
    return change;
}

QString WarrowProtocol::ActionErrorTitle()
{
    return QObject::tr("Web Action Error");
}

QString WarrowProtocol::ActionErrorText(const QString& reply)
{
    return QObject::tr("Error : %1").arg(reply);
}

// Only the beginning is compared, because further records may follow the phrase.
bool WarrowProtocol::UploadSucceeded(const QString& reply)
{
    return reply.startsWith(QLatin1String("Success Uploading"));
}

QString WarrowProtocol::UploadedObjectId(const QString& reply)
{
    const QStringList records = Records(reply);
    // Success does not guarantee an id: a reply that starts correctly but does not hold exactly
    // three records gives an empty one.
    if (!UploadSucceeded(reply) || records.size() != 3)
        return {};
    return records[2].trimmed();
}

bool WarrowProtocol::DeleteSucceeded(const QString& reply)
{
    // The service spells its success this way; the correct spelling is not what it sends.
    return reply.startsWith(QLatin1String("Succes Removing Job"));
}

// Takes the third record, as UploadedObjectId does: "Succes Removing Job&x&17" gives 17.
QString WarrowProtocol::DeletedObjectId(const QString& reply)
{
    const QStringList records = Records(reply);
    if (!DeleteSucceeded(reply) || records.size() != 3)
        return {};
    return records[2].trimmed();
}

} // namespace ka
