#include "raytrace/plugin/core/LumoIntegrator.h"

#include "raytrace/plugin/core/LumoCamera.h"
#include "raytrace/plugin/core/LumoGeometry.h"
#include "raytrace/plugin/core/LumoMaterial.h"
#include "raytrace/plugin/core/LumoMedium.h"
#include "raytrace/plugin/core/LumoScene.h"
#include "raytrace/plugin/core/LumoTexture.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <limits>

namespace ka::lumo {

namespace {
// Russian roulette ends paths long before this; a lower cap would darken white interiors that
// keep light for many bounces.
constexpr int kMaxDepth = 256;
constexpr float kEpsilon = 1e-4f;

float PowerHeuristic(float a, float b) { return a * a / (a * a + b * b); }
} // namespace

struct LumoIntegrator::Hit {
    float t;
    Vec3 point, ng, ns;
    float u, v;
    unsigned prim;
    const LumoGeometry* geometry;
};

namespace {

/// The shading normal bent by the node's height map (finite differences over one texel) or
/// normal map, in the frame of the surface's texture-coordinate derivatives.
Vec3 Bumped(const BsdfNode* node, const LumoGeometry& geometry, unsigned prim, float u, float v, const Vec3& n)
{
    if (!node || (!node->heightmap && !node->normalmap))
        return n;
    Vec3 dpdu, dpdv;
    if (!geometry.TangentFrame(prim, &dpdu, &dpdv))
        return n;
    if (node->normalmap) {
        const Vec3 t = Normalize(dpdu - n * Dot(n, dpdu));
        const Vec3 b = Cross(n, t);
        const Vec3 c = node->normalmap->Lookup(u, v) * 2.0f - Vec3(1.0f);
        const Vec3 bent = Normalize(t * c.x + b * c.y + n * c.z);
        return Dot(bent, n) > 0 ? bent : n;
    }
    const LumoTexture& h = *node->heightmap;
    const float du = 1.0f / h.Width(), dv = 1.0f / h.Height();
    const float h0 = h.Lookup(u, v).x * h.Scale();
    const float hu = (h.Lookup(u + du, v).x * h.Scale() - h0) / du;
    const float hv = (h.Lookup(u, v + dv).x * h.Scale() - h0) / dv;
    Vec3 bent = Cross(dpdu + n * hu, dpdv + n * hv);
    if (Dot(bent, n) < 0)
        bent = -bent;
    return Dot(bent, bent) > 0 ? Normalize(bent) : n;
}

/// Whether the surfaces of a node let no light through (LumoBsdf::PassShare is 0 everywhere).
bool Opaque(const BsdfNode* node)
{
    if (!node)
        return true;
    if (node->hasAlpha || node->type == BsdfNode::Type::Transparency || node->type == BsdfNode::Type::Floor)
        return false;
    if (node->type == BsdfNode::Type::Mixed || node->type == BsdfNode::Type::Multilayer ||
        node->type == BsdfNode::Type::TwoSided)
        return std::all_of(node->children.begin(), node->children.end(), Opaque);
    return true;
}

} // namespace

LumoIntegrator::LumoIntegrator(LumoScene& scene, const LumoCamera& camera, int strategy, float aspect)
    : scene_(scene), camera_(camera), strategy_(strategy), aspect_(aspect)
{
    // Every material graph of the scene is resolved before the threads start: the tiles only read.
    for (int i = 0;; ++i) {
        const LumoGeometry* g = scene_.GeometryAt(i);
        if (!g)
            break;
        const BsdfNode* node = graphs_.Compile(g->Material());
        // Shown floors are left out of the objects' scene that shadow rays meet.
        const bool floor = g->Material() && g->Material()->Type() == "floor";
        opaque_ = opaque_ && (floor || Opaque(node));
    }
}

bool LumoIntegrator::Intersect(void* scenePtr, const Vec3& origin, const Vec3& direction, float tfar, Hit* hit) const
{
    // Embree takes no ray with a component beyond 1.8e18 or not a number (its build asserts): such
    // rays, which only broken scene data makes, hit nothing.
    const auto takes = [](float v) { return std::fabs(v) <= 1.0e18f; };
    if (!(takes(origin.x) && takes(origin.y) && takes(origin.z) && takes(direction.x) && takes(direction.y) &&
          takes(direction.z)) ||
        std::isnan(tfar))
        return false;
    RTCScene scene = static_cast<RTCScene>(scenePtr);
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit rh{};
    rh.ray.org_x = origin.x;
    rh.ray.org_y = origin.y;
    rh.ray.org_z = origin.z;
    rh.ray.dir_x = direction.x;
    rh.ray.dir_y = direction.y;
    rh.ray.dir_z = direction.z;
    rh.ray.tnear = 0;
    rh.ray.tfar = tfar;
    rh.ray.mask = 0xFFFFFFFFu;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene, &context, &rh);
    if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID)
        return false;
    hit->t = rh.ray.tfar;
    hit->point = origin + direction * rh.ray.tfar;
    // The side where the triangle winds counter-clockwise: the outside of the program's meshes.
    hit->ng = Normalize(Vec3(rh.hit.Ng_x, rh.hit.Ng_y, rh.hit.Ng_z));
    hit->geometry = static_cast<const LumoGeometry*>(rtcGetGeometryUserData(rtcGetGeometry(scene, rh.hit.geomID)));
    hit->prim = rh.hit.primID;
    hit->ns = hit->geometry->ShadingNormal(rh.hit.primID, rh.hit.u, rh.hit.v, hit->ng);
    if (Dot(hit->ns, hit->ng) < 0)
        hit->ns = -hit->ns;
    hit->geometry->TexCoords(rh.hit.primID, rh.hit.u, rh.hit.v, &hit->u, &hit->v);
    return true;
}

