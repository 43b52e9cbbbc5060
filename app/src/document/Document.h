#pragma once

#include "document/DocumentMetaData.h"
#include "document/IndexedTextureCoord.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "model/core/Exception.h"
#include "model/core/Serialise.h"
#include "scene/AmbientOcclusion.h"
#include "scene/Background.h"
#include "scene/Environment.h"
#include "scene/FloorReflections.h"
#include "scene/ShadowMap.h"
#include "scene/ShelfData.h"
#include "scene/TimeLine.h"
#include "scene/TimeLineElement.h"
#include "scene/TimeLineFrame.h"
#include "scene/TimeLineFrameSource.h"

#include <QByteArray>
#include <QLineF>
#include <QMap>
#include <QMatrix4x4>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>
#include <QVector3D>

#include <atomic>

namespace ka {

class ByteBuffer;
class EditorLabelPacket;
struct EditorPdfRecord;

/// Bits of the document's playback state, set by the animation dock and read by the views.
enum AnimPlaybackFlag : int {
    AnimPlay = 1,
    AnimRewind = 2,
    AnimFastForward = 4,
    AnimLoop = 8,
};
/// A set of AnimPlaybackFlag bits.
using AnimPlaybackFlags = int;

/// \brief The one open project: the placed models, the environment map, the background, the shelf
/// layouts, the camera, the animation time line, floor reflections, ambient occlusion, shadow
/// lights and a few display switches.
///
/// Every dock, editor, template and undo command changes the scene through the document's
/// operations, which change the records in place and tell the views and docks through the
/// document's signals. The main window and the commands share it through a QSharedPointer;
/// templates and previews build private ones. Objects are addressed by unique identifier: models
/// count theirs apart from the one counter of nodes, meshes, labels and layers, so a model and a
/// node may carry the same number, and the lookups say which wins.
///
/// Apart from the project load and save tasks, which fill or write it on a worker thread while the
/// main thread waits, the document lives on the GUI thread and holds no locks.
class Document : public QObject, public Serialise, public TimeLineFrameSource
{
    Q_OBJECT

public:
    /// Kinds reported by ObjectType and FindObject.
    enum ObjectKind : int {
        ModelObject = 0,
        NodeObject = 1,
        MeshObject = 2,
        LabelObject = 4,
        NoObject = 6,
    };
    /// Bits of the evaluated frame's dirty mask.
    enum FrameDirty : int {
        FrameDirtyAll = 1,
        FrameDirtyCamera = 2,
    };
    /// Model flag bits that mark a shelf (set by the shelf code or made by the shelf template).
    static constexpr qint32 kShelfFlags = 0x0A;

    /// The camera as a project stored it, kept apart from the camera the user then moves.
    struct LoadedCamera
    {
        float yaw = 0.0f;
        float pitch = 0.0f;
        QVector3D position;
        QVector3D pivot;
        float fov = 30.0f;
    };

    /// A new project takes the author, environment, ambient occlusion and display quality from
    /// the user's settings; with applyDefaultBackground also the default background.
    explicit Document(bool applyDefaultBackground);
    /// The same with the given environment in place of the user's default map (for programs that
    /// have no maps, such as the build's template writer).
    Document(bool applyDefaultBackground, const Environment& startEnvironment);
    ~Document() override;

    /// The project record (keys "meta", "models", "environment", ...). Read brings older files up
    /// to date and emits nothing.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    // Project files and 3D files. Each runs on a worker thread while the main window waits, reports
    // its texts to progress and throws ka::Exception with the user's message on failure.
    /// Reads a project (or, with allowVariants, a template variant) into this document and emits
    /// modified(false), or imports another 3D file as one new model and emits modified(true).
    /// Returns messages for the user (none so far).
    QStringList Load(const QString& path, bool allowVariants, Progress& progress = DefaultProgress());
    /// Writes the project through a temporary file that replaces path; without artwork the labels
    /// leave their artwork out. Emits modified(false) once written.
    void Save(const QString& path, bool withArtwork, int version, Progress& progress = DefaultProgress());
    void LoadProject(const QString& path, Progress& progress = DefaultProgress());
    void Load3DFile(const QString& path, Progress& progress = DefaultProgress());
    /// A load or save task is filling or writing the document; edits must wait.
    bool IsBusy() const { return m_busy.load(); }
    /// The suffix is the project extension (or "var" with allowVariants), in any case.
    static bool IsProjectFile(const QString& path, bool allowVariants);
    /// The open dialog's filters, projects first.
    static QStringList ImportFilters();
    static QStringList VariantFilters();

    // Identifier lookups. Each walks the models in order and, inside a model, its nodes, meshes
    // and labels in order; the first match wins. Null when nothing matches.
    Model* ModelById(uint id);
    const Model* ModelById(uint id) const;
    Node* NodeById(uint id);
    const Node* NodeById(uint id) const;
    Mesh* MeshById(uint id);
    const Mesh* MeshById(uint id) const;
    Label* LabelById(uint id);
    const Label* LabelById(uint id) const;
    Layer* LayerById(uint id);
    const Layer* LayerById(uint id) const;

    // Positions; each output is -1 unless something matches.
    void ModelIndexById(uint id, int* modelIndex) const;
    /// A model's own identifier gives the model and its root node.
    void NodeIndexById(uint id, int* nodeIndex, int* modelIndex) const override;
    void MeshIndexById(uint id, int* meshIndex, int* modelIndex) const;
    void LabelIndexById(uint id, int* labelIndex, int* modelIndex) const;
    /// The first node of the model whose mesh list holds the mesh index; nodeIndex is left as it
    /// is when there is none or the model index is outside the models.
    void FindMeshNode(int modelIndex, int meshIndex, int* nodeIndex) const;

    /// The kind of the first model's object with that identifier (model before node before mesh
    /// before label); NoObject when none.
    int ObjectType(uint id) const;
    /// As ObjectType but a model's own identifier wins at once and otherwise the last model with
    /// a match decides. Writes nothing when nothing matches: callers preset NoObject and -1.
    void FindObject(uint id, int* kind, int* modelIndex, int* subIndex) const;
    /// The first model that is, or has a node or mesh with, that identifier; -1 and 0 when none.
    void FindOwningModel(uint id, int* modelIndex, uint* modelId) const;

    /// Appends, in pre-order, the node's identifier, its meshes' identifiers and the same for each
    /// child.
    void CollectNodeIds(int modelIndex, int nodeIndex, QVector<uint>& ids) const;
    /// Everything below a model (its node tree, then its labels) or a node; a mesh, a label or a
    /// model without nodes and labels gives only itself; an unknown identifier nothing.
    QVector<uint> IdsBelow(uint id) const;

    const QVector<uint>& Selection() const { return selection; }
    const QVector<uint>& SelectionBelow() const { return selectionBelow; }
    /// Stores both lists as given and emits selectionChanged, unless both equal what is stored.
    void SetSelection(const QVector<uint>& first, const QVector<uint>& second);

