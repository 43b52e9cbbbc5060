#pragma once

#include "geometry/primitives/AABoundingBox.h"
#include "gl/Viewport.h"
#include "model/Label.h"
#include "model/Material.h"
#include "model/NodeModifier.h"

#include <QByteArray>
#include <QHash>
#include <QColor>
#include <QMap>
#include <QMultiHash>
#include <QSize>
#include <QImage>
#include <QPair>
#include <QGenericMatrix>
#include <QMatrix4x4>
#include <QSet>
#include <QVector2D>
#include <QVector4D>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

#include <memory>
#include <vector>

namespace ka {

class FrameBuffer;
class GLQuery;
class IndexBuffer;
class Mesh;
class Model;
class Node;
class ShaderProgram;
class ShadowLight;
class ShadowMap;
class Texture;
class TimeLineFrame;
class VertexArray;
class VertexBuffer;

/// \brief Turns a set of models into frames; keeps their GPU geometry between frames.
///
/// Not a Qt object; owners hold it by value and make their GL context current before every call
/// that touches GL. Everything GPU-side is cached and stamped with the frame that last used it,
/// so what did not change between frames costs nothing, and entries no frame uses are dropped at
/// the end of the frame.
///
/// The frame stamp is the owner's frame id: both draws of one frame (mirrored and main pass)
/// share it, so the second draw neither purges nor rebuilds what the first one made.
class SceneRenderer
{
public:
    /// Per-model cache entry, keyed by the model's unique id.
    struct ModelBuffers
    {
        /// The interpolation value the vertex buffers were built for.
        float interpolation = 0.0f;
        /// One entry per mesh index; a mesh that is not drawable keeps an empty entry.
        QVector<QSharedPointer<VertexArray>> arrays;
        qint64 stamp = 0;
    };

    /// What the current frame had to make, for tests and diagnostics; zeroed by StartFrame.
    struct FrameCounters
    {
        int vertexBuffersBuilt = 0;
        int indexBuffersBuilt = 0;
        int programsGenerated = 0;
        int texturesMade = 0;
        /// Label and base-artwork materials generated.
        int materialsBaked = 0;
        /// Transparent list draws of the last depth peel (first layer included), and the layers
        /// it peeled behind the first.
        int peelListDraws = 0;
        /// Shadow-light depth maps rendered (a map whose geometry, light and bounds are unchanged
        /// is kept).
        int shadowMapsRendered = 0;
        /// Segments of each line batch the overlays drew, in order.
        QVector<int> lineBatches;
    };

    /// One shadow light's depth map and what the screen-space pass needs of it.
    struct ShadowMapEntry
    {
        /// Depth only: 4096 x 4096, 16-bit, compared (the sampler returns 0 to 1 visibility).
        QSharedPointer<FrameBuffer> depth;
        /// World position to the light's texture coordinates and depth.
        QMatrix4x4 clipToTexture;
        /// The light's opacity / 100.2: fully blocked stays just below 1.
        float opacity = 0.0f;
        /// Where the point under the scene's centre lies in the light's texture.
        QVector2D centreTexture;
        float fadeRadius = 0.0f;
        /// Texels per blur step, 1 to 4.
        float softness = 1.0f;
        QVector3D lightPosition;
        /// What the map was rendered from: the draw lists' revision, the light's angles and the
        /// scene bounds. The same three need no new map.
        quint64 listRevision = 0;
        int vertPos = 0;
        int horizPos = 0;
        AABoundingBox bounds;
    };

    /// A shadow light's view of the scene.
    struct ShadowLightView
    {
        QMatrix4x4 view;
        QMatrix4x4 projection;
        QVector3D eye;
        QVector3D direction;
        QVector3D up;
        float nearPlane = 0.0f;
        float farPlane = 0.0f;
    };

    /// A baked label or base-artwork material, keyed by label id and side code.
    struct BakedEntry
    {
        qint64 stamp = 0;
        Material material;
    };

