#pragma once

#include "raytrace/plugin/core/LumoBsdf.h"
#include "raytrace/plugin/core/LumoMath.h"

namespace ka::lumo {

class LumoCamera;
class LumoScene;

/// The path tracer of one render: radiance along a camera ray through the scene, with light
/// sampling of the environment, BSDF sampling or both (strategy 0, 1, 2, weighted by the power
/// heuristic), media inside closed geometry, and the floors' shadow and reflection catching.
class LumoIntegrator {
public:
    LumoIntegrator(LumoScene& scene, const LumoCamera& camera, int strategy, float aspect);

    /// Radiance of the camera ray through frame position (sx, sy).
    Vec3 CameraRadiance(float sx, float sy, Sampler& rng) const;
    /// What lies behind everything at frame position (sx, sy): backplate or environment.
    Vec3 Background(float sx, float sy, const Vec3& direction) const;

private:
    struct Hit;
    bool Intersect(void* scene, const Vec3& origin, const Vec3& direction, float tfar, Hit* hit) const;
    /// The share of light that reaches origin from direction: 0 behind opaque surfaces, what
    /// cut-out and transparent ones let through.
    Vec3 Transmittance(Vec3 origin, const Vec3& direction) const;
    /// Radiance along a ray after the camera; specularOnly paths still show the backplate.
    /// forcedChoice, when not negative, replaces the stratified number of the first surface's choices.
    Vec3 Trace(Vec3 origin, Vec3 direction, Sampler& rng, bool specularOnly, int depth, bool* escaped,
               float forcedChoice = -1) const;
    /// As Trace, but every lobe the first surface can choose is followed, each weighted by its share:
    /// the choice among layers, cut-outs and coats adds no noise where the camera looks.
    Vec3 SplitTrace(const Vec3& origin, const Vec3& direction, const Hit& first, Sampler& rng) const;
    /// The light a ray finds where it leaves the scene; with envPdf, also the environment's density
    /// of its direction (the direction is mapped to the environment's texels once for both).
    Vec3 Escaped(const Vec3& direction, bool specularOnly, bool diffuseSeen, float* envPdf = nullptr) const;

    LumoScene& scene_;
    const LumoCamera& camera_;
    int strategy_;
    float aspect_;
    mutable LumoBsdf graphs_;
    /// No object lets light through (no cut-out, transparency or layer of them): a shadow ray
    /// only asks whether anything lies in its way.
    bool opaque_ = true;
};

} // namespace ka::lumo
