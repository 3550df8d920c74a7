// What every block class's logic shares: the plain records its step reads.
// A class's logic includes this and nothing of the value store or the
// framework's functions, so its tests drive it with plain records.
#pragma once

#include <cstdint>

// A sensor or request as the logic sees it: the value in 0.1 of the
// environment's unit and whether it was valid (sensor status 7, or a
// request input that was posted).
struct SensorReading {
  int32_t Value;
  bool Valid;
};
