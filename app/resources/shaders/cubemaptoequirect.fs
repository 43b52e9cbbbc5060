#version 150
in vec2 v_angles;
uniform samplerCube u_cubemap;
out vec4 o_colour;
const float PI = 3.141592653589793;

void main()
{
    float s = v_angles.x;
    float t = v_angles.y;
    vec3 direction = vec3(cos(s) * cos(t), sin(t), cos(s - PI * 0.5) * cos(t));
    o_colour = texture(u_cubemap, direction);
}
