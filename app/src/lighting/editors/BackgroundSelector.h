#pragma once

#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QRect>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <memory>

namespace Ui {
class backgroundSelectorClass;
}

namespace ka {

class Document;

/// \brief "Dynamic Background Selector": the library of dynamic backgrounds (".bkg" files in the
/// backgrounds folder) with a preview of each; makes and edits them in the background editor,
/// deletes and renames them, and applies one to the project as one undo step.
class BackgroundSelector : public QDialog
{
    Q_OBJECT
public:
    /// viewRect is the real-time view's rectangle at (0, 0): the zoom is fitted to its shape.
    BackgroundSelector(const QSharedPointer<Document>& document, const QRect& viewRect, QWidget* parent = nullptr);
    ~BackgroundSelector() override;

    const QVector<QFileInfo>& Files() const { return m_files; }
    QString Folder() const { return m_folder; }

private Q_SLOTS:
    void on_newButton_clicked();
    void on_editButton_clicked();
    void on_deleteButton_clicked();
    void on_renameButton_clicked();
    void on_applyButton_clicked();
    void listItemSelectionChanged();

private:
    void RefreshList();
    void ScanFolder();
    void UpdateButtons();
    void UpdatePreview();
    /// The name of the selected background; empty when none is selected.
    QString SelectedName() const;
    QString PathOf(const QString& name) const;
    void RunEditor(const QString& path, bool isNew);

    std::unique_ptr<Ui::backgroundSelectorClass> ui;
    QSharedPointer<Document> m_document;
    QVector<QFileInfo> m_files;
    QString m_folder;
    QRect m_viewRect;
    QImage m_placeholder;
};

} // namespace ka
