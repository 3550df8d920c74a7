#include "ui/graphics/display_output.h"

#include "kernel/wait_objects.h"
#include "ui/graphics/gfx.h"

#include "platform/components.h"
#include "values/named_values.h"
#include "values/value_access.h"

namespace {

// The one place the drawing reads a setting.
bool DisplayInverted() { return (Value_GetById(Id_Display_Invertiert) & 1) != 0; }

}  // namespace

void Anzeige_GibBildAus() {
  uint8_t* Frame = Display_GetFrameBuffer();
  const int32_t Size = Display_GetFrameBufferSize();
  if (Frame != nullptr && DisplayInverted()) {
    for (int32_t I = 0; I < Size; ++I) Frame[I] = static_cast<uint8_t>(~Frame[I]);
  }
  Anzeige_GibBildAusOhneInvertierung();
}

void Anzeige_GibBildAusOhneInvertierung() {
  // What was drawn goes out now; the drain need not send it again.
  Zvm_Event_Clear(Gfx_GetDirtyEvent());
  Display_Invalidate();
}
