#include "util/crc.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// x^K mod P for the reflected polynomial of a T-wide register, reflected into
// 64 bits (coefficient j at bit 63 - j), as a carry-less multiply takes it.
template <typename T>
constexpr uint64_t ReflectedPowerOfX(T Polynomial, int K) {
  T Value = static_cast<T>(T{1} << (sizeof(T) * 8 - 1));
  for (int Step = 0; Step < K; ++Step) {
    Value = (Value & 1) ? static_cast<T>((Value >> 1) ^ Polynomial) : static_cast<T>(Value >> 1);
  }
  return static_cast<uint64_t>(Value) << (64 - sizeof(T) * 8);
}

// The multipliers of a chunk's first and last 8 bytes (x^191 and x^127).
struct FoldConstants {
  uint64_t First;
  uint64_t Last;
};

#if defined(__x86_64__)
// Long runs (the RAM check goes over both settings blocks twice a second)
// fold 16 bytes at a time with two carry-less multiplies: a 16-byte chunk A
// followed by 16 more bytes B leaves the register as A * x^128 + B does, and
// A * x^128 is congruent to its first 8 bytes times x^192 plus its last 8
// times x^128, each product under 96 bits. The constants are x^191 and
// x^127 because the product of two reflected 64-bit words lands one bit low.
// The folded chunk and the bytes left over then go through the tables.
template <typename T>
__attribute__((target("pclmul,sse2"))) T Fold(T Crc, const uint8_t* Bytes, int32_t Length, const FoldConstants& K,
                                              const SliceTables<T>& S) {
  const __m128i Constants = _mm_set_epi64x(static_cast<long long>(K.Last), static_cast<long long>(K.First));
  __m128i Chunk = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes)),
                                _mm_cvtsi32_si128(static_cast<int>(Crc)));
  Bytes += 16;
  Length -= 16;
  while (Length >= 16) {
    const __m128i First = _mm_clmulepi64_si128(Chunk, Constants, 0x00);
    const __m128i Last = _mm_clmulepi64_si128(Chunk, Constants, 0x11);
    Chunk = _mm_xor_si128(_mm_xor_si128(First, Last), _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes)));
    Bytes += 16;
    Length -= 16;
  }
  alignas(16) uint8_t Folded[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(Folded), Chunk);
  return Slice<T>(Slice<T>(0, Folded, 16, S), Bytes, Length, S);
}

// Asked once; a CRC taken before this is set (another file's start-up) slices.
const bool CanFold = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") != 0;
}();
#endif

// The register over Length bytes: folded where the processor multiplies
// without carry and the run is long enough to gain, else sliced.
template <typename T>
T Run(T Crc, const uint8_t* Bytes, int32_t Length, const SliceTables<T>& S, const FoldConstants& K) {
#if defined(__x86_64__)
  if (Length >= 64 && CanFold) return Fold<T>(Crc, Bytes, Length, K, S);
#else
  (void)K;
#endif
  return Slice<T>(Crc, Bytes, Length, S);
}

constexpr FoldConstants Crc16Fold{ReflectedPowerOfX<uint16_t>(0x8408, 191), ReflectedPowerOfX<uint16_t>(0x8408, 127)};
constexpr FoldConstants Crc32Fold{ReflectedPowerOfX<uint32_t>(0xEDB88320u, 191),
                                  ReflectedPowerOfX<uint32_t>(0xEDB88320u, 127)};

}  // namespace

uint16_t Zvm_Crc16_Init() { return 0xFFFF; }

uint16_t Zvm_Crc16_Update(uint16_t Crc, uint8_t Byte) {
  return static_cast<uint16_t>((Crc >> 8) ^ Crc16Tables[0][(Crc ^ Byte) & 0xFF]);
}

uint16_t Zvm_Crc16_UpdateBlock(uint16_t Crc, const void* Data, int32_t Length) {
  if (Length < 1) return Crc;
  return Run<uint16_t>(Crc, static_cast<const uint8_t*>(Data), Length, Crc16Tables, Crc16Fold);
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
  return Run<uint32_t>(Crc, static_cast<const uint8_t*>(Data), Length, Crc32Tables, Crc32Fold);
}

uint32_t Zvm_Crc32_Final(uint32_t Crc) { return ~Crc; }

uint32_t Zvm_Crc32_Calculate(const void* Data, int32_t Length) {
  if (Length < 1) return 0;
  return Zvm_Crc32_Final(Zvm_Crc32_UpdateBlock(Zvm_Crc32_Init(), Data, Length));
}
