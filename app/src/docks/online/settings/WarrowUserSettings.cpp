#include "docks/online/settings/WarrowUserSettings.h"

#include "dialogs/DialogWindow.h"
#include "dialogs/prompt/Prompt.h"

namespace ka {

WarrowUserSettings::WarrowUserSettings(const WebAdminUserData& user, QWidget* parent) : QDialog(parent), m_user(user)
{
    setupUi(this);
    PrepareDialogWindow(this);
    LoadFields();
}

void WarrowUserSettings::LoadFields()
{
    usernameLineEdit->setText(m_user.userName);
    fullnameLineEdit->setText(m_user.fullName);
    // The record holds only a password the administrator typed in this session, never the
    // service's copy, so an existing user starts with an empty field.
    passwordLineEdit->setText(m_user.password);
    emailLineEdit->setText(m_user.contact);
    useridLineEdit->setText(m_user.userId);
    privilegeComboBox->setCurrentIndex(qBound(0, m_user.level, privilegeComboBox->count() - 1));
}

void WarrowUserSettings::accept()
{
    m_user.userName = usernameLineEdit->text();
    m_user.fullName = fullnameLineEdit->text();
    m_user.password = passwordLineEdit->text();
    m_user.contact = emailLineEdit->text();
    m_user.userId = useridLineEdit->text();
    if (m_user.userName.isEmpty() || m_user.fullName.isEmpty() || m_user.password.isEmpty()
        || m_user.contact.isEmpty()) {
        Prompt::Warning(this, tr("Field Left Blank Error"),
                        tr("All Fields must be completed, please complete the missing fields and try again."));
        return;
    }
    m_user.level = privilegeComboBox->currentIndex();
    QDialog::accept();
}

} // namespace ka