    // Operations by identifier. None throws; an identifier nothing has changes nothing.
    /// Renames a model, or the first node and the first mesh with the identifier in each model
    /// (a node with exactly one mesh hands its name on to that mesh); emits timeLineNameChanged.
    void RenameObject(uint id, const QString& name);
    QString ObjectName(uint id) const;
    void NotifyModelChanged();

    /// Erases the model, handing back a copy, its position and its key frames; the key frames of
    /// modelId leave the time line even when no model has that identifier. A shelf model's records
    /// leave with it: shelves, when given, receives the whole record list as it was.
    void TakeModel(uint modelId, Model& removed, int* index, QVector<TimeLineElement>* keyFrames,
                   QVector<ShelfData>* shelves = nullptr);
    /// Puts a taken model back at index (at the end when the list has become shorter) with its
    /// key frames and, for a shelf model, the record list its removal handed back; emits only
    /// updateView (and updateShelfData when records come back).
    void ReinsertModel(Model& model, int* index, const QVector<TimeLineElement>& keyFrames,
                       const QVector<ShelfData>* shelves = nullptr);
    /// Unlinks every node with the identifier: a root leaves its model rootless, another node
    /// leaves its parent's child list and is marked deleted. wasRoot tells the two apart, so a
    /// node missing from its parent's list (childPosition -1) never comes back as a root.
    void DetachNode(uint nodeId, int* childPosition, bool* wasRoot, QVector<TimeLineElement>* keyFrames);
    void ReattachNode(uint nodeId, const int* childPosition, bool wasRoot, const QVector<TimeLineElement>& keyFrames);
    /// Takes the mesh out of every node of its model that uses it, handing back each node and
    /// the position the mesh had in its list, and marks it deleted; the mesh keeps its place in
    /// the model's list. The nodes stay, and so do their key frames.
    void TakeMesh(uint meshId, QVector<uint>* nodeIds, QVector<int>* positions);
    void ReattachMesh(uint meshId, const QVector<uint>& nodeIds, const QVector<int>& positions);
    /// Appends a copy with fresh identifiers of the model that has, or whose root node has, the
    /// identifier, named with " - Copy" and moved by offset; shelf records come along.
    void DuplicateModel(const QVector3D& offset, uint id, int* newIndex);

    /// Hinge and fold key frames name the first node of the model they animate; older files named
    /// the model or another of its nodes.
    void UpgradeKeyFrameNodeIds();

    // The model list. None of these pushes an undo command.
    /// What the flexible-model command keeps between its redo and its undo.
    struct FlexibleState
    {
        uint modelId = 0;
        float interpolation = 0.0f;
        QVector<Mesh> meshes;
        QVector<Mesh> animMeshes;
    };
    /// Appends a copy and writes its position; announces shelves and cartons.
    void AddModel(const Model& model, int* index);
    /// Throws ka::Exception for an index beyond the list.
    void RemoveModel(uint index);
    /// insertIndex -1 replaces the model at modelIndex, otherwise the copy goes before insertIndex.
    void ReplaceModel(const Model& model, int modelIndex, int insertIndex);
    /// Takes one mesh out of the model (the whole model when it is its only mesh, reporting the
    /// model's index); a node goes with it only when left without meshes and children. backup
    /// receives the model as it was. Throws ka::Exception for positions beyond the lists.
    void RemoveMesh(int modelIndex, int meshIndex, Model& backup, int* removedModelIndex);
    /// Computes, without touching the document, the merge of the selected meshes (parallel lists,
    /// the first entry the target) for the merge command: before and after hold the changed
    /// models at their own positions, changed their indices, removed the models left empty.
    /// Meshes from other models come along with a copy of their material, node and label; only
    /// the mesh leaves its model, its node only when left without meshes and children.
    void MergeMeshSelection(const QVector<int>& modelIndices, const QVector<int>& meshIndices, QVector<Model>& after,
                            QVector<Model>& before, QVector<int>& changed, QVector<int>& removed) const;
    /// The first node whose mesh list holds the mesh; nodeIndex is left alone when none does.
    void FindNodeOfMesh(int modelIndex, int meshIndex, int* nodeIndex) const;
    /// Redo: moves the mesh out of the last node holding it into a new sibling node, writing
    /// that node's position, the mesh's former position in it and the new node's identifier.
    /// Undo: removes the node with splitNodeId and puts the mesh back.
    /// With kept, undo hands the removed node back there, and a redo whose splitNodeId names that
    /// node puts it back itself, so the split node keeps its identifier through undo and redo.
    void MakeMeshUnique(uint meshId, int* nodeIndex, int* meshPosition, uint* splitNodeId, bool undo,
                        Node* kept = nullptr);
    /// The node's special-effect modifier (its first one); null when there is none.
    const NodeModifier* NodeModifierOf(uint modelId, uint nodeId) const;
    void ResetModelTransform(uint modelId);
    /// Bakes the node transformations and moves the geometry so that its box is centred.
    void CentreModel(uint modelId);
    void FitToScreen();
    /// Hands the former interpolation back through oldValue when it is given.
    void SetFlexiInterpolation(uint modelId, float value, float* oldValue);
    /// Bakes the blend of a flexible model into its meshes and makes it a standard one.
    void FlexiModelToStandardModel(int modelIndex, FlexibleState* saved);
    void RestoreFlexiModel(const FlexibleState& saved);
    float CameraFov() const { return cameraFov; }
    static QStringList SaveFilters();

    // Nodes and materials. The transform setters take a model's identifier (its root node) or a
    // node's; a carton reports its root node's identifier in nodeMatrixChanged.
    /// What a transform reset or bake changed in one node, for its undo.
    struct NodeTransformRecord
    {
        QMatrix4x4 origTransformation;
        QMatrix4x4 transformation;
        QVector3D translation;
        QVector3D rotation;
        QVector3D scaling;
        int modelIndex = -1;
        int nodeIndex = -1;
    };
    /// Stores the node's special-effect modifier when it differs; false when the model or node
    /// is missing. The modifier's assignment keeps the fields of the other kinds the node had;
    /// everyField replaces those too (an undo step putting back a modifier as it was).
    bool SetNodeModifier(uint modelId, uint nodeId, const NodeModifier& modifier, bool everyField = false);
    void SetNodeTranslation(uint id, float x, float y, float z);
    void SetNodeRotation(uint id, float x, float y, float z, const QVector3D& offset, bool rebuildAgain);
    void SetNodeScaling(uint id, float x, float y, float z);
    /// The node's start placement carried about the point offset away from its centre by the turn
    /// from the start rotation to the given one (Model::TurnNodeAbout).
    void TurnNodeAbout(uint id, const QVector3D& startTranslation, const QVector3D& startRotation,
                       const QVector3D& rotation, const QVector3D& offset);
    /// Puts back a node's translation, rotation and transformation as recorded.
    void RestoreNodePlacement(uint id, const QVector3D& translation, const QVector3D& rotation,
                              const QMatrix4x4& transformation);
    /// Undo puts the records back. Otherwise the node (allModels: every node of every model)
    /// not at rest is recorded and gets back its original transformation.
    void ResetNodeTransforms(uint id, QVector<NodeTransformRecord>& records, bool undo, bool allModels);
    /// As the reset, but the current transformation becomes the original one.
    void BakeNodeTransforms(uint id, QVector<NodeTransformRecord>& records, bool undo, bool allModels);
    void SetMaterial(int modelIndex, int materialIndex, const Material& material);
    /// Gives the mesh the material; a mesh carrying base artwork announces its label.
    void SetMeshMaterial(int modelIndex, int meshIndex, const Material& material);
    /// What a model's materials were before a material change, for its undo.
    struct MaterialState
    {
        QVector<Material> materials;
        /// The material index of each mesh, in mesh order.
        QVector<quint32> meshMaterials;
    };
    MaterialState MaterialStateOf(int modelIndex) const;
    /// Puts the model's material list and its meshes' material indices back as they were, with
    /// the signals SetMeshMaterial gives for the mesh.
    void RestoreMeshMaterials(int modelIndex, int meshIndex, const MaterialState& state);
    void AddMaterial(int modelIndex, const Material& material);
    void RemoveMaterial(int modelIndex, int materialIndex);
    /// Null for positions outside the lists.
    const Material* GetMaterial(int modelIndex, int materialIndex) const;
    void NotifyMaterialChanged(int modelIndex, int materialIndex, uint labelId);
    /// A channel of one of a model's materials.
    struct MaterialChannelKey
    {
        int materialIndex = -1;
        int channel = 0;
    };
    /// Loads the image file into that channel.
    void LoadMaterialImage(int modelIndex, const MaterialChannelKey& key, const QString& file);