Vec3 LumoIntegrator::Transmittance(Vec3 origin, const Vec3& direction) const
{
    if (opaque_) {
        const auto takes = [](float v) { return std::fabs(v) <= 1.0e18f; };
        if (!(takes(origin.x) && takes(origin.y) && takes(origin.z) && takes(direction.x) && takes(direction.y) &&
              takes(direction.z)))
            return Vec3(1.0f);
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRay ray{};
        ray.org_x = origin.x;
        ray.org_y = origin.y;
        ray.org_z = origin.z;
        ray.dir_x = direction.x;
        ray.dir_y = direction.y;
        ray.dir_z = direction.z;
        ray.tnear = 0;
        ray.tfar = std::numeric_limits<float>::infinity();
        ray.mask = 0xFFFFFFFFu;
        rtcOccluded1(scene_.Objects(), &context, &ray);
        // Embree sets tfar to -inf when something is in the way.
        return ray.tfar < 0 ? Vec3(0.0f) : Vec3(1.0f);
    }
    Vec3 share(1.0f);
    for (int passes = 0; passes < 64; ++passes) {
        Hit hit{};
        if (!Intersect(scene_.Objects(), origin, direction, std::numeric_limits<float>::infinity(), &hit))
            return share;
        share *= LumoBsdf::PassShare(graphs_.Compile(hit.geometry->Material()), hit.u, hit.v, Dot(direction, hit.ng) < 0);
        if (IsBlack(share))
            return share;
        origin = hit.point + direction * (kEpsilon * (1 + hit.t));
    }
    return Vec3(0.0f);
}

Vec3 LumoIntegrator::Background(float sx, float sy, const Vec3& direction) const
{
    const Backplate& plate = scene_.Plate();
    if (sx >= 0 && sx <= 1 && sy >= 0 && sy <= 1) {
        if (plate.mode == Backplate::Mode::Colours)
            return Lerp(plate.top, plate.bottom, sy);
        if (plate.mode == Backplate::Mode::Texture && plate.texture) {
            const float w = plate.corner2[0] - plate.corner1[0], h = plate.corner2[1] - plate.corner1[1];
            if (w != 0 && h != 0) {
                const float tu = (sx - plate.corner1[0]) / w, tv = (sy - plate.corner1[1]) / h;
                if (tu >= 0 && tu <= 1 && tv >= 0 && tv <= 1)
                    return plate.texture->LookupClamped(tu, tv);
            }
        }
    }
    return scene_.Environment().Radiance(direction);
}

