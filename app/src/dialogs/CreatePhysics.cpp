#include "dialogs/CreatePhysics.h"

#include "ui_CreatePhysics.h"

#include "common/AppGlobals.h"
#include "dialogs/DialogWindow.h"

#include <QSettings>

namespace ka {

namespace {

const char* const kConstraintGenTypeKey = "CreatePhysics/ConstraintGenType";

} // namespace

CreatePhysics::CreatePhysics(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui_createPhysics>())
{
    m_ui->setupUi(this);
    PrepareDialogWindow(this);
    setResult(QDialog::Rejected);
    const QSettings* settings = AppGlobals::Settings();
    constraintGenType = settings ? settings->value(QLatin1String(kConstraintGenTypeKey), 0).toInt() : 0;
    if (constraintGenType == 1)
        m_ui->autoOnlyRadio->setChecked(true);
    else if (constraintGenType == 2)
        m_ui->userOnlyRadio->setChecked(true);
    else if (constraintGenType == 0)
        m_ui->bothRadio->setChecked(true);
}

CreatePhysics::~CreatePhysics() = default;

void CreatePhysics::accept()
{
    constraintGenType = m_ui->autoOnlyRadio->isChecked() ? 1 : m_ui->userOnlyRadio->isChecked() ? 2 : 0;
    if (QSettings* settings = AppGlobals::Settings())
        settings->setValue(QLatin1String(kConstraintGenTypeKey), constraintGenType);
    QDialog::accept();
}

} // namespace ka
