#version 150
// Full-screen quad of the occlusion blur and the shadow merge.
in vec2 a_vertex;
out vec2 v_texcoord;

void main()
{
    v_texcoord = a_vertex * 0.5 + 0.5;
    gl_Position = vec4(a_vertex, 0.0, 1.0);
}
