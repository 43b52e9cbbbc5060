#include "docks/ObjectDockWidget.h"
#include "view/RenderView.h"

#include "artwork/LabelSettings.h"
#include "dialogs/BaseArtwork.h"
#include "carton/engine/CartonFold.h"
#include "common/AppGlobals.h"
#include "dialogs/Primitives.h"
#include "dialogs/prompt/Prompt.h"
#include "common/SharedDataFolder.h"
#include "docks/LiveMaterialEdit.h"
#include "docks/ObjectDelegate.h"
#include "docks/ObjectDockHost.h"
#include "document/commands/AddLabel.h"
#include "document/commands/AddPrimitive.h"
#include "document/commands/ConvertLabelsToMeshes.h"
#include "document/commands/ChangeLabel.h"
#include "document/commands/ChangeLabelMaterial.h"
#include "document/commands/ChangeMaterialIndependantOfModel.h"
#include "document/commands/DeleteLabel.h"
#include "document/commands/DeleteMesh.h"
#include "document/commands/DeleteModel.h"
#include "document/commands/DeleteNode.h"
#include "document/commands/MergeModels.h"
#include "document/commands/MergeMultipleMeshes.h"
#include "document/commands/OverwriteMesh.h"
#include "document/commands/PurgeModelNodes.h"
#include "document/commands/RemoveShelfItemCmd.h"
#include "document/commands/RenameModel.h"
#include "document/commands/ResetModelXForm.h"
#include "materials/EditableMaterial.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QPair>
#include <QSet>
#include <QStandardItem>
#include <QUndoStack>

#include <algorithm>
#include <utility>

