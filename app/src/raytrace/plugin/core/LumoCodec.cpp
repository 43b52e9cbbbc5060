#include "raytrace/plugin/core/LumoCodec.h"

#include "raytrace/plugin/core/LumoCamera.h"
#include "raytrace/plugin/core/LumoGeometry.h"
#include "raytrace/plugin/core/LumoMaterial.h"
#include "raytrace/plugin/core/LumoMedium.h"
#include "raytrace/plugin/core/LumoScene.h"
#include "raytrace/plugin/core/LumoTexture.h"

#include <cstring>
#include <map>
#include <mutex>

namespace ka::lumo {

namespace {
std::uint64_t SerialOf(const LumoObject* object) { return object ? object->Serial() : 0; }

void WriteVec(WireWriter& out, const Vec3& v)
{
    out.F32(v.x);
    out.F32(v.y);
    out.F32(v.z);
}

/// The packed texels of the textures of the scenes last encoded, by serial, with the version they
/// were packed from: a texture that did not change is packed once.
struct PackedTexture {
    std::uint64_t version;
    wire::TexelForm form;
    std::shared_ptr<const std::vector<unsigned char>> bytes;
};
std::mutex gPackedMutex;
std::map<std::uint64_t, PackedTexture> gPacked;
} // namespace

wire::TexelForm LumoCodec::Form(const LumoTexture& t, std::vector<unsigned char>* elements, int* elementBytes)
{
    const bool floats = t.kind_ == 2 || t.kind_ == 3;
    if (floats) {
        const std::size_t count = t.bytes_.size() / sizeof(float);
        std::vector<unsigned char> halves(count * 2);
        bool exact = true;
        for (std::size_t i = 0; i < count && exact; ++i) {
            float v;
            std::memcpy(&v, t.bytes_.data() + i * sizeof(float), sizeof v);
            std::uint16_t h = 0;
            exact = wire::ExactHalf(v, &h);
            halves[i * 2] = static_cast<unsigned char>(h);
            halves[i * 2 + 1] = static_cast<unsigned char>(h >> 8);
        }
        if (exact) {
            *elements = std::move(halves);
            *elementBytes = 2;
            return wire::TexelForm::Half;
        }
    }
    *elements = t.bytes_;
    *elementBytes = floats ? 4 : 1;
    return wire::TexelForm::Own;
}

void LumoCodec::Collected::Add(wire::Record kind, std::uint64_t serial, WireWriter& out)
{
    SceneRecord record{kind, serial, std::move(out.Bytes()), 0};
    record.hash = WireHash(record.blob.data(), record.blob.size());
    records.push_back(std::move(record));
}

void LumoCodec::Texture(Collected& c, const LumoTexture* t)
{
    if (!t || !c.First(t, t->Serial()))
        return;
    PackedTexture packed;
    {
        std::lock_guard<std::mutex> lock(gPackedMutex);
        const auto found = gPacked.find(t->Serial());
        if (found != gPacked.end() && found->second.version == t->Version())
            packed = found->second;
    }
    if (!packed.bytes) {
        std::vector<unsigned char> elements;
        int elementBytes = 1;
        packed.version = t->Version();
        packed.form = Form(*t, &elements, &elementBytes);
        packed.bytes = std::make_shared<const std::vector<unsigned char>>(
            wire::PackPlanes(elements.data(), elements.size() / static_cast<std::size_t>(elementBytes), elementBytes));
        std::lock_guard<std::mutex> lock(gPackedMutex);
        gPacked[t->Serial()] = packed;
    }
    c.textures.insert(t->Serial());
    WireWriter out;
    out.I32(t->kind_);
    out.I32(t->width_);
    out.I32(t->height_);
    out.F32(t->scale_);
    out.U8(static_cast<std::uint8_t>(packed.form));
    out.U64(packed.bytes->size());
    c.Add(wire::Record::Texture, t->Serial(), out);
    SceneRecord& r = c.records.back();
    r.hash ^= (t->Version() + 1) * 0x9e3779b97f4a7c15ull;
    r.packed = packed.bytes;
    r.texels = packed.bytes->data();
    r.texelBytes = packed.bytes->size();
}

void LumoCodec::Medium(Collected& c, const LumoMedium* m)
{
    if (!m || !c.First(m, m->Serial()))
        return;
    WireWriter out;
    WriteVec(out, m->sigmaA_);
    WriteVec(out, m->sigmaS_);
    out.F32(m->density_);
    out.I32(m->maxBounces_);
    c.Add(wire::Record::Medium, m->Serial(), out);
}

void LumoCodec::Material(Collected& c, const LumoMaterial* m)
{
    if (!m || !c.First(m, m->Serial()))
        return;
    for (const auto& entry : m->params_) {
        Texture(c, entry.second.texture);
        Material(c, entry.second.material);
    }
    WireWriter out;
    out.Text(m->type_);
    out.Text(m->name_);
    out.U32(static_cast<std::uint32_t>(m->params_.size()));
    for (const auto& entry : m->params_) {
        const LumoMaterial::Param& p = entry.second;
        out.Text(entry.first);
        out.U8(static_cast<std::uint8_t>(p.kind));
        WriteVec(out, p.value);
        out.Text(p.text);
        out.U64(SerialOf(p.texture));
        out.U64(SerialOf(p.material));
    }
    c.Add(wire::Record::Material, m->Serial(), out);
}

void LumoCodec::Geometry(Collected& c, const LumoGeometry* g)
{
    if (!g || !c.First(g, g->Serial()))
        return;
    Material(c, g->material_);
    Medium(c, g->medium_);
    SceneRecord record{wire::Record::Geometry, g->Serial(), {}, (g->Version() + 1) * 0xc2b2ae3d27d4eb4full};
    record.geometry = g;
    c.records.push_back(std::move(record));
}

void LumoCodec::WriteBody(const SceneRecord& record, WireWriter& out)
{
    const LumoGeometry* g = record.geometry;
    if (!g) {
        out.Blob(record.blob.data(), record.blob.size());
        return;
    }
    const std::size_t start = out.Bytes().size();
    out.U32(0); // the count, filled in below
    out.I32(g->vertexCount_);
    out.I32(g->triangleCount_);
    out.I32(g->flags_);
    out.Text(g->name_);
    out.U64(SerialOf(g->material_));
    out.U64(SerialOf(g->medium_));
    out.U8(g->hasNormals_ ? 1 : 0);
    out.U8(g->hasTexcoords_ ? 1 : 0);
    // The arrays, all of 4-byte elements, packed together.
    WireWriter arrays;
    for (unsigned index : g->indices_)
        arrays.U32(index);
    arrays.Floats(g->positions_.data(), static_cast<std::size_t>(g->vertexCount_) * 3);
    if (g->hasNormals_)
        arrays.Floats(g->normals_.data(), g->normals_.size());
    if (g->hasTexcoords_)
        arrays.Floats(g->texcoords_.data(), g->texcoords_.size());
    const std::vector<unsigned char> packed =
        wire::PackPlanes(arrays.Bytes().data(), arrays.Bytes().size() / 4, 4);
    out.Blob(packed.data(), packed.size());
    const auto size = static_cast<std::uint32_t>(out.Bytes().size() - start - 4);
    for (int i = 0; i < 4; ++i)
        out.Bytes()[start + static_cast<std::size_t>(i)] = static_cast<unsigned char>(size >> (8 * i));
}

std::vector<SceneRecord> LumoCodec::Encode(LumoScene& scene)
{
    Collected c;
    std::vector<LumoGeometry*> geometries;
    {
        std::lock_guard<std::mutex> lock(scene.mutex_);
        geometries = scene.geometries_;
    }
    const LumoEnvironment& env = scene.environment_;
    const Backplate& plate = scene.backplate_;
    Texture(c, env.texture_);
    Texture(c, plate.texture);
    Texture(c, plate.foreground);
    Texture(c, plate.foregroundAlpha);
    for (const LumoGeometry* g : geometries)
        Geometry(c, g);

    WireWriter out;
    out.U64(SerialOf(env.texture_));
    out.Floats(env.matrix_, 16);
    out.F32(env.diffuseBrightness_);
    out.F32(env.contrast_);
    out.F32(env.brightness_);
    out.U8(static_cast<std::uint8_t>(plate.mode));
    WriteVec(out, plate.top);
    WriteVec(out, plate.bottom);
    out.U64(SerialOf(plate.texture));
    out.Floats(plate.corner1, 2);
    out.Floats(plate.corner2, 2);
    out.U64(SerialOf(plate.foreground));
    out.U64(SerialOf(plate.foregroundAlpha));
    out.U32(static_cast<std::uint32_t>(geometries.size()));
    for (const LumoGeometry* g : geometries)
        out.U64(g->Serial());
    c.Add(wire::Record::Scene, scene.Serial(), out);
    {
        // Only the textures of the scene encoded last stay packed (another scene's are packed
        // again when it is encoded: work, never a wrong texture, since serials are not reused).
        std::lock_guard<std::mutex> lock(gPackedMutex);
        for (auto it = gPacked.begin(); it != gPacked.end();)
            it = c.textures.count(it->first) ? std::next(it) : gPacked.erase(it);
    }
    return std::move(c.records);
}

void LumoCodec::WriteCamera(const LumoCamera& camera, WireWriter& out)
{
    out.U8(camera.thinLens_ ? 1 : 0);
    out.F32(camera.tanHalf_);
    out.Floats(camera.matrix_, 16);
    out.U8(camera.gamma_ ? 1 : 0);
    out.F32(camera.aperture_);
    out.F32(camera.focusDistance_);
}

} // namespace ka::lumo
