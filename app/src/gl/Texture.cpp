#include "gl/Texture.h"

#include "gl/RenderContext.h"

#include <QOpenGLFunctions_3_2_Core>

namespace ka {

Texture::~Texture()
{
    if (m_name != 0) {
        if (QOpenGLFunctions_3_2_Core* gl = RenderContext::GLIfCurrent())
            gl->glDeleteTextures(1, &m_name);
    }
}

void Texture::Bind()
{
    RenderContext::GL().glBindTexture(m_target, m_name);
}

} // namespace ka
