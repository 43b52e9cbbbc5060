/*
 * Draws a set of models for one frame, from building their GL buffers to drawing meshes, labels,
 * shadows and overlays. DrawScene first refreshes the buffers of each model, then walks the node
 * trees into an opaque and a transparent list of items, and draws both lists with programs and
 * textures made on demand. Items hold plain pointers to nodes, meshes and materials of the models
 * and to baked materials in a cache, so the lists must not outlive what they point at. The frame
 * id serves as a stamp: drawing writes it into the cache entries it uses, and PurgeCaches at the
 * end drops entries without it. Besides this the file holds the camera fitting, which is plain
 * arithmetic without GL.
 */
#include "gl/SceneRenderer.h"

#include "gl/FrameBuffer.h"
#include "gl/GLInfo.h"
#include "gl/IndexBuffer.h"
#include "common/AppGlobals.h"
#include "gl/MaterialShaderGenerator.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "gl/Viewport.h"
#include "carton/engine/CartonFold.h"
#include "common/PlatformHelpers.h"
#include "geometry/primitives/AABoundingBox.h"
#include "lighting/image/FloatImage.h"
#include "model/ExportMaterial.h"
#include "gl/ImageBorders.h"
#include "model/Material.h"
#include "model/core/Exception.h"
#include "model/Label.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/NodeModifier.h"

#include <QPainter>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ka {

