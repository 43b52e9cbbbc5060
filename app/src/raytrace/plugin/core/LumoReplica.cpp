#include "raytrace/plugin/core/LumoReplica.h"

#include "raytrace/loader/PluginApi.h"

#include "raytrace/plugin/core/LumoCamera.h"
#include "raytrace/plugin/core/LumoGeometry.h"
#include "raytrace/plugin/core/LumoMaterial.h"
#include "raytrace/plugin/core/LumoMedium.h"
#include "raytrace/plugin/core/LumoScene.h"
#include "raytrace/plugin/core/LumoTexture.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

namespace ka::lumo {

namespace {
constexpr std::uint32_t kMaxRecords = 1u << 22;
constexpr std::size_t kMaxText = 4096;

bool Reaches(const LumoMaterial* from, const LumoMaterial* target, int depth)
{
    if (!from)
        return false;
    if (from == target || depth > 64)
        return true;
    for (const auto& p : from->Params())
        if (Reaches(p.second.material, target, depth + 1))
            return true;
    return false;
}

Vec3 ReadVec(WireReader& in)
{
    Vec3 v;
    v.x = in.F32();
    v.y = in.F32();
    v.z = in.F32();
    return v;
}

// A value that is not a finite number reaches the sampling's float-to-int conversions (texel
// lookups, table searches) and poisons every pixel: such records are refused whole.
void RequireFinite(const float* values, int count, const std::string& what)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            throw WireError(what + " holds a value that is not a finite number");
}

void RequireFinite(const Vec3& v, const std::string& what)
{
    const float values[3] = {v.x, v.y, v.z};
    RequireFinite(values, 3, what);
}

void RequireFinite(float value, const std::string& what)
{
    RequireFinite(&value, 1, what);
}
} // namespace

LumoReplica::LumoReplica(RTCDevice device)
    : device_(device), scene_(new LumoScene(device)), camera_(new LumoCamera(false))
{
}

LumoReplica::~LumoReplica()
{
    while (!objects_.empty())
        Drop(objects_.begin()->first);
    scene_->Release();
    camera_->Release();
}

LumoObject* LumoReplica::Find(std::uint64_t serial, wire::Record kind) const
{
    if (serial == 0)
        return nullptr;
    const auto found = objects_.find(serial);
    if (found == objects_.end() || found->second.kind != kind)
        throw WireError(std::string("a record names ") + wire::RecordName(kind) + " " + std::to_string(serial) +
                        ", which was never uploaded");
    return found->second.object;
}

void LumoReplica::Drop(std::uint64_t serial)
{
    const auto found = objects_.find(serial);
    if (found == objects_.end())
        return;
    bytes_ -= found->second.bytes;
    LumoObject* object = found->second.object;
    const wire::Record kind = found->second.kind;
    objects_.erase(found);
    if (kind == wire::Record::Geometry)
        scene_->ReleaseGeometry(static_cast<LumoGeometry*>(object));
    else
        object->Release();
}

void LumoReplica::StageTexels(WireReader& in)
{
    const std::uint64_t serial = in.U64();
    std::size_t size = 0;
    const unsigned char* bytes = in.Blob(&size);
    in.End();
    if (serial == 0)
        throw WireError("texels without a serial");
    if (bytes_ + stagedBytes_ + size > wire::kMaxScene)
        throw WireError("the scene would hold more than " + std::to_string(wire::kMaxScene) + " bytes");
    std::vector<unsigned char>& staged = staged_[serial];
    staged.insert(staged.end(), bytes, bytes + size);
    stagedBytes_ += size;
}

void LumoReplica::ApplyRecords(WireReader& in)
{
    const std::uint32_t count = in.Count(13, kMaxRecords, "records");
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto kind = static_cast<wire::Record>(in.U8());
        const std::uint64_t serial = in.U64();
        std::size_t size = 0;
        const unsigned char* blob = in.Blob(&size);
        if (kind < wire::Record::Texture || kind > wire::Record::Scene)
            throw WireError("unknown record kind " + std::to_string(static_cast<int>(kind)));
        if (serial == 0)
            throw WireError("a record without a serial");
        WireReader record(blob, size);
        Apply(kind, serial, record, size);
        record.End();
        ++applied_[kind];
        ++appliedCount_;
    }
}

