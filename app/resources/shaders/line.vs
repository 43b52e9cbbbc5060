#version 150
in vec3 a_vertex;
in vec3 a_normal;
uniform mat4 u_ModelViewProjectionMatrix;

void main()
{
    gl_Position = u_ModelViewProjectionMatrix * vec4(a_vertex, 1.0);
}