    // Visibility (flags bit 0 hides a model); each emits updateView and modelVisibilityChanged.
    void HideModel(uint modelId);
    void ShowModel(uint modelId);
    void ShowAllModels();
    // Lookups.
    /// Model identifiers become their root node's; nodes that move with an ancestor in the list
    /// (their parent or their model's root) and identifiers of anything else are dropped.
    void PruneNodeSelection(QVector<uint>& ids) const;
    /// How many models own one of the identifiers as their own or a node's.
    int CountModelsOf(const QVector<uint>& ids) const;
    bool IsModelOrRootNode(uint id) const;
    QStringList LabelNamesLowerCase() const;
    int LabelCount(uint modelId) const;
    void MeshIdsUsingMaterial(int modelIndex, int materialIndex, QVector<uint>& ids) const;
    /// The first node holding the mesh; nodeId stays as it is when none does.
    void FindNodeIdOfMesh(int modelIndex, int meshIndex, uint& nodeId) const;
    /// Turns the model's labels into meshes, one node per mesh; saved receives the model first.
    void ConvertLabelsToMeshes(int modelIndex, Model& saved);
    void RestoreConvertedModel(int modelIndex, const Model& saved);
    void ModifyLabelFlags(int modelIndex, int labelIndex, uint mask, bool set);
    /// Forgets the PDF editor's bytes of one side of the label (front, else back); no signal.
    void ClearLabelArtworkFile(uint labelId, bool front);
    /// Appends the mesh unless the model already has one with its identifier.
    void AddMeshToModel(uint modelId, const Mesh& mesh);
    /// The inverse of AddMeshToModel: erases the model's last mesh when it has the identifier and
    /// no node carries it.
    void RemoveAddedMesh(uint modelId, uint meshId);
    void PurgeDeletedNodes(int modelIndex);

    // 3D exports (DocumentExport.cpp). Each works on copies and returns one of ExportCode.
    enum ExportCode : int {
        ExportDone = 0,
        ExportCancelledCode = 1,
        ExportNoModels = 2,
        ExportWriteFailed = 3,
    };
    /// The whole scene as one file: format 0 Collada (zipped when the suffix is "zae" in any case),
    /// 1 Wavefront OBJ. Labels become meshes (at labelTextureSize; -1 x -1 the preferences'),
    /// several models are merged under one root named after the file.
    int ExportScene(const QString& path, int format, const QIcon& icon, QSize labelTextureSize,
                    Progress& progress = DefaultProgress());
    /// The scene as STL, without labels, turned +90 degrees about X.
    int ExportStl(const QString& path, Progress& progress = DefaultProgress());
    /// The scene prepared for a 3D printer as VRML 2.0 (suffix "wrl") or OBJ ("obj"), in any case;
    /// with exportMeshesAsFiles one file per mesh ("<base>_section<i>.<suffix>"); with createModel
    /// the prepared models are handed back through createdModels instead, for the caller to add
    /// as one undo step (AddModelsAsOneStep); the document itself is left as it is. An unknown
    /// suffix, or nothing left to write, is a failure.
    int Export3DPrint(const QString& path, const QIcon& icon, int bottleModel, int bottleMesh, int liquidModel,
                      float labelDepth, int liquidMesh, int labelStyle, bool bottleOptionsActive, bool removeInterior,
                      bool adjustFill, bool cutOpening, bool splitBottle, bool createModel, bool groupVrmlMeshes,
                      bool exportMeshesAsFiles, int textureSize, Progress& progress = DefaultProgress(),
                      QVector<Model>* createdModels = nullptr);

    // Label exchange with the artwork editors (DocumentLabelExchange.cpp). Every packet is built
    // and read with the editor version pair; the link calls these on the GUI thread.
    /// Appends a packet of the visible labels (FillLabelDataSet); true once written.
    bool WriteLabelDataSet(ByteBuffer& buffer, bool flag) const;
    /// One record per label whose visibility is not 0, then the texture size, flag, units and
    /// CMYK switch.
    void FillLabelDataSet(EditorLabelPacket& packet, bool flag) const;
    /// Rewinds the buffer and applies the packet in it; a packet that does not read whole changes
    /// nothing and reports that no artwork came.
    void UpdateArtworkFromEditor(ByteBuffer& buffer, const QString& editorName, int artSource, bool silent);
    /// Rewinds the buffer and reads the packet in it at the editor's version; a packet that does
    /// not read whole comes back with no records.
    EditorLabelPacket ReadEditorPacket(ByteBuffer& buffer) const;
    /// Layer artwork, editor files, spot colours, bend and PDF layout of each record's label; then
    /// a status text unless silent, allLabelMaterialsChanged and aISaveDataUpdated.
    void ApplyArtworkUpdate(const EditorLabelPacket& packet, const QString& editorName, int artSource, bool silent);
    /// Reads a packet from the buffer's position and adds its first record as a label on the
    /// selected nodes; returns the number of labels added (0 or 1), newLabelId the new label's
    /// identifier (0 when none).
    int AddLabelsFromEditor(ByteBuffer& buffer, uint* newLabelId, int artSource);
    /// Adds the label LabelFromEditor makes; 1 when added, 0 when the selection cannot carry it.
    int AddLabelFromEditor(const EditorLabelPacket& packet, uint* newLabelId);
    /// The model and faces a label from an editor goes on: the selected faces of one model; a
    /// selected pack or group gives the faces below it. Empty when there are faces, otherwise
    /// the reason for the user.
    QString EditorLabelTarget(int* modelIndex, QVector<uint>* validNodes) const;
    /// The label the packet's first record makes on the selection's faces, with a fresh identifier,
    /// not yet added; false with the reason (why may be null) when the selection cannot carry it.
    bool LabelFromEditor(const EditorLabelPacket& packet, Label* label, int* modelIndex, QString* why) const;
    void SetLabelPdfMetaData(uint labelId, const EditorPdfRecord& pdf);
    /// The distortion grid of the label's area (style 0 projected, 3 wrapped; others none), first x
    /// second points blended by scale; empty for an unknown label or an invalid grid size.
    void LabelDistortionGrid(uint labelId, uint first, uint second, const QRectF& area, int style, const float& scale,
                             QVector<QPointF>& points);
    /// Visibility 0 hidden, 1 shown, 2 and 3 shown by side; bySide keeps the side. Emits nothing.
    void SetLabelVisibility(int modelIndex, int labelIndex, bool visible, bool bySide);
    int VisibleLabelCount() const;

