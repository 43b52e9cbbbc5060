#include "raytrace/plugin/core/LumoEnvironment.h"

#include "raytrace/plugin/core/LumoObject.h"
#include "raytrace/plugin/core/LumoTexture.h"

#include <cmath>
#include <cstring>

namespace ka::lumo {

namespace {
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

/// The first index i in [lo, hi] with cdf[i + 1] > u, or hi, for a cdf that never falls.
int SearchInterval(const float* cdf, int lo, int hi, float u)
{
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (cdf[mid + 1] <= u)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

/// The first index i with cdf[i + 1] > u, for a cdf that starts at 0 and ends at 1.
int FindInterval(const float* cdf, int count, float u) { return SearchInterval(cdf, 0, count - 1, u); }

/// For each of count equal steps of [0, 1), the interval FindInterval gives at the step's start.
void BuildGuide(const float* cdf, int count, int* guide)
{
    for (int k = 0, i = 0; k < count; ++k) {
        const float u = static_cast<float>(k) / count;
        while (i < count - 1 && cdf[i + 1] <= u)
            ++i;
        guide[k] = i;
    }
}

/// FindInterval through a guide: the search runs only between the intervals at the ends of u's
/// step, and the whole cdf is searched where rounding left u outside them: for a cdf that never
/// falls, the interval FindInterval gives.
int FindGuided(const float* cdf, const int* guide, int count, float u)
{
    const int k = std::min(count - 1, std::max(0, static_cast<int>(u * count)));
    const int lo = guide[k];
    const int hi = k + 1 < count ? guide[k + 1] : count - 1;
    if (!(cdf[lo] <= u && (hi == count - 1 || cdf[hi + 1] > u)))
        return FindInterval(cdf, count, u);
    return SearchInterval(cdf, lo, hi, u);
}

/// atan2(y, x) in (-pi, pi] by a minimax polynomial of the octant's arctangent (error under
/// 2e-6 radians, far below a texel of the largest maps).
float FastAtan2(float y, float x)
{
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float hi = std::max(ax, ay), lo = std::min(ax, ay);
    if (hi == 0)
        return std::copysign(std::signbit(x) ? kPi : 0.0f, y);
    const float t = lo / hi, t2 = t * t;
    float a = t * (0.99997726f +
                   t2 * (-0.33262347f + t2 * (0.19354346f + t2 * (-0.11643287f + t2 * (0.05265332f + t2 * -0.01172120f)))));
    if (ay > ax)
        a = 0.5f * kPi - a;
    if (x < 0)
        a = kPi - a;
    return std::copysign(a, y);
}
} // namespace

LumoEnvironment::LumoEnvironment() { std::memcpy(matrix_, kIdentity, sizeof matrix_); }

LumoEnvironment::~LumoEnvironment()
{
    if (texture_)
        texture_->Release();
}

void LumoEnvironment::SetTexture(LumoTexture* texture)
{
    Assign(texture_, texture);
    dirty_ = true;
}

void LumoEnvironment::SetMatrix(const float* matrix16)
{
    std::memcpy(matrix_, matrix16 ? matrix16 : kIdentity, sizeof matrix_);
}

void LumoEnvironment::SetCorrection(float diffuseBrightness, float contrast, float brightness)
{
    diffuseBrightness_ = std::max(0.0f, diffuseBrightness);
    contrast_ = std::max(0.0f, contrast);
    brightness_ = brightness;
    dirty_ = true;
}

Vec3 LumoEnvironment::Correct(const Vec3& value) const
{
    if (contrast_ == 1.0f && brightness_ == 0.0f)
        return value;
    // Contrast as a power around radiance 1 and brightness as exposure in stops: both keep
    // radiance non-negative, which an offset would not.
    const float scale = std::exp2(brightness_);
    auto one = [&](float v) { return std::pow(std::max(0.0f, v), contrast_) * scale; };
    return {one(value.x), one(value.y), one(value.z)};
}

void LumoEnvironment::Prepare()
{
    // A map whose texels were written again since the tables were built is new as well.
    if (!dirty_ && (!texture_ || texture_->Version() == preparedVersion_))
        return;
    dirty_ = false;
    if (!texture_) {
        width_ = height_ = 0;
        return;
    }
    preparedVersion_ = texture_->Version();
    width_ = texture_->Width();
    height_ = texture_->Height();
    rowSin_.resize(height_ + 1);
    rowCos_.resize(height_ + 1);
    for (int y = 0; y <= height_; ++y) {
        const double theta = M_PI * y / height_;
        rowSin_[y] = static_cast<float>(std::sin(theta));
        rowCos_[y] = static_cast<float>(std::cos(theta));
    }
    columnSin_.resize(width_ + 1);
    columnCos_.resize(width_ + 1);
    for (int x = 0; x <= width_; ++x) {
        const double phi = 2 * M_PI * (static_cast<double>(x) / width_ - 0.5);
        columnSin_[x] = static_cast<float>(std::sin(phi));
        columnCos_[x] = static_cast<float>(std::cos(phi));
    }
    rowStepSmall_ = height_ >= 16;
    columnStepSmall_ = width_ >= 32;
    columnCdf_.assign(static_cast<std::size_t>(height_) * (width_ + 1), 0.0f);
    rowCdf_.assign(height_ + 1, 0.0f);
    texelPdf_.assign(static_cast<std::size_t>(width_) * height_, 0.0f);
    std::vector<float> luminance(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            luminance[static_cast<std::size_t>(y) * width_ + x] = Luminance(Correct(texture_->Texel(x, y)));
    // Radiance is looked up bilinearly (with wrap, as the lookup does), so the light seen inside a
    // cell comes from it and its eight neighbours: each cell's weight is the mean of the lookup
    // over the cell, 3/4 of its own texel and 1/8 of each neighbour along each axis. A table of
    // the texels alone would give the rim a bright texel blurs into its neighbours almost no
    // density, and the light found there by other paths would be fireflies that never converge.
    const float kFootprint[3] = {0.125f, 0.75f, 0.125f};
    std::vector<float> horizontal(luminance.size());
    for (int y = 0; y < height_; ++y) {
        const float* row = &luminance[static_cast<std::size_t>(y) * width_];
        for (int x = 0; x < width_; ++x)
            horizontal[static_cast<std::size_t>(y) * width_ + x] = kFootprint[0] * row[(x + width_ - 1) % width_] +
                                                                   kFootprint[1] * row[x] +
                                                                   kFootprint[2] * row[(x + 1) % width_];
    }
    std::vector<double> rowSum(height_, 0.0);
    for (int y = 0; y < height_; ++y) {
        const float sinTheta = std::sin(kPi * (y + 0.5f) / height_);
        const float* above = &horizontal[static_cast<std::size_t>((y + height_ - 1) % height_) * width_];
        const float* here = &horizontal[static_cast<std::size_t>(y) * width_];
        const float* below = &horizontal[static_cast<std::size_t>((y + 1) % height_) * width_];
        float* cdf = &columnCdf_[static_cast<std::size_t>(y) * (width_ + 1)];
        double sum = 0;
        for (int x = 0; x < width_; ++x) {
            // A floor under every cell keeps dark regions reachable (the density is never 0
            // where the radiance is not).
            const float mean = kFootprint[0] * above[x] + kFootprint[1] * here[x] + kFootprint[2] * below[x];
            const float w = (mean + 1e-4f) * sinTheta;
            texelPdf_[static_cast<std::size_t>(y) * width_ + x] = w;
            sum += w;
            cdf[x + 1] = static_cast<float>(sum);
        }
        for (int x = 1; x <= width_; ++x)
            cdf[x] = sum > 0 ? static_cast<float>(cdf[x] / sum) : static_cast<float>(x) / width_;
        rowSum[y] = sum;
    }
    double total = 0;
    for (int y = 0; y < height_; ++y) {
        total += rowSum[y];
        rowCdf_[y + 1] = static_cast<float>(total);
    }
    for (int y = 1; y <= height_; ++y)
        rowCdf_[y] = total > 0 ? static_cast<float>(rowCdf_[y] / total) : static_cast<float>(y) / height_;
    for (float& p : texelPdf_)
        p = total > 0 ? static_cast<float>(p / total) : 0.0f;
    rowGuide_.resize(height_);
    BuildGuide(rowCdf_.data(), height_, rowGuide_.data());
    columnGuide_.resize(static_cast<std::size_t>(height_) * width_);
    for (int y = 0; y < height_; ++y)
        BuildGuide(&columnCdf_[static_cast<std::size_t>(y) * (width_ + 1)], width_,
                   &columnGuide_[static_cast<std::size_t>(y) * width_]);
}

void LumoEnvironment::Advance(float sinEdge, float cosEdge, float angle, bool small, float* s, float* c)
{
    float sd, cd;
    if (small) {
        // angle <= pi / 16: the series' error is below 1e-8.
        const float a2 = angle * angle;
        sd = angle * (1 - a2 / 6 * (1 - a2 / 20));
        cd = 1 - a2 / 2 * (1 - a2 / 12 * (1 - a2 / 30));
    } else {
        sd = std::sin(angle);
        cd = std::cos(angle);
    }
    *s = sinEdge * cd + cosEdge * sd;
    *c = cosEdge * cd - sinEdge * sd;
}

bool LumoEnvironment::MapCoordinates(const Vec3& d, float* u, float* v, float* sinTheta)
{
    const float r = std::sqrt(d.x * d.x + d.z * d.z);
    const float length = std::sqrt(r * r + d.y * d.y);
    *u = 0.5f + FastAtan2(d.x, -d.z) * (0.5f / kPi);
    *v = FastAtan2(r, d.y) / kPi;
    *sinTheta = length > 0 ? r / length : 0.0f;
    return std::isfinite(*u) && std::isfinite(*v) && std::isfinite(*sinTheta);
}

float LumoEnvironment::TexelDensity(float u, float v, float sinTheta) const
{
    if (sinTheta <= 1e-6f)
        return 0;
    const int x = std::min(width_ - 1, std::max(0, static_cast<int>(u * width_)));
    const int y = std::min(height_ - 1, std::max(0, static_cast<int>(v * height_)));
    return texelPdf_[static_cast<std::size_t>(y) * width_ + x] * width_ * height_ / (2 * kPi * kPi * sinTheta);
}

Vec3 LumoEnvironment::Radiance(const Vec3& direction) const
{
    if (!texture_)
        return Vec3(0.0f);
    float u, v, sinTheta;
    // A direction that is no number looks up the first texel, as the lookup does with such
    // coordinates.
    if (!MapCoordinates(ToMap(direction), &u, &v, &sinTheta))
        u = v = 0;
    return Correct(texture_->Lookup(u, v));
}

Vec3 LumoEnvironment::RadianceAndPdf(const Vec3& direction, float* pdf) const
{
    *pdf = 0;
    if (!texture_)
        return Vec3(0.0f);
    float u, v, sinTheta;
    if (!MapCoordinates(ToMap(direction), &u, &v, &sinTheta))
        return Correct(texture_->Lookup(0, 0));
    if (width_ > 0)
        *pdf = TexelDensity(u, v, sinTheta);
    return Correct(texture_->Lookup(u, v));
}

Vec3 LumoEnvironment::Sample(float u1, float u2, Vec3* radiance, float* pdf) const
{
    if (!texture_ || width_ == 0) {
        *pdf = 0;
        *radiance = Vec3(0.0f);
        return Vec3(0, 1, 0);
    }
    const int y = FindGuided(rowCdf_.data(), rowGuide_.data(), height_, u1);
    const float* cdf = &columnCdf_[static_cast<std::size_t>(y) * (width_ + 1)];
    const int x = FindGuided(cdf, &columnGuide_[static_cast<std::size_t>(y) * width_], width_, u2);
    // Reuse the remainders of the two draws for the position inside the texel.
    const float rowSpan = rowCdf_[y + 1] - rowCdf_[y];
    const float colSpan = cdf[x + 1] - cdf[x];
    const float fy = std::min(rowSpan > 0 ? (u1 - rowCdf_[y]) / rowSpan : 0.5f, 0.9999f);
    const float fx = std::min(colSpan > 0 ? (u2 - cdf[x]) / colSpan : 0.5f, 0.9999f);
    float sinTheta, cosTheta, sinPhi, cosPhi;
    Advance(rowSin_[y], rowCos_[y], kPi * fy / height_, rowStepSmall_, &sinTheta, &cosTheta);
    Advance(columnSin_[x], columnCos_[x], 2 * kPi * fx / width_, columnStepSmall_, &sinPhi, &cosPhi);
    const Vec3 local(sinTheta * sinPhi, cosTheta, -sinTheta * cosPhi);
    // The texel and the place in it are known: the lookup and the density need no mapping back.
    const float u = (x + fx) / width_, v = (y + fy) / height_;
    *radiance = Correct(texture_->Lookup(u, v));
    *pdf = sinTheta > 1e-6f ? texelPdf_[static_cast<std::size_t>(y) * width_ + x] * width_ * height_ /
                                  (2 * kPi * kPi * sinTheta)
                            : 0.0f;
    return FromMap(local);
}

float LumoEnvironment::Pdf(const Vec3& direction) const
{
    if (!texture_ || width_ == 0)
        return 0;
    float u, v, sinTheta;
    // A direction that is no number (from a sample of a texel sum that is none) has no density.
    if (!MapCoordinates(ToMap(direction), &u, &v, &sinTheta))
        return 0;
    return TexelDensity(u, v, sinTheta);
}

} // namespace ka::lumo
