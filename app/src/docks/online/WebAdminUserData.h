#pragma once

#include <QMetaType>
#include <QString>

/// One user of an account. The password is only ever what the administrator typed for this
/// change: the service's copy is never read into it.
class WebAdminUserData
{
public:
    WebAdminUserData();

    int serial = 0;
    QString userName;
    QString password;
    QString userId;
    QString fullName;
    QString contact;
    int level = 0;
    bool root = false;
};

Q_DECLARE_METATYPE(WebAdminUserData)
