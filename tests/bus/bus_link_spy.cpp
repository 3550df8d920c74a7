/*
 * Turns what the packet layer does into data a test can compare: received headers, frames and
 * packets become lines in Calls, transmitted bytes collect in Sent. Ops connects the callbacks to
 * these vectors, and the builders of expected text share their formatting with the callbacks, so
 * both sides spell a value alike. All of it is global state that outlives a test, so old entries
 * must be cleared before a new comparison.
 */
#include "bus/bus_link_spy.h"

#include <cstdio>

namespace bustest {

std::vector<std::string> Calls;
std::vector<uint8_t> Sent;
int Inits = 0;

// Buffer holds two digits and the terminator, so {0x0a, 0xff} becomes "0aff".
std::string Hex(const uint8_t* Data, size_t Count) {
  if (Data == nullptr) return "-";
  std::string Text;
  char Buffer[3];
  for (size_t i = 0; i < Count; ++i) {
    std::snprintf(Buffer, sizeof Buffer, "%02x", Data[i]);
    Text += Buffer;
  }
  return Text;
}

namespace {

// The numeric part is bounded and fits Buffer; Data is appended outside it and may have any
// length.
std::string Format(int Version, unsigned Destination, unsigned Source, unsigned Command, int N, int Index,
                   const std::string& Data) {
  char Buffer[96];
  std::snprintf(Buffer, sizeof Buffer, "%02x %04x %04x %x %d %d ", Version, Destination & 0xFFFF, Source & 0xFFFF,
                Command & 0xFFFF, N, Index);
  return Buffer + Data;
}

int32_t OnInit() {
  ++Inits;
  return 0;
}

// A header arrives with null Data, which Hex turns into "-", as in Header10. N is signed, so a
// count of 0x80 would print as -128.
int32_t On10(int16_t D, int16_t S, int16_t C, int8_t N, int32_t Index, const uint8_t* Data) {
  Calls.push_back(Format(0x10, static_cast<uint16_t>(D), static_cast<uint16_t>(S), static_cast<uint16_t>(C), N,
                         Index, Hex(Data, 4)));
  return 0;
}

int32_t On20(int16_t D, int16_t S, int16_t C, uint16_t Id, uint32_t Value) {
  Calls.push_back(Packet20(static_cast<uint16_t>(D), static_cast<uint16_t>(S), static_cast<uint16_t>(C), Id, Value));
  return 0;
}

int32_t On30(int16_t D, int16_t S, uint8_t C, uint8_t N, int32_t Index, const uint8_t* Data) {
  Calls.push_back(Format(0x30, static_cast<uint16_t>(D), static_cast<uint16_t>(S), C, N, Index, Hex(Data, 7)));
  return 0;
}

int32_t OnSend(uint8_t Byte) {
  Sent.push_back(Byte);
  return 0;
}

}  // namespace

const BusLinkOps Ops = {OnInit, On10, On20, On30, OnSend};

void Clear() {
  Calls.clear();
  Sent.clear();
  Inits = 0;
}

BusLink NewLink() {
  BusLink Link{};
  BusProto_Reset(&Ops, &Link);
  return Link;
}

void Feed(BusLink& Link, const std::vector<uint8_t>& Bytes) {
  for (uint8_t Byte : Bytes) BusProto_ReceiveByte(&Ops, &Link, Byte);
}

std::string Header10(uint16_t D, uint16_t S, uint16_t C, int N) { return Format(0x10, D, S, C, N, -1, "-"); }

// Reads four bytes whatever the size of Data, so the vector must hold at least four.
std::string Frame10(uint16_t D, uint16_t S, uint16_t C, int N, int Index, const std::vector<uint8_t>& Data) {
  return Format(0x10, D, S, C, N, Index, Hex(Data.data(), 4));
}

std::string Packet20(uint16_t D, uint16_t S, uint16_t C, uint16_t Id, uint32_t Value) {
  char Buffer[64];
  std::snprintf(Buffer, sizeof Buffer, "20 %04x %04x %x %04x %08x", D, S, C, Id, Value);
  return Buffer;
}

std::string Header30(uint16_t D, uint16_t S, int C, int N) { return Format(0x30, D, S, C, N, -1, "-"); }

// As Frame10, but Data must hold at least seven bytes.
std::string Frame30(uint16_t D, uint16_t S, int C, int N, int Index, const std::vector<uint8_t>& Data) {
  return Format(0x30, D, S, C, N, Index, Hex(Data.data(), 7));
}

}  // namespace bustest
