// The host's value texts (--set with a text): the value a text names reads
// as that text (blanks at the ends, runs of blanks and case aside), with its
// unit or as the number alone, in the controller's language or in English; and the text the controller prints
// for a value on its grid names a value that prints the same.
#include "app/host_values.h"
#include "fuzz/controller_checks.h"
#include "values/text_line.h"
#include "values/value_access.h"
#include "values/value_formats.h"
#include "values/value_info.h"

namespace {

using Text = std::vector<uint16_t>;

// The text as the search compares it: no blanks at the ends, one for each
// run, letters of ASCII and Latin-1 in lower case.
Text Folded(const Text& T) {
  auto Blank = [](uint16_t C) { return C == ' ' || C == '\t' || C == 0xA0; };
  Text Out;
  bool Pending = false;
  for (uint16_t C : T) {
    if (Blank(C)) {
      Pending = !Out.empty();
      continue;
    }
    if (Pending) Out.push_back(' ');
    Pending = false;
    if ((C >= 'A' && C <= 'Z') || (C >= 0xC0 && C <= 0xDE && C != 0xD7)) C = static_cast<uint16_t>(C + 32);
    Out.push_back(C);
  }
  return Out;
}

Text Printed(int32_t Id, int32_t Value) {
  uint16_t Out[128];
  int32_t Length = Controller_FormatValue(Id, Value, Out, 128);
  FUZZ_CHECK(Length >= 0 && Length < 128 && Out[Length] == 0);
  return Text(Out, Out + Length);
}

// The number alone, without its unit: the search takes a number typed so.
Text PrintedNumber(int32_t Id, int32_t Value) {
  TextLine[0] = 0;
  Value_Format(static_cast<ValueId>(Id), Value_FindDescriptor(static_cast<ValueId>(Id)), Value, VALUE_FORMAT_NUMBER, 1);
  Text Out;
  for (const uint16_t* C = TextLine; *C != 0 && Out.size() < TEXT_LINE_SIZE; ++C) Out.push_back(*C);
  return Out;
}

bool ReadsIn(int32_t Language, int32_t Id, int32_t Value, const Text& T) {
  int32_t Current = Menu_GetLanguage();
  Menu_SetLanguage(Language);
  Text Number = PrintedNumber(Id, Value);
  bool Reads = Folded(Printed(Id, Value)) == Folded(T) || (!Number.empty() && Folded(Number) == Folded(T));
  Menu_SetLanguage(Current);
  return Reads;
}

bool PrintsAs(int32_t Id, int32_t Value, const Text& T) {
  return ReadsIn(Menu_GetLanguage(), Id, Value, T) || ReadsIn(LANGUAGE_EN, Id, Value, T);
}

}  // namespace

// Byte 0: bit 0 a value printed and searched for (set) or a text from the
// input; the language (bits 1..4). Then the value's index (u16), then the
// value (u32) or the text.
ZVM_FUZZ_TARGET(value_text) {
  static const bool Started = [] {
    fuzz::StartController();
    return true;
  }();
  (void)Started;
  fuzz::Input In(Data, Size);
  uint8_t Flags = In.Byte();
  Menu_SetLanguage((Flags >> 1) % 17);
  const std::vector<uint16_t>& Numbers = fuzz::NumberValues(false);
  int32_t Id = Numbers[In.U16() % Numbers.size()];
  ValueInfo Info{};
  Value_GetInfo(static_cast<ValueId>(Id), Value_FindDescriptor(static_cast<ValueId>(Id)), Value_GetById(static_cast<ValueId>(Id)),
                &Info, 1);
  int64_t Step = Info.Step < 1 ? 1 : Info.Step;
  int64_t Count = (int64_t{Info.NominalMax} - Info.NominalMin) / Step + 1;
  if (Count > HOST_FIND_LIMIT / 10) return;  // a search that long is not worth a fuzz input
  // A range that follows the plant can be empty (a store's priority with no
  // store set up: 1 .. 0): no value to pick; the text search below still runs.
  if (Count <= 0 && (Flags & 1)) return;
  int32_t Found = 0;
  if (Flags & 1) {
    int64_t Index = In.U32() % Count;
    auto Value = static_cast<int32_t>(Info.NominalMin + Index * Step);
    // The printed text with blanks and case changed as a user types it.
    Text T = Printed(Id, Value);
    uint8_t Typing = In.Byte();
    if (Typing & 1) T.insert(T.begin(), ' ');
    if (Typing & 2) T.push_back(' ');
    if (Typing & 4) {
      for (uint16_t& C : T) {
        if (C >= 'a' && C <= 'z') C = static_cast<uint16_t>(C - 32);
      }
    }
    if (T.empty()) return;
    FUZZ_CHECK(Controller_FindValueByText(Id, T.data(), static_cast<int32_t>(T.size()), &Found) == 0);
    FUZZ_CHECK(Folded(Printed(Id, Found)) == Folded(Printed(Id, Value)));
    return;
  }
  static const char16_t Alphabet[] = u"0123456789.,-+ %:CFKhminsAusEeiOoNnJaä°";
  Text T;
  while (!In.Empty() && T.size() < 24) T.push_back(Alphabet[In.Byte() % (sizeof Alphabet / 2 - 1)]);
  if (T.empty()) return;
  int32_t Result = Controller_FindValueByText(Id, T.data(), static_cast<int32_t>(T.size()), &Found);
  FUZZ_CHECK(Result == 0 || Result == HOST_FIND_NONE);
  if (Result != 0) return;
  FUZZ_CHECK(PrintsAs(Id, Found, T));
  bool OnGrid = Found >= Info.NominalMin && Found <= Info.NominalMax && (Found - int64_t{Info.NominalMin}) % Step == 0;
  FUZZ_CHECK(OnGrid || Found == Value_GetById(static_cast<ValueId>(Id)));
}

ZVM_FUZZ_SEEDS(value_text) {
  // The language (70) by its index among the numbers is not known here:
  // texts and values of a few indexes in two languages.
  return {{1, 0, 0, 3, 0, 0, 0, 0}, {3, 10, 0, 1, 0, 0, 0, 7}, {0, 5, 0, 1, 2, 3}, {2, 40, 1, 13, 14, 17},
          {0, 200, 0, 4, 15, 0, 29}};
}
