#include "dialogs/Measure.h"

#include "ui_Measure.h"

#include "common/Units.h"
#include "dialogs/DialogWindow.h"

namespace ka {

Measure::Measure(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::specifyMeasuremntClass>())
{
    ui->setupUi(this);
    PrepareDialogWindow(this);
    ui->measureSpinBox->setSuffix(QStringLiteral(" mm"));
    if (SystemUnits() == UnitInches) {
        // The range and the starting value stay as the form has them, in inches now.
        ui->measureSpinBox->setDecimals(3);
        ui->measureSpinBox->setSuffix(QStringLiteral(" in"));
    }
}

Measure::~Measure() = default;

void Measure::done(int result)
{
    m_closing = true;
    QDialog::done(result);
    m_closing = false;
}

void Measure::on_saveButton_clicked()
{
    // Finishing an edit in the field saves, and the field also finishes editing when it loses the
    // focus, which it does when the dialog is closed without saving and its window goes away
    // (at once, or later from the window system): that must not count as saving.
    if (m_closing || !isVisible())
        return;
    length = float(ui->measureSpinBox->MetricValue());
    accept();
}

} // namespace ka
