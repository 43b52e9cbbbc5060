#pragma once

#include <QStringList>

namespace ka::testing {

/// Source lines of a program that draws a_vertex (vec3) through u_ModelViewProjectionMatrix in the
/// colour u_colour.
inline QStringList FlatColourVertexLines()
{
    return {QStringLiteral("#version 150"), QStringLiteral("in vec3 a_vertex;"),
            QStringLiteral("uniform mat4 u_ModelViewProjectionMatrix;"),
            QStringLiteral("void main() { gl_Position = u_ModelViewProjectionMatrix * vec4(a_vertex, 1.0); }")};
}

inline QStringList FlatColourFragmentLines()
{
    return {QStringLiteral("#version 150"), QStringLiteral("uniform vec4 u_colour;"),
            QStringLiteral("out vec4 o_colour;"), QStringLiteral("void main() { o_colour = u_colour; }")};
}

} // namespace ka::testing
