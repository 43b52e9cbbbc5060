#pragma once

#include <QSharedPointer>
#include <QVector>
#include <qopengl.h>

class QVector2D;
class QVector3D;
class QVector4D;

namespace ka {

/// \brief One GL array buffer whose vertex layout is a format string such as "3f3f2f".
///
/// A format is pairs of a component count (1 to 4) and a type (f float, b unsigned byte); the
/// components follow one another without gaps. Filled through Lock, Add or Set, Unlock, which
/// maps the buffer; every write is bounds-checked against the locked range.
class VertexBuffer
{
public:
    struct Component
    {
        GLenum type = 0;
        int count = 0;
        int bytes = 0;
    };

    /// Lock count meaning "to the end of the buffer".
    static constexpr qint64 ToEnd = 4294967295LL;

    ~VertexBuffer();
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    static void ParseFormat(const char* format, QVector<Component>& components, int& stride);

    /// Usage 0 static, 1 dynamic, any other stream.
    static QSharedPointer<VertexBuffer> Make(const char* format, qint64 vertexCount, int usage);
    static QSharedPointer<VertexBuffer> Make(const char* format, qint64 vertexCount, const void* data, int usage);

    /// Mode bit 0 read, bit 1 write; without the read bit the whole storage is orphaned first.
    void Lock(int mode, qint64 first, qint64 count);
    void Unlock();

    void Add(float x);
    void Add(float x, float y);
    void Add(float x, float y, float z);
    void Add(float x, float y, float z, float w);
    void Add(const QVector2D& v);
    void Add(const QVector3D& v);
    void Add(const QVector4D& v);
    /// Writes at vertex × stride bytes from the start of the locked range.
    void Set(qint64 vertex, float x);
    void Set(qint64 vertex, float x, float y);
    void Set(qint64 vertex, float x, float y, float z);
    void Set(qint64 vertex, float x, float y, float z, float w);
    void Set(qint64 vertex, const QVector2D& v);
    void Set(qint64 vertex, const QVector3D& v);
    void Set(qint64 vertex, const QVector4D& v);

    /// Replaces count vertices from first with data (count × stride bytes) in one glBufferSubData;
    /// the buffer must not be locked.
    void Update(qint64 first, qint64 count, const void* data);

    void Bind();
    void Release();

    GLuint Name() const { return m_name; }
    qint64 VertexCount() const { return m_vertexCount; }
    int Stride() const { return m_stride; }
    const QVector<Component>& Components() const { return m_components; }
    bool IsLocked() const { return m_locked; }

private:
    VertexBuffer() = default;
    static QSharedPointer<VertexBuffer> Build(const char* format, qint64 vertexCount, const void* data, int usage);
    void Append(const float* values, int n);
    void Write(qint64 vertex, const float* values, int n);

    GLuint m_name = 0;
    GLenum m_usage = 0;
    qint64 m_vertexCount = 0;
    uchar* m_write = nullptr;
    bool m_locked = false;
    qint64 m_lockedBytes = 0;
    qint64 m_written = 0;
    QVector<Component> m_components;
    int m_stride = 0;
};

} // namespace ka
