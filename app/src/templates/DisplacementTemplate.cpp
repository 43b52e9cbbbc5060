/*
 * Turns a bump image into real geometry on a working copy of a document model, previews it and
 * writes the result back as undo commands. Initialise() picks the target, fills m_model and builds
 * two entry sets, one for existing meshes and one for label meshes. The controls set up
 * m_displacer, and RunUpdate() applies it to the set that UsesLabelMeshes() selects. accept()
 * translates working ids to document ids through m_idMap. m_updatingUI stops values set by code
 * from coming back through the slots; m_previewBusy stops a save or a second update during a
 * running one.
 */
#include "templates/DisplacementTemplate.h"

#include "common/AppGlobals.h"
#include "common/Units.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/SplitProgressBar.h"
#include "document/Document.h"
#include "document/commands/AddChildNode.h"
#include "document/commands/AddMaterial.h"
#include "document/commands/AddMesh.h"
#include "document/commands/AddNode.h"
#include "document/commands/FlexiModelToStandardModel.h"
#include "document/commands/ModifyLabelFlags.h"
#include "document/commands/OverwriteMesh.h"
#include "gl/GLFormats.h"
#include "model/Label.h"
#include "model/Model.h"
#include "templates/displacement/DisplacementTargets.h"
#include "view/MatPreview.h"

#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <memory>
#include <vector>

namespace ka {

namespace {

const QString kDisplacementGeometryKey = QStringLiteral("Template/DisplacementTemplate");
constexpr qint32 kHiddenMesh = 0x02;
/// Marks the working model's labels as those of a template preview.
constexpr qint32 kPreviewLabel = 0x100;

} // namespace

DisplacementTemplate::DisplacementTemplate(const QSharedPointer<Document>& document,
                                           const DisplacementTargetSet& targets, QWidget* parent)
    : QDialog(parent), TemplateBase(document), m_targets(targets)
{
    setupUi(this);
    debugOptionsGroup->hide();
    if (SystemUnits() == UnitInches) {
        displacementHeightSpinBox->setDecimals(3);
        displacementHeightSpinBox->setSuffix(tr(" in"));
    }
    PrepareTemplateWindow(this, kDisplacementGeometryKey);
    // A widget does not own the style it is given: the dialog keeps it.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("fusion"))) {
        fusion->setParent(this);
        previewProgressBar->setStyle(fusion);
    }
    previewProgressBar->hide();
    updatingLabel->hide();
    Initialise();
}

DisplacementTemplate::~DisplacementTemplate() = default;

// Returns a pointer into the document's model list, or null without a document, without a target
// or with an index outside the list. Callers ask again each time they need it instead of keeping
// it, since a change to the list may move the models.
const Model* DisplacementTemplate::DocumentModel() const
{
    if (!m_document || !m_hasTarget || m_target.modelIndex < 0 || m_target.modelIndex >= m_document->models.size())
        return nullptr;
    return &m_document->models[m_target.modelIndex];
}

