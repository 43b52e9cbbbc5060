#pragma once

#include <QSharedPointer>
#include <QVector>
#include <qopengl.h>

namespace ka {

class IndexBuffer;
class VertexBuffer;

/// \brief One GL vertex array object: vertex-buffer components bound to shader attribute numbers,
/// and a list of index buffers of which one is active.
///
/// Changes gather in dirty bits and are specified to GL on the next Bind, so drawing an unchanged
/// array costs one glBindVertexArray.
class VertexArray
{
public:
    struct Binding
    {
        QSharedPointer<VertexBuffer> buffer;
        QVector<uchar> attributes;
        qint64 firstVertex = 0;
    };

    enum DirtyBits
    {
        BuffersDirty = 1,
        IndexDirty = 2,
    };

    ~VertexArray();
    VertexArray(const VertexArray&) = delete;
    VertexArray& operator=(const VertexArray&) = delete;

    static QSharedPointer<VertexArray> Create();
    static QSharedPointer<VertexArray> Create(const QSharedPointer<VertexBuffer>& vb, const QVector<uchar>& attributes,
                                              qint64 firstVertex = 0);
    static QSharedPointer<VertexArray> Create(const QSharedPointer<VertexBuffer>& vb, const QVector<uchar>& attributes,
                                              const QSharedPointer<IndexBuffer>& ib, qint64 firstVertex);
    static QSharedPointer<VertexArray> Create(const QSharedPointer<VertexBuffer>& vb, uchar attribute,
                                              qint64 firstVertex);
    static QSharedPointer<VertexArray> Create(const QSharedPointer<VertexBuffer>& vb, uchar attribute,
                                              const QSharedPointer<IndexBuffer>& ib, qint64 firstVertex);
    static QSharedPointer<VertexArray> Clone(const QSharedPointer<VertexArray>& other);

    void AddVertexBuffer(const QSharedPointer<VertexBuffer>& vb, const QVector<uchar>& attributes, qint64 firstVertex);
    /// Slots 0 to 5; the list becomes exactly slot + 1 long.
    bool SetVertexBuffer(int slot, const QSharedPointer<VertexBuffer>& vb, const QVector<uchar>& attributes,
                         qint64 firstVertex);
    bool RemoveVertexBuffer(int slot);
    void AddIndexBuffer(const QSharedPointer<IndexBuffer>& ib);
    void SetIndexBufferAt(int slot, const QSharedPointer<IndexBuffer>& ib);
    bool ReleaseIndexBuffer(int slot);
    /// Selects the active index buffer.
    bool SetIndexBuffer(int slot);
    void Clear();
    void Release();

    void Bind();
    void Unbind();

    GLuint Name() const { return m_name; }
    const QVector<Binding>& Bindings() const { return m_bindings; }
    const QVector<QSharedPointer<IndexBuffer>>& IndexBuffers() const { return m_indexBuffers; }
    int ActiveIndexBuffer() const { return m_activeIndexBuffer; }
    /// The active index buffer, or empty when the slot is outside the list or holds none.
    QSharedPointer<IndexBuffer> ActiveIndexBufferObject() const;
    /// Whether any binding holds a buffer.
    bool HasVertexBuffer() const;
    int Dirty() const { return m_dirty; }

    /// Number of attribute numbers enabled or disabled on bind (GL_MAX_VERTEX_ATTRIBS, at most 14).
    static int AttributeLimit();

private:
    VertexArray() = default;
    static QSharedPointer<VertexArray> Make();
    static Binding MakeBinding(const QSharedPointer<VertexBuffer>& vb, const QVector<uchar>& attributes,
                               qint64 firstVertex);
    void Specify();

    GLuint m_name = 0;
    QVector<Binding> m_bindings;
    int m_activeIndexBuffer = 0;
    QVector<QSharedPointer<IndexBuffer>> m_indexBuffers;
    int m_dirty = 0;
};

} // namespace ka
