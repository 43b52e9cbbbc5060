#version 330 core
layout(location = 0) in vec3 a_vertex;
uniform mat4 u_ProjectionMatrix;
uniform mat4 u_ViewMatrix;
out vec3 WorldPos;

void main()
{
    WorldPos = a_vertex;
    gl_Position = u_ProjectionMatrix * u_ViewMatrix * vec4(a_vertex, 1.0);
}