void DisplacementTemplate::Initialise()
{
    QImage height;
    m_hasTarget = m_document && DisplacementTargets::ChooseTarget(*m_document, m_targets, m_target, height);
    const Model* document = DocumentModel();
    if (!document) {
        // Nothing to displace: every control but Cancel stays out of reach and exec() rejects.
        m_hasTarget = false;
        mainFrameBox->setEnabled(false);
        saveModelButton->setEnabled(false);
        return;
    }
    // The copy is held by the unique_ptr until it is complete, so an exception in CopyFrom() leaks
    // nothing and leaves the old m_model in place.
    auto working = std::make_unique<Model>();
    working->CopyFrom(*document);
    delete m_model;
    m_model = working.release();
    // A flexible model is baked before the ids are mapped and the label meshes are built, so both
    // work on the baked geometry. The flag makes accept() convert the document's model too.
    if (m_model->metadata.modelType == ModelMetaData::Flexible) {
        m_flexibleBaked = true;
        DisplacementEntries::BakeFlexibleModel(*m_model);
    }
    // Maps ids of the working copy to ids of the document. It is built before BuildLabelMeshes()
    // runs, so it describes the copied objects and not what that call adds.
    m_idMap = DisplacementEntries::BuildIdMap(*m_model, *document);
    for (Label& label : m_model->labels)
        label.flags |= kPreviewLabel;
    if (m_target.kind == DisplacementTarget::MaterialSource && m_target.index < m_model->materials.size()) {
        // The preview shows the displaced geometry, not the bump shading on top of it.
        Material& material = m_model->materials[m_target.index];
        Material::ColourSource bump = material.Source(Material::Bump);
        bump.SetHeightmapScale(0.0f);
        material.SetSource(Material::Bump, bump);
    }
    m_displacer.SetImage(height);
    m_meshEntries = DisplacementEntries::BuildMeshEntries(*document, m_target);
    m_labelMeshEntries = DisplacementEntries::BuildLabelMeshes(*document, m_target, *m_model);

    m_applyInverse = false;
    // From here to the end the controls are set by code. Without the flag their slots would write
    // the slider positions, rounded to whole steps, back into m_displacer.
    m_updatingUI = true;
    applyInverseCheckBox->setChecked(false);
    // Kept in millimetres: the shown value, rounded to the display units, is never read back.
    displacementHeightSpinBox->SetMetricValue(m_displacer.Height());
    // Maps a fraction from 0 to 1 onto the slider's range and drops the rest: on a slider from 0
    // to 100, 0.25 gives 25. The slider slots do the reverse.
    const auto toSlider = [](QSlider* slider, float value) {
        return slider->minimum() + int(float(slider->maximum() - slider->minimum()) * value);
    };
    smoothnessSlider->setValue(toSlider(smoothnessSlider, m_displacer.MeshSmoothness()));
    edgeSlider->setValue(toSlider(edgeSlider, m_displacer.EdgeSmoothness()));
    meshSmoothSpinBox->setValue(smoothnessSlider->value());
    edgeSmoothSpinBox->setValue(edgeSlider->value());
    (m_displacer.Invert() ? blackHighRadio : whiteHighRadio)->setChecked(true);

    const Label* label = m_target.kind == DisplacementTarget::LabelSource && m_target.index < document->labels.size()
                             ? &document->labels[m_target.index]
                             : nullptr;
    // Without mesh entries the label choice is the one left. The radio button's slot returns early
    // while m_updatingUI is set, so the label meshes are made visible by the explicit call.
    if (m_meshEntries.isEmpty()) {
        applyToLabelRadio->setChecked(true);
        SetLabelMeshesHidden(false);
        labelOptionsGroup->setEnabled(false);
    } else {
        labelOptionsGroup->setEnabled(label && !(label->flags & Label::BaseArtwork));
    }
    cartonOptionsGroup->setEnabled(DisplacementEntries::AnyCartonFaceMesh(*m_model, m_meshEntries));
    if (m_target.kind == DisplacementTarget::LabelSource && m_target.layerIndex != -1)
        artworkOptionsGroup->setEnabled(false);
    templateNameLabel->setText(tr("Bump Displacement: %1").arg(TargetDescription()));
    // The preview receives the m_model pointer, so it is created once the working copy, its flags
    // and the label meshes are in place.
    CreatePreview();
    m_updatingUI = false;
}

QString DisplacementTemplate::TargetDescription() const
{
    const Model* document = DocumentModel();
    if (!document)
        return QString();
    if (m_target.kind == DisplacementTarget::MaterialSource)
        return tr("material \"%1\"").arg(document->materials.value(m_target.index).Name());
    const Label label = document->labels.value(m_target.index);
    const QString side = m_target.side == 0 ? tr("front") : tr("back");
    if (m_target.layerIndex == -1)
        return tr("label \"%1\", %2").arg(label.name, side);
    return tr("label \"%1\", layer \"%2\", %3").arg(label.name, label.layers.value(m_target.layerIndex).name, side);
}

void DisplacementTemplate::CreatePreview()
{
    m_preview = new MatPreview(m_document, m_model, SurfaceFormat(false), this, false);
    m_preview->clearColour = QColor(128, 128, 128, 255);
    m_preview->diffuseBrightness = 0.5f;
    m_preview->wheelZoomEnabled = true;
    m_preview->refitPending = true;
    m_preview->fitBox = AABoundingBox();
    m_preview->autoFit = false;
    previewLayout->addWidget(m_preview);
    m_preview->SetOffscreenPassEnabled(true);
    previewLayout->update();
}

void DisplacementTemplate::RepaintPreview()
{
    if (m_preview)
        m_preview->update();
}

int DisplacementTemplate::exec()
{
    // The rejection is queued and runs inside the event loop that QDialog::exec() starts. Called
    // directly here, it would come before that loop and could not end it.
    if (!m_hasTarget) {
        QTimer::singleShot(0, this, &QDialog::reject);
    }
    return QDialog::exec();
}

void DisplacementTemplate::on_displacementHeightSpinBox_valueChanged(double)
{
    if (m_updatingUI)
        return;
    // Reads the metric value and not the slot's argument, which is in the shown unit. The height
    // is limited to 20 mm either way: 1 inch, 25.4 mm, is stored as 20.
    m_displacer.SetHeight(float(std::clamp(displacementHeightSpinBox->MetricValue(), -20.0, 20.0)));
}

