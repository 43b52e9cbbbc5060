#version 150
in vec3 a_vertex;
in vec2 a_multitexcoord0;
in float a_weight;
uniform mat4 u_ViewProjectionMatrix;
uniform mat4 u_ModelMatrix;
uniform mat4 u_weightMatrix;
uniform mat4 u_TextureMatrix0;
out vec2 gv_uv0;
out float gv_valid;

void main()
{
    mat4 m = u_ModelMatrix;
    if (a_weight > 0.0)
        m = u_ModelMatrix * (u_weightMatrix * a_weight);
    gl_Position = (u_ViewProjectionMatrix * m) * vec4(a_vertex, 1.0);
    gv_uv0 = (u_TextureMatrix0 * vec4(a_multitexcoord0, 1.0, 1.0)).xy;
    gv_valid = a_multitexcoord0.x;
}
