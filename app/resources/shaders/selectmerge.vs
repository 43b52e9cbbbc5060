#version 150
in vec2 a_vertex;
out vec2 v_uv0;

void main()
{
    gl_Position = vec4(a_vertex, 0.0, 1.0);
    v_uv0 = a_vertex * 0.5 + 0.5;
}
