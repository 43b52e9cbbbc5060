#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class Ui_editPresetsClass;

namespace ka {

/// \brief "Edit Presets": lists camera preset names and deletes the preset files of the chosen
/// ones. The caller reloads its presets afterwards.
class EditPresets : public QDialog
{
    Q_OBJECT
public:
    EditPresets(const QStringList& names, QWidget* parent);
    ~EditPresets() override;

    /// The camera preset folder of the shared data folder.
    static QString PresetFolder();
    /// The file of the preset of that name in the folder (the name escaped as a file name).
    static QString PresetPath(const QString& folder, const QString& name);

private Q_SLOTS:
    void on_deleteButton_clicked();
    void presetListSelectionChanged();

private:
    std::unique_ptr<Ui_editPresetsClass> ui;
    QStringList m_names;
    QString m_folder;
};

} // namespace ka
