#include "gl/IndexBuffer.h"

#include "gl/BufferMapping.h"
#include "gl/RenderContext.h"
#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QOpenGLFunctions_3_2_Core>

#include <cstring>

namespace ka {

namespace {

QString IndexBufferText(const char* key)
{
    return QCoreApplication::translate("ka::IndexBuffer", key);
}

constexpr qint64 kIndexToEnd = 4294967295LL;

} // namespace

QSharedPointer<IndexBuffer> IndexBuffer::Create(bool use32, qint64 count, bool dynamic)
{
    return Create(use32, nullptr, count, dynamic);
}

QSharedPointer<IndexBuffer> IndexBuffer::Create(bool use32, const void* data, qint64 count, bool dynamic)
{
    const int elementSize = use32 ? 4 : 2;
    if (count < 0 || count > (qint64(1) << 31) / elementSize)
        KA_THROW(IndexBufferText("Buffer overrun"), 3);
    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
    QSharedPointer<IndexBuffer> buffer(new IndexBuffer);
    buffer->m_use32 = use32 ? 1 : 0;
    buffer->m_elementSize = elementSize;
    buffer->m_count = count;
    buffer->m_usage = dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    gl.glGenBuffers(1, &buffer->m_name);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer->m_name);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(count * elementSize), data, buffer->m_usage);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return buffer;
}

IndexBuffer::~IndexBuffer()
{
    Release();
}

void IndexBuffer::Lock(int mode, qint64 first, qint64 count)
{
    if (m_locked)
        throw Exception(IndexBufferText("IndexBuffer::Lock already locked"), 1);
    const qint64 indices = count == kIndexToEnd ? m_count - first : count;
    // A range outside the storage would let later writes run past the mapped memory.
    if (first < 0 || indices < 0 || first + indices > m_count)
        KA_THROW(IndexBufferText("Buffer overrun"), 3);
    uchar* mapped = MapGLBuffer(GL_ELEMENT_ARRAY_BUFFER, m_name, mode, m_count * m_elementSize, m_usage);
    if (!mapped && m_count > 0)
        KA_THROW(IndexBufferText("Unable to map buffer"), 5);
    m_write = mapped ? mapped + first * m_elementSize : nullptr;
    m_lockedBytes = indices * m_elementSize;
    m_written = 0;
    m_locked = true;
}

void IndexBuffer::Unlock()
{
    if (!m_locked)
        throw Exception(IndexBufferText("IndexBuffer::Unlock buffer isn't locked"), 2);
    UnmapGLBuffer(GL_ELEMENT_ARRAY_BUFFER, m_name, false);
    m_locked = false;
    m_write = nullptr;
}

void IndexBuffer::Append(const void* bytes, qint64 size)
{
    if (m_written + size > m_lockedBytes)
        KA_THROW(IndexBufferText("Buffer overrun"), 3);
    std::memcpy(m_write + m_written, bytes, size_t(size));
    m_written += size;
}

void IndexBuffer::AppendChecked(quint64 index)
{
    if (!m_locked)
        throw Exception(IndexBufferText("IndexBuffer::Add buffer isn't locked"), 2);
    const quint64 limit = m_use32 ? 4294967295ULL : 65535ULL;
    if (index > limit)
        KA_THROW(IndexBufferText("Add index too large for element size"), 4);
    if (m_use32) {
        const quint32 value = quint32(index);
        Append(&value, 4);
    } else {
        const quint16 value = quint16(index);
        Append(&value, 2);
    }
}

void IndexBuffer::Add(ushort index)
{
    if (!m_locked)
        KA_THROW(IndexBufferText("Add buffer isn't locked"), 2);
    if (m_use32) {
        const quint32 value = index;
        Append(&value, 4);
    } else {
        Append(&index, 2);
    }
}

void IndexBuffer::Add(const void* indices, qint64 n)
{
    if (!m_locked)
        KA_THROW(IndexBufferText("Add buffer isn't locked"), 2);
    if (n < 0)
        KA_THROW(IndexBufferText("Buffer overrun"), 3);
    Append(indices, n * m_elementSize);
}

void IndexBuffer::Add(uint index)
{
    AppendChecked(index);
}

void IndexBuffer::Add(quint64 index)
{
    AppendChecked(index);
}

void IndexBuffer::Bind()
{
    RenderContext::GL().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_name);
}

void IndexBuffer::Release()
{
    DeleteGLBuffer(GL_ELEMENT_ARRAY_BUFFER, m_name, m_locked);
    m_name = 0;
    m_locked = false;
    m_write = nullptr;
}

} // namespace ka