void DisplacementTemplate::on_smoothnessSlider_valueChanged(int value)
{
    if (m_updatingUI)
        return;
    // The flag keeps the spin box's slot from setting the slider again while the two are brought
    // into step.
    m_updatingUI = true;
    meshSmoothSpinBox->setValue(value);
    m_updatingUI = false;
    // The lower bound of 1 avoids a division by zero on a slider without a range. From 0 to 100,
    // position 25 gives a smoothness of 0.25.
    const int range = std::max(1, smoothnessSlider->maximum() - smoothnessSlider->minimum());
    m_displacer.SetMeshSmoothness(std::clamp(float(value - smoothnessSlider->minimum()) / float(range), 0.0f, 1.0f));
}

void DisplacementTemplate::on_edgeSlider_valueChanged(int value)
{
    if (m_updatingUI)
        return;
    m_updatingUI = true;
    edgeSmoothSpinBox->setValue(value);
    m_updatingUI = false;
    const int range = std::max(1, edgeSlider->maximum() - edgeSlider->minimum());
    m_displacer.SetEdgeSmoothness(float(value - edgeSlider->minimum()) / float(range));
}

// Passes the number on to the slider, whose slot stores it in m_displacer, so both controls share
// one path.
void DisplacementTemplate::on_meshSmoothSpinBox_valueChanged(int value)
{
    if (!m_updatingUI)
        smoothnessSlider->setValue(value);
}

void DisplacementTemplate::on_edgeSmoothSpinBox_valueChanged(int value)
{
    if (!m_updatingUI)
        edgeSlider->setValue(value);
}

// Both radio slots ignore their argument and also run when their button is switched off. Qt
// unchecks the old button before it emits toggled for the new one, so the newly checked button's
// value is written last and stays.
void DisplacementTemplate::on_whiteHighRadio_toggled(bool)
{
    m_displacer.SetInvert(false);
}

void DisplacementTemplate::on_blackHighRadio_toggled(bool)
{
    m_displacer.SetInvert(true);
}

void DisplacementTemplate::on_remeshOnly_stateChanged(int)
{
    if (!m_updatingUI)
        m_displacer.SetRemeshOnly(remeshOnly->isChecked());
}

void DisplacementTemplate::on_applyInverseCheckBox_stateChanged(int)
{
    // Takes effect at the next RunUpdate(), which hands the flag to the displacement.
    if (!m_updatingUI)
        m_applyInverse = applyInverseCheckBox->isChecked();
}

// The entry keys are mesh indices in the working model; a key past the end is skipped. Only the
// hidden bit changes: flags 0x05 become 0x07 when hidden and 0x05 again when shown.
void DisplacementTemplate::SetLabelMeshesHidden(bool hidden)
{
    if (!m_model)
        return;
    for (auto it = m_labelMeshEntries.constBegin(); it != m_labelMeshEntries.constEnd(); ++it) {
        if (it.key() < m_model->meshes.size()) {
            qint32& flags = m_model->meshes[it.key()].flags;
            flags = hidden ? (flags | kHiddenMesh) : (flags & ~kHiddenMesh);
        }
    }
}

void DisplacementTemplate::on_applyToMeshRadio_toggled(bool checked)
{
    // A switch between the two radio buttons toggles both, and only the one that becomes checked
    // does the work.
    if (!checked || m_updatingUI || !m_model)
        return;
    cartonOptionsGroup->setEnabled(DisplacementEntries::AnyCartonFaceMesh(*m_model, m_meshEntries));
    SetLabelMeshesHidden(true);
    RepaintPreview();
}

void DisplacementTemplate::on_applyToLabelRadio_toggled(bool checked)
{
    if (!checked || m_updatingUI)
        return;
    cartonOptionsGroup->setEnabled(false);
    SetLabelMeshesHidden(false);
    RepaintPreview();
}

void DisplacementTemplate::on_showWireframe_stateChanged(int)
{
    if (!m_preview)
        return;
    m_preview->SetShowWireframe(showWireframe->isChecked());
    RepaintPreview();
}

void DisplacementTemplate::on_showNormals_stateChanged(int)
{
    if (!m_preview)
        return;
    m_preview->SetShowNormals(showNormals->isChecked());
    RepaintPreview();
}

// The label choice counts only when there are label meshes to work on; otherwise the update and
// the save take the mesh path.
bool DisplacementTemplate::UsesLabelMeshes() const
{
    return applyToLabelRadio->isChecked() && !m_labelMeshEntries.isEmpty();
}

