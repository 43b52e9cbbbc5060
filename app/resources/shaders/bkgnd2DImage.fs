#version 150
in vec2 v_texcoord;
uniform sampler2D u_decal;
out vec4 o_colour;

void main()
{
    o_colour = texture(u_decal, v_texcoord);
}
