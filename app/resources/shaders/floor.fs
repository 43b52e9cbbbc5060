#version 150
in vec3 v_viewspaceNormal;
out vec4 o_normal;

void main()
{
    o_normal = vec4(normalize(v_viewspaceNormal) * 0.5 + 0.5, 1.0);
}
