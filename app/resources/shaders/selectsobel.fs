#version 150
// Edges of the selection's depth picture; weak gradients (smooth surfaces) are dropped.
in vec2 v_uv0;
uniform vec2 u_step;
uniform sampler2D u_decal;
out vec4 o_colour;

float Tap(float i, float j)
{
    return texture(u_decal, v_uv0 + vec2(i * u_step.x, j * u_step.y)).r;
}

void main()
{
    float gx = -Tap(-1.0, -1.0) - 2.0 * Tap(-1.0, 0.0) - Tap(-1.0, 1.0) + Tap(1.0, -1.0) + 2.0 * Tap(1.0, 0.0)
               + Tap(1.0, 1.0);
    float gy = -Tap(-1.0, -1.0) - 2.0 * Tap(0.0, -1.0) - Tap(1.0, -1.0) + Tap(-1.0, 1.0) + 2.0 * Tap(0.0, 1.0)
               + Tap(1.0, 1.0);
    float f = length(vec2(gx, gy));
    if (f < 0.375)
        f = 0.0;
    o_colour = vec4(f, f, f, 1.0);
}
