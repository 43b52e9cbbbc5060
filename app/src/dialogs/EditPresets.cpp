#include "dialogs/EditPresets.h"

#include "common/SharedDataFolder.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/prompt/Prompt.h"
#include "formats/io/FileNameEscapes.h"

#include "ui_EditPresets.h"

#include <QDir>
#include <QFile>

namespace ka {

EditPresets::EditPresets(const QStringList& names, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui_editPresetsClass>())
    , m_names(names)
    , m_folder(PresetFolder())
{
    ui->setupUi(this);
    PrepareDialogWindow(this);
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::close);
    QDir().mkpath(m_folder);
    ui->presetListWidget->addItems(m_names);
    connect(ui->presetListWidget, &QListWidget::itemSelectionChanged, this, &EditPresets::presetListSelectionChanged);
}

EditPresets::~EditPresets() = default;

QString EditPresets::PresetFolder()
{
    return SharedDataFolder() + QStringLiteral("/CameraPresets");
}

QString EditPresets::PresetPath(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + EncodeFileNameCharacters(name) + QStringLiteral(".icp");
}

void EditPresets::presetListSelectionChanged()
{
    ui->deleteButton->setEnabled(!ui->presetListWidget->selectedItems().isEmpty());
}

void EditPresets::on_deleteButton_clicked()
{
    const QList<QListWidgetItem*> selected = ui->presetListWidget->selectedItems();
    if (selected.isEmpty())
        return;
    if (Prompt::Warning(this, tr("Camera Preset Deletion Warning"),
                        tr("Are you sure you want to delete the selected camera presets?"),
                        PromptButton::Yes | PromptButton::No, PromptButton::No) == PromptButton::No)
        return;
    for (int i = selected.size() - 1; i >= 0; --i) {
        const QString path = PresetPath(m_folder, selected[i]->text());
        if (QFile::exists(path))
            QFile::remove(path);
        delete selected[i];
    }
}

} // namespace ka