namespace ka {

namespace {

const QString kObjectShelfBase = QStringLiteral("ShelfBaseZ14G");
const QString kObjectDupeNode = QStringLiteral("DupeNode");
constexpr int kModelHiddenFlag = 0x01;
constexpr int kContainerShelfFlag = 0x08;
constexpr int kLabelBaseArtworkFlag = 0x01;
// Shrink and cylindrical labels: their artwork wraps round a seam.
constexpr int kLabelSeamCorrectedFlag = 0x04;
constexpr int kLabelDoubleSidedFlag = 0x08;
constexpr int kLabelNotAddedFlag = 0x10;
constexpr int kLabelGapJumpingFlag = 0x20;
/// A mesh deleted or waiting to be detached shows no row.
constexpr int kMeshGoneFlags = 0x03;
/// Bits 0 to 2 and 5 of a mesh's flags; a carton's front face meshes have exactly bit 2 of them.
constexpr int kCartonFaceMask = 0x27;
constexpr int kCartonFaceFlag = 0x04;

const QSize kRowSize(200, 20);
const QSize kAddedModelRowSize(100, 20);

constexpr Qt::ItemFlags kRowFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
constexpr Qt::ItemFlags kMaterialRowFlags = kRowFlags | Qt::ItemIsDropEnabled;
// Rows that carry no nameable object: a shelf item (identifier 0) and a shelf's copies, whose
// nodes the shelf layout finds by their names.
constexpr Qt::ItemFlags kFixedNameRowFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

QString RowKey(const QStandardItem* item)
{
    return item->text() + QString::number(item->data(ObjectRole::IdRole).toLongLong());
}

QStandardItem* NewRow(const QString& text, const QIcon& icon, ObjectItemKind kind, const QVariant& id,
                      const QVariant& owner, Qt::ItemFlags flags, const QSize& size = kRowSize)
{
    auto* item = new QStandardItem(icon, text);
    item->setData(size, Qt::SizeHintRole);
    item->setData(int(kind), ObjectRole::KindRole);
    item->setData(id, ObjectRole::IdRole);
    item->setData(owner, ObjectRole::OwnerRole);
    item->setFlags(flags);
    return item;
}

QStandardItem* ModelRow(const Model& model, const QIcon& cube, const QIcon& container, bool locked, const QSize& size)
{
    const bool isContainer = model.flags & kContainerShelfFlag;
    const QString prefix = isContainer ? QStringLiteral("Container - ") : QStringLiteral("Model - ");
    const uint id = uint(model.Id());
    QStandardItem* row = NewRow(prefix + model.metadata.name, isContainer ? container : cube, ModelItem, id, id,
                                locked ? Qt::NoItemFlags : kRowFlags, size);
    row->setData(model.metadata.name, ObjectRole::NameRole);
    row->setData(id, ObjectRole::RenameIdRole);
    return row;
}

} // namespace

ObjectDockWidget::ObjectDockWidget(const QSharedPointer<Document>& document, const QString&, QWidget* mainWindow,
                                   Qt::WindowFlags flags)
    : QDockWidget(mainWindow, flags), m_mainWindow(mainWindow)
{
    // The passed title gives way to the form's own.
    setupUi(this);
    m_cubeIcon = QIcon(QStringLiteral(":/resource/cube.png"));
    m_containerIcon = QIcon(QStringLiteral(":/resource/container.png"));
    m_meshIcon = QIcon(QStringLiteral(":/resource/mesh.png"));
    m_frontFaceIcon = QIcon(QStringLiteral(":/resource/selfrontface.png"));
    m_artworkIcon = QIcon(QStringLiteral(":/resource/artwork.png"));
    m_labelIcon = QIcon(QStringLiteral(":/resource/label.png"));
    m_materialIcon = QIcon(QStringLiteral(":/resource/iconlrge.png"));

    m_itemModel = new ObjectStandardItemModel(0, 1, this);
    modelTreeView->setModel(m_itemModel);
    m_selectionModel = new QItemSelectionModel(m_itemModel, this);
    modelTreeView->setSelectionModel(m_selectionModel);
    modelTreeView->setEditTriggers(QAbstractItemView::DoubleClicked);
    modelTreeView->header()->show();
    m_delegate = new ObjectDelegate(this);
    modelTreeView->setItemDelegate(m_delegate);
    modelTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(modelTreeView, &QWidget::customContextMenuRequested, this, &ObjectDockWidget::showTreeMenu);
    modelTreeView->setAcceptDrops(true);
    m_itemModel->setHeaderData(0, Qt::Horizontal, tr("Model Data"), Qt::DisplayRole);

    m_materialEdit = new LiveMaterialEdit(mainWindow);
    m_materialEdit->setParent(this);
    modelTreeView->viewport()->installEventFilter(this);

    m_rebuildTimer.setSingleShot(true);
    m_rebuildTimer.setInterval(0);
    connect(&m_rebuildTimer, &QTimer::timeout, this, &ObjectDockWidget::RunScheduledRebuild);

    SetDocument(document);

    connect(m_selectionModel, &QItemSelectionModel::selectionChanged, this, &ObjectDockWidget::updateSelection);
    connect(m_itemModel, &QStandardItemModel::itemChanged, this, &ObjectDockWidget::updateItemChanged);
    UpdateButtons();
}

ObjectDockWidget::~ObjectDockWidget() = default;

void ObjectDockWidget::SetDocument(const QSharedPointer<Document>& document)
{
    // An edit open on the project going away ends as Cancel.
    if (m_materialEdit)
        m_materialEdit->Close(false);
    if (m_document)
        disconnect(m_document.data(), nullptr, this, nullptr);
    m_document = document;
    m_delegate->SetDocument(m_document);
    // What was asked of the old project has no meaning for the new one.
    m_rebuildTimer.stop();
    m_afterRebuild.clear();
    m_clipLabelIndex = m_clipModelIndex = -1;
    m_clipLabelId = 0;
    m_pasteModelIndex = m_pasteMeshIndex = -1;
    m_pasteNodeId = 0;
    if (m_document) {
        Document* d = m_document.data();
        connect(d, &Document::modelAdd, this, &ObjectDockWidget::modelAdded);
        connect(d, &Document::modelRemove, this, &ObjectDockWidget::modelRemoved);
        connect(d, &Document::modelChanged, this, &ObjectDockWidget::modelDataChanged);
        connect(d, &Document::externalSelectionUpdate, this, &ObjectDockWidget::userSelectionChanged);
        connect(d, &Document::selectionChanged, this, &ObjectDockWidget::externalSelectionChanged);
        connect(d, &Document::labelChanged, this, &ObjectDockWidget::userLabelChanged);
        connect(d, &Document::labelAdded, this, &ObjectDockWidget::userLabelChanged);
        connect(d, &Document::labelRemoved, this, &ObjectDockWidget::userLabelChanged);
        connect(d, &Document::labelMaterialChanged, this, &ObjectDockWidget::userLabelChanged);
        connect(d, &Document::baseMaterialChanged, this, &ObjectDockWidget::userMaterialChanged);
        connect(d, &Document::doubleSidedChanged, this, &ObjectDockWidget::userDoubleSidedChanged);
        connect(d, &Document::artworkVisibilityFinished, this, &ObjectDockWidget::userArtworkVisibilityChanged);
        connect(d, &Document::copyPasteLabelSaveFinished, this, &ObjectDockWidget::pasteLabelSaveFinished);
    }
    RebuildTree();
    SelectDocumentSelection();
    UpdateButtons();
}

// --- Building the rows -----------------------------------------------------------------------

void ObjectDockWidget::RebuildTree()
{
    ++m_rebuildCount;
    m_expansion.clear();
    SaveExpansion(m_itemModel->invisibleRootItem(), m_expansion, true);
    m_anyShelf = false;
    m_hiddenModels = false;
    m_meshNameCounter = 0;
    {
        const QScopedValueRollback<bool> rebuilding(m_rebuilding, true);
        m_itemModel->removeRows(0, m_itemModel->rowCount());
        if (m_document) {
            for (int m = 0; m < m_document->models.size(); ++m) {
                const Model& model = m_document->models[m];
                const bool locked = model.flags & kModelHiddenFlag;
                m_hiddenModels = m_hiddenModels || locked;
                if (model.flags & Document::kShelfFlags)
                    m_anyShelf = true;
                QStandardItem* row = ModelRow(model, m_cubeIcon, m_containerIcon, locked, kRowSize);
                AddModelContents(m, row, locked);
                for (const Label& label : model.labels) {
                    const Qt::ItemFlags flags = locked || label.visibility == 0 ? Qt::NoItemFlags : kRowFlags;
                    const bool baseArtwork = label.flags & kLabelBaseArtworkFlag;
                    QStandardItem* labelRow = NewRow(label.name, baseArtwork ? m_artworkIcon : m_labelIcon, LabelItem,
                                                     label.id, label.id, flags);
                    labelRow->setData(label.name, ObjectRole::NameRole);
                    if (!baseArtwork) {
                        labelRow->appendRow(MaterialRow(label.labelFrontMaterial.Name(), label.labelFrontMaterial,
                                                        LabelMaterialItem, label.id, m, true, locked));
                        if (label.flags & kLabelDoubleSidedFlag)
                            labelRow->appendRow(MaterialRow(label.labelBackMaterial.Name(), label.labelBackMaterial,
                                                            LabelMaterialItem, label.id, m, false, locked));
                    }
                    row->appendRow(labelRow);
                }
                // Whole subtrees enter the model at once: one insertion for the view per model.
                m_itemModel->appendRow(row);
            }
        }
    }
    if (m_anyShelf)
        showShelfNodesButton->setEnabled(true);
    UpdateButtons();
    RestoreExpansion(m_itemModel->invisibleRootItem(), m_expansion, true);
}

QString ObjectDockWidget::MeshName(const QString& name)
{
    return name.isEmpty() ? QString::number(m_meshNameCounter++) : name;
}

QStandardItem* ObjectDockWidget::MeshRow(const QString& text, const QIcon& icon, uint nodeId, uint meshId,
                                         const QVariant& extra, const QString& name, uint renameId, bool locked)
{
    QStandardItem* row = NewRow(text, icon, NodeItem, nodeId, meshId, locked ? Qt::NoItemFlags : kRowFlags);
    row->setData(extra, ObjectRole::ExtraRole);
    row->setData(name, ObjectRole::NameRole);
    row->setData(renameId, ObjectRole::RenameIdRole);
    return row;
}

QStandardItem* ObjectDockWidget::MaterialRow(const QString& text, const Material& material, ObjectItemKind kind,
                                             const QVariant& id, int modelIndex, const QVariant& extra,
                                             bool locked) const
{
    const QIcon& icon = material.Icon();
    const bool hasIcon = !icon.isNull() && !icon.availableSizes().isEmpty();
    QStandardItem* row =
        NewRow(text, hasIcon ? icon : m_materialIcon, kind, id, modelIndex, locked ? Qt::NoItemFlags : kMaterialRowFlags);
    if (extra.isValid())
        row->setData(extra, ObjectRole::ExtraRole);
    row->setData(material.Name(), ObjectRole::NameRole);
    return row;
}

void ObjectDockWidget::AddShelfRows(const Model& model, QStandardItem* modelRow, bool locked)
{
    const Qt::ItemFlags flags = locked ? Qt::NoItemFlags : kFixedNameRowFlags;
    for (const Node& base : model.nodes) {
        if (base.deleted || base.name != kObjectShelfBase)
            continue;
        for (quint32 itemIndex : base.children) {
            if (itemIndex >= quint32(model.nodes.size()) || model.nodes[int(itemIndex)].deleted)
                continue;
            const Node& item = model.nodes[int(itemIndex)];
            QStandardItem* itemRow = NewRow(item.name.isEmpty() ? QStringLiteral("Item") : item.name, m_cubeIcon,
                                            NodeItem, 0u, 0u, flags);
            itemRow->setData(0, ObjectRole::ExtraRole);
            int copyNumber = 1;
            const auto addCopy = [&](const Node& copy) {
                const uint id = uint(copy.Id());
                QStandardItem* copyRow =
                    NewRow(QStringLiteral("Object ") + QString::number(copyNumber++), m_cubeIcon, NodeItem, id, id, flags);
                copyRow->setData(0, ObjectRole::ExtraRole);
                copyRow->setData(true, ObjectRole::CopyRole);
                itemRow->appendRow(copyRow);
            };
            for (quint32 childIndex : item.children) {
                if (childIndex >= quint32(model.nodes.size()) || model.nodes[int(childIndex)].deleted)
                    continue;
                const Node& child = model.nodes[int(childIndex)];
                if (child.name != kObjectDupeNode) {
                    addCopy(child);
                    continue;
                }
                for (quint32 copyIndex : child.children) {
                    if (copyIndex < quint32(model.nodes.size()) && !model.nodes[int(copyIndex)].deleted)
                        addCopy(model.nodes[int(copyIndex)]);
                }
            }
            modelRow->appendRow(itemRow);
        }
        return;
    }
}

// A model's rows below its own: a folded carton's faces, any other model's nodes and meshes.
void ObjectDockWidget::AddModelContents(int modelIndex, QStandardItem* modelRow, bool locked)
{
    const Model& model = m_document->models[modelIndex];
    if (model.rootNode < 0)
        return;
    if (model.metadata.modelType == ModelMetaData::FoldedCarton)
        AddCartonItems(modelIndex, modelRow, locked);
    else
        AddModelItems(modelIndex, modelRow, locked);
}

void ObjectDockWidget::AddModelItems(int modelIndex, QStandardItem* modelRow, bool locked)
{
    const Model& model = m_document->models[modelIndex];
    if (m_showShelfNodes)
        AddShelfRows(model, modelRow, locked);
    // One walk of the nodes sorts the shown meshes by material, each material's in node order.
    struct Use
    {
        uint nodeId;
        int mesh;
    };
    QVector<QVector<Use>> uses(model.materials.size());
    for (int n = 0; n < model.nodes.size(); ++n) {
        const Node& node = model.nodes[n];
        if (node.deleted || m_document->IsDuplicateNode(modelIndex, n))
            continue;
        for (quint32 m : node.meshes) {
            if (m >= quint32(model.meshes.size()))
                continue;
            const Mesh& mesh = model.meshes[int(m)];
            if (!(mesh.flags & kMeshGoneFlags) && mesh.materialIndex < quint32(uses.size()))
                uses[int(mesh.materialIndex)].append({uint(node.Id()), int(m)});
        }
    }
    for (int material = 0; material < model.materials.size(); ++material) {
        if (uses[material].isEmpty())
            continue;
        const Material& record = model.materials[material];
        QStandardItem* materialRow =
            MaterialRow(record.Name(), record, MaterialItem, material, modelIndex, QVariant(), locked);
        for (const Use& use : uses[material]) {
            const Mesh& mesh = model.meshes[use.mesh];
            const uint meshId = uint(mesh.Id());
            materialRow->appendRow(MeshRow(QStringLiteral("Mesh - ") + MeshName(mesh.name), m_meshIcon, use.nodeId,
                                           meshId, material, mesh.name, meshId, locked));
        }
        modelRow->appendRow(materialRow);
    }
}

void ObjectDockWidget::AddCartonItems(int modelIndex, QStandardItem* modelRow, bool locked)
{
    const Model& model = m_document->models[modelIndex];
    if (m_showShelfNodes)
        AddShelfRows(model, modelRow, locked);
    int faces = 0;
    for (int n = 0; n < model.nodes.size(); ++n) {
        const Node& node = model.nodes[n];
        if (node.deleted || m_document->IsDuplicateNode(modelIndex, n))
            continue;
        // A face row shows its fold node's name (the parent of the node holding the face mesh), and
        // a rename goes to that node; a holding node without a parent stands for itself.
        const bool hasParent = node.parent >= 0 && node.parent < model.nodes.size();
        const Node& named = hasParent ? model.nodes[node.parent] : node;
        for (quint32 m : node.meshes) {
            if (m >= quint32(model.meshes.size()))
                continue;
            const Mesh& mesh = model.meshes[int(m)];
            if ((mesh.flags & kCartonFaceMask) != kCartonFaceFlag || MeshHasZeroFirstWeight(mesh) || mesh.materialIndex != 0)
                continue;
            const QString shown = CartonPartDisplayName(model, hasParent ? node.parent : n);
            QString text = shown.isEmpty() ? QStringLiteral("Mesh - ") + MeshName(QString()) : shown;
            const bool front = faces++ == 0;
            if (front)
                text += tr(" - Front Face");
            modelRow->appendRow(MeshRow(text, front ? m_frontFaceIcon : m_meshIcon, uint(node.Id()), uint(mesh.Id()), 0,
                                        named.name, uint(named.Id()), locked));
        }
    }
    const QString prefixes[] = {tr("Front Material - "), tr("Back Material - "), tr("Side Material - ")};
    for (int material = 0; material < model.materials.size(); ++material) {
        const Material& record = model.materials[material];
        const QString text = material < 3 ? prefixes[material] + record.Name() : record.Name();
        modelRow->appendRow(MaterialRow(text, record, MaterialItem, material, modelIndex, QVariant(), locked));
    }
}

void ObjectDockWidget::modelAdded(int index)
{
    if (!m_document || index < 0 || index >= m_document->models.size())
        return;
    m_expansion.clear();
    SaveExpansion(m_itemModel->invisibleRootItem(), m_expansion, true);
    const Model& model = m_document->models[index];
    QStandardItem* row = ModelRow(model, m_cubeIcon, m_containerIcon, false, kAddedModelRowSize);
    AddModelContents(index, row, false);
    for (const Label& label : model.labels) {
        if (label.flags & kLabelNotAddedFlag)
            continue;
        QStandardItem* labelRow = NewRow(label.name, m_labelIcon, LabelItem, label.id, label.id, kRowFlags);
        labelRow->setData(label.name, ObjectRole::NameRole);
        row->appendRow(labelRow);
    }
    m_itemModel->appendRow(row);
    RestoreExpansion(m_itemModel->invisibleRootItem(), m_expansion, true);
}

// --- Expansion memory --------------------------------------------------------------------------

void ObjectDockWidget::SaveExpansion(QStandardItem* item, QStringList& keys, bool isRoot)
{
    if (!item)
        return;
    if (!isRoot && modelTreeView->isExpanded(item->index()))
        keys.append(RowKey(item));
    for (int r = 0; r < item->rowCount(); ++r) {
        QStandardItem* child = item->child(r);
        if (child && child->hasChildren())
            SaveExpansion(child, keys, false);
    }
}

void ObjectDockWidget::RestoreExpansion(QStandardItem* item, const QStringList& keys, bool isRoot)
{
    if (!item || keys.isEmpty())
        return;
    // A set, so that a large tree is not searched through the whole list once per row.
    const QSet<QString> wanted(keys.begin(), keys.end());
    const std::function<void(QStandardItem*, bool)> restore = [&](QStandardItem* at, bool root) {
        if (!root && wanted.contains(RowKey(at)))
            modelTreeView->expand(at->index());
        for (int r = 0; r < at->rowCount(); ++r) {
            QStandardItem* child = at->child(r);
            if (child && child->hasChildren())
                restore(child, false);
        }
    };
    restore(item, isRoot);
}

// --- Rebuilds on the document's signals ---------------------------------------------------------

void ObjectDockWidget::ScheduleRebuild(const std::function<void()>& after)
{
    if (after)
        m_afterRebuild.append(after);
    if (!m_rebuildTimer.isActive())
        m_rebuildTimer.start();
}

void ObjectDockWidget::RunScheduledRebuild()
{
    const QVector<std::function<void()>> steps = std::exchange(m_afterRebuild, {});
    RebuildTree();
    // A rebuild leaves no row selected; the rows of the objects the document has selected are
    // picked again, so that a refresh never drops the selection the user sees.
    SelectDocumentSelection();
    for (const std::function<void()>& step : steps)
        step();
    UpdateButtons();
}

void ObjectDockWidget::modelRemoved(int)
{
    ScheduleRebuild();
}

void ObjectDockWidget::userDoubleSidedChanged(uint)
{
    ScheduleRebuild();
}

void ObjectDockWidget::userArtworkVisibilityChanged()
{
    ScheduleRebuild();
}

void ObjectDockWidget::userLabelChanged(uint)
{
    if (!m_labelRefreshSuppressed)
        ScheduleRebuild();
}

void ObjectDockWidget::userMaterialChanged(int, int)
{
    if (!m_labelRefreshSuppressed)
        ScheduleRebuild();
}

void ObjectDockWidget::modelDataChanged()
{
    ScheduleRebuild([this] {
        // The objects below the selection may have changed with the model: the second list is
        // made again for every selected object that still exists.
        QVector<uint> selected;
        QVector<uint> below;
        for (uint id : m_document->Selection()) {
            if (m_document->ObjectType(id) == Document::NoObject)
                continue;
            selected.append(id);
            below += m_document->IdsBelow(id);
        }
        m_document->SetSelection(selected, below);
    });
}

void ObjectDockWidget::userSelectionChanged()
{
    if (m_selectionGuard)
        return;
    ScheduleRebuild();
}

void ObjectDockWidget::externalSelectionChanged(const QVector<uint>&, const QVector<uint>&)
{
    // The echo of a selection this dock passed to the document changes nothing here.
    if (m_selectionGuard) {
        UpdateButtons();
        return;
    }
    userSelectionChanged();
}

// --- Selection in both directions ---------------------------------------------------------------

void ObjectDockWidget::SelectRow(QStandardItem* item)
{
    const QModelIndex index = item->index();
    m_selectionModel->select(index, QItemSelectionModel::Select);
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        modelTreeView->expand(parent);
}

void ObjectDockWidget::SelectDocumentSelection()
{
    if (!m_document || m_selectionGuard)
        return;
    const QScopedValueRollback<bool> guard(m_selectionGuard, true);
    m_selectionModel->clearSelection();
    const QVector<uint> selection = m_document->Selection();
    QStandardItem* root = m_itemModel->invisibleRootItem();
    for (uint id : selection) {
        for (int r = 0; r < root->rowCount(); ++r) {
            QStandardItem* row = root->child(r);
            if (row->data(ObjectRole::OwnerRole).toUInt() == id) {
                SelectRow(row);
                break;
            }
            if (row->hasChildren() && SelectMatchingChild(row, id))
                break;
        }
    }
    const QModelIndexList picked = m_selectionModel->selectedIndexes();
    if (!picked.isEmpty())
        modelTreeView->scrollTo(picked.first());
}

bool ObjectDockWidget::SelectMatchingChild(QStandardItem* item, uint id)
{
    for (int r = 0; r < item->rowCount(); ++r) {
        QStandardItem* child = item->child(r);
        if (!child)
            continue;
        const bool matches = child->data(ObjectRole::KindRole).toInt() != MaterialItem
                             && (child->data(ObjectRole::IdRole).toUInt() == id
                                 || child->data(ObjectRole::OwnerRole).toUInt() == id);
        if (matches) {
            if (m_document->SelectShelfModel(id)) {
                QStandardItem* top = child;
                while (top->parent())
                    top = top->parent();
                SelectRow(top);
            } else {
                SelectRow(child);
            }
            return true;
        }
        if (child->hasChildren() && SelectMatchingChild(child, id))
            return true;
    }
    return false;
}

QVector<uint> ObjectDockWidget::MaterialNodeIds(int modelIndex, int materialIndex) const
{
    QVector<uint> ids;
    if (!m_document || modelIndex < 0 || modelIndex >= m_document->models.size())
        return ids;
    const Model& model = m_document->models[modelIndex];
    for (int m = 0; m < model.meshes.size(); ++m) {
        if (model.meshes[m].materialIndex != quint32(materialIndex))
            continue;
        for (int nodeId : model.NodeIdsWithMesh(m))
            ids.append(uint(nodeId));
    }
    return ids;
}

void ObjectDockWidget::updateSelection(const QItemSelection&, const QItemSelection&)
{
    if (m_selectionGuard || m_rebuilding || !m_document)
        return;
    {
        const QScopedValueRollback<bool> guard(m_selectionGuard, true);
        QVector<uint> selected;
        QVector<uint> below;
        for (const QModelIndex& index : m_selectionModel->selectedIndexes()) {
            if (index.column() != 0)
                continue;
            if (index.data(ObjectRole::KindRole).toInt() == MaterialItem) {
                for (uint nodeId : MaterialNodeIds(index.data(ObjectRole::OwnerRole).toInt(),
                                                   index.data(ObjectRole::IdRole).toInt())) {
                    selected.append(nodeId);
                    below += m_document->IdsBelow(nodeId);
                }
            } else {
                const uint id = index.data(ObjectRole::IdRole).toUInt();
                selected.append(id);
                below += m_document->IdsBelow(id);
            }
        }
        m_document->SetSelection(selected, below);
    }
    UpdateButtons();
}

// --- Rename -------------------------------------------------------------------------------------

void ObjectDockWidget::updateItemChanged(QStandardItem* item)
{
    if (!item || m_rebuilding || !m_document)
        return;
    const QModelIndex index = item->index();
    if (ObjectDelegate::IsRenamable(index)) {
        const uint target = item->data(ObjectRole::RenameIdRole).toUInt();
        const QString name = item->data(ObjectRole::NameRole).toString();
        if (name != m_document->ObjectName(target)) {
            if (QUndoStack* stack = AppGlobals::UndoStack())
                stack->push(new RenameModel(m_document, target, name));
            // The command tells only the time line; the row's shown text comes from the rebuild.
            ScheduleRebuild();
        }
    }
    m_expansion.clear();
    SaveExpansion(m_itemModel->invisibleRootItem(), m_expansion, true);
}

// --- Buttons ------------------------------------------------------------------------------------

void ObjectDockWidget::UpdateButtons()
{
    for (QPushButton* button : {dupModelButton, delModelButton, addBaseArtworkButton, addLabelButton, editLabelButton,
                                showShelfNodesButton, setShelfButton, artworkButton, uvEditButton, pointEditButton})
        button->setEnabled(false);
    showAllButton->setEnabled(m_hiddenModels);
    setShelfButton->setIcon(QIcon(QStringLiteral(":/resource/shelf.png")));

    const QModelIndexList selected = m_selectionModel->selectedIndexes();
    if (!selected.isEmpty() && m_document) {
        const QModelIndex first = selected.first();
        const int firstKind = first.data(ObjectRole::KindRole).toInt();
        delModelButton->setEnabled(true);
        addLabelButton->setEnabled(true);
        dupModelButton->setEnabled(firstKind != LabelItem);
        if (selected.size() == 1) {
            const uint id = first.data(ObjectRole::IdRole).toUInt();
            if (firstKind == ModelItem) {
                addBaseArtworkButton->setEnabled(true);
                if (const Model* model = m_document->ModelById(id)) {
                    uvEditButton->setEnabled(model->meshes.size() == 1);
                    pointEditButton->setEnabled(!model->meshes.isEmpty());
                }
            } else if (firstKind == LabelItem) {
                editLabelButton->setEnabled(true);
                uvEditButton->setEnabled(true);
            } else if (firstKind == NodeItem) {
                if (const Node* node = m_document->NodeById(id)) {
                    uvEditButton->setEnabled(true);
                    pointEditButton->setEnabled(true);
                    addBaseArtworkButton->setEnabled(node->baseArtworkIndex == -1);
                }
            }
        } else {
            addBaseArtworkButton->setEnabled(true);
            for (const QModelIndex& index : selected) {
                const int kind = index.data(ObjectRole::KindRole).toInt();
                if (kind == NodeItem || kind == ModelItem) {
                    pointEditButton->setEnabled(true);
                    break;
                }
            }
        }
        if (firstKind == ModelItem || firstKind == NodeItem) {
            int modelIndex = -1;
            uint modelId = 0;
            m_document->FindOwningModel(first.data(ObjectRole::IdRole).toUInt(), &modelIndex, &modelId);
            const Model* model = m_document->ModelById(modelId);
            if (model && model->metadata.modelType != ModelMetaData::Flexible && !(model->flags & kContainerShelfFlag)) {
                setShelfButton->setEnabled(true);
                setShelfButton->setIcon(QIcon(model->flags & Model::ShelfBase ? QStringLiteral(":/resource/shelfoff.png")
                                                                             : QStringLiteral(":/resource/shelf.png")));
            }
        }
    }
    artworkButton->setEnabled(m_itemModel->rowCount() > 0);
    showShelfNodesButton->setEnabled(m_anyShelf);
}

void ObjectDockWidget::on_showShelfNodesButton_toggled(bool checked)
{
    m_showShelfNodes = checked;
    ScheduleRebuild();
}

// --- Labels -------------------------------------------------------------------------------------

void ObjectDockWidget::AddLabel()
{
    if (!m_document || m_document->Selection().isEmpty())
        return;
    QVector<int> modelIndexes;
    for (uint id : m_document->Selection()) {
        int modelIndex = -1, subIndex = -1;
        m_document->ModelIndexById(id, &modelIndex);
        if (modelIndex < 0)
            m_document->NodeIndexById(id, &subIndex, &modelIndex);
        if (modelIndex < 0)
            m_document->MeshIndexById(id, &subIndex, &modelIndex);
        if (modelIndex >= 0 && !modelIndexes.contains(modelIndex))
            modelIndexes.append(modelIndex);
    }
    if (modelIndexes.size() != 1) {
        Prompt::Warning(this, tr("Add Label Error"),
                        tr("Only one model or component can be selected in order to apply a label\nPlease select a "
                           "single model and try again."),
                        PromptButton::Ok);
        return;
    }
    const int modelIndex = modelIndexes.first();
    Model& model = m_document->models[modelIndex];
    QVector<uint> nodes;
    for (uint id : m_document->SelectionBelow()) {
        int kind = Document::NoObject, owner = -1, nodeIndex = -1;
        m_document->FindObject(id, &kind, &owner, &nodeIndex);
        if (kind != Document::NodeObject || owner != modelIndex || nodeIndex < 0 || nodeIndex >= model.nodes.size())
            continue;
        for (quint32 mesh : model.nodes[nodeIndex].meshes) {
            if (mesh < quint32(model.meshes.size()) && model.meshes[int(mesh)].faces.FaceCount(3) > 0) {
                nodes.append(id);
                break;
            }
        }
    }
    LabelSettings dialog(tr("New Label"), &model, nodes, true, false, false, false, true, true, this, 40.0f, 40.0f,
                         10.0f);
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    const int flags = (dialog.doubleSided ? kLabelDoubleSidedFlag : 0) | (dialog.gapJumping ? kLabelGapJumpingFlag : 0);
    Push(new ka::AddLabel(m_document, modelIndex, dialog.resultName, flags, dialog.includedNodes, dialog.overlapRight,
                          dialog.resultWidth, dialog.resultHeight, dialog.gapDistance, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f,
                          0.0f, 0.0f, {}, {}, {}, {}));
    RebuildTree();
}

void ObjectDockWidget::on_addLabelButton_clicked()
{
    AddLabel();
}

void ObjectDockWidget::EditLabel()
{
    if (!m_document)
        return;
    auto* host = dynamic_cast<ObjectDockHost*>(m_mainWindow);
    if (host && host->IsArtworkEditorConnected()
        && Prompt::Warning(this, tr("Edit Label Warning"),
                           tr("Changing the dimensions of a label will cause any artwork currently in Illustrator for "
                              "the selected label to be lost.\n\nAre you sure you wish to continue?"),
                           PromptButton::Yes | PromptButton::No, PromptButton::No)
               != PromptButton::Yes)
        return;
    const QVector<uint>& selection = m_document->Selection();
    if (selection.size() == 1 && m_document->ObjectType(selection.first()) == Document::LabelObject)
        editLabelDimensions();
}

void ObjectDockWidget::on_editLabelButton_clicked()
{
    EditLabel();
}

void ObjectDockWidget::editLabelDimensions()
{
    if (!m_document)
        return;
    const QScopedValueRollback<bool> suppressed(m_labelRefreshSuppressed, true);
    const QVector<uint>& selection = m_document->Selection();
    if (selection.size() != 1)
        return;
    const uint labelId = selection.first();
    int labelIndex = -1, modelIndex = -1;
    m_document->LabelIndexById(labelId, &labelIndex, &modelIndex);
    if (labelIndex < 0 || modelIndex < 0)
        return;
    Model& model = m_document->models[modelIndex];
    const Label& label = model.labels[labelIndex];
    const QString oldName = label.name;
    LabelSettings dialog(label.name, &model, label.validNodes, true, label.flags & kLabelDoubleSidedFlag,
                         label.flags & kLabelBaseArtworkFlag, label.flags & kLabelGapJumpingFlag, label.overlapRight,
                         false, this, label.GetWidth(), label.GetHeight(), label.gapJumpingDistance);
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    Push(new ChangeLabel(m_document, labelId, dialog.resultName, dialog.resultWidth, dialog.resultHeight,
                         dialog.includedNodes, dialog.doubleSided, dialog.gapJumping, dialog.gapDistance,
                         dialog.overlapRight));
    if (dialog.resultName != oldName)
        RebuildTree();
}

void ObjectDockWidget::Push(QUndoCommand* command)
{
    if (QUndoStack* stack = AppGlobals::UndoStack())
        stack->push(command);
    else
        delete command;
}

// --- Context menus ------------------------------------------------------------------------------

QMenu* ObjectDockWidget::TreeMenu(const QModelIndex& index)
{
    if (!index.isValid() || !m_document)
        return nullptr;
    const QVector<uint>& selection = m_document->Selection();
    QMenu* menu = nullptr;
    const auto entry = [&](const QString& text, void (ObjectDockWidget::*slot)()) {
        QAction* action = menu->addAction(text);
        connect(action, &QAction::triggered, this, slot);
    };
    switch (index.data(ObjectRole::KindRole).toInt()) {
    case NodeItem: {
        int withMeshes = 0;
        for (uint id : selection) {
            const Node* node = m_document->NodeById(id);
            if (node && !node->meshes.isEmpty())
                ++withMeshes;
        }
        menu = new QMenu(tr("Mesh Context Menu"), this);
        if (withMeshes > 1)
            entry(tr("Merge Meshes"), &ObjectDockWidget::mergeMeshes);
        if (withMeshes == 1) {
            int modelIndex = -1, meshIndex = -1;
            m_document->FirstMeshOfObject(selection.first(), &modelIndex, &meshIndex);
            if (modelIndex >= 0 && meshIndex >= 0 && !m_document->models[modelIndex].meshes[meshIndex].facesHD.IsEmpty())
                entry(tr("Merge Displacement Mesh"), &ObjectDockWidget::mergeDisplacementMesh);
            if (m_clipModelIndex >= 0 && m_clipLabelIndex >= 0)
                entry(tr("Paste Label"), &ObjectDockWidget::pasteLabel);
        }
        break;
    }
    case LabelItem:
        if (m_document->LabelById(index.data(ObjectRole::IdRole).toUInt())) {
            menu = new QMenu(tr("Label Context Menu"), this);
            entry(tr("Edit Label Options"), &ObjectDockWidget::editLabelDimensions);
            entry(tr("UV Editor"), &ObjectDockWidget::editLabelUVs);
            entry(tr("Copy Label"), &ObjectDockWidget::copyLabel);
        }
        break;
    case ModelItem: {
        m_modelToShow = 0;
        const uint id = index.data(ObjectRole::IdRole).toUInt();
        const Model* model = m_document->ModelById(id);
        menu = new QMenu(tr("Model Context Menu"), this);
        if (!model || !(model->flags & kModelHiddenFlag)) {
            entry(tr("Hide Model"), &ObjectDockWidget::hideModel);
        } else {
            m_modelToShow = id;
            entry(tr("Show Model"), &ObjectDockWidget::showModel);
        }
        int wholeModels = 0;
        for (uint selected : selection)
            wholeModels += m_document->IsModelOrRootNode(selected) ? 1 : 0;
        if (wholeModels > 1)
            entry(tr("Merge Models"), &ObjectDockWidget::mergeModels);
        if (wholeModels == 1 && model) {
            if (!model->labels.isEmpty())
                entry(tr("Convert Labels to Meshes"), &ObjectDockWidget::mergeLabels);
            if (model->metadata.editableDataType >= 0)
                entry(tr("Edit Model Template Data"), &ObjectDockWidget::editTemplateData);
            if (model->meshes.size() == 1 && !model->meshes[0].facesHD.IsEmpty())
                entry(tr("Merge Displacement Mesh"), &ObjectDockWidget::mergeDisplacementMesh);
        }
        break;
    }
    default:
        break;
    }
    return menu;
}

void ObjectDockWidget::showTreeMenu(const QPoint& position)
{
    QMenu* menu = TreeMenu(modelTreeView->indexAt(position));
    if (!menu)
        return;
    menu->exec(modelTreeView->viewport()->mapToGlobal(position));
    menu->deleteLater();
}

// --- Visibility ---------------------------------------------------------------------------------

bool ObjectDockWidget::ModelHidden(uint modelId) const
{
    const Model* model = m_document->ModelById(modelId);
    return model && (model->flags & kModelHiddenFlag);
}

void ObjectDockWidget::hideModel()
{
    if (!m_document)
        return;
    const QScopedValueRollback<bool> suppressed(m_labelRefreshSuppressed, true);
    bool changed = false;
    for (uint id : QVector<uint>(m_document->Selection())) {
        if (m_document->ObjectType(id) == Document::ModelObject) {
            changed = changed || !ModelHidden(id);
            m_document->HideModel(id);
            m_hiddenModels = true;
        }
    }
    // Visibility is saved with the project, though no undo step holds it.
    if (changed)
        Q_EMIT m_document->modified(true);
    showAllButton->setEnabled(m_hiddenModels);
    RebuildTree();
    UpdateButtons();
}

void ObjectDockWidget::showModel()
{
    if (!m_document)
        return;
    const QScopedValueRollback<bool> suppressed(m_labelRefreshSuppressed, true);
    if (m_document->ObjectType(m_modelToShow) != Document::ModelObject)
        return;
    const bool changed = ModelHidden(m_modelToShow);
    m_document->ShowModel(m_modelToShow);
    if (changed)
        Q_EMIT m_document->modified(true);
    // The rebuild finds whether any model is still hidden.
    RebuildTree();
    showAllButton->setEnabled(m_hiddenModels);
    UpdateButtons();
}

void ObjectDockWidget::on_showAllButton_clicked()
{
    if (!m_document)
        return;
    const bool changed = std::any_of(m_document->models.cbegin(), m_document->models.cend(),
                                     [](const Model& model) { return (model.flags & kModelHiddenFlag) != 0; });
    m_document->ShowAllModels();
    if (changed)
        Q_EMIT m_document->modified(true);
    m_hiddenModels = false;
    showAllButton->setEnabled(false);
    RebuildTree();
    UpdateButtons();
}

void ObjectDockWidget::on_expandButton_clicked()
{
    modelTreeView->expandAll();
}

void ObjectDockWidget::on_collapseButton_clicked()
{
    modelTreeView->collapseAll();
}

void ObjectDockWidget::on_artworkButton_clicked()
{
    if (m_document)
        Q_EMIT m_document->artworkVisibilityChanged();
}

void ObjectDockWidget::editTemplateData()
{
    if (!m_document)
        return;
    const QVector<uint>& selection = m_document->Selection();
    if (selection.size() != 1 || !m_document->IsModelOrRootNode(selection.first()))
        return;
    int modelIndex = -1;
    m_document->ModelIndexById(selection.first(), &modelIndex);
    if (modelIndex >= 0)
        Q_EMIT m_document->editTemplateFromData(modelIndex);
}

// --- Merges -------------------------------------------------------------------------------------

void ObjectDockWidget::mergeMeshes()
{
    if (!m_document)
        return;
    QVector<int> modelIndexes, meshIndexes;
    for (uint id : m_document->Selection()) {
        int modelIndex = -1, meshIndex = -1;
        m_document->FirstMeshOfObject(id, &modelIndex, &meshIndex);
        if (modelIndex >= 0 && meshIndex >= 0) {
            modelIndexes.append(modelIndex);
            meshIndexes.append(meshIndex);
        }
    }
    QUndoStack* stack = AppGlobals::UndoStack();
    if (modelIndexes.size() < 2 || !stack)
        return;
    stack->beginMacro(tr("Merge Meshes"));
    // The bake is a step of the merge, so that undoing it puts back the node matrices that older
    // transform commands on the stack expect.
    QVector<int> reset;
    for (int modelIndex : qAsConst(modelIndexes)) {
        if (reset.contains(modelIndex))
            continue;
        reset.append(modelIndex);
        stack->push(new ResetModelXForm(m_document, uint(m_document->models[modelIndex].Id()), false));
    }
    QVector<Model> after, before;
    QVector<int> changed, removed;
    m_document->MergeMeshSelection(modelIndexes, meshIndexes, after, before, changed, removed);
    stack->push(new MergeMultipleMeshes(m_document, after, before, changed, removed));
    stack->endMacro();
}

void ObjectDockWidget::mergeDisplacementMesh()
{
    if (!m_document || m_document->Selection().isEmpty())
        return;
    const uint id = m_document->Selection().first();
    int kind = Document::NoObject, modelIndex = -1, subIndex = -1, meshIndex = -1;
    m_document->FindObject(id, &kind, &modelIndex, &subIndex);
    if (kind == Document::MeshObject)
        m_document->MeshIndexById(id, &meshIndex, &modelIndex);
    else if (kind == Document::NodeObject)
        m_document->FirstMeshOfObject(id, &modelIndex, &meshIndex);
    else if (kind == Document::ModelObject && modelIndex >= 0 && m_document->models[modelIndex].meshes.size() == 1)
        meshIndex = 0;
    if (modelIndex < 0 || meshIndex < 0 || meshIndex >= m_document->models[modelIndex].meshes.size())
        return;
    Mesh mesh = m_document->models[modelIndex].meshes[meshIndex];
    if (mesh.facesHD.IsEmpty())
        return;
    mesh.faces = mesh.facesHD;
    mesh.facesHD = FaceArray();
    Push(new OverwriteMesh(m_document, uint(m_document->models[modelIndex].Id()), int(mesh.Id()), mesh));
}

void ObjectDockWidget::mergeModels()
{
    if (!m_document)
        return;
    QVector<Model> merge;
    bool shelf = false;
    bool carton = false;
    for (uint id : m_document->Selection()) {
        const Model* model = m_document->IsModelOrRootNode(id) ? m_document->ModelById(id) : nullptr;
        if (!model)
            continue;
        if (model->flags & Document::kShelfFlags) {
            shelf = true;
            continue;
        }
        carton = carton || model->metadata.modelType == ModelMetaData::FoldedCarton;
        merge.append(*model);
    }
    if (shelf)
        Prompt::Warning(this, tr("Model Merge Error"),
                        tr("One or more of the selected models is a shelf. These models will not be included in the "
                           "merge"),
                        PromptButton::Ok);
    if (carton
        && Prompt::Warning(this, tr("Model Merge Warning"),
                           tr("One or more of the selected models is a carton. Merging carton models will remove their "
                              "ability to be further folded.\n\nAre you sure you want to continue?"),
                           PromptButton::Yes | PromptButton::No, PromptButton::No)
               != PromptButton::Yes)
        return;
    if (merge.size() > 1)
        Push(new MergeModels(m_document, merge, tr("Merged Model")));
}

void ObjectDockWidget::mergeLabels()
{
    if (!m_document || m_document->Selection().isEmpty())
        return;
    int modelIndex = -1;
    m_document->ModelIndexById(m_document->Selection().first(), &modelIndex);
    if (modelIndex >= 0)
        Push(new ConvertLabelsToMeshes(m_document, modelIndex));
}

// --- Label copy and paste -----------------------------------------------------------------------

void ObjectDockWidget::copyLabel()
{
    if (!m_document || m_document->Selection().isEmpty())
        return;
    const uint id = m_document->Selection().first();
    int labelIndex = -1, modelIndex = -1;
    m_document->LabelIndexById(id, &labelIndex, &modelIndex);
    if (labelIndex < 0 || modelIndex < 0)
        return;
    Prompt::Information(this, tr("Copy Label Instructions"),
                        tr("In the Object Editor, 'Right-Click' on the mesh on which you want to paste the label and "
                           "select 'Paste Label' from the menu."),
                        PromptButton::Ok);
    m_clipLabelIndex = labelIndex;
    m_clipModelIndex = modelIndex;
    m_clipLabelId = id;
}

void ObjectDockWidget::pasteLabel()
{
    if (!m_document || m_clipLabelIndex < 0 || m_clipModelIndex < 0)
        return;
    if (m_document->Selection().isEmpty()) {
        Prompt::Warning(this, tr("Paste Label Failed"), tr("Paste failed as no object was selected."), PromptButton::Ok);
        return;
    }
    m_pasteNodeId = m_document->Selection().first();
    m_pasteModelIndex = -1;
    m_pasteMeshIndex = -1;
    m_document->FirstMeshOfObject(m_pasteNodeId, &m_pasteModelIndex, &m_pasteMeshIndex);
    if (m_pasteModelIndex < 0 || m_pasteMeshIndex < 0) {
        m_pasteModelIndex = m_pasteMeshIndex = -1;
        m_pasteNodeId = 0;
        Prompt::Warning(this, tr("Paste Label Failed"), tr("Paste failed as selected object could not be found."),
                        PromptButton::Ok);
        return;
    }
    // The window saves what an outside editor holds of the label first and answers with
    // copyPasteLabelSaveFinished.
    Q_EMIT m_document->copyPasteLabel(m_clipLabelId);
}

void ObjectDockWidget::pasteLabelSaveFinished()
{
    const int modelIndex = std::exchange(m_pasteModelIndex, -1);
    m_pasteMeshIndex = -1;
    const uint nodeId = std::exchange(m_pasteNodeId, 0u);
    if (!m_document || modelIndex < 0 || modelIndex >= m_document->models.size() || m_clipModelIndex < 0
        || m_clipModelIndex >= m_document->models.size())
        return;
    const QVector<Label>& labels = m_document->models[m_clipModelIndex].labels;
    if (m_clipLabelIndex < 0 || m_clipLabelIndex >= labels.size() || labels[m_clipLabelIndex].id != m_clipLabelId)
        return;
    Label pasted;
    // A copy of its own: the label and its layers take new identifiers, so that the source and
    // the copy are never taken for one another.
    pasted.CopyAsNew(labels[m_clipLabelIndex]);
    pasted.origin = Label::Origin();
    pasted.SetValidNodes({nodeId});
    Push(new ka::AddLabel(m_document, modelIndex, pasted));
    m_document->NotifyAllLabelMaterialsChanged();
}

// --- Primitives ---------------------------------------------------------------------------------

void ObjectDockWidget::on_primitivesButton_clicked()
{
    if (!m_document)
        return;
    Primitives dialog(this);
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    int modelIndex = -1;
    if (!m_document->Selection().isEmpty()) {
        int kind = Document::NoObject, subIndex = -1;
        m_document->FindObject(m_document->Selection().first(), &kind, &modelIndex, &subIndex);
    }
    const PrimitiveRecord& record = dialog.Record();
    // One undo step, like every other edit of the project.
    Push(new ka::AddPrimitive(m_document, modelIndex,
                              {record.kind, record.widthDivisions, record.heightDivisions, record.depthDivisions,
                               record.width, record.height, record.depth, record.outlineFile}));
    RebuildTree();
}

// --- Shelf, duplication, editors ----------------------------------------------------------------

void ObjectDockWidget::on_pointEditButton_clicked()
{
    if (!m_document || m_document->Selection().isEmpty())
        return;
    QVector<int> models;
    QVector<int> meshes;
    bool displaced = false;
    bool flexible = false;
    const auto add = [&](int modelIndex, int meshIndex) {
        for (int k = 0; k < models.size(); ++k) {
            if (models[k] == modelIndex && meshes[k] == meshIndex)
                return;
        }
        const Model& model = m_document->models[modelIndex];
        if (model.metadata.modelType == ModelMetaData::Flexible && model.metadata.interpolation > 0.0f)
            flexible = true;
        // A displaced mesh's detail faces share its vertices; editing points would tear them apart.
        if (!model.meshes[meshIndex].facesHD.IsEmpty()) {
            displaced = true;
            return;
        }
        models.append(modelIndex);
        meshes.append(meshIndex);
    };
    for (uint id : m_document->Selection()) {
        int kind = Document::NoObject, modelIndex = -1, subIndex = -1;
        m_document->FindObject(id, &kind, &modelIndex, &subIndex);
        if (modelIndex < 0 || modelIndex >= m_document->models.size())
            continue;
        if (kind == Document::ModelObject || kind == Document::LabelObject) {
            for (int mesh = 0; mesh < m_document->models[modelIndex].meshes.size(); ++mesh)
                add(modelIndex, mesh);
        } else if (kind == Document::NodeObject) {
            int nodeModel = -1, meshIndex = -1;
            m_document->FirstMeshOfObject(id, &nodeModel, &meshIndex);
            if (nodeModel >= 0 && nodeModel < m_document->models.size() && meshIndex >= 0
                && meshIndex < m_document->models[nodeModel].meshes.size())
                add(nodeModel, meshIndex);
        }
    }
    if (flexible
        && Prompt::Warning(this, tr("Point Editor Warning"),
                           tr("One or more of the meshes you are about to edit is a flexible model, doing so will "
                              "remove the ability to change the fill amount on the bag.\n\nDo you wish to continue?"),
                           PromptButton::Yes | PromptButton::No, PromptButton::No)
               != PromptButton::Yes)
        return;
    if (displaced)
        Prompt::Warning(this, tr("Point Editor Error"),
                        tr("One or more of the selected meshes is displaced mesh and cannot be edited. These meshes "
                           "will be ignored."),
                        PromptButton::Ok);
    if (!models.isEmpty())
        Q_EMIT m_document->editPoints(models, meshes);
    else if (!displaced)
        Prompt::Warning(this, tr("Point Editor Error"),
                        tr("The selected mesh does not appear to contain verts, the editor will close."),
                        PromptButton::Ok);
}

void ObjectDockWidget::on_addBaseArtworkButton_clicked()
{
    if (!m_document || m_document->Selection().isEmpty())
        return;
    const QModelIndexList selected = m_selectionModel->selectedIndexes();
    if (selected.isEmpty())
        return;
    const QModelIndex first = selected.first();
    const bool isModel = first.data(ObjectRole::KindRole).toInt() == ModelItem;
    int modelIndex = -1, nodeIndex = -1;
    const Mesh* mesh = nullptr;
    if (isModel) {
        m_document->ModelIndexById(first.data(ObjectRole::IdRole).toUInt(), &modelIndex);
        if (modelIndex >= 0 && !m_document->models[modelIndex].meshes.isEmpty()) {
            mesh = &m_document->models[modelIndex].meshes.first();
            m_document->FindNodeOfMesh(modelIndex, 0, &nodeIndex);
        }
    } else {
        mesh = m_document->MeshById(first.data(ObjectRole::OwnerRole).toUInt());
        if (mesh)
            m_document->NodeIndexById(m_document->Selection().first(), &nodeIndex, &modelIndex);
    }
    if (modelIndex < 0 || nodeIndex < 0)
        return;
    const QVector<int> modelIndexes{modelIndex};
    const QVector<int> nodeIndexes{nodeIndex};
    float width = 0.0f, height = 0.0f;
    m_document->SelectionArtworkSize(modelIndexes, nodeIndexes, &width, &height);
    const bool hasUVs = mesh && !mesh->textureCoords.isEmpty()
                        && mesh->textureCoords.first().size() >= mesh->vertices.size()
                        && !mesh->numUVComponents.isEmpty() && mesh->numUVComponents.first() != 0;
    BaseArtwork dialog(m_document, width, height, hasUVs, selected.size(), isModel, this);
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    const int style = dialog.mappingType;
    if (style != BaseArtwork::NoMapping
        && Prompt::Warning(this, tr("Model UV Overwrite Warning"),
                           tr("Are you sure you want to overwrite the models existing UVs with a this new mapping?"),
                           PromptButton::Yes | PromptButton::No)
               != PromptButton::Yes)
        return;
    QUndoStack* stack = AppGlobals::UndoStack();
    if (!stack)
        return;

    // The remap works in place; its outcome is kept as one mesh overwrite per changed mesh, so that
    // undoing the base artwork also gives the old texture coordinates back.
    QVector<QUndoCommand*> remaps;
    if (style != BaseArtwork::NoMapping) {
        const QVector<Mesh> before = m_document->models[modelIndex].meshes;
        switch (style) {
        case BaseArtwork::Cylindrical:
            m_document->ApplyCylindricalMapping(modelIndexes, nodeIndexes, 0);
            break;
        case BaseArtwork::FrontPlanar:
            m_document->ApplyFrontPlanarMapping(modelIndexes, nodeIndexes);
            break;
        case BaseArtwork::Box:
            m_document->ApplyBoxMapping(modelIndexes, nodeIndexes);
            break;
        default:
            m_document->ApplyFrontBackPlanarMapping(dialog.gap, modelIndexes, nodeIndexes);
            break;
        }
        const uint modelId = uint(m_document->models[modelIndex].Id());
        for (int k = 0; k < before.size(); ++k) {
            const Mesh after = m_document->models[modelIndex].meshes[k];
            if (after == before[k])
                continue;
            m_document->OverwriteMesh(modelIndex, k, before[k]);
            remaps.append(new OverwriteMesh(m_document, modelId, int(after.Id()), after));
        }
    }
    int flags = kLabelBaseArtworkFlag;
    if (style == BaseArtwork::Cylindrical)
        flags |= kLabelSeamCorrectedFlag;
    if (dialog.doubleSided)
        flags |= kLabelDoubleSidedFlag;
    const QVector<uint> validNodes{uint(m_document->models[modelIndex].nodes[nodeIndex].Id())};
    stack->beginMacro(tr("Add Base Artwork"));
    for (QUndoCommand* remap : qAsConst(remaps))
        stack->push(remap);
    stack->push(new ka::AddLabel(m_document, modelIndex, tr("Base Artwork") + QStringLiteral(" - ") + first.data().toString(),
                                 flags, validNodes, true, dialog.width, dialog.height, 10.0f, 0.0f, 0, 0.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, {}, {}, {}, {}));
    stack->endMacro();
    RebuildTree();
}

int ObjectDockWidget::LabelMeshIndex(const Model& model, int labelIndex)
{
    if (labelIndex < 0 || labelIndex >= model.labels.size())
        return -1;
    const Label& label = model.labels[labelIndex];
    const auto withUVs = [&](int mesh) {
        return mesh >= 0 && mesh < model.meshes.size() && !model.meshes[mesh].textureCoords.isEmpty()
               && !model.meshes[mesh].textureCoords[0].isEmpty();
    };
    // The mesh the label is centred on; else, for base artwork, the mesh of the node that carries
    // it; else the first mesh of a node the label may extend over.
    if (label.origin.valid && withUVs(model.MeshIndexFromId(int(label.origin.mesh))))
        return model.MeshIndexFromId(int(label.origin.mesh));
    for (const Node& node : model.nodes) {
        const bool carries = node.baseArtworkIndex == labelIndex || label.validNodes.contains(quint32(node.Id()));
        if (node.deleted || !carries)
            continue;
        for (quint32 mesh : node.meshes) {
            if (withUVs(int(mesh)))
                return int(mesh);
        }
    }
    return -1;
}

void ObjectDockWidget::editLabelUVs()
{
    if (!m_document || m_document->Selection().size() != 1)
        return;
    int labelIndex = -1, modelIndex = -1;
    m_document->LabelIndexById(m_document->Selection().first(), &labelIndex, &modelIndex);
    if (labelIndex < 0 || modelIndex < 0)
        return;
    const int meshIndex = LabelMeshIndex(m_document->models[modelIndex], labelIndex);
    if (meshIndex < 0) {
        Prompt::Warning(this, tr("UV Editor Error"),
                        tr("The label lies on no mesh with UVs yet: place it on a face, then open the UV Editor again."),
                        PromptButton::Ok);
        return;
    }
    // The editor shows the mesh's UVs over this label's artwork.
    Q_EMIT m_document->editUVs(modelIndex, meshIndex, labelIndex, -1);
}

void ObjectDockWidget::on_uvEditButton_clicked()
{
    if (!m_document || m_document->Selection().size() != 1)
        return;
    const uint id = m_document->Selection().first();
    if (m_document->LabelById(id)) {
        editLabelUVs();
        return;
    }
    int modelIndex = -1, meshIndex = -1, nodeIndex = -1;
    m_document->ModelIndexById(id, &modelIndex);
    if (modelIndex >= 0) {
        if (m_document->models[modelIndex].meshes.size() != 1)
            return;
        meshIndex = 0;
    } else {
        m_document->FirstMeshOfObject(id, &modelIndex, &meshIndex);
        if (modelIndex < 0 || meshIndex < 0)
            return;
    }
    m_document->FindNodeOfMesh(modelIndex, meshIndex, &nodeIndex);
    const auto baseArtworkOf = [&] {
        const Model& model = m_document->models[modelIndex];
        return nodeIndex >= 0 && nodeIndex < model.nodes.size() ? model.nodes[nodeIndex].baseArtworkIndex : -1;
    };
    int baseArtwork = baseArtworkOf();
    int materialIndex = -1;
    if (baseArtwork == -1) {
        const Model& model = m_document->models[modelIndex];
        const int material = model.meshes[meshIndex].materialIndex;
        if (material >= 0 && material < model.materials.size() && !model.materials[material].sources.isEmpty()
            && model.materials[material].sources.first().HasTexture())
            materialIndex = material;
    }
    if (baseArtwork == -1 && materialIndex == -1) {
        if (Prompt::Warning(this, tr("UV Editor Error"),
                            tr("The Selected Mesh does not have a 'Base Artwork'. Would you like to create a Base "
                               "Artwork?"),
                            PromptButton::Yes | PromptButton::No)
            != PromptButton::Yes)
            return;
        on_addBaseArtworkButton_clicked();
        baseArtwork = baseArtworkOf();
    }
    if (baseArtwork != -1 || materialIndex != -1)
        Q_EMIT m_document->editUVs(modelIndex, meshIndex, baseArtwork, materialIndex);
}

void ObjectDockWidget::on_setShelfButton_clicked()
{
    if (!m_document)
        return;
    QVector<uint> ids = m_document->Selection();
    if (ids.size() == 2) {
        int firstKind = Document::NoObject, secondKind = Document::NoObject;
        int firstModel = -1, secondModel = -1, firstNode = -1, secondNode = -1;
        m_document->FindObject(ids[0], &firstKind, &firstModel, &firstNode);
        m_document->FindObject(ids[1], &secondKind, &secondModel, &secondNode);
        if (firstKind == Document::NodeObject && secondKind == Document::NodeObject && firstModel == secondModel
            && qAbs(firstNode - secondNode) == 1)
            ids.removeLast();
    }
    if (ids.size() != 1)
        return;
    int modelIndex = -1;
    uint modelId = 0;
    m_document->FindOwningModel(ids.first(), &modelIndex, &modelId);
    const Model* model = m_document->ModelById(modelId);
    if (!model || (model->flags & kContainerShelfFlag))
        return;
    m_document->SetModelAsShelf(modelId, !(model->flags & Model::ShelfBase), modelId);
    UpdateButtons();
}

void ObjectDockWidget::on_dupModelButton_clicked()
{
    if (!m_document)
        return;
    QVector<uint> ids;
    for (const QModelIndex& index : m_selectionModel->selectedIndexes()) {
        if (index.column() == 0)
            ids.append(index.data(ObjectRole::IdRole).toUInt());
    }
    Q_EMIT m_document->duplicateModelsAndLabels(ids);
}

// --- Keys ---------------------------------------------------------------------------------------

void ObjectDockWidget::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key != Qt::Key_Delete && key != Qt::Key_Backspace) {
        // Other keys go on to the main window (its undo, select-all and view keys).
        QDockWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (m_selectionModel->selectedIndexes().isEmpty())
        return;
    on_delModelButton_clicked();
}

