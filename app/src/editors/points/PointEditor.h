#pragma once

#include "editors/points/CurveBend.h"
#include "editors/points/MovedPoints.h"
#include "editors/points/PointEditorOps.h"
#include "editors/points/PointEditorMeshState.h"
#include "editors/points/PointEditorPhysicsNet.h"
#include "editors/points/PointEditorSelectionSet.h"
#include "model/Model.h"
#include "model/core/PhysicsConstraint.h"
#include "ui_pointEditor.h"

#include <QCursor>
#include <QDockWidget>
#include <QMap>
#include <QSharedPointer>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

#include <memory>

class QAbstractButton;
class QKeyEvent;
class QUndoCommand;

namespace ka {

class Document;
class Exception;
class ImagePositioner;
class PointEditorPreview;
class PhysicsCollisions;
struct MeshRemap;
class TemplateCmdStack;
class TransformMeshVertsCmd;

/// \brief The dock in which the user edits meshes of the open document point by point.
///
/// It keeps a working copy of every mesh it was opened on (one PointEditorMeshState each), shows
/// one of them in its OpenGL preview, and puts every edit on an undo stack of its own. Whole-mesh
/// edits reach the document at once; Save writes what is left, Cancel gives the document back the
/// meshes and models the editor touched, as they were when it opened.
class PointEditor : public QDockWidget, public Ui_pointEditorClass
{
    Q_OBJECT

public:
    PointEditor(const QSharedPointer<Document>& document, const QVector<int>& modelIndices,
                const QVector<int>& meshIndices, const QString& title, QWidget* parent,
                Qt::WindowFlags flags = Qt::WindowFlags());
    ~PointEditor() override;

    // Shared by the tools.
    /// The clean-up every topology tool runs; true when the mesh changed.
    static bool CleanMesh(Mesh& mesh);
    void UpdateToolControls();
    void RefreshPhysicsLockDisplay();
    void ValidatePhysicsLocks(int record);

    // Called by the main window.
    void ExternalMeshChanged(int modelIndex, int meshIndex);
    void ApplyUVEditorSelection(const QVector<int>& indices, int type);
    void EditedMeshIndices(QVector<int>& modelIndices, QVector<int>& meshIndices) const;
    void SetViewRotation(float rotationX, float rotationY);
    /// Cancel after the caller has asked the question itself.
    void CancelWithoutAsking();
    /// Whether Cancel would throw away steps of the editor's own history.
    bool HasEdits() const;
    /// The Ctrl+Z and Ctrl+Y the main window forwards: one step of this editor's stack when possible.
    bool UndoStep();
    bool RedoStep();

    // Called back by the undo commands. None lets an error leave: it is reported and the step
    // does nothing.
    void ApplyPartialVertexTransform(const MovedPoints& positions, const PointEditorPhysicsNet& net,
                                     const QVector<int>& points, const QVector<int>& faces,
                                     const QVector<int>& edges, const QVector<float>& weights, int meshIndex,
                                     bool updateDocument);
    /// A whole mesh with its hidden faces and the selection sets that go with its numbering.
    void ApplyMeshVertexTransform(const Mesh& mesh, const QVector<int>& hiddenFaces,
                                  const QVector<PointEditorSelectionSet>& sets, int meshIndex, float extrusionDepth);
    void RestoreMeshList(const QVector<Model>& models, const QVector<int>& modelIndices,
                         const QVector<int>& removedModels, const QVector<PointEditorMeshState>& records,
                         int currentIndex, bool undo);
    void ApplyAddModels(const QVector<Model>& models, const QVector<int>& modelIndices,
                        const QVector<PointEditorMeshState>& records, int currentIndex, bool undo);
    void ApplyAddPrimitive(int kind, float width, float height, float depth, int widthDivisions,
                           int heightDivisions, int depthDivisions, const QString& outlinePath, int* recordIndex,
                           int* modelIndex, int previousIndex, bool undo);
    void ApplyDeleteMesh(const QVector<PointEditorMeshState>& records, int index, Model* savedModel,
                         int* removedModelIndex, bool undo);
    void ApplyHiddenFaces(const QVector<int>& newFaces, const QVector<int>& previousFaces, int meshIndex, bool undo);
    void SwitchToMesh(int index);
    /// Merges the listed meshes (model and mesh index pairs, the first the target) into the record
    /// at target, which the caller has already made the only record of them.
    void MergeMeshes(const QVector<int>& modelIndices, const QVector<int>& meshIndices, int target);
    void RefreshSelectionSets(const QString& current);
    void RecalculateSelectedNormals();
    /// Disables every tool control while a long tool runs, so a second click cannot re-enter it.
    void SetBusy(bool busy);
    /// Re-engages the selection tool of the view's selection type (the drawing tools call it).
    void RestoreSelectionMode();
    /// Deletes the selected points with their faces, after asking (progress with Cancel).
    void DeleteSelectedPoints();
    /// Starts a new extrusion from the current mesh and selection.
    void ResetExtrusion();
    void AlignPoints(bool alignX, bool alignY, bool alignZ, bool alignToFirst);
    void BreakVertices();
    void WeldVertices();

