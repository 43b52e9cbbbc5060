#version 150
in vec3 v_normal;
in vec3 v_incident;
in float v_u;
uniform vec4 u_colour;
uniform vec2 u_minmax;
uniform samplerCube us_ambSpec;
out vec4 o_colour;

const float kGloss = 0.8;
const vec3 kSpecular = vec3(0.0, 0.6274, 0.0);

void main()
{
    float extra = (v_u < u_minmax.x || v_u > u_minmax.y) ? 0.25 : 0.0;
    vec3 n = normalize(v_normal);
    vec3 i = normalize(v_incident);
    vec3 r = reflect(i, n);
    vec3 environment = textureLod(us_ambSpec, r, 5.0 - 5.0 * kGloss).rgb;
    float rim = pow(1.0 - clamp(dot(n, -i), 0.0, 1.0), 5.0);
    vec3 fresnel = kSpecular + (max(vec3(kGloss), kSpecular) - kSpecular) * rim;
    o_colour = vec4(fresnel * environment + u_colour.rgb, u_colour.a + extra);
}
