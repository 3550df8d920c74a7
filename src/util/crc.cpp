#include "util/crc.h"

#include <array>

namespace {

// The 256-entry table of a reflected polynomial, built by the compiler.
template <typename T>
constexpr std::array<T, 256> ReflectedTable(T Polynomial) {
  std::array<T, 256> Table{};
  for (unsigned Index = 0; Index < 256; ++Index) {
    T Value = static_cast<T>(Index);
    for (int Bit = 0; Bit < 8; ++Bit) {
      Value = (Value & 1) ? static_cast<T>((Value >> 1) ^ Polynomial) : static_cast<T>(Value >> 1);
    }
    Table[Index] = Value;
  }
  return Table;
}

constexpr auto Crc16Table = ReflectedTable<uint16_t>(0x8408);
constexpr auto Crc32Table = ReflectedTable<uint32_t>(0xEDB88320u);

static_assert(Crc16Table[1] == 0x1189 && Crc16Table[255] == 0x0F78);
static_assert(Crc32Table[1] == 0x77073096u && Crc32Table[255] == 0x2D02EF8Du);

// Init, one Update per byte, Final; 0 for a length below 1.
template <typename T>
T Whole(const void* Data, int32_t Length, T (*Init)(), T (*Update)(T, uint8_t), T (*Final)(T)) {
  if (Length < 1) return 0;
  const auto* Bytes = static_cast<const uint8_t*>(Data);
  T Crc = Init();
  for (int32_t i = 0; i < Length; ++i) Crc = Update(Crc, Bytes[i]);
  return Final(Crc);
}

}  // namespace

uint16_t Zvm_Crc16_Init() { return 0xFFFF; }

uint16_t Zvm_Crc16_Update(uint16_t Crc, uint8_t Byte) {
  return static_cast<uint16_t>((Crc >> 8) ^ Crc16Table[(Crc ^ Byte) & 0xFF]);
}

uint16_t Zvm_Crc16_Final(uint16_t Crc) { return static_cast<uint16_t>(~Crc); }

uint16_t Zvm_Crc16_Calculate(const void* Data, int32_t Length) {
  return Whole<uint16_t>(Data, Length, Zvm_Crc16_Init, Zvm_Crc16_Update, Zvm_Crc16_Final);
}

uint32_t Zvm_Crc32_Init() { return 0xFFFFFFFFu; }

uint32_t Zvm_Crc32_Update(uint32_t Crc, uint8_t Byte) { return (Crc >> 8) ^ Crc32Table[(Crc ^ Byte) & 0xFF]; }

uint32_t Zvm_Crc32_Final(uint32_t Crc) { return ~Crc; }

uint32_t Zvm_Crc32_Calculate(const void* Data, int32_t Length) {
  return Whole<uint32_t>(Data, Length, Zvm_Crc32_Init, Zvm_Crc32_Update, Zvm_Crc32_Final);
}
