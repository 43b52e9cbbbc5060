#version 150
// Translucent shrink film: u is passed twice, the second copy shifted by half a period, so the
// fragment stage can pick the copy without a jump where u wraps.
in vec3 a_vertex;
in vec2 a_multitexcoord0;
uniform mat4 u_ModelViewProjectionMatrix;
uniform mat4 u_TextureMatrix0;
out vec2 v_u;

void main()
{
    float u = fract((u_TextureMatrix0 * vec4(a_multitexcoord0, 0.0, 1.0)).x);
    v_u = vec2(u, fract(u + 0.5) - 0.5);
    gl_Position = u_ModelViewProjectionMatrix * vec4(a_vertex, 1.0);
}
