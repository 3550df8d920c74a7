// A fuzz target: one function over a byte string that feeds it to a parser of
// outside input and checks the result, not only that nothing crashes.
//
//   ZVM_FUZZ_TARGET(name) { ... Data, Size ... }
//   ZVM_FUZZ_SEEDS(name) { return {...}; }   // valid inputs for the corpus
//
// In the fuzz tree (ZVM_FUZZ) each target is a libFuzzer program of its own;
// in every other tree the targets are linked into one program that runs each
// over its committed corpus (fuzz_corpus_tests), so a corpus input that once
// found a fault stays a test everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace fuzz {

using Bytes = std::vector<uint8_t>;
using TargetFunction = void (*)(const uint8_t* Data, size_t Size);
using SeedFunction = std::vector<Bytes> (*)();

// A failed check: what and where, then a crash that the fuzzer records with
// its input.
[[noreturn]] inline void Fail(const char* File, int Line, const char* What) {
  std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", File, Line, What);
  std::fflush(stderr);
  std::abort();
}

#define FUZZ_CHECK(Condition) \
  do {                        \
    if (!(Condition)) ::fuzz::Fail(__FILE__, __LINE__, #Condition); \
  } while (0)

// Takes the input apart front to back; past its end every read gives zeros.
class Input {
 public:
  Input(const uint8_t* Data, size_t Size) : Data(Data), Size(Size) {}
  size_t Left() const { return Size - At; }
  bool Empty() const { return At >= Size; }
  uint8_t Byte() { return At < Size ? Data[At++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  uint32_t U32() { return static_cast<uint32_t>(U16()) | static_cast<uint32_t>(U16()) << 16; }
  // Up to Count bytes (fewer at the end).
  Bytes Take(size_t Count) {
    size_t N = Count < Left() ? Count : Left();
    Bytes Out(Data + At, Data + At + N);
    At += N;
    return Out;
  }
  Bytes Rest() { return Take(Left()); }

 private:
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;
};

struct Registration {
  Registration(const char* Name, TargetFunction Target);
  Registration(const char* Name, SeedFunction Seeds);
};

}  // namespace fuzz

#define ZVM_FUZZ_CONCAT2(A, B) A##B
#define ZVM_FUZZ_CONCAT(A, B) ZVM_FUZZ_CONCAT2(A, B)

#ifdef ZVM_FUZZ_LIBFUZZER
#define ZVM_FUZZ_TARGET(Name)                                                        \
  static void ZVM_FUZZ_CONCAT(FuzzTarget_, Name)(const uint8_t* Data, size_t Size);  \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {          \
    ZVM_FUZZ_CONCAT(FuzzTarget_, Name)(Data, Size);                                  \
    return 0;                                                                        \
  }                                                                                  \
  static void ZVM_FUZZ_CONCAT(FuzzTarget_, Name)(const uint8_t* Data, size_t Size)
#define ZVM_FUZZ_SEEDS(Name) [[maybe_unused]] static std::vector<fuzz::Bytes> ZVM_FUZZ_CONCAT(FuzzSeeds_, Name)()
#else
#define ZVM_FUZZ_TARGET(Name)                                                                      \
  static void ZVM_FUZZ_CONCAT(FuzzTarget_, Name)(const uint8_t* Data, size_t Size);                \
  static const fuzz::Registration ZVM_FUZZ_CONCAT(FuzzTargetRegistration_, Name){#Name,           \
                                                                                 &ZVM_FUZZ_CONCAT(FuzzTarget_, Name)}; \
  static void ZVM_FUZZ_CONCAT(FuzzTarget_, Name)(const uint8_t* Data, size_t Size)
#define ZVM_FUZZ_SEEDS(Name)                                                                 \
  static std::vector<fuzz::Bytes> ZVM_FUZZ_CONCAT(FuzzSeeds_, Name)();                       \
  static const fuzz::Registration ZVM_FUZZ_CONCAT(FuzzSeedRegistration_, Name){#Name,       \
                                                                               &ZVM_FUZZ_CONCAT(FuzzSeeds_, Name)}; \
  static std::vector<fuzz::Bytes> ZVM_FUZZ_CONCAT(FuzzSeeds_, Name)()
#endif
