#version 150
in vec3 a_vertex;
uniform mat4 u_ModelViewProjectionMatrix;
out vec3 v_direction;

void main()
{
    gl_Position = u_ModelViewProjectionMatrix * vec4(a_vertex, 1.0);
    v_direction = a_vertex;
}