    // Primitives (DocumentPrimitives.cpp).
    /// Adds a box, ellipsoid, cylinder, plane, pyramid or flat carton outline (kinds 0 to 5) as a
    /// new model (modelIndex -1) or as one more mesh, node and material of the model at modelIndex.
    /// The divisions and sizes go to the shape's builder; outlinePath, the carton data file, is read
    /// for kind 5 only and throws ka::Exception when it cannot be read. A shape without vertices
    /// (an outline that gives no faces) or another kind adds nothing.
    void AddPrimitive(int modelIndex, int kind, int widthDivisions, int heightDivisions, int depthDivisions,
                      float width, float height, float depth, const QString& outlinePath);

    // Carton folds.
    /// Sets one fold of the carton: a curved carton is rebuilt (and its buffers reset), a folded
    /// one turns its nodes. An unknown model changes nothing; a model of another type makes the
    /// folding engine throw ka::CartonException.
    void SetFoldAngle(float angle, uint modelId, uint edgeId, bool centre);
    /// Rebuilds the curved cartons whose animated fold angles differ from those they were built
    /// with; nothing while the time line animates no fold.
    void RefoldCurvedCartons();
    /// Freezes the carton at the current frame's fold state into plain geometry.
    void ConvertCartonToMesh(int modelIndex);
    /// Puts a kept copy back over the model at modelIndex.
    void ReplaceModelAt(const Model& model, int modelIndex);
    /// While animating: keys the fold of edgeId on node nodeId (a curved carton's fold as a fold
    /// angle, a folded carton's hinge as a hinge angle) as an offset from its own angle.
    void RecordFoldAngleKeyFrame(float angle, uint modelId, uint nodeId, uint edgeId, TimeLineElement& previous,
                                 bool& replaced);

    /// The animation frame at the time line's current time, evaluated again first when a dirty
    /// bit asks for it (bit 0 everything, bit 1 the camera only).
    TimeLineFrame& CurrentFrame();

    // The camera. Each setter moves the stored camera so that the current frame shows the wanted
    // value, or, while camera changes are recorded, adds a camera key frame instead.
    /// Camera changes become key frames (the animate and camera edit switches are both on).
    bool RecordingCamera() const { return animationMode && cameraAnimation; }
    void SetCameraPitch(float pitch);
    void SetCameraYaw(float yaw);
    void SetCameraPosition(const QVector3D& position);
    void SetCameraPivot(const QVector3D& pivot);
    /// While recording, a camera key frame at the current time holding the offsets of the wanted
    /// camera from the stored one; otherwise nothing.
    void AddCameraKeyFrame(float yaw, float pitch, const QVector3D& position, const QVector3D& pivot);
    /// The viewing distance (clamped to 2..10000) as the current frame shows it.
    void SetCameraZoom(float zoom);
    float CameraZoom();
    /// Clamped to 1..179 degrees.
    void SetCameraFov(float fov);
    /// What the camera setters may change: the stored camera, the environment turned with it and
    /// the key frames recorded for it.
    struct CameraState
    {
        float yaw = 0.0f;
        float pitch = 0.0f;
        QVector3D position;
        QVector3D pivot;
        float environmentPitch = 0.0f;
        float environmentYaw = 0.0f;
        QVector<TimeLineElement> keyFrames;
    };
    CameraState CurrentCameraState() const;
    /// Puts back exactly what CurrentCameraState read, for an undo of a camera change.
    void RestoreCameraState(const CameraState& state);
    /// Puts back the whole key-frame list as an edit found it, for its undo.
    void RestoreTimeLineElements(const QVector<TimeLineElement>& elements);
    /// Centre of the object's box (a model or a node with its subtree) at the current frame;
    /// the origin for an unknown identifier.
    QVector3D NodeCentre(uint id);
    /// Centre of the box around the centres of the objects; the origin for none.
    QVector3D NodeCentres(const QVector<uint>& ids);
    /// Post-multiplies the node's (a model's root's) transformation by a translation; emits
    /// updateView even for an unknown identifier.
    void TranslateNode(uint id, const QVector3D& offset);
    void SelectAll();
    void UpdateViews();
    void NotifyUnitsUpdated();
    void DropMaterial(const QVector<uint>& first, const QVector<uint>& second, const QString& path);

    // Key-frame recording. Key frames hold offsets from the node's own values; cartons are keyed
    // through their root node. Nothing happens unless animationMode is on; previous receives the
    // overwritten key frame (replaced true) or the new one, for the caller's undo.
    void RecordTranslateKeyFrame(const QVector3D& translation, uint objectId, TimeLineElement& previous,
                                 bool& replaced);
    void RecordRotateKeyFrame(const QVector3D& rotation, uint objectId, TimeLineElement& previous, bool& replaced,
                              const QVector3D& rotationOffset);
    /// Identifier of the root node of the first model with that identifier; 0 when none.
    uint RootNodeIdOfModel(uint modelId) const;
    void AddTimeLineElement(const TimeLineElement& e);
    /// Removes the key frame of that type of the object at that time, handing back a copy.
    void RemoveKeyFrame(float time, uint objectId, int type, TimeLineElement& removed);
    /// Removes every key frame of the object (0: the camera), handing them back.
    void TakeAnimation(uint objectId, QVector<TimeLineElement>& removed);
    void SetPlaybackFlags(AnimPlaybackFlags flags);