namespace {

/// Coordinate channels that go into the buffer: 2 or 3 components and a list that is not empty.
QVector<int> SceneBufferChannels(const Mesh& mesh)
{
    // VertexFormat, VertexAttributes and SceneFillVertexBuffer all take their channels from this
    // function, in ascending order. If one of them filtered differently, the floats in the buffer
    // would no longer match the declared attributes.
    QVector<int> channels;
    for (int i = 0; i < mesh.textureCoords.size(); ++i) {
        // A channel without an entry in numUVComponents counts as 0 components and drops out, so
        // callers may index numUVComponents by a returned channel without a range check.
        const quint32 n = i < mesh.numUVComponents.size() ? mesh.numUVComponents[i] : 0;
        if ((n == 2 || n == 3) && !mesh.textureCoords[i].isEmpty())
            channels.append(i);
    }
    return channels;
}

// Blends linearly and then restores unit length: halfway between (1, 0, 0) and (0, 1, 0) lies
// (0.5, 0.5, 0), which becomes about (0.707, 0.707, 0). The index must be valid in the first list;
// beyond the end of the second the source direction is kept. Exactly opposite directions cancel at
// 0.5 and give the zero vector.
QVector3D SceneMorphDirection(const QVector<QVector3D>& a, const QVector<QVector3D>& b, int j, float t)
{
    const QVector3D from = a[j];
    const QVector3D to = j < b.size() ? b[j] : from;
    return (from + (to - from) * t).normalized();
}

/// Writes the mesh's vertices in the buffer layout; positions and directions come from the
/// callbacks so that the plain and the morph buffer share the one layout.
constexpr qint32 kSceneModelHidden = 0x01;
constexpr qint32 kSceneMeshHidden = 0x02;
// Any of the bits 0x04, 0x08, 0x10 and 0x20 sends a mesh down the fold path in BuildNode.
// AddFoldMeshItems then reads 0x04 to choose the side and makes no item for 0x20.
constexpr qint32 kSceneFoldMeshFlags = 0x3c;
// This bit and the next four are tested against the flags of the viewport, while the ones above
// belong to the flags of a model or a mesh; the same value means different things in the two sets.
constexpr int kSceneShowHidden = 0x40;
constexpr int kSceneMirrorPass = 0x200;
constexpr int kSceneWireframe = 0x8;
constexpr int kSceneKeepAlpha = 0x2;
constexpr int kSceneNormalsOverlay = 0x10;
// Lies in the low byte of the load options, the part that ChannelTexture hands on to Texture.
constexpr int kSceneNeverCompress = 32;

// An entry stays only if its stamp equals the given one, so whatever uses an entry during a frame
// must write the stamp into it. erase already returns the next position, hence the step forward
// only for entries that are kept.
template <typename Hash>
void ScenePurgeStamped(Hash& hash, qint64 stamp)
{
    for (auto it = hash.begin(); it != hash.end();) {
        if (it->stamp != stamp)
            it = hash.erase(it);
        else
            ++it;
    }
}

/// A label named by a node's baseArtworkIndex: null for -1 and for an index outside the model's
/// labels (a damaged file), which counts as none.
const Label* SceneBaseArtworkLabel(const Model& model, const Node& node)
{
    const int index = node.baseArtworkIndex;
    return index >= 0 && index < model.labels.size() ? &model.labels[index] : nullptr;
}

// The label id fills the low 32 bits and the side the high ones: label 7 with side 4 gives
// 0x400000007. ForgetLabelMaterials depends on this split to find the entries of a label whatever
// their side.
quint64 SceneBakedKey(uint labelId, quint64 sideCode)
{
    return quint64(labelId) | (sideCode << 32);
}

AABoundingBox SceneMeshBox(const Mesh& mesh)
{
    AABoundingBox box;
    box.AddPoints(mesh.vertices, 0, -1);
    return box;
}

/// The clip plane of a contents modifier: across the axis that points most upwards in the mesh's
/// coordinates, at the fill level between the bounds on that axis.
int SceneUpAxis(const QMatrix4x4& world)
{
    // The normal matrix applied to (0, 1, 0) is its second column.
    const QMatrix3x3 normal = world.inverted().normalMatrix();
    // The inverse inside the normal matrix cancels the one taken here, which leaves the transpose
    // of the world's 3 x 3 part. So u is the second row of world, the share of each mesh axis in
    // world y: an unturned node gives (0, 1, 0) and axis 1, a node turned so that z points up
    // gives (0, 0, 1) and axis 2.
    const QVector3D u(normal(0, 1), normal(1, 1), normal(2, 1));
    // Signed values are compared, not magnitudes. A tie between x and y goes to y and a tie with z
    // goes to z: (0.5, 0.5, 0) gives 1 and (0, 0.5, 0.5) gives 2.
    if (u.x() <= u.y() && u.y() > u.z())
        return 1;
    if (u.x() > u.y() && u.x() > u.z())
        return 0;
    return 2;
}

// With bounds from 10 to 30 on the y axis and a fill level of 0.5 the plane is (0, -1, 0, -20). A
// fill level of 0 on that axis gives (0, -1, 0, -minimum), the same plane AddMeshItems uses for a
// mesh without contents.
QVector4D SceneContentsPlane(const AABoundingBox& bounds, const QMatrix4x4& world, float fillLevel)
{
    const int axis = SceneUpAxis(world);
    QVector3D unit;
    unit[axis] = 1.0f;
    const float lo = bounds.minima[axis];
    const float hi = bounds.maxima[axis];
    return QVector4D(-unit, -(lo + fillLevel * (hi - lo)));
}

/// The smallest power of two not below n.
int SceneNextPowerOfTwo(int n)
{
    // 300 gives 512, 512 stays 512, and 0 or a negative number gives 1. The limit of 2^30 stops
    // the doubling before it overflows a signed int.
    int p = 1;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

// Interleaves the vertices as floats. The direction callback gets the list, its number (0 normals,
// 1 tangents, 2 bitangents) and the vertex index. A list other than the texture coordinates takes
// part only with exactly one entry per vertex, and these conditions and the order of the puts
// below must stay the same as in VertexFormat and VertexAttributes.
template <typename Position, typename Direction>
QSharedPointer<VertexBuffer> SceneFillVertexBuffer(const Mesh& mesh, Position position, Direction direction)
{
    const QVector<int> channels = SceneBufferChannels(mesh);
    const int count = mesh.vertices.size();
    const bool normals = mesh.normals.size() == count && count > 0;
    const bool tangents = mesh.tangents.size() == count && count > 0;
    const bool bitangents = mesh.bitangents.size() == count && count > 0;
    const bool weights = mesh.weights.size() == count && count > 0;
    std::vector<float> data;
    // Only a starting capacity. Position, normal, tangent, bitangent and weight take 13 floats,
    // and two channels of 2 components make it 17, in which case the vector grows.
    data.reserve(size_t(count) * 16);
    auto put = [&data](const QVector3D& v, int n) {
        data.push_back(v.x());
        data.push_back(v.y());
        if (n == 3)
            data.push_back(v.z());
    };
    for (int j = 0; j < count; ++j) {
        put(position(j), 3);
        if (normals)
            put(direction(mesh.normals, 0, j), 3);
        for (int c : channels) {
            const QVector<QVector3D>& uv = mesh.textureCoords[c];
            // A coordinate list shorter than the vertex list is filled up with zeros, because each
            // vertex must take the same number of floats or all later vertices would be read
            // shifted.
            put(j < uv.size() ? uv[j] : QVector3D(), int(mesh.numUVComponents[c]));
        }
        if (tangents)
            put(direction(mesh.tangents, 1, j), 3);
        // The sign is turned for the plain and the morph buffer alike, so shaders reading
        // a_binomial get the opposite of the mesh's bitangent.
        if (bitangents)
            put(-direction(mesh.bitangents, 2, j), 3);
        if (weights)
            data.push_back(mesh.weights[j]);
    }
    const QByteArray format = SceneRenderer::VertexFormat(mesh).toLatin1();
    return VertexBuffer::Make(format.constData(), count, data.data(), 0);
}

} // namespace

void SceneRenderer::DrawScene(const Model* models, int modelCount, const SceneFrame& frame)
{
    QVector<int> indices;
    for (int i = 0; i < modelCount; ++i)
        indices.append(i);
    DrawScene(models, indices, frame);
}

// The order of the steps matters. Buffers come before label geometry, because rebuilding a model's
// buffers invalidates its label geometry; the lists are built after both; and the caches are
// purged after the last draw, when everything in use carries the stamp.
void SceneRenderer::DrawScene(const Model* models, const QVector<int>& modelIndices, const SceneFrame& frame)
{
    StartFrame(frame.frameId);
    for (int index : modelIndices) {
        UpdateModelBuffers(models[index]);
        // The label steps refresh the model's membranes and mesh trees, caches that nothing saved
        // depends on; placements are reported (PlacedLabels), never written into the model.
        UpdateLabelGeometry(const_cast<Model&>(models[index]), frame.nodeTransforms);
    }
    // Cleared only after the loop, since UpdateModelBuffers looks each model up in these lists. A
    // pending id of a model absent from the frame can go too: PurgeCaches drops buffers the frame
    // did not stamp, and the model gets new ones when it returns.
    ClearResetLists();
    PurgeLabelGeometry(m_stamp);
    // Keeping the lists is valid only while the models, their nodes and their meshes still sit at
    // the same addresses as when the lists were built, because the items store plain pointers to
    // them.
    if (!frame.keepDrawLists)
        RebuildDrawLists(models, modelIndices, frame.viewport, frame.nodeTransforms, frame.selection);

    // A copy and not a reference: GetMatrix returns the live matrix, which each drawn item
    // overwrites with its own world matrix. The copy is put back after the last pass.
    const QMatrix4x4 savedModel = RenderContext::GetMatrix(RenderContext::Model);
    const int flags = frame.viewport.GetFlags();
    const bool wireframe = flags & kSceneWireframe;
    const bool shadows = frame.shadowLights && frame.sceneBounds && !wireframe;
    if (shadows) {
        // The colour passes below need the camera's projection and view again after the shadow
        // maps. The model matrix is left out of the mask because each item sets its own.
        const RenderContext::SavedMatrices saved =
            RenderContext::SaveMatrices(RenderContext::Projection | RenderContext::View);
        UpdateShadowMaps(*frame.shadowLights, *frame.sceneBounds);
        RenderContext::RestoreMatrices(saved);
    }

    RenderContext::SetBlendMode(0);
    RenderContext::SetDepthWrite(true);
    RenderContext::SetDepthTest(3);
    if (wireframe) {
        RenderContext::SetLineWidth(1.0f);
        RenderContext::SetPolygonMode(1);
    }
    // The occlusion reads the normals from a 2D texture at colour attachment 1 and the depth as a
    // rectangle texture; a target without them gets no occlusion rather than a failed frame.
    const QSharedPointer<FrameBuffer> target = RenderContext::GetFrameBuffer();
    const QSharedPointer<Texture> targetDepth = target ? target->GetTexture(5, 0) : QSharedPointer<Texture>();
    const QSharedPointer<Texture> targetNormals = target ? target->GetTexture(1, 0) : QSharedPointer<Texture>();
    const bool normals = frame.ambientOcclusion && !wireframe && !m_opaque.empty() && targetNormals &&
                         targetNormals->Target() == GL_TEXTURE_2D && targetDepth &&
                         targetDepth->Target() == GL_TEXTURE_RECTANGLE;
    // Only the opaque pass writes both outputs, the second being the texture from which the
    // occlusion reads its normals. Without occlusion the selected draw buffers are left as the
    // caller set them.
    if (normals) {
        const uchar both[] = {0, 1};
        RenderContext::SetDrawBuffers(2, both);
    }
    for (const auto& item : m_opaque)
        DrawItemWithMaterial(*item, frame.inputs, normals ? 4 : 0, {}, {});
    // Peeling needs the opaque depth as a texture; an owner target without one gets the sorted
    // blend, as the reflection pass and wireframe do.
    if (m_transparent.empty() || (flags & (kSceneWireframe | kSceneMirrorPass)) || !targetDepth) {
        if (normals)
            DrawOcclusionSequence(frame);
        if (!m_transparent.empty())
            DrawTransparentSorted(frame.inputs);
    } else {
        // Back to attachment 0 alone, so that later draws into this target leave the opaque
        // surfaces' normals alone until the occlusion has read them.
        if (normals)
            RenderContext::SetDrawBuffer(0);
        const QRect& viewport = RenderContext::GetViewport();
        // The size is taken as values before peeling starts, because GetViewport returns a
        // reference to state that follows the frame-buffer stack.
        const QSize size(viewport.width(), viewport.height());
        PeelTransparent(frame.inputs);
        // The occlusion goes between peeling and compositing, so it falls on the opaque image and
        // not on the transparent layers that are laid over it afterwards.
        if (normals)
            DrawOcclusionSequence(frame);
        CompositePeeledLayers(size, flags & kSceneKeepAlpha);
    }
    if (shadows) {
        const QRect& viewport = RenderContext::GetViewport();
        DrawShadows(frame.fieldOfView, frame.viewport, QSize(viewport.width(), viewport.height()), *frame.sceneBounds,
                    frame.floorVisible, m_stamp);
        RenderContext::SetBlendMode(0);
        RenderContext::SetDepthTest(3);
    }
    if (wireframe)
        RenderContext::SetPolygonMode(0);
    if (flags & kSceneNormalsOverlay) {
        RenderContext::SetBlendMode(0);
        for (int index : modelIndices)
            DrawNormals(models[index], models[index].rootNode, QMatrix4x4());
    }
    RenderContext::SetMatrix(RenderContext::Model, savedModel);
    PurgeCaches(m_stamp);
    RenderContext::SetBlendMode(0);
    RenderContext::SetDepthWrite(true);
    RenderContext::SetCullMode(2);
}

void SceneRenderer::StartFrame(qint64 frameId)
{
    // Several draws may share one frame id; their counters and placed labels then add up, and the
    // purge after a later draw keeps what an earlier one stamped. Only a new id starts from zero.
    if (frameId != m_stamp) {
        m_counters = FrameCounters();
        m_placedLabels.clear();
    }
    m_stamp = frameId;
}

SceneRenderer::SceneRenderer() = default;

SceneRenderer::~SceneRenderer()
{
    // Items point into the baked materials and label parts: they go first.
    ClearDrawLists();
}

// Needs a current context and must run before the first frame. BindMaterial skips a texture that
// is still null, and a shader would then sample whatever its unit happens to hold.
void SceneRenderer::InitialiseGL()
{
    const FloatImage noise(QStringLiteral(":/resource/noise.flt"));
    if (noise.IsNull())
        KA_THROW(QStringLiteral("Unable to read :/resource/noise.flt"), 0);
    m_noise = Texture::MakeFromFloatImage(noise, 16);
    m_noise->SetWrap(0);
    m_noise->SetFilter(1);
    m_noLight = ShaderProgram::Create(QStringLiteral(":/resource/nolight"));
    m_wavelength = Texture::MakeFromFile(QStringLiteral(":/resource/wavelength.png"), 0);
    // Stands in for a missing label opacity map. Read through the red channel, white gives full
    // opacity inside and the black border gives 0 at the edge.
    QImage white(128, 128, QImage::Format_ARGB32);
    white.fill(Qt::white);
    white = AddBlackBorder(white);
    m_white = Texture::MakeFromImage(white, Texture::RedChannel);
    // Beyond its edge a missing label opacity map is 0, as at the edge.
    m_white->SetWrap(1);
}

// One token per attribute: a mesh with normals, one channel of 2 components and tangents gives
// 3f3f2f3f. A list whose length differs from the vertex count is left out as a whole, as in the
// buffer itself.
QString SceneRenderer::VertexFormat(const Mesh& mesh)
{
    const int count = mesh.vertices.size();
    QString format = QStringLiteral("3f");
    if (count > 0 && mesh.normals.size() == count)
        format += QStringLiteral("3f");
    for (int c : SceneBufferChannels(mesh))
        format += QString::number(mesh.numUVComponents[c]) + QLatin1Char('f');
    if (count > 0 && mesh.tangents.size() == count)
        format += QStringLiteral("3f");
    if (count > 0 && mesh.bitangents.size() == count)
        format += QStringLiteral("3f");
    if (count > 0 && mesh.weights.size() == count)
        format += QStringLiteral("1f");
    return format;
}

QString SceneRenderer::VertexAttributes(const Mesh& mesh)
{
    const int count = mesh.vertices.size();
    QStringList names{QStringLiteral("a_vertex")};
    if (count > 0 && mesh.normals.size() == count)
        names << QStringLiteral("a_normal");
    // The name carries the channel's number in the mesh, not its place in the filtered list: with
    // channel 0 empty and channel 1 filled, the only name is a_multitexcoord1.
    for (int c : SceneBufferChannels(mesh))
        names << QStringLiteral("a_multitexcoord%1").arg(c);
    if (count > 0 && mesh.tangents.size() == count)
        names << QStringLiteral("a_tangent");
    if (count > 0 && mesh.bitangents.size() == count)
        names << QStringLiteral("a_binomial");
    if (count > 0 && mesh.weights.size() == count)
        names << QStringLiteral("a_weight");
    return names.join(QLatin1Char(','));
}

// Asks for triangles among the ordinary faces, so a mesh that has them only in facesHD does not
// count. This also guarantees BuildAll an index buffer for the ordinary faces of each mesh it
// accepts.
bool SceneRenderer::IsDrawable(const Mesh& mesh)
{
    return !(mesh.flags & Mesh::Deleted) && mesh.faces.FaceCount(3) > 0;
}

QSharedPointer<VertexBuffer> SceneRenderer::MakeVertexBuffer(const Mesh& mesh)
{
    return SceneFillVertexBuffer(
        mesh, [&mesh](int j) { return mesh.vertices[j]; },
        [](const QVector<QVector3D>& list, int, int j) { return list[j]; });
}

// At 0 the result is the mesh and at 1 the target; coordinates 10 and 30 at 0.25 give 15. Layout,
// texture coordinates and weights come from the mesh alone, so the buffer can replace a plain one
// in the same vertex array.
QSharedPointer<VertexBuffer> SceneRenderer::MakeMorphVertexBuffer(float t, const Mesh& mesh, const Mesh& animMesh)
{
    // A target shorter than the mesh (a damaged file) leaves the missing vertices where they are.
    const QVector<QVector3D>* targets[] = {&animMesh.normals, &animMesh.tangents, &animMesh.bitangents};
    return SceneFillVertexBuffer(
        mesh,
        [&](int j) {
            const QVector3D from = mesh.vertices[j];
            const QVector3D to = j < animMesh.vertices.size() ? animMesh.vertices[j] : from;
            return from + (to - from) * t;
        },
        [&](const QVector<QVector3D>& list, int which, int j) {
            // The number comes from SceneFillVertexBuffer, which counts normals, tangents and
            // bitangents as 0, 1 and 2; the targets must be listed in that order.
            return SceneMorphDirection(list, *targets[which], j, t);
        });
}

QSharedPointer<IndexBuffer> SceneRenderer::MakeIndexBuffer(const Mesh& mesh, bool ordinaryFaces)
{
    const FaceArray& faces = ordinaryFaces ? mesh.faces : mesh.facesHD;
    const int triangles = faces.FaceCount(3);
    // Null stands for no triangles, which is normal for the detail faces of a mesh; callers must
    // test for it before they add the buffer.
    if (triangles == 0)
        return {};
    // Up to 65535 vertices the highest index is 65534 and 16 bits are enough; from 65536 vertices
    // on the indices take 32 bits.
    const bool use32 = mesh.vertices.size() > 0xFFFF;
    std::vector<quint32> wide;
    std::vector<quint16> narrow;
    if (use32)
        wide.reserve(size_t(triangles) * 3);
    else
        narrow.reserve(size_t(triangles) * 3);
    for (int f = 0; f < faces.FaceCount(); ++f) {
        // Faces with another number of corners are left out, not split. The count passed below is
        // in indices, so two triangles and one quad give 6.
        if (faces.FaceVertexCount(f) != 3)
            continue;
        const uint* face = faces.Face(f);
        for (int k = 0; k < 3; ++k) {
            if (use32)
                wide.push_back(face[k]);
            else
                narrow.push_back(quint16(face[k]));
        }
    }
    const void* data = use32 ? static_cast<const void*>(wide.data()) : static_cast<const void*>(narrow.data());
    return IndexBuffer::Create(use32, data, qint64(triangles) * 3, false);
}

// Morphs only for a flexible model with an interpolation other than 0 and a target mesh at the
// same index. If any of these is missing the plain vertices are used, so a model with too few
// targets still draws.
QSharedPointer<VertexBuffer> SceneRenderer::MakeModelVertexBuffer(const Model& model, int meshIndex)
{
    ++m_counters.vertexBuffersBuilt;
    ++m_buffersBuilt;
    const Mesh& mesh = model.meshes[meshIndex];
    const float t = model.metadata.interpolation;
    if (model.metadata.modelType == ModelMetaData::Flexible && t != 0.0f && meshIndex < model.animMeshes.size())
        return MakeMorphVertexBuffer(t, mesh, model.animMeshes[meshIndex]);
    return MakeVertexBuffer(mesh);
}

QSharedPointer<IndexBuffer> SceneRenderer::MakeCountedIndexBuffer(const Mesh& mesh, bool ordinaryFaces)
{
    QSharedPointer<IndexBuffer> buffer = MakeIndexBuffer(mesh, ordinaryFaces);
    if (buffer) {
        ++m_counters.indexBuffersBuilt;
        ++m_buffersBuilt;
    }
    return buffer;
}

void SceneRenderer::BuildAll(const Model& model, ModelBuffers& entry)
{
    // One slot for each mesh, null where the mesh is not drawable, so that the array can be
    // indexed by mesh number and its size compared with the model to notice a changed mesh count.
    entry.arrays = QVector<QSharedPointer<VertexArray>>(model.meshes.size());
    for (int i = 0; i < model.meshes.size(); ++i) {
        const Mesh& mesh = model.meshes[i];
        if (!IsDrawable(mesh))
            continue;
        QSharedPointer<VertexArray> array = VertexArray::Create(
            MakeModelVertexBuffer(model, i), ShaderProgram::DefaultAttributes(VertexAttributes(mesh)));
        // Detail faces go in first when there are any, which puts the ordinary faces at index 1;
        // otherwise those sit at index 0. UpdateModelBuffers replaces buffers by these positions,
        // so the two must change together.
        if (QSharedPointer<IndexBuffer> detail = MakeCountedIndexBuffer(mesh, false))
            array->AddIndexBuffer(detail);
        array->AddIndexBuffer(MakeCountedIndexBuffer(mesh, true));
        entry.arrays[i] = array;
    }
    entry.interpolation = model.metadata.interpolation;
}

void SceneRenderer::UpdateModelBuffers(const Model& model)
{
    const uint id = uint(model.Id());
    auto found = m_modelBuffers.find(id);
    // A first sight of the model or a changed number of meshes builds everything anew, whatever
    // the pending lists say. The old vertex arrays go when the new entry takes their place in the
    // hash.
    if (found == m_modelBuffers.end() || found->arrays.size() != model.meshes.size()) {
        ModelBuffers entry;
        BuildAll(model, entry);
        entry.stamp = m_stamp;
        m_modelBuffers.insert(id, entry);
        InvalidateLabelGeometry(id);
        return;
    }
    ModelBuffers& entry = *found;
    entry.stamp = m_stamp;
    // A changed interpolation is noticed here without a call to ResetVertexBuffers; other edits of
    // vertices must be announced through it, as nothing compares the vertex data. Index data is
    // replaced only when announced.
    const bool vertices =
        entry.interpolation != model.metadata.interpolation || m_pendingVertexBuffers.contains(id);
    const bool indices = m_pendingIndexBuffers.contains(id);
    for (int i = 0; i < model.meshes.size() && (vertices || indices); ++i) {
        const Mesh& mesh = model.meshes[i];
        const QSharedPointer<VertexArray>& array = entry.arrays[i];
        if (!array || !IsDrawable(mesh))
            continue;
        if (vertices)
            array->SetVertexBuffer(0, MakeModelVertexBuffer(model, i),
                                   ShaderProgram::DefaultAttributes(VertexAttributes(mesh)), 0);
        if (indices) {
            QSharedPointer<IndexBuffer> detail = MakeCountedIndexBuffer(mesh, false);
            QSharedPointer<IndexBuffer> ordinary = MakeCountedIndexBuffer(mesh, true);
            if (detail) {
                array->SetIndexBufferAt(0, detail);
                array->SetIndexBufferAt(1, ordinary);
            } else {
                array->SetIndexBufferAt(0, ordinary);
            }
        }
    }
    if (vertices)
        entry.interpolation = model.metadata.interpolation;
    if (vertices || indices)
        InvalidateLabelGeometry(id);
}

void SceneRenderer::PurgeCaches(qint64 stamp)
{
    ScenePurgeStamped(m_textures, stamp);
    ScenePurgeStamped(m_modelBuffers, stamp);
    ScenePurgeStamped(m_meshPrograms, stamp);
    // Items of the kept draw lists may point at baked materials: an entry goes only when no frame
    // drew it and the lists no longer hold it.
    QSet<const BakedEntry*> listed;
    // Both lists are searched, since a baked material may belong to an opaque or a transparent
    // item. With kept lists an item may go undrawn for a frame and still need its material in the
    // next.
    for (const DrawList* list : {&m_opaque, &m_transparent}) {
        for (const auto& item : *list) {
            if (item->baked)
                listed.insert(item->baked);
        }
    }
    for (auto it = m_baked.begin(); it != m_baked.end();) {
        if ((*it)->stamp != stamp && !listed.contains(it->data()))
            it = m_baked.erase(it);
        else
            ++it;
    }
    ScenePurgeStamped(m_labelPrograms, stamp);
}

void SceneRenderer::ForgetLabelMaterials(uint labelId)
{
    // Items of the current lists may point at the entries: the lists are rebuilt with the next
    // frame, which bakes again.
    ClearDrawLists();
    // Id 0 means all labels. Any other id is compared with the low half of the key, so the entries
    // for the sides of that label go together.
    if (labelId == 0) {
        m_baked.clear();
        return;
    }
    for (auto it = m_baked.begin(); it != m_baked.end();) {
        if (uint(it.key() & 0xffffffffu) == labelId)
            it = m_baked.erase(it);
        else
            ++it;
    }
}

// The key names only label and side, and a hit returns the stored material without looking at the
// other arguments. After an edit to the label, the source material or the modifiers,
// ForgetLabelMaterials must be called for the change to show.
SceneRenderer::BakedEntry* SceneRenderer::BakedMaterial(quint64 key, const Material& source, const Label& label,
                                                       int artworkMode, int backSide, int options,
                                                       const QVector<NodeModifier>& modifiers)
{
    auto found = m_baked.find(key);
    if (found != m_baked.end())
        return found->data();
    // The entry lives behind a shared pointer so that its address stays the same when the hash
    // grows; the draw items keep that address.
    QSharedPointer<BakedEntry> entry(new BakedEntry);
    entry->material = BakeExportMaterial(source, label, artworkMode, backSide != 0, unsigned(options), modifiers,
                                         QSize(-1, -1));
    ++m_counters.materialsBaked;
    m_baked.insert(key, entry);
    return entry.data();
}

// Only notes the ids, so it makes no GL call and needs no current context; the work is done by the
// next DrawScene that includes the model. An id listed twice does no harm, as the lists are only
// asked whether they contain it.
void SceneRenderer::ResetVertexBuffers(const QVector<uint>& modelIds)
{
    m_pendingVertexBuffers += modelIds;
}

void SceneRenderer::ResetIndexBuffers(const QVector<uint>& modelIds)
{
    m_pendingIndexBuffers += modelIds;
}

void SceneRenderer::ClearResetLists()
{
    // Keeps the storage: the lists fill again on most edits.
    m_pendingVertexBuffers.resize(0);
    m_pendingIndexBuffers.resize(0);
}

// The pointer leads into the hash itself, so it must not be kept across a call that adds or
// removes entries, such as UpdateModelBuffers or PurgeCaches.
const SceneRenderer::ModelBuffers* SceneRenderer::FindModelBuffers(uint modelId) const
{
    auto found = m_modelBuffers.constFind(modelId);
    return found == m_modelBuffers.constEnd() ? nullptr : &*found;
}

void SceneRenderer::ClearDrawLists()
{
    m_opaque.clear();
    m_transparent.clear();
    m_sorted = false;
}

void SceneRenderer::RebuildDrawLists(const Model* models, const QVector<int>& modelIndices, const Viewport& viewport,
                                     const QHash<int, QMatrix4x4>& nodeTransforms, const QVector<uint>& selection)
{
    ClearDrawLists();
    QSet<uint> selected;
    for (uint id : selection)
        selected.insert(id);
    for (int index : modelIndices) {
        const Model& model = models[index];
        if (model.rootNode == -1 || (model.flags & kSceneModelHidden))
            continue;
        BuildDrawLists(model, model.rootNode, QMatrix4x4(), QMatrix4x4(), QMatrix4x4(), AABoundingBox(), viewport,
                       nodeTransforms, selected);
    }
    // BuildNode works out real depth keys only for the mirror pass. In other passes the keys of
    // meshes stay at 0 apart from the 0.1 between two halves, so no sort is made here and m_sorted
    // stays false.
    if (viewport.GetFlags() & kSceneMirrorPass) {
        SortTransparentList();
        m_sorted = true;
    }
}

void SceneRenderer::BuildDrawLists(const Model& model, int nodeIndex, const QMatrix4x4& parentWorld,
                                   const QMatrix4x4& foldParentWorld, const QMatrix4x4& foldMatrix,
                                   const AABoundingBox& foldBox, const Viewport& viewport,
                                   const QHash<int, QMatrix4x4>& nodeTransforms, const QSet<uint>& selection)
{
    BuildNode(model, nodeIndex, parentWorld, FoldContext{foldParentWorld, foldMatrix, foldBox}, viewport,
              nodeTransforms, selection, 0);
}

void SceneRenderer::BuildNode(const Model& model, int nodeIndex, const QMatrix4x4& parentWorld,
                              const FoldContext& fold, const Viewport& viewport,
                              const QHash<int, QMatrix4x4>& nodeTransforms, const QSet<uint>& selection, int depth)
{
    // A damaged tree that loops back on itself must not recurse without end.
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size() || depth > model.nodes.size())
        return;
    const Node& node = model.nodes[nodeIndex];
    const QMatrix4x4 animation = nodeTransforms.value(node.Id(), QMatrix4x4());
    // Matrices act on column vectors, so a vertex meets the animation first, then the node's own
    // transformation and last the parent's world.
    const QMatrix4x4 world = parentWorld * node.transformation * animation;
    if (node.meshes.isEmpty()) {
        // The new context replaces the one passed in, so a fold mesh is bent by the nearest fold
        // node above it only. The children still receive the full world matrix, which their
        // ordinary meshes use.
        if (IsCartonFoldNode(model, node)) {
            // The parts below fold about this node's hinge: they are drawn in its parent's world
            // and bent by their weights.
            const FoldContext inner{parentWorld, node.transformation * animation, FoldModifierBounds(node)};
            for (quint32 child : node.children)
                BuildNode(model, int(child), world, inner, viewport, nodeTransforms, selection, depth + 1);
            return;
        }
    } else if (int(node.meshes[0]) < model.meshes.size()) {
        const int meshIndex = int(node.meshes[0]);
        const Mesh& mesh = model.meshes[meshIndex];
        const bool shown = !(mesh.flags & kSceneMeshHidden) || (viewport.GetFlags() & kSceneShowHidden);
        if (shown && int(mesh.materialIndex) < model.materials.size()) {
            const bool transparent = model.materials[int(mesh.materialIndex)].Transparent();
            const bool foldMesh = mesh.flags & kSceneFoldMeshFlags;
            const QMap<int, const LabelPart*> labels = LabelsOnNode(model, node);
            float depthKey = 0.0f;
            // Sorted back to front, the labels of an opaque mesh are blended layers too: without a
            // depth of their own they came last, behind a film already drawn in front of them,
            // and the film hid them.
            if ((transparent || !labels.isEmpty()) && (viewport.GetFlags() & kSceneMirrorPass)) {
                // A fold mesh takes the box of its fold node, as its own vertices do not show
                // where the fold moves them.
                const AABoundingBox bounds = foldMesh ? fold.box : SceneMeshBox(mesh);
                const AABoundingBox box(bounds, RenderContext::GetMatrix(2) * world);
                if (box.valid) {
                    // The box is in view space with the eye at the origin, so the length of its
                    // centre is the distance. Half the diagonal is taken off to get near the front
                    // of the object: a centre 100 away with a diagonal of 40 gives the key 80.
                    const double centre = double(box.Centre().length());
                    const double extent = double((box.maxima - box.minima).length());
                    depthKey = float(centre - 0.5 * extent);
                }
            }
            // The labels of a transparent mesh are queued twice, before the mesh with 2 and after
            // it with 4, because they can be seen through it from behind; an opaque mesh gets the
            // second set only.
            if (transparent) {
                for (auto it = labels.begin(); it != labels.end(); ++it)
                    AddLabelItems(depthKey, model, node, meshIndex, it.key(), it.value(), world, 2, selection);
            }
            if (!foldMesh)
                AddMeshItems(depthKey, model, node, meshIndex, transparent, world, viewport, selection);
            else
                AddFoldMeshItems(depthKey, model, node, meshIndex, transparent, fold.parentWorld, fold.matrix,
                                 selection);
            for (auto it = labels.begin(); it != labels.end(); ++it)
                AddLabelItems(depthKey, model, node, meshIndex, it.key(), it.value(), world, 4, selection);
        }
    }
    for (quint32 child : node.children)
        BuildNode(model, int(child), world, fold, viewport, nodeTransforms, selection, depth + 1);
}

