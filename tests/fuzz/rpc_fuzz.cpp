// The remote procedure server's frame path on a fake host: bytes from the
// peer through COBS, the CRC, the request's CBOR and the dispatch to every
// method. Whatever arrives, each reply is a whole frame whose CRC holds and
// whose CBOR is one complete item, no error object is left behind, and a
// setting the methods change (values, keys, menu actions) stays in its range.
#include "fakehost/fake_host.h"
#include "fuzz/controller_checks.h"
#include "kernel/wait_objects.h"
#include "platform/components.h"
#include "rpc/rpc_glue.h"
#include "rpc/rpc_server.h"
#include "values/operator_codes.h"

namespace {

constexpr int32_t PeerUart = 1;

// The peer's side, written from the wire description: CRC-16/X-25 bit by
// bit, COBS with a block per 254 bytes.
uint16_t Crc(const fuzz::Bytes& Data) {
  uint16_t R = 0xFFFF;
  for (uint8_t Byte : Data) {
    R ^= Byte;
    for (int i = 0; i < 8; ++i) R = (R & 1) ? static_cast<uint16_t>((R >> 1) ^ 0x8408) : static_cast<uint16_t>(R >> 1);
  }
  return static_cast<uint16_t>(~R);
}

void AppendFrame(fuzz::Bytes& Wire, fuzz::Bytes Payload) {
  uint16_t C = Crc(Payload);
  Payload.push_back(static_cast<uint8_t>(C));
  Payload.push_back(static_cast<uint8_t>(C >> 8));
  Wire.push_back(0);
  fuzz::Bytes Block;
  auto Flush = [&](uint8_t Code) {
    Wire.push_back(Code);
    Wire.insert(Wire.end(), Block.begin(), Block.end());
    Block.clear();
  };
  for (uint8_t Byte : Payload) {
    if (Byte == 0) {
      Flush(static_cast<uint8_t>(Block.size() + 1));
      continue;
    }
    Block.push_back(Byte);
    if (Block.size() == 254) Flush(0xFF);
  }
  Flush(static_cast<uint8_t>(Block.size() + 1));
  Wire.push_back(0);
}

// Each reply frame: COBS whole, CRC right, one CBOR item.
void CheckReplies(const fuzz::Bytes& Wire) {
  fuzz::Bytes Body;
  for (uint8_t Byte : Wire) {
    if (Byte != 0) {
      Body.push_back(Byte);
      continue;
    }
    if (Body.empty()) continue;
    fuzz::Bytes Payload;
    size_t i = 0;
    bool Fresh = true;
    while (i < Body.size()) {
      uint8_t Code = Body[i];
      FUZZ_CHECK(i + Code <= Body.size());
      if (!Fresh) Payload.push_back(0);
      Payload.insert(Payload.end(), Body.begin() + static_cast<long>(i) + 1, Body.begin() + static_cast<long>(i + Code));
      Fresh = Code == 0xFF;
      i += Code;
    }
    Body.clear();
    FUZZ_CHECK(Payload.size() >= 3);
    fuzz::Bytes Cbor(Payload.begin(), Payload.end() - 2);
    FUZZ_CHECK((Payload[Payload.size() - 2] | Payload[Payload.size() - 1] << 8) == Crc(Cbor));
    Zvm_CborBuffer Reader;
    Zvm_Cbor_InitReader(&Reader, Cbor.data(), static_cast<uint32_t>(Cbor.size()));
    FUZZ_CHECK(Zvm_Cbor_Skip(&Reader) == ZVM_OK && Reader.ReadIndex == Cbor.size());
  }
  FUZZ_CHECK(Body.empty());
}

alignas(4) uint8_t TxMemory[2][144];

}  // namespace

