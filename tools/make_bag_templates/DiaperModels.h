#pragma once

#include "model/Model.h"

namespace diaper {

/// Stored sizes of the diaper pack model (x width, y height, z depth), in millimetres.
constexpr float kWidth = 190.0f;
constexpr float kHeight = 191.0f;
constexpr float kDepth = 80.0f;

/// The diaper pack: a closed, round-edged film pack. Mesh 0 is the slack (empty) film, anim mesh 0
/// the full pack at exactly the stored sizes; texture set 0 is laid out as the flat film sheet.
ka::Model DiaperBagModel();

} // namespace diaper
