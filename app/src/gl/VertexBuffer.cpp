#include "gl/VertexBuffer.h"

#include "gl/BufferMapping.h"
#include "gl/RenderContext.h"
#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QOpenGLFunctions_3_2_Core>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>

#include <cstring>

namespace ka {

namespace {

QString VertexFormatText(const char* key)
{
    return QCoreApplication::translate("ka::VertexBuffer", key);
}

GLenum VertexBufferUsage(int usage)
{
    switch (usage) {
    case 0:
        return GL_STATIC_DRAW;
    case 1:
        return GL_DYNAMIC_DRAW;
    default:
        return GL_STREAM_DRAW;
    }
}

} // namespace

void VertexBuffer::ParseFormat(const char* format, QVector<Component>& components, int& stride)
{
    if (!format || !*format)
        throw Exception(VertexFormatText("Vertex format is empty"), 0);
    components.clear();
    stride = 0;
    const QString text = QString::fromLatin1(format);
    const int length = int(std::strlen(format));
    for (int i = 0; i < length; i += 2) {
        const char c = format[i];
        const int count = (c >= '0' && c <= '9') ? c - '0' : 0;
        if (count < 1 || count > 4)
            throw Exception(VertexFormatText("Found data size %2 in format %1, character %3, expected val 1->4")
                                .arg(text)
                                .arg(count)
                                .arg(i),
                            0);
        if (i == length - 1)
            throw Exception(VertexFormatText("Unexpected end of format %1, expected type").arg(text), 0);
        Component component;
        component.count = count;
        switch (format[i + 1]) {
        case 'f':
            component.type = GL_FLOAT;
            component.bytes = count * 4;
            break;
        case 'b':
            component.type = GL_UNSIGNED_BYTE;
            component.bytes = count;
            break;
        default:
            throw Exception(VertexFormatText("Unexpected component type %2, expected either f == float or b == "
                                             "byte in format %1, character %3")
                                .arg(text)
                                .arg(QChar::fromLatin1(format[i + 1]))
                                .arg(i + 1),
                            0);
        }
        components.append(component);
        stride += component.bytes;
    }
}

QSharedPointer<VertexBuffer> VertexBuffer::Build(const char* format, qint64 vertexCount, const void* data, int usage)
{
    QVector<Component> components;
    int stride = 0;
    ParseFormat(format, components, stride);
    if (vertexCount < 0 || vertexCount > (qint64(1) << 31) / stride)
        KA_THROW(VertexFormatText("Buffer overrun"), 3);
    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
    QSharedPointer<VertexBuffer> buffer(new VertexBuffer);
    buffer->m_components = components;
    buffer->m_stride = stride;
    buffer->m_vertexCount = vertexCount;
    buffer->m_usage = VertexBufferUsage(usage);
    gl.glGenBuffers(1, &buffer->m_name);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer->m_name);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(stride * vertexCount), data, buffer->m_usage);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    return buffer;
}

QSharedPointer<VertexBuffer> VertexBuffer::Make(const char* format, qint64 vertexCount, int usage)
{
    return Build(format, vertexCount, nullptr, usage);
}

QSharedPointer<VertexBuffer> VertexBuffer::Make(const char* format, qint64 vertexCount, const void* data, int usage)
{
    return Build(format, vertexCount, data, usage);
}

VertexBuffer::~VertexBuffer()
{
    Release();
}

void VertexBuffer::Lock(int mode, qint64 first, qint64 count)
{
    if (m_locked)
        KA_THROW(VertexFormatText("Already locked"), 1);
    const qint64 vertices = count == ToEnd ? m_vertexCount - first : count;
    // A range outside the storage would let later writes run past the mapped memory.
    if (first < 0 || vertices < 0 || first + vertices > m_vertexCount)
        KA_THROW(VertexFormatText("Buffer overrun"), 3);
    uchar* mapped = MapGLBuffer(GL_ARRAY_BUFFER, m_name, mode, qint64(m_stride) * m_vertexCount, m_usage);
    if (!mapped && m_vertexCount > 0)
        KA_THROW(VertexFormatText("Unable to map buffer"), 5);
    m_write = mapped ? mapped + first * m_stride : nullptr;
    m_lockedBytes = m_stride * vertices;
    m_written = 0;
    m_locked = true;
}

