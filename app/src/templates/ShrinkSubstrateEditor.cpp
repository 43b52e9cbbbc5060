#include "templates/ShrinkSubstrateEditor.h"

#include "dialogs/DialogWindow.h"
#include "dialogs/prompt/Prompt.h"
#include "dialogs/SaveAs.h"
#include "formats/io/FileNameEscapes.h"
#include "model/core/Exception.h"
#include "model/SingleObjectFile.h"
#include "shrink/ShrinkSubstrate.h"

#include "ui_ShrinkSubstrateEditor.h"

#include <QFileInfo>

namespace ka {

ShrinkSubstrateEditor::ShrinkSubstrateEditor(ShrinkSubstrate* substrate, const QString& name, bool allowSave,
                                             const QString& folder)
    : QDialog(nullptr)
    , ui(std::make_unique<Ui::shrinkSubstrateClass>())
    , m_substrate(substrate)
    , m_allowSave(allowSave)
    , m_name(name)
    , m_substrateFolder(folder.isEmpty() ? ShrinkSubstrate::Folder() : folder)
{
    ui->setupUi(this);
    PrepareDialogWindow(this);
    ui->saveButton->setEnabled(m_allowSave);
    ui->horizontalShrinkSpin->setValue(double(m_substrate->horizShrink));
    ui->verticalShrinkSpin->setValue(double(m_substrate->vertShrink));
    ui->tensionSlider->setValue(int(m_substrate->horizTension * 200.0f));
}

ShrinkSubstrateEditor::~ShrinkSubstrateEditor() = default;

QString ShrinkSubstrateEditor::SubstratePath(const QString& name) const
{
    return m_substrateFolder + QLatin1Char('/') + EncodeFileNameCharacters(name) + QStringLiteral(".sss");
}

bool ShrinkSubstrateEditor::WriteSubstrate(const QString& name, bool ask)
{
    const QString title = tr("Shrink Substrate Write Error");
    // A substrate without a name would be the hidden file ".sss", which no list shows.
    if (name.trimmed().isEmpty()) {
        Prompt::Warning(this, tr("Substrate Name Error"), tr("Please specify a valid name for the substrate."));
        return false;
    }
    const QString path = SubstratePath(name);
    if (ask && QFileInfo::exists(path)) {
        const auto answer = Prompt::Warning(
            this, tr("Substrate Overwrite warning"),
            tr("A substrate with the name %1 already exists.\n\nAre you sure you want to overwrite?").arg(name),
            PromptButton::Yes | PromptButton::No, PromptButton::No);
        if (answer == PromptButton::No)
            return false;
    }
    const float tension = float(ui->tensionSlider->value()) / 200.0f;
    const ShrinkSubstrate record(float(ui->horizontalShrinkSpin->value()), float(ui->verticalShrinkSpin->value()),
                                 tension, 1.0f - tension);
    try {
        SaveSingleObject(path, record, {}, 4);
    } catch (const Exception&) {
        Prompt::Warning(this, title, tr("Failed to write %1.").arg(path));
        return false;
    }
    if (!QFileInfo(path).isFile()) {
        Prompt::Warning(this, title, tr("Failed to write %1.").arg(path));
        return false;
    }
    *m_substrate = record;
    m_name = name;
    return true;
}

void ShrinkSubstrateEditor::on_saveButton_clicked()
{
    if (WriteSubstrate(m_name, false))
        accept();
}

void ShrinkSubstrateEditor::on_saveAsButton_clicked()
{
    if (m_name.isEmpty())
        m_name = QStringLiteral("Default Substrate");
    SaveAs dialog(m_name, QString(), QStringList(), this);
    dialog.CategoryBox()->hide();
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (WriteSubstrate(dialog.Name(), true))
        accept();
}

void ShrinkSubstrateEditor::on_horizontalShrinkSlider_valueChanged(int value)
{
    if (ui->horizontalShrinkSpin->value() != value / 10.0)
        ui->horizontalShrinkSpin->setValue(value / 10.0);
}

void ShrinkSubstrateEditor::on_verticalShrinkSlider_valueChanged(int value)
{
    if (ui->verticalShrinkSpin->value() != value / 10.0)
        ui->verticalShrinkSpin->setValue(value / 10.0);
}

void ShrinkSubstrateEditor::on_horizontalShrinkSpin_valueChanged(double value)
{
    // One decimal: the product is a whole number but for binary rounding, which must not truncate it.
    const int slider = int(value * 10.0 + 1e-6);
    if (ui->horizontalShrinkSlider->value() != slider)
        ui->horizontalShrinkSlider->setValue(slider);
}

void ShrinkSubstrateEditor::on_verticalShrinkSpin_valueChanged(double value)
{
    // One decimal: the product is a whole number but for binary rounding, which must not truncate it.
    const int slider = int(value * 10.0 + 1e-6);
    if (ui->verticalShrinkSlider->value() != slider)
        ui->verticalShrinkSlider->setValue(slider);
}

} // namespace ka
