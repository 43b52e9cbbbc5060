/*
 * Stores the nodes of a material graph and guards what enters them: a name has to suit the node's
 * type, a value's kind has to suit the name, and a link must not close a loop. Creation and the
 * later name checks consult the same static table. Set finishes its checks before it changes
 * anything, so a refused call leaves the node as it was. A stored texture or material pointer
 * holds one reference, taken in Set or Copy and given back when the entry is replaced or the node
 * destroyed.
 */
#include "raytrace/plugin/core/LumoMaterial.h"

#include "raytrace/plugin/core/LumoConductors.h"
#include "raytrace/plugin/core/LumoLog.h"
#include "raytrace/plugin/core/LumoTexture.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace ka::lumo {

namespace {

// Smooth and rough variants share one set, so "roughness" is accepted on "plastic" as well.
// "multilayer" has an empty set but must stay in the table, because KnownType looks only at the
// keys; its names are matched by pattern in Accepts.
const std::map<std::string, std::set<std::string>>& TypeParameters()
{
    static const std::map<std::string, std::set<std::string>> table = [] {
        const std::set<std::string> plastic = {"albedo", "sigma_a", "sigma_s", "ior", "thickness", "roughness",
                                               "distribution"};
        const std::set<std::string> dielectric = {"albedo", "ior", "enable_refraction", "roughness", "distribution"};
        const std::set<std::string> conductor = {"albedo", "material", "roughness", "distribution"};
        const std::set<std::string> coat = {"ior", "sigma_a", "thickness", "substrate", "correctdarken", "roughness",
                                            "distribution"};
        return std::map<std::string, std::set<std::string>>{
            {"lambert", {"albedo"}},
            {"plastic", plastic},
            {"rough_plastic", plastic},
            {"dielectric", dielectric},
            {"rough_dielectric", dielectric},
            {"conductor", conductor},
            {"rough_conductor", conductor},
            {"mirror", {"albedo"}},
            {"smooth_coat", coat},
            {"rough_coat", coat},
            {"transparency", {"base"}},
            {"mixed", {"bsdf0", "bsdf1", "ratio"}},
            {"multilayer", {}},
            {"twosided", {"side0", "side1"}},
            {"floor", {"passthrough", "reflection"}},
        };
    }();
    return table;
}

/// "bsdf%1" and "weight%1" of a multilayer: a prefix and a decimal index.
bool IsLayerName(const std::string& name)
{
    for (const char* prefix : {"bsdf", "weight"}) {
        const std::size_t n = std::strlen(prefix);
        // "bsdf12" passes; "bsdf" fails for lack of an index, "bsdf1a" on the digit test and
        // "weight12345" on the limit of four digits.
        if (name.size() > n && name.compare(0, n, prefix) == 0 &&
            name.find_first_not_of("0123456789", n) == std::string::npos && name.size() - n <= 4)
            return true;
    }
    return false;
}

const char* KindName(LumoMaterial::Kind kind)
{
    switch (kind) {
    case LumoMaterial::Kind::Colour: return "colour";
    case LumoMaterial::Kind::Float: return "float";
    case LumoMaterial::Kind::Bool: return "bool";
    case LumoMaterial::Kind::String: return "string";
    case LumoMaterial::Kind::Texture: return "texture";
    case LumoMaterial::Kind::Material: return "material";
    case LumoMaterial::Kind::Vector: return "vector";
    }
    return "?";
}

enum class Role { Material, String, Bool, Texture, Value };

Role RoleOf(const std::string& name)
{
    // The prefix test covers both the two inputs of "mixed" and the numbered layers of
    // "multilayer". A layer's "weight0" matches none of the tests and ends as a Value.
    if (name == "substrate" || name == "base" || name == "side0" || name == "side1" || name.compare(0, 4, "bsdf") == 0)
        return Role::Material;
    if (name == "distribution" || name == "material")
        return Role::String;
    if (name == "enable_refraction" || name == "correctdarken" || name == "passthrough")
        return Role::Bool;
    if (name == "heightmap" || name == "normalmap")
        return Role::Texture;
    return Role::Value;
}

// Judges by name alone, whatever the material type, so it relies on Accepts having admitted the
// name first.
bool KindFits(const std::string& name, LumoMaterial::Kind kind)
{
    using K = LumoMaterial::Kind;
    switch (RoleOf(name)) {
    case Role::Material: return kind == K::Material;
    case Role::String: return kind == K::String;
    case Role::Bool: return kind == K::Bool;
    case Role::Texture: return kind == K::Texture;
    case Role::Value: return kind == K::Colour || kind == K::Float || kind == K::Vector || kind == K::Texture;
    }
    return false;
}

const char* ExpectedKinds(const std::string& name)
{
    switch (RoleOf(name)) {
    case Role::Material: return "a material";
    case Role::String: return "a string";
    case Role::Bool: return "a bool";
    case Role::Texture: return "a texture";
    case Role::Value: return "a colour, float, vector or texture";
    }
    return "";
}

} // namespace

bool LumoMaterial::KnownType(const std::string& type) { return TypeParameters().count(type) != 0; }

