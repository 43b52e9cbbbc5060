#include "raytrace/plugin/core/LumoEnvironment.h"

#include "raytrace/plugin/core/LumoObject.h"
#include "raytrace/plugin/core/LumoTexture.h"

#include <cmath>
#include <cstring>

namespace ka::lumo {

namespace {
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

/// The first index i with cdf[i + 1] > u, for a cdf that starts at 0 and ends at 1.
int FindInterval(const float* cdf, int count, float u)
{
    int lo = 0, hi = count - 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (cdf[mid + 1] <= u)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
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
    if (!dirty_)
        return;
    dirty_ = false;
    if (!texture_) {
        width_ = height_ = 0;
        return;
    }
    width_ = texture_->Width();
    height_ = texture_->Height();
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
}

Vec3 LumoEnvironment::Radiance(const Vec3& direction) const
{
    if (!texture_)
        return Vec3(0.0f);
    const Vec3 d = ToMap(direction);
    const float u = 0.5f + std::atan2(d.x, -d.z) / (2 * kPi);
    const float v = std::acos(std::max(-1.0f, std::min(1.0f, d.y))) / kPi;
    return Correct(texture_->Lookup(u, v));
}

Vec3 LumoEnvironment::Sample(float u1, float u2, Vec3* radiance, float* pdf) const
{
    if (!texture_ || width_ == 0) {
        *pdf = 0;
        *radiance = Vec3(0.0f);
        return Vec3(0, 1, 0);
    }
    const int y = FindInterval(rowCdf_.data(), height_, u1);
    const float* cdf = &columnCdf_[static_cast<std::size_t>(y) * (width_ + 1)];
    const int x = FindInterval(cdf, width_, u2);
    // Reuse the remainders of the two draws for the position inside the texel.
    const float rowSpan = rowCdf_[y + 1] - rowCdf_[y];
    const float colSpan = cdf[x + 1] - cdf[x];
    const float fy = rowSpan > 0 ? (u1 - rowCdf_[y]) / rowSpan : 0.5f;
    const float fx = colSpan > 0 ? (u2 - cdf[x]) / colSpan : 0.5f;
    const float theta = kPi * (y + std::min(fy, 0.9999f)) / height_;
    const float phi = 2 * kPi * ((x + std::min(fx, 0.9999f)) / width_ - 0.5f);
    const float sinTheta = std::sin(theta);
    const Vec3 local(sinTheta * std::sin(phi), std::cos(theta), -sinTheta * std::cos(phi));
    const Vec3 direction = FromMap(local);
    *radiance = Radiance(direction);
    *pdf = Pdf(direction);
    return direction;
}

float LumoEnvironment::Pdf(const Vec3& direction) const
{
    if (!texture_ || width_ == 0)
        return 0;
    const Vec3 d = ToMap(direction);
    const float u = 0.5f + std::atan2(d.x, -d.z) / (2 * kPi);
    const float theta = std::acos(std::max(-1.0f, std::min(1.0f, d.y)));
    // A direction that is no number (from a sample of a texel sum that is none) has no density.
    if (!(std::isfinite(u) && std::isfinite(theta)))
        return 0;
    const int x = std::min(width_ - 1, std::max(0, static_cast<int>(u * width_)));
    const int y = std::min(height_ - 1, std::max(0, static_cast<int>(theta / kPi * height_)));
    const float sinTheta = std::sin(theta);
    if (sinTheta <= 1e-6f)
        return 0;
    return texelPdf_[static_cast<std::size_t>(y) * width_ + x] * width_ * height_ / (2 * kPi * kPi * sinTheta);
}

} // namespace ka::lumo
