#version 150
// Only the depth of the shadow map is kept.
out vec4 o_colour;

void main()
{
    o_colour = vec4(1.0);
}
