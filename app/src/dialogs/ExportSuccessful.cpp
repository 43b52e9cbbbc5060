#include "dialogs/ExportSuccessful.h"

#include "ui_ExportSuccessful.h"

#include "dialogs/DialogWindow.h"
#include "dialogs/prompt/Prompt.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace ka {

ExportSuccessful::ExportSuccessful(const QString& kind, QWidget* parent, const QString& path)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui_ExportSuccessful>())
{
    m_ui->setupUi(this);
    PrepareDialogWindow(this);
    m_ui->successLabel->setText(m_ui->successLabel->text().arg(kind));
    m_ui->viewLabel->setText(m_ui->viewLabel->text().arg(kind));
    m_ui->fileLabel->setText(QDir::toNativeSeparators(path));
    m_ui->fileLabel->setVisible(!path.isEmpty());
    setWindowTitle(windowTitle().arg(kind));
}

ExportSuccessful::~ExportSuccessful() = default;

bool ExportSuccessful::ViewDeclined(const QString& kind, QWidget* parent, const QString& path)
{
    ExportSuccessful dialog(kind, parent, path);
    return Prompt::Exec(dialog) != QDialog::Accepted;
}

void ExportSuccessful::OfferToView(const QString& kind, const QString& path, QWidget* parent)
{
    if (ViewDeclined(kind, parent, path))
        return;
    // A file address made from the path itself keeps "#", "%" and spaces in the name.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace ka
