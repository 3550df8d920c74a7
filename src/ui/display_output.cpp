#include "ui/display_output.h"

#include "core/value_access.h"
#include "platform/components.h"

namespace {

// The one place the drawing reads a setting. The user interface is built
// before the value ids are generated (the value formats print its texts), so
// the setting is found by its name, once.
bool DisplayInverted() {
  static const ValueId Id = Value_FindIdByName("Display_Invertiert");
  return Id != 0 && (Value_GetById(Id) & 1) != 0;
}

}  // namespace

void Anzeige_GibBildAus() {
  uint8_t* Frame = Display_GetFrameBuffer();
  const int32_t Size = Display_GetFrameBufferSize();
  if (Frame != nullptr && DisplayInverted()) {
    for (int32_t I = 0; I < Size; ++I) Frame[I] = static_cast<uint8_t>(~Frame[I]);
  }
  Display_Invalidate();
}
