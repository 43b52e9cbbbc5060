#version 150
// The full-screen quad; its clip-space corners give the texture coordinates.
in vec2 a_vertex;
out vec2 vTexCoord;

void main()
{
    vTexCoord = a_vertex * 0.5 + 0.5;
    gl_Position = vec4(a_vertex.x, a_vertex.y, 0.0, 1.0);
}
