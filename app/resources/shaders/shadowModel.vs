#version 150
// Screen-space shadow of a light: where a visible surface (or the invisible floor) lies in the
// light's depth map.
in vec3 a_vertex;
in vec3 a_normal;
uniform mat4 u_ModelMatrix;
uniform mat3 u_ModelNormalMatrix;
uniform mat4 u_ViewProjectionMatrix;
uniform mat4 u_lightViewProjectionClip2Tex;
out vec3 v_worldspacePosition;
out vec3 v_worldspaceNormal;
out vec4 v_lightspacePosition;

void main()
{
    vec4 world = u_ModelMatrix * vec4(a_vertex, 1.0);
    v_worldspacePosition = world.xyz;
    v_worldspaceNormal = normalize(u_ModelNormalMatrix * a_normal);
    v_lightspacePosition = u_lightViewProjectionClip2Tex * world;
    gl_Position = u_ViewProjectionMatrix * world;
}
