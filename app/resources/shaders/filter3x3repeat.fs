#version 150
// Derivative filter of size 3: the height is a weighted sum of all four channels.
#define N 3
uniform sampler2D us_image;
uniform float u_kdu[N * N];
uniform float u_kdv[N * N];
uniform vec4 u_bumpFrequencyScale;
uniform float u_heightScale;
uniform vec3 u_outputNorm;
uniform vec2 u_textureSize;
out vec4 o_colour;

void main()
{
    const int h = (N - 1) / 2;
    vec2 du = vec2(0.0);
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            vec2 p = (gl_FragCoord.xy + vec2(float(x - h), float(y - h))) / u_textureSize;
            float s = dot(texture(us_image, fract(p)), u_bumpFrequencyScale);
            du += s * vec2(u_kdu[y * N + x], u_kdv[y * N + x]);
        }
    }
    vec3 n = normalize(vec3(du, u_heightScale));
    n.xy = -n.xy;
    o_colour = vec4((vec3(n.xy * u_outputNorm.x, n.z) + u_outputNorm.y) * u_outputNorm.z, 1.0);
}
