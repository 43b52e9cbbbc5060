#pragma once

#include <QSharedPointer>
#include <qopengl.h>

namespace ka {

/// \brief One GL texture object (2D, rectangle or cube map) that the drawing code samples.
///
/// Interim: only the bind the render context calls; the factories, uploads, queued sampling
/// parameters and read-back are still to come.
class Texture
{
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    /// Binds the texture to its target on the active unit.
    void Bind();

    GLuint Name() const { return m_name; }
    GLenum Target() const { return m_target; }

private:
    Texture() = default;

    GLuint m_name = 0;
    GLenum m_target = GL_TEXTURE_2D;
};

} // namespace ka
