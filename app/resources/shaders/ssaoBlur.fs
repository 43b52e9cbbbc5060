#version 150
// The occlusion term averaged over 5 x 5 texels and weakened by the opacity, multiplied into
// the frame's colour by the blend; the alpha of an opaque frame stays 1.
uniform sampler2D us_ssao;
uniform vec2 u_TexelStep;
uniform float u_opacity;
in vec2 v_texcoord;
out vec4 o_colour;

float BlurredOcclusion()
{
    float sum = 0.0;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i)
            sum += texture(us_ssao, clamp(v_texcoord + vec2(float(i), float(j)) * u_TexelStep, 0.0, 1.0)).r;
    }
    return sum / 25.0;
}

void main()
{
    float r = mix(1.0, BlurredOcclusion(), u_opacity);
    o_colour = vec4(r, r, r, 1.0);
}
