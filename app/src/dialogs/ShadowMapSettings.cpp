#include "dialogs/ShadowMapSettings.h"

#include "ui_ShadowMapSettings.h"

#include "common/LibraryItemName.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/prompt/Prompt.h"
#include "scene/ShadowMapOwner.h"

#include <QIcon>
#include <QListWidgetItem>

namespace ka {

namespace {
const char* const kLightPicture = ":/resource/light.png";
}

ShadowMapSettings::ShadowMapSettings(QSharedPointer<ShadowMapOwner> document, ShadowMap* map, bool readOnly,
                                     QWidget* parent, NameRequest askName)
    : QDialog(parent)
    , form(std::make_unique<Ui::shadowMapSettingsClass>())
    , document(std::move(document))
    , map(map)
    , readOnly(readOnly)
    , askName(std::move(askName))
{
    form->setupUi(this);
    PrepareDialogWindow(this);
    if (this->document && !readOnly)
        documentOnOpen = this->document->ShadowMap();
    if (map)
        lights = map->lights;
    UpdateSaveButtons();
    FillList();
    connect(form->lightListWidget, &QListWidget::itemSelectionChanged, this,
            &ShadowMapSettings::lightSelectionChanged);
}

ShadowMapSettings::~ShadowMapSettings() = default;

void ShadowMapSettings::FillList()
{
    form->lightListWidget->clear();
    const QIcon picture{QString::fromLatin1(kLightPicture)};
    for (const ShadowLight& light : qAsConst(lights))
        form->lightListWidget->addItem(new QListWidgetItem(picture, light.name));
    if (!lights.isEmpty())
        form->lightListWidget->setCurrentRow(0);
    lightSelectionChanged();
}

int ShadowMapSettings::SelectedRow() const
{
    const QList<QListWidgetItem*> selected = form->lightListWidget->selectedItems();
    if (selected.isEmpty())
        return -1;
    const int row = form->lightListWidget->row(selected.first());
    return row < lights.size() ? row : -1;
}

void ShadowMapSettings::lightSelectionChanged()
{
    if (updating)
        return;
    const int row = SelectedRow();
    if (row < 0) {
        form->lightSettingsGroup->setEnabled(false);
        return;
    }
    // Showing a light is no edit: the controls are set without their slots storing or previewing.
    const ShadowLight& light = lights[row];
    updating = true;
    form->lightNameLineEdit->setText(light.name);
    form->vertPosSlider->setValue(light.vertPos);
    form->vertPosSpinBox->setValue(light.vertPos);
    form->horizPosSlider->setValue(light.horizPos);
    form->horizPosSpinBox->setValue(light.horizPos);
    form->opacitySlider->setValue(light.opacity);
    form->opacitySpinBox->setValue(light.opacity);
    form->softnessSlider->setValue(light.softness);
    form->softnessSpinBox->setValue(light.softness);
    form->fadeSlider->setValue(light.fade);
    form->fadeSpinBox->setValue(light.fade);
    updating = false;
    form->lightSettingsGroup->setEnabled(true);
}

void ShadowMapSettings::ValueChanged(qint32 ShadowLight::*field, int value, QSlider* slider, QSpinBox* spinBox)
{
    if (updating)
        return;
    const int row = SelectedRow();
    if (row < 0)
        return;
    lights[row].*field = value;
    updating = true;
    slider->setValue(value);
    spinBox->setValue(value);
    updating = false;
    if (readOnly || !document)
        return;
    ShadowMap shown = document->ShadowMap();
    if (row < shown.lights.size()) {
        shown.lights[row].*field = value;
        document->SetShadowMap(shown);
        documentChanged = true;
    }
}

void ShadowMapSettings::on_vertPosSlider_valueChanged(int value)
{
    ValueChanged(&ShadowLight::vertPos, value, form->vertPosSlider, form->vertPosSpinBox);
}

void ShadowMapSettings::on_horizPosSlider_valueChanged(int value)
{
    ValueChanged(&ShadowLight::horizPos, value, form->horizPosSlider, form->horizPosSpinBox);
}

void ShadowMapSettings::on_opacitySlider_valueChanged(int value)
{
    ValueChanged(&ShadowLight::opacity, value, form->opacitySlider, form->opacitySpinBox);
}

void ShadowMapSettings::on_softnessSlider_valueChanged(int value)
{
    ValueChanged(&ShadowLight::softness, value, form->softnessSlider, form->softnessSpinBox);
}

void ShadowMapSettings::on_fadeSlider_valueChanged(int value)
{
    ValueChanged(&ShadowLight::fade, value, form->fadeSlider, form->fadeSpinBox);
}

void ShadowMapSettings::on_vertPosSpinBox_valueChanged(int value)
{
    ValueChanged(&ShadowLight::vertPos, value, form->vertPosSlider, form->vertPosSpinBox);
}

void ShadowMapSettings::on_horizPosSpinBox_valueChanged(int value)
{
    ValueChanged(&ShadowLight::horizPos, value, form->horizPosSlider, form->horizPosSpinBox);
}

void ShadowMapSettings::on_opacitySpinBox_valueChanged(int value)
{
    ValueChanged(&ShadowLight::opacity, value, form->opacitySlider, form->opacitySpinBox);
}

void ShadowMapSettings::on_softnessSpinBox_valueChanged(int value)
{
    ValueChanged(&ShadowLight::softness, value, form->softnessSlider, form->softnessSpinBox);
}

void ShadowMapSettings::on_fadeSpinBox_valueChanged(int value)
{
    ValueChanged(&ShadowLight::fade, value, form->fadeSlider, form->fadeSpinBox);
}

void ShadowMapSettings::PreviewLights()
{
    if (readOnly || !document)
        return;
    ShadowMap shown = document->ShadowMap();
    shown.lights = lights;
    document->SetShadowMap(shown);
    documentChanged = true;
}

void ShadowMapSettings::UpdateSaveButtons()
{
    const bool haveLights = !lights.isEmpty();
    form->saveButton->setEnabled(haveLights && !readOnly && map);
    form->saveAsButton->setEnabled(haveLights && map && askName);
}

void ShadowMapSettings::on_addLightButton_clicked()
{
    if (updating)
        return;
    lights.append(ShadowLight());
    PreviewLights();
    FillList();
    form->lightListWidget->setCurrentRow(lights.size() - 1);
    UpdateSaveButtons();
}

void ShadowMapSettings::on_deleteLightButton_clicked()
{
    if (updating)
        return;
    const int row = SelectedRow();
    if (row < 0)
        return;
    lights.removeAt(row);
    PreviewLights();
    FillList();
    UpdateSaveButtons();
}

void ShadowMapSettings::on_saveButton_clicked()
{
    if (updating || readOnly || !map)
        return;
    map->lights = lights;
    accept();
}

void ShadowMapSettings::on_saveAsButton_clicked()
{
    if (updating || !map || !askName)
        return;
    QString proposed = map->name == QLatin1String("Default Map") ? tr("New Shadow Map") : map->name;
    QString name;
    for (;;) {
        if (!askName(this, proposed, &name))
            return;
        // The name becomes the file name in the library folder.
        if (IsSafeLibraryItemName(name))
            break;
        Prompt::Critical(this, tr("Shape Name Error"), tr("Please specify a valid name for the file."));
        proposed = name;
    }
    map->lights = lights;
    map->name = name;
    accept();
}

void ShadowMapSettings::on_lightNameLineEdit_editingFinished()
{
    if (updating)
        return;
    const int row = SelectedRow();
    if (row < 0)
        return;
    updating = true;
    lights[row].name = form->lightNameLineEdit->text();
    form->lightListWidget->item(row)->setText(lights[row].name);
    updating = false;
}

void ShadowMapSettings::reject()
{
    // Cancel takes back the preview too: the document shows what it showed before.
    if (documentChanged && document) {
        document->SetShadowMap(documentOnOpen);
        documentChanged = false;
    }
    QDialog::reject();
}

} // namespace ka
