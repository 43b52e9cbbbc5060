#version 150
// Red where an edge lies and the selected surface is not behind the rest of the scene.
in vec2 v_uv0;
uniform sampler2D u_decal;
uniform sampler2D u_selectDepth;
uniform sampler2DRect u_sceneDepth;
out vec4 o_colour;

void main()
{
    if (texture(u_decal, v_uv0).r == 0.0)
        discard;
    if (texture(u_sceneDepth, gl_FragCoord.xy).r < texture(u_selectDepth, v_uv0).r)
        discard;
    o_colour = vec4(1.0, 0.0, 0.0, 1.0);
}