    // The physics mode.
    /// The welded copy of the mesh the net moves; cancel of its progress sets cancelled.
    Mesh BuildPhysicalMesh(const Mesh& mesh, QMap<int, int>& map, float tolerance, bool& cancelled);
    void CreatePhysicsNet(const Mesh& physicalMesh, int type);
    /// Stops the moved positions (one per mesh vertex, netPoint naming each one's net point) in
    /// front of the surfaces their paths cross.
    void ResolvePhysicsCollisions(const QVector<QVector3D>& old, QVector<QVector3D>& moved,
                                  const QVector<int>& netPoint);
    void RefitCollisionTree();
    const PointEditorPhysicsNet* PhysicsNet() const { return m_physicsNet.get(); }
    const PhysicsCollisions* Collisions() const { return m_collisions.get(); }
    const Mesh& CurrentPhysicalMesh() const { return m_physicalMesh; }

    // Read by the commands and the tests.
    PointEditorPreview* Preview() const { return m_preview; }
    TemplateCmdStack* CommandStack() const { return m_commands; }
    const QVector<PointEditorMeshState>& Records() const { return m_records; }
    int CurrentIndex() const { return m_current; }
    const QVector<Model>& ModelsAtOpen() const { return m_modelsAtOpen; }
    /// The current mesh's physics locks (its constraint list: the only copy).
    const QVector<PhysicsConstraint>& PhysicsLocks() const;
    const QString& BackgroundImageName() const { return m_backgroundImageName; }
    const QRectF& BackgroundImageRect() const { return m_backgroundImageRect; }
    int BackgroundImageOpacity() const { return m_backgroundImageOpacity; }
    const QVector<PointEditorSelectionSet>& SelectionSets() const { return m_selectionSets; }

