#pragma once

#include "raytrace/plugin/core/LumoWire.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace ka::lumo {

class LumoCamera;
class LumoGeometry;
class LumoMaterial;
class LumoMedium;
class LumoScene;
class LumoTexture;

/// One object of a scene in its wire form, named by the object's serial. A texture's texels go
/// out packed (as half floats where that loses nothing, byte planes deflated), in chunks before
/// the record; each version of a texture is packed once however many nodes and frames it goes
/// to. A geometry is encoded only when it is sent (LumoCodec::WriteBody). The hashes of both come
/// from the object's version rather than from its bytes; those of the small records from their
/// bytes.
struct SceneRecord {
    wire::Record kind;
    std::uint64_t serial;
    std::vector<unsigned char> blob;
    std::uint64_t hash;
    /// The packed texels: what the Texels chunks of a texture carry.
    const unsigned char* texels = nullptr;
    std::size_t texelBytes = 0;
    std::shared_ptr<const std::vector<unsigned char>> packed;
    const LumoGeometry* geometry = nullptr;
};

/// The wire form of a scene as the distributed ray tracer sends it; LumoReplica reads it back.
class LumoCodec {
public:
    /// Every object the scene uses, each once and after the objects it refers to (textures, media,
    /// materials with their inner materials first, geometries, the scene itself last).
    static std::vector<SceneRecord> Encode(LumoScene& scene);
    static void WriteCamera(const LumoCamera& camera, WireWriter& out);
    /// The record's body as a blob (a count and the bytes), encoding a geometry now.
    static void WriteBody(const SceneRecord& record, WireWriter& out);
    /// The form a texture's texels travel in, and those texels in that form (unpacked).
    static wire::TexelForm Form(const LumoTexture& texture, std::vector<unsigned char>* elements, int* elementBytes);

private:
    struct Collected {
        std::vector<SceneRecord> records;
        std::set<std::uint64_t> seen;
        std::set<std::uint64_t> textures;
        bool First(const void* object, std::uint64_t serial) { return object && seen.insert(serial).second; }
        void Add(wire::Record kind, std::uint64_t serial, WireWriter& out);
    };
    static void Texture(Collected& c, const LumoTexture* t);
    static void Medium(Collected& c, const LumoMedium* m);
    static void Material(Collected& c, const LumoMaterial* m);
    static void Geometry(Collected& c, const LumoGeometry* g);
};

} // namespace ka::lumo