void ObjectDockWidget::on_delModelButton_clicked()
{
    auto* host = dynamic_cast<ObjectDockHost*>(m_mainWindow);
    if (!host || host->ConfirmDeleteOpenInEditors())
        DeleteSelected();
}

bool ObjectDockWidget::AskLabelDeletion(int modelIndex, uint nodeId, QVector<uint>& labels)
{
    if (modelIndex < 0 || modelIndex >= m_document->models.size())
        return true;
    // Copied: the question runs an event loop in which the project may be read.
    const QVector<Label> modelLabels = m_document->models[modelIndex].labels;
    for (const Label& label : modelLabels) {
        if (labels.contains(label.id) || !label.validNodes.contains(quint32(nodeId)))
            continue;
        if (Prompt::Warning(this, tr("Label Deletion Warning"),
                            tr("You are about to delete a mesh that is associated with a label. This will cause the "
                               "associated label to be deleted as well. \n\nAre you sure you want to continue?"),
                            PromptButton::Yes | PromptButton::No)
            != PromptButton::Yes)
            return false;
        labels.append(label.id);
    }
    return true;
}

void ObjectDockWidget::DeleteSelected()
{
    if (!m_document)
        return;
    // A selection made in the document this turn reaches the rows with the pending rebuild.
    if (m_rebuildTimer.isActive()) {
        m_rebuildTimer.stop();
        RunScheduledRebuild();
    }
    QVector<uint> labels, meshes, nodes, models;
    QVector<QPair<uint, int>> shelfItems;
    // Models by identifier: a model deleted in the same step moves every later model's index.
    QVector<uint> touched;
    const auto touch = [&](int modelIndex) {
        if (modelIndex < 0 || modelIndex >= m_document->models.size())
            return;
        const uint id = uint(m_document->models[modelIndex].Id());
        if (!touched.contains(id))
            touched.append(id);
    };
    const auto addOnce = [](QVector<uint>& set, uint id) {
        if (!set.contains(id))
            set.append(id);
    };
    QModelIndexList rows;
    for (const QModelIndex& index : m_selectionModel->selectedIndexes()) {
        if (index.column() == 0)
            rows.append(index);
    }
    for (const QModelIndex& row : qAsConst(rows)) {
        const uint id = row.data(ObjectRole::IdRole).toUInt();
        switch (row.data(ObjectRole::KindRole).toInt()) {
        case ModelItem:
            addOnce(models, id);
            break;
        case NodeItem: {
            // A shelf's copies are made by its item's grid, and go with the item only.
            if (row.data(ObjectRole::CopyRole).toBool())
                break;
            if (id == 0) {
                // A shelf item (no identifier of its own) is taken off through the shelf, which
                // keeps a record of each item; its number is its place among the item rows.
                const QModelIndex modelRow = row.parent();
                int item = 0;
                for (int r = 0; r < row.row(); ++r) {
                    const QModelIndex sibling = modelRow.model()->index(r, 0, modelRow);
                    item += sibling.data(ObjectRole::IdRole).toUInt() == 0 ? 1 : 0;
                }
                const uint shelfId = modelRow.data(ObjectRole::IdRole).toUInt();
                if (!shelfItems.contains({shelfId, item}))
                    shelfItems.append({shelfId, item});
                break;
            }
            int nodeIndex = -1, modelIndex = -1;
            m_document->NodeIndexById(id, &nodeIndex, &modelIndex);
            if (modelIndex < 0)
                break;
            addOnce(nodes, id);
            touch(modelIndex);
            const Model& model = m_document->models[modelIndex];
            bool otherHoldsMeshes = false;
            for (int n = 0; n < model.nodes.size() && !otherHoldsMeshes; ++n)
                otherHoldsMeshes = n != nodeIndex && !model.nodes[n].deleted && !model.nodes[n].meshes.isEmpty();
            if (otherHoldsMeshes && !AskLabelDeletion(modelIndex, id, labels))
                return;
            break;
        }
        case MaterialItem: {
            QVector<uint> meshIds;
            m_document->MeshIdsUsingMaterial(row.data(ObjectRole::OwnerRole).toInt(), row.data(ObjectRole::IdRole).toInt(),
                                             meshIds);
            for (uint meshId : qAsConst(meshIds)) {
                int meshIndex = -1, modelIndex = -1;
                m_document->MeshIndexById(meshId, &meshIndex, &modelIndex);
                uint nodeId = 0;
                if (modelIndex >= 0)
                    m_document->FindNodeIdOfMesh(modelIndex, meshIndex, nodeId);
                if (nodeId != 0 && !AskLabelDeletion(modelIndex, nodeId, labels))
                    return;
                addOnce(meshes, meshId);
                touch(modelIndex);
            }
            break;
        }
        case LabelItem: {
            int labelIndex = -1, modelIndex = -1;
            m_document->LabelIndexById(id, &labelIndex, &modelIndex);
            if (labelIndex < 0)
                break;
            addOnce(labels, id);
            touch(modelIndex);
            break;
        }
        default:
            break;
        }
    }
    if (labels.isEmpty() && meshes.isEmpty() && nodes.isEmpty() && models.isEmpty() && shelfItems.isEmpty())
        return;
    QUndoStack* stack = AppGlobals::UndoStack();
    if (!stack)
        return;
    m_document->SetSelection({}, {});
    stack->beginMacro(tr("Delete Model Component(s)"));
    for (uint id : qAsConst(labels))
        stack->push(new DeleteLabel(m_document, id));
    for (uint id : qAsConst(meshes))
        stack->push(new DeleteMesh(m_document, id));
    for (uint id : qAsConst(nodes))
        stack->push(new DeleteNode(m_document, id));
    // Later items first: taking an item off renumbers the ones after it.
    std::sort(shelfItems.begin(), shelfItems.end(),
              [](const QPair<uint, int>& a, const QPair<uint, int>& b) { return a.second > b.second; });
    for (const QPair<uint, int>& item : qAsConst(shelfItems)) {
        if (!models.contains(item.first))
            stack->push(new RemoveShelfItemCmd(m_document, item.first, item.second));
    }
    for (uint id : qAsConst(models))
        stack->push(new DeleteModel(m_document, id));
    // The purge renumbers nodes and meshes under the commands above; as a step of the same macro
    // it is undone first, so those commands find everything where they left it.
    for (uint id : qAsConst(touched))
        stack->push(new PurgeModelNodes(m_document, id));
    stack->endMacro();
    RebuildTree();
}

} // namespace ka

