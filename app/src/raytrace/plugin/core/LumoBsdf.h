#pragma once

#include "raytrace/plugin/core/LumoConductors.h"
#include "raytrace/plugin/core/LumoMath.h"

#include <deque>
#include <map>
#include <vector>

namespace ka::lumo {

class LumoMaterial;
class LumoTexture;

/// A parameter as the path tracer reads it: a constant, or a texture looked up at the hit.
struct BsdfValue {
    Vec3 constant;
    const LumoTexture* texture = nullptr;
    Vec3 At(float u, float v) const;
};

/// One material node with its parameters resolved, built once per render from the graph.
struct BsdfNode {
    enum class Type { Lambert, Plastic, Dielectric, Conductor, Mirror, Coat, Transparency, Mixed, Multilayer,
                      TwoSided, Floor };
    Type type = Type::Lambert;
    bool rough = false;
    BsdfValue albedo, roughness, ior, sigmaA, thickness, alpha, ratio;
    bool hasAlpha = false;
    bool enableRefraction = true;
    const Conductor* metal = nullptr;
    std::vector<const BsdfNode*> children; // substrate / base / bsdf0, bsdf1 / layers (top first) / sides
    std::vector<BsdfValue> weights;
    bool passthrough = true;
    float reflection = 0;
    const LumoTexture* heightmap = nullptr; // heights times the texture's scale
    const LumoTexture* normalmap = nullptr; // tangent-space normals as (n + 1) / 2
};

/// The leaf a hit resolves to, after the layering nodes chose among their children.
struct BsdfLobe {
    enum class Kind { Diffuse, Mirror, Dielectric, RoughDielectric, Conductor, GlossyReflect, Pass, Absorb };
    Kind kind = Kind::Absorb;
    Vec3 weight{1.0f};  // factor of the path throughput from the choices on the way
    Vec3 albedo{1.0f};
    float alpha = 0.0f; // Beckmann roughness; 0 for a smooth conductor
    float ior = 1.5f;   // inside over outside
    bool refract = true; // false: the transmitted ray goes on straight (a thin sheet)
    const Conductor* metal = nullptr;
    bool Delta() const
    {
        return kind == Kind::Mirror || kind == Kind::Dielectric || kind == Kind::Pass ||
               (kind == Kind::Conductor && alpha == 0);
    }
    /// Lobes that light sampling can evaluate.
    bool Evaluable() const { return kind == Kind::Diffuse || (kind == Kind::Conductor && alpha > 0); }
    bool Transmits() const { return kind == Kind::Dielectric || kind == Kind::RoughDielectric; }
};

/// A sampled continuation: the new direction (local frame), the throughput factor f cos / pdf and
/// the density (0 for delta lobes).
struct BsdfSample {
    Vec3 wi;
    Vec3 weight;
    float pdf = 0;
    bool delta = false;
    bool transmitted = false;
};

/// The material graphs of one render, and the evaluation of their lobes. Lobe functions work in
/// the shading frame (z the normal on the side of wo, except for transmitting lobes, where z is the
/// normal on the outside and wo.z < 0 means wo lies inside).
class LumoBsdf {
public:
    const BsdfNode* Compile(const LumoMaterial* material);

    /// choice, in [0, 1), makes the choices and comes back ready for the lobe's own sampling. With
    /// lo and hi, they receive the interval of choices that leads to the same lobe.
    static BsdfLobe Resolve(const BsdfNode* node, float u, float v, bool frontFace, float cosWo, float* choice,
                            float* lo = nullptr, float* hi = nullptr);
    /// The share of light that passes straight through the surface (cut-outs, transparency,
    /// hidden floors): the expectation of the pass choices of `Resolve`, for shadow rays.
    static Vec3 PassShare(const BsdfNode* node, float u, float v, bool frontFace);
    static BsdfSample Sample(const BsdfLobe& lobe, const Vec3& wo, float u1, float u2, float u3);
    static Vec3 Eval(const BsdfLobe& lobe, const Vec3& wo, const Vec3& wi);
    static float Pdf(const BsdfLobe& lobe, const Vec3& wo, const Vec3& wi);
    static float FresnelDielectric(float cosI, float eta);

private:
    std::deque<BsdfNode> nodes_;
    std::map<const LumoMaterial*, const BsdfNode*> compiled_;
};

} // namespace ka::lumo
