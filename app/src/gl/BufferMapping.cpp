/*
 * Maps, unmaps and deletes GL buffers by name, binding each one to the target for the operation.
 */
#include "gl/BufferMapping.h"

#include "gl/RenderContext.h"

#include <QOpenGLFunctions_3_2_Core>

namespace ka {

uchar* MapGLBuffer(GLenum target, GLuint name, int mode, qint64 totalBytes, GLenum usage)
{
    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
    gl.glBindBuffer(target, name);
    // Orphaning lets a rewrite go on while the GPU still draws the previous contents.
    if (!(mode & 1))
        gl.glBufferData(target, GLsizeiptr(totalBytes), nullptr, usage);
    // Modes 0 and 2 both map write-only after orphaning; 1 maps read-only and 3 read-write, and
    // these two keep the contents.
    const GLenum access = (mode & 3) == 3 ? GL_READ_WRITE : (mode & 1) ? GL_READ_ONLY : GL_WRITE_ONLY;
    auto* mapped = static_cast<uchar*>(gl.glMapBuffer(target, access));
    // The mapping belongs to the buffer, not to the binding, so it outlasts this.
    gl.glBindBuffer(target, 0);
    return mapped;
}

void UnmapGLBuffer(GLenum target, GLuint name, bool unbind)
{
    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
    gl.glBindBuffer(target, name);
    gl.glUnmapBuffer(target);
    if (unbind)
        gl.glBindBuffer(target, 0);
}

// The name comes by value, so the caller has to clear its own copy.
void DeleteGLBuffer(GLenum target, GLuint name, bool mapped)
{
    QOpenGLFunctions_3_2_Core* gl = RenderContext::GLIfCurrent();
    if (!gl || name == 0)
        return;
    if (mapped) {
        gl->glBindBuffer(target, name);
        gl->glUnmapBuffer(target);
        gl->glBindBuffer(target, 0);
    }
    gl->glDeleteBuffers(1, &name);
}

} // namespace ka