    bool updatingControls = false;
    QVector3D shownTranslation;
    QVector3D shownScale{1, 1, 1};
    QVector3D shownRotation;
    QVector3D dragStartTranslation;
    QVector3D dragStartScale{1, 1, 1};
    QVector3D dragStartRotation;
    QVector3D storedCurveCentre;
    MovedPoints undoPositions;
    PointEditorPhysicsNet undoPhysicsNet;
    float extrusionDepth = 0.0f;

Q_SIGNALS:
    void pointSelectionChanged(const QVector<int>& points, int type);
    void pointEditorChangedMesh(int modelIndex, int meshIndex);
    void pointEditorChangedModels();

public Q_SLOTS:
    void on_saveButton_clicked();
    void on_cancelButton_clicked();
    void on_undoButton_clicked();
    void on_redoButton_clicked();
    void on_undoredoAction(const QUndoCommand* command);
    void UserSelectionCentreChanged(const QVector3D& centre);
    void UserStoreUndoData();
    void on_delButton_clicked();
    void on_uvEditorSelectionCheckBox_toggled(bool checked);
    void on_fitToViewButton_clicked();
    void on_wireFrameButton_clicked();
    void on_solidButton_clicked();
    void on_selectButton_toggled(bool checked);
    void on_selectEdgeButton_toggled(bool checked);
    void on_selectTriButton_toggled(bool checked);
    void on_currentMeshComboBox_currentIndexChanged(int index);
    void on_zoomButton_toggled(bool checked);
    void on_zoomAreaButton_toggled(bool checked);
    void on_panButton_toggled(bool checked);
    void zoomStateChanged(bool zoomOut);
    void on_moveButton_toggled(bool checked);
    void on_movePointButton_toggled(bool checked);
    void on_curveButton_toggled(bool checked);
    void on_rotateButton_toggled(bool checked);
    void on_scaleButton_toggled(bool checked);
    void on_rotationCentreButton_clicked();
    void on_resetRotationCentreButton_clicked();
    void on_ignoreBackFacesCheckBox_toggled(bool checked);
    void on_pivotViewRotateCheckBox_toggled(bool checked);
    void on_gizmoOrientationCheckBox_toggled(bool checked);
    void on_lockToCentreCheckBox_toggled(bool checked);
    void on_lockRotationCheckBox_toggled(bool checked);
    void on_scaleAllTogetherCheckBox_toggled(bool checked);
    void userLockRotation(float pitch, float yaw);
    void scenePositionChanged(const QVector3D& first, const QVector3D& second, bool final);
    void UpdateCurveSelection(QVector<QVector3D>& curve);
    void on_swapAxisCheckBox_toggled(bool checked);
    void sceneResetTransformData();
    void on_transformXSpinBox_valueChanged(double value);
    void on_transformYSpinBox_valueChanged(double value);
    void on_transformZSpinBox_valueChanged(double value);
    void on_softSelectionSlider_valueChanged(int value);
    void on_softToSelectionButton_clicked();
    void on_bitmapButton_clicked();
    void backgroundBitmapChanged(const QString& path);
    void backgroundBitmapPosChanged(const QRectF& rect);
    void backgroundBitmapRemoved();
    void backgroundBitmapOpacityChanged(int percent);
    void on_showNormalsCheckBox_toggled(bool checked);
    void on_normalLengthSpinBox_valueChanged(double value);
    void on_addSetButton_clicked();
    void on_delSetButton_clicked();
    void on_selectSetButton_clicked();
    void on_recalcNormalsButton_clicked();
    void on_hideButton_clicked();
    void on_showButton_clicked();
    void on_meshColorWidget_colorChanged();
    void on_selectSimilarCheckBox_toggled(bool checked);
    void on_deleteMeshButton_clicked();
    void on_attachButton_clicked();
    void on_detachButton_clicked();
    void on_addPrimitiveButton_clicked();
    void on_mirrorButton_clicked();
    void on_smoothNormals_clicked();
    void on_flipNormalsButton_clicked();
    void on_unifyNormalsButton_clicked();
    void on_addFaceButton_toggled(bool checked);
    void on_turnEdgeButton_toggled(bool checked);
    void on_splitEdgeButton_toggled(bool checked);
    void userCreateFace(QVector<int>& indices, QVector<QVector3D>& points);
    void userTurnFace(QVector<QVector3D>& edge);
    void userSplitEdge(QVector<QVector3D>& edge);
    void on_extrudeDistanceSpinBox_valueChanged(double value);
    void on_extrudeFaceRadioButton_toggled(bool checked);
    void on_extrudePlaneRadioButton_toggled(bool checked);
    void on_resetExtrudeButton_clicked();
    void userResetExtrusionDepth();
    void on_physicsConstraintsButton_toggled(bool checked);
    void on_physicsLocksButton_clicked();
    void on_alignVertexButton_clicked();
    void on_breakButton_clicked();
    void on_weldButton_clicked();
    void on_tessellateButton_clicked();
    void on_cutShapeButton_toggled(bool checked);
    void on_cutLineButton_toggled(bool checked);
    void userCutShape(const QVector<QVector3D>& points, const QVector<QVector2D>& screenPoints);
    void userCutLine(const QVector<QVector3D>& points, const QVector<QVector2D>& screenPoints);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    /// Runs one Apply step; the program's errors are reported through its message path.
    template <typename Step>
    bool Guarded(Step step);
    void Report(const Exception& failure);
    bool RecordExists(int index) const;
    void RefreshMeshComboBox();
    void ShowCurrentColour();
    /// Writes back every record whose working mesh differs from the document's.
    void WriteBack();
    /// Puts the document back as it was for what the editor touched; false when nothing was.
    void RestoreDocument();
    /// The models RestoreDocument puts back: those of the records, and those gone since opening.
    QVector<int> RestoredModelIds() const;
    /// Remaps what refers to vertex or face numbers of a record after a clean-up.
    void ApplyRemap(PointEditorMeshState& record, const MeshRemap& remap);
    /// Hands the stored reference picture to the view.
    void ShowBackgroundImage();
    /// Reads a reference picture mirrored top to bottom (the view's y runs up); a file that is no
    /// picture, or one too large for a texture, gives false and the reason, before any pixel is read.
    static bool ReadReferencePicture(const QString& path, QImage* image, QString* reason);
    /// The picture centred on the origin, 1.2 times as tall as the current mesh.
    QRectF DefaultBackgroundRect(const QImage& image) const;
    void WriteBackgroundSettings() const;
    /// Closes the dock by Save or Cancel (no question on the way).
    void Finish();
    /// Cancel's question, asked only when there are edits to lose; true to go on.
    bool CancelConfirmed();
    /// The selection-type buttons' common steps.
    void SelectionTypeChosen(int type, bool checked, QAbstractButton* button);
    void TransformModeChosen(int mode, bool checked);
    /// The positions the curve mode bends from, the box of the selection then and the points that
    /// share positions.
    void TakeCurveSnapshot();
    void EnsureCurveSnapshot();
    /// Fills positions with the bend of the selection towards the handle at handle; the curve
    /// handle moves onto the bent region.
    void BendAlongCurve(const QVector3D& handle, const QVector3D& axis, MovedPoints& positions,
                        const QVector<int>& points, const QVector<float>& weights, float softRadius);
    /// A typed value in one of the three transform boxes.
    void TypedTransform();
    /// Selects, by the view's selection type, what lies exactly at the positions.
    void ReselectAt(const QVector<QVector3D>& reference);
    /// The Yes/No question of a deletion; true for Yes with a current record.
    bool AskToDelete(const QString& title, const QString& text);
    /// One whole-mesh step of the current record: the working mesh as it is now after before. The
    /// hidden faces follow the faces the tool left as they were; the selection sets follow
    /// vertexTable (new index of every old vertex) when the tool renumbered the vertices.
    void PushMeshStep(const QString& text, const Mesh& before, float depthBefore = 0.0f, float depthAfter = 0.0f,
                      const QVector<int>* vertexTable = nullptr);
    /// The mesh step's record of what follows the mesh: hidden faces and sets, before and after.
    void FillMeshStep(TransformMeshVertsCmd* command, const Mesh& before, const QVector<int>* vertexTable);
    /// The common steps of the two cut switches; the other tools are off while one is on.
    void CutToolToggled(QAbstractButton* button, int toolMode, const QString& status);
    /// One shape or line cut of the current mesh: one step when it changed the mesh, then what
    /// lies on the stroke selected (not in the edges mode).
    void ApplyCut(const QString& text, bool line, const QVector<QVector2D>& screenPoints);
    /// The common steps of the add-face, turn-edge and split-edge switches.
    void DrawingToolToggled(QAbstractButton* button, int toolMode, bool checked);
    /// One extrusion step at the spin box's distance, from the extrusion's base.
    void ExtrusionStep();
    /// Key J: ties the selected points to the first selected position; true when any lock was made.
    bool LockSelectedPoints();
    /// Locks between the distinct positions of the selection (PhysicsLockPairs' modes), asking
    /// before more than a thousand; true when any was made.
    bool AddPhysicsLocks(const QVector<int>& points, const QVector<QVector3D>& positions, int mode, float distance);
    void SetPhysicsWidgetsEnabled(bool enabled);
    void SwitchPhysicsOn();
    void SwitchPhysicsOff();
    /// The net and the mode's tool mode are both on.
    bool PhysicsActive() const;
    /// Hands the moved points to the net, relaxes it, stops it at the surfaces and fills moved
    /// with every mapped vertex.
    void PhysicsStep(MovedPoints& moved);
    /// Key M: the record after the current one, the first after the last.
    void NextMesh();
    /// The undo or redo key of the platform; true when it was one.
    bool UndoRedoKey(const QKeyEvent* event);
    /// The seam copies of the points (coincident vertices of other normals or texture
    /// coordinates), found when a drag starts; their positions join the undo record.
    void TakeSeamCopies(const QVector<int>& points);
    /// The moved points' seam copies sent along with them (not in the curve or physics modes,
    /// which move coincident points themselves).
    void FollowSeams(MovedPoints& moved, const QVector<int>& points);

