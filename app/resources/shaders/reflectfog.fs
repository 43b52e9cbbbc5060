#version 150
// Drawn with blend (zero, source colour): keeps the colour and fades the stored alpha.
in float v_alpha;
uniform float u_depth;
out vec4 o_colour;

void main()
{
    float a = clamp(v_alpha, 0.0, u_depth) / u_depth;
    o_colour = vec4(1.0, 1.0, 1.0, 1.0 - a);
}
