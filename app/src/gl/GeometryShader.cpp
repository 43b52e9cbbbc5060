/*
 * Both overloads compile a geometry stage, from a file or from source lines, and wrap the
 * resulting GL name.
 */
#include "gl/GeometryShader.h"

namespace ka {

QSharedPointer<GeometryShader> GeometryShader::Create(const QString& path)
{
    return Wrap<GeometryShader>(CompileFile(path, GL_GEOMETRY_SHADER));
}

QSharedPointer<GeometryShader> GeometryShader::Create(const QStringList& lines)
{
    return Wrap<GeometryShader>(CompileLines(lines, GL_GEOMETRY_SHADER));
}

} // namespace ka
