#version 150
in vec3 v_worldspacePosition;
out vec4 o_min;
out vec4 o_max;

void main()
{
    o_min = vec4(v_worldspacePosition, 1.0);
    o_max = vec4(-v_worldspacePosition, 1.0);
}
