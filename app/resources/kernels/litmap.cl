// Light map kernels of the lighting editor's rig: lights projected onto a 2048 x 1024
// equirectangular map over a background, then colour matrix, dynamic-range curve and a
// half-resolution blur, read back as three floats per pixel and as B, G, R, A bytes. The rig's
// processor path repeats every step in C++; keep the two in step.

// 64 bytes, no vector members, so that the host struct has the same layout without padding.
typedef struct
{
    float lRotationMat[9];
    float lAperture;
    int lPower;
    int lWidth;
    int lHeight;
    int lNumColours;
    uint lDataOffset;
    float lPixelSize;
} LightData;

typedef struct
{
    float4 m0;
    float4 m1;
    float4 m2;
} matrix4x3;

__constant sampler_t plainSampler = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;
__constant sampler_t blurSampler = CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_REPEAT | CLK_FILTER_NEAREST;
__constant sampler_t scaleSampler = CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_LINEAR;

#define LDR_NORMALISER (1.0f / 255.0f)

// The background image holds the bytes B, G, R, A in an RGBA image: zyx gives red, green, blue.
__kernel void applyBackgroundOnlyToHDR(__read_only image2d_t background, __write_only image2d_t hdr)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= get_image_width(hdr) || y >= get_image_height(hdr))
        return;
    const float4 b = read_imagef(background, plainSampler, (int2)(x, y));
    write_imagef(hdr, (int2)(x, y), (float4)(b.zyx, 1.0f));
}

// The cosines and sines of the columns' longitudes and the rows' latitudes, and each light's pixel
// size, come from the host: no trigonometry per pixel, and the same directions as the processor path.
__kernel void applyLightToHDR(__read_only image2d_t background, int numLights, __global const uchar4* lightPixels,
                              __global const LightData* lights, __write_only image2d_t hdr,
                              __global const float2* longitudes, __global const float2* latitudes)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    const int width = get_image_width(hdr);
    const int height = get_image_height(hdr);
    if (x >= width || y >= height)
        return;
    float3 colour = read_imagef(background, plainSampler, (int2)(x, y)).zyx;

    const float2 longitude = longitudes[x];
    const float2 latitude = latitudes[y];
    const float3 p = (float3)(latitude.x * longitude.x, latitude.x * longitude.y, latitude.y);

    for (int i = 0; i < numLights; ++i) {
        __global const LightData* light = &lights[i];
        const float qx = light->lRotationMat[0] * p.x + light->lRotationMat[1] * p.y + light->lRotationMat[2] * p.z;
        if (!(qx > 0.0f))
            continue;
        const float qy = light->lRotationMat[3] * p.x + light->lRotationMat[4] * p.y + light->lRotationMat[5] * p.z;
        const float qz = light->lRotationMat[6] * p.x + light->lRotationMat[7] * p.y + light->lRotationMat[8] * p.z;
        const float pixelSize = light->lPixelSize;
        const float u = (qy / qx) / pixelSize + (float)light->lWidth * 0.5f;
        const float v = (qz / qx) / pixelSize + (float)light->lHeight * 0.5f;
        if (u >= 0.0f && u < (float)light->lWidth && v >= 0.0f && v < (float)light->lHeight) {
            const uint index = light->lDataOffset + (uint)((int)v * light->lWidth + (int)u);
            float4 l = convert_float4(lightPixels[index]) * LDR_NORMALISER;
            const float power = (float)light->lPower;
            l.x *= power;
            l.y *= power;
            l.z *= power;
            colour = l.zyx * l.w + colour * (1.0f - l.w);
        }
    }
    write_imagef(hdr, (int2)(x, y), (float4)(colour, 1.0f));
}

__kernel void applyColourMatrix(__read_only image2d_t source, __global const matrix4x3* matrix,
                                __write_only image2d_t target)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= get_image_width(target) || y >= get_image_height(target))
        return;
    const float3 c = read_imagef(source, plainSampler, (int2)(x, y)).xyz;
    const float3 out = (float3)(dot(matrix->m0.xyz, c) + matrix->m0.w, dot(matrix->m1.xyz, c) + matrix->m1.w,
                                dot(matrix->m2.xyz, c) + matrix->m2.w);
    write_imagef(target, (int2)(x, y), (float4)(out, 1.0f));
}