void SceneRenderer::AddMeshItems(float depthKey, const Model& model, const Node& node, int meshIndex, bool transparent,
                                 const QMatrix4x4& world, const Viewport& viewport, const QSet<uint>& selection)
{
    const Mesh& mesh = model.meshes[meshIndex];
    const Material& material = model.materials[int(mesh.materialIndex)];
    const Label* base = SceneBaseArtworkLabel(model, node);
    // A label with bit 0x10 or 0x100 is not baked into the mesh, which then keeps the model's own
    // material.
    if (base && (base->flags & 0x110))
        base = nullptr;
    const int f = base ? base->flags : 0;
    auto item = std::make_unique<DrawItem>();
    item->modelId = uint(model.Id());
    item->meshIndex = meshIndex;
    item->node = &node;
    item->mesh = &mesh;
    item->flags = selection.contains(uint(node.Id())) ? 1 : 0;
    item->world = world;
    item->modelMaterial = &material;
    item->depthKey = depthKey;
    // May be called only when there is a base label. DrawItemWithMaterial takes the baked material
    // whenever one is set, so the pointer to the model's material is cleared. Label bit 0x2 goes
    // in as the artwork mode and bit 0x4 as option 1.
    auto bake = [&](DrawItem& target, quint64 side, int options) {
        target.baked = BakedMaterial(SceneBakedKey(base->id, side), material, *base, f & 0x2, 0, options,
                                     node.modifiers);
        target.modelMaterial = nullptr;
    };
    if (!transparent) {
        item->cullMode = 2;
        if (base)
            bake(*item, 4, (f >> 2) & 1);
        m_opaque.push_back(std::move(item));
        return;
    }
    const AABoundingBox bounds = SceneMeshBox(mesh);
    const float minY = bounds.minima.y();
    // Only the first modifier can describe contents, and only while it is enabled.
    const NodeModifier* contents =
        !node.modifiers.isEmpty() && node.modifiers[0].enabled ? &node.modifiers[0] : nullptr;
    if (!base && !(viewport.GetFlags() & kSceneMirrorPass) && !contents) {
        // Both halves in one draw: depth peeling sorts the layers.
        item->cullMode = 0;
        item->contentsPlane = QVector4D(0.0f, -1.0f, 0.0f, -minY);
        m_transparent.push_back(std::move(item));
        return;
    }
    // From here the mesh is split into two items: this one shows the inside and its copy the
    // outside. Baked artwork, contents and the sorted mirror pass come this way.
    item->cullMode = 1;
    if (bounds.valid) {
        if (contents) {
            item->contentsDiffuse = contents->diffuse;
            item->contentsSpecular = contents->specular;
            item->contentsOpacity = contents->opacity;
            item->contentsPlane = SceneContentsPlane(bounds, world, contents->filllevel);
        } else {
            item->contentsPlane = QVector4D(0.0f, -1.0f, 0.0f, -minY);
        }
    }
    auto nearHalf = std::make_unique<DrawItem>(*item);
    nearHalf->cullMode = 2;
    // The sort puts larger keys first, so with a key of 80 the inside is drawn at 80 and the
    // outside after it at 79.9.
    nearHalf->depthKey = depthKey - 0.1f;
    // With internals set only the inside item keeps the plane at the fill level; the outside one
    // gets the plane through the mesh's lowest y.
    if (contents && bounds.valid && contents->internals)
        nearHalf->contentsPlane = QVector4D(0.0f, -1.0f, 0.0f, -minY);
    if (base) {
        // The halves are baked with different options and so need the separate sides 2 and 4.
        // Under one key the second half would be given the material of the first.
        bake(*item, 2, ((f >> 2) & 1) | 0x12);
        bake(*nearHalf, 4, (f >> 2) & 1);
    }
    m_transparent.push_back(std::move(item));
    m_transparent.push_back(std::move(nearHalf));
}

