/*
 * Turns printf-style formats and single numbers into text, handed piece by piece to a sink
 * callback without using the heap. Zvm_Format_Core parses the format and fetches the arguments;
 * numbers go through Zvm_Format_Integer or Zvm_Format_Float to EmitField, which pads them. A
 * negative answer from the sink ends the output, and what was sent before stays sent. Failures
 * found here are returned as plain codes, not error objects, because creating such an object
 * formats its message through this same code.
 */
#include "kernel/format.h"

#include <cstring>

namespace {

// The widest field, and also the most characters a number may take with its sign and prefix.
// EmitField's buffer relies on its callers keeping to the second limit.
constexpr int32_t MaxField = 31;

Zvm_Error Emit(Zvm_FormatSink Sink, void* Context, const char* Bytes, int32_t Count) {
  if (Count < 1) return 0;
  return Sink(Bytes, Count, Context);
}

// Places sign, prefix and digits into a field of Width characters.
Zvm_Error EmitField(Zvm_FormatSink Sink, void* Context, const char* Prefix, int32_t PrefixLength, const char* Digits,
                    int32_t DigitCount, int32_t Width, char Pad, uint32_t Flags) {
  if (Width > MaxField) return ZVM_ERROR_ARGUMENT;
  char Field[MaxField + 40];
  int32_t Length = PrefixLength + DigitCount;
  int32_t Fill = Width > Length ? Width - Length : 0;
  int32_t Position = 0;
  if (Flags & ZVM_FORMAT_LEFT) {
    std::memcpy(Field, Prefix, PrefixLength);
    std::memcpy(Field + PrefixLength, Digits, DigitCount);
    Position = Length;
    // Blanks even when Pad is '0', since zeros after the digits would change the number.
    for (int32_t i = 0; i < Fill; ++i) Field[Position++] = ' ';
  } else if (Pad == '0') {
    // Zeros go between the sign or prefix and the digits, as "-0042".
    std::memcpy(Field, Prefix, PrefixLength);
    Position = PrefixLength;
    for (int32_t i = 0; i < Fill; ++i) Field[Position++] = '0';
    std::memcpy(Field + Position, Digits, DigitCount);
    Position += DigitCount;
  } else {
    for (int32_t i = 0; i < Fill; ++i) Field[Position++] = Pad;
    std::memcpy(Field + Position, Prefix, PrefixLength);
    Position += PrefixLength;
    std::memcpy(Field + Position, Digits, DigitCount);
    Position += DigitCount;
  }
  // The field goes out in one call, so a sink that takes pieces whole or not at all cannot keep a
  // sign without its digits.
  return Emit(Sink, Context, Field, Position);
}

int32_t ReadNumber(const char*& Cursor) {
  int32_t Value = 0;
  while (*Cursor >= '0' && *Cursor <= '9') {
    // The value stops growing at six digits, so a long number cannot overflow, yet its digits are
    // still consumed. Such a width is far above MaxField and is refused later.
    if (Value < 100000) Value = Value * 10 + (*Cursor - '0');
    ++Cursor;
  }
  return Value;
}

}  // namespace

Zvm_Error Zvm_Format_Integer(Zvm_FormatSink Sink, void* Context, uint64_t Value, int32_t Radix, int32_t Width,
                             char Sign, char Pad, uint32_t Flags) {
  if (Sink == nullptr) return ZVM_ERROR_NULL;
  // A negative radix asks for lower-case digits: 255 is ff with -16 and FF with 16.
  bool Lower = Radix < 0;
  int32_t Base = Lower ? -Radix : Radix;
  if (Base < 2 || Base > 16) return ZVM_ERROR_ARGUMENT;
  if (Width > MaxField) return ZVM_ERROR_ARGUMENT;
  const char* Alphabet = Lower ? "0123456789abcdef" : "0123456789ABCDEF";
  char Reversed[64];
  int32_t Count = 0;
  // Digits come out lowest first and are reversed below. The body runs at least once, so 0 is
  // written as one digit; 64 characters hold a 64-bit value in radix 2.
  do {
    Reversed[Count++] = Alphabet[Value % Base];
    Value /= Base;
  } while (Value != 0);
  char Digits[64];
  for (int32_t i = 0; i < Count; ++i) Digits[i] = Reversed[Count - 1 - i];
  char Prefix[4];
  int32_t PrefixLength = 0;
  if (Sign != 0) Prefix[PrefixLength++] = Sign;
  if (Flags & ZVM_FORMAT_ALTERNATE) {
    if (Base == 16) {
      Prefix[PrefixLength++] = '0';
      Prefix[PrefixLength++] = 'x';
    } else if (Base == 8) {
      Prefix[PrefixLength++] = '0';
    }
  }
  // Keeps the text within EmitField's buffer: 31 binary digits pass, 32 are refused.
  if (PrefixLength + Count > MaxField) return ZVM_ERROR_ARGUMENT;
  return EmitField(Sink, Context, Prefix, PrefixLength, Digits, Count, Width, Pad, Flags);
}

