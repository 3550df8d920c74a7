#include "values/text_line.h"

#include <algorithm>

#include "util/utf8.h"
#include "values/test_support.h"

uint16_t TextLine[TEXT_LINE_SIZE];
uint32_t TextLine_Capacity = TEXT_LINE_SIZE;
int32_t MenuEdit_Field = -1;

namespace {

int32_t CurrentLanguage;

// Digits kept of a 32-bit magnitude: every digit above them is 0 in any radix
// from 2 up.
constexpr int32_t MaxDigits = 32;

// Last index that may hold a character; the terminator may stand there too.
int32_t Limit() {
  uint32_t Capacity = std::clamp<uint32_t>(TextLine_Capacity, 1, TEXT_LINE_SIZE);
  return static_cast<int32_t>(Capacity) - 1;
}

// The index of the terminator. A line without one within the capacity (its
// user wrote past it) counts as full.
int32_t Length() {
  int32_t Last = Limit();
  for (int32_t Index = 0; Index < Last; ++Index) {
    if (TextLine[Index] == 0) return Index;
  }
  return Last;
}

// The line being appended to: its end, kept terminated after every character.
struct Appender {
  int32_t End = Length();
  int32_t Last = Limit();

  Appender() { TextLine[End] = 0; }
  bool Full() const { return End >= Last; }
  // False once the line is full.
  bool Put(uint16_t Character) {
    if (Full()) return false;
    TextLine[End++] = Character;
    TextLine[End] = 0;
    return true;
  }
  void PutAscii(const char* Text) {
    while (*Text != 0 && Put(static_cast<uint8_t>(*Text))) ++Text;
  }
  uint32_t Result() const { return static_cast<uint32_t>(End); }
};

void AppendDigits(Appender& Line, int32_t Value, int32_t Radix, int32_t Width, int32_t Decimals, uint32_t LeadingZeros,
                  uint16_t DecimalChar, uint16_t GroupChar) {
  if (Radix < 2 || Radix > 36) return;
  // Unsigned, so that the most negative value has a magnitude too.
  uint32_t Magnitude = Value < 0 ? 0u - static_cast<uint32_t>(Value) : static_cast<uint32_t>(Value);
  uint8_t Digits[MaxDigits];
  int64_t Significant = 0;
  uint32_t Rest = Magnitude;
  for (int32_t Position = 0; Position < MaxDigits; ++Position) {
    Digits[Position] = static_cast<uint8_t>(Rest % static_cast<uint32_t>(Radix));
    Rest /= static_cast<uint32_t>(Radix);
    if (Digits[Position] != 0) Significant = Position + 1;
  }
  // Digits shown: the significant ones up to Width (exactly Width with leading
  // zeros), at least one, and at least one before the decimals.
  int64_t Count = LeadingZeros != 0 ? Width : std::min<int64_t>(Width, Significant);
  Count = std::max<int64_t>({Count, 1, static_cast<int64_t>(Decimals) + 1});

  if (Value < 0) Line.Put('-');
  // Counting ends with the line, so even a huge width costs at most a line.
  for (int64_t Position = Count - 1; Position >= 0 && !Line.Full(); --Position) {
    uint32_t Digit = Position < MaxDigits ? Digits[Position] : 0;
    Line.Put(static_cast<uint16_t>(Digit < 10 ? '0' + Digit : 'A' + Digit - 10));
    // Place of the digit relative to the point (0: the units digit).
    int64_t Place = Position - Decimals;
    if (Place == 0 && Decimals > 0) {
      // A 0 here would end the text in the middle of the number.
      if (DecimalChar != 0) Line.Put(DecimalChar);
    } else if (GroupChar != 0 && Place >= 1 && Place % 3 == 0) {
      Line.Put(GroupChar);
    }
  }
}

void AppendTwoDigits(Appender& Line, int32_t Value) { AppendDigits(Line, Value, 10, 2, 0, 1, '.', 0); }

}  // namespace

