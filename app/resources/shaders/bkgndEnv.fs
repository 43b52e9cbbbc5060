#version 150
in vec3 v_direction;
uniform samplerCube u_decal;
uniform float u_brightness;
uniform float u_contrast;
out vec4 o_colour;

void main()
{
    vec3 rgb = texture(u_decal, v_direction).rgb;
    o_colour = vec4(clamp(((rgb + u_brightness) - 0.5) * u_contrast + 0.5, 0.0, 1.0), 1.0);
}
