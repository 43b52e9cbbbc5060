#version 150
in vec3 a_vertex;
in float a_weight;
uniform mat4 u_ViewProjectionMatrix;
uniform mat4 u_ModelMatrix;
uniform mat4 u_weightMatrix;

void main()
{
    mat4 m = u_ModelMatrix;
    if (a_weight > 0.0)
        m = u_ModelMatrix * (u_weightMatrix * a_weight);
    gl_Position = (u_ViewProjectionMatrix * m) * vec4(a_vertex, 1.0);
}
