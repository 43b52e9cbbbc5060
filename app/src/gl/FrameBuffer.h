#pragma once

#include <QSharedPointer>
#include <qopengl.h>

namespace ka {

/// \brief A GL frame-buffer object, enabled and disabled through the render context's stack.
///
/// Interim: only what the frame-buffer stack calls (creation, size, Enable and Disable); the
/// attachments, draw buffers and completeness check are still to come.
class FrameBuffer
{
public:
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    static QSharedPointer<FrameBuffer> Create();

    /// Binds the frame buffer.
    void Enable();
    /// Binds the current context's default frame buffer.
    void Disable();

    GLuint Name() const { return m_name; }
    bool IsEnabled() const { return m_enabled; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    FrameBuffer() = default;

    bool m_enabled = false;
    GLuint m_name = 0;
    int m_width = 0;
    int m_height = 0;
};

} // namespace ka