    /// A label's texture coordinates over the first mesh of one node it covers: clones of the
    /// mesh's vertex array whose coordinate set 0 is the label's, one per coordinate set (the two
    /// halves of a label that meets itself).
    struct LabelPart
    {
        uint labelId = 0;
        uint nodeId = 0;
        int meshIndex = -1;
        QSharedPointer<VertexArray> arrays[2];
        QSharedPointer<VertexBuffer> coordinates[2];
        /// The label-space points (millimetres from the label's centre) of the vertices the first
        /// half reaches, by vertex index; the view's picking reads them.
        QHash<int, QVector2D> labelPoints;
        /// What the material programs read of the mesh's layout, coordinate set 0 being the
        /// label's two-component one.
        std::shared_ptr<Mesh> layout;
    };

    /// Per-label cache entry, keyed by the label's unique id.
    struct LabelGeometry
    {
        qint64 stamp = 0;
        /// The model whose meshes the parts clone; their rebuild makes the label's again.
        uint modelId = 0;
        /// The label's placement hash at the last rebuild; 0 for a new entry.
        uint placementHash = 0;
        /// Label-space millimetres to texture coordinates, the label's centre at 0.5.
        QMatrix4x4 textureMatrix;
        /// By covered node id.
        QHash<uint, QSharedPointer<LabelPart>> parts;
    };

    /// Where the renderer placed a label that had no origin yet. The renderer keeps the models
    /// constant; the owner applies placements (ApplyLabelPlacements) and marks its document
    /// modified.
    struct LabelPlacement
    {
        uint modelId = 0;
        uint labelId = 0;
        Label::Origin origin;
        /// In the space of the origin's node, as Label::up.
        QVector3D up;
    };

    /// One draw call's worth of state, built by the draw lists and read by every pass.
    struct DrawItem
    {
        uint modelId = 0;
        int meshIndex = -1;
        const Node* node = nullptr;
        const Mesh* mesh = nullptr;
        /// 0 mesh, 1 fold mesh, 2 label, 3 label on a fold mesh.
        int kind = 0;
        /// Bit 0: selected.
        int flags = 0;
        QMatrix4x4 world;
        const Material* modelMaterial = nullptr;
        /// Used instead of the model material when set.
        BakedEntry* baked = nullptr;
        QMatrix4x4 foldMatrix;
        /// Label items only.
        const LabelPart* labelGeometry = nullptr;
        QMatrix4x4 labelTextureMatrix;
        /// 0 none, 1 front faces culled (the far half shows), 2 back faces culled.
        int cullMode = 0;
        float depthKey = 0.0f;
        /// 0 not tested yet, 1 the program has the contents uniforms, 2 it has not.
        int contentsState = 0;
        QColor contentsDiffuse;
        QColor contentsSpecular;
        float contentsOpacity = 0.0f;
        /// In the mesh's own coordinates; all zero means none.
        QVector4D contentsPlane;
    };
    using DrawList = std::vector<std::unique_ptr<DrawItem>>;

    /// What a frame hands to every colour draw.
    struct FrameInputs
    {
        QSharedPointer<Texture> ambientSpecular;
        QSharedPointer<Texture> ambientDiffuse;
        QSharedPointer<Texture> background;
        float diffuseBrightness = 1.0f;
        float brightness = 0.0f;
        float contrast = 1.0f;
        QMatrix3x3 environmentRotation;
        QVector3D selectionTint;
    };

