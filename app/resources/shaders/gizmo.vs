#version 150
// Manipulator lines and handles: world positions with a flat colour each.
in vec3 a_vertex;
in vec4 a_colour0;
uniform mat4 u_ModelViewProjectionMatrix;
out vec4 v_colour;

void main()
{
    v_colour = a_colour0;
    gl_Position = u_ModelViewProjectionMatrix * vec4(a_vertex, 1.0);
}
