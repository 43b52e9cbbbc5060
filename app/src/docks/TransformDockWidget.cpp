#include "docks/TransformDockWidget.h"

#include "common/AppGlobals.h"
#include "common/Units.h"
#include "dialogs/prompt/Prompt.h"
#include "document/commands/BakeNodeTransform.h"
#include "document/commands/DuplicateModelInPlace.h"
#include "document/commands/ResetModelXForm.h"
#include "document/commands/ResetNodeTransform.h"
#include "document/commands/TransformNode.h"

#include <QAction>
#include <QMatrix4x4>
#include <QScopedValueRollback>
#include <QUndoStack>

#include <cmath>

namespace ka {

namespace {

float Component(const QVector3D& v, int axis)
{
    return v[axis];
}

int AxisBit(int axis)
{
    return 1 << axis;
}

/// A rotation as its field shows it: wrapped into [0, 360) and cut to whole degrees. A value that
/// is no number shows 0.
int WrappedDegrees(float degrees)
{
    if (!std::isfinite(degrees))
        return 0;
    double wrapped = std::fmod(double(degrees), 360.0);
    if (wrapped < 0.0)
        wrapped += 360.0;
    if (wrapped >= 360.0)
        wrapped = 0.0;
    return int(wrapped);
}

bool AllEqual(const QVector<QVector3D>& values)
{
    for (const QVector3D& v : values) {
        for (int a = 0; a < 3; ++a) {
            // A NaN differs from everything, itself included.
            if (!(v[a] == values.first()[a]))
                return false;
        }
    }
    return true;
}

QVector3D Offset(const QHash<int, TimeLineFrame::NodeOffset>& offsets, uint id, bool rotation)
{
    const auto it = offsets.constFind(int(id));
    if (it == offsets.constEnd())
        return QVector3D();
    return rotation ? it->rotation : it->translation;
}

/// The product of the stored matrices of the node's ancestors, root first; with frame matrices,
/// each ancestor's animation is applied after its own matrix.
QMatrix4x4 ParentMatrix(const Model& model, int nodeIndex, const QHash<int, QMatrix4x4>* frameMatrices)
{
    QMatrix4x4 parent;
    int index = model.nodes[nodeIndex].parent;
    int guard = model.nodes.size();
    while (index >= 0 && index < model.nodes.size() && guard-- > 0) {
        const Node& ancestor = model.nodes[index];
        QMatrix4x4 own = ancestor.transformation;
        if (frameMatrices)
            own = own * frameMatrices->value(ancestor.Id(), QMatrix4x4());
        parent = own * parent;
        index = ancestor.parent;
    }
    return parent;
}

} // namespace

TransformDockWidget::TransformDockWidget(const QSharedPointer<Document>& document, const QString& title,
                                         QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags)
{
    setupUi(this);
    for (QPushButton* button : {minusWidthButton, plusWidthButton, minusHeightButton, plusHeightButton,
                                minusDepthButton, plusDepthButton, minusRotXButton, plusRotXButton, minusRotYButton,
                                plusRotYButton, minusRotZButton, plusRotZButton})
        button->setMinimumSize(40, 32);
    centerButton->setEnabled(false);
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &TransformDockWidget::RunScheduledRefresh);
    SetDocument(document);
}

TransformDockWidget::~TransformDockWidget() = default;

void TransformDockWidget::SetDocument(const QSharedPointer<Document>& document)
{
    if (m_document)
        disconnect(m_document.data(), nullptr, this, nullptr);
    m_document = document;
    m_boxCache.Clear();
    m_selection.clear();
    m_pivotOffsets.clear();
    if (m_document) {
        Document* d = m_document.data();
        connect(d, &Document::selectionChanged, this, &TransformDockWidget::userSelectionChanged);
        connect(d, &Document::modelChanged, this, &TransformDockWidget::modelUpdated);
        connect(d, &Document::updateView, this, &TransformDockWidget::viewUpdated);
        connect(d, &Document::timeLineUpdate, this, &TransformDockWidget::updateTranslationScaling);
        // Geometry changed in place: the boxes measured before are no longer the meshes'.
        connect(d, &Document::resetVBOs, this, [this] { m_boxCache.Clear(); });
        connect(d, &Document::modelChanged, this, [this] { m_boxCache.Clear(); });
    }
    translateGroup->hide();
    scaleGroup->hide();
    rotateGroup->hide();
    m_currentNodeIndex = -1;
    m_currentModelIndex = -1;
    if (m_document)
        userSelectionChanged(m_document->Selection(), m_document->SelectionBelow());
}

