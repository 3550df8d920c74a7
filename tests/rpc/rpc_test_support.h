// A peer of the remote procedure server for the tests, written from the wire
// description alone: COBS framing, CRC-16/X-25 and the CBOR diagnostic of
// the replies, over the glue opened on serial port 1 of the fake host.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/layer_hooks.h"
#include "fakehost/fake_host.h"
#include "kernel/wait_objects.h"
#include "platform/components.h"
#include "rpc/cbor_diagnostic.h"
#include "rpc/rpc_glue.h"
#include "rpc/rpc_server.h"
#include "values/operator_codes.h"

namespace rpctest {

// "83 01 0C" -> the bytes.
inline Bytes Hex(const std::string& Text) {
  Bytes Out;
  std::string Digits;
  for (char C : Text) {
    if (C == ' ') continue;
    Digits += C;
    if (Digits.size() == 2) {
      Out.push_back(static_cast<uint8_t>(std::stoul(Digits, nullptr, 16)));
      Digits.clear();
    }
  }
  return Out;
}

// CRC-16/X-25, bit by bit.
inline uint16_t Crc(const Bytes& Data) {
  uint16_t R = 0xFFFF;
  for (uint8_t Byte : Data) {
    R ^= Byte;
    for (int i = 0; i < 8; ++i) R = (R & 1) ? static_cast<uint16_t>((R >> 1) ^ 0x8408) : static_cast<uint16_t>(R >> 1);
  }
  return static_cast<uint16_t>(~R);
}

inline Bytes CobsEncode(const Bytes& Data) {
  Bytes Out;
  Bytes Block;
  bool Open = false;
  for (uint8_t Byte : Data) {
    if (Byte == 0) {
      Out.push_back(static_cast<uint8_t>(Block.size() + 1));
      Out.insert(Out.end(), Block.begin(), Block.end());
      Block.clear();
      Open = true;
      continue;
    }
    Block.push_back(Byte);
    Open = true;
    if (Block.size() == 254) {
      Out.push_back(0xFF);
      Out.insert(Out.end(), Block.begin(), Block.end());
      Block.clear();
      Open = false;
    }
  }
  if (Open) {
    Out.push_back(static_cast<uint8_t>(Block.size() + 1));
    Out.insert(Out.end(), Block.begin(), Block.end());
  }
  return Out;
}

// The payload of a frame body, or false for a cut block.
inline bool CobsDecode(const Bytes& Body, Bytes* Out) {
  Out->clear();
  size_t i = 0;
  bool Fresh = true;
  while (i < Body.size()) {
    uint8_t Code = Body[i];
    if (Code == 0 || i + Code > Body.size()) return false;
    if (!Fresh) Out->push_back(0);
    Out->insert(Out->end(), Body.begin() + static_cast<long>(i) + 1, Body.begin() + static_cast<long>(i) + Code);
    Fresh = Code == 0xFF;
    i += Code;
  }
  return true;
}

// 0x00, COBS (CBOR, CRC low, CRC high), 0x00; with Swapped the CRC's bytes
// in the wrong order.
inline Bytes Frame(const Bytes& Cbor, bool Swapped = false) {
  Bytes Payload = Cbor;
  uint16_t C = Crc(Cbor);
  uint8_t Low = static_cast<uint8_t>(C & 0xFF), High = static_cast<uint8_t>(C >> 8);
  Payload.push_back(Swapped ? High : Low);
  Payload.push_back(Swapped ? Low : High);
  Bytes Out{0};
  Bytes Body = CobsEncode(Payload);
  Out.insert(Out.end(), Body.begin(), Body.end());
  Out.push_back(0);
  return Out;
}

// The frames of a byte stream as diagnostic notation: a reply's CBOR when
// its CRC holds, "bad frame" otherwise; empty frames are skipped.
inline std::vector<std::string> Frames(const Bytes& Wire, bool WithCrc = true) {
  std::vector<std::string> Out;
  Bytes Body;
  for (uint8_t Byte : Wire) {
    if (Byte != 0) {
      Body.push_back(Byte);
      continue;
    }
    if (Body.empty()) continue;
    Bytes Payload;
    bool Whole = CobsDecode(Body, &Payload);
    Body.clear();
    if (!WithCrc) {
      Out.push_back(Whole ? Diag(Payload) : "bad frame");
      continue;
    }
    if (!Whole || Payload.size() < 2) {
      Out.push_back("bad frame");
      continue;
    }
    Bytes Cbor(Payload.begin(), Payload.end() - 2);
    uint16_t Sent = static_cast<uint16_t>(Payload[Payload.size() - 2] | Payload[Payload.size() - 1] << 8);
    Out.push_back(Sent == Crc(Cbor) ? Diag(Cbor) : "bad frame");
  }
  return Out;
}

constexpr int32_t PeerUart = 1;

class RpcFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    App_InstallHooks();
    for (int i = 0; i < 2; ++i) TxRings[i] = Zvm_RingBuffer_Create(TxMemory[i], sizeof TxMemory[i]);
    const int32_t Rates[2] = {9600, 9600};
    ASSERT_EQ(Uart_Initialize(2, Rates, TxRings), 0);
  }
  void TearDown() override {
    EXPECT_EQ(Zvm_Error_GetUsedMask(), 0u) << "error objects left behind";
    fakehost::ResetAll();
  }

  void Open(uint32_t Allowed = RPC_ALLOW_ALL) {
    ZorvoVossaRpc_App_Configure(PeerUart, Allowed);
    Zvm_Error Result = ZorvoVossaRpc_App_Init();
    ASSERT_GE(Result, 0);
    State = ZorvoVossaRpc_App_GetInstance();
    TakeSent();
  }

  // The bytes the server sent since the last call.
  Bytes TakeSent() {
    Bytes All = fakehost::components::UartSent(PeerUart);
    Bytes New(All.begin() + static_cast<long>(Seen), All.end());
    Seen = All.size();
    return New;
  }

  void Feed(const Bytes& Wire) {
    for (uint8_t Byte : Wire) ZorvoVossaRpc_App_OnUartByte(PeerUart, Byte);
  }

  // Drains like the application: a failed frame's error is freed and the
  // drain goes on. The root codes of the failures, in order.
  std::vector<Zvm_Error> Serve() {
    std::vector<Zvm_Error> Codes;
    for (int i = 0; i < 1000; ++i) {
      Zvm_Error Result = ZorvoVossaRpc_App_ProcessRx();
      if (Result >= 0) break;
      Codes.push_back(Zvm_Error_GetRootCause(Result));
      Zvm_Error_Free(&Result);
    }
    return Codes;
  }

  // Feeds the bytes as a line brings them, draining between pieces; the
  // root codes of the failed frames.
  std::vector<Zvm_Error> FeedAndServe(const Bytes& Wire) {
    std::vector<Zvm_Error> Codes;
    for (size_t At = 0; At < Wire.size(); At += 256) {
      Feed(Bytes(Wire.begin() + static_cast<long>(At), Wire.begin() + static_cast<long>(std::min(Wire.size(), At + 256))));
      for (Zvm_Error Code : Serve()) Codes.push_back(Code);
    }
    return Codes;
  }

  // The replies to a request of these CBOR bytes.
  std::vector<std::string> Ask(const Bytes& Cbor) {
    Feed(Frame(Cbor));
    Serve();
    return Frames(TakeSent());
  }
  // The last reply, or "none".
  std::string Call(const Bytes& Cbor) {
    std::vector<std::string> Replies = Ask(Cbor);
    return Replies.empty() ? "none" : Replies.back();
  }

  // The operator code of a user level, entered by the peer.
  void EnterLevel(int32_t Level) {
    ZorvoVossaRpc_App_EnterOperatorCode(State, static_cast<uint16_t>(OperatorCode_Get(Level, 1)));
  }

  ZorvoVossaRpc_State* State = nullptr;
  alignas(4) uint8_t TxMemory[2][144]{};
  Zvm_RingBuffer* TxRings[2]{};
  size_t Seen = 0;
};

}  // namespace rpctest
