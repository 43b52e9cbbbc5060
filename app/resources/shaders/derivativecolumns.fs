#version 150
// Second pass of the derivative filters (derivativerows.fs): the row sums weighed along the column
// give the two slopes, and the slopes the normal, stored as an 8-bit colour.
uniform sampler2D us_sums;
uniform int u_radius;
uniform int u_repeat;
uniform float u_normaliser;
uniform float u_heightScale;
uniform vec3 u_outputNorm;
uniform vec2 u_textureSize;
out vec4 o_colour;

void main()
{
    vec2 slope = vec2(0.0);
    for (int dy = -u_radius; dy <= u_radius; ++dy) {
        vec2 p = (gl_FragCoord.xy + vec2(0.0, float(dy))) / u_textureSize;
        vec4 r = texture(us_sums, u_repeat != 0 ? fract(p) : clamp(p, 0.0, 1.0));
        float side = float(sign(dy));
        slope += vec2(float(u_radius - abs(dy)) * r.x + r.y, side * r.z + side * float(u_radius + 1 - abs(dy)) * r.w);
    }
    vec3 n = normalize(vec3(slope * u_normaliser, u_heightScale));
    n.xy = -n.xy;
    o_colour = vec4((vec3(n.xy * u_outputNorm.x, n.z) + u_outputNorm.y) * u_outputNorm.z, 1.0);
}
