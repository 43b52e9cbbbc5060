#pragma once

#include <QIcon>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

/// One account as the administration dialog lists and edits it; a plain value carried by signals.
class WebAdminAccountData
{
public:
    WebAdminAccountData();

    QString name;
    int serial = 0;
    QIcon icon;
    QString accountId;
    bool active = false;
    qint64 storageAllowed = 0;
    qint64 storageUsed = 0;
    int adminsAllowed = 0;
    int adminsUsed = 0;
    int superUsersAllowed = 0;
    int superUsersUsed = 0;
    int usersAllowed = 0;
    int usersUsed = 0;
};

Q_DECLARE_METATYPE(WebAdminAccountData)