DoubleSpinBox* TransformDockWidget::TranslationBox(int axis) const
{
    return axis == 0 ? transXSpinBox : axis == 1 ? transYSpinBox : transZSpinBox;
}

QDoubleSpinBox* TransformDockWidget::PercentBox(int axis) const
{
    return axis == 0 ? scaleXSpinBox : axis == 1 ? scaleYSpinBox : scaleZSpinBox;
}

DoubleSpinBox* TransformDockWidget::SizeBox(int axis) const
{
    return axis == 0 ? scaleXSizeSpinBox : axis == 1 ? scaleYSizeSpinBox : scaleZSizeSpinBox;
}

QSpinBox* TransformDockWidget::RotationBox(int axis) const
{
    return axis == 0 ? rotateXSpinBox : axis == 1 ? rotateYSpinBox : rotateZSpinBox;
}

void TransformDockWidget::userSelectionChanged(const QVector<uint>& selected, const QVector<uint>&)
{
    if (!m_document)
        return;
    m_selection = selected;
    m_document->PruneNodeSelection(m_selection);
    ComputePivotOffsets();
    UpdateFromSelection(m_selection);
}

void TransformDockWidget::ComputePivotOffsets()
{
    const QVector3D centre = m_document->NodeCentres(m_selection);
    m_pivotOffsets.clear();
    if (m_document->CountModelsOf(m_selection) >= 2) {
        for (uint id : qAsConst(m_selection))
            m_pivotOffsets.append(m_document->NodeCentre(id) - centre);
    }
}

void TransformDockWidget::modelUpdated()
{
    ScheduleRefresh(true);
}

void TransformDockWidget::viewUpdated()
{
    ScheduleRefresh(true);
}

void TransformDockWidget::updateTranslationScaling()
{
    ScheduleRefresh(false);
}

void TransformDockWidget::ScheduleRefresh(bool full)
{
    // A drag or a playing time line reports many changes in one turn of the event loop; the
    // fields need reading once.
    m_fullRefreshPending = m_fullRefreshPending || full;
    m_refreshTimer.start();
}

void TransformDockWidget::RunScheduledRefresh()
{
    if (!m_document)
        return;
    const bool full = m_fullRefreshPending;
    m_fullRefreshPending = false;
    if (full) {
        UpdateFromSelection(m_selection);
        return;
    }
    if (m_currentModelIndex < 0 || m_currentNodeIndex < 0 || m_currentModelIndex >= m_document->models.size())
        return;
    const Model& model = m_document->models[m_currentModelIndex];
    if (m_currentNodeIndex >= model.nodes.size())
        return;
    QScopedValueRollback<bool> updating(m_updating, true);
    const TimeLineFrame& frame = m_document->CurrentFrame();
    const Node& node = model.nodes[m_currentNodeIndex];
    bool changed = false;
    const QVector3D t = node.m_translation + Offset(frame.nodeOffsets, m_currentNodeId, false);
    if (t != m_shownTranslation) {
        m_shownTranslation = t;
        WriteTranslation();
        changed = true;
    }
    const QVector3D r = node.rotation + Offset(frame.nodeOffsets, m_currentNodeId, true);
    if (r != m_shownRotation) {
        m_shownRotation = r;
        WriteRotation();
        changed = true;
    }
    if (changed) {
        const QMatrix4x4 parent = ParentMatrix(model, m_currentNodeIndex, &frame.nodeMatrices);
        m_box = m_boxCache.NodeBox(model, m_currentNodeIndex, parent, frame.nodeMatrices);
        m_size = m_box.valid ? m_box.Size() : QVector3D();
        xBoundsLabel->setText(FormatLength(m_size.x()));
        yBoundsLabel->setText(FormatLength(m_size.y()));
        zBoundsLabel->setText(FormatLength(m_size.z()));
    }
    Q_EMIT m_document->transformChanged();
}

void TransformDockWidget::WriteTranslation()
{
    xPosLabel->setText(FormatLength(m_shownTranslation.x()));
    yPosLabel->setText(FormatLength(m_shownTranslation.y()));
    zPosLabel->setText(FormatLength(m_shownTranslation.z()));
    transXSpinBox->SetMetricValue(m_shownTranslation.x());
    transYSpinBox->SetMetricValue(m_shownTranslation.y());
    transZSpinBox->SetMetricValue(m_shownTranslation.z());
}