std::string LumoReplica::Commit(WireReader& in)
{
    // What the client still uses; everything else goes.
    const std::uint32_t live = in.Count(8, kMaxRecords, "live objects");
    std::set<std::uint64_t> keep;
    for (std::uint32_t i = 0; i < live; ++i)
        keep.insert(in.U64());
    std::vector<std::uint64_t> gone;
    for (const auto& entry : objects_)
        if (!keep.count(entry.first))
            gone.push_back(entry.first);
    for (std::uint64_t serial : gone)
        Drop(serial);
    // Texels no record took are dropped with the upload.
    staged_.clear();
    stagedBytes_ = 0;
    if (texturesChanged_) {
        // A map the environment samples may have changed under it: its tables are rebuilt.
        LumoEnvironment& env = scene_->Environment();
        env.SetTexture(env.texture_);
    }
    texturesChanged_ = false;
    scene_->Changed();

    const std::uint32_t count = appliedCount_;
    std::string text = std::to_string(count) + (count == 1 ? " record" : " records");
    const char* separator = ": ";
    for (const auto& k : applied_) {
        text += separator;
        text += std::to_string(k.second) + " " + wire::RecordName(k.first);
        separator = ", ";
    }
    if (!gone.empty())
        text += "; " + std::to_string(gone.size()) + " released";
    applied_.clear();
    appliedCount_ = 0;
    return text;
}

std::string LumoReplica::ApplyUpload(WireReader& in)
{
    ApplyRecords(in);
    const std::string text = Commit(in);
    in.End();
    return text;
}

void LumoReplica::Apply(wire::Record kind, std::uint64_t serial, WireReader& in, std::size_t size)
{
    auto found = objects_.find(serial);
    Entry* entry = nullptr;
    if (found != objects_.end()) {
        if (found->second.kind != kind)
            throw WireError("record " + std::to_string(serial) + " changes its kind");
        entry = &found->second;
    }
    const std::uint64_t before = entry ? entry->bytes : 0;
    if (bytes_ - before + size > wire::kMaxScene)
        throw WireError("the scene would hold more than " + std::to_string(wire::kMaxScene) + " bytes");
    switch (kind) {
    case wire::Record::Texture: ReadTexture(in, entry, serial); break;
    case wire::Record::Medium: ReadMedium(in, entry, serial); break;
    case wire::Record::Material: ReadMaterial(in, entry, serial); break;
    case wire::Record::Geometry: ReadGeometry(in, entry, serial); break;
    case wire::Record::Scene: ReadScene(in); return;
    }
    Entry& stored = objects_.find(serial)->second;
    std::size_t held = size;
    if (kind == wire::Record::Texture)
        held += static_cast<LumoTexture*>(stored.object)->bytes_.size();
    bytes_ = bytes_ - before + held;
    stored.bytes = held;
}

