#version 150
// One peeled layer (or the accumulated layers) at this pixel.
uniform sampler2DRect u_decal;
out vec4 o_colour;

void main()
{
    o_colour = texture(u_decal, gl_FragCoord.xy);
}
