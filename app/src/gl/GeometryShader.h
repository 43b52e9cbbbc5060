#pragma once

#include "gl/ShaderStage.h"

namespace ka {

/// \brief A compiled geometry stage of a shader program.
class GeometryShader : public ShaderStage
{
public:
    static QSharedPointer<GeometryShader> Create(const QString& path);
    static QSharedPointer<GeometryShader> Create(const QStringList& lines);

private:
    friend class ShaderStage;
    explicit GeometryShader(GLuint name) : ShaderStage(name) {}
};

} // namespace ka