Zvm_Error Zvm_Format_SignedInteger(Zvm_FormatSink Sink, void* Context, int32_t Value, int32_t Radix, int32_t Width,
                                   char Pad, uint32_t Flags) {
  // Widened before the negation, because the magnitude of the lowest value, 2147483648, does not
  // fit an int32_t.
  uint64_t Magnitude = Value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(Value)) : static_cast<uint64_t>(Value);
  return Zvm_Format_Integer(Sink, Context, Magnitude, Radix, Width, Value < 0 ? '-' : 0, Pad, Flags);
}

Zvm_Error Zvm_Format_Float(Zvm_FormatSink Sink, void* Context, double Value, int32_t Precision, int32_t Width,
                           char Pad, uint32_t Flags) {
  if (Sink == nullptr) return ZVM_ERROR_NULL;
  // Zero stands for no precision given, so "%.0f" writes six digits as well.
  if (Precision <= 0) Precision = 6;
  if (Precision > MaxField) Precision = MaxField;
  char Sign = 0;
  if (Value < 0) {
    Sign = '-';
    Value = -Value;
  }
  // Half a unit of the last digit is added because the digits are cut off afterwards: 1.996 at two
  // digits becomes 2.001 and prints as 2.00.
  double Half = 0.5;
  for (int32_t i = 0; i < Precision; ++i) Half /= 10.0;
  Value += Half;
  // Values beyond the 64-bit integer part have no exact digits here.
  double IntegerPart = Value < 1.8e19 ? static_cast<double>(static_cast<uint64_t>(Value)) : 1.8e19;
  double Fraction = Value - IntegerPart;
  // Not-a-number, infinities and values past the 64-bit integer part have no
  // fraction digits; converting them to an integer would be undefined.
  if (!(Fraction >= 0.0 && Fraction < 1.0)) Fraction = 0.0;

  // The digit groups are written with radix 10, width 7 and pad '0' into a
  // 34-byte buffer; what does not fit is cut.
  char Text[34];
  Zvm_FormatBuffer Buffer{Text, static_cast<int32_t>(sizeof Text) - 1, 0};
  // IntegerPart is at most 1.8e19 here, which fits 64 bits. Not-a-number fails the comparison
  // above and takes that cap too, so the conversion stays defined.
  uint64_t Whole = static_cast<uint64_t>(IntegerPart);
  uint64_t Groups[3];
  int32_t GroupCount = 0;
  do {
    Groups[GroupCount++] = Whole % 10000000u;
    Whole /= 10000000u;
  } while (Whole != 0 && GroupCount < 3);
  if (Whole != 0) Groups[GroupCount - 1] += Whole * 10000000u;
  for (int32_t g = GroupCount - 1; g >= 0; --g) {
    // The leading group goes unpadded, but later ones need their zeros: 10000005 splits into 1 and
    // 5 and is written as "1" and "0000005".
    bool Leading = g == GroupCount - 1;
    Zvm_Format_Integer(Zvm_Format_BufferSinkTruncating, &Buffer, Groups[g], 10, Leading ? 0 : 7, 0, '0', 0);
  }
  Zvm_Format_BufferSinkTruncating(".", 1, &Buffer);
  int32_t Remaining = Precision;
  while (Remaining > 0) {
    int32_t Take = Remaining > 7 ? 7 : Remaining;
    uint64_t Scale = 1;
    for (int32_t i = 0; i < Take; ++i) Scale *= 10;
    Fraction *= static_cast<double>(Scale);
    uint64_t Digits = static_cast<uint64_t>(Fraction);
    // The product can round up to Scale itself, which would need one digit more than the group
    // has.
    if (Digits >= Scale) Digits = Scale - 1;
    Fraction -= static_cast<double>(Digits);
    Zvm_Format_Integer(Zvm_Format_BufferSinkTruncating, &Buffer, Digits, 10, Take, 0, '0', 0);
    Remaining -= Take;
  }
  int32_t Length = Buffer.Position;
  char Prefix[1];
  int32_t PrefixLength = 0;
  if (Sign) Prefix[PrefixLength++] = Sign;
  // The integer part has at most 20 digits, so this cut takes fraction digits only: 0 at precision
  // 31 keeps 29 of them.
  if (Length + PrefixLength > MaxField) Length = MaxField - PrefixLength;
  return EmitField(Sink, Context, Prefix, PrefixLength, Text, Length, Width, Pad, Flags);
}

