#pragma once

#include "gl/Viewport.h"

#include <QHash>
#include <QColor>
#include <QImage>
#include <QPair>
#include <QGenericMatrix>
#include <QMatrix4x4>
#include <QSet>
#include <QVector4D>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QVector3D>

#include <memory>
#include <vector>

namespace ka {

class IndexBuffer;
class Material;
class Mesh;
class Model;
class Node;
class ShaderProgram;
class Texture;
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
        QMatrix4x4 foldMatrix;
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
    };

    SceneRenderer() = default;
    ~SceneRenderer() = default;
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    /// Draws one frame of the listed models into the bound frame buffer; the owner has set the
    /// viewport, view and projection and cleared. Caches not used by the frame are dropped.
    void DrawScene(const Model* models, const QVector<int>& modelIndices, const SceneFrame& frame);
    /// Draws models 0 to count - 1 (none for a count below 1).
    void DrawScene(const Model* models, int modelCount, const SceneFrame& frame);
    /// The transparent list in list order with alpha blending.
    void DrawTransparentSorted(const FrameInputs& inputs);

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
    /// Appends the items of the node and its subtree.
    void BuildDrawLists(const Model& model, int nodeIndex, const QMatrix4x4& parentWorld, const Viewport& viewport,
                        const QHash<int, QMatrix4x4>& nodeTransforms, const QSet<uint>& selection);
    /// Items of a plain mesh.
    void AddMeshItems(float depthKey, const Model& model, const Node& node, int meshIndex, bool transparent,
                      const QMatrix4x4& world, const Viewport& viewport, const QSet<uint>& selection);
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

    /// Draws a mesh item (kinds 0 and 1) with its material program in the draw mode. Label items
    /// need the label geometry, which is not kept yet; they are refused with ka::Exception.
    void DrawItemWithMaterial(DrawItem& item, const FrameInputs& inputs, int drawMode,
                              const QSharedPointer<Texture>& peelDepth, const QSharedPointer<Texture>& opaqueDepth);
    /// Binds the samplers and uniforms the current program declares for the material.
    void BindMaterial(const QSharedPointer<ShaderProgram>& program, const Material& material, bool isLabel,
                      const FrameInputs& inputs, const QSharedPointer<Texture>& peelDepth,
                      const QSharedPointer<Texture>& opaqueDepth, const QVector3D& tint);
    /// The texture of one image of a material channel (plain and normal-map images).
    static QSharedPointer<Texture> ChannelTexture(int imageIndex, int channel, const QVector<QImage>& images,
                                                  int textureType, bool isLabel);
    /// Load flags (low byte), border mode (bits 8 and 9) and the normal-map bit of one channel
    /// image; part of the texture cache key.
    static int ChannelLoadOptions(int channel, int textureType, bool isLabel);
    static constexpr int kNormalMapLoad = 0x400;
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
    /// Camera fit with a uniform model scale. A radius of 0 gives distance 300 and scale 1.
    static void FitModel(const QVector3D& centre, QVector3D& pivot, QVector3D& scale, float& distance,
                         bool noClamp, float radius, float fovDegrees, float nearPlane, float farPlane, float fill);

private:
    QSharedPointer<VertexBuffer> MakeModelVertexBuffer(const Model& model, int meshIndex);
    QSharedPointer<IndexBuffer> MakeCountedIndexBuffer(const Mesh& mesh, bool ordinaryFaces);
    void BuildAll(const Model& model, ModelBuffers& entry);

    void BuildNode(const Model& model, int nodeIndex, const QMatrix4x4& parentWorld, const Viewport& viewport,
                   const QHash<int, QMatrix4x4>& nodeTransforms, const QSet<uint>& selection, int depth);

    qint64 m_stamp = 0;
    DrawList m_opaque;
    DrawList m_transparent;
    bool m_sorted = false;
    FrameCounters m_counters;
    struct ProgramEntry
    {
        qint64 stamp = 0;
        QSharedPointer<ShaderProgram> program;
    };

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
