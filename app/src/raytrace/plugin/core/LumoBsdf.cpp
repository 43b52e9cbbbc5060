/*
 * Turns material graphs into nodes and scatters light at a hit with them. Compile builds the nodes
 * once per material and the LumoBsdf instance owns them; the other functions are static and only
 * read them. At a hit, Resolve walks from a node down to one lobe, chosen at random by share, and
 * Sample, Eval and Pdf then work on that lobe alone. PassShare walks the same nodes without random
 * choices and adds up the shares that go straight through.
 */
#include "raytrace/plugin/core/LumoBsdf.h"

#include "raytrace/plugin/core/LumoMaterial.h"
#include "raytrace/plugin/core/LumoTexture.h"

#include <cstdlib>

namespace ka::lumo {

namespace {

using Type = BsdfNode::Type;
using Kind = BsdfLobe::Kind;

// Strips a "rough_" prefix into the flag and matches the rest, so "rough_plastic" is a rough
// Plastic. An unknown name becomes Lambert, not an error.
Type TypeOf(const std::string& name, bool* rough)
{
    *rough = name.compare(0, 6, "rough_") == 0;
    const std::string base = *rough ? name.substr(6) : name;
    if (base == "plastic") return Type::Plastic;
    if (base == "dielectric") return Type::Dielectric;
    if (base == "conductor") return Type::Conductor;
    if (base == "mirror") return Type::Mirror;
    if (base == "coat" || base == "smooth_coat") return Type::Coat;
    if (base == "transparency") return Type::Transparency;
    if (base == "mixed") return Type::Mixed;
    if (base == "multilayer") return Type::Multilayer;
    if (base == "twosided") return Type::TwoSided;
    if (base == "floor") return Type::Floor;
    return Type::Lambert;
}

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Beckmann microfacets (Walter et al. 2007).
Vec3 SampleBeckmann(float alpha, float u1, float u2)
{
    // The floor keeps the logarithm finite when u1 comes to 1.
    const float tan2 = -alpha * alpha * std::log(std::max(1e-7f, 1 - u1));
    const float cos = 1 / std::sqrt(1 + tan2);
    const float sin = std::sqrt(std::max(0.0f, 1 - cos * cos));
    const float phi = 2 * kPi * u2;
    return {sin * std::cos(phi), sin * std::sin(phi), cos};
}

// Density of microfacet normals. It divides by alpha squared, so alpha must be above 0; Resolve
// keeps rough lobes at 1e-3 or more.
float BeckmannD(float alpha, const Vec3& m)
{
    if (m.z <= 0)
        return 0;
    const float c2 = m.z * m.z;
    const float tan2 = (1 - c2) / c2;
    return std::exp(-tan2 / (alpha * alpha)) / (kPi * alpha * alpha * c2 * c2);
}

// Share of microfacets visible from v, by the rational fit to Smith's shadowing term. The fit
// reaches 1 at a = 1.6, so the cut-off there makes no visible step.
float BeckmannG1(float alpha, const Vec3& v)
{
    const float c = std::fabs(v.z);
    const float s = std::sqrt(std::max(0.0f, 1 - c * c));
    // Straight along the normal nothing is shadowed, and the quotient below would divide by zero.
    if (s <= 0)
        return 1;
    const float a = c / (alpha * s);
    if (a >= 1.6f)
        return 1;
    return (3.535f * a + 2.181f * a * a) / (1 + 2.276f * a + 2.577f * a * a);
}

// Ends a path: the weight is zero, and the direction is still a unit vector so that it can be used
// in arithmetic.
BsdfSample Absorbed()
{
    BsdfSample s;
    s.weight = Vec3(0.0f);
    s.wi = Vec3(0, 0, 1);
    return s;
}

} // namespace

Vec3 BsdfValue::At(float u, float v) const { return texture ? texture->Lookup(u, v) : constant; }

float LumoBsdf::FresnelDielectric(float cosI, float eta)
{
    // eta: transmitted over incident index.
    cosI = Clamp01(cosI);
    // Snell's law. From inside glass, eta = 1 / 1.5 and cosI = 0.5 give 0.75 * 2.25 = 1.69, which
    // is total reflection.
    const float sin2T = (1 - cosI * cosI) / (eta * eta);
    if (sin2T >= 1)
        return 1;
    const float cosT = std::sqrt(1 - sin2T);
    const float rs = (cosI - eta * cosT) / (cosI + eta * cosT);
    const float rp = (eta * cosI - cosT) / (eta * cosI + cosT);
    // Unpolarized light averages both polarizations: head-on with eta 1.5 they are -0.2 and 0.2,
    // giving 0.04. At cosI = 0, where negative cosines are clamped too, the result is 1.
    return 0.5f * (rs * rs + rp * rp);
}

// Returns the node of a material, building it and its children on first use. A null material gives
// a null node, which Resolve treats as absorbing. Later parameter changes don't reach a node
// already built, since the map is keyed by the material's address alone.
const BsdfNode* LumoBsdf::Compile(const LumoMaterial* material)
{
    if (!material)
        return nullptr;
    auto found = compiled_.find(material);
    if (found != compiled_.end())
        return found->second;
    // A deque keeps its elements in place when it grows at the end, so this reference and the
    // stored child pointers survive the nodes added by the recursion below.
    nodes_.emplace_back();
    BsdfNode& node = nodes_.back();
    // Entered before the children are compiled: a material that refers back to itself finds this
    // entry instead of recursing forever.
    compiled_[material] = &node;
    node.type = TypeOf(material->Type(), &node.rough);

    // Reads a parameter by its kind. A missing one, or one holding a material or a string, keeps
    // the fallback.
    auto value = [&](const char* name, Vec3 fallback) {
        BsdfValue v;
        v.constant = fallback;
        if (const LumoMaterial::Param* p = material->Get(name)) {
            if (p->kind == LumoMaterial::Kind::Texture) {
                v.texture = p->texture;
                // Used by At only if the texture pointer is null.
                v.constant = Vec3(1.0f);
            } else if (p->kind == LumoMaterial::Kind::Bool) {
                v.constant = Vec3(p->value.x != 0 ? 1.0f : 0.0f);
            } else if (p->kind != LumoMaterial::Kind::Material && p->kind != LumoMaterial::Kind::String) {
                v.constant = p->value;
            }
        }
        return v;
    };
    auto flag = [&](const char* name, bool fallback) {
        const LumoMaterial::Param* p = material->Get(name);
        return p ? p->value.x != 0 : fallback;
    };
    // Null when the parameter is missing or holds no material.
    auto child = [&](const std::string& name) -> const BsdfNode* {
        const LumoMaterial::Param* p = material->Get(name);
        return p && p->material ? Compile(p->material) : nullptr;
    };

    auto texture = [&](const char* name) -> const LumoTexture* {
        const LumoMaterial::Param* p = material->Get(name);
        return p ? p->texture : nullptr;
    };
    node.heightmap = texture("heightmap");
    node.normalmap = texture("normalmap");
    const Vec3 roughDefault(node.rough ? 0.1f : 0.0f);
    node.roughness = value("roughness", roughDefault);
    node.alpha = value("alpha", Vec3(1.0f));
    // Records whether the parameter is present at all, so that materials without a cut-out skip
    // the extra choice in Resolve.
    node.hasAlpha = material->Get("alpha") != nullptr;
    switch (node.type) {
    case Type::Lambert: node.albedo = value("albedo", Vec3(0.8f)); break;
    case Type::Plastic:
        node.albedo = value("albedo", Vec3(0.8f));
        node.ior = value("ior", Vec3(1.5f));
        node.sigmaA = value("sigma_a", Vec3(0.0f));
        node.thickness = value("thickness", Vec3(0.0f));
        break;
    case Type::Dielectric:
        node.albedo = value("albedo", Vec3(1.0f));
        node.ior = value("ior", Vec3(1.5f));
        node.enableRefraction = flag("enable_refraction", true);
        break;
    case Type::Conductor: {
        node.albedo = value("albedo", Vec3(1.0f));
        const LumoMaterial::Param* p = material->Get("material");
        node.metal = FindConductor(p ? p->text : "K");
        break;
    }
    case Type::Mirror: node.albedo = value("albedo", Vec3(1.0f)); break;
    case Type::Coat:
        node.ior = value("ior", Vec3(1.5f));
        node.sigmaA = value("sigma_a", Vec3(0.0f));
        node.thickness = value("thickness", Vec3(0.0f));
        node.children.push_back(child("substrate"));
        break;
    case Type::Transparency:
        // Here alpha is the mixing share of the node itself; left set, the cut-out step would
        // apply it a second time.
        node.hasAlpha = false;
        node.children.push_back(child("base"));
        break;
    case Type::Mixed:
        node.children = {child("bsdf0"), child("bsdf1")};
        node.ratio = value("ratio", Vec3(0.5f));
        break;
    case Type::Multilayer: {
        // Layers are numbered by name and the highest number sets their count. With only "bsdf0"
        // and "bsdf2" there are three children, the middle one null with its weight 0 unless
        // given, so positions keep matching the names.
        int last = -1;
        for (const auto& entry : material->Params())
            if (entry.first.compare(0, 4, "bsdf") == 0)
                last = std::max(last, std::atoi(entry.first.c_str() + 4));
        for (int i = 0; i <= last; ++i) {
            node.children.push_back(child("bsdf" + std::to_string(i)));
            // Pushed together with the child: weights and children must stay the same length, as
            // the walks index both with one i.
            node.weights.push_back(value(("weight" + std::to_string(i)).c_str(), Vec3(0.0f)));
        }
        break;
    }
    case Type::TwoSided:
        node.children = {child("side0"), child("side1")};
        // A single side serves for both faces.
        if (!node.children[1])
            node.children[1] = node.children[0];
        break;
    case Type::Floor: {
        node.passthrough = flag("passthrough", true);
        const LumoMaterial::Param* p = material->Get("reflection");
        node.reflection = p ? Clamp01(p->value.x) : 0.0f;
        break;
    }
    }
    return &node;
}

BsdfLobe LumoBsdf::Resolve(const BsdfNode* node, float u, float v, bool frontFace, float cosWo, float* choice,
                           float* lo, float* hi)
{
    BsdfLobe lobe;
    Vec3 weight(1.0f);
    float low = 0, high = 1;
    // One number makes every choice: the part of [0, 1) that chose a child is stretched back over
    // [0, 1) for the next choice and, at the end, for the lobe's own sampling, so a stratified
    // number stays stratified within every branch.
    auto pick = [choice, &low, &high, lo, hi](float p) {
        const float c = *choice;
        const float split = low + (high - low) * p;
        if (c < p) {
            *choice = std::min(c / p, 0.99999994f);
            high = split;
        } else {
            *choice = std::min((c - p) / (1 - p), 0.99999994f);
            low = split;
        }
        if (lo && hi) {
            *lo = low;
            *hi = high;
        }
        return c < p;
    };
    if (lo && hi) {
        *lo = 0;
        *hi = 1;
    }
    // Each layering node picks one child with the probability of its share and keeps the ratio
    // of share to probability in the weight: one-sample estimates of the mixture, unbiased.
    for (int guard = 0; guard < 64 && node; ++guard) {
        // The cut-out comes before the node's own type, and each turn of the loop goes one level
        // down, so every layer can have its own.
        if (node->hasAlpha) {
            const Vec3 a = node->alpha.At(u, v);
            const float p = Clamp01(Average(a));
            // Full coverage needs no choice, and skipping it also avoids dividing by 1 - p = 0.
            if (p < 1.0f) {
                if (!pick(p)) {
                    lobe.kind = Kind::Pass;
                    // One probability serves three channels, so the weights carry the colour.
                    // Alpha (0.9, 0.6, 0.3) gives p = 0.6: passing weighs (0.25, 1, 1.75), staying
                    // (1.5, 1, 0.5), and 0.6 * 1.5 is the red 0.9 again.
                    lobe.weight = weight * (Vec3(1.0f) - a) / (1 - p);
                    return lobe;
                }
                weight *= a / p;
            }
        }
        switch (node->type) {
        case Type::Transparency: {
            const Vec3 a = BsdfValue(node->alpha).At(u, v);
            const float p = Clamp01(Average(a));
            // The choice lies below 1 and not below 0, so p = 1 never reaches the pass branch and
            // p = 0 never this one; neither division meets a zero.
            if (pick(p)) {
                weight *= a / p;
                node = node->children[0];
                continue;
            }
            lobe.kind = Kind::Pass;
            lobe.weight = weight * (Vec3(1.0f) - a) / (1 - p);
            return lobe;
        }
        case Type::Mixed: {
            const float r = Clamp01(Average(node->ratio.At(u, v)));
            // The probability equals the share, so the weight stays as it is.
            node = pick(r) ? node->children[0] : node->children[1];
            continue;
        }
        case Type::Multilayer: {
            // From the top down each layer takes at most the coverage the layers above it left;
            // what is left after the last goes to the bottom layer.
            float left = 1.0f;
            float rest = 1.0f; // the share of the layers not yet passed over
            const BsdfNode* chosen = node->children.empty() ? nullptr : node->children.back();
            for (std::size_t i = 0; i < node->children.size(); ++i) {
                // Weights 0.7 and 0.6 become shares of 0.7 and 0.3.
                float w = std::min(left, Clamp01(Average(node->weights[i].At(u, v))));
                left -= w;
                if (i + 1 == node->children.size())
                    w += left;
                // Avoids dividing by zero; the bottom layer set before the loop is then used.
                if (rest <= 0)
                    break;
                // Dividing by the rest makes the probability conditional on having passed the
                // layers above. Shares 0.5, 0.3 and 0.2 are picked with 0.5, then 0.3 / 0.5 = 0.6,
                // and the last without a choice.
                if (i + 1 == node->children.size() || pick(std::min(1.0f, w / rest))) {
                    chosen = node->children[i];
                    break;
                }
                // Must follow the pick, which needs the rest with this layer still in it.
                rest -= w;
            }
            node = chosen;
            continue;
        }
        case Type::TwoSided: node = frontFace ? node->children[0] : node->children[1]; continue;
        case Type::Coat:
        case Type::Plastic: {
            // Kept above 1 so that light arriving from above is never totally reflected by the
            // index alone.
            const float ior = std::max(1.0001f, node->ior.At(u, v).x);
            const float f = FresnelDielectric(cosWo, ior);
            // Reflection is picked with its Fresnel share as probability, so neither branch needs
            // a Fresnel factor in its weight.
            if (pick(f)) {
                lobe.kind = node->rough ? Kind::GlossyReflect : Kind::Mirror;
                lobe.alpha = std::max(1e-3f, node->roughness.At(u, v).x);
                lobe.albedo = Vec3(1.0f);
                lobe.weight = weight;
                return lobe;
            }
            // Light crosses the layer twice. A layer of thickness 0 absorbs nothing: the program
            // sends 0 for every plastic and coat, whose absorption taken over a unit thickness
            // darkened a plastic and its print by its specular colour.
            const float t = node->thickness.At(u, v).x;
            // The way down and up is taken along the normal whatever the angle: absorption 0.5
            // over thickness 1 leaves exp(-1) = 0.37.
            if (t > 0)
                weight *= Exp(node->sigmaA.At(u, v) * (-2.0f * t));
            if (node->type == Type::Coat) {
                node = node->children[0];
                continue;
            }
            lobe.kind = Kind::Diffuse;
            lobe.albedo = node->albedo.At(u, v);
            lobe.weight = weight;
            return lobe;
        }
        case Type::Lambert:
            lobe.kind = Kind::Diffuse;
            lobe.albedo = node->albedo.At(u, v);
            lobe.weight = weight;
            return lobe;
        case Type::Mirror:
            lobe.kind = Kind::Mirror;
            lobe.albedo = node->albedo.At(u, v);
            lobe.weight = weight;
            return lobe;
        case Type::Dielectric:
            lobe.kind = node->rough ? Kind::RoughDielectric : Kind::Dielectric;
            lobe.albedo = node->albedo.At(u, v);
            lobe.ior = std::max(1.0f, node->ior.At(u, v).x);
            lobe.refract = node->enableRefraction;
            lobe.alpha = std::max(1e-3f, node->roughness.At(u, v).x);
            lobe.weight = weight;
            return lobe;
        case Type::Conductor:
            lobe.kind = Kind::Conductor;
            lobe.albedo = node->albedo.At(u, v);
            lobe.metal = node->metal;
            // Exactly 0 marks the smooth conductor, which Sample, Eval and Pdf test for; a rough
            // one must therefore stay above 0.
            lobe.alpha = node->rough ? std::max(1e-3f, node->roughness.At(u, v).x) : 0.0f;
            lobe.weight = weight;
            return lobe;
        case Type::Floor:
            // Floors are shadow and reflection catchers for camera rays alone; other rays pass.
            lobe.kind = Kind::Pass;
            lobe.weight = weight;
            return lobe;
        }
    }
    // Reached through a missing child or after 64 levels, which bounds the walk in a graph that
    // loops.
    lobe.kind = Kind::Absorb;
    lobe.weight = Vec3(0.0f);
    return lobe;
}

Vec3 LumoBsdf::PassShare(const BsdfNode* node, float u, float v, bool frontFace)
{
    if (!node)
        return Vec3(0.0f);
    Vec3 cover(1.0f); // the share that the node's own cut-out lets reach its surface
    Vec3 passed(0.0f);
    if (node->hasAlpha) {
        const Vec3 a = node->alpha.At(u, v);
        // Each channel passes by its own alpha, without the averaging that Resolve needs for its
        // single probability.
        passed = Vec3(1.0f) - a;
        cover = a;
    }
    Vec3 inner(0.0f);
    switch (node->type) {
    case Type::Transparency: {
        const Vec3 a = node->alpha.At(u, v);
        // What the node lets by plus what its base lets by: alpha 0.2 over a base passing 0.5
        // gives 0.8 + 0.1 = 0.9.
        inner = Vec3(1.0f) - a + a * PassShare(node->children[0], u, v, frontFace);
        break;
    }
    case Type::Mixed: {
        const float r = Clamp01(Average(node->ratio.At(u, v)));
        inner = PassShare(node->children[0], u, v, frontFace) * r +
                PassShare(node->children[1], u, v, frontFace) * (1 - r);
        break;
    }
    case Type::Multilayer: {
        float left = 1.0f;
        for (std::size_t i = 0; i < node->children.size(); ++i) {
            // The shares must be formed as in Resolve, or shadow rays would see other layer
            // coverage than sampled paths.
            float w = std::min(left, Clamp01(Average(node->weights[i].At(u, v))));
            left -= w;
            if (i + 1 == node->children.size())
                w += left;
            inner += PassShare(node->children[i], u, v, frontFace) * w;
        }
        break;
    }
    case Type::TwoSided: inner = PassShare(node->children[frontFace ? 0 : 1], u, v, frontFace); break;
    case Type::Floor: inner = Vec3(1.0f); break;
    default: break;
    }
    return passed + cover * inner;
}

// Draws a direction for the lobe. Only Diffuse and the rough conductor set a density; other lobes
// leave it at 0. The third number is read by the rough dielectric alone, whose first two are spent
// on the microfacet.
BsdfSample LumoBsdf::Sample(const BsdfLobe& lobe, const Vec3& wo, float u1, float u2, float u3)
{
    BsdfSample s;
    switch (lobe.kind) {
    case Kind::Absorb: return Absorbed();
    case Kind::Pass:
        s.wi = -wo;
        s.weight = lobe.weight;
        s.delta = true;
        s.transmitted = true;
        return s;
    case Kind::Diffuse:
        if (wo.z <= 0)
            return Absorbed();
        s.wi = SampleCosineHemisphere(u1, u2);
        s.pdf = s.wi.z * kInvPi;
        // The density cos / pi cancels against the cosine and the 1 / pi of the diffuse lobe,
        // leaving the albedo.
        s.weight = lobe.weight * lobe.albedo;
        return s;
    case Kind::Mirror:
        s.wi = Vec3(-wo.x, -wo.y, wo.z);
        s.weight = lobe.weight * lobe.albedo;
        s.delta = true;
        return s;
    case Kind::Conductor: {
        if (wo.z <= 0)
            return Absorbed();
        const Conductor* metal = lobe.metal ? lobe.metal : FindConductor("K");
        if (lobe.alpha == 0) {
            s.wi = Vec3(-wo.x, -wo.y, wo.z);
            s.weight = lobe.weight * lobe.albedo * ConductorFresnel(wo.z, metal->eta, metal->k);
            s.delta = true;
            return s;
        }
        const Vec3 m = SampleBeckmann(lobe.alpha, u1, u2);
        const float c = Dot(wo, m);
        // A microfacet facing away from wo can't reflect it.
        if (c <= 0)
            return Absorbed();
        // Mirrors wo about the microfacet normal.
        s.wi = m * (2 * c) - wo;
        // The reflection points into the surface; its energy is dropped, not bounced again.
        if (s.wi.z <= 0)
            return Absorbed();
        const float g = BeckmannG1(lobe.alpha, wo) * BeckmannG1(lobe.alpha, s.wi);
        // D is missing because the normal was drawn with density D * m.z; what remains of D * F *
        // G / (4 cos cos) is this quotient.
        s.weight = lobe.weight * lobe.albedo * ConductorFresnel(c, metal->eta, metal->k) * (g * c / (wo.z * m.z));
        // Density of m turned into one of directions by the factor 1 / (4c) of the reflection. Pdf
        // computes the same from wo and wi, and the two must stay in step.
        s.pdf = BeckmannD(lobe.alpha, m) * m.z / (4 * c);
        return s;
    }
    case Kind::GlossyReflect: {
        if (wo.z <= 0)
            return Absorbed();
        const Vec3 m = SampleBeckmann(lobe.alpha, u1, u2);
        const float c = Dot(wo, m);
        if (c <= 0)
            return Absorbed();
        s.wi = m * (2 * c) - wo;
        if (s.wi.z <= 0)
            return Absorbed();
        const float g = BeckmannG1(lobe.alpha, wo) * BeckmannG1(lobe.alpha, s.wi);
        // No Fresnel factor: Resolve already picked this lobe with that probability.
        s.weight = lobe.weight * (g * c / (wo.z * m.z));
        s.delta = true; // not evaluable: light sampling leaves this lobe to the sampled direction
        return s;
    }
    case Kind::Dielectric:
    case Kind::RoughDielectric: {
        // Work with wo above the surface; an inside wo swaps the indices.
        const bool inside = wo.z < 0;
        // Flipped so that one set of formulas serves both sides; the result is flipped back at the
        // end.
        const Vec3 o = inside ? -wo : wo;
        const float etaT = inside ? 1.0f / lobe.ior : lobe.ior; // transmitted over incident
        Vec3 m(0, 0, 1);
        if (lobe.kind == Kind::RoughDielectric)
            m = SampleBeckmann(lobe.alpha, u1, u2);
        const float c = Dot(o, m);
        if (c <= 0)
            return Absorbed();
        // Under total reflection this is 1, so a number below 1 chooses reflection and the
        // refraction below has a real cosT.
        const float f = FresnelDielectric(c, etaT);
        Vec3 wi;
        // A smooth interface needs no microfacet: its first number chooses reflection.
        if ((lobe.kind == Kind::RoughDielectric ? u3 : u1) < f) {
            wi = m * (2 * c) - o;
            if (wi.z <= 0)
                return Absorbed();
            // Chosen with probability f, so f cancels; the albedo tints only transmitted light.
            s.weight = lobe.weight;
        } else {
            s.transmitted = true;
            s.weight = lobe.weight * lobe.albedo;
            if (!lobe.refract) {
                wi = -o;
            } else {
                const float r = 1.0f / etaT;
                const float cosT = std::sqrt(std::max(0.0f, 1 - r * r * (1 - c * c)));
                // Snell's law as a vector: head-on with r = 0.667 the z parts give -0.667 + 0.667
                // - 1 = -1, straight down.
                wi = -o * r + m * (r * c - cosT);
                if (wi.z >= 0)
                    return Absorbed();
            }
        }
        if (lobe.kind == Kind::RoughDielectric) {
            const float g = BeckmannG1(lobe.alpha, o) * BeckmannG1(lobe.alpha, wi);
            s.weight *= g * c / (o.z * m.z);
        }
        s.wi = inside ? -wi : wi;
        // Set for the rough interface as well, since Eval and Pdf return 0 for it.
        s.delta = true;
        return s;
    }
    }
    return Absorbed();
}

// Returns the lobe's value times the cosine of wi, so callers must not multiply by it again. Lobes
// that are not Evaluable give zero.
Vec3 LumoBsdf::Eval(const BsdfLobe& lobe, const Vec3& wo, const Vec3& wi)
{
    if (wo.z <= 0 || wi.z <= 0)
        return Vec3(0.0f);
    if (lobe.kind == Kind::Diffuse)
        return lobe.weight * lobe.albedo * (wi.z * kInvPi);
    if (lobe.kind == Kind::Conductor && lobe.alpha > 0) {
        const Conductor* metal = lobe.metal ? lobe.metal : FindConductor("K");
        // The only microfacet normal that reflects wo into wi.
        const Vec3 m = Normalize(wo + wi);
        const float c = Dot(wo, m);
        const float g = BeckmannG1(lobe.alpha, wo) * BeckmannG1(lobe.alpha, wi);
        // The cosine of wi has cancelled against the one in the usual denominator 4 * wo.z * wi.z.
        return lobe.weight * lobe.albedo * ConductorFresnel(c, metal->eta, metal->k) *
               (BeckmannD(lobe.alpha, m) * g / (4 * wo.z));
    }
    return Vec3(0.0f);
}

// Density with which Sample would draw wi for this lobe, per solid angle; 0 for lobes that Eval
// doesn't handle.
float LumoBsdf::Pdf(const BsdfLobe& lobe, const Vec3& wo, const Vec3& wi)
{
    if (wo.z <= 0 || wi.z <= 0)
        return 0;
    if (lobe.kind == Kind::Diffuse)
        return wi.z * kInvPi;
    if (lobe.kind == Kind::Conductor && lobe.alpha > 0) {
        const Vec3 m = Normalize(wo + wi);
        const float c = Dot(wo, m);
        return c > 0 ? BeckmannD(lobe.alpha, m) * m.z / (4 * c) : 0;
    }
    return 0;
}

} // namespace ka::lumo
