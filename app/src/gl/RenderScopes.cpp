#include "gl/RenderScopes.h"

#include "gl/FrameBuffer.h"
#include "gl/ShaderProgram.h"
#include "gl/VertexBuffer.h"

namespace ka {

// A push of the frame buffer already on top pushes nothing, so nothing is popped for it either.
FrameBufferScope::FrameBufferScope(const QSharedPointer<FrameBuffer>& fb)
    : m_pushed(RenderContext::GetFrameBuffer() != fb)
{
    RenderContext::PushFrameBuffer(fb);
}

FrameBufferScope::~FrameBufferScope()
{
    if (m_pushed)
        RenderContext::PopFrameBuffer();
}

MatrixScope::MatrixScope(int mask) : m_saved(RenderContext::SaveMatrices(mask)) {}

MatrixScope::~MatrixScope()
{
    RenderContext::RestoreMatrices(m_saved);
}

ProgramScope::ProgramScope(const QSharedPointer<ShaderProgram>& program) : m_previous(RenderContext::GetProgram())
{
    RenderContext::UseProgram(program);
}

// Destructors must not throw: a previous program that can no longer be enabled leaves none current.
ProgramScope::~ProgramScope()
{
    try {
        RenderContext::UseProgram(m_previous);
    } catch (...) {
        try {
            RenderContext::UseProgram({});
        } catch (...) {
        }
    }
}

VertexBufferLock::VertexBufferLock(VertexBuffer& buffer) : m_buffer(buffer)
{
    m_buffer.Lock(2, 0, VertexBuffer::ToEnd);
}

VertexBufferLock::~VertexBufferLock()
{
    if (m_buffer.IsLocked()) {
        try {
            m_buffer.Unlock();
        } catch (...) {
            // Unwinding already carries the error that matters.
        }
    }
}

void VertexBufferLock::Unlock()
{
    m_buffer.Unlock();
}

} // namespace ka
