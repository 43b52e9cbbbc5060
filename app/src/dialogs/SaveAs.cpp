#include "dialogs/SaveAs.h"

#include "dialogs/DialogWindow.h"

#include "ui_SaveAs.h"

namespace ka {

SaveAs::SaveAs(const QString& name, const QString& category, const QStringList& categories, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::saveAsClass>())
    , m_categories(categories)
    , m_name(name)
    , m_category(category)
{
    ui->setupUi(this);
    PrepareDialogWindow(this);
    setResult(QDialog::Rejected);

    ui->nameLineEdit->setText(name);
    ui->nameLineEdit->selectAll();
    ui->categoryComboBox->addItems(m_categories);
    const int found = ui->categoryComboBox->findText(category, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0) {
        ui->categoryComboBox->setCurrentIndex(found);
    } else if (category.isEmpty()) {
        ui->categoryComboBox->setCurrentIndex(0);
    } else {
        ui->categoryComboBox->addItem(category);
        ui->categoryComboBox->setCurrentIndex(ui->categoryComboBox->count() - 1);
    }
    if (category.isEmpty()) {
        ui->label_2->hide();
        ui->categoryComboBox->hide();
    }
}

SaveAs::~SaveAs() = default;

QWidget* SaveAs::CategoryBox() const
{
    return ui->categoryComboBox;
}

void SaveAs::accept()
{
    m_name = ui->nameLineEdit->text();
    m_category = ui->categoryComboBox->currentText();
    if (m_category.isEmpty())
        m_category = tr("General");
    QDialog::accept();
}

} // namespace ka
