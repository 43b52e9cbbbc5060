#version 150
// The floor square: hands the fragment its place on the floor in millimetres.
in vec3 a_vertex;
uniform mat4 u_ModelViewProjectionMatrix;
uniform mat4 u_ModelMatrix;
out vec2 v_floor;

void main()
{
    gl_Position = u_ModelViewProjectionMatrix * vec4(a_vertex, 1.0);
    v_floor = (u_ModelMatrix * vec4(a_vertex, 1.0)).xz;
}
