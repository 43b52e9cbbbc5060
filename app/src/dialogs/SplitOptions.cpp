#include "dialogs/SplitOptions.h"

#include "ui_SplitOptions.h"

#include "dialogs/DialogWindow.h"

#include <QButtonGroup>

namespace ka {

SplitOptions::SplitOptions(bool verticalAllowed, bool horizontalAllowed, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui_splitOptionsClass>()), m_verticalAllowed(verticalAllowed),
      m_horizontalAllowed(horizontalAllowed)
{
    m_ui->setupUi(this);
    PrepareDialogWindow(this);
    m_directionGroup = new QButtonGroup(this);
    m_directionGroup->setExclusive(true);
    m_directionGroup->addButton(m_ui->vertRadioButton);
    m_directionGroup->addButton(m_ui->horizRadioButton);
    m_ui->horizRadioButton->setEnabled(horizontalAllowed);
    m_ui->vertRadioButton->setEnabled(verticalAllowed);
    if (verticalAllowed)
        m_ui->vertRadioButton->setChecked(true);
    else
        m_ui->horizRadioButton->setChecked(true);
}

SplitOptions::~SplitOptions() = default;

void SplitOptions::accept()
{
    m_numSplits = m_ui->numSplitSpinBox->value();
    m_direction = m_ui->vertRadioButton->isChecked() ? 0 : 1;
    m_parallelWithFolds = m_ui->parallelWithFoldsCheckBox->isChecked();
    QDialog::accept();
}

} // namespace ka
