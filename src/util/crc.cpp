#include "util/crc.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr int Slices = 16;

// Table k holds the CRC of a byte followed by k zero bytes, so that 16 bytes
// fold into the register with one look-up each; built by the compiler.
template <typename T>
using SliceTables = std::array<std::array<T, 256>, Slices>;

template <typename T>
constexpr SliceTables<T> ReflectedTables(T Polynomial) {
  SliceTables<T> Tables{};
  for (unsigned Index = 0; Index < 256; ++Index) {
    T Value = static_cast<T>(Index);
    for (int Bit = 0; Bit < 8; ++Bit) {
      Value = (Value & 1) ? static_cast<T>((Value >> 1) ^ Polynomial) : static_cast<T>(Value >> 1);
    }
    Tables[0][Index] = Value;
  }
  for (int Slice = 1; Slice < Slices; ++Slice) {
    for (unsigned Index = 0; Index < 256; ++Index) {
      T Previous = Tables[Slice - 1][Index];
      Tables[Slice][Index] = static_cast<T>((Previous >> 8) ^ Tables[0][Previous & 0xFF]);
    }
  }
  return Tables;
}

constexpr auto Crc16Tables = ReflectedTables<uint16_t>(0x8408);
constexpr auto Crc32Tables = ReflectedTables<uint32_t>(0xEDB88320u);

static_assert(Crc16Tables[0][1] == 0x1189 && Crc16Tables[0][255] == 0x0F78);
static_assert(Crc32Tables[0][1] == 0x77073096u && Crc32Tables[0][255] == 0x2D02EF8Du);

// One load (a call per byte costs an unoptimised build most of its time).
uint32_t LoadLE(const uint8_t* Bytes) {
  uint32_t Word;
  std::memcpy(&Word, Bytes, sizeof Word);
  if constexpr (std::endian::native == std::endian::big) Word = __builtin_bswap32(Word);
  return Word;
}

// The register (at most 32 bits wide) over Length bytes. A reflected CRC
// takes the next bytes into its low end, so the register is XORed into the
// first word of each 16, and every byte of the 16 is looked up in the table
// of its distance from the end.
template <typename T>
T Slice(T Crc, const uint8_t* Bytes, int32_t Length, const SliceTables<T>& S) {
  while (Length >= Slices) {
    uint32_t A = LoadLE(Bytes) ^ Crc;
    uint32_t B = LoadLE(Bytes + 4);
    uint32_t C = LoadLE(Bytes + 8);
    uint32_t D = LoadLE(Bytes + 12);
    Crc = static_cast<T>(S[15][A & 0xFF] ^ S[14][(A >> 8) & 0xFF] ^ S[13][(A >> 16) & 0xFF] ^ S[12][A >> 24] ^
                         S[11][B & 0xFF] ^ S[10][(B >> 8) & 0xFF] ^ S[9][(B >> 16) & 0xFF] ^ S[8][B >> 24] ^
                         S[7][C & 0xFF] ^ S[6][(C >> 8) & 0xFF] ^ S[5][(C >> 16) & 0xFF] ^ S[4][C >> 24] ^
                         S[3][D & 0xFF] ^ S[2][(D >> 8) & 0xFF] ^ S[1][(D >> 16) & 0xFF] ^ S[0][D >> 24]);
    Bytes += Slices;
    Length -= Slices;
  }
  for (; Length > 0; --Length) Crc = static_cast<T>((Crc >> 8) ^ S[0][(Crc ^ *Bytes++) & 0xFF]);
  return Crc;
}

}  // namespace

uint16_t Zvm_Crc16_Init() { return 0xFFFF; }

uint16_t Zvm_Crc16_Update(uint16_t Crc, uint8_t Byte) {
  return static_cast<uint16_t>((Crc >> 8) ^ Crc16Tables[0][(Crc ^ Byte) & 0xFF]);
}

uint16_t Zvm_Crc16_UpdateBlock(uint16_t Crc, const void* Data, int32_t Length) {
  if (Length < 1) return Crc;
  return Slice<uint16_t>(Crc, static_cast<const uint8_t*>(Data), Length, Crc16Tables);
}

uint16_t Zvm_Crc16_Final(uint16_t Crc) { return static_cast<uint16_t>(~Crc); }

uint16_t Zvm_Crc16_Calculate(const void* Data, int32_t Length) {
  if (Length < 1) return 0;
  return Zvm_Crc16_Final(Zvm_Crc16_UpdateBlock(Zvm_Crc16_Init(), Data, Length));
}

uint32_t Zvm_Crc32_Init() { return 0xFFFFFFFFu; }

uint32_t Zvm_Crc32_Update(uint32_t Crc, uint8_t Byte) { return (Crc >> 8) ^ Crc32Tables[0][(Crc ^ Byte) & 0xFF]; }

uint32_t Zvm_Crc32_UpdateBlock(uint32_t Crc, const void* Data, int32_t Length) {
  if (Length < 1) return Crc;
  return Slice<uint32_t>(Crc, static_cast<const uint8_t*>(Data), Length, Crc32Tables);
}

uint32_t Zvm_Crc32_Final(uint32_t Crc) { return ~Crc; }

uint32_t Zvm_Crc32_Calculate(const void* Data, int32_t Length) {
  if (Length < 1) return 0;
  return Zvm_Crc32_Final(Zvm_Crc32_UpdateBlock(Zvm_Crc32_Init(), Data, Length));
}