    // Shelves: items are subtrees "Item<k>" below the shelf model's node "ShelfBaseZ14G".
    /// Merges the centred source (wrapped in a new root, labels optionally turned into meshes) into
    /// the model with targetId: under item itemIndex of a shelf, else under the target's root.
    /// previousModel and previousShelves receive what the undo restores.
    void InsertModelIntoModel(uint targetId, Model& source, Model& previousModel, QVector<ShelfData>& previousShelves,
                              uint* itemNodeId, int itemIndex, bool convertLabels, bool placeOnShelf);
    void RestoreModelAndShelfData(uint modelId, const Model& model, const QVector<ShelfData>& shelves);
    /// Removes the item's subtree with its meshes and the labels on it, and renumbers later items.
    void RemoveShelfItem(int nodeId, int modelIndex, int itemIndex, int itemCount);
    /// The item node of that number below the model's shelf base, made when missing; -1 without a base.
    static int ShelfItemNode(Model& model, int itemIndex);
    /// Rebuilds the copies of an item (numAcross x numDeep x numHigh places, the original first)
    /// below its "DupeNode"; emits updateView when copies were made.
    void DuplicateNodeGrid(float altRowXOffset, float altRowZOffset, float interItemSpacingX,
                           float interItemSpacingZ, uint id, int numAcross, int numDeep, int numHigh,
                           int altRowRotation);
    bool IsDuplicateNode(int modelIndex, int nodeIndex) const;
    int ShelfBaseNodeIndex(int modelIndex) const;
    void CollectIdsOutsideShelfBase(int modelIndex, int nodeIndex, QVector<int>& ids) const;
    /// The shelf without the items standing on it.
    AABoundingBox ShelfBounds(int modelIndex) const;
    bool AnyModelHasFlags() const;
    bool SelectShelfModel(uint id);
    void SelectShelfModels();
    void AnnounceFirstShelf();
    void RequestAddModelToShelf(const QString& path);
    /// The node's identifier and those of its ancestors up to the root.
    QVector<uint> NodeAncestorIds(int modelIndex, int nodeIndex) const;
    /// Brings shelves of the older layout (items below the root) to the current one.
    void UpgradeLegacyShelves();
    // Parts of the merge, on models outside the document.
    static void BakeFlexibleInterpolation(Model& model);
    static void SplitNodeMeshes(Model& model, int nodeIndex);
    static int FindOrAddMaterial(Model& model, const Material& material);
    static void AppendNodeTree(Model& target, const Model& source, int sourceNodeIndex, int parentNodeIndex,
                               int labelOffset, QHash<int, int>& idMap);
    static bool RemapLabelReferences(const QHash<int, int>& idMap, Label& label, const Model& model);

    // Scene settings. Each changes one record and emits the one signal the views and docks listen to.
    /// Stores the name and the whole record; always emits environmentChanged.
    void SetEnvironment(const QString& name, const Environment& newEnvironment);
    /// Pitch clamped to -180..180, yaw wrapped into 0..359.
    void SetEnvironmentRotation(float pitch, float yaw);
    void RotateEnvironment(float pitchChange, float yawChange);
    // A change of exactly 0 does nothing; otherwise the value grows by it and the new value is sent.
    void AdjustDiffuseBrightness(float change);
    void AdjustBrightness(float change);
    void AdjustContrast(float change);
    void AdjustSaturation(float change);
    void AdjustHue(float change);
    // The undo of those: the value from before, exactly (a change added and taken off again in
    // float is not always the value it started from), sent as the adjusters do unless unchanged.
    void RestoreDiffuseBrightness(float value);
    void RestoreBrightness(float value);
    void RestoreContrast(float value);
    void RestoreSaturation(float value);
    void RestoreHue(float value);
    void SetUseEnvironmentAsBackground(bool use);
    // Colour adjustments of the first label with the identifier; every call for an existing label
    // emits allLabelMaterialsChanged, a change of 0 included.
    void AdjustLabelBrightness(uint labelId, float change);
    void AdjustLabelContrast(uint labelId, float change);
    void AdjustLabelSaturation(uint labelId, float change);
    void AdjustLabelHue(uint labelId, float change);
    // Their undo: the value from before, exactly; as the adjusters, for an existing label only.
    void RestoreLabelBrightness(uint labelId, float value);
    void RestoreLabelContrast(uint labelId, float value);
    void RestoreLabelSaturation(uint labelId, float value);
    void RestoreLabelHue(uint labelId, float value);
    void NotifyAllLabelMaterialsChanged();
    /// Replaces material materialIndex of model modelIndex and emits baseMaterialChanged; indexes
    /// outside the lists change nothing.
    void SetModelMaterial(int modelIndex, int materialIndex, const Material& material);
    /// Stores the colours that differ and emits backgroundColourChanged once when any did.
    void SetBackgroundColours(const QColor& top, const QColor& bottom);
    void SetBackgroundTopColour(const QColor& colour);
    void SetBackgroundBottomColour(const QColor& colour);
    void SetBackgroundImage(const QImage& image);
    void SetForegroundImage(const QImage& image);
    /// Puts back a foreground picture and whether the background had one, for an undo.
    void RestoreForegroundImage(const QImage& image, bool hasForeground);
    /// Nothing when all three equal the stored ones.
    void SetBackgroundImageAlignment(int alignment, bool fitToScreen, bool locked);
    /// Emits even when the flag is unchanged.
    void SetBackgroundImageLocked(bool locked);
    // These assign and emit without comparing.
    void SetFloorReflections(const FloorReflections& reflections);
    void SetAmbientOcclusion(const AmbientOcclusion& occlusion);
    void SetShadowLights(const ShadowMap& map);
    void SetShadowLightsActive(bool active);

    // Labels (DocumentLabels.cpp). Labels are found by identifier over the models in order, the
    // first match winning; none of these pushes an undo command.
    /// A new label with a fresh identifier (a base-artwork label under a unique name, linked from
    /// its valid nodes); 0 without a signal for a bad model index.
    uint AddLabel(int modelIndex, const QString& name, const int& flags, const QVector<uint>& validNodes,
                  bool overlapRight, float width, float height, float gapJumpingDistance, float rearFlapSize,
                  int rearFlapType, float rearFlapOffset, float artworkHeightOffset, float templateWidth,
                  float templateHeight, float templateDepth, float longLapSize, const QVector<float>& horizGuides,
                  const QVector<float>& vertGuides, const QVector<float>& cartonGuides,
                  const QVector<float>& shrinkGuides);
    /// Stores the two art-direction values of the label with that identifier (the original and
    /// the new direction); an unknown identifier changes nothing.
    void SetLabelOrientation(uint labelId, int original, int current);
    /// Appends the record, keeping its identifier (a base-artwork label is renamed to a unique
    /// name, which label receives too); 0 for a bad model index.
    uint InsertLabel(int modelIndex, Label& label);
    /// Inserts the record at labelIndex (clamped into the list); later labels' base-artwork links
    /// follow them. linkedNodes, when given, names the nodes that show it as their base artwork;
    /// otherwise a base-artwork label is linked from its valid nodes.
    void InsertLabelAt(const Label& label, int labelIndex, int modelIndex, const QVector<uint>* linkedNodes = nullptr);
    /// Puts the record back over the label of the same identifier (artwork, layers, files, spot
    /// colours, layout), and tells the views; an unknown identifier changes nothing.
    void RestoreLabel(const Label& record);
    /// Emits labelRemoved even when nothing was removed.
    void RemoveLabel(uint labelId, int modelIndex);
    /// The identifiers of the nodes of the label's model that show it as their base artwork.
    QVector<uint> NodesShowingLabel(uint labelId) const;
    /// The label the node shows as its base artwork; 0 when none.
    uint LabelShownByNode(uint nodeId) const;
    /// Makes the nodes of the label's model that are named show it as their base artwork.
    void ShowLabelOnNodes(uint labelId, const QVector<uint>& nodeIds);
    /// The name, or the name followed by 1 to 999, that no label has in any case.
    QString UniqueLabelName(const QString& name) const;
    /// The name, or the name followed by 1 to 999, that no model has in any case.
    QString UniqueModelName(const QString& name) const;
    void ChangeLabel(uint labelId, const QString& name, float width, float height, const QVector<uint>& validNodes,
                     bool doubleSided, bool flag32, float gapJumpingDistance, bool overlapRight);
    /// Sets the size (of a bent label its unbent size, then bent again); always emits updateView.
    void SetLabelDimensions(uint labelId, float width, float height, float* oldWidth, float* oldHeight);
    /// Bends the label into a ring sector (bend -100..100, 0 straight again) with a cut-out mask
    /// made at the texture size; nudge widens it by a margin on every side.
    void SetLabelBend(uint labelId, int bend, int nudge, bool select, bool bendSignal, bool force);
    /// oldRotation, when given, receives the rotation it replaces.
    void SetLabelRotation(uint labelId, float rotation, float* oldRotation);
    void SetLabelHorizGuides(uint labelId, const QVector<float>& guides);
    void SetLabelCartonGuides(uint labelId, const QVector<float>& guides);
    void SetLabelShrinkGuides(uint labelId, const QVector<float>& guides);
    /// Puts the layer on top of the label's list.
    void AddLayer(uint labelId, const Layer& layer);
    /// Replaces one side's rasters of every layer with that identifier in the label.
    void SetLayerArtwork(uint labelId, uint layerId, const QVector<EditorArtworkRecord>& artwork, bool front);
    void SetLayerArtwork(uint labelId, uint layerId, const QVector<LayerArtwork>& artwork, bool front);
    void ClearLayerArtwork(uint layerId, bool front);
    /// The number of labels over all models.
    int LabelCount() const;

