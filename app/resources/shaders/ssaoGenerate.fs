#version 150
// Ambient occlusion from the frame's depth and view-space normals: occluders within the
// distance threshold in front of a surface darken it, beyond twice the threshold not at all.
uniform sampler2D us_normals;
uniform sampler2DRect us_depth;
uniform mat4 u_InvProjectionMatrix;
uniform float u_DistanceThreshold;
uniform vec2 u_FilterRadius;
uniform vec2 u_UnnormUV;
in vec2 v_texcoord;
out vec4 o_colour;

const vec2 kPoisson[16] = vec2[16](vec2(-0.94201624, -0.39906216), vec2(0.94558609, -0.76890725),
                                   vec2(-0.094184101, -0.92938870), vec2(0.34495938, 0.29387760),
                                   vec2(-0.91588581, 0.45771432), vec2(-0.81544232, -0.87912464),
                                   vec2(-0.38277543, 0.27676845), vec2(0.97484398, 0.75648379),
                                   vec2(0.44323325, -0.97511554), vec2(0.53742981, -0.47373420),
                                   vec2(-0.26496911, -0.41893023), vec2(0.79197514, 0.19090188),
                                   vec2(-0.24188840, 0.99706507), vec2(-0.81409955, 0.91437590),
                                   vec2(0.19984126, 0.78641367), vec2(0.14383161, -0.14100790));

float DepthAt(vec2 t)
{
    // Kept on the picture (samples reach 10 pixels past its edge), as the edge would be.
    vec2 pixel = clamp(t * u_UnnormUV, vec2(0.5), u_UnnormUV - vec2(0.5));
    return texture(us_depth, pixel).r;
}

vec3 ViewPosition(vec2 t, float d)
{
    vec4 p = u_InvProjectionMatrix * vec4(2.0 * t - 1.0, 2.0 * d - 1.0, 1.0);
    return p.xyz / p.w;
}

void main()
{
    float d = DepthAt(v_texcoord);
    if (d == 1.0)
        discard;
    vec3 position = ViewPosition(v_texcoord, d);
    vec3 normal = normalize(texture(us_normals, v_texcoord).xyz * 2.0 - 1.0);
    float sum = 0.0;
    for (int i = 0; i < 16; ++i) {
        vec2 s = v_texcoord + kPoisson[i] * u_FilterRadius;
        vec3 delta = ViewPosition(s, DepthAt(s)) - position;
        float distance = length(delta);
        vec3 direction = distance > 0.0 ? delta / distance : vec3(0.0);
        float a = 1.0 - smoothstep(u_DistanceThreshold, 2.0 * u_DistanceThreshold, distance);
        float b = max(dot(normal, direction), 0.0);
        sum += a * b;
    }
    float term = 1.0 - sum / 16.0;
    o_colour = vec4(term, term, term, 1.0);
}
