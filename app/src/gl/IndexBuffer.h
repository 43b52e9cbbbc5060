#pragma once

#include <QSharedPointer>
#include <qopengl.h>

namespace ka {

/// \brief One GL element buffer of 16-bit or 32-bit indices, filled like a vertex buffer.
class IndexBuffer
{
public:
    ~IndexBuffer();
    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;

    static QSharedPointer<IndexBuffer> Create(bool use32, qint64 count, bool dynamic);
    static QSharedPointer<IndexBuffer> Create(bool use32, const void* data, qint64 count, bool dynamic);

    void Lock(int mode, qint64 first, qint64 count);
    /// Unmaps; the element-array binding is left in place.
    void Unlock();

    void Add(ushort index);
    /// n indices of the buffer's own element size.
    void Add(const void* indices, qint64 n);
    void Add(uint index);
    void Add(quint64 index);

    void Bind();
    void Release();

    GLuint Name() const { return m_name; }
    bool Use32() const { return m_use32 != 0; }
    qint64 Count() const { return m_count; }
    int ElementSize() const { return m_elementSize; }
    bool IsLocked() const { return m_locked; }

private:
    IndexBuffer() = default;
    void Append(const void* bytes, qint64 size);
    void AppendChecked(quint64 index);

    int m_use32 = 0;
    GLuint m_name = 0;
    GLenum m_usage = 0;
    qint64 m_count = 0;
    uchar* m_write = nullptr;
    bool m_locked = false;
    qint64 m_lockedBytes = 0;
    qint64 m_written = 0;
    int m_elementSize = 2;
};

} // namespace ka
