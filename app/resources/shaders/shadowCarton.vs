#version 150
// Screen-space shadow of a light on a folded carton part (bent by the fold, as the material
// stages do).
in vec3 a_vertex;
in vec3 a_normal;
in float a_weight;
uniform mat4 u_ModelMatrix;
uniform mat3 u_ModelNormalMatrix;
uniform mat4 u_ViewProjectionMatrix;
uniform mat4 u_weightMatrix;
uniform mat4 u_lightViewProjectionClip2Tex;
out vec3 v_worldspacePosition;
out vec3 v_worldspaceNormal;
out vec4 v_lightspacePosition;

void main()
{
    mat4 modelMatrix = u_ModelMatrix;
    mat3 modelNormalMatrix = u_ModelNormalMatrix;
    if (a_weight > 0.0) {
        modelMatrix *= (u_weightMatrix * a_weight);
        modelNormalMatrix *= mat3(u_weightMatrix * a_weight);
    }
    vec4 world = modelMatrix * vec4(a_vertex, 1.0);
    v_worldspacePosition = world.xyz;
    v_worldspaceNormal = normalize(modelNormalMatrix * a_normal);
    v_lightspacePosition = u_lightViewProjectionClip2Tex * world;
    gl_Position = u_ViewProjectionMatrix * world;
}
