#version 150
// As reflectfogmodel.vs, with the fold weight bending each vertex by its hinge.
in vec3 a_vertex;
in float a_weight;
uniform mat4 u_ViewProjectionMatrix;
uniform mat4 u_ModelMatrix;
uniform mat4 u_weightMatrix;
uniform vec4 u_floorplane;
uniform float u_scale;
out float v_alpha;

void main()
{
    mat4 m = u_ModelMatrix;
    if (a_weight > 0.0)
        m = u_ModelMatrix * (u_weightMatrix * a_weight);
    gl_Position = (u_ViewProjectionMatrix * m) * vec4(a_vertex, 1.0);
    vec3 world = (m * vec4(a_vertex, 1.0)).xyz;
    v_alpha = clamp(abs(dot(u_floorplane.xyz, world) - u_floorplane.w) * u_scale, 0.0, 1.0);
}
