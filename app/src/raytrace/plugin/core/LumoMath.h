#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ka::lumo {

constexpr float kPi = 3.14159265358979f;
constexpr float kInvPi = 1.0f / kPi;

/// A colour or a direction: the path tracer's one small vector type.
struct Vec3 {
    float x = 0, y = 0, z = 0;
    Vec3() = default;
    constexpr Vec3(float a, float b, float c) : x(a), y(b), z(c) {}
    explicit constexpr Vec3(float v) : x(v), y(v), z(v) {}
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(const Vec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
    Vec3 operator/(const Vec3& o) const { return {x / o.x, y / o.y, z / o.z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator*=(const Vec3& o) { x *= o.x; y *= o.y; z *= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
};

inline Vec3 operator*(float s, const Vec3& v) { return v * s; }
inline float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }
inline Vec3 Normalize(const Vec3& v)
{
    const float l = Length(v);
    return l > 0 ? v / l : Vec3(0, 0, 1);
}
inline float MaxComponent(const Vec3& v) { return std::max(v.x, std::max(v.y, v.z)); }
inline float Average(const Vec3& v) { return (v.x + v.y + v.z) / 3.0f; }
inline float Luminance(const Vec3& v) { return 0.2126f * v.x + 0.7152f * v.y + 0.0722f * v.z; }
inline bool IsBlack(const Vec3& v) { return v.x <= 0 && v.y <= 0 && v.z <= 0; }
inline Vec3 Exp(const Vec3& v) { return {std::exp(v.x), std::exp(v.y), std::exp(v.z)}; }
inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a * (1 - t) + b * t; }
inline Vec3 Reflect(const Vec3& v, const Vec3& n) { return n * (2 * Dot(v, n)) - v; }

/// An orthonormal frame around a normal: local z is the normal.
struct Frame {
    Vec3 s, t, n;
    explicit Frame(const Vec3& normal) : n(normal)
    {
        // Duff et al., "Building an orthonormal basis, revisited".
        const float sign = std::copysign(1.0f, n.z);
        const float a = -1.0f / (sign + n.z);
        const float b = n.x * n.y * a;
        s = Vec3(1 + sign * n.x * n.x * a, sign * b, -sign * n.x);
        t = Vec3(b, sign + n.y * n.y * a, -n.y);
    }
    Vec3 ToLocal(const Vec3& v) const { return {Dot(v, s), Dot(v, t), Dot(v, n)}; }
    Vec3 ToWorld(const Vec3& v) const { return s * v.x + t * v.y + n * v.z; }
};

/// A small counter-based generator: every pixel and sample index has its own stream, so a picture
/// does not depend on which thread rendered which tile.
class Rng {
public:
    Rng(std::uint64_t seed, std::uint64_t stream) : state_(Mix(seed * 0x9E3779B97F4A7C15ull ^ Mix(stream + 1))) {}
    float Next()
    {
        state_ += 0x9E3779B97F4A7C15ull;
        return static_cast<float>(Mix(state_) >> 40) * (1.0f / 16777216.0f);
    }

private:
    static std::uint64_t Mix(std::uint64_t z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t state_;
};

/// Two-dimensional Sobol' points, Owen-scrambled and with their index shuffled (Burley 2020,
/// "Practical hash-based Owen scrambling"): each pair of dimensions is stratified over every
/// power-of-two run of samples, and pairs with different seeds are independent of each other.
inline std::uint32_t ReverseBits(std::uint32_t x)
{
    x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
    x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
    x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
    x = ((x >> 8) & 0x00FF00FFu) | ((x & 0x00FF00FFu) << 8);
    return (x >> 16) | (x << 16);
}
inline std::uint32_t NestedUniformScramble(std::uint32_t x, std::uint32_t seed)
{
    x = ReverseBits(x);
    x += seed;
    x ^= x * 0x6c50b47cu;
    x ^= x * 0xb82f1e52u;
    x ^= x * 0xc7afe638u;
    x ^= x * 0x8d22f6e6u;
    return ReverseBits(x);
}
inline std::uint32_t HashSeed(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}
/// The second dimension's generator matrix applied a byte of the index at a time: entry [k][b]
/// is the XOR of the matrix columns of the set bits of b in byte k.
struct SobolSecondDimension {
    std::uint32_t bytes[4][256];
    SobolSecondDimension()
    {
        std::uint32_t column[32];
        for (std::uint32_t i = 0, v = 1u << 31; i < 32; ++i, v ^= v >> 1)
            column[i] = v;
        for (int k = 0; k < 4; ++k)
            for (std::uint32_t b = 0; b < 256; ++b) {
                std::uint32_t x = 0;
                for (int bit = 0; bit < 8; ++bit)
                    if (b >> bit & 1)
                        x ^= column[8 * k + bit];
                bytes[k][b] = x;
            }
    }
    std::uint32_t operator()(std::uint32_t index) const
    {
        return bytes[0][index & 255] ^ bytes[1][index >> 8 & 255] ^ bytes[2][index >> 16 & 255] ^ bytes[3][index >> 24];
    }
};
inline void SobolPair(std::uint32_t index, std::uint32_t seed, float* out)
{
    static const SobolSecondDimension second;
    index = NestedUniformScramble(index, seed);
    std::uint32_t a = ReverseBits(index), b = second(index);
    seed = HashSeed(seed);
    a = NestedUniformScramble(a, seed);
    seed = HashSeed(seed);
    b = NestedUniformScramble(b, seed);
    out[0] = static_cast<float>(a >> 8) * (1.0f / 16777216.0f);
    out[1] = static_cast<float>(b >> 8) * (1.0f / 16777216.0f);
}

/// The numbers of one camera path: the pixel position and the first bounces come from stratified
/// pairs (a block per bounce), the rest from the path's own generator.
class Sampler {
public:
    static constexpr int kPixelDims = 2;
    static constexpr int kBounceDims = 8;
    static constexpr int kBounces = 4;
    static constexpr int kDims = kPixelDims + kBounceDims * kBounces;

    Sampler(Rng& rng, std::uint32_t pixelSeed, std::uint32_t sampleIndex)
        : rng_(rng), pixelSeed_(pixelSeed), index_(sampleIndex)
    {
    }
    float Pixel(int k) { return k < kPixelDims ? Dim(k) : rng_.Next(); }
    /// Dimension k of the block of bounce b.
    float Bounce(int b, int k)
    {
        if (b < kBounces && k < kBounceDims)
            return Dim(kPixelDims + b * kBounceDims + k);
        return rng_.Next();
    }
    float Next() { return rng_.Next(); }

private:
    /// Pairs are drawn when first asked for: most paths end before they use them all.
    float Dim(int d)
    {
        const int pair = d / 2;
        if (!(made_ & (1u << pair))) {
            SobolPair(index_, HashSeed(pixelSeed_ * 0x9E3779B9u + static_cast<std::uint32_t>(pair)), &dims_[pair * 2]);
            made_ |= 1u << pair;
        }
        return dims_[d];
    }

    Rng& rng_;
    std::uint32_t pixelSeed_;
    std::uint32_t index_;
    std::uint32_t made_ = 0;
    float dims_[kDims];
};

inline Vec3 SampleCosineHemisphere(float u1, float u2)
{
    const float r = std::sqrt(u1);
    const float phi = 2 * kPi * u2;
    return {r * std::cos(phi), r * std::sin(phi), std::sqrt(std::max(0.0f, 1 - u1))};
}

/// Applies a 4 x 4 column-major matrix (OpenGL's order, as the program's matrices store it).
inline Vec3 TransformPoint(const float* m, const Vec3& p)
{
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}
inline Vec3 TransformDirection(const float* m, const Vec3& d)
{
    return {m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
            m[2] * d.x + m[6] * d.y + m[10] * d.z};
}
/// The transposed 3 x 3 part: the inverse of a rotation.
inline Vec3 TransformDirectionTransposed(const float* m, const Vec3& d)
{
    return {m[0] * d.x + m[1] * d.y + m[2] * d.z, m[4] * d.x + m[5] * d.y + m[6] * d.z,
            m[8] * d.x + m[9] * d.y + m[10] * d.z};
}

} // namespace ka::lumo
