#version 150
in vec2 a_vertex;
in vec4 a_multitexcoord0;
uniform vec4 u_topRightCol;
uniform vec4 u_topLeftCol;
uniform vec4 u_bottomLeftCol;
uniform vec4 u_bottomRightCol;
out vec4 v_colour;

void main()
{
    gl_Position = vec4(a_vertex, 0.0, 1.0);
    v_colour = a_multitexcoord0.x * u_topRightCol + a_multitexcoord0.y * u_topLeftCol
               + a_multitexcoord0.z * u_bottomLeftCol + a_multitexcoord0.w * u_bottomRightCol;
}
