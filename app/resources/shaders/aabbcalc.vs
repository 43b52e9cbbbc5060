#version 150
// Every vertex lands on the one pixel of the bounds target; the blend keeps the smallest (or
// largest) world position.
in vec3 a_vertex;
uniform mat4 u_ModelMatrix;
out vec3 v_worldspacePosition;

void main()
{
    v_worldspacePosition = (u_ModelMatrix * vec4(a_vertex, 1.0)).xyz;
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
