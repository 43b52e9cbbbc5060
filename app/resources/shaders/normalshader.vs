#version 150
// Normal lines: the geometry stage draws one from each triangle corner along its normal.
in vec3 a_vertex;
in vec3 a_normal;
out vec3 v_normal;

void main()
{
    v_normal = a_normal;
    gl_Position = vec4(a_vertex, 1.0);
}
