#version 150
// The merged light of every shadow light, multiplied into the frame by the blend.
uniform sampler2D us_shadow;
in vec2 v_texcoord;
out vec4 o_colour;

void main()
{
    float light = texture(us_shadow, v_texcoord).r;
    o_colour = vec4(light, light, light, 1.0);
}
