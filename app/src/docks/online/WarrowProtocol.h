#pragma once

#include "docks/online/WebAdminAccountData.h"
#include "docks/online/WebAdminUserData.h"
#include "docks/online/WebLibraryItem.h"

#include <QString>
#include <QVector>

namespace ka {

/// The online library's request kinds and the grammar of its replies. Every parser takes one
/// complete reply text.
class WarrowProtocol
{
public:
    /// "None" for 0 and for any value outside 1 to 13.
    static QString KindName(int kind);
    /// "/datarequest.php" for kinds 1 to 5, "/adminrequest.php" for 6 to 13, empty otherwise.
    static QString ScriptFor(int kind);

    /// Type number of a category name (7 for an unknown one), and its database name and file
    /// extension (both empty for unknown ones).
    static int CategoryType(const QString& category);
    static QString DatabaseName(const QString& category);
    static QString FileExtension(const QString& category);

    static int LevelFromAccountRole(const QString& role);
    static int LevelFromUserRole(const QString& role, bool root);

    struct SignIn
    {
        bool ok = false;
        bool root = false;
    };
    static SignIn ParseSignIn(const QString& reply);
    /// Accounts of the signed-in user; rootEverywhere makes every account level 4.
    static QVector<WebLibraryItem> ParseAccounts(const QString& reply, bool rootEverywhere);
    static QVector<WebLibraryItem> ParseVariants(const QString& reply, const QString& accountId);
    /// Items of one variant; category gives their type.
    static QVector<WebLibraryItem> ParseItems(const QString& reply, const QString& category);

    /// ok is false when the reply does not start with the kind's code or holds no record.
    static QVector<WebAdminUserData> ParseUsers(const QString& reply, bool* ok);
    static QVector<WebAdminAccountData> ParseAccountDetails(const QString& reply, bool* ok);

    /// What a reply of kind 8, 11, 12 or 13 says.
    struct Change
    {
        bool codeMatches = false; ///< false: the "Web Action Error" case
        bool success = false;
        QString newId;   ///< kinds 8 and 11 on success
        QString title;   ///< a known error status: the warning's title and text
        QString message;
    };
    static Change ParseChange(int kind, const QString& reply);

    static QString ActionErrorTitle();
    static QString ActionErrorText(const QString& reply);

    static bool UploadSucceeded(const QString& reply);
    /// The object identifier of a successful upload, empty when the reply tells none.
    static QString UploadedObjectId(const QString& reply);
    static bool DeleteSucceeded(const QString& reply);
    static QString DeletedObjectId(const QString& reply);
};

} // namespace ka
