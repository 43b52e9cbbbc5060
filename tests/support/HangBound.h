#pragma once

namespace ka::testing {

/// How long a test waits for a state the program reaches by itself (a ray-traced frame, a finished
/// render, a reported error): a hang's bound only, so that a loaded machine makes a test slower and
/// never fails it. It stays under CTest's own time-out of a test (600 s, scripts/test).
constexpr int kHangMs = 300000;

} // namespace ka::testing