    /// One frame's description, as the owner hands it to DrawScene.
    struct SceneFrame
    {
        FrameInputs inputs;
        Viewport viewport;
        /// Evaluated animation: node id to its transform.
        QHash<int, QMatrix4x4> nodeTransforms;
        QVector<uint> selection;
        /// Reuse the draw lists of the previous call (second pass of one frame).
        bool keepDrawLists = false;
        /// The owner's frame id: both draws of one frame (mirrored and main pass) pass the same.
        qint64 frameId = 0;
        /// Degrees; the floor of the screen-space shadows is drawn with it.
        float fieldOfView = 45.0f;
        /// Screen-space ambient occlusion, and its strength 0 to 1. The bound frame buffer needs a
        /// 2D texture at colour attachment 1 and a rectangle depth texture for it.
        bool ambientOcclusion = false;
        float occlusionOpacity = 0.0f;
        /// The shadow lights, or null for none.
        const ShadowMap* shadowLights = nullptr;
        /// The box of the whole scene, or null; shadows and the floor need it.
        const AABoundingBox* sceneBounds = nullptr;
        /// The floor takes the contact darkening and the shadows.
        bool floorVisible = false;
    };

    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    /// Makes the noise, wavelength and white default textures and the flat-colour program; the
    /// owner's context is current. Calling it again renews them.
    void InitialiseGL();
    const QSharedPointer<Texture>& NoiseTexture() const { return m_noise; }
    const QSharedPointer<Texture>& WavelengthTexture() const { return m_wavelength; }
    const QSharedPointer<Texture>& WhiteTexture() const { return m_white; }
    const QSharedPointer<ShaderProgram>& FlatColourProgram() const { return m_noLight; }

    /// Draws one frame of the listed models into the bound frame buffer; the owner has set the
    /// viewport, view and projection and cleared. Caches not used by the frame are dropped.
    void DrawScene(const Model* models, const QVector<int>& modelIndices, const SceneFrame& frame);
    /// Draws models 0 to count - 1 (none for a count below 1).
    void DrawScene(const Model* models, int modelCount, const SceneFrame& frame);
    /// The transparent list in list order with alpha blending.
    void DrawTransparentSorted(const FrameInputs& inputs);
    /// Peels the transparent list front to back into the accumulation buffer (at most 20 layers),
    /// against the depth texture of the bound frame buffer.
    void PeelTransparent(const FrameInputs& inputs);
    /// Blends the accumulated layers over the bound frame buffer; with alphaOutput the frame's
    /// alpha stays coverage (viewport flag 0x2).
    void CompositePeeledLayers(const QSize& size, bool alphaOutput);
    /// (Re)creates the peel and accumulation frame buffers; programs and query once.
    void CreatePeelResources(const QSize& size);
    void ReleasePeelResources();

    /// Draws the current draw lists again with the caller's programs (label items only when a
    /// label program is given); flag mask 0 draws all, otherwise the items sharing a flag bit.
    void DrawDepthOnly(const Model* models, int count, const QSharedPointer<ShaderProgram>& meshProgram,
                       const QSharedPointer<ShaderProgram>& labelProgram,
                       const QSharedPointer<ShaderProgram>& foldProgram,
                       const QSharedPointer<ShaderProgram>& foldLabelProgram, int flagMask);
    /// The item's geometry with caller programs: programA for meshes and labels, programB for fold
    /// meshes and labels on fold meshes (with "u_weightMatrix").
    void DrawItemWithPrograms(const DrawItem& item, const QSharedPointer<ShaderProgram>& programA,
                              const QSharedPointer<ShaderProgram>& programB);
    /// Polygon offset for fill, line and point: -0.25 towards the viewer, +0.25 away.
    static void SetPolygonOffsetFill(bool towardsViewer);
    /// Makes the normal map of a height map on the current context (height map, repeat 0 or 1,
    /// signed strength); the lighting layer installs its GPU task here.
    using NormalMapMaker = QSharedPointer<Texture> (*)(const QImage& heightMap, int repeat, float strength);
    static void SetNormalMapMaker(NormalMapMaker maker);
    /// Union of the models' boxes under the node transforms, hidden models included.
    static AABoundingBox SceneBounds(const Model* models, int count, const QHash<int, QMatrix4x4>& nodeTransforms);
    static AABoundingBox SceneBounds(const Model* models, const QVector<int>& modelIndices,
                                     const QHash<int, QMatrix4x4>& nodeTransforms);

