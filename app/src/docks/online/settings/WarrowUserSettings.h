#pragma once

#include "docks/online/WebAdminUserData.h"
#include "ui_WarrowUserSettings.h"

#include <QDialog>

namespace ka {

/// Edits a copy of one user of a library account; the caller reads User() after an accepted run.
class WarrowUserSettings : public QDialog, public Ui_warrowUserSettingsClass
{
    Q_OBJECT
public:
    WarrowUserSettings(const WebAdminUserData& user, QWidget* parent);

    const WebAdminUserData& User() const { return m_user; }

public Q_SLOTS:
    void accept() override;

private:
    void LoadFields();

    WebAdminUserData m_user;
};

} // namespace ka