void SceneRenderer::AddFoldMeshItems(float depthKey, const Model& model, const Node& node, int meshIndex,
                                     bool transparent, const QMatrix4x4& foldParentWorld,
                                     const QMatrix4x4& foldMatrix, const QSet<uint>& selection)
{
    const Mesh& mesh = model.meshes[meshIndex];
    if (mesh.flags & 0x20)
        return;
    const Material& material = model.materials[int(mesh.materialIndex)];
    const quint64 side = (mesh.flags & 0x4) ? 4 : 2;
    const int backSide = (mesh.flags & 0x4) ? 0 : 1;
    const Label* artwork = SceneBaseArtworkLabel(model, node);
    // Bit 0x1 must be set and bit 0x100 clear: flags 0x005 pass, while 0x004 and 0x101 fail. A
    // label that fails is not baked but still counts as artwork below.
    const Label* base = artwork && (artwork->flags & 0x101) == 1 ? artwork : nullptr;
    const int f = base ? base->flags : 0;
    auto item = std::make_unique<DrawItem>();
    item->modelId = uint(model.Id());
    item->meshIndex = meshIndex;
    item->node = &node;
    item->mesh = &mesh;
    item->kind = 1;
    item->flags = selection.contains(uint(node.Id())) ? 1 : 0;
    // The fold matrix is kept apart from the world matrix, because the shader applies it through
    // u_weightMatrix according to the vertex weights; multiplied in here it would move the whole
    // mesh rigidly.
    item->world = foldParentWorld;
    item->foldMatrix = foldMatrix;
    item->cullMode = 2;
    item->depthKey = depthKey;
    item->modelMaterial = &material;
    if (base) {
        item->baked = BakedMaterial(SceneBakedKey(base->id, side), material, *base, 0, backSide, (f >> 2) & 1,
                                    node.modifiers);
        item->modelMaterial = nullptr;
    }
    std::unique_ptr<DrawItem> farHalf;
    // Having artwork is enough for the second half, baked or not; without a usable base label the
    // copy draws with the model's material. Its key is 0.1 larger, which places it before the
    // first half in a sorted list.
    if (transparent && artwork) {
        farHalf = std::make_unique<DrawItem>(*item);
        farHalf->cullMode = 1;
        farHalf->depthKey = depthKey + 0.1f;
        // Adding 16 to the side keeps this bake apart from the first half's, so 4 becomes 20. The
        // option is 2 with label bit 0x4 clear and 1 with it set, where the first half has 0 and
        // 1.
        if (base)
            farHalf->baked = BakedMaterial(SceneBakedKey(base->id, side + 16), material, *base, 0, backSide,
                                           2 - ((f >> 2) & 1), node.modifiers);
    }
    (transparent ? m_transparent : m_opaque).push_back(std::move(item));
    if (farHalf)
        m_transparent.push_back(std::move(farHalf));
}

