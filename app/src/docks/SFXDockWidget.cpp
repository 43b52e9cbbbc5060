#include "docks/SFXDockWidget.h"

#include "common/AppGlobals.h"
#include "common/LibraryItemName.h"
#include "dialogs/SaveAsNoCat.h"
#include "dialogs/ShadowMapSettings.h"
#include "dialogs/prompt/Prompt.h"
#include "docks/DocumentShadowMapOwner.h"
#include "document/commands/AdjustBrightness.h"
#include "document/commands/AdjustContrast.h"
#include "document/commands/AdjustDiffuseBrightness.h"
#include "document/commands/AdjustFlexiInterpolation.h"
#include "document/commands/AdjustHue.h"
#include "document/commands/AdjustSaturation.h"
#include "document/commands/ChangeRearSealDirection.h"
#include "document/commands/EnableAmbientOcclusion.h"
#include "document/commands/EnableFloorReflections.h"
#include "document/commands/EnableShadowLights.h"
#include "document/commands/SetAmbientOcclusionOpacity.h"
#include "document/commands/SetFloorReflectionDepth.h"
#include "document/commands/SetFloorReflectionOffset.h"
#include "document/commands/SetFloorReflectionOpacity.h"
#include "document/commands/SetNodeModifier.h"
#include "document/commands/SetShadowLights.h"
#include "materials/editors/FresnelLensEditor.h"
#include "materials/editors/PatternEditor.h"
#include "model/core/Exception.h"
#include "scene/ShadowMapFile.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QUndoStack>

#include <cmath>

namespace ka {

namespace {

// The shadow map editor takes a name for Save As through the program's name dialog, which refuses
// names that would leave the library folder.
bool AskShadowMapName(QWidget* parent, const QString& proposed, QString* name)
{
    return SaveAsNoCat::AskFileName(parent, proposed, name);
}

int NearestPosition(float exact, int minimum, int maximum)
{
    if (!std::isfinite(exact))
        return qBound(minimum, 0, maximum);
    return qBound(minimum, int(std::lround(exact)), maximum);
}

int FillPosition(float interpolation)
{
    return NearestPosition(interpolation * 100.0f, 0, 100);
}

// The rear seal types a "Left" choice turns a seal into; the document pairs each with a "Right" type
// (1/7, 3/4, 5/6, 8/2).
bool IsLeftSeal(int type)
{
    return type == 2 || type == 4 || type == 6 || type == 7;
}

} // namespace

SFXDockWidget::SFXDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent,
                             Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags)
{
    setupUi(this);
    // The form sets the groups' checked states before their contents exist.
    for (CollapsibleGroupBox* group : findChildren<CollapsibleGroupBox*>())
        group->UpdateCollapsed();
    SetDocument(document);
    liquidGroup->hide();
    SetUpShadowMaps();
}

void SFXDockWidget::Push(QUndoCommand* command)
{
    QUndoStack* stack = AppGlobals::UndoStack();
    if (!stack || !m_document) {
        delete command;
        return;
    }
    // The stack's step marks the project modified, and its undo back to the saved state clears it.
    stack->push(command);
}

