#include "dialogs/SaveOptions.h"

#include "dialogs/DialogWindow.h"

#include "ui_SaveOptions.h"

namespace ka {

SaveOptions::SaveOptions(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::saveOptionsClass>())
{
    ui->setupUi(this);
    PrepareDialogWindow(this);
    setResult(QDialog::Rejected);
    connect(ui->saveButton, &QPushButton::clicked, this, &SaveOptions::accept);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

SaveOptions::~SaveOptions() = default;

void SaveOptions::accept()
{
    m_compatibility = ui->compatibilityCombo->currentIndex() == 1 ? 1 : 0;
    m_embedArtwork = ui->embedArtCheckBox->isChecked();
    QDialog::accept();
}

} // namespace ka