// Gives (-1, 0) for x, (0, -1) for y and the zero vector when z points up; the signs match the
// normal of the contents plane.
QVector2D SceneRenderer::DominantUpAxis(const QMatrix4x4& world)
{
    const int axis = SceneUpAxis(world);
    return axis == 0 ? QVector2D(-1.0f, 0.0f) : axis == 1 ? QVector2D(0.0f, -1.0f) : QVector2D();
}

void SceneRenderer::DumpTransparentList() const
{
    MacLog("*********************");
    for (const auto& item : m_transparent)
        MacLog("%s%s %f", item->mesh ? item->mesh->name.toUtf8().constData() : "",
               item->cullMode == 1 ? " reverse" : "", double(item->depthKey));
}

void SceneRenderer::SortTransparentList()
{
    // Largest key first means back to front. std::sort promises no order among equal keys, so
    // items that must keep an order need different ones, as the two halves of a mesh have.
    std::sort(m_transparent.begin(), m_transparent.end(),
              [](const std::unique_ptr<DrawItem>& a, const std::unique_ptr<DrawItem>& b) {
                  return a->depthKey > b->depthKey;
              });
}

// Generates a program on the first use of a material, mesh layout and draw mode, then returns the
// stored one. The lookup itself writes the stamp, which keeps the program through the purge of the
// frame.
QSharedPointer<ShaderProgram> SceneRenderer::MeshProgram(const Material& material, const Mesh& mesh, int drawMode)
{
    const quint64 key = MeshMaterialKey(material, mesh, drawMode);
    auto found = m_meshPrograms.find(key);
    if (found == m_meshPrograms.end()) {
        ProgramEntry entry;
        entry.program = MaterialShaderGenerator::CreateProgram(mesh, material, drawMode);
        ++m_counters.programsGenerated;
        found = m_meshPrograms.insert(key, entry);
    }
    found->stamp = m_stamp;
    return found->program;
}

