#include "gl/VertexShader.h"

namespace ka {

QSharedPointer<VertexShader> VertexShader::Create(const QString& path)
{
    return Wrap<VertexShader>(CompileFile(path, GL_VERTEX_SHADER));
}

QSharedPointer<VertexShader> VertexShader::Create(const QStringList& lines)
{
    return Wrap<VertexShader>(CompileLines(lines, GL_VERTEX_SHADER));
}

} // namespace ka
