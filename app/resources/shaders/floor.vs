#version 150
// The invisible floor under the scene, drawn into the view-space normals only.
in vec3 a_vertex;
in vec3 a_normal;
uniform mat4 u_ModelMatrix;
uniform mat3 u_ModelNormalMatrix;
uniform mat4 u_ViewProjectionMatrix;
uniform mat3 u_ViewNormalMatrix;
out vec3 v_viewspaceNormal;

void main()
{
    vec3 world = normalize(u_ModelNormalMatrix * a_normal);
    v_viewspaceNormal = normalize(u_ViewNormalMatrix * world);
    gl_Position = u_ViewProjectionMatrix * (u_ModelMatrix * vec4(a_vertex, 1.0));
}
