#include "gl/ShaderStage.h"

#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QFile>
#include <QOpenGLFunctions_3_2_Core>

namespace ka {

ShaderStage::~ShaderStage()
{
    if (m_name != 0) {
        if (QOpenGLFunctions_3_2_Core* gl = RenderContext::GLIfCurrent())
            gl->glDeleteShader(m_name);
        m_name = 0;
    }
}

GLuint ShaderStage::CompileFile(const QString& path, GLenum type)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        KA_THROW(QCoreApplication::translate("ka::ShaderProgram", "Not a valid file at location %1").arg(path), 0);
    try {
        return ShaderProgram::CompileShader(file, type);
    } catch (const Exception& e) {
        const int code = e.Code() >= 1 && e.Code() <= 4 ? e.Code() : 0;
        throw Exception(e.Message() + QCoreApplication::translate("ka::ShaderProgram", " in file %1").arg(path), code);
    }
}

GLuint ShaderStage::CompileLines(const QStringList& lines, GLenum type)
{
    return ShaderProgram::CompileShader(lines, type);
}

} // namespace ka
