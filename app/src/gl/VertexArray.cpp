#include "gl/VertexArray.h"

#include "gl/IndexBuffer.h"
#include "gl/RenderContext.h"
#include "gl/VertexBuffer.h"
#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QOpenGLFunctions_3_2_Core>

#include <algorithm>
#include <atomic>

namespace ka {

namespace {

constexpr int kMaxVertexSlot = 5;
constexpr int kAttributeCap = 14;
std::atomic<int> g_attributeLimit{0};

} // namespace

int VertexArray::AttributeLimit()
{
    return g_attributeLimit.load();
}

QSharedPointer<VertexArray> VertexArray::Make()
{
    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
    if (g_attributeLimit.load() == 0) {
        GLint limit = 0;
        gl.glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &limit);
        g_attributeLimit = std::clamp(int(limit), 1, kAttributeCap);
    }
    QSharedPointer<VertexArray> array(new VertexArray);
    gl.glGenVertexArrays(1, &array->m_name);
    return array;
}

VertexArray::Binding VertexArray::MakeBinding(const QSharedPointer<VertexBuffer>& vb, const QVector<uchar>& attributes,
                                              qint64 firstVertex)
{
    if (vb && vb->Components().size() != attributes.size())
        KA_THROW(QCoreApplication::translate("ka::VertexArray", "Component order size mismatch"), 0);
    for (uchar attribute : attributes) {
        if (vb && attribute >= g_attributeLimit.load())
            KA_THROW(QCoreApplication::translate("ka::VertexArray", "Attribute %1 is beyond the limit %2")
                         .arg(attribute)
                         .arg(g_attributeLimit.load()),
                     0);
    }
    Binding binding;
    binding.buffer = vb;
    binding.attributes = attributes;
    binding.firstVertex = firstVertex;
    return binding;
}

QSharedPointer<VertexArray> VertexArray::Create()
{
    return Make();
}

QSharedPointer<VertexArray> VertexArray::Create(const QSharedPointer<VertexBuffer>& vb,
                                                const QVector<uchar>& attributes, qint64 firstVertex)
{
    QSharedPointer<VertexArray> array = Make();
    array->AddVertexBuffer(vb, attributes, firstVertex);
    return array;
}

QSharedPointer<VertexArray> VertexArray::Create(const QSharedPointer<VertexBuffer>& vb,
                                                const QVector<uchar>& attributes,
                                                const QSharedPointer<IndexBuffer>& ib, qint64 firstVertex)
{
    QSharedPointer<VertexArray> array = Create(vb, attributes, firstVertex);
    array->AddIndexBuffer(ib);
    return array;
}

QSharedPointer<VertexArray> VertexArray::Create(const QSharedPointer<VertexBuffer>& vb, uchar attribute,
                                                qint64 firstVertex)
{
    return Create(vb, QVector<uchar>{attribute}, firstVertex);
}

QSharedPointer<VertexArray> VertexArray::Create(const QSharedPointer<VertexBuffer>& vb, uchar attribute,
                                                const QSharedPointer<IndexBuffer>& ib, qint64 firstVertex)
{
    return Create(vb, QVector<uchar>{attribute}, ib, firstVertex);
}

QSharedPointer<VertexArray> VertexArray::Clone(const QSharedPointer<VertexArray>& other)
{
    QSharedPointer<VertexArray> array = Make();
    if (other) {
        array->m_bindings = other->m_bindings;
        array->m_indexBuffers = other->m_indexBuffers;
        array->m_activeIndexBuffer = other->m_activeIndexBuffer;
    }
    array->m_dirty = BuffersDirty | IndexDirty;
    return array;
}

VertexArray::~VertexArray()
{
    Release();
}

void VertexArray::AddVertexBuffer(const QSharedPointer<VertexBuffer>& vb, const QVector<uchar>& attributes,
                                  qint64 firstVertex)
{
    m_bindings.append(MakeBinding(vb, attributes, firstVertex));
    m_dirty |= BuffersDirty;
}

bool VertexArray::SetVertexBuffer(int slot, const QSharedPointer<VertexBuffer>& vb, const QVector<uchar>& attributes,
                                  qint64 firstVertex)
{
    if (slot < 0 || slot > kMaxVertexSlot)
        return false;
    const Binding binding = MakeBinding(vb, attributes, firstVertex);
    m_bindings.resize(slot + 1);
    m_bindings[slot] = binding;
    m_dirty |= BuffersDirty;
    return true;
}

