#include "lighting/editors/BackgroundSelector.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/SaveAsNoCat.h"
#include "dialogs/prompt/Prompt.h"
#include "lighting/editors/BackgroundEditor.h"
#include "lighting/editors/DynamicBackgroundApply.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "scene/DynamicBackground.h"

#include "ui_BackgroundSelector.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPixmap>
#include <QUndoStack>

namespace ka {

BackgroundSelector::BackgroundSelector(const QSharedPointer<Document>& document, const QRect& viewRect,
                                       QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::backgroundSelectorClass>()), m_document(document),
      m_folder(SharedDataFolder() + QStringLiteral("/Backgrounds")), m_viewRect(viewRect)
{
    ui->setupUi(this);
    PrepareDialogWindow(this);
    QDir().mkpath(m_folder);
    m_placeholder = QImage(120, 70, QImage::Format_ARGB32);
    m_placeholder.fill(qRgba(255, 255, 255, 0));
    RefreshList();
    connect(ui->backgroundListWidget, &QListWidget::itemSelectionChanged, this,
            &BackgroundSelector::listItemSelectionChanged);
    UpdateButtons();
    UpdatePreview();
}

BackgroundSelector::~BackgroundSelector() = default;

QString BackgroundSelector::SelectedName() const
{
    const QList<QListWidgetItem*> selected = ui->backgroundListWidget->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

QString BackgroundSelector::PathOf(const QString& name) const
{
    return m_folder + QLatin1Char('/') + name + QStringLiteral(".bkg");
}

void BackgroundSelector::ScanFolder()
{
    const QFileInfoList entries =
        QDir(m_folder).entryInfoList({QStringLiteral("*.bkg")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries)
        if (entry.suffix() == QLatin1String("bkg"))
            m_files.append(entry);
}

void BackgroundSelector::RefreshList()
{
    const QString remembered = SelectedName();
    m_files.clear();
    ScanFolder();
    QListWidget* list = ui->backgroundListWidget;
    list->clear();
    for (const QFileInfo& file : m_files)
        list->addItem(file.baseName());
    int row = 0;
    if (!remembered.isEmpty()) {
        const QList<QListWidgetItem*> found = list->findItems(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!found.isEmpty())
            row = list->row(found.first());
    }
    if (!m_files.isEmpty())
        list->setCurrentRow(row);
}

void BackgroundSelector::UpdateButtons()
{
    const bool selected = !ui->backgroundListWidget->selectedItems().isEmpty();
    for (QWidget* button : {static_cast<QWidget*>(ui->editButton), static_cast<QWidget*>(ui->deleteButton),
                            static_cast<QWidget*>(ui->renameButton), static_cast<QWidget*>(ui->applyButton)})
        button->setEnabled(selected);
    ui->newButton->setEnabled(true);
}

void BackgroundSelector::UpdatePreview()
{
    const QString name = SelectedName();
    ui->previewLabel->setPixmap(QPixmap::fromImage(m_placeholder));
    if (name.isEmpty()) {
        ui->previewLabel->setText(tr("No Preview"));
        return;
    }
    DynamicBackground record;
    try {
        LoadSingleObject(PathOf(name), record);
    } catch (const Exception& error) {
        ui->previewLabel->setText(tr("No Preview"));
        Prompt::Warning(this, tr("Dynamic Background Selector"),
                        tr("The dynamic background %1 could not be read.\n\n%2")
                            .arg(QDir::toNativeSeparators(PathOf(name)), error.Message()));
        return;
    }
    if (record.haspreview && !record.preview.isNull())
        ui->previewLabel->setPixmap(QPixmap::fromImage(record.preview));
    else
        ui->previewLabel->setText(tr("No Preview"));
}

void BackgroundSelector::listItemSelectionChanged()
{
    UpdateButtons();
    UpdatePreview();
}

void BackgroundSelector::RunEditor(const QString& path, bool isNew)
{
    BackgroundEditor editor(m_document, path, isNew, m_viewRect, this);
    if (Prompt::Exec(editor) == QDialog::Accepted)
        RefreshList();
    UpdateButtons();
    UpdatePreview();
}

void BackgroundSelector::on_newButton_clicked()
{
    RunEditor(QString(), true);
}

void BackgroundSelector::on_editButton_clicked()
{
    const QString name = SelectedName();
    if (!name.isEmpty())
        RunEditor(PathOf(name), false);
}

void BackgroundSelector::on_deleteButton_clicked()
{
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    const QString path = PathOf(name);
    // A deleted background cannot be brought back, so one click must not lose it.
    if (Prompt::Warning(this, tr("File Deletion Warning"),
                        tr("Do you really want to delete the dynamic background %1?").arg(name),
                        PromptButton::Yes | PromptButton::No, PromptButton::No)
        != PromptButton::Yes)
        return;
    QFile::remove(path);
    if (QFileInfo::exists(path))
        Prompt::Warning(this, tr("File Deletion Warning"), tr("Error: Failed to delete the file %1.").arg(path));
    RefreshList();
    UpdateButtons();
    UpdatePreview();
}

void BackgroundSelector::on_renameButton_clicked()
{
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    QString newName;
    if (!SaveAsNoCat::AskFileName(this, name, &newName))
        return;
    const QString oldPath = PathOf(name);
    const QString newPath = PathOf(newName);
    if (newPath != oldPath && QFileInfo::exists(newPath)) {
        // The rename would fail against it, and the file found there would pass for success.
        Prompt::Warning(this, tr("File Rename Warning"),
                        tr("A dynamic background called %1 already exists; the file %2 was not renamed.")
                            .arg(newName, oldPath));
    } else if (newPath != oldPath && (!QFile::rename(oldPath, newPath) || !QFileInfo::exists(newPath))) {
        Prompt::Warning(this, tr("File Rename Warning"), tr("Error: Failed to rename the file %1.").arg(oldPath));
    }
    RefreshList();
    UpdateButtons();
    UpdatePreview();
}

void BackgroundSelector::on_applyButton_clicked()
{
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    const QString path = PathOf(name);
    if (QFileInfo::exists(path)) {
        DynamicBackground record;
        try {
            LoadSingleObject(path, record);
        } catch (const Exception& error) {
            // Nothing is applied, and the dialog stays open for another choice.
            Prompt::Warning(this, tr("Apply Dynamic Background"),
                            tr("The dynamic background %1 could not be read.\n\n%2")
                                .arg(QDir::toNativeSeparators(path), error.Message()));
            return;
        }
        if (QUndoStack* stack = AppGlobals::UndoStack())
            PushDynamicBackground(*stack, m_document, record, name,
                                  QSize(m_viewRect.right() - m_viewRect.left() + 1,
                                        m_viewRect.bottom() - m_viewRect.top() + 1));
    }
    accept();
}

} // namespace ka
