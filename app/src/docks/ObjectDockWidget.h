#pragma once

#include "docks/ObjectStandardItemModel.h"
#include "document/Document.h"

#include "ui_objectDW.h"

#include <QDockWidget>
#include <QIcon>
#include <QSharedPointer>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>

class QItemSelection;
class QMenu;
class QItemSelectionModel;
class QStandardItem;
class QUndoCommand;

namespace ka {

class LiveMaterialEdit;

class ObjectDelegate;

/// \brief The "Object Editor" dock: the tree of every model of the project with its materials and
/// meshes (or a carton's faces and materials), its labels with their materials and, on request,
/// a shelf's copies; the tool buttons above it.
///
/// The tree holds no project data: it is rebuilt from the document whenever the document reports a
/// change, and keeps the document's selection and its own in step in both directions. Signals that
/// arrive in one turn of the event loop (a live material edit step, a selection change, a label
/// change) give one rebuild, so dragging a slider in an editor does not rebuild the tree per step;
/// what a slot does after its rebuild runs after that one rebuild, in the order the signals came.
class ObjectDockWidget : public QDockWidget, public Ui_objectDWClass
{
    Q_OBJECT

public:
    /// The mesh the UV editor opens on for a label: the one it is centred on, else one of the
    /// nodes carrying it; -1 when none has UVs.
    static int LabelMeshIndex(const Model& model, int labelIndex);
    ObjectDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* mainWindow = nullptr,
                     Qt::WindowFlags flags = Qt::WindowFlags());
    ~ObjectDockWidget() override;

    /// Binds a new project: its signals reach the dock and the tree is rebuilt at once.
    void SetDocument(const QSharedPointer<Document>& document);

    /// Rebuilds every row from the document now, keeping the expanded rows whose text and
    /// identifier did not change.
    void RebuildTree();
    /// The model or node identifier of the enabled row at the viewport position that a dropped
    /// artwork file can go on; 0 for any other place.
    uint ArtworkDropRow(const QPoint& position) const;
    /// The rows below a model row: shelf rows, then materials with the meshes that use them.
    void AddModelContents(int modelIndex, QStandardItem* modelRow, bool locked);
    void AddModelItems(int modelIndex, QStandardItem* modelRow, bool locked);
    /// The rows below a folded carton's row: shelf rows, its face rows, then all its materials.
    void AddCartonItems(int modelIndex, QStandardItem* modelRow, bool locked);
    /// Adds the key (text and identifier) of every expanded row below item, item too unless isRoot.
    void SaveExpansion(QStandardItem* item, QStringList& keys, bool isRoot);
    void RestoreExpansion(QStandardItem* item, const QStringList& keys, bool isRoot);
    /// Selects the first row below item (depth first) that names the identifier; for a part of a
    /// shelf the shelf's whole model is selected instead. False when no row names it.
    bool SelectMatchingChild(QStandardItem* item, uint id);
    /// The buttons' enabled states from the tree's selection.
    void UpdateButtons();
    /// The nodes whose meshes use the material, mesh by mesh (a node holding two such meshes
    /// comes twice).
    QVector<uint> MaterialNodeIds(int modelIndex, int materialIndex) const;
    /// Deletes the objects of the selected rows as one undo step, after asking about each label
    /// that would go with a deleted mesh (the Delete key and the delete button).
    void DeleteSelected();

    /// Adds a new label, set in the label dialog, across the selected model's or component's nodes.
    void AddLabel();
    /// Edits the one selected label in the label dialog, warning first while an outside artwork
    /// editor holds the label's artwork.
    void EditLabel();

    /// The context menu of the row (by its kind, with the entries the document's selection
    /// allows), or null for a row without one; the caller owns it.
    QMenu* TreeMenu(const QModelIndex& index);

