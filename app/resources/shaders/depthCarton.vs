#version 150
// Depth of a folded carton part seen from a shadow light: the fold bends a vertex by its weight,
// as the material stages do.
in vec3 a_vertex;
in float a_weight;
uniform mat4 u_ModelMatrix;
uniform mat4 u_ViewProjectionMatrix;
uniform mat4 u_weightMatrix;

void main()
{
    mat4 modelMatrix = u_ModelMatrix;
    if (a_weight > 0.0)
        modelMatrix *= (u_weightMatrix * a_weight);
    vec4 world = modelMatrix * vec4(a_vertex, 1.0);
    gl_Position = u_ViewProjectionMatrix * world;
}
