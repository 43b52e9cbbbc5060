#pragma once

#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <qopengl.h>

namespace ka {

/// \brief What the three shader stage classes share: one compiled GL shader, deleted with the stage.
class ShaderStage
{
public:
    virtual ~ShaderStage();
    ShaderStage(const ShaderStage&) = delete;
    ShaderStage& operator=(const ShaderStage&) = delete;

    GLuint Name() const { return m_name; }

protected:
    explicit ShaderStage(GLuint name) : m_name(name) {}

    /// Compiles a file (resource or file-system path); a failure names the file.
    static GLuint CompileFile(const QString& path, GLenum type);
    static GLuint CompileLines(const QStringList& lines, GLenum type);

    template <typename Stage>
    static QSharedPointer<Stage> Wrap(GLuint name)
    {
        return QSharedPointer<Stage>(new Stage(name));
    }

private:
    GLuint m_name = 0;
};

} // namespace ka