void TransformDockWidget::WriteRotation()
{
    for (int a = 0; a < 3; ++a)
        RotationBox(a)->setValue(WrappedDegrees(m_shownRotation[a]));
}

void TransformDockWidget::UpdateFromSelection(const QVector<uint>& ids)
{
    if (!m_document)
        return;
    ++m_refreshCount;
    m_refreshTimer.stop();
    m_fullRefreshPending = false;
    QScopedValueRollback<bool> updating(m_updating, true);
    m_box = AABoundingBox();
    m_shownTranslation = QVector3D();
    m_shownRotation = QVector3D();
    m_shownScale = QVector3D(1, 1, 1);
    m_currentNodeIndex = -1;
    m_currentModelIndex = -1;
    m_rotations.clear();
    m_translations.clear();
    m_scales.clear();
    m_storedRotations.clear();
    m_storedTranslations.clear();
    const TimeLineFrame& frame = m_document->CurrentFrame();
    AABoundingBox translationBox;
    for (uint id : ids) {
        const int kind = m_document->ObjectType(id);
        uint nodeId = 0;
        if (kind == Document::NodeObject) {
            nodeId = id;
        } else if (kind == Document::ModelObject) {
            const Model* model = m_document->ModelById(id);
            if (!model || model->rootNode < 0 || model->rootNode >= model->nodes.size())
                continue;
            nodeId = uint(model->nodes[model->rootNode].Id());
        } else {
            continue;
        }
        int nodeIndex = -1;
        int modelIndex = -1;
        m_document->NodeIndexById(nodeId, &nodeIndex, &modelIndex);
        if (nodeIndex < 0 || modelIndex < 0)
            continue;
        m_currentNodeId = nodeId;
        m_currentNodeIndex = nodeIndex;
        m_currentModelIndex = modelIndex;
        const Model& model = m_document->models[modelIndex];
        const Node& node = model.nodes[nodeIndex];
        const QVector3D translation = node.m_translation + Offset(frame.nodeOffsets, nodeId, false);
        const QVector3D rotation = node.rotation + Offset(frame.nodeOffsets, nodeId, true);
        translationBox.AddPoint(translation);
        m_translations.append(translation);
        m_rotations.append(rotation);
        m_scales.append(node.scaling);
        m_storedTranslations.append(node.m_translation);
        m_storedRotations.append(node.rotation);
        m_shownTranslation = translation;
        m_shownRotation = rotation;
        m_shownScale = node.scaling;
        const QMatrix4x4 parent = ParentMatrix(model, nodeIndex, nullptr);
        m_box = m_box.United(m_boxCache.NodeBox(model, nodeIndex, parent, frame.nodeMatrices));
    }
    m_shownTranslation = translationBox.valid ? translationBox.Centre() : QVector3D();
    if (ids.size() > 1) {
        m_shownRotation = !m_rotations.isEmpty() && AllEqual(m_rotations) ? m_rotations.first() : QVector3D();
        m_shownScale = !m_scales.isEmpty() && AllEqual(m_scales) ? m_scales.first() : QVector3D(1, 1, 1);
    }
    m_size = m_box.valid ? m_box.Size() : QVector3D();

    xBoundsLabel->setText(FormatLength(m_size.x()));
    yBoundsLabel->setText(FormatLength(m_size.y()));
    zBoundsLabel->setText(FormatLength(m_size.z()));
    WriteTranslation();
    WriteRotation();
    for (int a = 0; a < 3; ++a) {
        PercentBox(a)->setValue(double(m_shownScale[a]) * 100.0);
        SizeBox(a)->SetMetricValue(m_size[a]);
    }
    UpdateButtonStates();
    Q_EMIT m_document->transformChanged();
}

void TransformDockWidget::UpdateButtonStates()
{
    for (QPushButton* button : {centerButton, groundButton, resetButton, dupButton})
        button->setEnabled(false);
    if (!m_document)
        return;
    bool any = false;
    for (uint id : qAsConst(m_selection)) {
        if (m_document->NodeById(id) || m_document->ModelById(id)) {
            any = true;
            break;
        }
    }
    bool all = true;
    for (uint id : qAsConst(m_selection))
        all = all && m_document->IsModelOrRootNode(id);
    const int n = m_selection.size();
    if ((n == 1 && any) || (n >= 1 && all)) {
        for (QPushButton* button : {centerButton, groundButton, resetButton})
            button->setEnabled(true);
        if (all)
            dupButton->setEnabled(true);
        else if (dupButton->isChecked())
            dupButton->setChecked(false);
    }
}

