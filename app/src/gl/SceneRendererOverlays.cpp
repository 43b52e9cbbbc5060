// Diagnostic services beside the scene renderer's frame: the normals overlay, paths, node
// bounds and a bounding box reduced on the GPU by minimum and maximum blending.

#include "gl/SceneRenderer.h"

#include "carton/engine/CartonFold.h"
#include "gl/FrameBuffer.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "scene/TimeLineFrame.h"

#include <QOpenGLFunctions_3_2_Core>

#include <algorithm>
#include <functional>

namespace ka {

namespace {

// Capacity of the shared line buffer in vertices, that is 500 lines. It must stay even: AddLine
// adds two vertices at a time and flushes when the count equals this number exactly.
constexpr int kOverlayLineVertices = 1000;
// Compared for equality with a mesh's primitive types, so a mesh that mixes in other types gets no
// normal lines.
constexpr int kOverlayTriangles = 4;
/// Hidden meshes and the two kinds of mesh the bounds leave out.
constexpr qint32 kBoundsSkippedMeshes = 0x2 | 0x10 | 0x20;
// Meshes that NodeBoundsBelow leaves out. The mask covers 0x4, 0x8, 0x10 and 0x20 but not 0x2, so
// a mesh with 0x2 alone still counts there although the GPU reduction skips it.
constexpr qint32 kBoundsFoldMeshes = 0x3c;
/// RGBA 32-bit float: RGB 32F is not a format every driver renders into.
constexpr int kBoundsTargetType = 17;

// Shared by the seed search and the draw pass, so that the starting value is not taken from a mesh
// the reduction would leave out.
bool BoundsMeshCounts(const Mesh& mesh)
{
    return !(mesh.flags & kBoundsSkippedMeshes) && !mesh.faces.IsEmpty() && !mesh.vertices.isEmpty();
}

/// Depth-first over the listed models' nodes with their world matrices (parent, own transform,
/// then the frame's); a damaged tree that loops is cut at its node count.
void WalkBoundsNodes(const Model& model, int nodeIndex, const QMatrix4x4& parent,
                     const QHash<int, QMatrix4x4>& nodeTransforms, int depth,
                     const std::function<bool(const Node&, const QMatrix4x4&)>& visit)
{
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size() || depth > model.nodes.size())
        return;
    const Node& node = model.nodes[nodeIndex];
    // A node without an entry in the table gets the identity, which leaves its own transform as it
    // stands.
    const QMatrix4x4 world = parent * node.transformation * nodeTransforms.value(node.Id(), QMatrix4x4());
    // A false result cuts off this node's subtree and nothing else. Siblings are still visited, so
    // a visitor that wants to stop altogether has to remember that itself.
    if (!visit(node, world))
        return;
    for (quint32 child : node.children)
        WalkBoundsNodes(model, int(child), world, nodeTransforms, depth + 1, visit);
}

// Unites the world boxes of a node and its descendants on the CPU. The result stays empty when
// nothing below contributes, and the depth limit ends a tree that loops.
AABoundingBox NodeBoundsBelow(const Model& model, const Node& node, const QMatrix4x4& parent,
                              const QHash<int, QMatrix4x4>& nodeTransforms, int depth)
{
    AABoundingBox box;
    if (depth > model.nodes.size())
        return box;
    const QMatrix4x4 world = parent * node.transformation * nodeTransforms.value(node.Id(), QMatrix4x4());
    // A fold node is bounded by its modifier, and its meshes are then not looked at.
    if (IsCartonFoldNode(model, node)) {
        box = box.United(world * FoldModifierBounds(node));
    } else if (!node.meshes.isEmpty() && int(node.meshes[0]) < model.meshes.size()) {
        // The node's first mesh is the one measured; further meshes of the same node add nothing
        // to the box.
        const Mesh& mesh = model.meshes[int(node.meshes[0])];
        // The mesh's own box from its vertices, as its tree bounds it.
        if (!(mesh.flags & kBoundsFoldMeshes))
            box = box.United(world * AABoundingBox(mesh.vertices, 0, -1));
    }
    for (quint32 child : node.children) {
        if (int(child) < model.nodes.size())
            box = box.United(NodeBoundsBelow(model, model.nodes[int(child)], world, nodeTransforms, depth + 1));
    }
    return box;
}

// Visits the subtree as WalkBoundsNodes does but without the frame's node matrices, so the lines
// show the model's stored pose.
void DrawNormalsBelow(SceneRenderer& renderer, const Model& model, int nodeIndex, const QMatrix4x4& parent,
                      int depth)
{
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size() || depth > model.nodes.size())
        return;
    const Node& node = model.nodes[nodeIndex];
    const QMatrix4x4 world = parent * node.transformation;
    // Lines of 5 world units whatever the node's scale.
    const float axis = (world.map(QVector3D(1.0f, 0.0f, 0.0f)) - world.map(QVector3D())).length();
    // The lines are built in the node's own space and scaled by the model matrix when drawn. A
    // node scaled by 2 gets a length of 2.5, which comes out as 5 in the world. A node collapsed
    // to zero gets length 0 rather than a division by zero.
    const float length = axis > 0.0f ? 5.0f / axis : 0.0f;
    RenderContext::SetMatrix(RenderContext::Model, world);
    RenderContext::UseProgram(renderer.FlatColourProgram());
    const bool morph = model.metadata.modelType == ModelMetaData::Flexible && model.metadata.interpolation != 0.0f;
    for (quint32 index : node.meshes) {
        if (int(index) >= model.meshes.size())
            continue;
        const Mesh& mesh = model.meshes[int(index)];
        if (mesh.primitiveTypes != kOverlayTriangles)
            continue;
        // Without a matching animation mesh the mesh serves as its own target, and the
        // interpolation then moves nothing.
        const Mesh& target = morph && int(index) < model.animMeshes.size() ? model.animMeshes[int(index)] : mesh;
        renderer.DrawNormalLines(morph ? model.metadata.interpolation : 0.0f, length, mesh.vertices, target.vertices,
                                 mesh.normals, target.normals, QColor(0, 255, 0, 255));
    }
    for (quint32 child : node.children)
        DrawNormalsBelow(renderer, model, int(child), world, depth + 1);
    // The children have set their own matrices by now. Each call that got past the range check
    // leaves the parent's matrix behind, so the outermost one ends with the matrix its caller
    // passed in.
    RenderContext::SetMatrix(RenderContext::Model, parent);
}

} // namespace