    /// The light's view for the bounds: from outside the bounds' sphere, so that it fills a 45
    /// degree view; a light straight above looks down with +z up. Near never goes below 0.1.
    static ShadowLightView ShadowLightMatrices(const ShadowLight& light, const AABoundingBox& sceneBounds);
    /// Renders the light's depth map from the current draw lists and fills the entry; sets the
    /// context's view and projection (the caller saves and restores them).
    void RenderShadowMap(const ShadowLight& light, ShadowMapEntry& entry, const AABoundingBox& sceneBounds,
                         qint64 stamp);
    /// Renders the maps of the lights whose entry is not current (lists, angles, bounds) and
    /// refreshes the other fields of every entry; the list has one entry per light.
    void UpdateShadowMaps(const ShadowMap& lights, const AABoundingBox& sceneBounds);
    /// Computes, blurs and merges every light's screen-space shadow and multiplies it into the
    /// bound frame buffer (blending stays in multiply mode for the caller to reset).
    void DrawShadows(float fovDegrees, const Viewport& viewport, QSize size, const AABoundingBox& sceneBounds,
                     bool floorVisible, qint64 stamp);
    /// The merged light of the last shadow pass (1 lit), or empty before the first.
    QSharedPointer<Texture> ShadowTexture() const;
    const QVector<ShadowMapEntry>& ShadowMapEntries() const { return m_shadowEntries; }

    /// The floor program, current, depth test LEQUAL and depth writes on.
    void UseFloorProgram();
    /// The floor quad, -size to size in x and z at y = height, with the current program.
    void DrawFloor(float size, float height);
    void CreateAmbientOcclusionResources(QSize size);
    /// The raw occlusion term (1 none) of the frame's normals and rectangle depth.
    void GenerateAmbientOcclusion(QSize size, const QSharedPointer<Texture>& normals,
                                  const QSharedPointer<Texture>& depth);
    /// Blurs the term and multiplies it into the bound frame buffer (blending stays in multiply
    /// mode for the caller to reset); with viewport flag 0x2 the frame's alpha stays coverage.
    void ApplyAmbientOcclusion(float opacity, const Viewport& viewport, QSize size);
    void ReleaseAmbientOcclusionResources();
    /// The occlusion term's texture, or empty.
    QSharedPointer<Texture> AmbientOcclusionTexture() const;

    /// The vertex normals of the node's meshes and subtree as green lines 5 world units long.
    void DrawNormals(const Model& model, int nodeIndex, const QMatrix4x4& parent);
    /// One line per vertex from the position t of the way from a to b along the normal likewise.
    void DrawNormalLines(float t, float length, const QVector<QVector3D>& positions,
                         const QVector<QVector3D>& animPositions, const QVector<QVector3D>& normals,
                         const QVector<QVector3D>& animNormals, const QColor& colour);
    /// A cross at each point, consecutive points joined.
    void DrawPath(const QVector<QVector3D>& points, const QColor& colour);
    /// Renders the world-space minimum and maximum of the listed models' drawable vertices into a
    /// 2 x 1 target (GpuBounds reads it).
    void ComputeGpuBounds(const Model* models, const QVector<int>& modelIndices, const TimeLineFrame& frame);
    void ComputeGpuBounds(const Model* models, int modelCount, const TimeLineFrame& frame);
    /// The box of the last computation; empty before any.
    AABoundingBox GpuBounds();
    /// World bounds of a node subtree under the node transforms.
    static AABoundingBox NodeBounds(const Model& model, const Node& node, const QMatrix4x4& parent,
                                    const QHash<int, QMatrix4x4>& nodeTransforms);
    /// The x and y of the contents-plane normal for the world matrix: (-1, 0) x, (0, -1) y, (0, 0) z.
    static QVector2D DominantUpAxis(const QMatrix4x4& world);

    /// Label id 0 empties the baked material cache; otherwise every side of that label goes.
    void ForgetLabelMaterials(uint labelId);
    int BakedMaterialCount() const { return m_baked.size(); }

