#version 150
// Vertices outside the label carry the coordinate 1000: a triangle touching one is not label.
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
in vec2 gv_uv0[];
in float gv_valid[];
out vec2 v_uv0;

void main()
{
    if (gv_valid[0] == 1000.0 || gv_valid[1] == 1000.0 || gv_valid[2] == 1000.0)
        return;
    for (int i = 0; i < 3; ++i) {
        gl_Position = gl_in[i].gl_Position;
        v_uv0 = gv_uv0[i];
        EmitVertex();
    }
    EndPrimitive();
}
