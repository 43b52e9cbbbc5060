#pragma once

#include <cstddef>

namespace lu {

/// The largest frame the ray tracer is asked for, per side: the export dialog refuses more, the
/// render manager fails a job asking for more, and a render node turns down a larger frame. A frame
/// of that size holds four 32-bit floats a pixel in the accumulation buffer (4 GiB) and one byte
/// per channel in the frame buffer, about what a workstation gives one render.
constexpr int kMaxFrameSide = 16384;
constexpr std::size_t kMaxFramePixels = std::size_t(kMaxFrameSide) * std::size_t(kMaxFrameSide);

} // namespace lu