void LumoReplica::ReadTexture(WireReader& in, Entry* entry, std::uint64_t serial)
{
    const int kind = in.I32(), width = in.I32(), height = in.I32();
    const float scale = in.F32();
    const std::uint8_t form = in.U8();
    const std::uint64_t count = in.U64();
    RequireFinite(scale, "texture " + std::to_string(serial));
    // Everything is checked before a byte is allocated: the packed texels are the ones already
    // received, and what they unpack to is the size the kind and the sides give, within the
    // scene's limit.
    if (!LumoTexture::Valid(kind, width, height))
        throw WireError("texture " + std::to_string(serial) + " has a refused kind or size (" + std::to_string(kind) +
                        ", " + std::to_string(width) + " x " + std::to_string(height) + ")");
    const bool floats = kind == 2 || kind == 3;
    if (form > static_cast<std::uint8_t>(wire::TexelForm::Half) ||
        (form == static_cast<std::uint8_t>(wire::TexelForm::Half) && !floats))
        throw WireError("texture " + std::to_string(serial) + " in a refused form " + std::to_string(form));
    const std::uint64_t expected =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * LumoTexture::TexelBytes(kind);
    const auto staged = staged_.find(serial);
    const std::uint64_t arrived = staged == staged_.end() ? 0 : staged->second.size();
    if (count != arrived)
        throw WireError("texture " + std::to_string(serial) + " of " + std::to_string(width) + " x " +
                        std::to_string(height) + " has " + std::to_string(count) + " packed bytes; " +
                        std::to_string(arrived) + " arrived");
    if (bytes_ + stagedBytes_ + expected > wire::kMaxScene)
        throw WireError("the scene would hold more than " + std::to_string(wire::kMaxScene) + " bytes");
    const bool half = form == static_cast<std::uint8_t>(wire::TexelForm::Half);
    const int elementBytes = half ? 2 : floats ? 4 : 1;
    const std::size_t elements = static_cast<std::size_t>(expected) / (floats ? sizeof(float) : 1);
    std::vector<unsigned char> texels(static_cast<std::size_t>(expected));
    if (half) {
        std::vector<unsigned char> halves(elements * 2);
        wire::UnpackPlanes(staged->second.data(), staged->second.size(), elements, 2, halves.data());
        for (std::size_t i = 0; i < elements; ++i) {
            const float v = wire::FromHalf(static_cast<std::uint16_t>(halves[i * 2] | (halves[i * 2 + 1] << 8)));
            std::memcpy(texels.data() + i * sizeof(float), &v, sizeof v);
        }
    } else {
        wire::UnpackPlanes(staged->second.data(), staged->second.size(), elements, elementBytes, texels.data());
    }
    stagedBytes_ -= staged->second.size();
    staged_.erase(staged);
    texturesChanged_ = true;
    LumoTexture* t = entry ? static_cast<LumoTexture*>(entry->object) : nullptr;
    if (!t) {
        t = LumoTexture::Create(kind, 1, 1);
        objects_[serial] = {wire::Record::Texture, t, 0};
    }
    // Materials and the environment hold the object: it takes the new state.
    t->kind_ = kind;
    t->width_ = width;
    t->height_ = height;
    t->stride_ = LumoTexture::TexelBytes(kind);
    t->scale_ = scale;
    t->bytes_.swap(texels);
}

void LumoReplica::ReadMedium(WireReader& in, Entry* entry, std::uint64_t serial)
{
    const Vec3 absorption = ReadVec(in), scattering = ReadVec(in);
    const float density = in.F32();
    const int bounces = in.I32();
    const std::string what = "medium " + std::to_string(serial);
    RequireFinite(absorption, what);
    RequireFinite(scattering, what);
    RequireFinite(density, what);
    LumoMedium* m = entry ? static_cast<LumoMedium*>(entry->object) : LumoMedium::Create("homogeneous");
    if (!entry)
        objects_[serial] = {wire::Record::Medium, m, 0};
    m->SetColour("sigma_a", absorption);
    m->SetColour("sigma_s", scattering);
    m->SetFloat("density", density);
    m->SetInt("max_bounces", bounces);
}

void LumoReplica::ReadMaterial(WireReader& in, Entry* entry, std::uint64_t serial)
{
    const std::string type = in.Text(kMaxText);
    const std::string name = in.Text(kMaxText);
    if (!LumoMaterial::KnownType(type))
        throw WireError("material " + std::to_string(serial) + " has the refused type \"" + type + "\"");
    struct Read {
        std::string name;
        LumoMaterial::Kind kind;
        Vec3 value;
        std::string text;
        LumoTexture* texture;
        LumoMaterial* material;
    };
    std::vector<Read> params;
    const std::uint32_t count = in.Count(1 + 12 + 8 + 16, 4096, "material parameters");
    for (std::uint32_t i = 0; i < count; ++i) {
        Read p;
        p.name = in.Text(kMaxText);
        const std::uint8_t kind = in.U8();
        if (kind > static_cast<std::uint8_t>(LumoMaterial::Kind::Vector))
            throw WireError("material parameter \"" + p.name + "\" of unknown kind");
        p.kind = static_cast<LumoMaterial::Kind>(kind);
        p.value = ReadVec(in);
        RequireFinite(p.value, "material parameter \"" + p.name + "\"");
        p.text = in.Text(kMaxText);
        p.texture = Find<LumoTexture>(in.U64(), wire::Record::Texture);
        p.material = Find<LumoMaterial>(in.U64(), wire::Record::Material);
        // A graph that leads back to this material would send the path tracer round for ever.
        if (entry && Reaches(p.material, static_cast<LumoMaterial*>(entry->object), 0))
            throw WireError("material " + std::to_string(serial) + " contains itself");
        params.push_back(std::move(p));
    }
    LumoMaterial* m = nullptr;
    if (entry) {
        m = static_cast<LumoMaterial*>(entry->object);
        for (auto& p : m->params_)
            LumoMaterial::Clear(p.second);
        m->params_.clear();
        m->type_ = type;
    } else {
        m = LumoMaterial::Create(type.c_str());
        objects_[serial] = {wire::Record::Material, m, 0};
    }
    m->SetName(name.c_str());
    for (const Read& p : params)
        if (!m->Set(p.name.c_str(), p.kind, p.value, p.kind == LumoMaterial::Kind::String ? p.text.c_str() : nullptr,
                    p.texture, p.material))
            throw WireError("material " + std::to_string(serial) + " has the refused parameter \"" + p.name + "\"");
}

