#pragma once

#include "gl/ShaderStage.h"

namespace ka {

/// \brief A compiled vertex stage of a shader program.
class VertexShader : public ShaderStage
{
public:
    static QSharedPointer<VertexShader> Create(const QString& path);
    static QSharedPointer<VertexShader> Create(const QStringList& lines);

private:
    friend class ShaderStage;
    explicit VertexShader(GLuint name) : ShaderStage(name) {}
};

} // namespace ka