float curve(__global const float* table, float c)
{
    const float lower = clamp(floor(c * 255.0f), 0.0f, 255.0f);
    const float t = c * 255.0f - lower;
    const float upper = min(lower + 1.0f, 255.0f);
    return mix(table[(int)lower], table[(int)upper], t) * c;
}

__kernel void applyDynamicRange(__read_only image2d_t source, __global const float* table,
                                __write_only image2d_t target)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= get_image_width(target) || y >= get_image_height(target))
        return;
    const float3 c = read_imagef(source, plainSampler, (int2)(x, y)).xyz;
    write_imagef(target, (int2)(x, y), (float4)(curve(table, c.x), curve(table, c.y), curve(table, c.z), 1.0f));
}

// Pixel centres, so that the repeat addressing lands on whole texels and wraps across the edges.
__kernel void hGaussian(__global const float* weights, int kernelRadius, float2 imageNormaliser,
                        __read_only image2d_t source, __write_only image2d_t target)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= get_image_width(target) || y >= get_image_height(target))
        return;
    const float2 p = ((float2)((float)x, (float)y) + 0.5f) * imageNormaliser;
    float3 sum = (float3)(0.0f, 0.0f, 0.0f);
    for (int i = -kernelRadius; i <= kernelRadius; ++i)
        sum += read_imagef(source, blurSampler, p + (float2)((float)i * imageNormaliser.x, 0.0f)).xyz
               * weights[i + kernelRadius];
    write_imagef(target, (int2)(x, y), (float4)(sum, 1.0f));
}

__kernel void vGaussian(__global const float* weights, int kernelRadius, float2 imageNormaliser,
                        __read_only image2d_t source, __write_only image2d_t target)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= get_image_width(target) || y >= get_image_height(target))
        return;
    const float2 p = ((float2)((float)x, (float)y) + 0.5f) * imageNormaliser;
    float3 sum = (float3)(0.0f, 0.0f, 0.0f);
    for (int i = -kernelRadius; i <= kernelRadius; ++i)
        sum += read_imagef(source, blurSampler, p + (float2)(0.0f, (float)i * imageNormaliser.y)).xyz
               * weights[i + kernelRadius];
    write_imagef(target, (int2)(x, y), (float4)(sum, 1.0f));
}

// Sampled at the target's pixel centres: the round trip through half size keeps the map in place.
__kernel void ScaleImage(__read_only image2d_t source, __write_only image2d_t target)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    const int width = get_image_width(target);
    const int height = get_image_height(target);
    if (x >= width || y >= height)
        return;
    const float2 at = ((float2)((float)x, (float)y) + 0.5f) / (float2)((float)width, (float)height);
    write_imagef(target, (int2)(x, y), read_imagef(source, scaleSampler, at));
}

__kernel void HDR4ToHDR3(__read_only image2d_t hdr, __global float* target)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    const int width = get_image_width(hdr);
    if (x >= width || y >= get_image_height(hdr))
        return;
    const float4 c = read_imagef(hdr, plainSampler, (int2)(x, y));
    const int index = (y * width + x) * 3;
    target[index] = c.x;
    target[index + 1] = c.y;
    target[index + 2] = c.z;
}

// The gamma-corrected byte of a value of 0 or more: the host's curve holds the bytes of the values
// up to 1 by their top bits (every value a half float holds there); above, 255.
float displayByte(__global const uchar* curve, int curveSize, float c)
{
    const uint index = as_uint(c) >> 13;
    return index < (uint)curveSize ? (float)curve[index] * LDR_NORMALISER : 1.0f;
}

__kernel void HDRToLDR_BGRA(__read_only image2d_t hdr, int corrected, __global const uchar* curve, int curveSize,
                            __write_only image2d_t ldr)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= get_image_width(ldr) || y >= get_image_height(ldr))
        return;
    float3 c = max(read_imagef(hdr, plainSampler, (int2)(x, y)).zyx, (float3)(0.0f, 0.0f, 0.0f));
    if (corrected)
        c = (float3)(displayByte(curve, curveSize, c.x), displayByte(curve, curveSize, c.y),
                     displayByte(curve, curveSize, c.z));
    write_imagef(ldr, (int2)(x, y), (float4)(clamp(c, 0.0f, 1.0f), 1.0f));
}