// The labels need a cache of their own: the same material, layout and mode give the same key as in
// MeshProgram, but CreateGeometryProgram makes another kind of program from them.
QSharedPointer<ShaderProgram> SceneRenderer::LabelProgram(const Material& material, const Mesh& mesh, int drawMode)
{
    const quint64 key = MeshMaterialKey(material, mesh, drawMode);
    auto found = m_labelPrograms.find(key);
    if (found == m_labelPrograms.end()) {
        ProgramEntry entry;
        entry.program = MaterialShaderGenerator::CreateGeometryProgram(mesh, material, drawMode);
        ++m_counters.programsGenerated;
        found = m_labelPrograms.insert(key, entry);
    }
    found->stamp = m_stamp;
    return found->program;
}

void SceneRenderer::DrawItemWithMaterial(DrawItem& item, const FrameInputs& inputs, int drawMode,
                                         const QSharedPointer<Texture>& peelDepth,
                                         const QSharedPointer<Texture>& opaqueDepth)
{
    auto buffers = m_modelBuffers.find(item.modelId);
    // Kinds 0 and 1 are meshes, 2 and above are labels; 1 and 3 are the folding ones that need the
    // weight matrix. An item whose buffers or label geometry are gone is passed over without an
    // error.
    const bool label = item.kind >= 2;
    if (buffers == m_modelBuffers.end() || (!label && !buffers->arrays.value(item.meshIndex)) ||
        (label && !item.labelGeometry))
        return;
    RenderContext::SetMatrix(RenderContext::Model, item.world);
    if (item.baked)
        item.baked->stamp = m_stamp;
    const Material& material = item.baked ? item.baked->material : *item.modelMaterial;
    const QSharedPointer<ShaderProgram> program = label ? LabelProgram(material, *item.labelGeometry->layout, drawMode)
                                                        : MeshProgram(material, *item.mesh, drawMode);
    RenderContext::UseProgram(program);
    const QVector3D tint = (item.flags & 1) ? inputs.selectionTint : QVector3D();
    BindMaterial(program, material, label, inputs, peelDepth, opaqueDepth, tint);
    if ((item.kind == 1 || item.kind == 3) && program->HasUniform("u_weightMatrix"))
        program->SetUniform("u_weightMatrix", item.foldMatrix);
    if (item.kind == 0) {
        // Asked once and kept on the item: 0 means not asked yet, 1 that the program has both
        // uniforms, and 2 that one is lacking, after which the plane is no longer sent.
        if (item.contentsState == 0)
            item.contentsState =
                program->HasUniform("u_contentsclip") && program->HasUniform("u_contdiff") ? 1 : 2;
        // Either sign of zero counts as no plane.
        const QVector4D& plane = item.contentsPlane;
        const bool anyPlane = plane.x() != 0.0f || plane.y() != 0.0f || plane.z() != 0.0f || plane.w() != 0.0f;
        if (item.contentsState == 1 && anyPlane) {
            program->SetUniform("u_contentsclip", plane);
            // Contents colours go out only with a valid diffuse colour; otherwise the program gets
            // the plane alone.
            if (item.contentsDiffuse.isValid()) {
                program->SetUniform("u_contdiff", item.contentsDiffuse);
                if (program->HasUniform("u_contspec"))
                    program->SetUniform("u_contspec", item.contentsSpecular);
                if (program->HasUniform("u_contopac"))
                    program->SetUniform("u_contopac", item.contentsOpacity);
            }
        }
    }
    RenderContext::SetCullMode(item.cullMode);
    buffers->stamp = m_stamp;
    if (label) {
        // Pulled towards the viewer from outside, pushed away from inside.
        const float offset = item.cullMode == 1 ? 0.25f : -0.25f;
        // The label lies on its mesh's surface, and without the offset the two would fight over
        // the depth test. It is switched off right after the draw, or the next mesh would be
        // shifted as well.
        RenderContext::SetPolygonOffset(true, offset, offset);
        DrawLabelPart(item);
        RenderContext::SetPolygonOffset(false, 0.0f, 0.0f);
        return;
    }
    RenderContext::Draw(0, buffers->arrays[item.meshIndex]);
}

void SceneRenderer::DrawLabelPart(const DrawItem& item)
{
    // BindMaterial may have left a channel's matrix in slot 0, so the label's own must be set
    // after it. The identity afterwards keeps the label's matrix from reaching the next item.
    RenderContext::SetTextureMatrix(0, item.labelTextureMatrix);
    for (const QSharedPointer<VertexArray>& array : item.labelGeometry->arrays) {
        if (array)
            RenderContext::Draw(0, array);
    }
    RenderContext::SetTextureMatrix(0, QMatrix4x4());
}

// Program A serves kinds 0 and 2, program B the folding kinds 1 and 3. The caller passes the mesh
// pair or the label pair to suit the item, and the program for the item's kind must not be null.
void SceneRenderer::DrawItemWithPrograms(const DrawItem& item, const QSharedPointer<ShaderProgram>& programA,
                                         const QSharedPointer<ShaderProgram>& programB)
{
    auto buffers = m_modelBuffers.find(item.modelId);
    if (buffers == m_modelBuffers.end())
        return;
    RenderContext::SetMatrix(RenderContext::Model, item.world);
    buffers->stamp = m_stamp;
    if (item.kind < 2) {
        const QSharedPointer<VertexArray> array = buffers->arrays.value(item.meshIndex);
        if (!array)
            return;
        if (item.kind == 1) {
            RenderContext::UseProgram(programB);
            programB->SetUniform("u_weightMatrix", item.foldMatrix);
        } else {
            RenderContext::UseProgram(programA);
        }
        RenderContext::Draw(0, array);
        return;
    }
    if (!item.labelGeometry)
        return;
    const QSharedPointer<ShaderProgram>& program = item.kind == 3 ? programB : programA;
    RenderContext::UseProgram(program);
    if (item.kind == 3)
        program->SetUniform("u_weightMatrix", item.foldMatrix);
    // The label's opacity texture as the colour pass of this frame made it; the white default
    // (opaque inside, clear at the edge) when there is none.
    QSharedPointer<Texture> opacity = m_white;
    if (item.baked) {
        const Material::ColourSource& source = item.baked->material.Source(Material::Opacity);
        if (source.HasTexture()) {
            // The key must be formed just as BindMaterial forms it for a label, from the image's
            // hash and the load options; otherwise the lookup misses and the white default is
            // used. Nothing is loaded here.
            const TextureKey key(source.hashvector.value(0), ChannelLoadOptions(Material::Opacity, source, true));
            auto found = m_textures.constFind(key);
            if (found != m_textures.constEnd())
                opacity = found->texture;
        }
    }
    const GLenum unit = program->GetTextureUnit(QStringLiteral("u_opacityMap"));
    if (unit != 0 && opacity)
        RenderContext::BindTexture(opacity, unit);
    DrawLabelPart(item);
}

void SceneRenderer::DrawDepthOnly(const Model*, int, const QSharedPointer<ShaderProgram>& meshProgram,
                                  const QSharedPointer<ShaderProgram>& labelProgram,
                                  const QSharedPointer<ShaderProgram>& foldProgram,
                                  const QSharedPointer<ShaderProgram>& foldLabelProgram, int flagMask)
{
    RenderContext::SetCullMode(2);
    // Either label program turns the label items on, so a caller whose lists hold plain and
    // folding labels must pass both. With neither, labels are left out of the depth.
    const bool labels = labelProgram || foldLabelProgram;
    const qint64 saved = m_stamp;
    // Stamp 0: these draws keep nothing alive.
    m_stamp = 0;
    for (const DrawList* list : {&m_opaque, &m_transparent}) {
        for (const auto& item : *list) {
            // Mask 0 draws everything; mask 1 draws only the items of selected nodes, which carry
            // flag bit 1.
            if (flagMask != 0 && !(item->flags & flagMask))
                continue;
            if (item->kind >= 2) {
                if (labels)
                    DrawItemWithPrograms(*item, labelProgram, foldLabelProgram);
            } else {
                DrawItemWithPrograms(*item, meshProgram, foldProgram);
            }
        }
    }
    m_stamp = saved;
}

// Uses the same 0.25 as the label draws. The offset stays on until the caller switches it off with
// RenderContext::SetPolygonOffset.
void SceneRenderer::SetPolygonOffsetFill(bool towardsViewer)
{
    const float offset = towardsViewer ? -0.25f : 0.25f;
    RenderContext::SetPolygonOffset(true, offset, offset);
}

AABoundingBox SceneRenderer::SceneBounds(const Model* models, const QVector<int>& modelIndices,
                                         const QHash<int, QMatrix4x4>& nodeTransforms)
{
    AABoundingBox box;
    for (int index : modelIndices)
        box = box.United(models[index].BoundingBox(nodeTransforms));
    return box;
}

