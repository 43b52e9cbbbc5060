#version 150
// 15 taps of the standard normal density along one axis; the step sets the width.
uniform sampler2D us_texture;
in vec2 v_texcoord;
in vec2 v_step;
out vec4 o_colour;

const float kWeights[8] = float[8](0.39894227826686574, 0.24197072322446306, 0.053990966224305825,
                                   0.0044318483882251104, 0.00013383022504881792, 1.4867195067795070e-006,
                                   6.0758828173138737e-009, 9.1347203594886691e-012);

void main()
{
    float centre = texture(us_texture, v_texcoord).r;
    if (centre == 1.0)
        discard;
    float value = centre * kWeights[0];
    for (int k = 1; k < 8; ++k) {
        // Clamped: the edge texel stands in for what lies beyond the picture.
        value += texture(us_texture, clamp(v_texcoord + v_step * float(k), 0.0, 1.0)).r * kWeights[k];
        value += texture(us_texture, clamp(v_texcoord - v_step * float(k), 0.0, 1.0)).r * kWeights[k];
    }
    o_colour = vec4(value, value, value, 1.0);
}
