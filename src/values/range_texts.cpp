/*
 * Appends a value's text to the line and returns the append's result, or hands the value back when
 * no text applies.
 */
#include "values/range_texts.h"

#include "values/value_formats.h"
#include "values/text_line.h"
#include "values/texts.h"

uint32_t Wertebereich_TextDauerStdMin(ValueId Id, int32_t Value, uint32_t Flags) {
  if ((Flags & VALUE_FORMAT_NUMBER) == 0) return static_cast<uint32_t>(Value);
  return Text_AppendTimeOfDay(Value, 1);
}

uint32_t Wertebereich_TextZwillingspumpeGesperrt(ValueId Id, int32_t Value, uint32_t Flags) {
  const SprachText* Text = Text_ListEntry(&TxtListe_ZwillingspumpeGesperrt, Value);
  // A negative value returns as its unsigned pattern, -1 as 0xFFFFFFFF.
  if (Text == nullptr) return static_cast<uint32_t>(Value);
  return Text_AppendText(Text);
}
