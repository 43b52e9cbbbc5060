#include "raytrace/plugin/core/LumoTexture.h"

#include "raytrace/plugin/core/LumoLog.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace ka::lumo {

namespace {
constexpr int kMaxSide = 65536;
constexpr long long kMaxTexels = 1ll << 28;
} // namespace

int LumoTexture::TexelBytes(int kind) { return kind == 0 ? 1 : kind == 1 ? 3 : kind == 2 ? 4 : kind == 3 ? 12 : 0; }

bool LumoTexture::Valid(int kind, int width, int height)
{
    return kind >= 0 && kind <= 3 && width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           static_cast<long long>(width) * height <= kMaxTexels;
}

LumoTexture* LumoTexture::Create(int kind, int width, int height)
{
    if (kind < 0 || kind > 3) {
        Log("Refused texture kind %d", kind);
        return nullptr;
    }
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<long long>(width) * height > kMaxTexels) {
        Log("Refused texture size %d x %d", width, height);
        return nullptr;
    }
    return new LumoTexture(kind, width, height);
}

LumoTexture::LumoTexture(int kind, int width, int height)
    : kind_(kind), width_(width), height_(height),
      stride_(TexelBytes(kind)),
      bytes_(static_cast<std::size_t>(width) * height * stride_)
{
    Touch();
}

void LumoTexture::Touch()
{
    static std::atomic<std::uint64_t> versions{0};
    version_ = ++versions;
}

void* LumoTexture::Map(int* stride)
{
    Touch();
    if (stride)
        *stride = stride_;
    return bytes_.data();
}

Vec3 LumoTexture::Texel(int x, int y) const
{
    const unsigned char* p = bytes_.data() + (static_cast<std::size_t>(y) * width_ + x) * stride_;
    switch (kind_) {
    case 0: return Vec3(p[0] / 255.0f);
    case 1: return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    case 2: {
        float v;
        std::memcpy(&v, p, 4);
        return Vec3(v);
    }
    default: {
        float v[3];
        std::memcpy(v, p, 12);
        return {v[0], v[1], v[2]};
    }
    }
}

Vec3 LumoTexture::Lookup(float u, float v) const { return Bilinear(u, v, true); }

Vec3 LumoTexture::LookupClamped(float u, float v) const { return Bilinear(u, v, false); }

Vec3 LumoTexture::Bilinear(float u, float v, bool wrap) const
{
    // A coordinate that is no number (a damaged mesh's) looks up the first texel, and one far
    // outside is held just beyond the edge before it becomes an index: the same texels result.
    if (!std::isfinite(u))
        u = 0.0f;
    if (!std::isfinite(v))
        v = 0.0f;
    if (wrap) {
        u -= std::floor(u);
        v -= std::floor(v);
    }
    const float fx = std::clamp(u * width_ - 0.5f, -1.0f, float(width_));
    const float fy = std::clamp(v * height_ - 0.5f, -1.0f, float(height_));
    const int x0 = static_cast<int>(std::floor(fx));
    const int y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - x0;
    const float ty = fy - y0;
    // Indices inside the map (nearly all) take no division.
    auto index = [wrap](int i, int n) {
        if (i >= 0 && i < n)
            return i;
        return wrap ? ((i % n) + n) % n : std::min(n - 1, std::max(0, i));
    };
    const int xa = index(x0, width_), xb = index(x0 + 1, width_);
    const int ya = index(y0, height_), yb = index(y0 + 1, height_);
    return Lerp(Lerp(Texel(xa, ya), Texel(xb, ya), tx), Lerp(Texel(xa, yb), Texel(xb, yb), tx), ty);
}

} // namespace ka::lumo