Zvm_Error Zvm_Format_Core(Zvm_FormatSink Sink, void* Context, const char* Format, va_list Args) {
  if (Sink == nullptr || Format == nullptr) return ZVM_ERROR_NULL;
  va_list Arguments;
  // Reading from a copy leaves the caller's list where it was.
  va_copy(Arguments, Args);
  Zvm_Error Result = 0;
  const char* Cursor = Format;
  while (*Cursor != 0) {
    if (*Cursor != '%') {
      const char* Run = Cursor;
      while (*Cursor != 0 && *Cursor != '%') ++Cursor;
      Result = Emit(Sink, Context, Run, static_cast<int32_t>(Cursor - Run));
      if (Result < 0) break;
      continue;
    }
    ++Cursor;
    uint32_t Flags = 0;
    bool Plus = false;
    bool Blank = false;
    char Pad = ' ';
    for (;;) {
      if (*Cursor == '-') {
        Flags |= ZVM_FORMAT_LEFT;
      } else if (*Cursor == '+') {
        Plus = true;
      } else if (*Cursor == ' ') {
        Blank = true;
      } else if (*Cursor == '#') {
        Flags |= ZVM_FORMAT_ALTERNATE;
      } else if (*Cursor == '0') {
        Pad = '0';
      } else {
        break;
      }
      ++Cursor;
    }
    int32_t Width = 0;
    if (*Cursor == '*') {
      Width = va_arg(Arguments, int);
      if (Width < 0) {
        Flags |= ZVM_FORMAT_LEFT;
        // A negative width means left-aligned. The lowest int has no positive counterpart and
        // becomes 32, which the number conversions refuse.
        Width = Width == INT32_MIN ? MaxField + 1 : -Width;
      }
      ++Cursor;
    } else {
      Width = ReadNumber(Cursor);
    }
    int32_t Precision = 0;
    if (*Cursor == '.') {
      ++Cursor;
      if (*Cursor == '*') {
        Precision = va_arg(Arguments, int);
        ++Cursor;
      } else {
        Precision = ReadNumber(Cursor);
      }
    }
    char Conversion = *Cursor;
    // The format ended inside a conversion; leaving here keeps Cursor from stepping past the
    // terminator.
    if (Conversion == 0) {
      Result = ZVM_ERROR_ARGUMENT;
      break;
    }
    ++Cursor;
    switch (Conversion) {
      case 'd': {
        int32_t Value = va_arg(Arguments, int);
        uint64_t Magnitude =
            Value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(Value)) : static_cast<uint64_t>(Value);
        char Sign = Value < 0 ? '-' : (Plus ? '+' : (Blank ? ' ' : 0));
        Result = Zvm_Format_Integer(Sink, Context, Magnitude, 10, Width, Sign, Pad, Flags);
        break;
      }
      case 'u':
        Result = Zvm_Format_Integer(Sink, Context, va_arg(Arguments, unsigned), 10, Width, 0, Pad, Flags);
        break;
      case 'x':
        Result = Zvm_Format_Integer(Sink, Context, va_arg(Arguments, unsigned), -16, Width, 0, Pad, Flags);
        break;
      case 'X':
        Result = Zvm_Format_Integer(Sink, Context, va_arg(Arguments, unsigned), 16, Width, 0, Pad, Flags);
        break;
      case 'o':
        Result = Zvm_Format_Integer(Sink, Context, va_arg(Arguments, unsigned), 8, Width, 0, Pad, Flags);
        break;
      case 'b':
        Result = Zvm_Format_Integer(Sink, Context, va_arg(Arguments, unsigned), 2, Width, 0, Pad,
                                    Flags & ~ZVM_FORMAT_ALTERNATE);
        break;
      case 'p': {
        // Addresses are 64 bits wide in this library.
        uintptr_t Address = reinterpret_cast<uintptr_t>(va_arg(Arguments, void*));
        // Sent ahead of the field, so the width counts the digits alone: address 1f at width 4
        // gives "0x  1f". The alternate flag is cleared below, or the prefix would appear twice.
        Result = Emit(Sink, Context, "0x", 2);
        if (Result >= 0)
          Result = Zvm_Format_Integer(Sink, Context, Address, -16, Width, 0, Pad, Flags & ~ZVM_FORMAT_ALTERNATE);
        break;
      }
      case 'c': {
        char Character = static_cast<char>(va_arg(Arguments, int));
        Result = Emit(Sink, Context, &Character, 1);
        break;
      }
      case 's': {
        const char* Text = va_arg(Arguments, const char*);
        if (Text == nullptr) Text = "(null)";
        // Width and precision are not applied to text: "%.2s" writes the whole string, which must
        // therefore be terminated.
        Result = Emit(Sink, Context, Text, static_cast<int32_t>(std::strlen(Text)));
        break;
      }
      case 'f':
        Result = Zvm_Format_Float(Sink, Context, va_arg(Arguments, double), Precision, Width, Pad, Flags);
        break;
      case '%':
        Result = Emit(Sink, Context, "%", 1);
        break;
      default:
        // The argument's type is unknown, so the ones after it could not be fetched correctly; the
        // output ends here.
        Result = ZVM_ERROR_ARGUMENT;
        break;
    }
    if (Result < 0) break;
  }
  va_end(Arguments);
  // Success is plain 0, not a character count, and a positive answer from the sink is dropped.
  return Result < 0 ? Result : 0;
}