bool VertexArray::RemoveVertexBuffer(int slot)
{
    if (slot < 0 || slot >= m_bindings.size())
        return false;
    m_bindings[slot] = Binding();
    m_dirty |= BuffersDirty;
    return true;
}

void VertexArray::AddIndexBuffer(const QSharedPointer<IndexBuffer>& ib)
{
    m_indexBuffers.append(ib);
    if (m_indexBuffers.size() - 1 == m_activeIndexBuffer)
        m_dirty |= IndexDirty;
}

void VertexArray::SetIndexBufferAt(int slot, const QSharedPointer<IndexBuffer>& ib)
{
    if (slot < 0)
        return;
    m_indexBuffers.resize(slot + 1);
    m_indexBuffers[slot] = ib;
    if (slot == m_activeIndexBuffer)
        m_dirty |= IndexDirty;
}

bool VertexArray::ReleaseIndexBuffer(int slot)
{
    if (slot < 0 || slot >= m_indexBuffers.size())
        return false;
    m_indexBuffers[slot].reset();
    if (slot == m_activeIndexBuffer)
        m_dirty |= IndexDirty;
    return true;
}

bool VertexArray::SetIndexBuffer(int slot)
{
    if (slot < 0 || slot >= m_indexBuffers.size())
        return false;
    if (slot != m_activeIndexBuffer) {
        m_activeIndexBuffer = slot;
        m_dirty |= IndexDirty;
    }
    return true;
}

void VertexArray::Clear()
{
    m_bindings.clear();
    m_indexBuffers.clear();
    m_activeIndexBuffer = 0;
    m_dirty = BuffersDirty | IndexDirty;
}

void VertexArray::Release()
{
    if (m_name != 0) {
        if (QOpenGLFunctions_3_2_Core* gl = RenderContext::GLIfCurrent())
            gl->glDeleteVertexArrays(1, &m_name);
        m_name = 0;
    }
    m_bindings.clear();
    m_indexBuffers.clear();
}

QSharedPointer<IndexBuffer> VertexArray::ActiveIndexBufferObject() const
{
    if (m_activeIndexBuffer < 0 || m_activeIndexBuffer >= m_indexBuffers.size())
        return {};
    return m_indexBuffers.at(m_activeIndexBuffer);
}

bool VertexArray::HasVertexBuffer() const
{
    return std::any_of(m_bindings.cbegin(), m_bindings.cend(), [](const Binding& b) { return !b.buffer.isNull(); });
}

void VertexArray::Specify()
{
    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
    if (m_dirty & BuffersDirty) {
        bool used[kAttributeCap] = {};
        for (const Binding& binding : qAsConst(m_bindings)) {
            if (!binding.buffer)
                continue;
            const VertexBuffer& buffer = *binding.buffer;
            const QVector<VertexBuffer::Component>& components = buffer.Components();
            const GLsizei stride = components.size() == 1 ? 0 : buffer.Stride();
            gl.glBindBuffer(GL_ARRAY_BUFFER, buffer.Name());
            qint64 offset = qint64(buffer.Stride()) * binding.firstVertex;
            for (int k = 0; k < components.size(); ++k) {
                const uchar attribute = binding.attributes.at(k);
                gl.glVertexAttribPointer(attribute, components[k].count, components[k].type, GL_FALSE, stride,
                                         reinterpret_cast<const void*>(quintptr(offset)));
                if (attribute < kAttributeCap)
                    used[attribute] = true;
                offset += components[k].bytes;
            }
        }
        const int limit = g_attributeLimit.load();
        for (int a = 0; a < limit; ++a) {
            if (used[a])
                gl.glEnableVertexAttribArray(GLuint(a));
            else
                gl.glDisableVertexAttribArray(GLuint(a));
        }
        m_dirty &= ~BuffersDirty;
    }
    if (m_dirty & IndexDirty) {
        if (const QSharedPointer<IndexBuffer> ib = ActiveIndexBufferObject())
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->Name());
        m_dirty &= ~IndexDirty;
    }
}

void VertexArray::Bind()
{
    if (m_name != 0)
        RenderContext::GL().glBindVertexArray(m_name);
    if (m_dirty)
        Specify();
}

void VertexArray::Unbind()
{
    if (m_name != 0)
        RenderContext::GL().glBindVertexArray(0);
}

} // namespace ka
