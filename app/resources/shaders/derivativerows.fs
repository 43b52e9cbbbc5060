#version 150
// First pass of the derivative filters of size 2k + 1 (k = u_radius) on a height map whose height is
// a weighted sum of all four channels. The filter's weight at column offset dx and row offset dy is
// sign(dx) ((k - |dy|) + (k + 1 - |dx|)) for the slope along x, and the same with dx and dy swapped
// for the slope along y: each slope is a sum of products of a weight along the row and one along
// the column. This pass writes the four sums along the row that the column pass weighs.
uniform sampler2D us_image;
uniform int u_radius;
uniform int u_repeat;
uniform vec4 u_bumpFrequencyScale;
uniform vec2 u_textureSize;
out vec4 o_sums;

void main()
{
    vec4 sums = vec4(0.0);
    for (int dx = -u_radius; dx <= u_radius; ++dx) {
        vec2 p = (gl_FragCoord.xy + vec2(float(dx), 0.0)) / u_textureSize;
        float s = dot(texture(us_image, u_repeat != 0 ? fract(p) : clamp(p, 0.0, 1.0)), u_bumpFrequencyScale);
        float side = float(sign(dx));
        sums += s * vec4(side, side * float(u_radius + 1 - abs(dx)), float(u_radius - abs(dx)), 1.0);
    }
    o_sums = sums;
}
