#pragma once

#include "dialogs/OptionsListItem.h"

#include <QDialog>
#include <QVector>

#include <memory>

class QListWidgetItem;
class Ui_OptionsList;

namespace ka {

/// \brief The program's dialog for ticking some entries of a list (PDF layers, camera presets,
/// meshes to merge...).
///
/// It edits the caller's rows in place while it is open, so a caller acts on them only when the
/// dialog was accepted; the rows must outlive the dialog.
class OptionsList : public QDialog
{
    Q_OBJECT
public:
    OptionsList(const QString& title, const QString& text, QVector<OptionsListItem>* items, QWidget* parent);
    ~OptionsList() override;

    const Ui_OptionsList& Form() const { return *m_ui; }

private Q_SLOTS:
    void accept() override;
    void userItemChanged(QListWidgetItem* item);
    void on_selectAllButton_clicked();
    void on_deselectAllButton_clicked();

private:
    void CheckAll(bool checked);

    std::unique_ptr<Ui_OptionsList> m_ui;
    QVector<OptionsListItem>* m_items;
};

} // namespace ka
