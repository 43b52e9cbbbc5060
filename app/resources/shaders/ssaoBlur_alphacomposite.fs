#version 150
// The blurred occlusion over a frame whose alpha means coverage; the frame's alpha stays, and
// an occluded empty pixel becomes black with alpha 1 - r.
uniform sampler2D us_ssao;
uniform sampler2D us_background;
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
    vec4 background = texture(us_background, v_texcoord);
    float r = mix(1.0, BlurredOcclusion(), u_opacity);
    if (r == 1.0)
        o_colour = background;
    else if (background.a == 0.0)
        o_colour = vec4(0.0, 0.0, 0.0, 1.0 - r);
    else
        o_colour = vec4(r * background.rgb, background.a);
}
