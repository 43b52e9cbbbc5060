#pragma once

#include "docks/online/WebAdminAccountData.h"
#include "ui_WarrowAccountSettings.h"

#include <QDialog>

namespace ka {

/// Edits a copy of one library account with its icon and limits; the caller reads Account()
/// after an accepted run.
class WarrowAccountSettings : public QDialog, public Ui_warrowAccountSettingsClass
{
    Q_OBJECT
public:
    WarrowAccountSettings(const WebAdminAccountData& account, bool newAccount, QWidget* parent);

    const WebAdminAccountData& Account() const { return m_account; }
    bool IsNewAccount() const { return m_newAccount; }

public Q_SLOTS:
    void accept() override;
    void on_iconOpenButton_clicked();
    void on_iconDelButton_clicked();

private:
    void LoadFields();
    QImage OpenIconImage();
    bool HasOwnIcon() const { return m_hasIcon; }

    WebAdminAccountData m_account;
    bool m_newAccount = false;
    bool m_hasIcon = false;
};

} // namespace ka
