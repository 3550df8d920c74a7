// Reading the weekly-timer screens off the frame the host was handed last.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fakehost/fake_host.h"

namespace timerframe {

// A pixel of the last frame (pages of 8 rows, bit 0 at the top).
inline bool Dark(int32_t X, int32_t Y) {
  const std::vector<uint8_t> F = fakehost::components::Frame();
  const size_t At = static_cast<size_t>(Y / 8 * 128 + X);
  return At < F.size() && (F[At] >> (Y % 8) & 1) != 0;
}

// The dark columns of row Y between the day axis' ends (x 16..111), as runs
// "a-b" separated by blanks.
inline std::string Runs(int32_t Y) {
  std::string Out;
  for (int32_t X = 16; X < 112; ++X) {
    if (!Dark(X, Y) || (X > 16 && Dark(X - 1, Y))) continue;
    int32_t End = X;
    while (End + 1 < 112 && Dark(End + 1, Y)) ++End;
    Out += (Out.empty() ? "" : " ") + std::to_string(X) + "-" + std::to_string(End);
  }
  return Out;
}

}  // namespace timerframe
