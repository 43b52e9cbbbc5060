#pragma once

#include <QList>
#include <QSharedPointer>
#include <QVector>
#include <qopengl.h>

namespace ka {

class RenderBuffer;
class Texture;

/// \brief A GL frame-buffer object that collects attachments (texture levels, cube faces, render
/// buffers) and makes them lazily when it is enabled through the render context's stack.
///
/// Attachment points: 0 to 4 colour attachments 0 to 4, 5 depth, 6 stencil, 7 depth-stencil.
class FrameBuffer
{
public:
    struct Attach_s
    {
        virtual ~Attach_s();
        int kind = 0; ///< 0 texture, 1 cube texture, 2 render buffer
        GLenum attachment = 0;
    };
    struct AttachTexture_s : Attach_s
    {
        QSharedPointer<Texture> texture;
        int mipLevel = 0;
    };
    struct AttachCubeTexture_s : Attach_s
    {
        QSharedPointer<Texture> texture;
        int face = 0;
        int mipLevel = 0;
    };
    struct AttachRenderBuffer_s : Attach_s
    {
        QSharedPointer<RenderBuffer> buffer;
    };

    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    static QSharedPointer<FrameBuffer> Create();

    void AttachTexture(const QSharedPointer<Texture>& texture, int point, int mipLevel);
    void AttachCubeTexture(const QSharedPointer<Texture>& texture, int point, int face, int mipLevel);
    void AttachRenderBuffer(const QSharedPointer<RenderBuffer>& buffer, int point);

    /// Binds, makes the pending attachments, sets the draw buffers and checks completeness. A
    /// frame buffer that is not complete throws after binding the default frame buffer again.
    void Enable();
    /// Binds the current context's default frame buffer.
    void Disable();

    QSharedPointer<Texture> GetTexture(int point, int mipLevel) const;
    QSharedPointer<RenderBuffer> GetRenderBuffer(int point) const;
    bool HasColourAttachment() const;
    /// Copies the source's colour, scaled to this size with linear filtering.
    void BlitFrom(const QSharedPointer<FrameBuffer>& source);
    void Release();

    static GLenum AttachmentEnum(int point);
    static int AttachmentPoint(GLenum attachment);
    static GLenum CubeFaceTarget(int face);

    GLuint Name() const { return m_name; }
    bool IsEnabled() const { return m_enabled; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const QVector<GLenum>& DrawBuffers() const { return m_drawBuffers; }
    int PendingCount() const { return m_pending.size(); }
    int MadeCount() const { return m_made.size(); }

private:
    FrameBuffer() = default;
    void Request(const QSharedPointer<Attach_s>& owned, int width, int height);
    void Make(const Attach_s& record);
    static bool SameAttachment(const Attach_s& a, const Attach_s& b);
    static Attach_s* Copy(const Attach_s& record);

    bool m_enabled = false;
    GLuint m_name = 0;
    QVector<GLenum> m_drawBuffers;
    QList<QSharedPointer<Attach_s>> m_made;
    QList<QSharedPointer<Attach_s>> m_pending;
    int m_width = 0;
    int m_height = 0;
};

} // namespace ka