void SFXDockWidget::SetDocument(const QSharedPointer<Document>& document)
{
    if (m_document)
        disconnect(m_document.data(), nullptr, this, nullptr);
    m_document = document;
    m_selectedModelId = m_selectedNodeId = m_rearSealLabelId = 0;
    if (!m_document)
        return;
    Document* doc = m_document.data();
    connect(doc, &Document::selectionChanged, this, &SFXDockWidget::updateSelection);
    connect(doc, &Document::modifierChanged, this, &SFXDockWidget::ModifierChanged);
    connect(doc, &Document::updateControls, this, &SFXDockWidget::updateControls);
    connect(doc, &Document::aiConnectionStatus, this, &SFXDockWidget::aiConnectionStatusChanged);
    connect(doc, &Document::floorReflectionsChanged, this, &SFXDockWidget::floorReflectionsChanged);
    connect(doc, &Document::unitsUpdated, this, &SFXDockWidget::floorReflectionsChanged);
    connect(doc, &Document::ambientOcclusionChanged, this, &SFXDockWidget::ambientOcclusionChanged);
    m_shadowLightsConnection =
        connect(doc, &Document::shadowLightsChanged, this, &SFXDockWidget::ShadowLightsChanged);
    connect(doc, &Document::flexibilityChanged, this, &SFXDockWidget::FlexibilityChanged);
    connect(doc, &Document::labelMaterialChanged, this, &SFXDockWidget::RearSealChanged);
    connect(doc, &Document::diffuseBrightnessChanged, this, &SFXDockWidget::DiffuseBrightnessChanged);
    connect(doc, &Document::brightnessChanged, this, &SFXDockWidget::BrightnessChanged);
    connect(doc, &Document::contrastChanged, this, &SFXDockWidget::ContrastChanged);
    connect(doc, &Document::saturationChanged, this, &SFXDockWidget::SaturationChanged);
    connect(doc, &Document::hueChanged, this, &SFXDockWidget::HueChanged);
    connect(doc, &Document::environmentChanged, this, &SFXDockWidget::EnvironmentChanged);
    connect(doc, &Document::newDocumentCreated, this, &SFXDockWidget::EnvironmentChanged);
    connect(doc, &Document::newEnvironmentAdded, this, &SFXDockWidget::UserNewEnvironmentAdded);

    // The project's values are shown as they are: a position that stands for a slightly different
    // value must not be written back as a "correction".
    QScopedValueRollback<bool> guard(m_updating, true);
    for (ColourValue which : {DiffuseContribution, Brightness, Contrast, Saturation, Hue})
        ShowColourValue(which, StoredColourValue(which));
    liquidGroup->setEnabled(false);
    flexiGroup->setEnabled(false);
    ShowFloorReflections();
    reflectionsFrame->setEnabled(m_document->floorReflections.active);
    cmyk0HandlingCombo->setCurrentIndex(m_document->handleCMYK0WhiteAsTransparent ? 1 : 0);
    ShowAmbientOcclusion();
    ambientFrame->setEnabled(m_document->ambientOcclusion.active);
    if (!m_shadowMapFolder.isEmpty()) {
        m_shadowMapFolder = ShadowMapFolder();
        RefreshShadowMaps();
    }
    showShadowsCheckBox->setChecked(m_document->shadowLightsActive);
    openGLShadowsGroup->setEnabled(m_document->shadowLightsActive);
}

// Colour correction.

float SFXDockWidget::ColourValueOf(ColourValue which, int position, int minimum, int maximum)
{
    const float v = float(position);
    switch (which) {
    case DiffuseContribution:
        return v / float(maximum);
    case Brightness:
        return v < 0.0f ? -(v / float(minimum)) : v / float(maximum);
    case Contrast:
    case Saturation:
        return v < 0.0f ? 1.0f - v / float(minimum) : 1.0f + v / float(maximum);
    case Hue:
        return v / 10.0f;
    }
    return 0.0f;
}

int SFXDockWidget::ColourPositionOf(ColourValue which, float value, int minimum, int maximum)
{
    float exact = 0.0f;
    switch (which) {
    case DiffuseContribution:
        exact = float(maximum) * value;
        break;
    case Brightness:
        exact = value >= 0.0f ? float(maximum) * value : -(float(minimum) * value);
        break;
    case Contrast:
    case Saturation:
        exact = value >= 1.0f ? (value - 1.0f) * float(maximum) : (1.0f - value) * float(minimum);
        break;
    case Hue:
        exact = value * 10.0f;
        break;
    }
    return NearestPosition(exact, minimum, maximum);
}

QSlider* SFXDockWidget::ColourSlider(ColourValue which) const
{
    QSlider* const sliders[] = {diffuseContribSlider, brightnessSlider, contrastSlider, saturationSlider, hueSlider};
    return sliders[which];
}

float SFXDockWidget::StoredColourValue(ColourValue which) const
{
    const Environment& environment = m_document->environment;
    const float values[] = {environment.diffusebrightness, environment.brightness, environment.contrast,
                            environment.saturation, environment.hue};
    return values[which];
}

void SFXDockWidget::ShowColourValue(ColourValue which, float value)
{
    QScopedValueRollback<bool> guard(m_updating, true);
    QSlider* slider = ColourSlider(which);
    slider->setValue(ColourPositionOf(which, value, slider->minimum(), slider->maximum()));
    if (which == Hue) {
        hueSpinBox->setValue(double(value));
        return;
    }
    QSpinBox* const boxes[] = {diffuseContribSpinBox, brightnessSpinBox, contrastSpinBox, saturationSpinBox};
    QSpinBox* box = boxes[which];
    box->setValue(ColourPositionOf(which, value, box->minimum(), box->maximum()));
}

