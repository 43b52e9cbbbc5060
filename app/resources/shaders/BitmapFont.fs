#version 150
// The atlas holds glyph coverage, which becomes the alpha of the text colour.
in vec2 v_uv0;
uniform sampler2D us_font;
uniform vec4 u_colour;
out vec4 o_colour;

void main()
{
    o_colour = vec4(u_colour.rgb, texture(us_font, v_uv0).r * u_colour.a);
}
