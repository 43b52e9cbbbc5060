/*
 * Compiles fragment shader source, from a file or from lines, and wraps the resulting GL name in a
 * shared object.
 */
#include "gl/FragmentShader.h"

namespace ka {

QSharedPointer<FragmentShader> FragmentShader::Create(const QString& path)
{
    return Wrap<FragmentShader>(CompileFile(path, GL_FRAGMENT_SHADER));
}

QSharedPointer<FragmentShader> FragmentShader::Create(const QStringList& lines)
{
    return Wrap<FragmentShader>(CompileLines(lines, GL_FRAGMENT_SHADER));
}

} // namespace ka