void SFXDockWidget::PushColourChange(ColourValue which, float value, int mergeGroup)
{
    const float delta = value - StoredColourValue(which);
    if (delta == 0.0f)
        return;
    switch (which) {
    case DiffuseContribution:
        Push(new AdjustDiffuseBrightness(m_document, mergeGroup, delta));
        break;
    case Brightness:
        Push(new AdjustBrightness(m_document, mergeGroup, delta));
        break;
    case Contrast:
        Push(new AdjustContrast(m_document, mergeGroup, delta));
        break;
    case Saturation:
        Push(new AdjustSaturation(m_document, mergeGroup, delta));
        break;
    case Hue:
        Push(new AdjustHue(m_document, mergeGroup, delta));
        break;
    }
}

void SFXDockWidget::ColourSliderPressed(ColourValue which)
{
    // A drag starts a step of its own; its moves then share one merge group.
    if (!m_updating && m_document)
        m_mergeGroups[which] ^= 1;
}

void SFXDockWidget::ColourSliderMoved(ColourValue which, int position)
{
    if (m_updating || !m_document)
        return;
    QSlider* slider = ColourSlider(which);
    // A click on the track or a key step is a step of its own.
    if (!slider->isSliderDown())
        m_mergeGroups[which] ^= 1;
    const float value = ColourValueOf(which, position, slider->minimum(), slider->maximum());
    PushColourChange(which, value, m_mergeGroups[which]);
    ShowColourValue(which, value);
}

void SFXDockWidget::ColourEntered(ColourValue which, float value)
{
    if (m_updating || !m_document)
        return;
    // Entries in a row in one box make one step.
    PushColourChange(which, value, 1);
    ShowColourValue(which, value);
}

void SFXDockWidget::on_diffuseContribSlider_valueChanged(int value)
{
    ColourSliderMoved(DiffuseContribution, value);
}

void SFXDockWidget::on_diffuseContribSlider_sliderPressed()
{
    ColourSliderPressed(DiffuseContribution);
}

void SFXDockWidget::on_diffuseContribSpinBox_valueChanged(int value)
{
    ColourEntered(DiffuseContribution, ColourValueOf(DiffuseContribution, value, diffuseContribSpinBox->minimum(),
                                                     diffuseContribSpinBox->maximum()));
}

void SFXDockWidget::on_brightnessSlider_valueChanged(int value)
{
    ColourSliderMoved(Brightness, value);
}

void SFXDockWidget::on_brightnessSlider_sliderPressed()
{
    ColourSliderPressed(Brightness);
}

void SFXDockWidget::on_brightnessSpinBox_valueChanged(int value)
{
    ColourEntered(Brightness, ColourValueOf(Brightness, value, brightnessSpinBox->minimum(), brightnessSpinBox->maximum()));
}

void SFXDockWidget::on_contrastSlider_valueChanged(int value)
{
    ColourSliderMoved(Contrast, value);
}

void SFXDockWidget::on_contrastSlider_sliderPressed()
{
    ColourSliderPressed(Contrast);
}

void SFXDockWidget::on_contrastSpinBox_valueChanged(int value)
{
    ColourEntered(Contrast, ColourValueOf(Contrast, value, contrastSpinBox->minimum(), contrastSpinBox->maximum()));
}

void SFXDockWidget::on_saturationSlider_valueChanged(int value)
{
    ColourSliderMoved(Saturation, value);
}

void SFXDockWidget::on_saturationSlider_sliderPressed()
{
    ColourSliderPressed(Saturation);
}

void SFXDockWidget::on_saturationSpinBox_valueChanged(int value)
{
    ColourEntered(Saturation, ColourValueOf(Saturation, value, saturationSpinBox->minimum(), saturationSpinBox->maximum()));
}

void SFXDockWidget::on_hueSlider_valueChanged(int value)
{
    ColourSliderMoved(Hue, value);
}

void SFXDockWidget::on_hueSlider_sliderPressed()
{
    ColourSliderPressed(Hue);
}

void SFXDockWidget::on_hueSpinBox_valueChanged(double value)
{
    ColourEntered(Hue, float(value));
}

void SFXDockWidget::DiffuseBrightnessChanged(float value)
{
    ShowColourValue(DiffuseContribution, value);
}

void SFXDockWidget::BrightnessChanged(float value)
{
    ShowColourValue(Brightness, value);
}

void SFXDockWidget::ContrastChanged(float value)
{
    ShowColourValue(Contrast, value);
}

