// The one shared line of 16-bit characters that every text on the display and
// every value text is assembled in, the per-language text records and the
// current menu language.
//
// The line is unguarded: a user fills and consumes it without yielding in
// between. Appending finds the end at the first 0 character; a caller that
// wants a fresh text writes 0 into TextLine[0] first.
#pragma once

#include <cstdint>

inline constexpr int32_t TEXT_LANGUAGE_COUNT = 17;

// Language indices, in the order of the strings of a text record.
enum : int32_t {
  LANGUAGE_DE = 0,
  LANGUAGE_EN = 1,
  LANGUAGE_FR = 2,
  LANGUAGE_ES = 3,
  LANGUAGE_IT = 4,
  LANGUAGE_FI = 5,
  LANGUAGE_NL = 6,
  LANGUAGE_CZ = 7,
  LANGUAGE_SV = 8,
  LANGUAGE_BG = 9,
  LANGUAGE_HR = 10,
  LANGUAGE_PL = 11,
  LANGUAGE_RO = 12,
  LANGUAGE_RU = 13,
  LANGUAGE_PT = 14,
  LANGUAGE_TR = 15,
  LANGUAGE_HU = 16,
};

// One text in every language: UTF-8, indexed by the language index; null
// where a language has no text.
struct SprachText {
  const char* Text[TEXT_LANGUAGE_COUNT];
};

// The texts of an enumeration's members: entry n belongs to member n and is
// null for a member without text.
struct TextList {
  const SprachText* const* Entries;
  int32_t Count;
};

// The text of a member, or null for a member outside the list or without text.
const SprachText* Text_ListEntry(const TextList* List, int32_t Member);

inline constexpr int32_t TEXT_LINE_SIZE = 32;

// The line: characters, then a 0. It holds at most TextLine_Capacity - 1
// characters; the capacity is taken within 1 .. TEXT_LINE_SIZE, so no value
// of it lets an appender write past the array.
extern uint16_t TextLine[TEXT_LINE_SIZE];
extern uint32_t TextLine_Capacity;

// The value editor's current field (-1 the whole value, 0 the first field).
// The date appender shows placeholders by it while a date is being edited.
extern int32_t MenuEdit_Field;

// 0 .. 16 becomes the current language; any other index selects 0 (de).
void Menu_SetLanguage(int32_t Index);
int32_t Menu_GetLanguage();

// Every appender stops at the line's capacity (what does not fit is cut
// silently), always leaves the line terminated and returns its new length.

// Appends the decoded characters of a UTF-8 text; null appends nothing.
uint32_t Text_AppendUtf8(const char* Text);
// Appends the current language's string of a record; null appends nothing.
uint32_t Text_AppendText(const SprachText* Text);
// A signed integer in the radix (2 .. 36; digits 0-9, then A-Z): at most Width
// digits (the lowest ones of a longer number), exactly Width with leading
// zeros, always at least Decimals + 1, with '.' before the last Decimals
// digits. Another radix appends nothing.
uint32_t Text_AppendNumber(int32_t Value, int32_t Radix, int32_t Width, int32_t Decimals, uint32_t LeadingZeros);
// As Text_AppendNumber with DecimalChar before the decimals and, when GroupChar
// is not 0, GroupChar after every third digit left of the point.
uint32_t Text_AppendNumberGrouped(int32_t Value, int32_t Radix, int32_t Width, int32_t Decimals, uint32_t LeadingZeros,
                                  uint16_t DecimalChar, uint16_t GroupChar);
// Minutes of the day as hours (up to two digits, zero-filled when asked), ':'
// and two-digit minutes.
uint32_t Text_AppendTimeOfDay(int32_t Minutes, uint32_t LeadingZeros);

inline constexpr uint32_t TEXT_DATE_EDITING = 16;

// A date given as day + month * 100 + year * 10000, as DD.MM.YYYY. While it is
// edited (TEXT_DATE_EDITING) with MenuEdit_Field 0 (year) or 1 (month), the
// line is written from its start with "___." for each field not reached yet.
uint32_t Text_AppendDate(int32_t Date, uint32_t Flags);

// Copies a 0-terminated 16-bit text into Buffer of Size characters: at most
// Size - 1 characters, always terminated. Returns the number copied (0, with
// an empty buffer when Size is 1, and nothing written when it is below 1).
int32_t Text_CopyLine(uint16_t* Buffer, int32_t Size, const uint16_t* Text);