    // Layers and label appearance (DocumentLayers.cpp). Layers are addressed by identifier.
    /// A layer taken out of a label, with the index it had when it went and its cached images.
    using RemovedLayer = Label::TakenLayer;
    /// Inserts a copy at index of the first label with the identifier (nothing beyond the count).
    void InsertLayer(uint labelId, const Layer& layer, int index);
    /// Puts a removed layer back into the first label with the identifier as it went
    /// (Label::RestoreLayer).
    void RestoreLayer(uint labelId, const RemovedLayer& removed);
    /// Takes every layer with that name and type out of every label with the identifier,
    /// appending each, in the order they went, to removed.
    void RemoveLayer(uint labelId, const QString& name, int type, QVector<RemovedLayer>& removed);
    /// Takes the layer with that identifier out of the first label with labelId; false when none.
    bool RemoveLayerById(uint labelId, uint layerId, RemovedLayer* removed);
    /// Exchanges the six editable values with those of the first layer with the identifier.
    void ExchangeLayerData(uint layerId, QString& name, QString& spotMaskName, QColor& spotMaskColor,
                           Material& effectMaterial, uint& flags, float& effectOpacity);
    void SetLayerEffectMaterial(uint layerId, const Material& material);
    /// A material neither transparent nor two-sided when no layer has the identifier.
    Material LayerEffectMaterial(uint layerId) const;
    void LabelIdOfLayer(uint layerId, uint* labelId) const;
    /// Moves the layer one place towards the start or the end of its label's list; false when it
    /// is already there (or unknown).
    bool MoveLayer(uint layerId, bool towardsStart);
    /// Replaces (or merges into) the label's spot colours; effect layers whose spot colour is
    /// gone are removed and the user is told once, after the labels are whole again.
    void SetLabelSpotList(uint labelId, const QMap<QString, QColor>& spots, bool merge);
    QMap<QString, QColor> LabelSpotList(uint labelId) const;
    void SetLabelMaterial(uint labelId, const Material& material, Material& previous, bool front);
    /// Places the first label with the identifier; localUp, when given, is stored as the label's
    /// own up direction instead of worldUp carried into the node's space (undo puts back exactly
    /// the direction it read).
    void SetLabelOrigin(uint labelId, const Label::Origin& origin, const QVector3D& worldUp,
                        const QVector3D* localUp = nullptr);
    void SetLabelArtworkFile(float version, uint labelId, const QVector<unsigned char>& bytes, int side, int artSource);
    /// Mirrors the rear seal's type (flip) or back, for labels with a rear flap.
    void FlipRearSealDirection(uint labelId, bool flip);
    void SetLabelArtDirections(uint labelId, int origArtDirection, int newArtDirection);
    /// Takes the node's special-effect modifier away (the node had none before an edit gave it
    /// one); emits modifierChanged when there was one.
    void ClearNodeModifier(uint modelId, uint nodeId);

    // Flat development of turned-pack labels (DocumentLabelDevelopment.cpp).
    /// The flat outline of a label on a turned section (a ring sector; in disc mode, for a section
    /// that meets the axis, an oval about the apex, or the oval's sector for a cone): the label
    /// size, outline lines for the label editor, and the section mesh's texture coordinates
    /// rewritten to match. flip says the section narrows towards its end (in disc mode: ends on
    /// the axis, and the disc is seen from the other side).
    void ConicalLabelOutline(float w1, float w2, float h, int modelIndex, int meshIndex, float& width, float& height,
                             bool disc, bool flip, QVector<QLineF>& lines, const QVector<QPointF>& profile);
    /// Development of a frustum with end diameters a and b and height h; false for a cylinder.
    static bool ConeDevelopmentFromLines(float a, float b, float h, float* innerRadius, float* outerRadius,
                                         float* angle, float* chord, float* offset);
    /// A circular arc of |radius| through the chord's ends, its centre on the side the sign gives.
    static void ArcPath(float radius, QPainterPath& path, bool reverse, const QLineF& chord);

    // Replacing meshes and models (DocumentReplacement.cpp). None emits modified.
    /// The label values a regenerated template model's first label is laid out with.
    struct LabelValues
    {
        QString name;
        int flags = 0;
        QVector<int> validNodes;
        bool overlapRight = true;
        int rearFlapType = 0;
        float width = 0.0f;
        float height = 0.0f;
        float gapJumpingDistance = 0.0f;
        float rearFlapSize = 0.0f;
        float rearFlapOffset = 0.0f;
        float artworkHeightOffset = 0.0f;
        float templateWidth = 0.0f;
        float templateHeight = 0.0f;
        float templateDepth = 0.0f;
        float longLapSize = 0.0f;
        QVector<float> horizGuides;
        QVector<float> vertGuides;
        QVector<float> cartonGuides;
        QVector<float> shrinkGuides;
    };
    /// Copies the source's geometry channels into the mesh, which keeps its name, identifier,
    /// material and flags.
    void OverwriteMesh(int modelIndex, int meshIndex, const Mesh& source);
    /// Puts models[i] in place for each changed index; without reinsert the removed indices are
    /// then erased from the highest down, with reinsert a changed index that is also a removed one
    /// is inserted there again.
    void ApplyModelChanges(const QVector<Model>& models, const QVector<int>& changed, const QVector<int>& removed,
                           bool reinsert);
    void SetModels(const QVector<Model>& models);
    /// Nothing for an index beyond the list.
    void SetModel(const Model& model, int modelIndex);
    /// Puts a regenerated model in place keeping the old model's labels and materials; the first
    /// label is laid out again with the values. Nothing beyond the list or without a label.
    void ReplaceModelAndLabel(int modelIndex, const Model& model, const LabelValues& values);