    /// Creates or refreshes the label geometry of the model's labels; labels without an origin are
    /// placed first (PlacedLabels). Refreshes the model's membranes and mesh trees, caches that
    /// nothing saved depends on.
    void UpdateLabelGeometry(Model& model, const QHash<int, QMatrix4x4>& nodeTransforms);
    /// Gives an unplaced label an origin from the ray through the centre of the current viewport
    /// towards its nodes; false when no valid node is hit.
    static bool PlaceLabel(Model& model, Label& label, const QHash<int, QMatrix4x4>& nodeTransforms);
    /// Drops the label geometry this frame did not stamp, with its links.
    void PurgeLabelGeometry(qint64 stamp);
    const LabelGeometry* FindLabelGeometry(uint labelId) const;
    /// The label parts linked to the node (by its clone source when it has one), keyed by the
    /// label's index in the model.
    QMap<int, const LabelPart*> LabelsOnNode(const Model& model, const Node& node) const;
    /// The labels this frame placed, for the owner to apply (they stay unplaced in the models).
    const QVector<LabelPlacement>& PlacedLabels() const { return m_placedLabels; }
    /// The label geometry built so far, by label id.
    const QHash<uint, LabelGeometry>& LabelGeometries() const { return m_labelGeometry; }
    /// Applies the placements of the model's labels; true when any label changed.
    static bool ApplyLabelPlacements(Model& model, const QVector<LabelPlacement>& placements);

    /// Stamps what follows with frameId and zeroes the frame counters. Passing the id of the frame
    /// already started (the second pass of one frame) keeps the counters running.
    void StartFrame(qint64 frameId);
    qint64 FrameStamp() const { return m_stamp; }
    const FrameCounters& Counters() const { return m_counters; }

    /// Creates or refreshes the model's vertex arrays and stamps its entry with the frame.
    void UpdateModelBuffers(const Model& model);
    /// Drops every cache entry whose stamp is not stamp.
    void PurgeCaches(qint64 stamp);

    /// Queue model ids whose vertex (or index) buffers the next update rebuilds.
    void ResetVertexBuffers(const QVector<uint>& modelIds);
    void ResetIndexBuffers(const QVector<uint>& modelIds);
    void ClearResetLists();

    /// The vertex arrays of a model, or null when the model has no entry.
    const ModelBuffers* FindModelBuffers(uint modelId) const;

    /// Rebuilds both draw lists from the listed models (hidden models and models without a tree
    /// add nothing); with viewport flag 0x200 the transparent list is sorted far to near.
    void RebuildDrawLists(const Model* models, const QVector<int>& modelIndices, const Viewport& viewport,
                          const QHash<int, QMatrix4x4>& nodeTransforms, const QVector<uint>& selection);
    /// Appends the items of the node and its subtree; foldParentWorld, foldMatrix and foldBox are
    /// those of the nearest carton fold node above (identity and an empty box at the root).
    void BuildDrawLists(const Model& model, int nodeIndex, const QMatrix4x4& parentWorld,
                        const QMatrix4x4& foldParentWorld, const QMatrix4x4& foldMatrix, const AABoundingBox& foldBox,
                        const Viewport& viewport, const QHash<int, QMatrix4x4>& nodeTransforms,
                        const QSet<uint>& selection);
    /// Items of a plain mesh.
    void AddMeshItems(float depthKey, const Model& model, const Node& node, int meshIndex, bool transparent,
                      const QMatrix4x4& world, const Viewport& viewport, const QSet<uint>& selection);
    /// Items of a mesh under a carton fold node, drawn in the fold parent's world.
    void AddFoldMeshItems(float depthKey, const Model& model, const Node& node, int meshIndex, bool transparent,
                          const QMatrix4x4& foldParentWorld, const QMatrix4x4& foldMatrix,
                          const QSet<uint>& selection);
    /// The item of one label on the node; pass 2 inside, 4 outside.
    void AddLabelItems(float depthKey, const Model& model, const Node& node, int meshIndex, int labelIndex,
                       const LabelPart* part, const QMatrix4x4& world, int pass, const QSet<uint>& selection);
    /// The cached baked material, generated on a miss (whatever the arguments on a hit).
    BakedEntry* BakedMaterial(quint64 key, const Material& source, const Label& label, int artworkMode,
                              int backSide, int options, const QVector<NodeModifier>& modifiers);
    /// The transparent list to the log (diagnostic).
    void DumpTransparentList() const;
    /// Depth key first (largest first); equal keys keep no defined order.
    void SortTransparentList();
    void ClearDrawLists();
    bool IsTransparentListSorted() const { return m_sorted; }
    const DrawList& OpaqueList() const { return m_opaque; }
    const DrawList& TransparentList() const { return m_transparent; }

