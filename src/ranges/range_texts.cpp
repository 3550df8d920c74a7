#include "ranges/range_texts.h"

#include "ui/text_line.h"
#include "ui/texts.h"

namespace {

uint32_t AppendListText(const TextList& List, int32_t Value) {
  const SprachText* Text = Text_ListEntry(&List, Value);
  if (Text == nullptr) return 0;
  Text_AppendText(Text);
  return 1;
}

}  // namespace

uint32_t Wertebereich_TextSensorTyp(int32_t Value) { return AppendListText(TxtListe_SensorTyp, Value); }

uint32_t Wertebereich_TextEinstrahlungTyp(int32_t Value) { return AppendListText(TxtListe_EinstrahlungTyp, Value); }

uint32_t Wertebereich_TextBetriebsartenschalter(int32_t Value) {
  return AppendListText(TxtListe_Betriebsartenschalter, Value);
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
