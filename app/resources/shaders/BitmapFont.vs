#version 150
// Text quads in pixels; the atlas rectangle rides along.
in vec2 a_vertex;
in vec2 a_multitexcoord0;
uniform mat4 u_ProjectionMatrix;
out vec2 v_uv0;

void main()
{
    v_uv0 = a_multitexcoord0;
    gl_Position = u_ProjectionMatrix * vec4(a_vertex, 0.0, 1.0);
}