    /// Interleaved buffer of the mesh: position, normal, each coordinate channel with 2 or 3
    /// components, tangent, negated bitangent, weight; each only when the mesh has it.
    static QSharedPointer<VertexBuffer> MakeVertexBuffer(const Mesh& mesh);
    /// Same layout, positions and directions taken t of the way from mesh towards animMesh.
    static QSharedPointer<VertexBuffer> MakeMorphVertexBuffer(float t, const Mesh& mesh, const Mesh& animMesh);
    /// Triangles of the ordinary faces (true) or of the high-detail faces (false); faces of any
    /// other size are left out. Empty when there is no triangle.
    static QSharedPointer<IndexBuffer> MakeIndexBuffer(const Mesh& mesh, bool ordinaryFaces);
    static QString VertexFormat(const Mesh& mesh);
    static QString VertexAttributes(const Mesh& mesh);
    /// Not deleted and holding at least one triangle.
    static bool IsDrawable(const Mesh& mesh);

    /// The two-stage material program of a mesh item in a draw mode (0 plain, 1 first transparent
    /// layer, 2 peel layer, 4 normals output), generated once per MeshMaterialKey and stamped.
    QSharedPointer<ShaderProgram> MeshProgram(const Material& material, const Mesh& mesh, int drawMode);
    /// Number of mesh programs held.
    int MeshProgramCount() const { return m_meshPrograms.size(); }

    /// Draws an item with its material program in the draw mode; label items through the label
    /// program cache, with their texture matrix and polygon offset.
    void DrawItemWithMaterial(DrawItem& item, const FrameInputs& inputs, int drawMode,
                              const QSharedPointer<Texture>& peelDepth, const QSharedPointer<Texture>& opaqueDepth);
    /// Binds the samplers and uniforms the current program declares for the material.
    void BindMaterial(const QSharedPointer<ShaderProgram>& program, const Material& material, bool isLabel,
                      const FrameInputs& inputs, const QSharedPointer<Texture>& peelDepth,
                      const QSharedPointer<Texture>& opaqueDepth, const QVector3D& tint);
    /// The texture of one image of a material channel (plain and normal-map images).
    static QSharedPointer<Texture> ChannelTexture(int imageIndex, int channel, const Material::ColourSource& source,
                                                  bool isLabel);
    /// The 32-bit lookup image of the holographic channel: the source's red, green 0, blue 255,
    /// alpha 128.
    static QImage HolographicLookupImage(const QImage& image);
    /// Load flags (low byte), border mode (bits 8 and 9) and the normal-map bit of one channel
    /// image; part of the texture cache key.
    static int ChannelLoadOptions(int channel, const Material::ColourSource& source, bool isLabel);
    static constexpr int kNormalMapLoad = 0x400;
    static constexpr int kFloatImageLoad = 0x800;
    static constexpr int kHeightMapLoad = 0x1000;
    static constexpr int kHolographicLoad = 0x2000;
    int TextureCount() const { return m_textures.size(); }

    /// Which image feeds each of samplerCount sampler elements: first and last image always, the
    /// inner samplers spread evenly over the inner images.
    static QVector<int> SamplerImageMap(int imageCount, int samplerCount);
    /// Texture with levels drawn by hand down to 64 pixels. Border mode 0 none, 1 transparent,
    /// 2 black (levels above 0 only); options are load flags of Texture. The first level is the
    /// image scaled up to powers of two, capped at the context's maximum texture size.
    static QSharedPointer<Texture> MakeMipmappedTexture(const QImage& image, int borderMode, int options);

