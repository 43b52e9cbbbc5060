#version 150
// Shrink film with normals: reflects the environment with a Fresnel rim.
in vec3 a_vertex;
in vec3 a_normal;
in vec2 a_multitexcoord0;
uniform mat4 u_ModelViewProjectionMatrix;
uniform mat4 u_ModelMatrix;
uniform mat3 u_ModelNormalMatrix;
uniform mat4 u_TextureMatrix0;
uniform vec3 u_camerapos;
out vec3 v_normal;
out vec3 v_incident;
out float v_u;

void main()
{
    v_u = (u_TextureMatrix0 * vec4(a_multitexcoord0, 0.0, 1.0)).x;
    v_normal = normalize(u_ModelNormalMatrix * a_normal);
    v_incident = (u_ModelMatrix * vec4(a_vertex, 1.0)).xyz - u_camerapos;
    gl_Position = u_ModelViewProjectionMatrix * vec4(a_vertex, 1.0);
}
