/*
 * Shows an account's name, icon and limits in a dialog and writes them back into its own copy on
 * acceptance. LoadFields fills the widgets once; from then on they hold the edits, and m_account
 * stays as it was until accept() passes its check. m_hasIcon tells a real icon from the folder
 * placeholder, since both appear in the same label.
 */
#include "docks/online/settings/WarrowAccountSettings.h"

#include "dialogs/DialogWindow.h"
#include "dialogs/prompt/Prompt.h"
#include "docks/online/WarrowAccountForm.h"
#include "lighting/image/CheckedImageReader.h"

#include <QFileInfo>
#include <QSettings>
#include <QStyle>

namespace ka {

namespace {
const char* const kFolderKey = "AdminAccount/lastopenfolder";

// Falls back to the style's directory icon when the resource cannot be loaded, so the label still
// shows a picture.
QPixmap FolderPicture(const QWidget* widget)
{
    QPixmap picture(QStringLiteral(":/resource/webfolder.png"));
    if (picture.isNull())
        picture = widget->style()->standardIcon(QStyle::SP_DirIcon).pixmap(96, 96);
    return picture;
}

// Reads a used amount back from the label LoadFields filled. The label must hold the bare number:
// with a unit added, the conversion would give 0.
qint64 Count(const QLabel* label)
{
    return label->text().toLongLong();
}
} // namespace

WarrowAccountSettings::WarrowAccountSettings(const WebAdminAccountData& account, bool newAccount, QWidget* parent)
    : QDialog(parent), m_account(account), m_newAccount(newAccount)
{
    // Creates the widgets, so it has to precede LoadFields.
    setupUi(this);
    PrepareDialogWindow(this);
    LoadFields();
}

void WarrowAccountSettings::LoadFields()
{
    accountNameLineEdit->setText(m_account.name);
    m_hasIcon = !m_account.icon.isNull();
    if (m_hasIcon) {
        // actualSize does not exceed the size asked for, so the large request yields the icon's
        // own size, from which IconSize derives the one to show.
        const QSize natural = m_account.icon.actualSize(QSize(4096, 4096));
        iconLabel->setPixmap(m_account.icon.pixmap(WarrowAccountForm::IconSize(natural)));
    } else {
        iconLabel->setPixmap(FolderPicture(this));
    }
    // The limit is applied in 64 bits before the conversion to int: 5000000000 converted first
    // would typically become 705032704.
    storageAllowedSpinBox->setValue(int(qBound<qint64>(storageAllowedSpinBox->minimum(), m_account.storageAllowed,
                                                       storageAllowedSpinBox->maximum())));
    storageUsedLabel->setText(QString::number(m_account.storageUsed));
    adminAllowedSpinBox->setValue(m_account.adminsAllowed);
    adminUsedLabel->setText(QString::number(m_account.adminsUsed));
    superAllowedSpinBox->setValue(m_account.superUsersAllowed);
    superUsedLabel->setText(QString::number(m_account.superUsersUsed));
    userAllowedSpinBox->setValue(m_account.usersAllowed);
    userUsedLabel->setText(QString::number(m_account.usersUsed));
}

QImage WarrowAccountSettings::OpenIconImage()
{
    QSettings settings;
    const QString filter = tr("PNG(*.png)");
    const QString file = Prompt::OpenFileName(this, tr("Open Account Icon Image"),
                                              settings.value(QLatin1String(kFolderKey)).toString(), filter);
    if (file.isEmpty())
        return {};
    // The folder is remembered before the picture is checked, so a refused picture still moves the
    // next start folder.
    settings.setValue(QLatin1String(kFolderKey), QFileInfo(file).absolutePath());
    CheckedImageReader reader(file);
    reader.Offer(filter);
    // The header alone refuses a picture of the wrong size, however large it claims to be.
    const QSize wanted(WarrowAccountForm::kIconWidth, WarrowAccountForm::kIconHeight);
    const QImage image = reader.Size() == wanted ? reader.Read() : QImage();
    // A failed read gives a null image, whose size differs from the wanted one, so it ends in the
    // same warning. Cancelling returns earlier without one.
    if (image.size() != wanted)
        Prompt::Warning(this, tr("Image Size Error"),
                        tr("This image cannot be used as an Account Icon.\n\nThe image need to be 142px x 128px."));
    return image.size() == wanted ? image : QImage();
}

// setupUi connects this slot by its name, so renaming it or the button breaks the link. A
// cancelled or refused choice leaves the present icon in place.
void WarrowAccountSettings::on_iconOpenButton_clicked()
{
    const QImage image = OpenIconImage();
    if (image.isNull())
        return;
    iconLabel->setPixmap(QPixmap::fromImage(image));
    m_hasIcon = true;
}

void WarrowAccountSettings::on_iconDelButton_clicked()
{
    iconLabel->setPixmap(FolderPicture(this));
    m_hasIcon = false;
}

void WarrowAccountSettings::accept()
{
    if (accountNameLineEdit->text().isEmpty()) {
        Prompt::Warning(this, tr("Account Name Missing"), tr("Please enter a valid name for the Account."));
        // Returning without QDialog::accept keeps the dialog open, with m_account unchanged.
        return;
    }
    m_account.name = accountNameLineEdit->text();
    // The folder picture is only a placeholder: an account without its own icon sends none.
    m_account.icon = m_hasIcon ? QIcon(iconLabel->pixmap(Qt::ReturnByValue)) : QIcon();
    m_account.storageAllowed = storageAllowedSpinBox->value();
    m_account.storageUsed = Count(storageUsedLabel);
    m_account.adminsAllowed = adminAllowedSpinBox->value();
    m_account.adminsUsed = int(Count(adminUsedLabel));
    m_account.superUsersAllowed = superAllowedSpinBox->value();
    m_account.superUsersUsed = int(Count(superUsedLabel));
    m_account.usersAllowed = userAllowedSpinBox->value();
    m_account.usersUsed = int(Count(userUsedLabel));
    QDialog::accept();
}

} // namespace ka