    /// Camera framing a sphere: pivot -centre, position on z at the distance that fits it.
    static void FitCamera(const QVector3D& centre, QVector3D& position, QVector3D& pivot, float radius,
                          float fovDegrees, float fill);
    /// Camera framing a box as seen turned by pitch and yaw (degrees): pivot -centre of the box,
    /// position on z at the nearest distance where every corner projects within fraction (0 to 1)
    /// of the view's half width and half height, and the box's sphere within 0.95 of the narrower
    /// one (so the box stays in view as the camera turns); fovDegrees is vertical, aspect width /
    /// height.
    static void FitCameraToBox(const QVector3D& minima, const QVector3D& maxima, float pitch, float yaw,
                               float fovDegrees, float aspect, float fraction, QVector3D& position,
                               QVector3D& pivot);
    /// Camera fit with a uniform model scale. A radius of 0 gives distance 300 and scale 1.
    static void FitModel(const QVector3D& centre, QVector3D& pivot, QVector3D& scale, float& distance,
                         bool noClamp, float radius, float fovDegrees, float nearPlane, float farPlane, float fill);

private:
    struct ProgramEntry
    {
        qint64 stamp = 0;
        QSharedPointer<ShaderProgram> program;
    };

    QSharedPointer<VertexBuffer> MakeModelVertexBuffer(const Model& model, int meshIndex);
    QSharedPointer<IndexBuffer> MakeCountedIndexBuffer(const Mesh& mesh, bool ordinaryFaces);
    void BuildAll(const Model& model, ModelBuffers& entry);
    /// The label parts clone the model's vertex arrays: new buffers need new parts.
    void InvalidateLabelGeometry(uint modelId);

    struct FoldContext
    {
        QMatrix4x4 parentWorld;
        QMatrix4x4 matrix;
        AABoundingBox box;
    };
    void BuildNode(const Model& model, int nodeIndex, const QMatrix4x4& parentWorld, const FoldContext& fold,
                   const Viewport& viewport, const QHash<int, QMatrix4x4>& nodeTransforms,
                   const QSet<uint>& selection, int depth);
    QSharedPointer<ShaderProgram> LabelProgram(const Material& material, const Mesh& mesh, int drawMode);
    void DrawLabelPart(const DrawItem& item);
    LabelPart* MakeLabelPart(const Model& model, uint labelId, uint nodeId);
    void DropLabelParts(uint labelId, LabelGeometry& entry);
    void DrawPeelQuad(const QSharedPointer<ShaderProgram>& program, const char* sampler,
                      const QSharedPointer<Texture>& texture, int cullMode);
    static void BindProgramTexture(const QSharedPointer<ShaderProgram>& program, const char* sampler,
                                   const QSharedPointer<Texture>& texture);
    /// Back faces culled for the full-screen quad as the current front face sees it.
    static int FullScreenQuadCullMode();
    /// The copy program shared by the composites, loaded on first use.
    const QSharedPointer<ShaderProgram>& CopyProgram();
    /// Raised whenever what the shadow maps see changed since the last call.
    quint64 ShadowListRevision();
    /// The occlusion sequence of a frame whose opaque pass wrote normals.
    void DrawOcclusionSequence(const SceneFrame& frame);
    void CreateShadowResources(QSize size);
    /// Fills the entry's matrices and factors for the light and bounds.
    static void FillShadowEntry(const ShadowLight& light, ShadowMapEntry& entry, const AABoundingBox& sceneBounds);
    /// Draws the non-label items of a list with the two programs (transparent far halves skipped
    /// when asked).
    void DrawListWithPrograms(const DrawList& list, const QSharedPointer<ShaderProgram>& meshProgram,
                              const QSharedPointer<ShaderProgram>& foldProgram, bool skipFarHalves);
    /// The multiply (or alpha-composite) of a screen-space term into the bound frame buffer
    /// through a temporary RGBA8 target and a copy.
    void CompositeThroughTemporary(const QSharedPointer<ShaderProgram>& program, QSize size);
    void FlushLines(int vertices);
    void AddLine(const QVector3D& a, const QVector3D& b);
    void BeginLines(const QColor& colour);
    void EndLines();
    void DrawBoundsPass(const Model* models, const QVector<int>& modelIndices,
                        const QHash<int, QMatrix4x4>& nodeTransforms);