void TransformDockWidget::actionTriggered(QAction* action)
{
    translateGroup->hide();
    scaleGroup->hide();
    rotateGroup->hide();
    if (!action)
        return;
    const QString name = action->objectName();
    if (name == QLatin1String("actionTransform"))
        translateGroup->show();
    else if (name == QLatin1String("actionScale"))
        scaleGroup->show();
    else if (name == QLatin1String("actionRotate"))
        rotateGroup->show();
}

// ---- Edits ----

void TransformDockWidget::Apply(int mode, const QVector3D& wanted, const QVector3D& shown,
                                const QVector<QVector3D>& values, const QVector<QVector3D>& stored, int axes,
                                bool mergeable)
{
    const int n = m_selection.size();
    if (n == 0) {
        UpdateFromSelection(m_selection);
        return;
    }
    if (values.size() != n || stored.size() != n)
        return;
    QUndoStack* stack = AppGlobals::UndoStack();
    if (!stack)
        return;
    // Outside animation mode the nodes keep what is typed; in it the values become key frames,
    // which are offsets from the stored values, so they start from what is shown.
    const QVector<QVector3D>& start = m_document->animationMode ? values : stored;
    QVector<QVector3D> result = start;
    for (int i = 0; i < n; ++i) {
        for (int a = 0; a < 3; ++a) {
            if (axes & AxisBit(a))
                result[i][a] = values[i][a] + (Component(wanted, a) - Component(shown, a)) -
                               (Component(values[i], a) - Component(start[i], a));
        }
    }
    const QVector<QVector3D> pivots = mode == TransformNode::Rotation ? m_pivotOffsets : QVector<QVector3D>();
    stack->push(new TransformNode(m_document, mode, m_selection, result, pivots, mergeable));
    // The next turn starts from where the nodes went: their offsets from the group's centre
    // went round with them.
    if (mode == TransformNode::Rotation && !m_pivotOffsets.isEmpty())
        ComputePivotOffsets();
    UpdateFromSelection(m_selection);
}

void TransformDockWidget::ApplyTranslation(const QVector3D& wanted, int axes)
{
    Apply(TransformNode::Translation, wanted, m_shownTranslation, m_translations, m_storedTranslations, axes, true);
}

void TransformDockWidget::ApplyScale(const QVector3D& wanted, int axes)
{
    Apply(TransformNode::Scaling, wanted, m_shownScale, m_scales, m_scales, axes, false);
}

void TransformDockWidget::ApplyRotation(const QVector3D& wanted, int axes)
{
    Apply(TransformNode::Rotation, wanted, m_shownRotation, m_rotations, m_storedRotations, axes, true);
}

void TransformDockWidget::on_transXSpinBox_valueChanged(double)
{
    if (!m_updating)
        ApplyTranslation(QVector3D(float(transXSpinBox->MetricValue()), 0, 0), AxisX);
}

void TransformDockWidget::on_transYSpinBox_valueChanged(double)
{
    if (!m_updating)
        ApplyTranslation(QVector3D(0, float(transYSpinBox->MetricValue()), 0), AxisY);
}

void TransformDockWidget::on_transZSpinBox_valueChanged(double)
{
    if (!m_updating)
        ApplyTranslation(QVector3D(0, 0, float(transZSpinBox->MetricValue())), AxisZ);
}

void TransformDockWidget::PercentEdited(int axis, double value)
{
    if (m_updating)
        return;
    const float s = float(value / 100.0);
    if (scaleTogetherCheckBox->isChecked()) {
        ApplyScale(QVector3D(s, s, s), AllAxes);
        return;
    }
    QVector3D wanted;
    wanted[axis] = s;
    ApplyScale(wanted, AxisBit(axis));
}

void TransformDockWidget::on_scaleXSpinBox_valueChanged(double value)
{
    PercentEdited(0, value);
}

void TransformDockWidget::on_scaleYSpinBox_valueChanged(double value)
{
    PercentEdited(1, value);
}

void TransformDockWidget::on_scaleZSpinBox_valueChanged(double value)
{
    PercentEdited(2, value);
}

