#pragma once

#include "raytrace/plugin/core/LumoMath.h"
#include "raytrace/plugin/core/LumoObject.h"

#include <map>
#include <string>

namespace ka::lumo {

class LumoTexture;

/// One node of a material graph as the program describes it: a type out of the fixed list and its
/// named parameters. Names that the type does not have are refused with a message, never guessed;
/// the path tracer reads the graph through `LumoBsdf`.
class LumoMaterial : public LumoObject {
public:
    enum class Kind { Colour, Float, Bool, String, Texture, Material, Vector };
    struct Param {
        Kind kind = Kind::Float;
        Vec3 value;
        std::string text;
        LumoTexture* texture = nullptr;
        LumoMaterial* material = nullptr;
    };

    /// Null, with a message, for a type that is not on the list.
    static LumoMaterial* Create(const char* type);
    ~LumoMaterial() override;

    /// A new material of the same type and name whose parameters hold the same values (textures
    /// and materials shared by reference).
    LumoMaterial* Copy() const;

    const std::string& Type() const { return type_; }
    const std::string& Name() const { return name_; }
    void SetName(const char* name) { name_ = name ? name : ""; }

    /// Each setter returns false (and says why) when the name is refused.
    bool Set(const char* name, Kind kind, const Vec3& value, const char* text = nullptr,
             LumoTexture* texture = nullptr, LumoMaterial* material = nullptr);
    const Param* Get(const std::string& name) const;
    const std::map<std::string, Param>& Params() const { return params_; }

    static bool KnownType(const std::string& type);

private:
    // The wire form of the distributed ray tracer reads and rebuilds the whole state.
    friend class LumoCodec;
    friend class LumoReplica;
    explicit LumoMaterial(std::string type);
    bool Accepts(const std::string& name) const;
    static void Clear(Param& param);

    std::string type_;
    std::string name_;
    std::map<std::string, Param> params_;
};

} // namespace ka::lumo