    ObjectStandardItemModel* ItemModel() const { return m_itemModel; }
    QItemSelectionModel* SelectionModel() const { return m_selectionModel; }
    ObjectDelegate* Delegate() const { return m_delegate; }
    /// How many full rebuilds have run (for tests and measurements).
    int RebuildCount() const { return m_rebuildCount; }
    /// A rebuild asked for in this turn of the event loop that has not run yet.
    bool RebuildPending() const { return m_rebuildTimer.isActive(); }
    /// The live material edit the tree's material rows open.
    LiveMaterialEdit* MaterialEdit() const { return m_materialEdit; }

public Q_SLOTS:
    void modelAdded(int index);
    void modelRemoved(int index);
    void modelDataChanged();
    void userSelectionChanged();
    void externalSelectionChanged(const QVector<uint>& selected, const QVector<uint>& below);
    void userLabelChanged(uint labelId);
    void userMaterialChanged(int modelIndex, int materialIndex);
    void userDoubleSidedChanged(uint labelId);
    void userArtworkVisibilityChanged();
    void updateSelection(const QItemSelection& selected, const QItemSelection& deselected);
    void updateItemChanged(QStandardItem* item);
    void on_showShelfNodesButton_toggled(bool checked);
    void on_delModelButton_clicked();
    void on_addLabelButton_clicked();
    void on_editLabelButton_clicked();
    void editLabelDimensions();
    /// Opens the UV editor on the selected label's mesh, over the label's artwork.
    void editLabelUVs();
    void showTreeMenu(const QPoint& position);
    void on_primitivesButton_clicked();
    void on_pointEditButton_clicked();
    void on_addBaseArtworkButton_clicked();
    void on_uvEditButton_clicked();
    void on_setShelfButton_clicked();
    void on_dupModelButton_clicked();
    void hideModel();
    void showModel();
    void on_showAllButton_clicked();
    void on_expandButton_clicked();
    void on_collapseButton_clicked();
    void on_artworkButton_clicked();
    void editTemplateData();
    void mergeMeshes();
    void mergeDisplacementMesh();
    void mergeModels();
    void mergeLabels();
    void copyLabel();
    void pasteLabel();
    void pasteLabelSaveFinished();
    /// A model or label material row opens the material editor live on that material.
    void on_modelTreeView_doubleClicked(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    /// A double click on a material row opens the editor instead of renaming the row.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Whether the model of that identifier is hidden (a missing one is not).
    bool ModelHidden(uint modelId) const;
    /// Asks for one rebuild in this turn of the event loop; then runs after, if given.
    void ScheduleRebuild(const std::function<void()>& after = {});
    void RunScheduledRebuild();
    /// Selects the rows that name the document's selected objects and shows them.
    void SelectDocumentSelection();
    void SelectRow(QStandardItem* item);
    void AddShelfRows(const Model& model, QStandardItem* modelRow, bool locked);
    QStandardItem* MeshRow(const QString& text, const QIcon& icon, uint nodeId, uint meshId, const QVariant& extra,
                           const QString& name, uint renameId, bool locked);
    QStandardItem* MaterialRow(const QString& text, const Material& material, ObjectItemKind kind,
                               const QVariant& id, int modelIndex, const QVariant& extra, bool locked) const;
    /// Pushes onto the program's undo stack (deletes the command without one).
    static void Push(QUndoCommand* command);
    /// Asks about each label of the model on the node that is not yet to be deleted; Yes adds it to
    /// labels. False when the user refused one.
    bool AskLabelDeletion(int modelIndex, uint nodeId, QVector<uint>& labels);
    /// The shown name of an unnamed mesh: the next value of the mesh-name counter.
    QString MeshName(const QString& name);

    QWidget* m_mainWindow = nullptr;
    LiveMaterialEdit* m_materialEdit = nullptr;
    QSharedPointer<Document> m_document;
    ObjectStandardItemModel* m_itemModel = nullptr;
    QItemSelectionModel* m_selectionModel = nullptr;
    ObjectDelegate* m_delegate = nullptr;
    int m_meshNameCounter = 0;
    bool m_labelRefreshSuppressed = false;
    bool m_selectionGuard = false;
    /// Set while rows are removed and rebuilt, so that their leaving the selection is no user's pick.
    bool m_rebuilding = false;
    bool m_showShelfNodes = false;
    bool m_anyShelf = false;
    bool m_hiddenModels = false;
    /// The hidden model whose menu offered "Show Model".
    uint m_modelToShow = 0;
    /// The copied label (indexes -1 when none), checked again when the paste is made.
    int m_clipLabelIndex = -1;
    int m_clipModelIndex = -1;
    uint m_clipLabelId = 0;
    /// Where the next pasted label goes, between the paste request and its save step.
    int m_pasteModelIndex = -1;
    int m_pasteMeshIndex = -1;
    uint m_pasteNodeId = 0;
    QStringList m_expansion;
    QTimer m_rebuildTimer;
    QVector<std::function<void()>> m_afterRebuild;
    int m_rebuildCount = 0;
    QIcon m_cubeIcon, m_containerIcon, m_meshIcon, m_frontFaceIcon, m_artworkIcon, m_labelIcon, m_materialIcon;
};

} // namespace ka
