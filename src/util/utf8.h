// Conversion between the system's 16-bit characters and UTF-8 text of one to
// three bytes per character.
#pragma once

#include <cstdint>

// The character at Text[*Index], advancing *Index past it. A 0 byte gives 0
// and leaves *Index. The text must be 0-terminated: a sequence cut short by
// the terminator stops before it. Continuation bytes are not validated.
uint16_t Zvm_Utf8_Decode(const char* Text, int32_t* Index);
// Writes Character at Buffer[*Index] and advances *Index; 0 writes nothing.
// The caller provides room for three bytes.
void Zvm_Utf8_Encode(char* Buffer, int32_t* Index, uint16_t Character);