    // Node, mesh and texture-coordinate edits by index (DocumentMeshEdits.cpp). Signals only
    // where named.
    void AddNode(int modelIndex, const Node& node);
    /// Erases the node; references to later nodes move down with them.
    void RemoveNode(int modelIndex, int nodeIndex);
    void AddChildNode(int modelIndex, int nodeIndex, int childIndex);
    /// Takes the last occurrence of childIndex out of the node's children.
    void RemoveChildNode(int modelIndex, int nodeIndex, int childIndex);
    /// The model and the first mesh of the model's root or of the node with the identifier.
    void FirstMeshOfObject(uint id, int* modelIndex, int* meshIndex) const;
    /// Replaces the whole mesh (identifier included); emits the buffer signals. With rebuildTrees,
    /// the model's mesh trees are rebuilt unless the positions and faces are the old ones (an edit
    /// of normals, colours or coordinates keeps them).
    void SetMesh(int modelIndex, int meshIndex, const Mesh& mesh, bool rebuildTrees);
    void SetMeshTextureCoords(int modelIndex, int meshIndex, const QVector<QVector3D>& coords, int channel,
                              bool resetBuffers);
    /// Writes single coordinates; vertex indices outside the channel are skipped.
    void MoveTextureCoords(int modelIndex, int meshIndex, const QVector<IndexedTextureCoord>& coords, int channel,
                           bool resetBuffers);
    /// Lines in fractions of the label become its carton guides, centred on the label.
    void SetLabelCartonGuideLines(int modelIndex, int labelIndex, const QVector<QLineF>& lines);
    void SetEditableData(int modelIndex, int type, const QByteArray& data);
    /// Keeps the blended shape of a flexible model as its geometry and makes it standard.
    void BakeFlexibleModel(int modelIndex);
    /// Stores a mesh edited without its second shape; the model becomes standard.
    void SetStandardMesh(int modelIndex, int meshIndex, const Mesh& mesh);

    // Interiors, fills and shelf scaling (DocumentInteriors.cpp).
    /// Merges the interior into the container mesh, first giving an earlier interior's mesh its
    /// plain copy back.
    void ApplyInterior(int modelIndex, int meshIndex, const Mesh& interior, int previousIndex,
                       const Mesh& previousMesh);
    /// Adds the fill mesh with its material under a node "Fill" beside the container's node.
    void AddFill(int modelIndex, int meshIndex, const Mesh& fill, const Material& material);
    void RestoreModel(int modelIndex, const Model& saved);
    /// Scales the shelf mesh about its centre; a depth-only change moves the price labels too.
    void ScaleShelfMesh(int modelIndex, int nodeIndex, const QVector3D& scale);

    // The model as a shelf (DocumentShelfModel.cpp).
    /// Makes the node (the root when nodeId is modelId) a shelf with a base found in its geometry,
    /// or removes every shelf base of the model; models made by the shelf template are left alone.
    void SetModelAsShelf(uint modelId, bool asShelf, uint nodeId);
    /// Moves a shelf base node by (x, y, z); always emits updateView.
    void MoveShelfBase(int modelIndex, int nodeIndex, float x, float y, float z);

    // Texture coordinates over the joint box of selected nodes (DocumentMapping.cpp); the lists
    // are parallel (model index, node index) and nothing happens when their lengths differ.
    void ApplyCylindricalMapping(const QVector<int>& modelIndexes, const QVector<int>& nodeIndexes, int degrees);
    void ApplyFrontPlanarMapping(const QVector<int>& modelIndexes, const QVector<int>& nodeIndexes);
    void ApplyBoxMapping(const QVector<int>& modelIndexes, const QVector<int>& nodeIndexes);
    /// gap in millimetres between the two halves, at the box's height.
    void ApplyFrontBackPlanarMapping(float gap, const QVector<int>& modelIndexes, const QVector<int>& nodeIndexes);
    /// The artwork size proposed for the selection at the current frame: the apparent
    /// circumference by the height.
    void SelectionArtworkSize(const QVector<int>& modelIndexes, const QVector<int>& nodeIndexes, float* width,
                              float* height);

    /// The frame dirty mask (FrameDirty bits).
    int FrameDirtyBits() const { return m_frameDirty; }

    // What the frame evaluation reads of the document.
    const TimeLine& AnimationTimeLine() const override { return timeLine; }
    TimeLineFrame::CameraDesc BaseCamera() const override;
    const Model& ModelAt(int modelIndex) const override { return models[modelIndex]; }
    QMatrix4x4 ComposeNodeTransform(int modelIndex, int nodeIndex, const QVector3D& translation,
                                    const QVector3D& rotation, const QVector3D& scaling,
                                    const QVector3D& rotationOffset) const override;
    QMatrix4x4 HingeMatrix(int modelIndex, int nodeId, float angle) const override;

    // Members, in the order of the project record. Views and docks read them directly; edits go
    // through the operations, which notify.
    DocumentMetaData metadata;
    /// The placed models, in display order.
    QVector<Model> models;
    /// Every identifier below the selected objects, so views need not walk the trees.
    QVector<uint> selectionBelow;
    /// The selected objects as the user picked them.
    QVector<uint> selection;
    /// One layout record per shelf model.
    QVector<ShelfData> shelfData;
    Background background;
    Environment environment;
    /// The map file the environment came from.
    QString environmentName;
    bool useEnvironmentAsBackground = false;
    FloorReflections floorReflections;
    AmbientOcclusion ambientOcclusion;
    bool shadowLightsActive = false;
    ShadowMap shadowLights;
    /// Degrees.
    float cameraYaw = 0.0f;
    float cameraPitch = 0.0f;
    /// Its z is the viewing distance.
    QVector3D cameraPosition;
    QVector3D cameraPivot;
    /// Vertical field of view, degrees.
    float cameraFov = 30.0f;
    TimeLine timeLine;
    /// The animation dock's record switch; with it, transform and fold edits become key frames.
    bool animationMode = false;
    /// Together with animationMode, camera changes become key frames.
    bool cameraAnimation = false;
    AnimPlaybackFlags playbackFlags = 0;

