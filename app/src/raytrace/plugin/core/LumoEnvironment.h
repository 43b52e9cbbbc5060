#pragma once

#include "raytrace/plugin/core/LumoMath.h"

#include <cstdint>
#include <vector>

namespace ka::lumo {

class LumoTexture;

/// Latitude-longitude environment lighting (+y up, the image's top row the zenith), rotated by its
/// matrix (world to map), with the program's colour correction, and sampled by importance: texel
/// cells are drawn in proportion to the mean of the bilinear lookup over them (the radiance that
/// lighting rays find there) times the solid angle they cover. Prepare also tabulates the sines
/// and cosines of the texel edges, so a drawn direction and its density take no trigonometry, and
/// a direction's texel is found by a polynomial arctangent accurate to 2e-6 radians.
class LumoEnvironment {
public:
    LumoEnvironment();
    ~LumoEnvironment();
    LumoEnvironment(const LumoEnvironment&) = delete;
    LumoEnvironment& operator=(const LumoEnvironment&) = delete;

    void SetTexture(LumoTexture* texture);
    void SetMatrix(const float* matrix16);
    /// Diffuse brightness 0.5, contrast 1 and brightness 0 leave the map as it is; diffuse
    /// brightness scales the light reaching surfaces after a diffuse bounce by twice its value.
    void SetCorrection(float diffuseBrightness, float contrast, float brightness);
    float DiffuseScale() const { return 2.0f * diffuseBrightness_; }

    /// Builds the sampling tables when the map, its texels or the correction changed; renders call
    /// it before their threads start.
    void Prepare();
    bool Empty() const { return texture_ == nullptr; }
    Vec3 Radiance(const Vec3& direction) const;
    /// Radiance and Pdf of one direction, which is mapped to the texels once.
    Vec3 RadianceAndPdf(const Vec3& direction, float* pdf) const;
    /// A direction drawn by importance, its radiance and solid-angle density.
    Vec3 Sample(float u1, float u2, Vec3* radiance, float* pdf) const;
    float Pdf(const Vec3& direction) const;

private:
    // The wire form of the distributed ray tracer reads and rebuilds the whole state.
    friend class LumoCodec;
    friend class LumoReplica;
    Vec3 Correct(const Vec3& value) const;
    /// The map's (u, v) of a direction in map space, its polar angle's sine; false when it is no
    /// number.
    static bool MapCoordinates(const Vec3& d, float* u, float* v, float* sinTheta);
    float TexelDensity(float u, float v, float sinTheta) const;
    /// sin and cos of edge + t * step for t in [0, 1), from the edge's tabulated values.
    static void Advance(float sinEdge, float cosEdge, float angle, bool small, float* s, float* c);
    Vec3 ToMap(const Vec3& d) const { return TransformDirection(matrix_, d); }
    Vec3 FromMap(const Vec3& d) const { return TransformDirectionTransposed(matrix_, d); }

    LumoTexture* texture_ = nullptr;
    bool dirty_ = true;
    std::uint64_t preparedVersion_ = 0;
    float matrix_[16];
    float diffuseBrightness_ = 0.5f;
    float contrast_ = 1.0f;
    float brightness_ = 0.0f;
    int width_ = 0, height_ = 0;
    std::vector<float> rowCdf_;    // height_ + 1
    std::vector<float> columnCdf_; // height_ * (width_ + 1)
    std::vector<float> texelPdf_;  // probability of each texel
    // Where each of height_ (width_ for a row) equal steps of the draw starts in the cdfs: a draw
    // searches only the few intervals of its step.
    std::vector<int> rowGuide_, columnGuide_;
    // sin and cos of the polar angle at the row edges (height_ + 1) and of the azimuth at the
    // column edges (width_ + 1); within a texel the angle grows by a step small enough for a
    // short series when the map is at least 32 x 16.
    std::vector<float> rowSin_, rowCos_, columnSin_, columnCos_;
    bool rowStepSmall_ = false, columnStepSmall_ = false;
};

} // namespace ka::lumo