    QSharedPointer<Document> m_document;
    PointEditorPreview* m_preview = nullptr;
    QVector<Model> m_modelsAtOpen;
    QVector<PointEditorMeshState> m_records;
    int m_current = 0;
    QVector<PointEditorMeshState> m_recordsSnapshot;
    QCursor m_pointCursor;
    QCursor m_zoomInCursor;
    QCursor m_zoomOutCursor;
    TemplateCmdStack* m_commands = nullptr;
    QString m_backgroundImageName;
    QRectF m_backgroundImageRect;
    int m_backgroundImageOpacity = 100;
    ImagePositioner* m_imageDialog = nullptr;
    QVector<PointEditorSelectionSet> m_selectionSets;
    /// Identifiers of the models the editor added to the document; Cancel takes them out again.
    QVector<int> m_addedModels;
    /// Save or Cancel is closing the dock: the close asks nothing.
    bool m_finishing = false;
    int m_savedToolMode = 0;
    /// The curve snapshot: the vertex list of record m_curveRecord when the curve mode began.
    QVector<QVector3D> m_curveBase;
    AABoundingBox m_curveBox;
    CurveBend::Coincidence m_curveCoincidence;
    int m_curveRecord = -1;
    bool m_curveSwap = false;
    /// The drawing tools' hand-back: the view's tool mode and cursor before one was switched on.
    QCursor m_savedCursor;
    /// The present extrusion: the mesh and selection it started from, and whether a step is applied.
    Mesh m_extrusionBase;
    QVector<int> m_extrusionSelection;
    bool m_extrusionApplied = false;
    /// The physics mode: its net (absent outside the mode), each vertex's net point, the welded
    /// mesh and the trees the points stop at.
    std::unique_ptr<PointEditorPhysicsNet> m_physicsNet;
    QMap<int, int> m_vertexToNet;
    Mesh m_physicalMesh;
    std::unique_ptr<PhysicsCollisions> m_collisions;
    bool m_refitPending = false;
    /// The seam copies of the selection a drag started with, and that selection.
    QVector<PointEditorOps::SeamCopy> m_seamCopies;
    QVector<int> m_seamPoints;
};

} // namespace ka
