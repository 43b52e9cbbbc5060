/*
 * Wraps a GL query name from generation to deletion. Reading a result can stall the caller, so
 * ResultAvailable lets it poll first.
 */
#include "gl/GLQuery.h"

#include "gl/RenderContext.h"

#include <QOpenGLFunctions_3_2_Core>

namespace ka {

GLQuery::GLQuery(GLenum target) : m_target(target)
{
    RenderContext::GL().glGenQueries(1, &m_name);
}

GLQuery::~GLQuery()
{
    if (m_name != 0) {
        // The GL name can be deleted only with a context current; without one the call is skipped.
        if (QOpenGLFunctions_3_2_Core* gl = RenderContext::GLIfCurrent())
            gl->glDeleteQueries(1, &m_name);
        m_name = 0;
    }
}

QSharedPointer<GLQuery> GLQuery::Create(GLenum target)
{
    return QSharedPointer<GLQuery>::create(target);
}

bool GLQuery::ResultAvailable() const
{
    GLuint available = 0;
    RenderContext::GL().glGetQueryObjectuiv(m_name, GL_QUERY_RESULT_AVAILABLE, &available);
    return available == 1;
}

GLuint GLQuery::Result() const
{
    GLuint result = 0;
    RenderContext::GL().glGetQueryObjectuiv(m_name, GL_QUERY_RESULT, &result);
    return result;
}

} // namespace ka
