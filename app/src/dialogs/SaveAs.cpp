#include "dialogs/SaveAs.h"

#include "common/LibraryItemName.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/prompt/Prompt.h"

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
    // Both become parts of a path below the library folder: a blank name, "..", or a separator
    // would write outside it or make a nameless file.
    const QString name = ui->nameLineEdit->text();
    QString category = ui->categoryComboBox->currentText();
    if (category.isEmpty())
        category = tr("General");
    if (!IsSafeLibraryItemName(name)) {
        Prompt::Critical(this, tr("Shape Name Error"), tr("Please specify a valid name for the file."));
        return;
    }
    if (!IsSafeLibraryItemName(category)) {
        Prompt::Critical(this, tr("Category Error"), tr("Please specify a valid category for the file."));
        return;
    }
    m_name = name;
    m_category = category;
    QDialog::accept();
}

} // namespace ka
