#version 150
in vec3 a_vertex;
in vec4 a_colour0;
uniform mat4 u_ModelViewProjectionMatrix;
uniform float u_pointsize;
out vec4 v_colour;

void main()
{
    gl_Position = u_ModelViewProjectionMatrix * vec4(a_vertex, 1.0);
    gl_PointSize = u_pointsize;
    v_colour = a_colour0;
}
