/*
 * Feeds literal server replies to the static readers of WarrowProtocol, and checks item serials,
 * icon scaling and the rules for names and addresses, without sending a request. The replies are
 * plain text: a leading status word, then records and fields cut at separators that differ from
 * one reply to another. The list readers drop a malformed record and keep its neighbours, while a
 * wrong leading word makes the whole reply count for nothing. The last test switches the
 * process-wide loopback permission and leaves it off.
 */
#include "docks/online/WarrowAccountForm.h"
#include "docks/online/WarrowNetwork.h"
#include "docks/online/WarrowProtocol.h"
#include "docks/online/WebLibraryItem.h"

#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using ka::WarrowProtocol;

// Default construction draws the next number, while copying and assigning carry the source's
// number over, so a serial marks the item and not the object that holds it.
TEST(WarrowProtocolTest, ItemSerialsCountUpAndCopiesKeepThem)
{
    const ka::WebLibraryItem first;
    const ka::WebLibraryItem second;
    // Compared by difference, because items made earlier in the process may have moved the count
    // on.
    EXPECT_EQ(second.serial, first.serial + 1);
    const ka::WebLibraryItem copy = second;
    EXPECT_EQ(copy.serial, second.serial);
    ka::WebLibraryItem assigned;
    assigned = first;
    EXPECT_EQ(assigned.serial, first.serial);
}

TEST(WarrowProtocolTest, KindsAndScripts)
{
    // Kinds run from 1 to 13; the neighbours 0 and 14 and a negative kind give "None" instead of
    // reading outside the names.
    EXPECT_EQ(WarrowProtocol::KindName(1), QStringLiteral("loginReq"));
    EXPECT_EQ(WarrowProtocol::KindName(13), QStringLiteral("getRemoveUser"));
    for (int kind : {0, 14, -1})
        EXPECT_EQ(WarrowProtocol::KindName(kind), QStringLiteral("None"));
    EXPECT_EQ(WarrowProtocol::ScriptFor(4), QStringLiteral("/datarequest.php"));
    EXPECT_EQ(WarrowProtocol::ScriptFor(6), QStringLiteral("/adminrequest.php"));
    // Category names are case sensitive: the lower-case spelling is not taken for "Lighting" and
    // gets 7 instead of 5.
    EXPECT_EQ(WarrowProtocol::CategoryType(QStringLiteral("Lighting")), 5);
    EXPECT_EQ(WarrowProtocol::CategoryType(QStringLiteral("lighting")), 7);
    EXPECT_EQ(WarrowProtocol::DatabaseName(QStringLiteral("Meshes")), QStringLiteral("meshdata"));
    EXPECT_EQ(WarrowProtocol::FileExtension(QStringLiteral("Materials")), QStringLiteral(".mat"));
}

// A sign-in needs the word USER_FOUND and exactly three fields, so two or four are refused. The
// third field decides root, and a newline after it must not stop "1" from counting. A refused
// reply leaves root false as well.
TEST(WarrowProtocolTest, SignIn)
{
    const struct {
        const char* reply;
        bool ok;
        bool root;
    } cases[] = {{"USER_FOUND&x&1", true, true},   {"USER_FOUND&x&1\n", true, true}, {"USER_FOUND&x&0", true, false},
                 {"USER_FOUND&1", false, false},   {"USER_FOUND&x&1&y", false, false},
                 {"USER_NOT_FOUND&x&1", false, false}, {"", false, false}};
    for (const auto& c : cases) {
        const auto result = WarrowProtocol::ParseSignIn(QString::fromUtf8(c.reply));
        EXPECT_EQ(result.ok, c.ok) << c.reply;
        EXPECT_EQ(result.root, c.root) << c.reply;
    }
}

