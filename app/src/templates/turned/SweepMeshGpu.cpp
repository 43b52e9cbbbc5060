// The loft's GPU side: what the loft preview draws. The vertex data are the parts' unindexed
// triangle lists; the index buffers are identity sequences because the drawing interface draws
// indexed arrays.

#include "templates/turned/SweepMesh.h"

#include "gl/IndexBuffer.h"
#include "gl/RenderContext.h"
#include "gl/RenderScopes.h"
#include "gl/ShaderProgram.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"

#include <QColor>

#include <numeric>

namespace ka {

namespace {

constexpr int kSweepStreamDraw = 2;
constexpr int kSweepLockWrite = 2;
const QColor kSweepBaseColour(251, 197, 102, 255);

} // namespace

void SweepMesh::UploadAll()
{
    if (gpuDisabled)
        return;
    const int parts = vertices.size();
    vertexArrays.resize(parts);
    const QVector<uchar> attributes = ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex,a_normal"));
    for (int i = 0; i < parts; ++i) {
        const QVector<QVector3D>& v = vertices[i];
        if (v.isEmpty()) {
            // Nothing to draw; Draw passes over arrays without vertices.
            vertexArrays[i] = VertexArray::Create();
            continue;
        }
        const QVector<QVector3D>& n = normals[i];
        QSharedPointer<VertexBuffer> buffer = VertexBuffer::Make("3f3f", v.size(), nullptr, kSweepStreamDraw);
        QVector<quint32> order(v.size());
        std::iota(order.begin(), order.end(), 0u);
        QSharedPointer<IndexBuffer> index = IndexBuffer::Create(true, order.constData(), order.size(), false);
        vertexArrays[i] = VertexArray::Create(buffer, attributes, index, 0);
        buffer->Lock(kSweepLockWrite, 0, VertexBuffer::ToEnd);
        for (int k = 0; k < v.size(); ++k) {
            buffer->Add(v[k]);
            buffer->Add(k < n.size() ? n[k] : QVector3D());
        }
        buffer->Unlock();
    }
}

void SweepMesh::Draw()
{
    if (gpuDisabled)
        return;
    if (!program)
        program = ShaderProgram::Create(QStringLiteral(":/resource/light"));
    RenderContext::UseProgram(program);
    RenderContext::SetMatrix(RenderContext::Model, QMatrix4x4());
    RenderContext::SetBlendMode(0);
    program->SetUniform("u_baseColour", kSweepBaseColour);
    RenderContext::SetCullMode(2);
    for (int i = 0; i < vertexArrays.size(); ++i) {
        if (vertexArrays[i] && vertexArrays[i]->HasVertexBuffer())
            RenderContext::Draw(0, vertexArrays[i]);
    }
}

} // namespace ka