    /// Version of the connected artwork-editor plug-in; every label packet is built with it.
    uint editorVersionMajor = 5;
    uint editorVersionMinor = 0;
    LoadedCamera loadedCamera;
    /// Texture size in pixels of the display-quality choice.
    int displayQuality = 1024;
    /// Imported STL files get smoothed normals.
    bool smoothStl = true;
    bool handleCMYK0WhiteAsTransparent = false;
    bool hideRearFacingRTElements = false;
    /// Turning the camera turns the environment with it.
    bool lockLightingToRotation = false;

Q_SIGNALS:
    // Project and models.
    void modified(bool);
    void modelAdd(int index);
    void modelRemove(int index);
    void modelChanged();
    // Selection and views.
    void selectionChanged(const QVector<uint>&, const QVector<uint>&);
    void updateView();
    void updateFitToScreen();
    void externalSelectionUpdate();
    // Labels.
    void labelChanged(uint);
    void labelAdded(uint);
    void labelRemoved(uint);
    void labelMoved(uint);
    // Nodes and meshes.
    void modifierChanged(uint, uint);
    void nodeMatrixChanged(uint);
    void meshChanged(uint);
    // Environment and lighting.
    void environmentChanged();
    void lightingChanged();
    void diffuseBrightnessChanged(float);
    void brightnessChanged(float);
    void contrastChanged(float);
    void saturationChanged(float);
    void hueChanged(float);
    void environmentRotated();
    void interactiveEnvironmentRotated();
    void newEnvironmentAdded(const QString&, bool);
    void interactiveEnvironmentChanged();
    // Background.
    void backgroundColourChanged();
    void useEnvironmentChanged();
    void backgroundImageChanged();
    void backgroundImageAlignmentChanged();
    // Scene effects.
    void floorReflectionsChanged();
    void ambientOcclusionChanged();
    void shadowLightsChanged();
    // Materials.
    void baseMaterialChanged(int modelIndex, int materialIndex);
    void labelMaterialChanged(uint labelID);
    void allLabelMaterialsChanged();
    // Label geometry and artwork.
    void rebuildLabels();
    void labelSizeChanged(uint, float, float);
    void labelBendChanged(uint, float);
    void labelRotationChanged(uint, float);
    void doubleSidedChanged(uint);
    void artworkChanged(uint, uint);
    // Status texts, with a time-out in milliseconds.
    void updateStatus(const QString&, int);
    // Layers.
    void layerAdded(uint, uint);
    void layerRemoved(uint, uint);
    void layerChanged(uint, uint);
    void layerUpdate();
    void aISaveDataUpdated();
    // Shelves.
    void shelfAdded(uint, uint);
    void shelfRemoved();
    // Cartons.
    void cartonAdded(uint);
    void cartonRemoved();
    void cartonFoldAngleChanged(uint, uint, float);
    // Shelf contents.
    void addModelToShelf(const QString&);
    void updateShelfData();
    void updateShelfDuplication(uint);
    void shelfModelDataChanged(uint);
    // Drops and lists.
    void materialDrop(const QVector<uint>&, const QVector<uint>&, const QString&);
    void refreshMatList();
    void modelDrop(const QString&);
    /// A PDF file dropped on a face of the view or a row of the object list, which is selected
    /// now: the main window makes it a label there.
    void artworkDrop(const QString& path);
    // Key-frame requests.
    void addTranslateKeyFrame(uint, float, float, float);
    void addRotateKeyFrame(uint, float, float, float);
    void updateControls(uint, float);
    // Units and buffers.
    void unitsUpdated();
    void resetVBOs(const QVector<uint>&);
    void resetIBOs(const QVector<uint>&);
    void reselectTransform();
    void bendChanged();
    void modelVisibilityChanged();
    // Time line.
    void timeLineElementAdded();
    void timeLineElementRemoved();
    void timeLineElementTimeChanged(int, float);
    void timeLineElementContentsChanged();
    void timeLineTimeChanged(float);
    void timeLineUpdate();
    void playbackFlagsChanged(AnimPlaybackFlags);
    void timeLineNameChanged();
    void externalFoldAngleChanged();
    void transformChanged();
    // Duplication and libraries.
    void duplicateModelsAndLabels(const QVector<uint>&);
    void duplicateSaveFinished();
    void updateModelLibrary();
    void updateMaterialLibrary();
    // Artwork editor link.
    void aiConnectionStatus(int);
    void artworkVisibilityChanged();
    void artworkSaveFinished();
    void artworkVisibilityFinished();
    // Camera and cartons.
    void cameraSettingsChanged();
    void convertCartonToMesh(int);
    void newDocumentCreated();
    void flexibilityChanged();
    void envRotationChanged();
    // Label copy and paste.
    void copyPasteLabel(uint);
    void copyPasteLabelSaveFinished();
    // Hand-offs to editors.
    void editUVs(int, int, int, int);
    void finishedEditingUVs();
    void editPoints(const QVector<int>&, const QVector<int>&);
    void finishedEditingPoints();
    void setSelectedPointMesh(int modelIndex, int meshIndex);
    void setSelectedPointIndexes(const QVector<int>& selectedIndexes, const QVector<int>& selectedTriIndexes);
    void clearSelectedPoints();
    void editTemplateFromData(int);
    // Ray tracing.
    void hideRearFacingRTElementsChanged(bool);

private Q_SLOTS:
    // Re-emit the time line's signals; each marks the whole frame for evaluation.
    void TimeLineElementAdded();
    void TimeLineElementRemoved();
    void TimeLineElementTimeChanged(int index, float previousTime);
    void TimeLineElementContentsChanged();
    void TimeLineTimeChanged(float time);

private:
    Q_DISABLE_COPY(Document)

    void ApplyDefaultBackground();
    void TakeDefaultMapImages();
    /// The refusal of a file whose project record holds none of the keys Read looks for.
    static Exception NoProjectKeys();
    /// After a geometry edit of one model: its mesh trees rebuilt, then ModelBuffersChanged.
    void ModelGeometryChanged(Model& model);
    /// resetVBOs, resetIBOs, modelChanged and updateView for the model.
    void ModelBuffersChanged(const Model& model);
    /// CollectNodeIds, leaving out the subtrees of nodes named skippedName (none when empty).
    void AppendSubtreeIds(int modelIndex, int nodeIndex, const QString& skippedName, QVector<uint>& ids) const;
    void RestoreKeyFrames(const QVector<TimeLineElement>& keyFrames);
    /// The model and node an identifier names for key framing: a model's identifier its root, a
    /// carton always its root node. False when nothing (or no root) matches.
    bool KeyFramedNode(uint objectId, int* modelIndex, int* nodeIndex) const;
    void RecordNodeKeyFrame(uint objectId, bool translation, const QVector3D& value, const QVector3D& rotationOffset,
                            TimeLineElement& previous, bool& replaced);
    /// The model and node a transform setter's identifier names, and the identifier it reports.
    bool TransformedNode(uint id, int* modelIndex, int* nodeIndex, uint* reportedId) const;
    // Applies a transformation step to the node at the current frame and reports the change.
    template <typename Step> void TransformNodeAtCurrentFrame(uint id, const Step& step);
    void ChangeNodeTransforms(uint id, QVector<NodeTransformRecord>& records, bool undo, bool allModels, bool bake);
    /// The signals of a material change of a mesh at valid positions.
    void NotifyMeshMaterialChanged(int modelIndex, int meshIndex);
    /// Turns the environment with the camera when lighting is locked to rotation.
    void TurnLockedEnvironment(float pitchChange, float yawChange);

    /// The scene as the time line shows it at its current time; evaluated again when a dirty
    /// bit asks for it.
    TimeLineFrame m_frame;
    int m_frameDirty = FrameDirtyAll | FrameDirtyCamera;
    /// Set by Load and Save for their whole run (on the worker thread), read by the commands.
    std::atomic<bool> m_busy{false};
};

} // namespace ka
