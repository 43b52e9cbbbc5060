#version 150
// The full-screen quad; v_height runs from 0 at the bottom of the whole picture to 1 at its top.
in vec2 a_vertex;
uniform vec2 u_tileRange;
out float v_height;

void main()
{
    gl_Position = vec4(a_vertex, 0.0, 1.0);
    v_height = mix(u_tileRange.x, u_tileRange.y, a_vertex.y * 0.5 + 0.5);
}