bool DisplacementTemplate::RunUpdate()
{
    SplitProgressBar progress(previewProgressBar, nullptr, updatePreviewButton);
    DisplacementMeshEntries& entries = UsesLabelMeshes() ? m_labelMeshEntries : m_meshEntries;
    // While this is set, a click on the button, which now reads "Cancel Preview", starts no second
    // update, and accept() returns without saving.
    m_previewBusy = true;
    updatePreviewButton->setText(tr("Cancel Preview"));
    const bool done =
        DisplacementEntries::Update(*m_model, entries, m_displacer, m_applyInverse, m_displacedMeshIds, progress);
    // A cancelled run leaves the flag as it was, so one that follows a completed run does not
    // clear it.
    if (done)
        m_updated = true;
    m_previewBusy = false;
    updatePreviewButton->setText(tr("Update Preview"));
    updatePreviewButton->show();
    previewProgressBar->hide();
    if (m_preview)
        m_preview->Refresh(false);
    update();
    return done;
}

void DisplacementTemplate::on_updatePreviewButton_clicked()
{
    if (m_previewBusy || !m_model)
        return;
    RunUpdate();
}

// QWidget::close() is not virtual, so the geometry is stored here when the call or the slot goes
// through this class.
bool DisplacementTemplate::close()
{
    TemplateBase::StoreTemplateGeometry(this, kDisplacementGeometryKey);
    return QWidget::close();
}

void DisplacementTemplate::accept()
{
    if (m_previewBusy)
        return;
    TemplateBase::StoreTemplateGeometry(this, kDisplacementGeometryKey);
    const Model* document = DocumentModel();
    if (!document || !m_model) {
        QDialog::reject();
        return;
    }
    const bool labelPath = UsesLabelMeshes();
    // Saving on the mesh path without a preview displaces first, so that the save does what the
    // user asked; a cancelled displacement keeps the dialog open.
    if (!labelPath && !m_updated && !RunUpdate())
        return;

    const uint modelId = uint(m_idMap.value(m_model->Id()));
    // All commands are collected before the first is pushed, because the loops below compare
    // against the document's present counts, which the pushed commands change.
    std::vector<QUndoCommand*> commands;
    // Placed first, so it runs before the commands that write geometry and, as a macro is undone
    // backwards, is undone last.
    if (m_flexibleBaked)
        commands.push_back(new FlexiModelToStandardModel(m_document, modelId));
    if (!labelPath) {
        for (int id : m_displacedMeshIds) {
            // Ids that have no mesh in the working model or no counterpart in the document are
            // skipped.
            const int index = m_model->MeshIndexFromId(id);
            if (index >= 0 && m_idMap.contains(id))
                commands.push_back(new OverwriteMesh(m_document, modelId, m_idMap.value(id), m_model->meshes[index]));
        }
    } else {
        // Whatever the working model holds beyond the document's count is new. With 4 materials in
        // the document and 6 in the copy, those at 4 and 5 are added. This relies on new objects
        // being appended and the copied ones keeping their order.
        for (int m = document->materials.size(); m < m_model->materials.size(); ++m)
            commands.push_back(new AddMaterial(m_document, modelId, m_model->materials[m]));
        // The meshes before the nodes that carry them: undone after those nodes are gone, a mesh
        // no node carries leaves the model's list, which is then exactly as it was.
        for (int m = document->meshes.size(); m < m_model->meshes.size(); ++m)
            commands.push_back(new AddMesh(m_document, modelId, m_model->meshes[m]));
        for (int n = document->nodes.size(); n < m_model->nodes.size(); ++n) {
            const Node& node = m_model->nodes[n];
            commands.push_back(new AddNode(m_document, modelId, node));
            const int parent = node.parent >= 0 && node.parent < m_model->nodes.size()
                                   ? m_model->nodes[node.parent].Id()
                                   : -1;
            // The parent is named by its document id, found through m_idMap, while the new node is
            // named by its own id. The node is added before it is attached.
            commands.push_back(new AddChildNode(m_document, uint(m_idMap.value(parent)), node.Id()));
        }
        if (m_target.index < m_model->labels.size())
            commands.push_back(new ModifyLabelFlags(
                m_document, uint(m_idMap.value(int(m_model->labels[m_target.index].id))), Label::BaseArtwork, true));
    }
    // With nothing to write no macro is opened, so the user gets no empty undo step.
    if (!commands.empty()) {
        QUndoStack* stack = AppGlobals::UndoStack();
        if (stack) {
            stack->beginMacro(tr("Displace Model"));
            for (QUndoCommand* command : commands)
                stack->push(command);
            stack->endMacro();
        } else {
            // push() would have given the commands to the stack; without one they still belong to
            // this method and are deleted here.
            for (QUndoCommand* command : commands)
                delete command;
        }
    }
    QDialog::accept();
}

} // namespace ka
