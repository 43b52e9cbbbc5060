#pragma once

#include <QtGlobal>
#include <qopengl.h>

namespace ka {

// The lock and unlock steps that vertex and index buffers share.

/// Binds the buffer to target, orphans its storage of totalBytes unless mode has the read bit,
/// maps it (read-write, read-only or write-only by the mode's bits 0 and 1) and unbinds the target.
/// Returns the mapped address, null when GL refused.
uchar* MapGLBuffer(GLenum target, GLuint name, int mode, qint64 totalBytes, GLenum usage);

/// Binds and unmaps the buffer; unbinds the target when asked.
void UnmapGLBuffer(GLenum target, GLuint name, bool unbind);

/// Unmaps (when mapped) and deletes the buffer while a context is current; the name goes with the
/// context otherwise.
void DeleteGLBuffer(GLenum target, GLuint name, bool mapped);

} // namespace ka
