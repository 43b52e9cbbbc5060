#include "docks/CartonDockWidget.h"

#include "common/AppGlobals.h"
#include "dialogs/prompt/Prompt.h"
#include "docks/CartonFoldWidget.h"
#include "document/commands/SetCartonFoldAngleCmd.h"

#include <QFontMetrics>
#include <QScopedValueRollback>
#include <QSettings>
#include <QTreeWidgetItem>
#include <QUndoStack>

#include <algorithm>

namespace ka {

namespace {

const QString kCentreFoldingKey = QStringLiteral("CartonDockWidget/CentreFolding");
constexpr int kAngleRole = Qt::UserRole;
constexpr int kEdgeRole = Qt::UserRole + 1;
constexpr int kNodeRole = Qt::UserRole + 2;
// Room beside a fold's name in its column, in pixels.
constexpr int kNameMargin = 12;

bool IsCarton(const Model* model)
{
    return model && (model->metadata.modelType == ModelMetaData::FoldedCarton ||
                     model->metadata.modelType == ModelMetaData::CurvedCarton);
}

/// The first fold of the entries on that edge; null when none is.
const CartonFoldEntry* EntryOfEdge(const QVector<CartonFoldEntry>& entries, int edgeId)
{
    for (const CartonFoldEntry& entry : entries) {
        if (entry.edgeID == edgeId)
            return &entry;
    }
    return nullptr;
}

/// The entries with every fold of a curved face but its master group's left out, and the master
/// folds carrying their face.
QVector<CartonFoldEntry> GroupCurvedFaces(const QVector<CartonFoldEntry>& entries,
                                          const QVector<PCurveFaceData>& faces)
{
    QVector<CartonFoldEntry> grouped;
    for (CartonFoldEntry entry : entries) {
        bool master = false;
        bool driven = false;
        const PCurveFaceData* masterFace = nullptr;
        for (const PCurveFaceData& face : faces) {
            for (int g = 0; g < face.edgeIDs.size(); ++g) {
                if (face.edgeIDs[g].contains(quint32(entry.edgeID))) {
                    if (g == 0 && !master) {
                        master = true;
                        masterFace = &face;
                    } else if (g > 0) {
                        driven = true;
                    }
                    break;
                }
            }
            if (master)
                break;
        }
        if (master) {
            entry.isCurvedFace = true;
            entry.curvedFace = *masterFace;
            grouped.append(entry);
        } else if (!driven) {
            grouped.append(entry);
        }
    }
    return grouped;
}

} // namespace

CartonDockWidget::CartonDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent,
                                   Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags)
{
    setupUi(this);
    SetDocument(document);
    InitControls();
}

CartonDockWidget::~CartonDockWidget()
{
    ClearFoldTable();
}

void CartonDockWidget::InitControls()
{
    foldTreeWidget->setColumnCount(2);
    foldTreeWidget->setHeaderLabels({tr("Fold Name"), tr("Fold Angle")});
    centreCheckBox->setEnabled(true);
    {
        // Reading the setting must not write it back.
        const QSignalBlocker quiet(centreCheckBox);
        centreCheckBox->setChecked(AppGlobals::Settings()->value(kCentreFoldingKey, true).toBool());
    }
    connect(foldTreeWidget, &QTreeWidget::itemSelectionChanged, this, &CartonDockWidget::foldItemSelectionChanged);
    foldTreeWidget->setContentsMargins(6, 0, 6, 0);
}

void CartonDockWidget::SetDocument(const QSharedPointer<Document>& document)
{
    // Signals of an earlier project would act on cartons that are gone.
    if (m_document)
        disconnect(m_document.data(), nullptr, this, nullptr);
    m_document = document;
    if (!m_document)
        return;
    Document* d = m_document.data();
    connect(d, &Document::cartonAdded, this, &CartonDockWidget::cartonTemplateAdded);
    connect(d, &Document::cartonRemoved, this, &CartonDockWidget::cartonTemplateRemoved);
    connect(d, &Document::selectionChanged, this, &CartonDockWidget::userSelectionChanged);
    connect(d, &Document::externalFoldAngleChanged, this, &CartonDockWidget::externalUpdateFoldAngles);
    connect(d, &Document::timeLineUpdate, this, &CartonDockWidget::updateFoldAngles);
    // A new project has none of the old one's cartons.
    ClearFoldTable();
    m_currentCartonId = -1;
    userSelectionChanged(m_document->Selection(), m_document->SelectionBelow());
}

