#version 330 core
in vec3 WorldPos;
uniform samplerCube environmentMap;
out vec4 o_colour;
const float PI = 3.14159265359;

void main()
{
    vec3 N = normalize(WorldPos);
    // Normalised: left short (they shrink towards the poles) they squeeze the hemisphere towards N,
    // and the light would move towards the poles. At a pole any perpendicular does.
    vec3 right = cross(vec3(0.0, 1.0, 0.0), N);
    right = dot(right, right) > 1e-8 ? normalize(right) : vec3(1.0, 0.0, 0.0);
    vec3 up = cross(N, right);
    vec3 irradiance = vec3(0.0);
    float count = 0.0;
    for (float phi = 0.0; phi < 2.0 * PI; phi += 0.025) {
        for (float theta = 0.0; theta < 0.5 * PI; theta += 0.025) {
            vec3 sampleVec = sin(theta) * cos(phi) * right + sin(theta) * sin(phi) * up + cos(theta) * N;
            irradiance += texture(environmentMap, sampleVec).rgb * cos(theta) * sin(theta);
            count += 1.0;
        }
    }
    o_colour = vec4(PI * irradiance / count, 1.0);
}
