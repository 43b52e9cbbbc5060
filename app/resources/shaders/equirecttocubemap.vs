#version 150
in vec3 a_vertex;
in vec3 a_multitexcoord0;
uniform mat4 u_ModelViewProjectionMatrix;
uniform mat3 u_texturetransform;
out vec3 v_direction;

void main()
{
    gl_Position = u_ModelViewProjectionMatrix * vec4(a_vertex, 1.0);
    v_direction = u_texturetransform * a_multitexcoord0;
}
