#version 150
in float v_height;
uniform vec4 u_topColour;
uniform vec4 u_bottomColour;
out vec4 o_colour;

void main()
{
    o_colour = mix(u_bottomColour, u_topColour, clamp(v_height, 0.0, 1.0));
}