const Model* CartonDockWidget::CurrentCarton() const
{
    if (!m_document || m_currentCartonId < 0)
        return nullptr;
    const Model* model = m_document->ModelById(uint(m_currentCartonId));
    return IsCarton(model) ? model : nullptr;
}

void CartonDockWidget::Deactivate()
{
    ClearFoldTable();
    cartonFrame->setEnabled(false);
    centreCheckBox->setEnabled(false);
    m_currentCartonId = -1;
}

void CartonDockWidget::userSelectionChanged(const QVector<uint>& selected, const QVector<uint>&)
{
    cartonFrame->setEnabled(false);
    if (!m_document)
        return;
    QVector<uint> ids = selected;
    if (ids.size() == 2) {
        int kinds[2] = {Document::NoObject, Document::NoObject};
        int models[2] = {-1, -1};
        int subs[2] = {-1, -1};
        for (int i = 0; i < 2; ++i)
            m_document->FindObject(ids[i], &kinds[i], &models[i], &subs[i]);
        if (kinds[0] == Document::NodeObject && kinds[1] == Document::NodeObject && models[0] == models[1] &&
            std::abs(subs[0] - subs[1]) == 1)
            ids.removeLast();
    }
    if (ids.size() != 1) {
        Deactivate();
        return;
    }
    const uint id = ids.first();
    const int kind = m_document->ObjectType(id);
    if (kind == Document::NodeObject) {
        int nodeIndex = -1;
        int modelIndex = -1;
        m_document->NodeIndexById(id, &nodeIndex, &modelIndex);
        if (nodeIndex < 0 || modelIndex < 0 || !IsCarton(&m_document->models[modelIndex]))
            return;
        const int cartonId = m_document->models[modelIndex].Id();
        if (cartonId != m_currentCartonId) {
            m_currentCartonId = cartonId;
            BuildFoldTable();
        }
        cartonFrame->setEnabled(true);
        centreCheckBox->setEnabled(true);
        MarkSelectedFold(modelIndex, nodeIndex);
    } else if (kind == Document::ModelObject) {
        const Model* model = m_document->ModelById(id);
        if (!IsCarton(model))
            return;
        m_currentCartonId = int(id);
        cartonFrame->setEnabled(true);
        centreCheckBox->setEnabled(true);
        BuildFoldTable();
    } else {
        Deactivate();
    }
}

void CartonDockWidget::cartonTemplateAdded(uint id)
{
    m_currentCartonId = int(id);
    cartonFrame->setEnabled(true);
    centreCheckBox->setEnabled(true);
    BuildFoldTable();
}

void CartonDockWidget::cartonTemplateRemoved()
{
    Deactivate();
}

float CartonDockWidget::FoldOffset(const TimeLineFrame& frame, const CartonFoldEntry& entry, bool curved,
                                   bool* found) const
{
    const QHash<int, float>& offsets = curved ? frame.foldAngles : frame.hingeAngles;
    const auto it = offsets.constFind(curved ? entry.edgeID : int(entry.nodeID));
    if (found)
        *found = it != offsets.constEnd();
    return it != offsets.constEnd() ? *it : 0.0f;
}