void SFXDockWidget::SaturationChanged(float value)
{
    ShowColourValue(Saturation, value);
}

void SFXDockWidget::HueChanged(float value)
{
    ShowColourValue(Hue, value);
}

void SFXDockWidget::EnvironmentChanged()
{
    // A new environment brings its own correction values.
    if (!m_document)
        return;
    for (ColourValue which : {DiffuseContribution, Brightness, Contrast, Saturation, Hue})
        ShowColourValue(which, StoredColourValue(which));
}

void SFXDockWidget::UserNewEnvironmentAdded(const QString&, bool)
{
    EnvironmentChanged();
}

void SFXDockWidget::on_resetColorCorrectionButton_clicked()
{
    if (!m_document)
        return;
    if (Prompt::Warning(this, tr("Reset Warning"), tr("Are you sure you want to reset the color correction?"),
                        PromptButton::Yes | PromptButton::No, PromptButton::No) == PromptButton::No)
        return;
    struct Neutral
    {
        ColourValue which;
        float value;
    };
    // Each value that is not neutral yet is one step; the stored value itself is compared, so a value
    // that merely shows as neutral is reset too.
    for (const Neutral& neutral : {Neutral{DiffuseContribution, 0.5f}, Neutral{Brightness, 0.0f},
                                   Neutral{Contrast, 1.0f}, Neutral{Saturation, 1.0f}, Neutral{Hue, 0.0f}}) {
        m_mergeGroups[neutral.which] ^= 1;
        PushColourChange(neutral.which, neutral.value, m_mergeGroups[neutral.which]);
        ShowColourValue(neutral.which, StoredColourValue(neutral.which));
    }
}

// The selected object.

void SFXDockWidget::updateSelection(const QVector<uint>& selected, const QVector<uint>&)
{
    flexiGroup->setEnabled(false);
    liquidGroup->setEnabled(false);
    m_selectedModelId = m_rearSealLabelId = 0;
    m_selectedNodeId = 0;
    if (!m_document || selected.size() != 1)
        return;
    int kind = Document::NoObject;
    int modelIndex = -1;
    int subIndex = -1;
    m_document->FindObject(selected.first(), &kind, &modelIndex, &subIndex);
    if (modelIndex < 0 || subIndex < 0 || modelIndex >= m_document->models.size())
        return;
    const Model& model = m_document->models[modelIndex];
    if (kind == Document::NodeObject && subIndex < model.nodes.size()) {
        liquidGroup->setEnabled(true);
        m_selectedModelId = uint(model.Id());
        m_selectedNodeId = uint(model.nodes[subIndex].Id());
        ModifierChanged(m_selectedModelId, m_selectedNodeId);
    }
    if (model.metadata.modelType == ModelMetaData::Flexible) {
        m_selectedModelId = uint(model.Id());
        ShowFlexibleModel(model);
    }
}

void SFXDockWidget::ShowFlexibleModel(const Model& model)
{
    QScopedValueRollback<bool> guard(m_updating, true);
    flexiGroup->setEnabled(model.metadata.modelType == ModelMetaData::Flexible);
    const int position = FillPosition(model.metadata.interpolation);
    if (flexiSlider->value() != position)
        flexiSlider->setValue(position);
    if (model.labels.isEmpty())
        return;
    const Label& label = model.labels.first();
    const Label::LayoutDetails& layout = label.artLayoutDetails;
    if (layout.rearFlapType == 0 || layout.rearFlapSize == 0.0f) {
        realSealFrame->setEnabled(false);
        m_rearSealLabelId = 0;
        return;
    }
    realSealFrame->setEnabled(true);
    m_rearSealLabelId = label.id;
    rearSealDirectionComboBox->setCurrentIndex(IsLeftSeal(layout.rearFlapType) ? 1 : 0);
}

void SFXDockWidget::FlexibilityChanged()
{
    if (!m_document || m_selectedModelId == 0)
        return;
    if (const Model* model = m_document->ModelById(m_selectedModelId))
        ShowFlexibleModel(*model);
}

void SFXDockWidget::RearSealChanged(uint labelId)
{
    // Also an undone or redone direction change: the list follows the label.
    if (!m_document || labelId == 0 || labelId != m_rearSealLabelId)
        return;
    if (const Label* label = static_cast<const Document&>(*m_document).LabelById(labelId)) {
        QScopedValueRollback<bool> guard(m_updating, true);
        rearSealDirectionComboBox->setCurrentIndex(IsLeftSeal(label->artLayoutDetails.rearFlapType) ? 1 : 0);
    }
}

