#version 150
// The label artwork under the UV editor's layout, in UV pixels.
in vec2 a_vertex;
in vec2 a_multitexcoord0;
uniform mat4 u_ModelViewProjectionMatrix;
out vec2 v_texcoord;

void main()
{
    v_texcoord = a_multitexcoord0;
    gl_Position = u_ModelViewProjectionMatrix * vec4(a_vertex, 0.0, 1.0);
}
