#include "dialogs/DuplicateModelOptions.h"

#include "common/AppGlobals.h"
#include "dialogs/DialogWindow.h"

#include "ui_DuplicateModelOptions.h"

#include <QSettings>

namespace ka {

namespace {

const char* const kCentredKey = "duplicatemodel/centred";
const char* const kBarefootFrontKey = "duplicatemodel/barefootFront";
const char* const kBarefootBackKey = "duplicatemodel/barefootBack";

} // namespace

DuplicateModelOptions::DuplicateModelOptions() : QDialog(nullptr), ui(std::make_unique<Ui_duplicateModelClass>())
{
    ui->setupUi(this);
    PrepareDialogWindow(this);
    connect(ui->pushButton, &QPushButton::clicked, this, &DuplicateModelOptions::accept);
    connect(ui->pushButton_2, &QPushButton::clicked, this, &QDialog::reject);
    if (const QSettings* settings = AppGlobals::Settings()) {
        centred = settings->value(QLatin1String(kCentredKey), true).toBool();
        barefootFront = settings->value(QLatin1String(kBarefootFrontKey), false).toBool();
        barefootBack = settings->value(QLatin1String(kBarefootBackKey), false).toBool();
    }
    ui->centreCheckBox->setChecked(centred);
    ui->useBarefootFrontCheckBox->setChecked(barefootFront);
    ui->useBarefootBackCheckBox->setChecked(barefootBack);
}

DuplicateModelOptions::~DuplicateModelOptions() = default;

void DuplicateModelOptions::accept()
{
    wide = ui->wideSpinBox->value();
    deep = ui->deepSpinBox->value();
    high = ui->highSpinBox->value();
    barefootFront = ui->useBarefootFrontCheckBox->isChecked();
    barefootBack = ui->useBarefootBackCheckBox->isChecked();
    centred = ui->centreCheckBox->isChecked();
    if (QSettings* settings = AppGlobals::Settings()) {
        settings->setValue(QLatin1String(kCentredKey), centred);
        settings->setValue(QLatin1String(kBarefootFrontKey), barefootFront);
        settings->setValue(QLatin1String(kBarefootBackKey), barefootBack);
    }
    QDialog::accept();
}

} // namespace ka
