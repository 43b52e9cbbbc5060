// The sealed shrink template's two file lists: the bag presets (each entry keeps the path of the
// file it shows) and the shrink substrates, which it shares with the shrink sleeve template.

#include "templates/SealedShrinkTemplate.h"

#include "dialogs/prompt/Prompt.h"
#include "dialogs/SaveAs.h"
#include "formats/io/FileNameEscapes.h"
#include "model/core/Exception.h"
#include "model/SingleObjectFile.h"
#include "templates/ShrinkSubstrateList.h"

#include "ui_SealedShrinkTemplate.h"

#include <QFile>
#include <QFileInfo>

namespace ka {

namespace {

constexpr int kPresetVersion = 4;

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
                        PromptButton::Save | PromptButton::Discard, PromptButton::Discard) != PromptButton::Save)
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
    m_substrates->Populate();
}

QString SealedShrinkTemplate::SelectedSubstratePath() const
{
    return m_substrates->SelectedPath();
}

void SealedShrinkTemplate::on_newSubButton_clicked()
{
    m_substrates->EditSelected(false);
}

void SealedShrinkTemplate::on_editSubButton_clicked()
{
    m_substrates->EditSelected(true);
}

void SealedShrinkTemplate::on_deleteSubButton_clicked()
{
    m_substrates->DeleteSelected();
}

ShrinkSubstrate SealedShrinkTemplate::LoadSelectedSubstrate()
{
    ShrinkSubstrate substrate;
    m_substrates->LoadSelected(substrate);
    return substrate;
}

} // namespace ka
