#version 150
// The accumulated layers over a frame whose alpha means coverage. The accumulation holds
// premultiplied colour and, in alpha, the light that still passes.
uniform sampler2D us_background;
uniform sampler2DRect us_decal;
in vec2 v_texcoord;
out vec4 o_colour;

void main()
{
    vec4 background = texture(us_background, v_texcoord);
    vec4 decal = texture(us_decal, gl_FragCoord.xy);
    float coverage = 1.0 - decal.a;
    if (background.a == 0.0) {
        // Nothing behind: the layers' colour made straight again, their coverage as alpha.
        o_colour = coverage > 0.0 ? vec4(decal.rgb / coverage, coverage) : vec4(0.0);
    } else {
        o_colour = vec4(decal.rgb + background.rgb * decal.a, max(coverage, background.a));
    }
}