void LumoReplica::ReadGeometry(WireReader& in, Entry* entry, std::uint64_t serial)
{
    const int vertices = in.I32(), triangles = in.I32(), flags = in.I32();
    const std::string name = in.Text(kMaxText);
    LumoMaterial* material = Find<LumoMaterial>(in.U64(), wire::Record::Material);
    LumoMedium* medium = Find<LumoMedium>(in.U64(), wire::Record::Medium);
    const bool hasNormals = in.U8() != 0;
    const bool hasTexcoords = in.U8() != 0;
    std::size_t packedSize = 0;
    const unsigned char* packed = in.Blob(&packedSize);
    // The arrays unpack to what the counts say, which must fit one message and the scene's limit
    // before anything is allocated for them.
    const std::uint64_t raw = static_cast<std::uint64_t>(triangles) * 12 +
                              static_cast<std::uint64_t>(vertices) * (12 + (hasNormals ? 12 : 0) + (hasTexcoords ? 8 : 0));
    if (vertices < 3 || triangles < 1 || raw > wire::kMaxMessage || bytes_ + stagedBytes_ + raw > wire::kMaxScene)
        throw WireError("geometry " + std::to_string(serial) + " has counts its record cannot hold");
    std::vector<unsigned char> arrays(static_cast<std::size_t>(raw));
    wire::UnpackPlanes(packed, packedSize, arrays.size() / 4, 4, arrays.data());
    const unsigned char* indices = arrays.data();
    const unsigned char* positions = indices + static_cast<std::size_t>(triangles) * 12;
    const unsigned char* normals = hasNormals ? positions + static_cast<std::size_t>(vertices) * 12 : nullptr;
    const unsigned char* texcoords =
        hasTexcoords ? positions + static_cast<std::size_t>(vertices) * (hasNormals ? 24 : 12) : nullptr;

    auto* g = entry ? static_cast<LumoGeometry*>(entry->object) : nullptr;
    if (g && (g->vertexCount_ != vertices || g->triangleCount_ != triangles)) {
        // Other counts need other Embree buffers: a new geometry takes the old one's place.
        Drop(serial);
        g = nullptr;
    }
    if (!g) {
        g = scene_->AddGeometry(vertices, triangles);
        if (!g)
            throw WireError("geometry " + std::to_string(serial) + " was refused");
        objects_[serial] = {wire::Record::Geometry, g, 0};
    }
    g->SetName(name.c_str());
    g->SetFlags(flags);
    g->SetMaterial(material);
    g->SetMedium(medium);
    int stride = 0;
    if (hasNormals) {
        std::memcpy(g->Map(LU_BUFFER_NORMALS, &stride), normals, static_cast<std::size_t>(vertices) * 12);
        g->Unmap(LU_BUFFER_NORMALS);
    } else {
        g->normals_.clear();
        g->hasNormals_ = false;
    }
    if (hasTexcoords) {
        std::memcpy(g->Map(LU_BUFFER_TEXCOORDS, &stride), texcoords, static_cast<std::size_t>(vertices) * 8);
        g->Unmap(LU_BUFFER_TEXCOORDS);
    } else {
        g->texcoords_.clear();
        g->hasTexcoords_ = false;
    }
    std::memcpy(g->Map(LU_BUFFER_POSITIONS, &stride), positions, static_cast<std::size_t>(vertices) * 12);
    std::memcpy(g->Map(LU_BUFFER_INDICES, &stride), indices, static_cast<std::size_t>(triangles) * 12);
    g->Unmap(LU_BUFFER_POSITIONS);
}

