#include "docks/LabelDockWidget.h"

#include "artwork/LabelSettings.h"
#include "common/AppGlobals.h"
#include "dialogs/prompt/Prompt.h"
#include "document/commands/AdjustLabelBrightness.h"
#include "document/commands/AdjustLabelContrast.h"
#include "document/commands/AdjustLabelHue.h"
#include "document/commands/AdjustLabelSaturation.h"
#include "document/commands/ChangeLabel.h"
#include "document/commands/DeleteLabel.h"
#include "document/commands/MoveLabels.h"
#include "geometry/primitives/Intersection.h"
#include "model/LabelMembrane.h"
#include "model/Model.h"
#include "scene/TimeLineFrame.h"

#include <QMap>
#include <QScopedValueRollback>
#include <QSet>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

constexpr int kBaseArtworkFlag = 0x01;
constexpr int kDoubleSidedFlag = 0x08;
constexpr int kGapJumpingFlag = 0x20;
constexpr int kFirstLabelItem = 2;
constexpr int kCentreAnchor = 4;

QVector3D Unit(const QVector3D& v)
{
    return v.isNull() ? QVector3D() : v.normalized();
}

// Values with a neutral point of 1 shown as 0 to 2 (contrast and saturation).
float PositionToUnitCentred(int position, int minimum, int maximum)
{
    if (position >= 0)
        return maximum != 0 ? 1.0f + float(position) / float(maximum) : 1.0f;
    return minimum != 0 ? 1.0f - float(position) / float(minimum) : 1.0f;
}

// Truncated toward zero, after a nudge outwards that keeps a float just short of a whole
// position (1.4f - 1 is 0.39999998) from dropping to the one below.
int Truncated(float position)
{
    return int(position + std::copysign(1e-3f, position));
}

int UnitCentredToPosition(float value, int minimum, int maximum)
{
    return Truncated(value >= 1.0f ? (value - 1.0f) * float(maximum) : (1.0f - value) * float(minimum));
}

// Whether a face lies on a tapered band of a pack turned about its mesh's y axis (a bottle's
// shoulder, a cone): the mesh is rings of vertices at one height and one radius each, round the
// axis, and the face joins rings of different radii at different heights. A label laid over such
// a band from its centre outwards turns and tears, as the band's flat development is a ring
// sector and not the label's rectangle. Cylinders, flat ends and meshes that are not turned pass.
bool OnTaperedTurnedBand(const Mesh& mesh, int face)
{
    if (face < 0 || face >= mesh.faces.FaceCount() || mesh.faces.FaceVertexCount(face) != 3)
        return false;
    const auto radius = [](const QVector3D& p) { return std::hypot(p.x(), p.z()); };
    float extent = 0.0f;
    for (const QVector3D& p : mesh.vertices)
        extent = std::max({extent, std::abs(p.x()), std::abs(p.y()), std::abs(p.z())});
    if (!(extent > 0.0f))
        return false;
    const float step = extent * 1e-4f;
    // The vertices by height, each as its radius and its direction round the axis. One height may
    // hold several rings: a flat disc puts its centre and its rim (and a stepped profile two rims)
    // at the same height.
    QMap<qint64, QVector<QPair<float, int>>> heights;
    for (const QVector3D& p : mesh.vertices) {
        const float r = radius(p);
        const int direction = r > step ? int(std::lround(std::atan2(p.x(), p.z()) * 180.0 / M_PI)) : 0;
        heights[qint64(std::llround(p.y() / step))].append({r, direction});
    }
    constexpr int kRingDirections = 12;
    for (QVector<QPair<float, int>>& level : heights) {
        std::sort(level.begin(), level.end());
        // Radii further apart than the rounding of one ring start the next ring; each ring off the
        // axis (where a disc's centre lies) must go round it.
        QSet<int> directions;
        for (int i = 0; i < level.size(); ++i) {
            if (i > 0 && level[i].first - level[i - 1].first > 10.0f * step) {
                if (level[i - 1].first > step && directions.size() < kRingDirections)
                    return false;
                directions.clear();
            }
            directions.insert(level[i].second);
        }
        if (level.last().first > step && directions.size() < kRingDirections)
            return false;
    }
    const uint* c = mesh.faces.Face(face);
    float lowY = mesh.vertices[int(c[0])].y(), highY = lowY;
    float lowR = radius(mesh.vertices[int(c[0])]), highR = lowR;
    for (int k = 1; k < 3; ++k) {
        const QVector3D& p = mesh.vertices[int(c[k])];
        lowY = std::min(lowY, p.y());
        highY = std::max(highY, p.y());
        lowR = std::min(lowR, radius(p));
        highR = std::max(highR, radius(p));
    }
    return highY - lowY > 10.0f * step && highR - lowR > 10.0f * step;
}

} // namespace

