#version 150
// Copies a picture of the frame's size back into the frame.
uniform sampler2D us_decal;
in vec2 v_texcoord;
out vec4 o_colour;

void main()
{
    o_colour = texture(us_decal, v_texcoord);
}
