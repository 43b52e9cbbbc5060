#version 150
in vec2 v_u;
uniform vec4 u_colour;
uniform vec2 u_minmax;
out vec4 o_colour;

void main()
{
    float u = fwidth(v_u.x) < fwidth(v_u.y) - 0.001 ? v_u.x : v_u.y;
    float f = fract(u);
    float extra = (f < u_minmax.x || f > u_minmax.y) ? 0.25 : 0.0;
    o_colour = vec4(u_colour.rgb, u_colour.a + extra);
}