void SFXDockWidget::updateControls(uint modelId, float value)
{
    if (m_updating || modelId == 0 || modelId != m_selectedModelId)
        return;
    QScopedValueRollback<bool> guard(m_updating, true);
    flexiSlider->setValue(FillPosition(value));
}

void SFXDockWidget::on_flexiSlider_sliderPressed()
{
    if (m_updating || m_selectedModelId == 0)
        return;
    m_fillStart = float(flexiSlider->value()) / 100.0f;
}

void SFXDockWidget::on_flexiSlider_valueChanged(int value)
{
    if (m_updating || m_selectedModelId == 0 || !m_document)
        return;
    const float level = float(value) / 100.0f;
    if (flexiSlider->isSliderDown()) {
        // The pack follows the drag; the release records the whole drag as one step.
        m_document->SetFlexiInterpolation(m_selectedModelId, level, nullptr);
        return;
    }
    // A key step or a click on the track is a step of its own.
    const Model* model = m_document->ModelById(m_selectedModelId);
    if (model)
        Push(new AdjustFlexiInterpolation(m_document, m_selectedModelId, level, model->metadata.interpolation));
}

void SFXDockWidget::on_flexiSlider_sliderReleased()
{
    if (m_updating || m_selectedModelId == 0)
        return;
    const float level = float(flexiSlider->value()) / 100.0f;
    if (level != m_fillStart)
        Push(new AdjustFlexiInterpolation(m_document, m_selectedModelId, level, m_fillStart));
}

void SFXDockWidget::on_rearSealDirectionComboBox_currentIndexChanged(int index)
{
    if (m_updating || m_rearSealLabelId == 0)
        return;
    Push(new ChangeRearSealDirection(m_document, m_rearSealLabelId, index == 1));
}

// Liquid fill (the group is hidden).

const NodeModifier* SFXDockWidget::SelectedModifier() const
{
    if (!m_document || m_selectedModelId == 0)
        return nullptr;
    return static_cast<const Document&>(*m_document).NodeModifierOf(m_selectedModelId, m_selectedNodeId);
}

void SFXDockWidget::PushModifier(const NodeModifier& modifier, bool mergeable)
{
    Push(new SetNodeModifier(m_document, m_selectedModelId, m_selectedNodeId, modifier, mergeable));
}

void SFXDockWidget::ModifierChanged(uint modelId, uint nodeId)
{
    if (modelId != m_selectedModelId || nodeId != m_selectedNodeId)
        return;
    const NodeModifier* modifier = SelectedModifier();
    if (!modifier)
        return;
    QScopedValueRollback<bool> guard(m_updating, true);
    liquidGroup->setChecked(modifier->enabled);
    fillColorWidget->SetColor(modifier->diffuse);
    specularColorWidget->SetColor(modifier->specular);
    transparencySlider->setValue(
        NearestPosition(float(transparencySlider->maximum()) * modifier->opacity, 0, transparencySlider->maximum()));
    fillLevelSlider->setValue(
        NearestPosition(float(fillLevelSlider->maximum()) * modifier->filllevel, 0, fillLevelSlider->maximum()));
}

void SFXDockWidget::on_liquidGroup_clicked()
{
    const NodeModifier* modifier = SelectedModifier();
    if (m_updating || !modifier || modifier->enabled == liquidGroup->isChecked())
        return;
    NodeModifier copy = *modifier;
    copy.enabled = liquidGroup->isChecked();
    PushModifier(copy, false);
}

void SFXDockWidget::on_fillColorWidget_colorChanged()
{
    const NodeModifier* modifier = SelectedModifier();
    if (m_updating || !modifier || modifier->diffuse == fillColorWidget->Color())
        return;
    NodeModifier copy = *modifier;
    copy.diffuse = fillColorWidget->Color();
    PushModifier(copy, false);
}

void SFXDockWidget::on_specularColorWidget_colorChanged()
{
    const NodeModifier* modifier = SelectedModifier();
    if (m_updating || !modifier || modifier->specular == specularColorWidget->Color())
        return;
    NodeModifier copy = *modifier;
    copy.specular = specularColorWidget->Color();
    PushModifier(copy, false);
}

