#version 150
in vec2 a_vertex;
in vec2 a_multitexcoord0;
in vec4 a_multitexcoord1;
uniform vec2 u_topRight;
uniform vec2 u_topLeft;
uniform vec2 u_bottomLeft;
uniform vec2 u_bottomRight;
out vec2 v_texcoord;

void main()
{
    vec2 offset = a_multitexcoord1.x * u_topRight + a_multitexcoord1.y * u_topLeft + a_multitexcoord1.z * u_bottomLeft
                  + a_multitexcoord1.w * u_bottomRight;
    gl_Position = vec4(a_vertex + offset, 0.0, 1.0);
    v_texcoord = a_multitexcoord0;
}
