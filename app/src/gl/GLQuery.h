#pragma once

#include <QSharedPointer>
#include <qopengl.h>

namespace ka {

/// \brief One GL query object of a fixed target (samples passed, primitives generated, time).
///
/// Made in the current context, which must also be current when the last reference goes.
/// RenderContext::QueryTarget turns the program's query type codes into targets.
class GLQuery
{
public:
    explicit GLQuery(GLenum target);
    ~GLQuery();
    GLQuery(const GLQuery&) = delete;
    GLQuery& operator=(const GLQuery&) = delete;

    static QSharedPointer<GLQuery> Create(GLenum target);

    bool ResultAvailable() const;
    /// Waits until the GPU has the result.
    GLuint Result() const;

    GLuint Name() const { return m_name; }
    GLenum Target() const { return m_target; }

private:
    GLuint m_name = 0;
    GLenum m_target = 0;
};

} // namespace ka