void LumoReplica::ReadScene(WireReader& in)
{
    LumoTexture* envTexture = Find<LumoTexture>(in.U64(), wire::Record::Texture);
    float matrix[16];
    in.Floats(matrix, 16);
    const float diffuse = in.F32(), contrast = in.F32(), brightness = in.F32();
    const std::uint8_t mode = in.U8();
    if (mode > static_cast<std::uint8_t>(Backplate::Mode::Texture))
        throw WireError("unknown backplate mode");
    const Vec3 top = ReadVec(in), bottom = ReadVec(in);
    LumoTexture* plateTexture = Find<LumoTexture>(in.U64(), wire::Record::Texture);
    float corners[4];
    in.Floats(corners, 4);
    LumoTexture* foreground = Find<LumoTexture>(in.U64(), wire::Record::Texture);
    LumoTexture* foregroundAlpha = Find<LumoTexture>(in.U64(), wire::Record::Texture);
    RequireFinite(matrix, 16, "the environment matrix");
    const float correction[3] = {diffuse, contrast, brightness};
    RequireFinite(correction, 3, "the environment correction");
    RequireFinite(top, "the backplate");
    RequireFinite(bottom, "the backplate");
    RequireFinite(corners, 4, "the backplate");
    const std::uint32_t count = in.Count(8, kMaxRecords, "scene geometries");
    std::vector<LumoGeometry*> order;
    std::set<LumoGeometry*> listed;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto* g = Find<LumoGeometry>(in.U64(), wire::Record::Geometry);
        if (g && listed.insert(g).second)
            order.push_back(g);
    }

    LumoEnvironment& env = scene_->Environment();
    if (env.texture_ != envTexture)
        env.SetTexture(envTexture);
    env.SetMatrix(matrix);
    env.SetCorrection(diffuse, contrast, brightness);
    Backplate& plate = scene_->Plate();
    plate.mode = static_cast<Backplate::Mode>(mode);
    plate.top = top;
    plate.bottom = bottom;
    Assign(plate.texture, plateTexture);
    std::memcpy(plate.corner1, corners, sizeof plate.corner1);
    std::memcpy(plate.corner2, corners + 2, sizeof plate.corner2);
    Assign(plate.foreground, foreground);
    Assign(plate.foregroundAlpha, foregroundAlpha);
    // The client's order, so that the node's meshes are numbered as the client's.
    std::lock_guard<std::mutex> lock(scene_->mutex_);
    std::vector<LumoGeometry*> rest;
    for (LumoGeometry* g : scene_->geometries_)
        if (!listed.count(g))
            rest.push_back(g);
    order.insert(order.end(), rest.begin(), rest.end());
    scene_->geometries_ = order;
}

void LumoReplica::ReadCamera(WireReader& in)
{
    const bool thinLens = in.U8() != 0;
    const float tanHalf = in.F32();
    float matrix[16];
    in.Floats(matrix, 16);
    const bool gamma = in.U8() != 0;
    const float aperture = in.F32(), focus = in.F32();
    if (!(tanHalf > 0 && std::isfinite(tanHalf)) || !(focus > 0 && std::isfinite(focus)) || !(aperture >= 0))
        throw WireError("camera out of range");
    RequireFinite(matrix, 16, "the camera matrix");
    RequireFinite(aperture, "the camera's aperture");
    LumoCamera& c = *camera_;
    c.thinLens_ = thinLens;
    c.tanHalf_ = tanHalf;
    std::memcpy(c.matrix_, matrix, sizeof c.matrix_);
    c.gamma_ = gamma;
    c.aperture_ = aperture;
    c.focusDistance_ = focus;
}

} // namespace ka::lumo
