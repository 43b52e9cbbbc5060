#version 150
// A soft floor with fine lines every u_spacing and stronger ones every tenth, fading towards the
// square's edge and where the lines grow denser than the pixels.
in vec2 v_floor;
uniform vec2 u_centre;
uniform float u_extent;
uniform float u_spacing;
// The eye, and how far the view reaches: the floor fades out before the far plane cuts it.
uniform vec3 u_eye;
uniform float u_height;
uniform float u_reach;
out vec4 o_colour;

float Lines(vec2 coordinate)
{
    vec2 width = fwidth(coordinate);
    vec2 distance = abs(fract(coordinate - 0.5) - 0.5) / max(width, vec2(1.0e-6));
    float line = 1.0 - min(min(distance.x, distance.y), 1.0);
    // Lines closer than about four pixels blur into a tint instead of shimmering.
    float density = clamp(1.0 - (max(width.x, width.y) - 0.1) * 4.0, 0.0, 1.0);
    return line * density;
}

void main()
{
    float r = length(v_floor - u_centre) / u_extent;
    float fade = 1.0 - smoothstep(0.15, 1.0, r);
    float away = length(vec3(v_floor.x, u_height, v_floor.y) - u_eye) / u_reach;
    fade *= 1.0 - smoothstep(0.7, 0.97, away);
    float fine = Lines(v_floor / u_spacing);
    float strong = Lines(v_floor / (u_spacing * 10.0));
    vec3 floorColour = vec3(0.66);
    vec3 lineColour = vec3(0.36);
    float lineAmount = max(fine * 0.45, strong * 0.9);
    vec3 colour = mix(floorColour, lineColour, lineAmount);
    o_colour = vec4(colour, fade * mix(0.3, 0.85, lineAmount));
}
