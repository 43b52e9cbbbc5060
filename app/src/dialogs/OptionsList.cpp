#include "dialogs/OptionsList.h"

#include "ui_OptionsList.h"

#include "dialogs/DialogWindow.h"

#include <QBrush>
#include <QListWidgetItem>

namespace ka {

OptionsList::OptionsList(const QString& title, const QString& text, QVector<OptionsListItem>* items,
                         QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui_OptionsList>()), m_items(items)
{
    m_ui->setupUi(this);
    PrepareDialogWindow(this);
    setWindowTitle(title);
    m_ui->optionDeciptionLabel->setText(text);
    for (const OptionsListItem& row : *m_items) {
        auto* item = new QListWidgetItem(row.text);
        if (row.heading) {
            item->setForeground(QBrush(Qt::white));
            item->setBackground(QBrush(Qt::black));
        }
        // Headings and plain rows get no check box (list items are user-checkable by default).
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        if (row.checkable) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(row.checked ? Qt::Checked : Qt::Unchecked);
            item->setText(QStringLiteral("  ") + row.text);
        }
        m_ui->optionListWidget->addItem(item);
    }
    connect(m_ui->optionListWidget, &QListWidget::itemChanged, this, &OptionsList::userItemChanged);
}

OptionsList::~OptionsList() = default;

void OptionsList::accept()
{
    QDialog::accept();
}

void OptionsList::userItemChanged(QListWidgetItem* item)
{
    const int row = m_ui->optionListWidget->row(item);
    if (row >= 0 && row < m_items->size())
        (*m_items)[row].checked = item->checkState() == Qt::Checked;
}

void OptionsList::CheckAll(bool checked)
{
    for (int i = 0; i < m_items->size() && i < m_ui->optionListWidget->count(); ++i) {
        if (m_items->at(i).checkable)
            m_ui->optionListWidget->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

void OptionsList::on_selectAllButton_clicked()
{
    CheckAll(true);
}

void OptionsList::on_deselectAllButton_clicked()
{
    CheckAll(false);
}

} // namespace ka