void SFXDockWidget::on_transparencySlider_valueChanged(int value)
{
    const NodeModifier* modifier = SelectedModifier();
    const float opacity = float(value) / float(transparencySlider->maximum());
    if (m_updating || !modifier || modifier->opacity == opacity)
        return;
    NodeModifier copy = *modifier;
    copy.opacity = opacity;
    PushModifier(copy, transparencySlider->isSliderDown());
}

void SFXDockWidget::on_fillLevelSlider_valueChanged(int value)
{
    const NodeModifier* modifier = SelectedModifier();
    const float level = float(value) / float(fillLevelSlider->maximum());
    if (m_updating || !modifier || modifier->filllevel == level)
        return;
    NodeModifier copy = *modifier;
    copy.filllevel = level;
    PushModifier(copy, fillLevelSlider->isSliderDown());
}

// Floor reflections, ambient occlusion, white handling.

void SFXDockWidget::ShowFloorReflections()
{
    QScopedValueRollback<bool> guard(m_updating, true);
    const FloorReflections& reflections = m_document->floorReflections;
    floorReflectionsCheckBox->setChecked(reflections.active);
    reflectOpacitySlider->setValue(NearestPosition(float(reflectOpacitySlider->maximum()) * reflections.opacity, 0,
                                                   reflectOpacitySlider->maximum()));
    reflectDepthSlider->setValue(
        NearestPosition(float(reflectDepthSlider->maximum()) * reflections.depth, 0, reflectDepthSlider->maximum()));
    floorOffsetSpinBox->SetMetricValue(double(reflections.offset));
}

void SFXDockWidget::floorReflectionsChanged()
{
    if (!m_document)
        return;
    ShowFloorReflections();
    reflectionsFrame->setEnabled(floorReflectionsCheckBox->isChecked());
}

void SFXDockWidget::on_floorReflectionsCheckBox_clicked(bool checked)
{
    if (m_document && checked != m_document->floorReflections.active)
        Push(new EnableFloorReflections(m_document, checked));
    reflectionsFrame->setEnabled(floorReflectionsCheckBox->isChecked());
}

void SFXDockWidget::on_reflectOpacitySlider_valueChanged(int value)
{
    if (!m_updating)
        Push(new SetFloorReflectionOpacity(m_document, float(value) / float(reflectOpacitySlider->maximum())));
}

void SFXDockWidget::on_reflectDepthSlider_valueChanged(int value)
{
    if (!m_updating)
        Push(new SetFloorReflectionDepth(m_document, float(value) / float(reflectDepthSlider->maximum())));
}

void SFXDockWidget::on_floorOffsetSpinBox_valueChanged(double)
{
    if (!m_updating)
        Push(new SetFloorReflectionOffset(m_document, float(floorOffsetSpinBox->MetricValue())));
}

void SFXDockWidget::ShowAmbientOcclusion()
{
    QScopedValueRollback<bool> guard(m_updating, true);
    const AmbientOcclusion& occlusion = m_document->ambientOcclusion;
    ambientOcclusionCheckBox->setChecked(occlusion.active);
    ambientOpacitySlider->setValue(NearestPosition(float(ambientOpacitySlider->maximum()) * occlusion.opacity, 0,
                                                   ambientOpacitySlider->maximum()));
}

void SFXDockWidget::ambientOcclusionChanged()
{
    if (!m_document)
        return;
    ShowAmbientOcclusion();
    ambientFrame->setEnabled(ambientOcclusionCheckBox->isChecked());
}

void SFXDockWidget::on_ambientOcclusionCheckBox_clicked(bool checked)
{
    if (m_document && checked != m_document->ambientOcclusion.active)
        Push(new EnableAmbientOcclusion(m_document, checked));
    ambientFrame->setEnabled(ambientOcclusionCheckBox->isChecked());
}

void SFXDockWidget::on_ambientOpacitySlider_valueChanged(int value)
{
    if (!m_updating)
        Push(new SetAmbientOcclusionOpacity(m_document, float(value) / float(ambientOpacitySlider->maximum())));
}

void SFXDockWidget::on_cmyk0HandlingCombo_currentIndexChanged(int index)
{
    if (m_updating || !m_document)
        return;
    // A setting of the project without an undo step: the project must still count as changed.
    m_document->handleCMYK0WhiteAsTransparent = index == 1;
    Q_EMIT m_document->modified(true);
    Prompt::Warning(this, tr("Render Update Required"),
                    tr("Changing the white handling will only show the next time you update your Rendered Artwork"));
}

