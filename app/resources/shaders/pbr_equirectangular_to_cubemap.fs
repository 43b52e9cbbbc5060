#version 330 core
in vec3 WorldPos;
uniform sampler2D equirectangularMap;
uniform vec3 gamma;
out vec4 o_colour;

void main()
{
    vec3 d = normalize(WorldPos);
    // The constants as the maps were always made with, not 1/2pi and 1/pi exactly.
    vec2 uv = vec2(atan(d.z, d.x) * 0.1591 + 0.5, 1.0 - (asin(d.y) * 0.3183 + 0.5));
    vec3 colour = pow(texture(equirectangularMap, uv).rgb, gamma);
    // Radiance above 1 (a high-dynamic-range sky) is kept for the filters that follow.
    o_colour = vec4(max(colour, vec3(0.0)), 1.0);
}
