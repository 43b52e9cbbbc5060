#version 150
// Depth seen from a shadow light. The world position is taken in two steps, as the shadow
// stages do, so that both land on the same depth.
in vec3 a_vertex;
uniform mat4 u_ModelMatrix;
uniform mat4 u_ViewProjectionMatrix;

void main()
{
    vec4 world = u_ModelMatrix * vec4(a_vertex, 1.0);
    gl_Position = u_ViewProjectionMatrix * world;
}
