#version 150
// Unlike the point editor's backdrop nothing is discarded: the whole label is the working area.
in vec2 v_texcoord;
uniform sampler2D u_decal;
out vec4 o_colour;

void main()
{
    o_colour = texture(u_decal, v_texcoord);
}