TEST(WarrowProtocolTest, AccountsAndLevels)
{
    // Records start at '?', their fields are parted by '@' and '&' ends the list. "Other" has an
    // empty id and "Bad" lacks its role, so "Shop" alone is kept.
    const auto accounts = WarrowProtocol::ParseAccounts(
        QStringLiteral("ACCOUNT_FOUND?Shop@17@administrator?Other@@user?Bad@1&x"), false);
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts[0].name, QStringLiteral("Shop"));
    EXPECT_EQ(accounts[0].accountId, QStringLiteral("17"));
    EXPECT_EQ(WarrowProtocol::LevelFromAccountRole(accounts[0].roleWord), 3);
    // The role word is administrator, level 3 by the role table, yet this field is 1. The two are
    // separate, and the role's level has to be asked for from roleWord.
    EXPECT_EQ(accounts[0].level, 1);
    // With the flag true the role word that was sent is overridden: the record says "user" but
    // yields 4, the level of "root".
    const auto rooted = WarrowProtocol::ParseAccounts(QStringLiteral("ACCOUNT_FOUND?Shop@17@user&"), true);
    ASSERT_EQ(rooted.size(), 1);
    EXPECT_EQ(WarrowProtocol::LevelFromAccountRole(rooted[0].roleWord), 4);
    // Without the closing '&' nothing is accepted, although the one record looks whole.
    EXPECT_TRUE(WarrowProtocol::ParseAccounts(QStringLiteral("ACCOUNT_FOUND?Shop@17@user"), false).isEmpty());

    // Role words are case sensitive. An unknown word falls to 1 for accounts but to 0 for users,
    // where "root" is unknown too. The root flag changes just one row, lifting an administrator
    // from 3 to 4.
    const struct {
        const char* role;
        int account;
        int user;
        int rootUser;
    } roles[] = {{"user", 1, 1, 1},          {"superuser", 2, 2, 2}, {"administrator", 3, 3, 4},
                 {"root", 4, 0, 0},          {"Administrator", 1, 0, 0}, {"guest", 1, 0, 0}};
    for (const auto& r : roles) {
        EXPECT_EQ(WarrowProtocol::LevelFromAccountRole(QLatin1String(r.role)), r.account) << r.role;
        EXPECT_EQ(WarrowProtocol::LevelFromUserRole(QLatin1String(r.role), false), r.user) << r.role;
        EXPECT_EQ(WarrowProtocol::LevelFromUserRole(QLatin1String(r.role), true), r.rootUser) << r.role;
    }
}