void TransformDockWidget::RotationEdited(int axis, int value)
{
    if (m_updating)
        return;
    QVector3D wanted;
    wanted[axis] = float(value);
    // The shown rotation may lie outside [0, 360); the field shows it wrapped, so a typed value
    // means a turn from what the field showed.
    QVector3D shown = m_shownRotation;
    shown[axis] = float(WrappedDegrees(m_shownRotation[axis]));
    const float delta = wanted[axis] - shown[axis];
    wanted[axis] = m_shownRotation[axis] + delta;
    ApplyRotation(wanted, AxisBit(axis));
}

void TransformDockWidget::on_rotateXSpinBox_valueChanged(int value)
{
    RotationEdited(0, value);
}

void TransformDockWidget::on_rotateYSpinBox_valueChanged(int value)
{
    RotationEdited(1, value);
}

void TransformDockWidget::on_rotateZSpinBox_valueChanged(int value)
{
    RotationEdited(2, value);
}

void TransformDockWidget::QuarterTurn(int axis, int turn)
{
    QSpinBox* box = RotationBox(axis);
    int v = box->value() + turn;
    if (turn < 0 && v < 0)
        v = 360 - std::abs(v);
    if (turn > 0 && v > 360)
        v = std::abs(v) - 360;
    {
        QScopedValueRollback<bool> updating(m_updating, true);
        box->setValue(v);
    }
    RotationEdited(axis, v);
}

void TransformDockWidget::on_minusRotXButton_clicked()
{
    QuarterTurn(0, -90);
}

void TransformDockWidget::on_plusRotXButton_clicked()
{
    QuarterTurn(0, 90);
}

void TransformDockWidget::on_minusRotYButton_clicked()
{
    QuarterTurn(1, -90);
}

void TransformDockWidget::on_plusRotYButton_clicked()
{
    QuarterTurn(1, 90);
}

void TransformDockWidget::on_minusRotZButton_clicked()
{
    QuarterTurn(2, -90);
}

void TransformDockWidget::on_plusRotZButton_clicked()
{
    QuarterTurn(2, 90);
}

void TransformDockWidget::SizeEdited(int axis, double)
{
    if (m_updating)
        return;
    DoubleSpinBox* box = SizeBox(axis);
    const float w = float(box->MetricValue());
    const float e = m_size[axis];
    const float s = m_shownScale[axis];
    // A flat axis, a zero scale or a zero size gives no factor (or a scale of 0 that could never
    // be scaled back): the edit is refused and the field shows the size again.
    if (!(e > 0.0f) || s == 0.0f || !(w > 0.0f) || m_selection.isEmpty()) {
        QScopedValueRollback<bool> updating(m_updating, true);
        box->SetMetricValue(e);
        return;
    }
    const float factor = w / (e / s);
    QScopedValueRollback<bool> updating(m_updating, true);
    PercentBox(axis)->setValue(double(factor) * 100.0);
    QVector3D wanted = m_shownScale;
    wanted[axis] = factor;
    if (scaleTogetherCheckBox->isChecked()) {
        const float f = w / e;
        for (int b = 0; b < 3; ++b) {
            if (b != axis)
                wanted[b] = m_shownScale[b] * f;
        }
        ApplyScale(wanted, AllAxes);
    } else {
        ApplyScale(wanted, AxisBit(axis));
    }
}

void TransformDockWidget::on_scaleXSizeSpinBox_valueChanged(double value)
{
    SizeEdited(0, value);
}

void TransformDockWidget::on_scaleYSizeSpinBox_valueChanged(double value)
{
    SizeEdited(1, value);
}

void TransformDockWidget::on_scaleZSizeSpinBox_valueChanged(double value)
{
    SizeEdited(2, value);
}

void TransformDockWidget::Nudge(int axis, int sign)
{
    QVector3D position = m_shownTranslation;
    position[axis] += float(sign) * m_size[axis];
    {
        QScopedValueRollback<bool> updating(m_updating, true);
        TranslationBox(axis)->SetMetricValue(position[axis]);
    }
    if (m_duplicateMode)
        DuplicateSelectionAt(position);
    else
        ApplyTranslation(position, AxisBit(axis));
}

void TransformDockWidget::on_minusWidthButton_clicked()
{
    Nudge(0, -1);
}

void TransformDockWidget::on_plusWidthButton_clicked()
{
    Nudge(0, 1);
}

void TransformDockWidget::on_minusHeightButton_clicked()
{
    Nudge(1, -1);
}

void TransformDockWidget::on_plusHeightButton_clicked()
{
    Nudge(1, 1);
}

void TransformDockWidget::on_minusDepthButton_clicked()
{
    Nudge(2, -1);
}