void CartonDockWidget::BuildFoldTable()
{
    ClearFoldTable();
    ++m_buildCount;
    const Model* model = CurrentCarton();
    if (model) {
        m_listed = CartonFoldEntries(*model);
        m_all = m_listed;
        if (!model->curvedFaceData.isEmpty())
            m_listed = GroupCurvedFaces(m_listed, model->curvedFaceData);
        const bool curved = model->metadata.modelType == ModelMetaData::CurvedCarton;
        const TimeLineFrame& frame = m_document->CurrentFrame();
        const QFontMetrics names(foldTreeWidget->font());
        for (int i = 0; i < m_listed.size(); ++i) {
            const CartonFoldEntry& entry = m_listed[i];
            const float shown = entry.angle + FoldOffset(frame, entry, curved, nullptr);
            auto* item = new QTreeWidgetItem(0);
            item->setText(0, entry.name);
            item->setSizeHint(0, QSize(std::max(100, names.horizontalAdvance(entry.name) + kNameMargin), 25));
            item->setData(1, kAngleRole, entry.angle);
            item->setData(1, kEdgeRole, uint(entry.edgeID));
            item->setData(1, kNodeRole, uint(entry.nodeID));
            item->setSizeHint(1, QSize(30, 25));
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            auto* row = new CartonFoldWidget(i, shown, entry.isCurvedFace, entry.curvedFace, this);
            connect(row, &CartonFoldWidget::angleChanged, this, &CartonDockWidget::foldValueChanged);
            connect(row, &CartonFoldWidget::groupAngleChanged, this, &CartonDockWidget::foldGroupAngleChanged);
            m_rowWidgets.append(row);
            foldTreeWidget->addTopLevelItem(item);
            foldTreeWidget->setItemWidget(item, 1, row);
        }
    }
    // Names such as "Face 12 - Top Left" are read whole; the angle column takes what is left.
    foldTreeWidget->resizeColumnToContents(0);
    foldTreeWidget->update();
}

void CartonDockWidget::ClearFoldTable()
{
    for (int i = 0; i < foldTreeWidget->topLevelItemCount(); ++i)
        foldTreeWidget->removeItemWidget(foldTreeWidget->topLevelItem(i), 1);
    {
        // Emptying the table is no pick of a fold.
        const QSignalBlocker quiet(foldTreeWidget);
        foldTreeWidget->clear();
    }
    // A row may be delivering the signal that led here; it goes once that is done.
    for (CartonFoldWidget* row : qAsConst(m_rowWidgets)) {
        row->hide();
        row->disconnect(this);
        row->deleteLater();
    }
    m_rowWidgets.clear();
}

void CartonDockWidget::RefreshRows(bool onlyAnimated)
{
    const Model* model = CurrentCarton();
    if (!model)
        return;
    const bool curved = model->metadata.modelType == ModelMetaData::CurvedCarton;
    const QVector<CartonFoldEntry> fresh = CartonFoldEntries(*model);
    m_all = fresh;
    const TimeLineFrame& frame = m_document->CurrentFrame();
    QScopedValueRollback<bool> updating(m_updating, true);
    for (int i = 0; i < m_rowWidgets.size() && i < foldTreeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = foldTreeWidget->topLevelItem(i);
        const CartonFoldEntry* entry = EntryOfEdge(fresh, int(item->data(1, kEdgeRole).toUInt()));
        if (!entry)
            continue;
        bool animated = false;
        const float shown = entry->angle + FoldOffset(frame, *entry, curved, &animated);
        if (onlyAnimated && !animated)
            continue;
        item->setData(1, kAngleRole, entry->angle);
        if (m_rowWidgets[i]->angle != shown)
            m_rowWidgets[i]->ShowAngle(shown);
    }
}

void CartonDockWidget::updateFoldAngles()
{
    RefreshRows(true);
}

void CartonDockWidget::externalUpdateFoldAngles()
{
    RefreshRows(false);
}

void CartonDockWidget::PushFoldAngle(float angle, int edgeId, uint nodeId)
{
    QUndoStack* stack = AppGlobals::UndoStack();
    const Model* model = CurrentCarton();
    if (!stack || !model)
        return;
    // The row shows the stored angle plus the frame's animated offset. In animation mode the
    // command keys what is shown; otherwise it stores a base angle, which must not hold the offset.
    if (!m_document->animationMode) {
        CartonFoldEntry entry;
        entry.edgeID = edgeId;
        entry.nodeID = int(nodeId);
        angle -= FoldOffset(m_document->CurrentFrame(), entry,
                            model->metadata.modelType == ModelMetaData::CurvedCarton, nullptr);
    }
    stack->push(new SetCartonFoldAngleCmd(m_document, uint(m_currentCartonId), uint(edgeId), nodeId, angle,
                                          centreCheckBox->isChecked()));
}

