// The sealed shrink template's two file lists: the bag presets and the shrink substrates. Each list
// entry keeps the path of the file it shows, so entries found in subfolders open and delete their
// own files.

#include "templates/SealedShrinkTemplate.h"

#include "common/AppGlobals.h"
#include "dialogs/prompt/Prompt.h"
#include "dialogs/SaveAs.h"
#include "formats/io/FileNameEscapes.h"
#include "model/core/Exception.h"
#include "model/SingleObjectFile.h"
#include "templates/ShrinkSubstrateEditor.h"

#include "ui_SealedShrinkTemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace ka {

namespace {

const char* const kLastSubstrateKey = "ShrinkSubstrate/lastSelected";
const char* const kDefaultSubstrateName = "Default Substrate";
constexpr int kPresetVersion = 4;

QString LastSelectedSubstrate()
{
    const QSettings* settings = AppGlobals::Settings();
    return settings ? settings->value(QLatin1String(kLastSubstrateKey)).toString() : QString();
}

void SetLastSelectedSubstrate(const QString& encodedName)
{
    if (QSettings* settings = AppGlobals::Settings())
        settings->setValue(QLatin1String(kLastSubstrateKey), encodedName);
}

} // namespace

QString SealedShrinkTemplate::PresetPath(const QString& name) const
{
    if (name.isEmpty())
        return QString();
    return m_bagFolder + QLatin1Char('/') + EncodeFileNameCharacters(name) + QStringLiteral(".sb");
}

QString SealedShrinkTemplate::PresetNameFromPath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    return DecodeHexEscapes(QFileInfo(path).completeBaseName());
}

void SealedShrinkTemplate::RefreshBagList()
{
    const bool updating = m_updatingControls;
    m_updatingControls = true;
    ui->bagCombo->clear();
    const QString custom = tr("Custom");
    ui->bagCombo->addItem(custom, PresetPath(custom));
    for (const NamedFile& file : CollectFilesBySuffix(m_bagFolder, {QStringLiteral("sb")}))
        ui->bagCombo->addItem(file.name, file.path);
    m_updatingControls = updating;
}

void SealedShrinkTemplate::on_saveBagButton_clicked()
{
    SaveAs dialog(QString(), QString(), QStringList(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.Name();
    if (name.trimmed().isEmpty()) {
        Prompt::Warning(this, tr("Template Name Error"), tr("Please specify a valid name for the template."));
        return;
    }
    const QString path = PresetPath(name);
    if (QFileInfo::exists(path) &&
        Prompt::Warning(this, tr("Duplicate Name"), tr("Template already exists.  Overwrite?"),
                        PromptButton::Save | PromptButton::Discard) != PromptButton::Save)
        return;
    try {
        SaveSingleObject(path, m_params, {}, kPresetVersion);
    } catch (const Exception& e) {
        Prompt::Warning(this, tr("Template Save Error"), e.Message());
        return;
    }
    m_updatingControls = true;
    int index = ui->bagCombo->findData(path);
    if (index < 0) {
        ui->bagCombo->addItem(name, path);
        index = ui->bagCombo->count() - 1;
    }
    ui->bagCombo->setCurrentIndex(index);
    ui->deleteBagButton->setEnabled(index > 0);
    m_updatingControls = false;
}

void SealedShrinkTemplate::on_deleteBagButton_clicked()
{
    const int index = ui->bagCombo->currentIndex();
    if (index <= 0)
        return;
    QFile::remove(ui->bagCombo->itemData(index).toString());
    m_updatingControls = true;
    ui->bagCombo->removeItem(index);
    ui->bagCombo->setCurrentIndex(0);
    ui->deleteBagButton->setEnabled(false);
    m_updatingControls = false;
}

void SealedShrinkTemplate::RefreshSubstrateList()
{
    const QString last = DecodeHexEscapes(LastSelectedSubstrate());
    QVector<NamedFile> files = CollectFilesBySuffix(m_substrateFolder, {QStringLiteral("sss")});
    if (files.isEmpty()) {
        const QString name = QLatin1String(kDefaultSubstrateName);
        const QString path =
            m_substrateFolder + QLatin1Char('/') + EncodeFileNameCharacters(name) + QStringLiteral(".sss");
        try {
            SaveSingleObject(path, ShrinkSubstrate(), {}, kPresetVersion);
            files.append({name, path});
        } catch (const Exception& e) {
            Prompt::Warning(this, tr("Shrink Substrate Write Error"), e.Message());
        }
    }
    ui->substrateCombo->clear();
    for (const NamedFile& file : qAsConst(files))
        ui->substrateCombo->addItem(file.name, file.path);
    const int found = last.isEmpty() ? -1 : ui->substrateCombo->findText(last, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ui->substrateCombo->setCurrentIndex(found >= 0 ? found : 0);
}

QString SealedShrinkTemplate::SelectedSubstratePath() const
{
    return ui->substrateCombo->currentData().toString();
}

void SealedShrinkTemplate::EditSubstrate(bool allowSave)
{
    const QString path = SelectedSubstratePath();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        Prompt::Warning(this, tr("Shrink Substrate Load Error"),
                        tr("Error: Selected shrink substrate file does not appear to exist on disk."));
        ui->substrateCombo->setCurrentIndex(0);
        return;
    }
    ShrinkSubstrate substrate;
    try {
        LoadSingleObject(path, substrate);
    } catch (const Exception& e) {
        Prompt::Warning(this, tr("Shrink Substrate Load Error"), e.Message());
        return;
    }
    // Edit saves where the substrate is; New starts from it but saves in the substrate folder.
    ShrinkSubstrateEditor editor(&substrate, ui->substrateCombo->currentText(), allowSave,
                                 allowSave ? QFileInfo(path).absolutePath() : m_substrateFolder);
    if (editor.exec() != QDialog::Accepted)
        return;
    SetLastSelectedSubstrate(EncodeFileNameCharacters(editor.Name()));
    RefreshSubstrateList();
}

void SealedShrinkTemplate::on_newSubButton_clicked()
{
    EditSubstrate(false);
}

void SealedShrinkTemplate::on_editSubButton_clicked()
{
    EditSubstrate(true);
}

void SealedShrinkTemplate::on_deleteSubButton_clicked()
{
    if (ui->substrateCombo->currentText() == QLatin1String(kDefaultSubstrateName)) {
        Prompt::Warning(this, tr("Substrate Deletion Error"), tr("You cannot delete the default substrate"));
        return;
    }
    const QString path = SelectedSubstratePath();
    if (!path.isEmpty())
        QFile::remove(path);
    RefreshSubstrateList();
}

ShrinkSubstrate SealedShrinkTemplate::LoadSelectedSubstrate()
{
    const QString path = SelectedSubstratePath();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        Prompt::Warning(this, tr("Shrink Substrate Load Error"),
                        tr("Error: Selected shrink substrate file does not appear to exist on disk."));
        ui->substrateCombo->setCurrentIndex(0);
        return ShrinkSubstrate();
    }
    SetLastSelectedSubstrate(EncodeFileNameCharacters(ui->substrateCombo->currentText()));
    ShrinkSubstrate substrate;
    try {
        LoadSingleObject(path, substrate);
    } catch (const Exception& e) {
        Prompt::Warning(this, tr("Shrink Substrate Load Error"), e.Message());
        return ShrinkSubstrate();
    }
    return substrate;
}

} // namespace ka
