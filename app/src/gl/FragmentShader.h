#pragma once

#include "gl/ShaderStage.h"

namespace ka {

/// \brief A compiled fragment stage of a shader program.
class FragmentShader : public ShaderStage
{
public:
    static QSharedPointer<FragmentShader> Create(const QString& path);
    static QSharedPointer<FragmentShader> Create(const QStringList& lines);

private:
    friend class ShaderStage;
    explicit FragmentShader(GLuint name) : ShaderStage(name) {}
};

} // namespace ka