void VertexBuffer::Update(qint64 first, qint64 count, const void* data)
{
    if (m_locked)
        KA_THROW(VertexFormatText("Already locked"), 1);
    if (first < 0 || count < 0 || first + count > m_vertexCount)
        KA_THROW(VertexFormatText("Buffer overrun"), 3);
    if (count == 0)
        return;
    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
    gl.glBindBuffer(GL_ARRAY_BUFFER, m_name);
    gl.glBufferSubData(GL_ARRAY_BUFFER, GLintptr(first * m_stride), GLsizeiptr(count * m_stride), data);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void VertexBuffer::Unlock()
{
    if (!m_locked)
        KA_THROW(VertexFormatText("Buffer isn't locked"), 2);
    UnmapGLBuffer(GL_ARRAY_BUFFER, m_name, true);
    m_locked = false;
    m_write = nullptr;
}

void VertexBuffer::Append(const float* values, int n)
{
    if (!m_locked)
        KA_THROW(VertexFormatText("Buffer isn't locked"), 2);
    const qint64 bytes = qint64(n) * 4;
    if (m_written + bytes > m_lockedBytes)
        KA_THROW(VertexFormatText("Buffer overrun"), 3);
    std::memcpy(m_write + m_written, values, size_t(bytes));
    m_written += bytes;
}

void VertexBuffer::Write(qint64 vertex, const float* values, int n)
{
    if (!m_locked)
        KA_THROW(VertexFormatText("Buffer isn't locked"), 2);
    const qint64 bytes = qint64(n) * 4;
    if (vertex < 0 || vertex >= m_vertexCount || vertex * m_stride + bytes > m_lockedBytes)
        KA_THROW(VertexFormatText("Buffer overrun"), 3);
    std::memcpy(m_write + vertex * m_stride, values, size_t(bytes));
}

void VertexBuffer::Add(float x)
{
    Append(&x, 1);
}

void VertexBuffer::Add(float x, float y)
{
    const float v[] = {x, y};
    Append(v, 2);
}

void VertexBuffer::Add(float x, float y, float z)
{
    const float v[] = {x, y, z};
    Append(v, 3);
}

void VertexBuffer::Add(float x, float y, float z, float w)
{
    const float v[] = {x, y, z, w};
    Append(v, 4);
}

void VertexBuffer::Add(const QVector2D& v)
{
    Add(v.x(), v.y());
}

void VertexBuffer::Add(const QVector3D& v)
{
    Add(v.x(), v.y(), v.z());
}

void VertexBuffer::Add(const QVector4D& v)
{
    Add(v.x(), v.y(), v.z(), v.w());
}

void VertexBuffer::Set(qint64 vertex, float x)
{
    Write(vertex, &x, 1);
}

void VertexBuffer::Set(qint64 vertex, float x, float y)
{
    const float v[] = {x, y};
    Write(vertex, v, 2);
}

void VertexBuffer::Set(qint64 vertex, float x, float y, float z)
{
    const float v[] = {x, y, z};
    Write(vertex, v, 3);
}

void VertexBuffer::Set(qint64 vertex, float x, float y, float z, float w)
{
    const float v[] = {x, y, z, w};
    Write(vertex, v, 4);
}

void VertexBuffer::Set(qint64 vertex, const QVector2D& v)
{
    Set(vertex, v.x(), v.y());
}

void VertexBuffer::Set(qint64 vertex, const QVector3D& v)
{
    Set(vertex, v.x(), v.y(), v.z());
}

void VertexBuffer::Set(qint64 vertex, const QVector4D& v)
{
    Set(vertex, v.x(), v.y(), v.z(), v.w());
}

void VertexBuffer::Bind()
{
    if (m_name != 0)
        RenderContext::GL().glBindBuffer(GL_ARRAY_BUFFER, m_name);
}

void VertexBuffer::Release()
{
    DeleteGLBuffer(GL_ARRAY_BUFFER, m_name, m_locked);
    m_name = 0;
    m_locked = false;
    m_write = nullptr;
}

} // namespace ka
