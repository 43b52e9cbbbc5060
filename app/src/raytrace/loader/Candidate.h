#pragma once

#include <cstdint>
#include <string>

namespace lu {

/// A library file found while searching, before it is opened.
struct Candidate
{
    enum Variant : std::uint32_t { Avx = 1, Debug = 2 };

    std::string baseName;
    std::string path;
    std::uint32_t variant = 0;

    /// Splits a path such as ".../liblumo_avx_debug.so" into base name "liblumo" and the avx and
    /// debug tokens; other tokens are ignored, comparison is exact.
    static Candidate FromPath(const std::string& path);
};

/// The search order: base names in descending byte order, then per base name avx release,
/// generic release, avx debug, generic debug.
bool CandidateBefore(const Candidate& a, const Candidate& b);

} // namespace lu
