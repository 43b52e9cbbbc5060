#pragma once

#include "gl/RenderContext.h"

#include <QSharedPointer>

namespace ka {

class FrameBuffer;
class ShaderProgram;
class VertexBuffer;

// Scope guards for the render context's state, so that a pass that throws hands its caller the
// frame buffer, matrices and program the caller had.

/// \brief Pushes a frame buffer for the scope and pops it at the end.
class FrameBufferScope
{
public:
    explicit FrameBufferScope(const QSharedPointer<FrameBuffer>& fb);
    ~FrameBufferScope();
    FrameBufferScope(const FrameBufferScope&) = delete;
    FrameBufferScope& operator=(const FrameBufferScope&) = delete;

private:
    bool m_pushed = false;
};

/// \brief Saves the matrices of a mask (RenderContext::MatrixType bits) and restores them.
class MatrixScope
{
public:
    explicit MatrixScope(int mask);
    ~MatrixScope();
    MatrixScope(const MatrixScope&) = delete;
    MatrixScope& operator=(const MatrixScope&) = delete;

private:
    RenderContext::SavedMatrices m_saved;
};

/// \brief Makes a program current for the scope and the previous one current again at the end.
class ProgramScope
{
public:
    explicit ProgramScope(const QSharedPointer<ShaderProgram>& program);
    ~ProgramScope();
    ProgramScope(const ProgramScope&) = delete;
    ProgramScope& operator=(const ProgramScope&) = delete;

private:
    QSharedPointer<ShaderProgram> m_previous;
};

/// \brief Locks a vertex buffer for writing (old contents discarded) and unlocks it at the end
/// unless it was unlocked already, so a fill that throws never leaves the buffer locked.
class VertexBufferLock
{
public:
    explicit VertexBufferLock(VertexBuffer& buffer);
    ~VertexBufferLock();
    void Unlock();
    VertexBufferLock(const VertexBufferLock&) = delete;
    VertexBufferLock& operator=(const VertexBufferLock&) = delete;

private:
    VertexBuffer& m_buffer;
};

} // namespace ka
