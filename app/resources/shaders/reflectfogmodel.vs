#version 150
// Height above the mirror plane, scaled so that the fog ends where the reflection should vanish.
in vec3 a_vertex;
uniform mat4 u_ModelViewProjectionMatrix;
uniform mat4 u_ModelMatrix;
uniform vec4 u_floorplane;
uniform float u_scale;
out float v_alpha;

void main()
{
    gl_Position = u_ModelViewProjectionMatrix * vec4(a_vertex, 1.0);
    vec3 world = (u_ModelMatrix * vec4(a_vertex, 1.0)).xyz;
    v_alpha = clamp(abs(dot(u_floorplane.xyz, world) - u_floorplane.w) * u_scale, 0.0, 1.0);
}