AABoundingBox SceneRenderer::SceneBounds(const Model* models, int count, const QHash<int, QMatrix4x4>& nodeTransforms)
{
    QVector<int> indices;
    for (int i = 0; i < count; ++i)
        indices.append(i);
    return SceneBounds(models, indices, nodeTransforms);
}

void SceneRenderer::BindMaterial(const QSharedPointer<ShaderProgram>& program, const Material& material, bool isLabel,
                                 const FrameInputs& inputs, const QSharedPointer<Texture>& peelDepth,
                                 const QSharedPointer<Texture>& opaqueDepth, const QVector3D& tint)
{
    const std::pair<const char*, const QSharedPointer<Texture>*> fixed[] = {
        {"us_ambSpec", &inputs.ambientSpecular}, {"us_ambDiff", &inputs.ambientDiffuse},
        {"us_background", &inputs.background},   {"us_noise", &m_noise},
        {"us_wavelength", &m_wavelength},        {"us_peeldepth", &peelDepth},
        {"us_opaquedepth", &opaqueDepth},
    };
    for (const auto& sampler : fixed) {
        // Unit 0 is taken to mean that the program has no such sampler. Generated programs differ
        // in what they use, so each name is asked for before it is bound.
        const GLenum unit = program->GetTextureUnit(QString::fromLatin1(sampler.first));
        if (unit != 0 && *sampler.second)
            RenderContext::BindTexture(*sampler.second, unit);
    }
    if (program->HasUniform("u_envRotation"))
        program->SetUniform("u_envRotation", inputs.environmentRotation);
    const std::pair<const char*, float> floats[] = {{"u_diffuseBrightness", inputs.diffuseBrightness},
                                                    {"u_brightness", inputs.brightness},
                                                    {"u_contrast", inputs.contrast}};
    for (const auto& uniform : floats) {
        if (program->HasUniform(uniform.first))
            program->SetUniform(uniform.first, uniform.second);
    }
    // The size test comes before the access because a material may have fewer than 13 sources.
    if (program->HasUniform("u_holoscale") && material.sources.size() > 12)
        program->SetUniform("u_holoscale", material.sources[12].heightmapScale);
    program->SetUniform("u_tint", tint);

    const int channels[] = {0, 1, 2, 3, 4, 5, 6, 12, 13};
    for (int channel : channels) {
        if (channel >= material.sources.size())
            continue;
        const Material::ColourSource& source = material.sources[channel];
        if (!source.valid)
            continue;
        const QByteArray tag = Material::ChannelTag(channel);
        // A channel whose texture is switched off or missing falls back to a plain uniform: its
        // colour if that is valid, else its single value.
        if (!(source.textureenabled && source.HasTexture())) {
            const QByteArray name = "u_" + tag;
            if (program->HasUniform(name.constData())) {
                if (source.colour.isValid())
                    program->SetUniform(name.constData(), source.colour);
                else
                    program->SetUniform(name.constData(), source.value);
            }
            continue;
        }
        const bool floats = !source.texturevectorhdr.isEmpty() && !source.texturevectorhdr.first().IsNull();
        const int n = floats ? source.texturevectorhdr.size() : source.texturevector.size();
        // Channel 13 has as many samplers as the program declares in us_lent, which may differ
        // from the number of images; other channels have one sampler per image. A program without
        // that property gives 0, an empty map and no binding.
        const int m = channel == 13 ? program->Properties().value(QStringLiteral("us_lent")).toInt() : n;
        // Both counts go into the key, the images in the low and the samplers in the high half, so
        // each pair is worked out once.
        const qint64 mapKey = qint64(n) | (qint64(m) << 32);
        auto map = m_samplerMaps.find(mapKey);
        if (map == m_samplerMaps.end())
            map = m_samplerMaps.insert(mapKey, SamplerImageMap(n, m));
        for (int k = 0; k < map->size(); ++k) {
            QString sampler = QStringLiteral("us_") + QString::fromLatin1(tag);
            // A single sampler goes by its plain name; two or more are elements of a sampler array
            // and need the index in the name.
            if (map->size() >= 2)
                sampler += QStringLiteral("[%1]").arg(k);
            const GLenum unit = program->GetTextureUnit(sampler);
            if (unit == 0)
                continue;
            const int i = map->at(k);
            // One image loaded two ways (single channel or colour, bordered or not, compressed
            // or not) needs two textures.
            const TextureKey key(source.hashvector.value(i), ChannelLoadOptions(channel, source, isLabel));
            auto entry = m_textures.find(key);
            if (entry == m_textures.end()) {
                TextureEntry made;
                made.texture = ChannelTexture(i, channel, source, isLabel);
                ++m_counters.texturesMade;
                entry = m_textures.insert(key, made);
            }
            entry->stamp = m_stamp;
            RenderContext::BindTexture(entry->texture, unit);
            // Wrap modes belong to the texture object, and two sources with the same image and
            // load options share one. They are therefore set at each bind, since the last user may
            // have wanted others.
            entry->texture->SetWrapS(source.uwrap != 0 ? 0 : 1);
            entry->texture->SetWrapT(source.vwrap != 0 ? 0 : 1);
            RenderContext::SetTextureMatrix(0, source.textureMatrix);
        }
    }
}

// Packs all choices about loading into one number. The low byte is passed on to Texture, bits 8
// and 9 hold the border mode, and further flags choose the kind of conversion. The number is also
// part of the texture key, so a new choice must show up in it, or two different loads would share
// a texture.
int SceneRenderer::ChannelLoadOptions(int channel, const Material::ColourSource& source, bool isLabel)
{
    const bool floats = !source.texturevectorhdr.isEmpty() && !source.texturevectorhdr.first().IsNull();
    if (source.texturetype == 1)
        return kSceneNeverCompress | kNormalMapLoad | (floats ? kFloatImageLoad : 0);
    if (source.texturetype == 2)
        return kSceneNeverCompress | kHeightMapLoad | (source.uwrap == 1 ? FloatImage::Repeat : 0);
    if (channel == Material::Holographic)
        return kHolographicLoad;
    // Only labels get a border: mode 1 for channel 0 and mode 2 for channel 4. A label's channel 4
    // with compression allowed gives 0x201, and 0x221 with compression switched off.
    const int border = !isLabel ? 0 : channel == 0 ? 1 : channel == 4 ? 2 : 0;
    int options = (channel == 3 || channel == 4) ? 1 : 0;
    const QSettings* settings = AppGlobals::Settings();
    if (settings && !settings->value(QStringLiteral("Preferences/3DOptions/CompressTextures"), true).toBool())
        options |= kSceneNeverCompress;
    return options | (border << 8);
}

// Keeps the red value and sets the other three: a pixel of (200, 50, 30, 255) becomes (200, 0,
// 255, 128). The conversion to ARGB32 comes first so that each scan line can be read as an array
// of QRgb.
QImage SceneRenderer::HolographicLookupImage(const QImage& image)
{
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage lookup(source.size(), QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(lookup.scanLine(y));
        for (int x = 0; x < source.width(); ++x)
            out[x] = qRgba(qRed(in[x]), 0, 255, 128);
    }
    return lookup;
}

namespace {
// Shared by all renderers of the process, and null until SetNormalMapMaker is called.
SceneRenderer::NormalMapMaker g_normalMapMaker = nullptr;
} // namespace

void SceneRenderer::SetNormalMapMaker(NormalMapMaker maker)
{
    g_normalMapMaker = maker;
}

QSharedPointer<Texture> SceneRenderer::ChannelTexture(int imageIndex, int channel,
                                                      const Material::ColourSource& source, bool isLabel)
{
    const int load = ChannelLoadOptions(channel, source, isLabel);
    // Tested before the normal-map flag, because a normal map stored as floats carries both flags
    // and its pixels are in texturevectorhdr.
    if (load & kFloatImageLoad)
        return Texture::MakeFromFloatImage(source.texturevectorhdr.at(imageIndex), load & 0xff);
    const QImage& image = source.texturevector.at(imageIndex);
    if (load & kNormalMapLoad)
        return Texture::MakeFromImage(image, load & 0xff);
    if (load & kHeightMapLoad) {
        // The processor conversion stands in while no GPU maker is installed (programs without a
        // lighting layer, such as the renderer's own tests).
        if (g_normalMapMaker)
            return g_normalMapMaker(image, (load & FloatImage::Repeat) ? 1 : 0, source.heightmapScale);
        const FloatImage normals = FloatImage::FromHeightMap(image, (load & FloatImage::Repeat) ? FloatImage::Repeat
                                                                                               : FloatImage::Clamp,
                                                             source.heightmapScale);
        if (normals.IsNull())
            KA_THROW(QStringLiteral("Unable to make a normal map of a %1 x %2 height map")
                         .arg(image.width())
                         .arg(image.height()),
                     0);
        return Texture::MakeFromFloatImage(normals, kSceneNeverCompress);
    }
    // Only the first image of the channel is turned into a lookup image; the others are loaded as
    // they are.
    if (load & kHolographicLoad)
        return Texture::MakeFromImage(imageIndex == 0 ? HolographicLookupImage(image) : image, 0);
    // Undoes the packing of ChannelLoadOptions: 0x201 gives border mode 2 and texture options 1.
    return MakeMipmappedTexture(image, (load >> 8) & 3, load & 0xff);
}