LumoMaterial* LumoMaterial::Create(const char* type)
{
    if (!type || !KnownType(type)) {
        Log("Refused material type \"%s\"", type ? type : "(null)");
        return nullptr;
    }
    return new LumoMaterial(type);
}

LumoMaterial::LumoMaterial(std::string type) : type_(std::move(type)) {}

LumoMaterial::~LumoMaterial()
{
    for (auto& entry : params_)
        Clear(entry.second);
}

// Nulls the pointers after releasing them, so clearing the same entry twice gives back its
// references only once.
void LumoMaterial::Clear(Param& param)
{
    if (param.texture)
        param.texture->Release();
    if (param.material)
        param.material->Release();
    param.texture = nullptr;
    param.material = nullptr;
}

LumoMaterial* LumoMaterial::Copy() const
{
    auto* copy = new LumoMaterial(type_);
    copy->name_ = name_;
    copy->params_ = params_;
    // Copying the map duplicated bare pointers. Without a reference of its own, the copy's
    // destructor would release the ones that belong to the source node.
    for (auto& entry : copy->params_) {
        if (entry.second.texture)
            entry.second.texture->AddRef();
        if (entry.second.material)
            entry.second.material->AddRef();
    }
    return copy;
}

bool LumoMaterial::Accepts(const std::string& name) const
{
    // Every surface may be cut out ("alpha"); every node but the floor may be bumped (the label
    // materials put their height and normal maps on the outermost node of the graph).
    const bool surface = type_ != "transparency" && type_ != "mixed" && type_ != "multilayer" &&
                         type_ != "twosided" && type_ != "floor";
    if (surface && name == "alpha")
        return true;
    if (type_ != "floor" && (name == "heightmap" || name == "normalmap"))
        return true;
    if (type_ == "transparency" && name == "alpha")
        return true;
    // Has to come before the table lookup, where the empty set would refuse every layer name.
    if (type_ == "multilayer")
        return IsLayerName(name);
    return TypeParameters().at(type_).count(name) != 0;
}

bool LumoMaterial::Set(const char* name, Kind kind, const Vec3& value, const char* text, LumoTexture* texture,
                       LumoMaterial* material)
{
    if (!name || !Accepts(name)) {
        Log("Refused %s parameter \"%s\" of material type \"%s\"", KindName(kind), name ? name : "(null)",
            type_.c_str());
        return false;
    }
    const std::string key(name);
    // Setting "albedo" of a "lambert" as a Bool gets past the name check and is refused here.
    if (!KindFits(key, kind)) {
        Log("Refused %s parameter \"%s\" of material type \"%s\": it takes %s", KindName(kind), name,
            type_.c_str(), ExpectedKinds(key));
        return false;
    }
    // Null text counts as an empty string, which is not "beckmann" and so is refused as a
    // distribution.
    if (kind == Kind::String) {
        const std::string t = text ? text : "";
        if (key == "distribution" && t != "beckmann") {
            Log("Refused distribution \"%s\" (only \"beckmann\")", t.c_str());
            return false;
        }
        if (key == "material" && !FindConductor(t)) {
            Log("Refused conductor \"%s\"", t.c_str());
            return false;
        }
    }
    // Walks everything reachable from the new child, looking for this node. If A already holds B
    // as "base" and A is now to become "side0" of B, the walk starts at A, pushes B, finds that B
    // is this node and refuses. Linking a node directly to itself is caught on the first step. A
    // null material has nothing to walk and is stored as an empty link.
    if (kind == Kind::Material && material) {
        // A graph that contains itself would never end when the path tracer walks it.
        std::vector<const LumoMaterial*> todo{material};
        while (!todo.empty()) {
            const LumoMaterial* m = todo.back();
            todo.pop_back();
            if (m == this) {
                Log("Refused material parameter \"%s\": the graph would contain itself", name);
                return false;
            }
            for (const auto& entry : m->params_)
                if (entry.second.material)
                    todo.push_back(entry.second.material);
        }
    }
    Param param;
    param.kind = kind;
    param.value = value;
    param.text = text ? text : "";
    param.texture = texture;
    param.material = material;
    // The new references are taken before the old entry is cleared. When the same texture is set
    // again and this node holds its last reference, the count goes from 1 to 2 and back to 1; the
    // other order would drop it to 0 and destroy the object about to be stored.
    if (texture)
        texture->AddRef();
    if (material)
        material->AddRef();
    auto found = params_.find(key);
    if (found != params_.end()) {
        Clear(found->second);
        // Plain assignment takes over the references just acquired; Param has no destructor that
        // would release them when the local goes out of scope.
        found->second = param;
    } else {
        params_.emplace(key, param);
    }
    return true;
}

// The pointer refers to the map's own entry. Setting other names leaves it valid, since map nodes
// do not move, but setting the same name again overwrites what it points to and may release the
// texture or material read through it.
const LumoMaterial::Param* LumoMaterial::Get(const std::string& name) const
{
    auto found = params_.find(name);
    return found == params_.end() ? nullptr : &found->second;
}

} // namespace ka::lumo
