#version 150
in vec3 a_vertex;
in vec2 a_multitexcoord0;
uniform mat4 u_ModelViewProjectionMatrix;
uniform mat4 u_TextureMatrix0;
out vec2 gv_uv0;
out float gv_valid;

void main()
{
    gl_Position = u_ModelViewProjectionMatrix * vec4(a_vertex, 1.0);
    gv_uv0 = (u_TextureMatrix0 * vec4(a_multitexcoord0, 1.0, 1.0)).xy;
    gv_valid = a_multitexcoord0.x;
}