void TransformDockWidget::on_plusDepthButton_clicked()
{
    Nudge(2, 1);
}

QVector<uint> TransformDockWidget::DuplicateSelectionAt(const QVector3D& position)
{
    QUndoStack* stack = AppGlobals::UndoStack();
    if (!stack || !m_document)
        return {};
    // Every copy moves by the same step from its own model, so a group is copied as a group.
    // The copy is asked for by the model's identifier: then a transformed root is kept under a
    // new identity root that takes the step (by the root's identifier the step would be put
    // onto the root's matrix while its translation became the step alone).
    const QVector3D offset = position - m_shownTranslation;
    QVector<uint> copies;
    for (uint id : QVector<uint>(m_selection)) {
        if (!m_document->IsModelOrRootNode(id))
            continue;
        int modelIndex = -1;
        uint modelId = 0;
        m_document->FindOwningModel(id, &modelIndex, &modelId);
        if (modelIndex < 0)
            continue;
        const int before = m_document->models.size();
        stack->push(new DuplicateModelInPlace(m_document, modelId, offset));
        if (m_document->models.size() > before)
            copies.append(m_document->models.last().Id());
    }
    m_document->PruneNodeSelection(copies);
    m_selection = copies;
    QVector<uint> below;
    for (uint id : qAsConst(copies))
        below += m_document->IdsBelow(id);
    m_document->SetSelection(copies, below);
    Q_EMIT m_document->reselectTransform();
    return copies;
}

void TransformDockWidget::on_dupButton_toggled(bool checked)
{
    m_duplicateMode = checked;
}

void TransformDockWidget::on_groundButton_clicked()
{
    if (!m_box.valid)
        return;
    const float y = m_shownTranslation.y() - m_box.minima.y();
    {
        QScopedValueRollback<bool> updating(m_updating, true);
        transYSpinBox->SetMetricValue(y);
    }
    ApplyTranslation(QVector3D(0, y, 0), AxisY);
}

void TransformDockWidget::on_centerButton_clicked()
{
    ApplyTranslation(QVector3D(), AllAxes);
    if (m_document) {
        m_document->FitToScreen();
        Q_EMIT m_document->transformChanged();
    }
}

void TransformDockWidget::on_resetButton_clicked()
{
    if (!m_document)
        return;
    enum Answer { ResetTransforms, BakeTransforms, ResetXForm, ResetAndCentreXForm, Cancel };
    MessageRequest request;
    request.title = tr("Reset Options");
    request.text = tr("Transform Reset Option");
    request.informativeText = tr("Would you like to reset the transforms or the model xform?");
    request.customButtons = QStringList{tr("  Reset Transforms  "), tr("  Bake Transforms  "), tr("  Reset XForm  "),
                                        tr("  Reset and Centre XForm  "), tr("  Cancel  ")};
    const int answer = Prompt::Show(request);
    if (answer == Cancel)
        return;
    QUndoStack* stack = AppGlobals::UndoStack();
    if (stack && (answer == ResetXForm || answer == ResetAndCentreXForm)) {
        QVector<uint> models;
        for (uint id : qAsConst(m_selection)) {
            int modelIndex = -1;
            uint modelId = 0;
            m_document->FindOwningModel(id, &modelIndex, &modelId);
            if (modelIndex >= 0 && !models.contains(modelId))
                models.append(modelId);
        }
        for (uint modelId : qAsConst(models))
            stack->push(new ResetModelXForm(m_document, modelId, answer == ResetAndCentreXForm));
    } else if (stack && (answer == ResetTransforms || answer == BakeTransforms)) {
        for (uint id : qAsConst(m_selection)) {
            uint nodeId = 0;
            bool wholeModel = false;
            if (const Model* model = m_document->ModelById(id)) {
                if (model->rootNode < 0 || model->rootNode >= model->nodes.size())
                    continue;
                nodeId = uint(model->nodes[model->rootNode].Id());
                wholeModel = true;
            } else if (m_document->NodeById(id)) {
                nodeId = id;
            }
            if (!m_document->NodeById(nodeId))
                continue;
            // The commands' flag means every node of every model, which would reach past the
            // selection; a model's root node alone carries the model's placement.
            Q_UNUSED(wholeModel);
            if (answer == ResetTransforms)
                stack->push(new ResetNodeTransform(m_document, nodeId, false));
            else
                stack->push(new BakeNodeTransform(m_document, nodeId, false));
        }
    }
    UpdateFromSelection(m_selection);
}

} // namespace ka