Vec3 LumoIntegrator::Escaped(const Vec3& direction, bool specularOnly, bool diffuseSeen, float* envPdf) const
{
    const LumoEnvironment& env = scene_.Environment();
    if (specularOnly && scene_.Plate().mode != Backplate::Mode::None) {
        float sx, sy;
        if (camera_.Project(direction, aspect_, &sx, &sy)) {
            if (envPdf)
                *envPdf = env.Pdf(direction);
            return Background(sx, sy, direction);
        }
    }
    const Vec3 l = envPdf ? env.RadianceAndPdf(direction, envPdf) : env.Radiance(direction);
    return diffuseSeen ? l * scene_.Environment().DiffuseScale() : l;
}

Vec3 LumoIntegrator::CameraRadiance(float sx, float sy, Sampler& rng) const
{
    Vec3 origin, direction;
    camera_.GenerateRay(sx, sy, aspect_, rng.Pixel(2), rng.Pixel(3), &origin, &direction);
    Hit object{}, floor{};
    const bool hitObject = Intersect(scene_.Objects(), origin, direction, std::numeric_limits<float>::infinity(), &object);
    const bool hitFloor = Intersect(scene_.Floors(), origin, direction, hitObject ? object.t : std::numeric_limits<float>::infinity(), &floor);
    if (!hitFloor) {
        if (!hitObject)
            return Background(sx, sy, direction);
        return SplitTrace(origin, direction, object, rng);
    }
    // A floor: what lies behind it, darkened where objects hide the sky, and mixed with the mirror
    // image of the objects by its reflection strength.
    const BsdfNode* node = graphs_.Compile(floor.geometry->Material());
    const bool passthrough = node ? node->passthrough : true;
    const float reflection = node ? node->reflection : 0.0f;
    Vec3 n = floor.ng;
    if (Dot(n, direction) > 0)
        n = -n;
    const Vec3 p = floor.point + n * kEpsilon;
    const Frame frame(n);
    const Vec3 w = frame.ToWorld(SampleCosineHemisphere(rng.Bounce(0, 2), rng.Bounce(0, 3)));
    const float visible = Average(Transmittance(p, w));
    const Vec3 behind = passthrough ? Background(sx, sy, direction) : Vec3(0.0f);
    const Vec3 caught = behind * visible;
    if (reflection <= 0)
        return caught;
    const Vec3 mirrored = Reflect(-direction, n);
    bool escaped = false;
    Vec3 reflected = Trace(p, mirrored, rng, true, 1, &escaped);
    if (escaped && passthrough)
        reflected = caught;
    return Lerp(caught, reflected, reflection);
}

Vec3 LumoIntegrator::SplitTrace(const Vec3& origin, const Vec3& direction, const Hit& first, Sampler& rng) const
{
    constexpr int kMaxLobes = 8;
    const BsdfNode* node = graphs_.Compile(first.geometry->Material());
    const Vec3 ns = Bumped(node, *first.geometry, first.prim, first.u, first.v, first.ns);
    const bool front = Dot(direction, first.ng) < 0;
    const float cosWo = std::fabs(Dot(direction, ns));
    float lows[kMaxLobes], highs[kMaxLobes];
    int lobes = 0;
    for (float start = 0; start < 1 && lobes < kMaxLobes; ++lobes) {
        float choice = start, lo = 0, hi = 1;
        LumoBsdf::Resolve(node, first.u, first.v, front, cosWo, &choice, &lo, &hi);
        if (hi <= start) // no progress: rounding at the end of [0, 1)
            break;
        lows[lobes] = start;
        highs[lobes] = hi;
        start = hi;
    }
    const float c = rng.Bounce(0, 4);
    bool escaped = false;
    if (lobes <= 1 || highs[lobes - 1] < 1)
        return Trace(origin, direction, rng, true, 0, &escaped);
    Vec3 sum(0.0f);
    for (int i = 0; i < lobes; ++i) {
        const float share = highs[i] - lows[i];
        sum += Trace(origin, direction, rng, true, 0, &escaped, std::min(lows[i] + c * share, std::nextafter(highs[i], 0.0f))) * share;
    }
    return sum;
}