void CartonDockWidget::foldValueChanged(int row, float)
{
    if (m_updating || row < 0 || row >= m_rowWidgets.size() || row >= foldTreeWidget->topLevelItemCount())
        return;
    const float angle = m_rowWidgets[row]->angle;
    const QTreeWidgetItem* item = foldTreeWidget->topLevelItem(row);
    PushFoldAngle(angle, int(item->data(1, kEdgeRole).toUInt()), item->data(1, kNodeRole).toUInt());
}

void CartonDockWidget::foldGroupAngleChanged(int row, PCurveFaceData face)
{
    if (m_updating || row < 0 || row >= m_rowWidgets.size() || face.masterEdgeIndex == -1 || face.edgeIDs.isEmpty() ||
        face.edgeIDs.size() != face.angles.size() || !CurrentCarton())
        return;
    QUndoStack* stack = AppGlobals::UndoStack();
    if (!stack)
        return;
    stack->beginMacro(tr("Set Fold Angle on Curved Face"));
    for (int g = 0; g < face.edgeIDs.size(); ++g) {
        for (quint32 edge : qAsConst(face.edgeIDs[g])) {
            if (const CartonFoldEntry* entry = EntryOfEdge(m_all, int(edge)))
                PushFoldAngle(face.angles[g], entry->edgeID, uint(entry->nodeID));
        }
    }
    stack->endMacro();
}

void CartonDockWidget::foldItemSelectionChanged()
{
    const QList<QTreeWidgetItem*> picked = foldTreeWidget->selectedItems();
    if (picked.size() != 1 || !m_document)
        return;
    const uint nodeId = picked.first()->data(1, kNodeRole).toUInt();
    int nodeIndex = -1;
    int modelIndex = -1;
    m_document->NodeIndexById(nodeId, &nodeIndex, &modelIndex);
    if (nodeIndex < 0 || modelIndex < 0)
        return;
    const Model& model = m_document->models[modelIndex];
    const QVector<uint> faces = FoldFaceNodeIds(model, model.nodes[nodeIndex]);
    if (faces.isEmpty())
        return;
    // The second list holds everything below what is picked, as every selection does.
    QVector<uint> below;
    for (uint id : faces) {
        for (uint b : m_document->IdsBelow(id)) {
            if (!below.contains(b))
                below.append(b);
        }
    }
    m_document->SetSelection({faces.first()}, below);
}

void CartonDockWidget::MarkSelectedFold(int modelIndex, int nodeIndex)
{
    if (!m_document || modelIndex < 0 || modelIndex >= m_document->models.size())
        return;
    const Model& model = m_document->models[modelIndex];
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size())
        return;
    // The same fold as the table lists for the parent: its first fold naming an edge.
    int foldEdge = -1;
    const int parent = model.nodes[nodeIndex].parent;
    if (parent >= 0 && parent < model.nodes.size()) {
        for (const NodeModifier& modifier : model.nodes[parent].modifiers) {
            if (modifier.type == NodeModifier::Fold && int(modifier.edgeid) != -1) {
                foldEdge = int(modifier.edgeid);
                break;
            }
        }
    }
    const QIcon play(QStringLiteral(":/resource/play.png"));
    for (int i = 0; i < foldTreeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = foldTreeWidget->topLevelItem(i);
        const bool marked = foldEdge != -1 && int(item->data(1, kEdgeRole).toUInt()) == foldEdge;
        item->setIcon(0, marked ? play : QIcon());
    }
}

void CartonDockWidget::on_centreCheckBox_stateChanged(int)
{
    AppGlobals::Settings()->setValue(kCentreFoldingKey, centreCheckBox->isChecked());
}

void CartonDockWidget::on_cartonToMeshButton_clicked()
{
    const PromptButton::Value answer = Prompt::Warning(
        this, tr("Convert Carton to Standard Mesh"),
        tr("Converting a carton to a standard mesh, improves rendering speed, but will prevent further editing of "
           "the carton angles.\n\n Do you want to continue?"),
        PromptButton::Ok | PromptButton::Cancel, PromptButton::NoButton);
    if (answer == PromptButton::Cancel || !m_document || m_currentCartonId < 0)
        return;
    int modelIndex = -1;
    m_document->ModelIndexById(uint(m_currentCartonId), &modelIndex);
    if (modelIndex >= 0)
        Q_EMIT m_document->convertCartonToMesh(modelIndex);
}

} // namespace ka
