#version 150
// Only the depth buffer keeps anything.
out float o_colour;

void main()
{
    o_colour = gl_FragCoord.z;
}