TEST(WarrowProtocolTest, VariantsAndItems)
{
    // "Materials" has an empty id and "Bad" no '@', so both are dropped. The account id is not in
    // the reply and is taken from the second argument.
    const auto variants = WarrowProtocol::ParseVariants(
        QStringLiteral("VARIANTS_FOUND&Models@3&Materials@&Bad&Lighting@9"), QStringLiteral("17"));
    ASSERT_EQ(variants.size(), 2);
    EXPECT_EQ(variants[1].name, QStringLiteral("Lighting"));
    EXPECT_EQ(variants[1].variantId, QStringLiteral("9"));
    EXPECT_EQ(variants[1].accountId, QStringLiteral("17"));
    EXPECT_EQ(variants[1].level, 2);

    // Between its markers a record holds name, object id, size and metadata. "x" lacks an id and
    // "zero" has size 0, so both are skipped; "cap" has empty metadata and is kept.
    const auto items = WarrowProtocol::ParseItems(
        QStringLiteral("JOB_FOUND&JOB_START@lid@812@2048@Brand%SKU@JOB_END&JOB_START@x@@5@m@JOB_END&"
                       "JOB_START@zero@9@0@m@JOB_END&JOB_START@cap@813@10@@JOB_END\n"),
        QStringLiteral("Models"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, QStringLiteral("lid"));
    EXPECT_EQ(items[0].objectId, QStringLiteral("812"));
    EXPECT_EQ(items[0].dataSize, 2048u);
    EXPECT_EQ(items[0].metadata, QStringLiteral("Brand%SKU"));
    // Not among the record's fields: the type follows from the category passed in, here "Models".
    EXPECT_EQ(items[0].type, 2);
    EXPECT_EQ(items[1].name, QStringLiteral("cap"));
    EXPECT_TRUE(WarrowProtocol::ParseItems(QStringLiteral("NO_JOBS&JOB_START@a@1@1@m@JOB_END"), {}).isEmpty());
}

TEST(WarrowProtocolTest, UserRecordsDropThePassword)
{
    bool ok = false;
    // A user record has seven fields parted by '?'. "short" and "record" have one each and are
    // dropped without making ok false.
    const auto users = WarrowProtocol::ParseUsers(
        QStringLiteral("USER_DATA_FOUND&ann?secret?5?Ann A?ann@x?1?administrator&bob?pw?6?Bob?b@x?0?administrator&"
                       "cy?pw?7?Cy?c@x?0?visitor&short?record"),
        &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(users.size(), 3);
    // Role and root flag together give the level: ann and bob are both administrators, but ann's
    // flag of 1 makes 4 and bob's 0 leaves 3. The unknown role "visitor" gives 0 and the record is
    // still kept.
    EXPECT_EQ(users[0].level, 4);
    EXPECT_TRUE(users[0].root);
    EXPECT_EQ(users[1].level, 3);
    EXPECT_EQ(users[2].level, 0);
    // The password arrives as the second field, "secret" for ann, and must not be carried into the
    // result.
    for (const auto& user : users)
        EXPECT_TRUE(user.password.isEmpty());
    EXPECT_EQ(users[0].userId, QStringLiteral("5"));
    EXPECT_EQ(users[0].contact, QStringLiteral("ann@x"));
    // Still true from the call above at the first of these, so the reader has to write false
    // itself. The third reply has a complete record and fails on its leading word alone.
    for (const char* bad : {"USER_DATA_FOUND", "USER_DATA_FOUND&", "USER_DATA&a?b?c?d?e?f?g"}) {
        WarrowProtocol::ParseUsers(QLatin1String(bad), &ok);
        EXPECT_FALSE(ok) << bad;
    }

    // "Few" has three fields and is dropped. In "Shop" the last field is "x", which is not a
    // number: usersUsed reads as 0 and the record stays.
    const auto accounts = WarrowProtocol::ParseAccountDetails(
        QStringLiteral("ACCOUNT_DATA_FOUND&Shop?17?1?100?20?3?1?4?2?10?x&Few?1?1"), &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_TRUE(accounts[0].active);
    EXPECT_EQ(accounts[0].storageAllowed, 100);
    EXPECT_EQ(accounts[0].superUsersAllowed, 4);
    EXPECT_EQ(accounts[0].usersUsed, 0);
}

TEST(WarrowProtocolTest, ChangeStatusTable)
{
    const struct {
        // The kind fixes the leading word that is accepted: 8 ACCOUNT_ADD, 11 USER_ADD, 12
        // USER_CHANGE and 13 USER_REMOVE. When the word belongs to another kind, codeMatches is
        // false and its SUCCESS is not counted.
        int kind;
        const char* reply;
        bool code;
        bool success;
        // Filled for the two adds only; USER_CHANGE&SUCCESS&99 has a third field too, but yields
        // no new id.
        const char* id;
        // An unrecognised status such as NEW_STATUS fails with no title and no message, so a
        // caller cannot tell success from an empty text.
        const char* title;
        const char* text;
    } cases[] = {
        {8, "ACCOUNT_ADD&SUCCESS&42", true, true, "42", "", ""},
        {8, "ACCOUNT_ADD&EXISTS_ERROR", true, false, "", "Account Add Error", "Error: Account already exists"},
        {8, "ACCOUNT_ADD&NEW_STATUS", true, false, "", "", ""},
        {11, "USER_ADD&SUCCESS&58\n", true, true, "58", "", ""},
        {11, "USER_ADD&MISSING_USER_INFO_ERROR", true, false, "", "User Change Error",
         "Error: Not all the user information was supplied."},
        {12, "USER_CHANGE&SUCCESS&99", true, true, "", "", ""},
        {12, "USER_CHANGE&USER_NOT_FOUND", true, false, "", "User Change Error", "Error: User was not found to change"},
        {13, "USER_REMOVE&USER_NOT_FOUND_IN_USERTOACCOUNT", true, false, "", "User Remove Error",
         "Error: No accounts are using this user."},
        {13, "USER_CHANGE&SUCCESS", false, false, "", "", ""},
        {6, "USER_ADD&SUCCESS", false, false, "", "", ""},
    };
    for (const auto& c : cases) {
        const auto change = WarrowProtocol::ParseChange(c.kind, QString::fromUtf8(c.reply));
        EXPECT_EQ(change.codeMatches, c.code) << c.reply;
        EXPECT_EQ(change.success, c.success) << c.reply;
        EXPECT_EQ(change.newId, QLatin1String(c.id)) << c.reply;
        EXPECT_EQ(change.title, QLatin1String(c.title)) << c.reply;
        EXPECT_EQ(change.message, QLatin1String(c.text)) << c.reply;
    }
    EXPECT_EQ(WarrowProtocol::ActionErrorText(QStringLiteral("oops")), QStringLiteral("Error : oops"));
}

TEST(WarrowProtocolTest, UploadAndDeletePrefixes)
{
    // Only the start of the reply is compared, with case, so whatever follows the phrase does not
    // matter.
    EXPECT_TRUE(WarrowProtocol::UploadSucceeded(QStringLiteral("Success Uploading and more")));
    EXPECT_FALSE(WarrowProtocol::UploadSucceeded(QStringLiteral("success uploading")));
    // The id is the third field, without the newline. With two fields it is empty even though the
    // reply begins with the success phrase, so success does not guarantee an id.
    EXPECT_EQ(WarrowProtocol::UploadedObjectId(QStringLiteral("Success Uploading&x&812\n")), QStringLiteral("812"));
    EXPECT_EQ(WarrowProtocol::UploadedObjectId(QStringLiteral("Success Uploading&812")), QString());
    // The phrase is matched with a single s at the end of "Succes"; the spelling with two is
    // refused, so changing it would turn successful deletions into failures.
    EXPECT_TRUE(WarrowProtocol::DeleteSucceeded(QStringLiteral("Succes Removing Job&x&7")));
    EXPECT_FALSE(WarrowProtocol::DeleteSucceeded(QStringLiteral("Success Removing Job&x&7")));
    EXPECT_EQ(WarrowProtocol::DeletedObjectId(QStringLiteral("Succes Removing Job&x&7")), QStringLiteral("7"));
    EXPECT_EQ(WarrowProtocol::DeletedObjectId(QStringLiteral("Succes Removing Job&x&")), QString());
}

TEST(WarrowProtocolTest, IconsFitTheAccountBox)
{
    // Icons are shrunk to fit 142 by 128 in proportion and never enlarged. For 300 by 100 the
    // width decides: 100 * 142 / 300 is 47.3, sent as 47.
    const struct {
        QSize given;
        QSize sent;
    } cases[] = {{{142, 128}, {142, 128}}, {{284, 256}, {142, 128}}, {{71, 64}, {71, 64}}, {{300, 100}, {142, 47}}};
    for (const auto& c : cases) {
        QPixmap pixmap(c.given);
        pixmap.fill(Qt::red);
        const QByteArray png = ka::WarrowAccountForm::IconPng(QIcon(pixmap));
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(png, "PNG"));
        EXPECT_EQ(decoded.size(), c.sent) << c.given.width() << "x" << c.given.height();
    }
    EXPECT_TRUE(ka::WarrowAccountForm::IconPng(QIcon()).isEmpty());
}

TEST(WarrowProtocolTest, NamesAndAddresses)
{
    // The last literal is written in two pieces because a 'b' directly after \x01 would be read as
    // another hex digit.
    for (const char* bad : {"../x", "a/b", "a\\b", ".hidden", "..", "", "a\x01" "b"})
        EXPECT_FALSE(ka::WarrowNetwork::IsSafeName(QString::fromUtf8(bad))) << bad;
    // A zero character cannot stand in the table above: fromUtf8 would stop at it and test the
    // empty name again.
    EXPECT_FALSE(ka::WarrowNetwork::IsSafeName(QString(QChar(0)) + QStringLiteral("a")));
    EXPECT_TRUE(ka::WarrowNetwork::IsSafeName(QStringLiteral("a #1%")));
    // Characters with a meaning in URLs are allowed in names because they are escaped here: the
    // space becomes %20, '#' %23 and '%' %25.
    EXPECT_EQ(ka::WarrowNetwork::FileUrl(QStringLiteral("https://h"), QStringLiteral("data"),
                                         {QStringLiteral("17"), QStringLiteral("3"), QStringLiteral("a #1%")},
                                         QStringLiteral(".png"))
                  .toString(QUrl::FullyEncoded),
              QStringLiteral("https://h/data/17/3/a%20%231%25.png"));
    // One refused part empties the whole address; it is neither skipped nor escaped.
    EXPECT_TRUE(ka::WarrowNetwork::FileUrl(QStringLiteral("https://h"), QStringLiteral("accounts"),
                                           {QStringLiteral("../x")}, QStringLiteral(".png"))
                    .isEmpty());

    // Set explicitly, since the switch is process-wide and its state on entry is not known.
    ka::WarrowNetwork::AllowPlainLoopback(false);
    EXPECT_FALSE(ka::WarrowNetwork::RefusalFor(QUrl(QStringLiteral("http://127.0.0.1:1/x"))).isEmpty());
    ka::WarrowNetwork::AllowPlainLoopback(true);
    // With the permission on, plain http passes for the literal loopback addresses of IPv4 and
    // IPv6. A private network address and a host that merely begins with "localhost" stay refused,
    // and so does ftp even to loopback.
    const struct {
        const char* url;
        bool allowed;
    } urls[] = {{"https://lib.example/x", true}, {"http://127.0.0.1:8/x", true}, {"http://[::1]:8/x", true},
                {"http://lib.example/x", false}, {"http://10.0.0.1/x", false},   {"ftp://127.0.0.1/x", false},
                {"http://localhost.example/x", false}};
    for (const auto& u : urls)
        EXPECT_EQ(ka::WarrowNetwork::RefusalFor(QUrl(QLatin1String(u.url))).isEmpty(), u.allowed) << u.url;
    ka::WarrowNetwork::AllowPlainLoopback(false);
}
