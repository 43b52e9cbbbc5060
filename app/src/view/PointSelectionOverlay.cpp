/*
 * Draws a mesh's triangles in several passes and marks selected points and triangles in red.
 * SetMesh must come first: it builds one vertex array with world positions, a colour per vertex
 * and two index buffers, 0 for the mesh's triangles and 1 for the selected ones. SetSelection
 * rewrites the colours and fills buffer 1, and Draw switches between the two buffers. Without a
 * vertex array, SetSelection and Draw do nothing.
 */
#include "view/PointSelectionOverlay.h"

#include "gl/IndexBuffer.h"
#include "gl/RenderContext.h"
#include "gl/RenderScopes.h"
#include "gl/ShaderProgram.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "model/Mesh.h"

#include <QColor>
#include <QVector4D>

namespace ka {

namespace {

// The alpha values tell the two kinds of vertex apart: 0 for unselected, 1 for selected.
const QVector4D kHiddenVertex(0.0f, 0.0f, 1.0f, 0.0f);
const QVector4D kSelectedVertex(1.0f, 0.0f, 0.0f, 1.0f);
const QColor kSelectedTriangles(192, 0, 0, 128);

} // namespace

PointSelectionOverlay::PointSelectionOverlay() = default;
PointSelectionOverlay::~PointSelectionOverlay() = default;

void PointSelectionOverlay::SetMesh(const Mesh& mesh, const QMatrix4x4& world)
{
    // An empty mesh changes nothing, so the earlier mesh and its selection stay.
    if (mesh.vertices.isEmpty())
        return;
    m_world = world;
    m_positions.clear();
    // The selection holds vertex indices of the old mesh, which mean nothing in the new one.
    m_selectedPoints.clear();
    m_selectedTriangles.clear();
    m_vertexArray.reset();
    m_positions.reserve(mesh.vertices.size());
    // Stored in world space, which is why Draw sets an identity model matrix; using the world
    // matrix there too would apply it twice.
    for (const QVector3D& v : mesh.vertices)
        m_positions.append(world.map(v));
    // The programs do not depend on the mesh, so they are made once and survive Clear.
    if (!m_lineProgram)
        m_lineProgram = ShaderProgram::Create(QStringLiteral(":/resource/line"));
    if (!m_pointProgram)
        m_pointProgram = ShaderProgram::Create(QStringLiteral(":/resource/point"));

    const qint64 count = m_positions.size();
    const QSharedPointer<VertexBuffer> positions = VertexBuffer::Make("3f", count, m_positions.constData(), 0);
    // Every vertex starts opaque blue, until the first SetSelection replaces all the colours.
    QVector<QVector4D> colours(int(count), QVector4D(0.0f, 0.0f, 1.0f, 1.0f));
    const QSharedPointer<VertexBuffer> colourBuffer = VertexBuffer::Make("4f", count, colours.constData(), 1);
    QVector<uint> triangles;
    const int faceCount = mesh.faces.FaceCount();
    for (int f = 0; f < faceCount; ++f) {
        if (mesh.faces.FaceVertexCount(f) != 3)
            continue;
        const uint* face = mesh.faces.Face(f);
        // A damaged face pointing past the vertices would draw garbage or fault in the driver.
        if (!face || face[0] >= uint(count) || face[1] >= uint(count) || face[2] >= uint(count))
            continue;
        triangles << face[0] << face[1] << face[2];
    }
    m_vertexArray = VertexArray::Create(positions, ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex")));
    m_vertexArray->AddVertexBuffer(colourBuffer, ShaderProgram::DefaultAttributes(QStringLiteral("a_colour0")), 0);
    // A mesh without usable triangles gets no buffer 0; Draw checks for that before each pass that
    // needs it.
    if (!triangles.isEmpty())
        m_vertexArray->SetIndexBufferAt(0, IndexBuffer::Create(true, triangles.constData(), triangles.size(), false));
    // Room for every face selected once: 10 faces give 30 indices. The minimum of 3 keeps the
    // buffer from being empty when there are no faces.
    m_vertexArray->SetIndexBufferAt(1, IndexBuffer::Create(true, qMax<qint64>(3 * faceCount, 3), true));
    m_vertexArray->SetIndexBuffer(0);
}

// Both lists hold vertex indices, triangleIndices three for each triangle. Each call replaces the
// whole earlier selection.
void PointSelectionOverlay::SetSelection(const QVector<int>& points, const QVector<int>& triangleIndices)
{
    if (!m_vertexArray)
        return;
    const int count = m_positions.size();
    auto inside = [count](int index) { return index >= 0 && index < count; };
    {
        // Binding 1 is the colour buffer because SetMesh adds it after the positions.
        VertexBuffer& colours = *m_vertexArray->Bindings().at(1).buffer;
        VertexBufferLock lock(colours);
        // The buffer is refilled from the start, one entry per vertex, before single entries are
        // overwritten below.
        for (int i = 0; i < count; ++i)
            colours.Add(kHiddenVertex);
        m_selectedPoints.clear();
        for (int p : points) {
            if (!inside(p))
                continue;
            m_selectedPoints.append(p);
            colours.Set(p, kSelectedVertex);
        }
        lock.Unlock();
    }
    m_selectedTriangles.clear();
    const QSharedPointer<IndexBuffer> selected = m_vertexArray->IndexBuffers().value(1);
    // Takes whole triples only: of 7 indices the last is left out. One index out of range drops
    // its whole triangle.
    for (int i = 0; i + 2 < triangleIndices.size(); i += 3) {
        if (inside(triangleIndices[i]) && inside(triangleIndices[i + 1]) && inside(triangleIndices[i + 2]))
            m_selectedTriangles << triangleIndices[i] << triangleIndices[i + 1] << triangleIndices[i + 2];
    }
    // Cuts a selection that exceeds the buffer, for example one with repeated triangles, at a
    // triangle boundary: with room for 30 indices, 36 become 30.
    if (m_selectedTriangles.size() > selected->Count())
        m_selectedTriangles.resize(int(selected->Count() / 3 * 3));
    // An empty selection leaves old indices in the buffer; they are not drawn, because Draw goes
    // by the size of m_selectedTriangles.
    if (!m_selectedTriangles.isEmpty()) {
        selected->Lock(2, 0, m_selectedTriangles.size());
        for (int index : qAsConst(m_selectedTriangles))
            selected->Add(uint(index));
        selected->Unlock();
    }
}

void PointSelectionOverlay::Draw()
{
    if (m_positions.isEmpty() || !m_vertexArray)
        return;
    const bool hasTriangles = m_vertexArray->IndexBuffers().value(0) != nullptr;
    const int selectedCount = m_selectedTriangles.size();
    RenderContext::SetMatrix(RenderContext::Model, QMatrix4x4());
    RenderContext::SetBlendMode(0);
    RenderContext::SetProgramPointSize(true);
    RenderContext::SetDepthTest(3);
    RenderContext::SetCullMode(1);
    RenderContext::SetPolygonMode(0);

    RenderContext::UseProgram(m_lineProgram);
    m_lineProgram->SetUniform("u_basecolour", QColor(192, 192, 192, 255));
    m_vertexArray->SetIndexBuffer(0);
    if (hasTriangles)
        RenderContext::Draw(0, m_vertexArray);
    if (selectedCount > 0) {
        RenderContext::SetBlendMode(1);
        m_lineProgram->SetUniform("u_basecolour", kSelectedTriangles);
        m_vertexArray->SetIndexBuffer(1);
        // The count limits the draw to the filled part of the buffer, which is usually larger than
        // the selection.
        RenderContext::Draw(0, m_vertexArray, selectedCount);
        // The passes that follow draw the whole mesh from the current index buffer, so it has to
        // be buffer 0 again.
        m_vertexArray->SetIndexBuffer(0);
        RenderContext::SetBlendMode(0);
    }

    RenderContext::SetPolygonMode(1);
    m_lineProgram->SetUniform("u_basecolour", QColor(255, 255, 255, 255));
    RenderContext::SetDepthTest(0);
    RenderContext::SetCullMode(2);
    if (hasTriangles)
        RenderContext::Draw(0, m_vertexArray);

    RenderContext::SetPolygonMode(2);
    RenderContext::UseProgram(m_pointProgram);
    RenderContext::SetBlendMode(1);
    m_pointProgram->SetUniform("u_pointsize", 5.0f);
    // Without selected triangles the last pass draws the mesh with the point program. Otherwise
    // the selected triangles are drawn a second time in its place, over the white pass.
    if (selectedCount == 0) {
        if (hasTriangles)
            RenderContext::Draw(0, m_vertexArray);
    } else {
        RenderContext::SetPolygonMode(0);
        RenderContext::UseProgram(m_lineProgram);
        m_lineProgram->SetUniform("u_basecolour", kSelectedTriangles);
        m_vertexArray->SetIndexBuffer(1);
        RenderContext::Draw(0, m_vertexArray, selectedCount);
        m_vertexArray->SetIndexBuffer(0);
    }
    // Blending, point size and polygon mode are put back for later drawing; the depth test and
    // cull mode keep the values set above.
    RenderContext::SetBlendMode(0);
    RenderContext::SetProgramPointSize(false);
    RenderContext::SetPolygonMode(0);
}

void PointSelectionOverlay::Clear()
{
    m_positions.clear();
    m_selectedPoints.clear();
    m_selectedTriangles.clear();
    // Without the vertex array, SetSelection and Draw return at once until the next SetMesh.
    m_vertexArray.reset();
}

} // namespace ka
