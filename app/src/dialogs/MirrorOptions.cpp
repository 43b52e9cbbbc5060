/*
 * Keeps the mirror choices in step between the program's settings, the dialog's members and the
 * form. Opening copies settings to members and members to the form; accepting copies the form to
 * the members and then to the settings. Cancelling does neither, so the members keep the values
 * loaded at the start.
 */
#include "dialogs/MirrorOptions.h"

#include "ui_MirrorOptions.h"

#include "common/AppGlobals.h"
#include "dialogs/DialogWindow.h"

#include <QSettings>

namespace ka {

namespace {

// Loading and accepting share these keys; changing one makes the choice stored under the old key
// read as false.
const char* const kMirrorXKey = "PointEditing/MirrorX";
const char* const kMirrorYKey = "PointEditing/MirrorY";
const char* const kMirrorZKey = "PointEditing/MirrorZ";
const char* const kMirrorMakeCopyKey = "PointEditing/MirrorMakeCopy";
const char* const kMirrorPivotKey = "PointEditing/MirrorUsePivotAsCentre";

bool ReadMirrorFlag(const char* key)
{
    // Both a missing settings object and a key never written give false.
    const QSettings* settings = AppGlobals::Settings();
    return settings && settings->value(QLatin1String(key), false).toBool();
}

} // namespace

MirrorOptions::MirrorOptions(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::mirrorOptionsClass>())
{
    ui->setupUi(this);
    PrepareDialogWindow(this);
    setResult(QDialog::Rejected);
    // Must follow setupUi, which creates the boxes that are checked here.
    LoadSettings();
}

MirrorOptions::~MirrorOptions() = default;

void MirrorOptions::LoadSettings()
{
    mirrorX = ReadMirrorFlag(kMirrorXKey);
    mirrorY = ReadMirrorFlag(kMirrorYKey);
    mirrorZ = ReadMirrorFlag(kMirrorZKey);
    makeCopy = ReadMirrorFlag(kMirrorMakeCopyKey);
    usePivotAsCentre = ReadMirrorFlag(kMirrorPivotKey);

    ui->mirrorXCheckBox->setChecked(mirrorX);
    ui->mirrorYCheckBox->setChecked(mirrorY);
    ui->mirrorZCheckBox->setChecked(mirrorZ);
    ui->makeACopyCheckBox->setChecked(makeCopy);
    // With neither radio button checked the selection centre is meant.
    if (usePivotAsCentre)
        ui->pivotRadioButton->setChecked(true);
}

void MirrorOptions::accept()
{
    mirrorX = ui->mirrorXCheckBox->isChecked();
    mirrorY = ui->mirrorYCheckBox->isChecked();
    mirrorZ = ui->mirrorZCheckBox->isChecked();
    makeCopy = ui->makeACopyCheckBox->isChecked();
    // False covers both the other radio button and neither being checked.
    usePivotAsCentre = ui->pivotRadioButton->isChecked();

    // Without settings the members still carry the choices, but the next dialog starts from false.
    if (QSettings* settings = AppGlobals::Settings()) {
        settings->setValue(QLatin1String(kMirrorXKey), mirrorX);
        settings->setValue(QLatin1String(kMirrorYKey), mirrorY);
        settings->setValue(QLatin1String(kMirrorZKey), mirrorZ);
        settings->setValue(QLatin1String(kMirrorMakeCopyKey), makeCopy);
        settings->setValue(QLatin1String(kMirrorPivotKey), usePivotAsCentre);
    }
    // Comes last, since it ends exec() and emits accepted(): code that then reads the members
    // finds the new values.
    QDialog::accept();
}

} // namespace ka
