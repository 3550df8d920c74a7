/*
 * Appends the text of an enumerated value to the current line; the format callbacks drop the Id
 * and the flags and hand the value to the text functions, so both kinds of caller print from the
 * same list.
 */
#include "ranges/range_texts.h"

#include "core/value_formats.h"
#include "ui/text_line.h"
#include "ui/texts.h"

uint32_t Wertebereich_TextSensorTyp(int32_t Value) { return Format_AppendMemberText(&TxtListe_SensorTyp, Value); }

uint32_t Wertebereich_TextEinstrahlungTyp(int32_t Value) { return Format_AppendMemberText(&TxtListe_EinstrahlungTyp, Value); }

uint32_t Wertebereich_TextBetriebsartenschalter(int32_t Value) {
  return Format_AppendMemberText(&TxtListe_Betriebsartenschalter, Value);
}

uint32_t Wertebereich_FormatSensorTyp(ValueId Id, int32_t Value, uint32_t Flags) {
  return Wertebereich_TextSensorTyp(Value);
}

uint32_t Wertebereich_FormatEinstrahlungTyp(ValueId Id, int32_t Value, uint32_t Flags) {
  return Wertebereich_TextEinstrahlungTyp(Value);
}

uint32_t Wertebereich_FormatBetriebsartenschalter(ValueId Id, int32_t Value, uint32_t Flags) {
  return Wertebereich_TextBetriebsartenschalter(Value);
}

uint32_t Wertebereich_TextDauerStdMin(ValueId Id, int32_t Value, uint32_t Flags) {
  if ((Flags & VALUE_FORMAT_NUMBER) == 0) return static_cast<uint32_t>(Value);
  return Text_AppendTimeOfDay(Value, 1);
}

uint32_t Wertebereich_TextZwillingspumpeGesperrt(ValueId Id, int32_t Value, uint32_t Flags) {
  // The entry is looked up before anything is appended, so a value without a text leaves the line
  // as it was and comes back as the result.
  const SprachText* Text = Text_ListEntry(&TxtListe_ZwillingspumpeGesperrt, Value);
  if (Text == nullptr) return static_cast<uint32_t>(Value);
  return Text_AppendText(Text);
}