Vec3 LumoIntegrator::Trace(Vec3 origin, Vec3 direction, Sampler& rng, bool specularOnly, int depth, bool* escaped,
                           float forcedChoice) const
{
    Vec3 radiance(0.0f), beta(1.0f);
    bool diffuseSeen = false;
    bool lastDelta = true;
    float lastPdf = 0;
    const LumoMedium* medium = nullptr;
    int mediumBounces = 0;
    int passes = 0;
    const LumoEnvironment& env = scene_.Environment();
    const bool lightSampling = strategy_ != 1 && !env.Empty();
    // Per bounce: two numbers of the light sample, three of the BSDF's (the first also makes the
    // choices among layers). After a pass through a cut-out the next surface has a block of its own.
    int bounce = 0;
    *escaped = false;
    while (depth < kMaxDepth) {
        Hit hit{};
        const bool found = Intersect(scene_.Objects(), origin, direction, std::numeric_limits<float>::infinity(), &hit);
        if (medium) {
            const Vec3 sigmaA = medium->SigmaA(), sigmaS = medium->SigmaS();
            const Vec3 sigmaT = sigmaA + sigmaS;
            const float tMax = found ? hit.t : std::numeric_limits<float>::infinity();
            const float mean = Average(sigmaT);
            if (MaxComponent(sigmaS) > 0 && mean > 0 && mediumBounces < medium->MaxBounces()) {
                const float d = -std::log(std::max(1e-7f, 1 - rng.Next())) / mean;
                if (d < tMax) {
                    // Scattered inside: an isotropic new direction.
                    beta *= sigmaS * Exp(sigmaT * -d) / (mean * std::exp(-mean * d));
                    origin = origin + direction * d;
                    const float z = 1 - 2 * rng.Next(), r = std::sqrt(std::max(0.0f, 1 - z * z)), phi = 2 * kPi * rng.Next();
                    direction = Vec3(r * std::cos(phi), r * std::sin(phi), z);
                    ++mediumBounces;
                    ++depth;
                    lastDelta = true;
                    specularOnly = false;
                    continue;
                }
                if (std::isfinite(tMax))
                    beta *= Exp(sigmaT * -tMax) / std::exp(-mean * tMax);
            } else if (std::isfinite(tMax)) {
                beta *= Exp(sigmaT * -tMax);
            }
        }
        if (!found) {
            const bool weighed = !lastDelta && lightSampling && strategy_ != 0;
            float envPdf = 0;
            const Vec3 l = Escaped(direction, specularOnly, diffuseSeen, weighed ? &envPdf : nullptr);
            float w = 1.0f;
            if (!lastDelta && lightSampling)
                w = strategy_ == 0 ? 0.0f : PowerHeuristic(lastPdf, envPdf);
            radiance += beta * l * w;
            *escaped = depth == 0 || specularOnly;
            break;
        }
        const BsdfNode* node = graphs_.Compile(hit.geometry->Material());
        hit.ns = Bumped(node, *hit.geometry, hit.prim, hit.u, hit.v, hit.ns);
        const bool front = Dot(direction, hit.ng) < 0;
        const float cosWo = std::fabs(Dot(direction, hit.ns));
        float choice = bounce == 0 && forcedChoice >= 0 ? forcedChoice : rng.Bounce(bounce, 4);
        const BsdfLobe lobe = LumoBsdf::Resolve(node, hit.u, hit.v, front, cosWo, &choice);
        if (lobe.kind == BsdfLobe::Kind::Absorb)
            break;
        if (lobe.kind == BsdfLobe::Kind::Pass) {
            beta *= lobe.weight;
            origin = hit.point + direction * kEpsilon * (1 + hit.t);
            if (++passes > 256)
                break;
            ++bounce;
            continue;
        }
        // The frame: for transmitting lobes z is the outside normal; else the side wo lies on.
        Vec3 n = hit.ns;
        if (!lobe.Transmits() && Dot(-direction, hit.ng) < 0)
            n = -n;
        const Frame frame(n);
        const Vec3 wo = frame.ToLocal(-direction);
        const Vec3 offsetOut = (Dot(-direction, hit.ng) > 0 ? hit.ng : -hit.ng) * (kEpsilon * (1 + hit.t));

        if (lightSampling && lobe.Evaluable()) {
            Vec3 le;
            float lightPdf;
            const Vec3 wl = env.Sample(rng.Bounce(bounce, 2), rng.Bounce(bounce, 3), &le, &lightPdf);
            const Vec3 wiLocal = frame.ToLocal(wl);
            const Vec3 f = lightPdf > 0 && wiLocal.z > 0 && Dot(wl, offsetOut) > 0 ? LumoBsdf::Eval(lobe, wo, wiLocal)
                                                                                 : Vec3(0.0f);
            if (!IsBlack(f)) {
                le *= Transmittance(hit.point + offsetOut, wl);
                const float w = strategy_ == 0 ? 1.0f : PowerHeuristic(lightPdf, LumoBsdf::Pdf(lobe, wo, wiLocal));
                radiance += beta * f * le * (env.DiffuseScale() * w / lightPdf);
            }
        }
        const BsdfSample s =
            LumoBsdf::Sample(lobe, wo, choice, rng.Bounce(bounce, 5), rng.Bounce(bounce, 6));
        ++bounce;
        if (IsBlack(s.weight))
            break;
        const Vec3 wi = frame.ToWorld(s.wi);
        // A reflection that a bent shading normal sends behind the surface is blocked by it, as
        // light sampling finds it blocked.
        if (!s.transmitted && Dot(wi, hit.ng) * Dot(-direction, hit.ng) <= 0)
            break;
        beta *= s.weight;
        if (s.transmitted && lobe.Transmits()) {
            // Crossing into or out of the geometry's medium.
            const bool entering = Dot(direction, hit.ng) < 0;
            medium = entering ? hit.geometry->Medium() : nullptr;
        }
        lastDelta = s.delta;
        lastPdf = s.pdf;
        if (!s.delta)
            diffuseSeen = true;
        // A rough dielectric is sampled as a delta lobe like a smooth one: what is seen through it
        // is the backplate, as through a smooth one, not the lighting behind the backplate (a clear
        // plastic of roughness 0.02 showed the bright environment through its walls, 0.01 the backdrop).
        specularOnly = specularOnly && (lobe.kind == BsdfLobe::Kind::Mirror || lobe.kind == BsdfLobe::Kind::Dielectric ||
                                        lobe.kind == BsdfLobe::Kind::RoughDielectric ||
                                        (lobe.kind == BsdfLobe::Kind::Conductor && lobe.alpha == 0));
        const Vec3 side = Dot(wi, hit.ng) > 0 ? hit.ng : -hit.ng;
        origin = hit.point + side * (kEpsilon * (1 + hit.t));
        direction = wi;
        ++depth;
        // Russian roulette only for paths that have lost light: a path that still carries all of
        // it (white materials) is never scaled up, which would make fireflies.
        const float carried = MaxComponent(beta);
        if (depth > 4 && carried < 1) {
            const float q = std::max(0.05f, carried);
            if (rng.Next() >= q)
                break;
            beta = beta / q;
        }
    }
    return radiance;
}

} // namespace ka::lumo
