#version 150
uniform vec4 u_baseColour;
in vec3 v_colour;
out vec4 o_colour;

void main()
{
    o_colour = vec4(u_baseColour.rgb * v_colour, 1.0);
}