LabelDockWidget::LabelDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent,
                                 Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags)
{
    setupUi(this);
    SetDocument(document);
    UpdateControls();
}

LabelDockWidget::~LabelDockWidget() = default;

void LabelDockWidget::SetDocument(const QSharedPointer<Document>& document)
{
    m_document = document;
    m_label = nullptr;
    ConnectDocument();
    RebuildLabelList();
    userSelectionChanged();
    UpdateControls();
}

void LabelDockWidget::ConnectDocument()
{
    for (const QMetaObject::Connection& connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    Document* document = m_document.data();
    if (!document)
        return;
    m_connections = {
        connect(document, &Document::selectionChanged, this, &LabelDockWidget::updateSelection),
        connect(document, &Document::externalSelectionUpdate, this, &LabelDockWidget::userSelectionChanged),
        connect(document, &Document::labelChanged, this, &LabelDockWidget::labelDataChanged),
        connect(document, &Document::labelAdded, this, &LabelDockWidget::labelDataChanged),
        connect(document, &Document::labelRemoved, this, &LabelDockWidget::labelDataChanged),
        connect(document, &Document::modelAdd, this, &LabelDockWidget::modelAdded),
        connect(document, &Document::modelRemove, this, &LabelDockWidget::modelRemoved),
        connect(document, &Document::aiConnectionStatus, this, &LabelDockWidget::aiConnectionStatusChanged),
    };
}

void LabelDockWidget::Push(QUndoCommand* command)
{
    if (QUndoStack* stack = AppGlobals::UndoStack())
        stack->push(command);
    else
        delete command;
}

// --- Chooser and selection -------------------------------------------------------------------

void LabelDockWidget::RebuildLabelList()
{
    const QScopedValueRollback<bool> guard(m_updating, true);
    labelComboBox->clear();
    labelComboBox->addItem(tr("None"), 0);
    labelComboBox->addItem(tr("Multiple"), 0);
    if (!m_document)
        return;
    for (const Model& model : qAsConst(m_document->models)) {
        for (const Label& label : model.labels)
            labelComboBox->addItem(model.metadata.name + QStringLiteral(" - ") + label.name, uint(label.id));
    }
}

uint LabelDockWidget::ChosenLabelId() const
{
    const int index = labelComboBox->currentIndex();
    return index >= kFirstLabelItem ? labelComboBox->itemData(index).toUInt() : 0u;
}

void LabelDockWidget::userSelectionChanged()
{
    m_label = nullptr;
    QVector<uint> labels;
    if (m_document) {
        for (uint id : m_document->Selection()) {
            if (m_document->ObjectType(id) == Document::LabelObject)
                labels.append(id);
        }
    }
    {
        // Showing what is selected is no choice of the user's: the selection stays as it is.
        const QScopedValueRollback<bool> guard(m_updating, true);
        if (labels.isEmpty()) {
            labelComboBox->setCurrentIndex(0);
        } else if (labels.size() > 1) {
            labelComboBox->setCurrentIndex(1);
        } else {
            labelComboBox->setCurrentIndex(labelComboBox->findData(labels.first(), Qt::UserRole, Qt::MatchExactly));
            if (const uint id = ChosenLabelId())
                m_label = m_document->LabelById(id);
        }
    }
    ShowColourValues(m_label);
    UpdateControls();
}

void LabelDockWidget::updateSelection(const QVector<uint>&, const QVector<uint>&)
{
    RebuildLabelList();
    userSelectionChanged();
}

void LabelDockWidget::labelDataChanged(uint)
{
    RebuildLabelList();
    userSelectionChanged();
}

void LabelDockWidget::modelAdded(int)
{
    RebuildLabelList();
    userSelectionChanged();
}

void LabelDockWidget::modelRemoved(int)
{
    RebuildLabelList();
    userSelectionChanged();
}

void LabelDockWidget::on_labelComboBox_currentIndexChanged(int index)
{
    if (m_updating || !m_document || index < 0)
        return;
    if (index == 0) {
        // Said even when nothing was selected, so that every view drops what it highlights.
        m_document->selection.clear();
        m_document->selectionBelow.clear();
        Q_EMIT m_document->selectionChanged(m_document->selection, m_document->selectionBelow);
    } else if (index == 1) {
        QVector<uint> all;
        for (const Model& model : qAsConst(m_document->models)) {
            for (const Label& label : model.labels)
                all.append(uint(label.id));
        }
        m_document->SetSelection(all, all);
    } else {
        const QVector<uint> one{labelComboBox->itemData(index).toUInt()};
        m_document->SetSelection(one, one);
    }
}

void LabelDockWidget::UpdateControls()
{
    for (QWidget* widget : {static_cast<QWidget*>(editLabelButton), static_cast<QWidget*>(removeLabelButton),
                            static_cast<QWidget*>(settingsFrame), static_cast<QWidget*>(alignFrame),
                            static_cast<QWidget*>(colorCorrectionFrame)})
        widget->setEnabled(false);
    if (labelComboBox->currentIndex() < kFirstLabelItem)
        return;
    const QScopedValueRollback<bool> guard(m_updating, true);
    editLabelButton->setEnabled(true);
    removeLabelButton->setEnabled(true);
    if (m_label) {
        settingsFrame->setEnabled(true);
        alignFrame->setEnabled(true);
        colorCorrectionFrame->setEnabled(true);
        labelNameLineEdit->setText(m_label->name);
        widthSpinBox->SetMetricValue(m_label->width);
        heightSpinBox->SetMetricValue(m_label->height);
        rotationSpinBox->setValue(m_label->rotation);
        labelAngleSpinBox->setValue(int(m_label->bendAmount));
    } else {
        labelNameLineEdit->clear();
        widthSpinBox->SetMetricValue(0.0);
        heightSpinBox->SetMetricValue(0.0);
        rotationSpinBox->setValue(0.0);
        labelAngleSpinBox->setValue(0);
    }
    labelAnchorCombo->setCurrentIndex(kCentreAnchor);
    modelSideCombo->setCurrentIndex(0);
    modelAnchorCombo->setCurrentIndex(kCentreAnchor);
    alignXOffsetSpinBox->SetMetricValue(0.0);
    alignYOffsetSpinBox->SetMetricValue(0.0);
}

// --- Settings group -----------------------------------------------------------------------------

uint LabelDockWidget::ChosenLabelIndexes(int& labelIndex, int& modelIndex) const
{
    labelIndex = modelIndex = -1;
    const uint id = ChosenLabelId();
    if (m_document)
        m_document->LabelIndexById(id, &labelIndex, &modelIndex);
    return id;
}

void LabelDockWidget::on_editLabelButton_clicked()
{
    int labelIndex = -1;
    int modelIndex = -1;
    const uint id = ChosenLabelIndexes(labelIndex, modelIndex);
    if (labelIndex < 0 || modelIndex < 0)
        return;
    Model& model = m_document->models[modelIndex];
    const Label& label = model.labels[labelIndex];
    const QString name = label.name;
    LabelSettings dialog(label.name, &model, label.validNodes, false, label.flags & kDoubleSidedFlag,
                         label.flags & kBaseArtworkFlag, label.flags & kGapJumpingFlag, label.overlapRight, false,
                         this, label.width, label.height, label.gapJumpingDistance);
    if (Prompt::Exec(dialog) == QDialog::Accepted)
        Push(new ChangeLabel(m_document, id, name, dialog.resultWidth, dialog.resultHeight, dialog.includedNodes,
                             dialog.doubleSided, dialog.gapJumping, dialog.gapDistance, dialog.overlapRight));
    m_document->SetSelection({id}, {});
    UpdateControls();
    Q_EMIT m_document->labelChanged(id);
}

void LabelDockWidget::on_removeLabelButton_clicked()
{
    int labelIndex = -1;
    int modelIndex = -1;
    const uint id = ChosenLabelIndexes(labelIndex, modelIndex);
    if (labelIndex < 0 || modelIndex < 0)
        return;
    m_label = nullptr;
    Push(new DeleteLabel(m_document, id));
    RebuildLabelList();
    UpdateControls();
    Q_EMIT m_document->labelChanged(id);
}

void LabelDockWidget::on_labelNameLineEdit_editingFinished()
{
    if (m_updating || !m_label)
        return;
    const uint id = uint(m_label->id);
    if (m_label->name == labelNameLineEdit->text())
        return;
    m_label->name = labelNameLineEdit->text();
    // The object tree and every other list of labels show the new name too.
    Q_EMIT m_document->labelChanged(id);
}

void LabelDockWidget::SizeEdited(bool width)
{
    if (m_updating || !m_label)
        return;
    const QScopedValueRollback<bool> guard(m_updating, true);
    // The field not edited sends the stored length: shown in inches with two decimals it would
    // come back a little off and resize the label unasked.
    const float newWidth = width ? float(widthSpinBox->MetricValue()) : m_label->width;
    const float newHeight = width ? m_label->height : float(heightSpinBox->MetricValue());
    Q_EMIT m_document->labelSizeChanged(uint(m_label->id), newWidth, newHeight);
}

void LabelDockWidget::on_widthSpinBox_valueChanged(double)
{
    SizeEdited(true);
}

void LabelDockWidget::on_heightSpinBox_valueChanged(double)
{
    SizeEdited(false);
}

void LabelDockWidget::on_rotationSpinBox_valueChanged(double value)
{
    if (m_updating || !m_label)
        return;
    {
        const QScopedValueRollback<bool> guard(m_updating, true);
        Q_EMIT m_document->labelRotationChanged(uint(m_label->id), float(value));
    }
    m_document->UpdateViews();
}

void LabelDockWidget::on_labelAngleSpinBox_valueChanged(int value)
{
    if (m_updating || !m_label)
        return;
    if (m_artworkEditorConnected) {
        {
            const QScopedValueRollback<bool> guard(m_updating, true);
            labelAngleSpinBox->setValue(int(m_label->bendAmount));
        }
        Prompt::Warning(this, tr("Bend Label Error"),
                        tr("Labels cannot be bent whilst Zuno is connected to Illustrator. Close Illustrator, to "
                           "enable label bending then reconnect to illustrator to see the results."),
                        PromptButton::Ok);
        return;
    }
    m_document->SetLabelBend(uint(m_label->id), value, 0, true, true, false);
    m_document->UpdateViews();
}

void LabelDockWidget::aiConnectionStatusChanged(int status)
{
    if (status == 1)
        m_artworkEditorConnected = true;
    else if (status == 0)
        m_artworkEditorConnected = false;
}

// --- Alignment group ----------------------------------------------------------------------------

LabelDockWidget::SideFrame LabelDockWidget::ModelSideFrame(int side, const AABoundingBox& box)
{
    const float x0 = box.minima.x(), y0 = box.minima.y(), z0 = box.minima.z();
    const float x1 = box.maxima.x(), y1 = box.maxima.y(), z1 = box.maxima.z();
    switch (side) {
    case 0:
        return {{x0, y1, z1}, {x1 - x0, 0, 0}, {0, y0 - y1, 0}};
    case 1:
        return {{x1, y1, z0}, {x0 - x1, 0, 0}, {0, y0 - y1, 0}};
    case 2:
        return {{x0, y1, z0}, {0, 0, z1 - z0}, {0, y0 - y1, 0}};
    case 3:
        return {{x1, y1, z1}, {0, 0, z0 - z1}, {0, y0 - y1, 0}};
    case 4:
        return {{x0, y1, z0}, {x1 - x0, 0, 0}, {0, 0, z1 - z0}};
    case 5:
        return {{x0, y0, z1}, {x1 - x0, 0, 0}, {0, 0, z0 - z1}};
    default:
        return {};
    }
}

QVector3D LabelDockWidget::SideAnchorPoint(int anchor, const SideFrame& frame)
{
    if (anchor < 0 || anchor > 8)
        return {};
    // Row by row from the top: the column steps along the width, the row down the height.
    const float column = 0.5f * float(anchor % 3);
    const float row = 0.5f * float(anchor / 3);
    return frame.corner + column * frame.width + row * frame.height;
}

QVector2D LabelDockWidget::LabelAnchorOffset(int anchor, float width, float height)
{
    if (anchor < 0 || anchor > 8)
        return {};
    const float column = float(anchor % 3);
    const float row = float(anchor / 3);
    return {(1.0f - column) * 0.5f * width, (row - 1.0f) * 0.5f * height};
}

void LabelDockWidget::FindNearestSurfaceHit(const QVector3D& start, const QVector3D& end, Model& model,
                                            const QHash<int, QMatrix4x4>& nodeTransforms, PackScene::HitList& hits,
                                            const QVector3D& target)
{
    AABoundingBox cube;
    cube.AddPoint(target - QVector3D(5, 5, 5));
    cube.AddPoint(target + QVector3D(5, 5, 5));
    QVector<QVector3D> corners;
    QList<SegmentHit*> faces;
    model.CollectFacesInBox(cube, nodeTransforms, corners, true, faces);
    const float length = (end - start).length();
    SegmentHit* best = nullptr;
    if (corners.size() / 3 == faces.size() && length > 0.0f) {
        for (int i = 0; i < faces.size(); ++i) {
            const QVector3D& a = corners[3 * i];
            const QVector3D& b = corners[3 * i + 1];
            const QVector3D& c = corners[3 * i + 2];
            QVector3D contact;
            float fraction = 0.0f;
            bool embedded = false;
            // Only a real contact counts: a missed triangle has no point to offer, and a start
            // already within the radius of a triangle's plane names no point on the triangle.
            if (!IntersectMovingSphereTriangle(start, end, a, b, c, 5.0f, contact, fraction, embedded) || embedded)
                continue;
            SegmentHit* face = faces[i];
            face->point = contact;
            face->normal = TriangleNormal(a, b, c);
            Barycentric(contact, a, b, c, face->weights[0], face->weights[1], face->weights[2]);
            face->t = (contact - start).length() / length;
            if (!best || face->t < best->t)
                best = face;
        }
    }
    if (best)
        hits.append(*best);
    qDeleteAll(faces);
}

void LabelDockWidget::AlignmentMessage(const QString& text)
{
    Prompt::Critical(this, tr("Align Label"), text, PromptButton::Ok);
}

void LabelDockWidget::on_applyAlignmentButton_clicked()
{
    if (!m_label || !m_document)
        return;
    const uint labelId = uint(m_label->id);
    int labelIndex = -1;
    int modelIndex = -1;
    m_document->LabelIndexById(labelId, &labelIndex, &modelIndex);
    if (labelIndex < 0 || modelIndex < 0)
        return;
    Model& model = m_document->models[modelIndex];
    const Label& label = model.labels[labelIndex];

    const AABoundingBox box = model.BoundingBox();
    const SideFrame side = ModelSideFrame(modelSideCombo->currentIndex(), box);
    const QVector3D point = SideAnchorPoint(modelAnchorCombo->currentIndex(), side);
    const QVector3D target = point + float(alignXOffsetSpinBox->MetricValue()) * Unit(side.width)
                             - float(alignYOffsetSpinBox->MetricValue()) * Unit(side.height);
    const QVector3D centre = box.valid ? (box.minima + box.maxima) / 2.0f : QVector3D();
    const QVector3D start = target + 10000.0f * Unit(target - centre);

    const QHash<int, QMatrix4x4> nodeTransforms = m_document->CurrentFrame().nodeMatrices;
    PackScene::HitList hits;
    m_alignScenes.For(model, nodeTransforms).Hits(start, centre, 1, hits);
    if (hits.isEmpty())
        FindNearestSurfaceHit(start, centre, model, nodeTransforms, hits, target);
    if (hits.isEmpty()) {
        AlignmentMessage(tr("Unable to find alignment point on label destination."));
        return;
    }
    std::stable_sort(hits.begin(), hits.end(), [](const SegmentHit& a, const SegmentHit& b) { return a.t < b.t; });

    MeshTopology& surface = model.UpdateShrinkMembrane(label, nodeTransforms);
    const SegmentHit* chosen = nullptr;
    int identity = 0;
    for (const SegmentHit& hit : qAsConst(hits)) {
        const Node* node = m_document->NodeById(uint(hit.nodeId));
        if (node && surface.nodeIds.contains(node->Key())) {
            chosen = &hit;
            identity = node->Key();
            break;
        }
    }
    if (!chosen)
        return;
    const QVector3D up = -Unit(side.height);
    Label::Origin origin(uint(identity), uint(chosen->meshId), chosen->faceIndex, chosen->weights[0],
                         chosen->weights[1], chosen->weights[2]);
    if (labelAnchorCombo->currentIndex() != kCentreAnchor) {
        const QVector2D offset = LabelAnchorOffset(labelAnchorCombo->currentIndex(), label.width, label.height);
        const MembraneWalkResult walked =
            LabelMembrane::Walk(surface, chosen->point, up, identity, chosen->faceIndex, offset);
        if (!walked.found) {
            AlignmentMessage(tr("Unable to find alignment point on label."));
            return;
        }
        origin = Label::Origin(uint(identity), uint(chosen->meshId), walked.face, walked.b0, walked.b1, walked.b2);
    }
    const int meshIndex = model.MeshIndexFromId(int(chosen->meshId));
    if (meshIndex >= 0 && OnTaperedTurnedBand(model.meshes[meshIndex], origin.face)) {
        AlignmentMessage(tr("The label cannot lie on the tapered part of a turned pack (a shoulder or a cone): it "
                            "would turn and tear there. Align it on a straight part or a flat end, or give the "
                            "section a compensated label of its own in the bottle template."));
        return;
    }
    Push(new MoveLabels(m_document, LabelPlacement{labelId, origin, up}, false));
    m_document->UpdateViews();
}

// --- Colour correction group ---------------------------------------------------------------------

int LabelDockWidget::BrightnessToSlider(float brightness, int minimum, int maximum)
{
    return Truncated(brightness >= 0.0f ? float(maximum) * brightness : -(float(minimum) * brightness));
}

int LabelDockWidget::ContrastToSlider(float contrast, int minimum, int maximum)
{
    return UnitCentredToPosition(contrast, minimum, maximum);
}

int LabelDockWidget::SaturationToSlider(float saturation, int minimum, int maximum)
{
    return UnitCentredToPosition(saturation, minimum, maximum);
}

int LabelDockWidget::HueToSlider(float hue)
{
    return Truncated(hue * 10.0f);
}

float LabelDockWidget::SliderToBrightness(int position, int minimum, int maximum)
{
    if (position >= 0)
        return maximum != 0 ? float(position) / float(maximum) : 0.0f;
    return minimum != 0 ? -(float(position) / float(minimum)) : 0.0f;
}

float LabelDockWidget::SliderToContrast(int position, int minimum, int maximum)
{
    return PositionToUnitCentred(position, minimum, maximum);
}

float LabelDockWidget::SliderToSaturation(int position, int minimum, int maximum)
{
    return PositionToUnitCentred(position, minimum, maximum);
}

float LabelDockWidget::SliderToHue(int position)
{
    return float(position) / 10.0f;
}

float LabelDockWidget::ColourValue(const Label& label, Colour colour)
{
    switch (colour) {
    case Brightness:
        return label.brightness;
    case Contrast:
        return label.contrast;
    case Saturation:
        return label.saturation;
    case Hue:
        return label.hue;
    }
    return 0.0f;
}

QSlider* LabelDockWidget::ColourSlider(Colour colour) const
{
    switch (colour) {
    case Brightness:
        return brightnessSlider;
    case Contrast:
        return contrastSlider;
    case Saturation:
        return saturationSlider;
    case Hue:
        return hueSlider;
    }
    return nullptr;
}

void LabelDockWidget::ShowColourValues(const Label* label)
{
    const QScopedValueRollback<bool> guard(m_updating, true);
    const auto show = [](QSlider* slider, QSpinBox* field, int position) {
        slider->setValue(position);
        field->setValue(position);
    };
    show(brightnessSlider, brightnessSpinBox,
         label ? BrightnessToSlider(label->brightness, brightnessSlider->minimum(), brightnessSlider->maximum()) : 0);
    show(contrastSlider, contrastSpinBox,
         label ? ContrastToSlider(label->contrast, contrastSlider->minimum(), contrastSlider->maximum()) : 0);
    show(saturationSlider, saturationSpinBox,
         label ? SaturationToSlider(label->saturation, saturationSlider->minimum(), saturationSlider->maximum()) : 0);
    hueSlider->setValue(label ? HueToSlider(label->hue) : 0);
    hueSpinBox->setValue(label ? double(label->hue) : 0.0);
}

void LabelDockWidget::PushColour(Colour colour, float value, int token)
{
    const float difference = value - ColourValue(*m_label, colour);
    if (difference == 0.0f)
        return;
    const uint id = uint(m_label->id);
    switch (colour) {
    case Brightness:
        Push(new AdjustLabelBrightness(m_document, id, token, difference));
        break;
    case Contrast:
        Push(new AdjustLabelContrast(m_document, id, token, difference));
        break;
    case Saturation:
        Push(new AdjustLabelSaturation(m_document, id, token, difference));
        break;
    case Hue:
        Push(new AdjustLabelHue(m_document, id, token, difference));
        break;
    }
}

void LabelDockWidget::ColourSliderMoved(Colour colour, int position)
{
    if (m_updating || !m_label)
        return;
    QSlider* slider = ColourSlider(colour);
    MergeState& merge = m_merge[colour];
    // A held slider goes on with its drag's step, unless typed values came in between.
    if (!slider->isSliderDown() || merge.fromField)
        merge.token ^= 1;
    merge.fromField = false;
    float value = 0.0f;
    switch (colour) {
    case Brightness:
        value = SliderToBrightness(position, slider->minimum(), slider->maximum());
        break;
    case Contrast:
        value = SliderToContrast(position, slider->minimum(), slider->maximum());
        break;
    case Saturation:
        value = SliderToSaturation(position, slider->minimum(), slider->maximum());
        break;
    case Hue:
        value = SliderToHue(position);
        break;
    }
    PushColour(colour, value, merge.token);
    const QScopedValueRollback<bool> guard(m_updating, true);
    switch (colour) {
    case Brightness:
        brightnessSpinBox->setValue(position);
        break;
    case Contrast:
        contrastSpinBox->setValue(position);
        break;
    case Saturation:
        saturationSpinBox->setValue(position);
        break;
    case Hue:
        hueSpinBox->setValue(double(position) / 10.0);
        break;
    }
}

void LabelDockWidget::ColourFieldChanged(Colour colour, float value)
{
    if (m_updating || !m_label)
        return;
    MergeState& merge = m_merge[colour];
    // Typed values in a row are one step, never part of a slider's.
    if (!merge.fromField)
        merge.token ^= 1;
    merge.fromField = true;
    PushColour(colour, value, merge.token);
    QSlider* slider = ColourSlider(colour);
    const QScopedValueRollback<bool> guard(m_updating, true);
    switch (colour) {
    case Brightness:
        slider->setValue(brightnessSpinBox->value());
        break;
    case Contrast:
        slider->setValue(contrastSpinBox->value());
        break;
    case Saturation:
        slider->setValue(saturationSpinBox->value());
        break;
    case Hue:
        slider->setValue(HueToSlider(float(hueSpinBox->value())));
        break;
    }
}

void LabelDockWidget::on_brightnessSlider_valueChanged(int value)
{
    ColourSliderMoved(Brightness, value);
}

void LabelDockWidget::on_contrastSlider_valueChanged(int value)
{
    ColourSliderMoved(Contrast, value);
}

void LabelDockWidget::on_saturationSlider_valueChanged(int value)
{
    ColourSliderMoved(Saturation, value);
}

void LabelDockWidget::on_hueSlider_valueChanged(int value)
{
    ColourSliderMoved(Hue, value);
}

void LabelDockWidget::on_brightnessSlider_sliderReleased()
{
    if (!m_updating)
        m_merge[Brightness].token ^= 1;
}

void LabelDockWidget::on_contrastSlider_sliderReleased()
{
    if (!m_updating)
        m_merge[Contrast].token ^= 1;
}

void LabelDockWidget::on_saturationSlider_sliderReleased()
{
    if (!m_updating)
        m_merge[Saturation].token ^= 1;
}

void LabelDockWidget::on_hueSlider_sliderReleased()
{
    if (!m_updating)
        m_merge[Hue].token ^= 1;
}

void LabelDockWidget::on_brightnessSpinBox_valueChanged(int value)
{
    ColourFieldChanged(Brightness,
                       SliderToBrightness(value, brightnessSpinBox->minimum(), brightnessSpinBox->maximum()));
}

void LabelDockWidget::on_contrastSpinBox_valueChanged(int value)
{
    ColourFieldChanged(Contrast, SliderToContrast(value, contrastSpinBox->minimum(), contrastSpinBox->maximum()));
}

void LabelDockWidget::on_saturationSpinBox_valueChanged(int value)
{
    ColourFieldChanged(Saturation,
                       SliderToSaturation(value, saturationSpinBox->minimum(), saturationSpinBox->maximum()));
}

void LabelDockWidget::on_hueSpinBox_valueChanged(double value)
{
    ColourFieldChanged(Hue, float(value));
}

void LabelDockWidget::BrightnessChanged(float value)
{
    const int position = BrightnessToSlider(value, brightnessSlider->minimum(), brightnessSlider->maximum());
    if (position != brightnessSlider->value())
        brightnessSlider->setValue(position);
}

void LabelDockWidget::ContrastChanged(float value)
{
    const int position = ContrastToSlider(value, contrastSlider->minimum(), contrastSlider->maximum());
    if (position != contrastSlider->value())
        contrastSlider->setValue(position);
}

void LabelDockWidget::SaturationChanged(float value)
{
    const int position = SaturationToSlider(value, saturationSlider->minimum(), saturationSlider->maximum());
    if (position != saturationSlider->value())
        saturationSlider->setValue(position);
}

void LabelDockWidget::HueChanged(float value)
{
    const int position = HueToSlider(value);
    if (position != hueSlider->value())
        hueSlider->setValue(position);
}

void LabelDockWidget::on_resetColorCorrectionButton_clicked()
{
    if (Prompt::Warning(this, tr("Reset Warning"), tr("Are you sure you want to reset the color correction?"),
                        PromptButton::Yes | PromptButton::No)
        == PromptButton::No)
        return;
    // Each slider brings its value to neutral as a step of its own.
    brightnessSlider->setValue(0);
    contrastSlider->setValue(0);
    saturationSlider->setValue(0);
    hueSlider->setValue(0);
}

} // namespace ka
