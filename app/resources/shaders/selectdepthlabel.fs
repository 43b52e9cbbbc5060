#version 150
in vec2 v_uv0;
uniform sampler2D u_opacityMap;
out float o_colour;

void main()
{
    if (texture(u_opacityMap, v_uv0).r < 0.01)
        discard;
    o_colour = gl_FragCoord.z;
}
