#version 150
// The floor square: each vertex also finds where it lies on the screen of the mirrored view.
in vec3 a_vertex;
uniform mat4 u_ModelViewProjectionMatrix;
uniform mat4 u_reflectionMatrix;
out vec4 v_uv0;

void main()
{
    gl_Position = u_ModelViewProjectionMatrix * vec4(a_vertex, 1.0);
    v_uv0 = u_reflectionMatrix * vec4(a_vertex, 1.0);
}