// Byte 0 bit 0: the rest is requests, each a length byte and that many CBOR
// bytes, framed with their CRC here; clear: the rest is the line's bytes.
// Bit 1: the peer may transmit on the serial ports.
ZVM_FUZZ_TARGET(rpc) {
  fuzz::StartController();
  Zvm_RingBuffer* Rings[2];
  for (int i = 0; i < 2; ++i) Rings[i] = Zvm_RingBuffer_Create(TxMemory[i], sizeof TxMemory[i]);
  const int32_t Rates[2] = {9600, 9600};
  FUZZ_CHECK(Uart_Initialize(2, Rates, Rings) == 0);
  fuzz::Input In(Data, Size);
  const uint8_t Flags = In.Byte();
  // What the host may allow a peer, without the reset and the update, which
  // end or replace the controller. A peer allowed the serial ports may write
  // raw bytes into its own line, between the replies: its replies are then
  // not checked as frames.
  const bool MayTransmit = (Flags & 2) != 0;
  ZorvoVossaRpc_App_Configure(PeerUart,
                              RPC_ALLOW_VALUES | RPC_ALLOW_STORAGE | (MayTransmit ? static_cast<uint32_t>(RPC_ALLOW_UART) : 0u));
  FUZZ_CHECK(ZorvoVossaRpc_App_Init() >= 0);
  const fuzz::Bytes Before = fuzz::SettingsBlock1();
  size_t Seen = fakehost::components::UartSent(PeerUart).size();

  fuzz::Bytes Wire;
  if (Flags & 1) {
    while (!In.Empty()) AppendFrame(Wire, In.Take(In.Byte()));
  } else {
    Wire = In.Rest();
  }
  for (size_t At = 0; At < Wire.size(); At += 200) {
    for (size_t i = At; i < std::min(Wire.size(), At + 200); ++i) ZorvoVossaRpc_App_OnUartByte(PeerUart, Wire[i]);
    for (int n = 0; n < 1000; ++n) {
      Zvm_Error Result = ZorvoVossaRpc_App_ProcessRx();
      if (Result >= 0) break;
      Zvm_Error_Free(&Result);
    }
  }
  FUZZ_CHECK(Zvm_Error_GetUsedMask() == 0u);
  fuzz::Bytes Sent = fakehost::components::UartSent(PeerUart);
  if (!MayTransmit) CheckReplies(fuzz::Bytes(Sent.begin() + static_cast<long>(Seen), Sent.end()));

  fuzz::CheckChangedSettingsInRange(Before);
}

ZVM_FUZZ_SEEDS(rpc) {
  // Requests [1, method, [parameters]]: the operator code of level 3 first,
  // then a read, a value set, a key, the menu, events, the version.
  auto Request = [](fuzz::Bytes& Out, uint8_t Method, fuzz::Bytes Parameters, uint8_t Count) {
    fuzz::Bytes R{0x83, 0x01, Method, static_cast<uint8_t>(0x80 + Count)};
    R.insert(R.end(), Parameters.begin(), Parameters.end());
    Out.push_back(static_cast<uint8_t>(R.size()));
    Out.insert(Out.end(), R.begin(), R.end());
  };
  fakehost::ResetAll();
  auto Code = static_cast<uint16_t>(OperatorCode_Get(3, 1));
  fuzz::Bytes Requests{1};
  Request(Requests, 5, {0x19, static_cast<uint8_t>(Code >> 8), static_cast<uint8_t>(Code)}, 1);
  Request(Requests, 12, {0x18, 70}, 1);
  Request(Requests, 8, {0x18, 70, 0x03}, 2);
  Request(Requests, 3, {0x01}, 1);
  Request(Requests, 2, {}, 0);
  Request(Requests, 10, {}, 0);
  Request(Requests, 18, {}, 0);
  Request(Requests, 17, {}, 0);
  Request(Requests, 13, {}, 0);
  // A peer allowed the serial ports sends on the other port.
  fuzz::Bytes Transmit{3};
  Request(Transmit, 5, {0x19, static_cast<uint8_t>(Code >> 8), static_cast<uint8_t>(Code)}, 1);
  Request(Transmit, 19, {0x00, 0x43, 'a', 'b', 'c'}, 2);
  fuzz::Bytes Raw{0};
  AppendFrame(Raw, {0x83, 0x01, 0x11, 0x80});
  Raw.insert(Raw.end(), {0x05, 0x05, 0x00, 0x00, 0x03, 0x11, 0x22, 0x00});
  return {Requests, Transmit, Raw};
}
