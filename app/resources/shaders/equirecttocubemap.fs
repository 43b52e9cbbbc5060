#version 150
in vec3 v_direction;
uniform sampler2D u_decal;
out vec4 o_colour;
const float PI = 3.141592653589793;

void main()
{
    float r = length(v_direction);
    float longitude = atan(v_direction.z, v_direction.x);
    float latitude = acos(clamp(v_direction.y / r, -1.0, 1.0));
    // u runs from -0.5 to 0.5: the map's repeat wrap joins the two halves.
    o_colour = texture(u_decal, vec2(longitude / (2.0 * PI), latitude / PI));
}
