#version 150
// Full-screen quad of the separable shadow blur; the blur runs across the picture.
in vec2 a_vertex;
uniform vec2 u_TexelStep;
out vec2 v_texcoord;
out vec2 v_step;

void main()
{
    v_texcoord = a_vertex * 0.5 + 0.5;
    v_step = vec2(u_TexelStep.x, 0.0);
    gl_Position = vec4(a_vertex, 0.0, 1.0);
}
