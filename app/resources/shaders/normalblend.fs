#version 150
uniform sampler2D us_image0;
uniform sampler2D us_image1;
uniform float u_alpha;
uniform vec2 u_textureSize;
out vec4 o_colour;

void main()
{
    vec2 c = gl_FragCoord.xy / u_textureSize;
    vec3 a = 2.0 * texture(us_image0, c).rgb - 1.0;
    vec3 b = 2.0 * texture(us_image1, c).rgb - 1.0;
    o_colour = vec4((normalize(a + (b - a) * u_alpha) + 1.0) * 0.5, 1.0);
}