Zvm_Error Zvm_Format_PrintF(Zvm_FormatSink Sink, void* Context, const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  Zvm_Error Result = Zvm_Format_Core(Sink, Context, Format, Args);
  va_end(Args);
  return Result;
}

void Zvm_Format_VsnPrintF(char* Buffer, int32_t Size, const char* Format, va_list Args) {
  if (Buffer == nullptr || Size < 1) return;
  // One byte is held back for the terminator. Output ends at the first piece that does not fit:
  // "ab%s" with "cdefgh" and Size 8 leaves "ab".
  Zvm_FormatBuffer Sink{Buffer, Size - 1, 0};
  Zvm_Format_Core(Zvm_Format_BufferSink, &Sink, Format, Args);
  if (Sink.Position >= 0 && Sink.Position < Size) Buffer[Sink.Position] = 0;
}

void Zvm_Format_SnPrintF(char* Buffer, int32_t Size, const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  Zvm_Format_VsnPrintF(Buffer, Size, Format, Args);
  va_end(Args);
}

Zvm_Error Zvm_Format_BufferSink(const char* Bytes, int32_t Count, void* Context) {
  auto* Sink = static_cast<Zvm_FormatBuffer*>(Context);
  if (Count < 1) return 0;
  // The sum is taken in 64 bits so it cannot overflow. A refused piece leaves buffer and position
  // unchanged, whereas the truncating sink fills up to the limit first.
  if (static_cast<int64_t>(Sink->Position) + Count > Sink->Limit) return ZVM_ERROR_RANGE;
  std::memcpy(Sink->Buffer + Sink->Position, Bytes, static_cast<size_t>(Count));
  Sink->Position += Count;
  return 0;
}

Zvm_Error Zvm_Format_BufferSinkTruncating(const char* Bytes, int32_t Count, void* Context) {
  auto* Sink = static_cast<Zvm_FormatBuffer*>(Context);
  for (int32_t i = 0; i < Count; ++i) {
    if (Sink->Position >= Sink->Limit) return ZVM_ERROR_RANGE;
    Sink->Buffer[Sink->Position++] = Bytes[i];
  }
  return 0;
}

// Copies at most Size - 1 characters and terminates them: "abcdef" into 4 bytes leaves "abc" and
// returns 3. A null Source gives an empty string.
int32_t Zvm_Format_CopyString(char* Target, const char* Source, int32_t Size) {
  if (Target == nullptr || Size < 1) return 0;
  int32_t Count = 0;
  if (Source != nullptr) {
    while (Count < Size - 1 && Source[Count] != 0) {
      Target[Count] = Source[Count];
      ++Count;
    }
  }
  Target[Count] = 0;
  return Count;
}
