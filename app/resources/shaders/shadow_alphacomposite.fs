#version 150
// The merged light over a frame whose alpha means coverage: a shadow on an empty background
// becomes black with the shadow's amount as alpha.
uniform sampler2D us_background;
uniform sampler2D us_decal;
in vec2 v_texcoord;
out vec4 o_colour;

void main()
{
    vec4 background = texture(us_background, v_texcoord);
    float light = texture(us_decal, v_texcoord).r;
    if (light == 1.0)
        o_colour = background;
    else if (background.a == 0.0)
        o_colour = vec4(0.0, 0.0, 0.0, 1.0 - light);
    else
        o_colour = vec4(light * background.rgb, max(1.0 - light, background.a));
}