void SceneRenderer::DrawNormals(const Model& model, int nodeIndex, const QMatrix4x4& parent)
{
    DrawNormalsBelow(*this, model, nodeIndex, parent, 0);
}

// Opens a run of lines in one colour, to be followed by AddLine calls and closed by EndLines.
// Buffer and vertex count are members, so two runs cannot be interleaved.
void SceneRenderer::BeginLines(const QColor& colour)
{
    if (!m_lines) {
        m_lineBuffer = VertexBuffer::Make("3f", kOverlayLineVertices, 2);
        m_lines = VertexArray::Create(m_lineBuffer, ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex")));
    }
    RenderContext::SetLineWidth(1.0f);
    RenderContext::UseProgram(m_noLight);
    m_noLight->SetUniform("u_baseColour", colour);
    m_lineVertices = 0;
}

void SceneRenderer::AddLine(const QVector3D& a, const QVector3D& b)
{
    // Locked at the first line of a batch and not in BeginLines, so a run without lines neither
    // locks nor draws.
    if (m_lineVertices == 0)
        m_lineBuffer->Lock(0, 0, VertexBuffer::ToEnd);
    m_lineBuffer->Add(a);
    m_lineBuffer->Add(b);
    m_lineVertices += 2;
    if (m_lineVertices == kOverlayLineVertices)
        FlushLines(m_lineVertices);
}

// Ends the lock before the draw reads the buffer. Setting the count to zero makes the next AddLine
// lock again and fill from the start; the counter records lines, so 1000 vertices count as 500.
void SceneRenderer::FlushLines(int vertices)
{
    m_lineBuffer->Unlock();
    RenderContext::Draw(3, m_lines, 0, vertices);
    m_counters.lineBatches.append(vertices / 2);
    m_lineVertices = 0;
}

// Draws the remainder. A run of 600 lines has already flushed 500 from AddLine and leaves 100 for
// here; a run of exactly 500 leaves nothing. Without this call the last lines would be lost and
// the buffer would stay locked.
void SceneRenderer::EndLines()
{
    if (m_lineVertices > 0)
        FlushLines(m_lineVertices);
}

void SceneRenderer::DrawNormalLines(float t, float length, const QVector<QVector3D>& positions,
                                    const QVector<QVector3D>& animPositions, const QVector<QVector3D>& normals,
                                    const QVector<QVector3D>& animNormals, const QColor& colour)
{
    BeginLines(colour);
    // A normal or target list shorter than the positions (a damaged file) ends or stills the lines.
    const int count = std::min(positions.size(), normals.size());
    for (int j = 0; j < count; ++j) {
        const QVector3D a = positions[j];
        // Linear between the two poses: from 0 to 10 at t = 0.25 gives 2.5. A missing target falls
        // back to the position itself, so the difference is zero and the point stays put.
        const QVector3D p = a + ((j < animPositions.size() ? animPositions[j] : a) - a) * t;
        const QVector3D an = normals[j];
        // Blending shortens a normal: (1, 0, 0) and (0, 1, 0) at one half give a length of about
        // 0.71. Normalising restores the full line length, and opposite normals that cancel out
        // give a line of no length.
        const QVector3D n = (an + ((j < animNormals.size() ? animNormals[j] : an) - an) * t).normalized();
        AddLine(p, p + n * length);
    }
    EndLines();
}

// Marks each point with a cross of 5 units along x and y and joins it to the point before. Three
// points make six cross lines and two links.
void SceneRenderer::DrawPath(const QVector<QVector3D>& points, const QColor& colour)
{
    BeginLines(colour);
    // The points are used as world positions. The matrix must be set before the first AddLine,
    // since a full buffer is drawn from inside it.
    RenderContext::SetMatrix(RenderContext::Model, QMatrix4x4());
    for (int i = 0; i < points.size(); ++i) {
        const QVector3D& p = points[i];
        AddLine(p - QVector3D(2.5f, 0.0f, 0.0f), p + QVector3D(2.5f, 0.0f, 0.0f));
        AddLine(p - QVector3D(0.0f, 2.5f, 0.0f), p + QVector3D(0.0f, 2.5f, 0.0f));
        if (i >= 1)
            AddLine(p, points[i - 1]);
    }
    EndLines();
}

// Draws the counted meshes once, with program, blending and viewport left to the caller.
// ComputeGpuBounds runs it twice, changing just the target texel and the blend equation in
// between.
void SceneRenderer::DrawBoundsPass(const Model* models, const QVector<int>& modelIndices,
                                   const QHash<int, QMatrix4x4>& nodeTransforms)
{
    for (int index : modelIndices) {
        const Model& model = models[index];
        const ModelBuffers* buffers = FindModelBuffers(uint(model.Id()));
        if (!buffers)
            continue;
        WalkBoundsNodes(model, model.rootNode, QMatrix4x4(), nodeTransforms, 0,
                        [&](const Node& node, const QMatrix4x4& world) {
                            for (quint32 mesh : node.meshes) {
                                const QSharedPointer<VertexArray> array = buffers->arrays.value(int(mesh));
                                if (!array || int(mesh) >= model.meshes.size() || !BoundsMeshCounts(model.meshes[int(mesh)]))
                                    continue;
                                RenderContext::SetMatrix(RenderContext::Model, world);
                                RenderContext::Draw(6, array);
                            }
                            return true;
                        });
    }
}

void SceneRenderer::ComputeGpuBounds(const Model* models, int modelCount, const TimeLineFrame& frame)
{
    QVector<int> indices;
    for (int i = 0; i < modelCount; ++i)
        indices.append(i);
    ComputeGpuBounds(models, indices, frame);
}

// Reduces the models' vertices to a box in a target of two texels, the left one keeping the
// minimum and the right one the maximum. Nothing is returned here; GpuBounds reads the texels
// afterwards.
void SceneRenderer::ComputeGpuBounds(const Model* models, const QVector<int>& modelIndices, const TimeLineFrame& frame)
{
    if (!m_boundsTarget) {
        QSharedPointer<Texture> texels = Texture::Make(2, 1, kBoundsTargetType, 0, 0);
        texels->SetFilter(0);
        m_boundsTarget = FrameBuffer::Create();
        m_boundsTarget->AttachTexture(texels, 0, 0);
        m_boundsProgram = ShaderProgram::Create(QStringLiteral(":/resource/aabbcalc"));
        // The minimum is the picture's output; the maximum only rides along.
        m_boundsProgram->SetOutputs(QStringLiteral("o_min,o_max"));
    }
    // Comes before the passes because DrawBoundsPass looks buffers up by model id and skips a
    // model that has none.
    for (int index : modelIndices)
        UpdateModelBuffers(models[index]);
    // Both passes overwrite the model matrix for each mesh they draw, so the caller's is put back
    // at the end.
    const QMatrix4x4 savedModel = RenderContext::GetMatrix(RenderContext::Model);
    RenderContext::PushFrameBuffer(m_boundsTarget);
    RenderContext::SetViewport(QRect(0, 0, 2, 1));

    // Both texels start from a real vertex, not from the origin.
    QVector3D seed;
    // With a target cleared to the origin, a scene between x = 5 and x = 8 would get a minimum of
    // 0, since blending can lower that value but not raise it.
    bool seeded = false;
    for (int index : modelIndices) {
        const Model& model = models[index];
        WalkBoundsNodes(model, model.rootNode, QMatrix4x4(), frame.nodeMatrices, 0,
                        [&](const Node& node, const QMatrix4x4& world) {
                            for (quint32 mesh : node.meshes) {
                                // The walk may still enter sibling nodes after a seed is found,
                                // and this test keeps the first one.
                                if (seeded || int(mesh) >= model.meshes.size())
                                    continue;
                                const Mesh& m = model.meshes[int(mesh)];
                                if (!BoundsMeshCounts(m) || m.faces.FaceVertexCount(0) < 1)
                                    continue;
                                const uint first = m.faces.Face(0)[0];
                                if (int(first) < m.vertices.size()) {
                                    seed = world.map(m.vertices[int(first)]);
                                    seeded = true;
                                }
                            }
                            return !seeded;
                        });
        if (seeded)
            break;
    }
    // When no mesh qualifies the seed is still (0, 0, 0), and GpuBounds then reports a box with
    // both corners at the origin.
    RenderContext::ClearColour(0, seed);

    RenderContext::UseProgram(m_boundsProgram);
    RenderContext::SetBlendMode(0);
    RenderContext::SetDepthTest(0);
    RenderContext::SetDepthWrite(false);
    RenderContext::SetBlendFunc(1, 1);
    RenderContext::SetViewport(QRect(0, 0, 1, 1));
    RenderContext::SetBlendEquation(3);
    DrawBoundsPass(models, modelIndices, frame.nodeMatrices);
    // Moving the one-pixel viewport to the second texel leaves the finished minimum untouched
    // while the maximum is gathered.
    RenderContext::SetViewport(QRect(1, 0, 1, 1));
    RenderContext::SetBlendEquation(4);
    DrawBoundsPass(models, modelIndices, frame.nodeMatrices);
    RenderContext::PopFrameBuffer();
    RenderContext::SetBlendEquation(0);
    RenderContext::SetBlendMode(0);
    RenderContext::SetDepthTest(3);
    RenderContext::SetDepthWrite(true);
    RenderContext::SetMatrix(RenderContext::Model, savedModel);
}

// Reads the last ComputeGpuBounds result into memory, which makes the CPU wait for the GPU to
// finish it. Before the first computation there is no target and an empty box comes back.
AABoundingBox SceneRenderer::GpuBounds()
{
    if (!m_boundsTarget)
        return AABoundingBox();
    float texels[6] = {};
    RenderContext::PushFrameBuffer(m_boundsTarget);
    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
    // One row is six floats, 24 bytes and already a multiple of 4, so the read adds no padding and
    // fits the array exactly.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.glReadPixels(0, 0, 2, 1, GL_RGB, GL_FLOAT, texels);
    RenderContext::PopFrameBuffer();
    return AABoundingBox(QVector3D(texels[0], texels[1], texels[2]), QVector3D(texels[3], texels[4], texels[5]));
}

// The CPU counterpart for a single node. The parent matrix must not contain the node's own
// transform, which is multiplied in during the walk.
AABoundingBox SceneRenderer::NodeBounds(const Model& model, const Node& node, const QMatrix4x4& parent,
                                        const QHash<int, QMatrix4x4>& nodeTransforms)
{
    return NodeBoundsBelow(model, node, parent, nodeTransforms, 0);
}

} // namespace ka
