#version 150
in vec3 a_vertex;
in vec2 a_multitexcoord0;
uniform mat4 u_ModelViewProjectionMatrix;
out vec2 v_angles;
const float PI = 3.141592653589793;

void main()
{
    gl_Position = u_ModelViewProjectionMatrix * vec4(a_vertex, 1.0);
    v_angles = vec2((2.0 * a_multitexcoord0.x - 1.0) * PI, (2.0 * a_multitexcoord0.y - 1.0) * 1.57079632679);
}
