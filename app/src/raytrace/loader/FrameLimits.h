#pragma once

#include <cstddef>

namespace lu {

/// The largest frame the ray tracer is asked for, per side and in pixels: the export dialog refuses
/// more, the render manager fails a job asking for more, and a render node turns down a larger frame
/// (which it announces to the program in its greeting).
constexpr int kMaxFrameSide = 16384;
constexpr std::size_t kMaxFramePixels = std::size_t(kMaxFrameSide) * std::size_t(kMaxFrameSide);

} // namespace lu