namespace ka {

uint ObjectDockWidget::ArtworkDropRow(const QPoint& position) const
{
    const QModelIndex index = modelTreeView->indexAt(position);
    const int kind = index.data(ObjectRole::KindRole).toInt();
    return index.isValid() && (kind == ModelItem || kind == NodeItem) && (index.flags() & Qt::ItemIsEnabled)
               ? index.data(ObjectRole::IdRole).toUInt()
               : 0;
}

bool ObjectDockWidget::eventFilter(QObject* watched, QEvent* event)
{
    // A PDF file dragged over a model or node row goes on that object: the row is selected and
    // the document asked for the label.
    const QEvent::Type type = event->type();
    if (watched == modelTreeView->viewport() &&
        (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = RenderView::DroppedArtwork(drop->mimeData());
        if (!path.isEmpty()) {
            const uint id = m_document ? ArtworkDropRow(drop->pos()) : 0;
            if (id == 0 && type != QEvent::DragEnter) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            if (type == QEvent::Drop) {
                m_document->SetSelection({id}, m_document->IdsBelow(id));
                Q_EMIT m_document->artworkDrop(path);
            }
            return true;
        }
    }
    if (watched == modelTreeView->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QModelIndex index = modelTreeView->indexAt(static_cast<QMouseEvent*>(event)->pos());
        const int kind = index.data(ObjectRole::KindRole).toInt();
        if (index.isValid() && (kind == MaterialItem || kind == LabelMaterialItem)) {
            on_modelTreeView_doubleClicked(index);
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

void ObjectDockWidget::on_modelTreeView_doubleClicked(const QModelIndex& index)
{
    if (!m_document || !index.isValid())
        return;
    const int kind = index.data(ObjectRole::KindRole).toInt();
    const QSharedPointer<Document> document = m_document;
    const QString library = SharedDataFolder() + QStringLiteral("/Materials");
    if (kind == MaterialItem) {
        const int materialIndex = index.data(ObjectRole::IdRole).toInt();
        const int modelIndex = index.data(ObjectRole::OwnerRole).toInt();
        if (modelIndex < 0 || materialIndex < 0 || !document->GetMaterial(modelIndex, materialIndex))
            return;
        // The model is found again by its identifier: models move while the editor is open.
        const uint modelId = uint(document->models[modelIndex].Id());
        const auto position = [document, modelId] {
            int at = -1;
            document->ModelIndexById(modelId, &at);
            return at;
        };
        LiveMaterialEdit::Target target;
        target.current = [document, position, materialIndex] {
            const Material* material = document->GetMaterial(position(), materialIndex);
            return material ? *material : Material(false, false);
        };
        target.put = [document, position, materialIndex](const Material& material) {
            if (document->GetMaterial(position(), materialIndex))
                document->SetMaterial(position(), materialIndex, material);
        };
        target.command = [document, position, materialIndex](const Material& edited) {
            return new ChangeMaterialIndependantOfModel(document, position(), materialIndex, edited, true);
        };
        m_materialEdit->Open(document, std::make_unique<EditableMaterial>(document, modelIndex, materialIndex),
                             std::move(target), library, false);
    } else if (kind == LabelMaterialItem) {
        const uint labelId = index.data(ObjectRole::IdRole).toUInt();
        const bool front = index.data(ObjectRole::ExtraRole).toBool();
        if (!document->LabelById(labelId))
            return;
        LiveMaterialEdit::Target target;
        target.current = [document, labelId, front] {
            const Label* label = document->LabelById(labelId);
            if (!label)
                return Material(false, false);
            return front ? label->labelFrontMaterial : label->labelBackMaterial;
        };
        target.put = [document, labelId, front](const Material& material) {
            Material previous(false, false);
            document->SetLabelMaterial(labelId, material, previous, front);
        };
        target.command = [document, labelId, front](const Material& edited) {
            return new ChangeLabelMaterial(document, labelId, edited, front);
        };
        const auto part = front ? EditableMaterial::LabelPart::Front : EditableMaterial::LabelPart::Back;
        m_materialEdit->Open(document, std::make_unique<EditableMaterial>(document, labelId, part), std::move(target),
                             library, false);
    }
}

} // namespace ka