void SFXDockWidget::aiConnectionStatusChanged(int status)
{
    if (status == 0 || status == 1)
        m_artworkEditorConnected = status == 1;
}

// The Fresnel editors.

void SFXDockWidget::on_fresnelEditorButton_clicked()
{
    if (!m_document)
        return;
    FresnelLensEditor editor(m_document, this);
    Prompt::Exec(editor);
}

void SFXDockWidget::on_patternEditorButton_clicked()
{
    if (!m_document)
        return;
    PatternEditor editor(m_document, this);
    Prompt::Exec(editor);
}

// Shadow maps.

void SFXDockWidget::SetUpShadowMaps()
{
    // The name a new project's map has, translated alike.
    m_defaultMapName = ShadowMap().name;
    m_shadowMapFolder = ShadowMapFolder();
    m_defaultMapPath = m_shadowMapFolder + QLatin1Char('/') + m_defaultMapName + QStringLiteral(".ism");
    QScopedValueRollback<bool> guard(m_updating, true);
    RefreshShadowMaps();
}

void SFXDockWidget::EnableShadowMapButtons()
{
    const bool any = shadowMapCombo->count() > 0;
    editShadowMapButton->setEnabled(any);
    deleteShadowMapButton->setEnabled(any);
}

bool SFXDockWidget::SaveMap(const ShadowMap& map)
{
    try {
        SaveShadowMapFile(map);
        return true;
    } catch (const Exception& e) {
        Prompt::Warning(this, tr("Shadow Map Error"), e.Message());
        return false;
    }
}

void SFXDockWidget::RefreshShadowMaps()
{
    QScopedValueRollback<bool> guard(m_updating, true);
    m_shadowMaps.clear();
    shadowMapCombo->clear();
    if (m_shadowMapFolder.isEmpty() || !m_document)
        return;
    if (!QFileInfo::exists(m_defaultMapPath)) {
        ShadowMap defaultMap;
        defaultMap.name = m_defaultMapName;
        defaultMap.valid = true;
        SaveMap(defaultMap);
    }

    // A damaged file or a folder named like a map is left out, and told once, so a bad library
    // cannot stop the program from starting.
    QStringList skipped;
    const QFileInfoList entries =
        QDir(m_shadowMapFolder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.suffix() != QLatin1String("ism"))
            continue;
        const QString path = entry.absoluteFilePath();
        QString problem;
        if (!entry.isFile()) {
            problem = tr("not a file");
        } else {
            try {
                ShadowMap map = LoadShadowMapFile(path);
                m_shadowMaps.insert(map.name, map);
                m_reportedShadowMapFiles.remove(path);
                continue;
            } catch (const Exception& e) {
                problem = e.Message();
            }
        }
        if (!m_reportedShadowMapFiles.contains(path)) {
            m_reportedShadowMapFiles.insert(path);
            skipped << tr("%1 (%2)").arg(path, problem);
        }
    }

    QString show = m_document->shadowLights.name;
    if (show == m_defaultMapName) {
        show = m_defaultMapName;
    } else {
        // A name from a project is listed, but only a name that stays inside the library is ever
        // turned into a file by Edit.
        m_shadowMaps.insert(show, ShadowMap(m_document->shadowLights));
    }
    for (auto it = m_shadowMaps.cbegin(); it != m_shadowMaps.cend(); ++it)
        shadowMapCombo->addItem(it.key());
    shadowMapCombo->setCurrentIndex(shadowMapCombo->findText(show, Qt::MatchExactly | Qt::MatchCaseSensitive));
    EnableShadowMapButtons();
    if (!skipped.isEmpty())
        Prompt::Warning(this, tr("Shadow Map Error"),
                        tr("These files of the shadow map library could not be read and are not listed:\n%1")
                            .arg(skipped.join(QLatin1Char('\n'))));
}

void SFXDockWidget::on_shadowMapCombo_currentIndexChanged(int)
{
    if (m_updating || !m_document)
        return;
    const auto it = m_shadowMaps.constFind(shadowMapCombo->currentText());
    if (it != m_shadowMaps.cend())
        Push(new SetShadowLights(m_document, it.value()));
    EnableShadowMapButtons();
}

void SFXDockWidget::on_showShadowsCheckBox_clicked(bool checked)
{
    if (m_document && checked != m_document->shadowLightsActive)
        Push(new EnableShadowLights(m_document, checked));
    openGLShadowsGroup->setEnabled(showShadowsCheckBox->isChecked());
    EnableShadowMapButtons();
}