// Picks which image each sampler shows. Equal counts map one to one, two samplers take the first
// and last image, and one takes the middle, image 2 of 5. Without images or samplers the map is
// empty, and BindMaterial then binds nothing.
QVector<int> SceneRenderer::SamplerImageMap(int imageCount, int samplerCount)
{
    const int n = imageCount;
    const int m = samplerCount;
    QVector<int> map;
    if (m <= 0 || n <= 0)
        return map;
    if (m == n) {
        for (int i = 0; i < n; ++i)
            map.append(i);
    } else if (m == 2) {
        map = {0, n - 1};
    } else if (m == 1) {
        map = {n / 2};
    } else {
        map.append(0);
        // The ends are fixed and the samplers between them step evenly from image 1 on, rounding
        // down. With 10 images and 5 samplers the step is 8 / 3 and the map is 0, 1, 3, 6, 9.
        const float step = float(n - 2) / float(m - 2);
        for (int i = 0; i <= m - 3; ++i)
            map.append(int(float(i) * step + 1.0f));
        map.append(n - 1);
    }
    return map;
}

QSharedPointer<Texture> SceneRenderer::MakeMipmappedTexture(const QImage& image, int borderMode, int options)
{
    // Scaling up past what the context takes would fail the upload (or allocate without bound).
    const int maxSize = GetGLInfo().maxTextureSize;
    // The largest power of two within the context's limit, or within 16384 when no limit is known.
    int cap = 1;
    while (cap * 2 <= (maxSize > 0 ? maxSize : 16384) && cap < (1 << 30))
        cap *= 2;
    // Each side is rounded up by itself, so 300 x 200 becomes 512 x 256 and the proportions may
    // change; texture coordinates run from 0 to 1 and do not notice.
    int w = std::min(SceneNextPowerOfTwo(image.width()), cap);
    int h = std::min(SceneNextPowerOfTwo(image.height()), cap);
    QImage level = image.size() == QSize(w, h) ? image : image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QSharedPointer<Texture> texture = Texture::MakeFromImage(level, options);
    for (int i = 1;; ++i) {
        w /= 2;
        h /= 2;
        // Levels end before the shorter side reaches 64: 1024 x 1024 gets 512, 256 and 128 as
        // levels 1 to 3, and 512 x 256 gets just 256 x 128.
        if (std::min(w, h) <= 64)
            break;
        // QPainter cannot draw into indexed, grey or one-bit images.
        const QImage::Format format = image.format();
        const bool paintable = format != QImage::Format_Indexed8 && format != QImage::Format_Grayscale8 &&
                               format != QImage::Format_Grayscale16 && format != QImage::Format_Mono &&
                               format != QImage::Format_MonoLSB && format != QImage::Format_Invalid;
        QImage next(w, h, paintable ? format : QImage::Format_ARGB32);
        // A new QImage has undefined pixels, and painting a translucent image blends with what is
        // there, so the level must start out clear.
        if (next.format() == QImage::Format_ARGB32)
            next.fill(Qt::transparent);
        {
            // The block ends the painter before next is given a border, loaded or replaced; an
            // image must not be swapped while a painter is active on it.
            QPainter painter(&next);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(0, 0, w, h), level);
        }
        // Smooth halving mixes the edge with its neighbours, so the border is drawn afresh on each
        // smaller level.
        if (borderMode == 1)
            next = AddTransparentBorder(next);
        else if (borderMode == 2)
            next = AddBlackBorder(next);
        texture->Load(next, i, options);
        level = next;
    }
    texture->SetFilter(1);
    if (Texture::AnisotropySupported())
        texture->SetAnisotropy(16.0f);
    return texture;
}

// Puts the camera where a sphere of the given radius spans the field of view times fill. Radius
// 100 at 60 degrees with the centre at z 0 gives about 173 for a fill of 1 and 373 for 0.5. A fill
// above 1 counts as 1, and it must be greater than 0.
void SceneRenderer::FitCamera(const QVector3D& centre, QVector3D& position, QVector3D& pivot, float radius,
                              float fovDegrees, float fill)
{
    pivot = -centre;
    const double k = std::min(double(fill), 1.0);
    const double distance = double(centre.z()) + double(radius) / std::tan(k * double(fovDegrees) * M_PI / 180.0 * 0.5);
    position = QVector3D(0.0f, 0.0f, float(distance));
}

namespace {

// The share of the view's narrower half-extent that a fitted box's sphere may fill.
constexpr double kOrbitFraction = 0.95;

} // namespace

void SceneRenderer::FitCameraToBox(const QVector3D& minima, const QVector3D& maxima, float pitch, float yaw,
                                   float fovDegrees, float aspect, float fraction, QVector3D& position,
                                   QVector3D& pivot)
{
    const QVector3D centre = (minima + maxima) * 0.5f;
    pivot = -centre;
    // The view turns about the pivot as the view matrix does: pitch about x after yaw about y.
    QMatrix4x4 turn;
    turn.rotate(pitch, 1.0f, 0.0f, 0.0f);
    turn.rotate(yaw, 0.0f, 1.0f, 0.0f);
    // Half the field of view in radians is degrees times pi / 360. Scaling the tangent by fraction
    // narrows the view the corners must fit into, which leaves a margin around the box.
    const double tanV = std::tan(double(fovDegrees) * M_PI / 360.0) * double(fraction);
    // The lower limit on the aspect keeps the division by tanH below from dividing by zero when a
    // view has no width.
    const double tanH = tanV * double(std::max(aspect, 1e-3f));
    // A corner at (x, y, z) about the pivot is seen at depth d - z from a camera at distance d:
    // it lies inside when |x| <= (d - z) tanH and |y| <= (d - z) tanV.
    // Never nearer than where the box's sphere fills the narrower way of the view to
    // kOrbitFraction: turned afterwards, the camera still shows the whole box.
    const double radius = 0.5 * double((maxima - minima).length());
    // Both tangents already hold fraction, so it is divided out again: this bound rests on the
    // full view and not on the narrowed one.
    const double tanMin = std::min(tanV, tanH) / double(std::max(fraction, 1e-3f)) * kOrbitFraction;
    // The sine and not the tangent, because the lines of sight touch the sphere at its sides, in
    // front of its centre.
    double distance = radius / std::sin(std::atan(tanMin));
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of the number choose the minimum or maximum for x, y and z: corner 5 has
        // the largest x, the smallest y and the largest z.
        const QVector3D p(corner & 1 ? maxima.x() : minima.x(), corner & 2 ? maxima.y() : minima.y(),
                          corner & 4 ? maxima.z() : minima.z());
        const QVector3D seen = turn.map(p - centre);
        // The largest demand wins. For a cube from -50 to 50 seen straight on at 60 degrees with
        // aspect 1, the sphere asks for about 180. At fraction 1 the corners ask for 50 + 50 /
        // 0.577, about 137, and the sphere decides; at fraction 0.5 they ask for about 223 and
        // decide themselves.
        distance = std::max(distance, double(seen.z()) + std::fabs(double(seen.x())) / tanH);
        distance = std::max(distance, double(seen.z()) + std::fabs(double(seen.y())) / tanV);
    }
    position = QVector3D(0.0f, 0.0f, float(distance));
}

// Scales the model to the clip range instead of moving only the camera. The pivot is the centre
// itself, while the two functions above return its negative.
void SceneRenderer::FitModel(const QVector3D& centre, QVector3D& pivot, QVector3D& scale, float& distance,
                             bool noClamp, float radius, float fovDegrees, float nearPlane, float farPlane,
                             float fill)
{
    pivot = centre;
    if (radius == 0.0f) {
        // The scale formula divides by the radius; an empty model keeps its size.
        scale = QVector3D(1.0f, 1.0f, 1.0f);
        distance = 300.0f;
        return;
    }
    // After scaling, the radius is a quarter of the clip range. With planes at 100 and 500 and a
    // radius of 50 the scale is 2, and at 60 degrees with fill 1 and the centre at z 0 the
    // distance is about 173.
    const float s = ((farPlane - nearPlane) * 0.25f) / radius;
    scale = QVector3D(s, s, s);
    // With noClamp a fill above 1 is let through and brings the camera nearer: 1.5 at 60 degrees
    // makes the half angle 45 instead of 30 degrees.
    const double k = noClamp ? double(fill) : std::min(double(fill), 1.0);
    distance = float(double(s) *
                     (double(centre.z()) + double(radius) / std::tan(k * double(fovDegrees) * M_PI / 180.0 * 0.5)));
}

} // namespace ka
