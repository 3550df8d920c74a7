/*
 * Converts between 16-bit characters and UTF-8 through a caller-held index that each call moves
 * past what it handled, so a loop can walk a whole text.
 */
#include "util/utf8.h"

uint16_t Zvm_Utf8_Decode(const char* Text, int32_t* Index) {
  const auto* Bytes = reinterpret_cast<const uint8_t*>(Text) + *Index;
  uint32_t Lead = Bytes[0];
  if (Lead == 0) return 0;
  if (Lead < 0xC0) {
    *Index += 1;
    return static_cast<uint16_t>(Lead & 0x7F);
  }
  // Each further byte is read only after the one before proved nonzero, so reading never passes
  // the terminator.
  uint32_t Second = Bytes[1];
  if (Second == 0) {
    *Index += 1;
    return static_cast<uint16_t>(Lead < 0xE0 ? (Lead & 0x1F) << 6 : Lead << 12);
  }
  if (Lead < 0xE0) {
    *Index += 2;
    return static_cast<uint16_t>(((Lead & 0x1F) << 6) | (Second & 0x3F));
  }
  uint32_t Value = (Lead << 12) | ((Second & 0x3F) << 6);
  uint32_t Third = Bytes[2];
  if (Third == 0) {
    *Index += 2;
    return static_cast<uint16_t>(Value);
  }
  *Index += 3;
  // The cast drops the lead byte's marker bits: E2 82 AC gives 0xE20AC, returned as 0x20AC.
  return static_cast<uint16_t>(Value | (Third & 0x3F));
}

void Zvm_Utf8_Encode(char* Buffer, int32_t* Index, uint16_t Character) {
  auto* Out = reinterpret_cast<uint8_t*>(Buffer) + *Index;
  if (Character == 0) return;
  if (Character < 0x80) {
    Out[0] = static_cast<uint8_t>(Character);
    *Index += 1;
  } else if (Character < 0x800) {
    Out[0] = static_cast<uint8_t>(0xC0 | (Character >> 6));
    Out[1] = static_cast<uint8_t>(0x80 | (Character & 0x3F));
    *Index += 2;
  } else {
    // 0x20AC becomes E2 82 AC; a surrogate half is encoded alone, also as three bytes.
    Out[0] = static_cast<uint8_t>(0xE0 | (Character >> 12));
    Out[1] = static_cast<uint8_t>(0x80 | ((Character >> 6) & 0x3F));
    Out[2] = static_cast<uint8_t>(0x80 | (Character & 0x3F));
    *Index += 3;
  }
}