    // Shared resources of InitialiseGL.
    QSharedPointer<Texture> m_noise;
    QSharedPointer<Texture> m_wavelength;
    QSharedPointer<Texture> m_white;
    QSharedPointer<ShaderProgram> m_noLight;

    // Depth peeling.
    QSharedPointer<FrameBuffer> m_peelFrameBuffers[2];
    QSharedPointer<FrameBuffer> m_accumulation;
    QSize m_peelSize;
    QSharedPointer<ShaderProgram> m_peelBlend;
    QSharedPointer<ShaderProgram> m_peelBlendAlphaComposite;
    QSharedPointer<ShaderProgram> m_peelBlendCopy;
    QSharedPointer<GLQuery> m_samplesQuery;

    // Shadows.
    QVector<ShadowMapEntry> m_shadowEntries;
    QSharedPointer<FrameBuffer> m_shadowFrameBuffer;
    QSharedPointer<FrameBuffer> m_blurFrameBuffer;
    QSharedPointer<FrameBuffer> m_mergedFrameBuffer;
    QSize m_shadowSize;
    QSharedPointer<ShaderProgram> m_depthModel;
    QSharedPointer<ShaderProgram> m_depthCarton;
    QSharedPointer<ShaderProgram> m_shadowModel;
    QSharedPointer<ShaderProgram> m_shadowCarton;
    QSharedPointer<ShaderProgram> m_shadowFloor;
    QSharedPointer<ShaderProgram> m_gaussianH;
    QSharedPointer<ShaderProgram> m_gaussianV;
    QSharedPointer<ShaderProgram> m_shadowMerge;
    QSharedPointer<ShaderProgram> m_shadowAlphaComposite;
    /// What the depth maps were last rendered from, and its revision.
    QByteArray m_shadowListKey;
    quint64 m_listRevision = 1;
    /// Vertex and index buffers built so far.
    quint64 m_buffersBuilt = 0;

    // Floor and ambient occlusion.
    QSharedPointer<VertexArray> m_floor;
    QSharedPointer<ShaderProgram> m_floorProgram;
    QSharedPointer<FrameBuffer> m_occlusion;
    QSharedPointer<ShaderProgram> m_ssaoGenerate;
    QSharedPointer<ShaderProgram> m_ssaoBlur;
    QSharedPointer<ShaderProgram> m_ssaoBlurAlphaComposite;

    // Overlays and GPU bounds.
    QSharedPointer<VertexArray> m_lines;
    QSharedPointer<VertexBuffer> m_lineBuffer;
    int m_lineVertices = 0;
    QSharedPointer<FrameBuffer> m_boundsTarget;
    QSharedPointer<ShaderProgram> m_boundsProgram;

    // Labels and baked materials.
    QHash<uint, LabelGeometry> m_labelGeometry;
    QMultiHash<uint, LabelPart*> m_nodeLabels;
    QHash<uint, QSet<uint>> m_labelNodes;
    QHash<quint64, QSharedPointer<BakedEntry>> m_baked;
    QHash<quint64, ProgramEntry> m_labelPrograms;
    QVector<LabelPlacement> m_placedLabels;

    qint64 m_stamp = 0;
    DrawList m_opaque;
    DrawList m_transparent;
    bool m_sorted = false;
    FrameCounters m_counters;

    QHash<uint, ModelBuffers> m_modelBuffers;
    QHash<quint64, ProgramEntry> m_meshPrograms;
    struct TextureEntry
    {
        qint64 stamp = 0;
        QSharedPointer<Texture> texture;
    };
    /// Image hash and ChannelLoadOptions.
    using TextureKey = QPair<qint64, int>;
    QHash<TextureKey, TextureEntry> m_textures;
    QHash<qint64, QVector<int>> m_samplerMaps;
    QVector<uint> m_pendingVertexBuffers;
    QVector<uint> m_pendingIndexBuffers;
};

} // namespace ka
