#version 150
in vec4 v_uv0;
uniform sampler2D u_decal;
uniform float u_opacity;
out vec4 o_colour;

void main()
{
    o_colour = textureProj(u_decal, v_uv0) * vec4(1.0, 1.0, 1.0, u_opacity);
}
