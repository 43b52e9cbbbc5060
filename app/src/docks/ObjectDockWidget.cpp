#include "docks/ObjectDockWidget.h"

#include "carton/engine/CartonFold.h"
#include "common/AppGlobals.h"
#include "dialogs/prompt/Prompt.h"
#include "docks/ObjectDelegate.h"
#include "docks/ObjectDockHost.h"
#include "document/commands/RenameModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QSet>
#include <QStandardItem>
#include <QUndoStack>

#include <utility>

namespace ka {

namespace {

const QString kObjectShelfBase = QStringLiteral("ShelfBaseZ14G");
const QString kObjectDupeNode = QStringLiteral("DupeNode");
constexpr int kModelHiddenFlag = 0x01;
constexpr int kContainerShelfFlag = 0x08;
constexpr int kLabelBaseArtworkFlag = 0x01;
constexpr int kLabelDoubleSidedFlag = 0x08;
constexpr int kLabelNotAddedFlag = 0x10;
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
    modelTreeView->setAcceptDrops(true);
    m_itemModel->setHeaderData(0, Qt::Horizontal, tr("Model Data"), Qt::DisplayRole);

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
    if (m_document)
        disconnect(m_document.data(), nullptr, this, nullptr);
    m_document = document;
    m_delegate->SetDocument(m_document);
    // What was asked of the old project has no meaning for the new one.
    m_rebuildTimer.stop();
    m_afterRebuild.clear();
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
            QString text = named.name.isEmpty() ? QStringLiteral("Mesh - ") + MeshName(QString()) : named.name;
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
    auto* host = dynamic_cast<ObjectDockHost*>(m_mainWindow);
    if (!host || host->ConfirmDeleteOpenInEditors())
        DeleteSelected();
}

void ObjectDockWidget::DeleteSelected()
{
    // Interim: the deletion of the selected objects is not built yet; the key asks and reports,
    // as the main window's Delete key does.
    if (Prompt::Warning(this, tr("Object Deletion Warning"), tr("Are you sure you want to delete the selected object(s)?"),
                        PromptButton::Yes | PromptButton::No)
        == PromptButton::Yes)
        Q_EMIT m_document->updateStatus(tr("Deleting objects is not available in this build."), 5000);
}

} // namespace ka
