#version 150
// A picture in pixel coordinates, for looking at the passes' intermediate textures.
in vec3 a_vertex;
in vec2 a_multitexcoord0;
uniform mat4 u_ModelViewProjectionMatrix;
out vec2 v_uv0;

void main()
{
    v_uv0 = a_multitexcoord0;
    gl_Position = u_ModelViewProjectionMatrix * vec4(a_vertex.xy, 0.0, 1.0);
}
