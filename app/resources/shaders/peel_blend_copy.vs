#version 150
// Full-screen quad for the transparency layers; the fragment stages sample by window position.
in vec2 a_vertex;
out vec2 v_texcoord;

void main()
{
    v_texcoord = a_vertex * 0.5 + 0.5;
    gl_Position = vec4(a_vertex, 0.0, 1.0);
}
