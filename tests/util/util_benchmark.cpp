// Throughput of CRC-32, CRC-16 and the CBOR coder on settings-sized data,
// with zlib's crc32 on the same bytes for comparison. Each benchmark reports
// MB per second (10^6 bytes) as the counter "MB=.../s".
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "util/cbor.h"
#include "util/crc.h"

namespace {

// One settings buffer (512 bytes) and all persisted settings blocks
// (15,184 + 2,440 bytes).
constexpr int64_t SettingsBuffer = 512;
constexpr int64_t SettingsBlocks = 15184 + 2440;
// Keyed values in the whole settings map.
constexpr int64_t StoredValues = 11181;

std::vector<uint8_t> RandomBytes(size_t Size) {
  std::mt19937 Random(1);
  std::vector<uint8_t> Data(Size);
  for (uint8_t& Byte : Data) Byte = static_cast<uint8_t>(Random());
  return Data;
}

void ReportRate(benchmark::State& State, int64_t Bytes) {
  State.SetBytesProcessed(State.iterations() * Bytes);
  State.counters["MB"] =
      benchmark::Counter(static_cast<double>(State.iterations()) * static_cast<double>(Bytes) / 1e6,
                         benchmark::Counter::kIsRate);
}

void Crc32(benchmark::State& State) {
  std::vector<uint8_t> Data = RandomBytes(static_cast<size_t>(State.range(0)));
  for (auto _ : State) benchmark::DoNotOptimize(Zvm_Crc32_Calculate(Data.data(), static_cast<int32_t>(Data.size())));
  ReportRate(State, State.range(0));
}

void ZlibCrc32(benchmark::State& State) {
  std::vector<uint8_t> Data = RandomBytes(static_cast<size_t>(State.range(0)));
  for (auto _ : State) benchmark::DoNotOptimize(crc32(0L, Data.data(), static_cast<uInt>(Data.size())));
  ReportRate(State, State.range(0));
}

void Crc16(benchmark::State& State) {
  std::vector<uint8_t> Data = RandomBytes(static_cast<size_t>(State.range(0)));
  for (auto _ : State) benchmark::DoNotOptimize(Zvm_Crc16_Calculate(Data.data(), static_cast<int32_t>(Data.size())));
  ReportRate(State, State.range(0));
}

// A settings-like map: 31-bit storage keys with small signed values.
struct Setting {
  uint32_t Key;
  int32_t Value;
};

std::vector<Setting> Settings(int64_t Count) {
  std::mt19937 Random(2);
  std::vector<Setting> Out(static_cast<size_t>(Count));
  for (Setting& S : Out) S = {static_cast<uint32_t>(Random() & 0x7FFFFFFF), static_cast<int32_t>(Random() % 2001) - 1000};
  return Out;
}

// Encodes as many settings as fit Capacity; returns the bytes written.
uint32_t Encode(const std::vector<Setting>& Values, uint8_t* Out, uint32_t Capacity, size_t Count) {
  Zvm_CborBuffer Writer;
  Zvm_Cbor_InitBuffer(&Writer, Out, Capacity);
  Zvm_Cbor_WriteMapHead(&Writer, static_cast<uint32_t>(Count));
  for (size_t i = 0; i < Count; ++i) {
    Zvm_Cbor_WriteUInt(&Writer, Values[i].Key);
    Zvm_Cbor_WriteInt(&Writer, Values[i].Value);
  }
  return Writer.WriteIndex;
}

// How many settings fill a buffer of Size bytes (the whole list when it is
// large enough).
size_t FittingCount(const std::vector<Setting>& Values, int64_t Size) {
  std::vector<uint8_t> Scratch(Values.size() * 16);
  size_t Count = Values.size();
  while (Count > 0 && Encode(Values, Scratch.data(), static_cast<uint32_t>(Scratch.size()), Count) > Size) --Count;
  return Count;
}

void CborEncode(benchmark::State& State) {
  std::vector<Setting> Values = Settings(StoredValues);
  size_t Count = State.range(0) == 0 ? Values.size() : FittingCount(Values, State.range(0));
  std::vector<uint8_t> Out(Values.size() * 16);
  uint32_t Bytes = 0;
  for (auto _ : State) {
    Bytes = Encode(Values, Out.data(), static_cast<uint32_t>(Out.size()), Count);
    benchmark::DoNotOptimize(Out.data());
  }
  State.counters["pairs"] = static_cast<double>(Count);
  ReportRate(State, Bytes);
}

void CborDecode(benchmark::State& State) {
  std::vector<Setting> Values = Settings(StoredValues);
  size_t Count = State.range(0) == 0 ? Values.size() : FittingCount(Values, State.range(0));
  std::vector<uint8_t> Data(Values.size() * 16);
  uint32_t Bytes = Encode(Values, Data.data(), static_cast<uint32_t>(Data.size()), Count);
  for (auto _ : State) {
    Zvm_CborBuffer Reader;
    Zvm_Cbor_InitReader(&Reader, Data.data(), Bytes);
    int32_t Pairs = 0;
    Zvm_Cbor_ReadMapHead(&Reader, &Pairs);
    for (int32_t i = 0; i < Pairs; ++i) {
      uint64_t Key;
      int64_t Value;
      Zvm_Cbor_ReadUInt(&Reader, &Key);
      Zvm_Cbor_ReadInt(&Reader, &Value);
      benchmark::DoNotOptimize(Value);
    }
  }
  State.counters["pairs"] = static_cast<double>(Count);
  ReportRate(State, Bytes);
}

}  // namespace

BENCHMARK(Crc32)->Arg(SettingsBuffer)->Arg(SettingsBlocks);
BENCHMARK(ZlibCrc32)->Arg(SettingsBuffer)->Arg(SettingsBlocks);
BENCHMARK(Crc16)->Arg(SettingsBuffer)->Arg(SettingsBlocks);
// Argument: the buffer size to fill, 0 for the map of all stored values.
BENCHMARK(CborEncode)->Arg(SettingsBuffer)->Arg(0);
BENCHMARK(CborDecode)->Arg(SettingsBuffer)->Arg(0);

BENCHMARK_MAIN();