void SFXDockWidget::ShadowLightsChanged()
{
    if (m_updating || !m_document)
        return;
    // Only shows the document's state: this runs inside undo and redo, which a write of its own
    // would quietly revert.
    QScopedValueRollback<bool> guard(m_updating, true);
    showShadowsCheckBox->setChecked(m_document->shadowLightsActive);
    openGLShadowsGroup->setEnabled(m_document->shadowLightsActive);
    const QString& name = m_document->shadowLights.name;
    if (m_shadowMaps.contains(name))
        shadowMapCombo->setCurrentIndex(shadowMapCombo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void SFXDockWidget::on_newShadowMapButton_clicked()
{
    if (!m_document)
        return;
    ShadowMap map;
    map.valid = true;
    QString name;
    if (SaveAsNoCat::AskFileName(this, map.name, &name)) {
        map.name = name;
        if (SaveMap(map)) {
            RefreshShadowMaps();
            // Choosing it in the list records it as the document's map.
            shadowMapCombo->setCurrentIndex(shadowMapCombo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
            on_editShadowMapButton_clicked();
        }
    }
    EnableShadowMapButtons();
}

void SFXDockWidget::on_editShadowMapButton_clicked()
{
    if (!m_document)
        return;
    const auto it = m_shadowMaps.constFind(shadowMapCombo->currentText());
    if (it == m_shadowMaps.cend())
        return;
    ShadowMap map = it.value();
    const ShadowMap documentMap = m_document->shadowLights;
    // The editor shows every change in the document at once; the dock would take those for changes
    // of its own.
    disconnect(m_shadowLightsConnection);
    ShadowMapSettings editor(QSharedPointer<ShadowMapOwner>(new DocumentShadowMapOwner(m_document)), &map,
                             map.name == m_defaultMapName, this, AskShadowMapName);
    if (Prompt::Exec(editor) == QDialog::Accepted) {
        if (SaveMap(map)) {
            RefreshShadowMaps();
            {
                QScopedValueRollback<bool> guard(m_updating, true);
                shadowMapCombo->setCurrentIndex(
                    shadowMapCombo->findText(map.name, Qt::MatchExactly | Qt::MatchCaseSensitive));
            }
            const auto chosen = m_shadowMaps.constFind(shadowMapCombo->currentText());
            // The step to undo goes back to the map the document had before the editor.
            m_document->SetShadowLights(documentMap);
            Push(new SetShadowLights(m_document, chosen != m_shadowMaps.cend() ? chosen.value() : ShadowMap()));
        } else {
            m_document->SetShadowLights(documentMap);
        }
    }
    m_shadowLightsConnection =
        connect(m_document.data(), &Document::shadowLightsChanged, this, &SFXDockWidget::ShadowLightsChanged);
    EnableShadowMapButtons();
}

void SFXDockWidget::on_deleteShadowMapButton_clicked()
{
    if (!m_document || shadowMapCombo->count() == 0)
        return;
    const QString name = shadowMapCombo->currentText();
    if (name == m_defaultMapName) {
        Prompt::Warning(this, tr("Shadow Map Error"), tr("ERROR: The default map cannot be deleted."));
        return;
    }
    if (!IsSafeLibraryItemName(name)) {
        Prompt::Warning(this, tr("Shadow Map Error"),
                        tr("ERROR: The shadow map %1 is no file of the library and cannot be deleted.").arg(name));
        return;
    }
    const QString path = m_shadowMapFolder + QLatin1Char('/') + name + QStringLiteral(".ism");
    const QString baseName = QFileInfo(path).completeBaseName();
    if (Prompt::Warning(this, tr("Shadow Map Deletion"),
                        tr("Are you sure you want to delete the %1 shadow map.").arg(baseName),
                        PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
        return;
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile()) {
        Prompt::Warning(this, tr("Shadow Map Error"), tr("ERROR: The shadow map %1 was not found.").arg(path));
    } else if (QFile::remove(path)) {
        Prompt::Warning(this, tr("Shadow Map Deleted"), tr("The shadow map %1 was successfully deleted.").arg(baseName));
    } else {
        Prompt::Warning(this, tr("Shadow Map Error"),
                        tr("ERROR: Failed to delete the shadow map %1, try removing manually.").arg(path));
    }
    RefreshShadowMaps();
}

} // namespace ka