const SprachText* Text_ListEntry(const TextList* List, int32_t Member) {
  if (List == nullptr || Member < 0 || Member >= List->Count) return nullptr;
  return List->Entries[Member];
}

void Menu_SetLanguage(int32_t Index) { CurrentLanguage = Index >= 0 && Index < TEXT_LANGUAGE_COUNT ? Index : 0; }

int32_t Menu_GetLanguage() { return CurrentLanguage; }

uint32_t Text_AppendUtf8(const char* Text) {
  Appender Line;
  if (Text == nullptr) return Line.Result();
  int32_t Index = 0;
  while (!Line.Full()) {
    uint16_t Character = Zvm_Utf8_Decode(Text, &Index);
    if (Character == 0) break;
    Line.Put(Character);
  }
  return Line.Result();
}

uint32_t Text_AppendText(const SprachText* Text) {
  if (Text == nullptr) return Text_AppendUtf8(nullptr);
  int32_t Language = CurrentLanguage >= 0 && CurrentLanguage < TEXT_LANGUAGE_COUNT ? CurrentLanguage : 0;
  return Text_AppendUtf8(Text->Text[Language]);
}

uint32_t Text_AppendNumber(int32_t Value, int32_t Radix, int32_t Width, int32_t Decimals, uint32_t LeadingZeros) {
  return Text_AppendNumberGrouped(Value, Radix, Width, Decimals, LeadingZeros, '.', 0);
}

uint32_t Text_AppendNumberGrouped(int32_t Value, int32_t Radix, int32_t Width, int32_t Decimals, uint32_t LeadingZeros,
                                  uint16_t DecimalChar, uint16_t GroupChar) {
  Appender Line;
  AppendDigits(Line, Value, Radix, Width, Decimals, LeadingZeros, DecimalChar, GroupChar);
  return Line.Result();
}

uint32_t Text_AppendTimeOfDay(int32_t Minutes, uint32_t LeadingZeros) {
  Appender Line;
  AppendDigits(Line, Minutes / 60, 10, 2, 0, LeadingZeros, '.', 0);
  Line.Put(':');
  AppendTwoDigits(Line, Minutes % 60);
  return Line.Result();
}

uint32_t Text_AppendDate(int32_t Date, uint32_t Flags) {
  int32_t Year = Date / 10000;
  int32_t Month = Date / 100 % 100;
  int32_t Day = Date % 100;
  bool Editing = (Flags & TEXT_DATE_EDITING) != 0;
  // While the year or the month is entered, the fields after it show
  // placeholders, and the text stands alone from the start of the line.
  if (Editing && (MenuEdit_Field == 0 || MenuEdit_Field == 1)) TextLine[0] = 0;
  Appender Line;
  if (Editing && MenuEdit_Field == 0) {
    Line.PutAscii("___.___.");
  } else if (Editing && MenuEdit_Field == 1) {
    Line.PutAscii("___.");
    AppendTwoDigits(Line, Month);
    Line.Put('.');
  } else {
    AppendTwoDigits(Line, Day);
    Line.Put('.');
    AppendTwoDigits(Line, Month);
    Line.Put('.');
  }
  AppendDigits(Line, Year, 10, 4, 0, 1, '.', 0);
  return Line.Result();
}

int32_t Text_CopyLine(uint16_t* Buffer, int32_t Size, const uint16_t* Text) {
  if (Buffer == nullptr || Size < 1) return 0;
  int32_t Count = 0;
  if (Text != nullptr) {
    while (Count < Size - 1 && Text[Count] != 0) {
      Buffer[Count] = Text[Count];
      ++Count;
    }
  }
  Buffer[Count] = 0;
  return Count;
}

void Text_ResetForTest() {
  TextLine[0] = 0;
  TextLine_Capacity = TEXT_LINE_SIZE;
  MenuEdit_Field = -1;
  CurrentLanguage = 0;
}
