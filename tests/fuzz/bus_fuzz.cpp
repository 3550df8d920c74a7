// The device bus: the packet layer's receiver over any byte stream, every
// unit it delivers checked against the bytes it came from; and the bus task
// with its command handler on a started controller, fed with packets
// addressed to it, whose answers must be whole packets to the asker and
// whose writes keep every value inside its type and range.
#include "bus/bus.h"
#include "bus/bus_proto.h"
#include "bus/bus_task.h"
#include "fakehost/fake_host.h"
#include "fuzz/controller_checks.h"
#include "platform/platform.h"

namespace {

// ---- The receiver.

fuzz::Bytes Stream;   // bytes received so far
fuzz::Bytes Encoded;  // what the sender side of a check produced
struct Packet {
  int Version = 0;    // 0: none open
  int16_t D = 0, S = 0, C = 0;
  int Count = 0, Next = 0;
} Open;

int32_t Capture(uint8_t Byte) {
  Encoded.push_back(Byte);
  return 0;
}
const BusLinkOps SenderOps{nullptr, nullptr, nullptr, nullptr, &Capture};

// The unit that a transmitter sends in either check mode is the tail of the
// received stream. A sender may set septet bits that no data byte uses (the
// check covers them, the receiver ignores them): those bits and, with them,
// the check byte are compared only when the tail is canonical.
template <typename Send>
void ExpectTail(Send S, int SeptetIndex = -1, uint8_t Used = 0x7F) {
  for (uint8_t Mode : {BUS_MODE_SUM7, BUS_MODE_CRC7}) {
    BusLink Link{};
    BusProto_SetChecksumMode(&Link, Mode);
    Encoded.clear();
    S(&Link);
    if (Encoded.size() > Stream.size()) continue;
    fuzz::Bytes Tail(Stream.end() - static_cast<long>(Encoded.size()), Stream.end());
    if (Tail == Encoded) return;
    if (SeptetIndex >= 0 && (Tail[SeptetIndex] & ~Used) != 0) {
      Tail[SeptetIndex] &= Used;
      if (std::equal(Encoded.begin(), Encoded.end() - 1, Tail.begin())) return;
    }
  }
  FUZZ_CHECK(!"a delivered unit differs from the bytes received");
}

int32_t On10(int16_t D, int16_t S, int16_t C, int8_t N, int32_t Index, const uint8_t* Data) {
  if (Index < 0) {
    FUZZ_CHECK(Data == nullptr && N >= 0);
    ExpectTail([&](BusLink* L) {
      BusProto_SendHeader10(&SenderOps, L, static_cast<uint16_t>(D), static_cast<uint16_t>(S),
                            static_cast<uint16_t>(C), static_cast<uint8_t>(N));
    });
    Open = {0x10, D, S, C, N, 0};
    return 0;
  }
  FUZZ_CHECK(Open.Version == 0x10 && Open.D == D && Open.S == S && Open.C == C && Open.Count == N);
  FUZZ_CHECK(Index == Open.Next && Index < N && Data != nullptr);
  ++Open.Next;
  ExpectTail([&](BusLink* L) { BusProto_SendFrame10(&SenderOps, L, Data[0], Data[1], Data[2], Data[3]); }, 4,
             0x0F);
  return 0;
}

int32_t On20(int16_t D, int16_t S, int16_t C, uint16_t Id, uint32_t Value) {
  ExpectTail([&](BusLink* L) {
    BusProto_SendPacket20(&SenderOps, L, static_cast<uint16_t>(D), static_cast<uint16_t>(S), static_cast<uint16_t>(C),
                          Id, Value);
  }, 14, 0x3F);
  Open = {};
  return 0;
}

int32_t On30(int16_t D, int16_t S, uint8_t C, uint8_t N, int32_t Index, const uint8_t* Data) {
  if (Index < 0) {
    FUZZ_CHECK(Data == nullptr && C < 32 && N < 4);
    ExpectTail([&](BusLink* L) {
      BusProto_SendHeader30(&SenderOps, L, static_cast<uint16_t>(D), static_cast<uint16_t>(S), C, N);
    });
    Open = {0x30, D, S, C, N, 0};
    return 0;
  }
  FUZZ_CHECK(Open.Version == 0x30 && Open.D == D && Open.S == S && Open.C == C && Open.Count == N);
  FUZZ_CHECK(Index == Open.Next && Index < N && Data != nullptr);
  ++Open.Next;
  ExpectTail([&](BusLink* L) {
    BusProto_SendFrame30(&SenderOps, L, Data[0], Data[1], Data[2], Data[3], Data[4], Data[5], Data[6]);
  });
  return 0;
}

int32_t Ignore(uint8_t) { return 0; }
int32_t NoInit() { return 0; }
const BusLinkOps ReceiverOps{&NoInit, &On10, &On20, &On30, &Ignore};

void CheckReceiver(const fuzz::Bytes& Wire) {
  BusLink Link{};
  BusProto_Reset(&ReceiverOps, &Link);
  Stream.clear();
  Open = {};
  for (uint8_t Byte : Wire) {
    // A sync byte starts a new packet: frames after it belong to no header
    // seen before.
    if (Byte == BUS_SYNC) Open = {};
    Stream.push_back(Byte);
    BusProto_ReceiveByte(&ReceiverOps, &Link, Byte);
    FUZZ_CHECK(Link.ByteCount >= -1 && Link.ByteCount <= BUS_LINK_BUFFER_SIZE);
  }
}

// ---- The command handler on a started controller.

constexpr uint16_t Own = 0x3511;

// Packets built from the input by the transmitters (so their checks hold)
// when Build is set; the raw bytes otherwise.
fuzz::Bytes Packets(fuzz::Input& In, bool Build) {
  if (!Build) return In.Rest();
  fuzz::Bytes Wire;
  Encoded.clear();
  while (!In.Empty()) {
    BusLink L{};
    BusProto_SetChecksumMode(&L, In.Byte() & 1);
    uint8_t Kind = In.Byte();
    uint16_t Source = In.U16() & 0x7F7F;
    uint16_t Destination = (Kind & 0x80) ? (In.U16() & 0x7F7F) : Own;
    switch (Kind % 3) {
      case 0: {
        // Parameter commands; their high byte from the ones there are.
        static const uint8_t Commands[] = {0x02, 0x03, 0x04, 0x06, 0x07, 0x08, 0x10, 0x11,
                                           0x13, 0x14, 0x15, 0x17, 0x01, 0x00};
        uint8_t Low = In.Byte();
        auto Command = static_cast<uint16_t>(Commands[In.Byte() % sizeof Commands] << 8 | Low);
        uint16_t Id = In.U16();
        uint32_t Value = In.U32();
        BusProto_SendPacket20(&SenderOps, &L, Destination, Source, Command & 0x7F7F, Id, Value);
        break;
      }
      case 1: {
        uint8_t N = In.Byte() % 8;
        uint16_t Command = In.U16() & 0x7F7F;
        BusProto_SendHeader10(&SenderOps, &L, Destination, Source, Command, N);
        for (uint8_t i = 0; i < N && !In.Empty(); ++i) {
          BusProto_SendFrame10(&SenderOps, &L, In.Byte(), In.Byte(), In.Byte(), In.Byte());
        }
        break;
      }
      default: {
        uint8_t Command = In.Byte();
        uint8_t N = Command >> 5 & 3;
        BusProto_SendHeader30(&SenderOps, &L, Destination, Source, Command & 0x1F, N);
        for (uint8_t i = 0; i < N && !In.Empty(); ++i) {
          BusProto_SendFrame30(&SenderOps, &L, In.Byte(), In.Byte(), In.Byte(), In.Byte(), In.Byte(), In.Byte(),
                               In.Byte());
        }
        break;
      }
    }
  }
  Wire.swap(Encoded);
  return Wire;
}

// What the controller sent decodes into whole units; the 0x20 answers that
// it sent are its own.
std::vector<std::pair<uint16_t, uint16_t>> Answers;  // (destination, source)
int32_t Answer20(int16_t D, int16_t S, int16_t, uint16_t, uint32_t) {
  Answers.emplace_back(static_cast<uint16_t>(D), static_cast<uint16_t>(S));
  return 0;
}
int32_t Any10(int16_t, int16_t, int16_t, int8_t, int32_t, const uint8_t*) { return 0; }
int32_t Any30(int16_t, int16_t, uint8_t, uint8_t, int32_t, const uint8_t*) { return 0; }
const BusLinkOps AnswerOps{&NoInit, &Any10, &Answer20, &Any30, &Ignore};

void CheckSent(int32_t Port) {
  fuzz::Bytes Sent = fakehost::components::UartSent(Port);
  BusLink Link{};
  BusProto_Reset(&AnswerOps, &Link);
  Answers.clear();
  for (uint8_t Byte : Sent) BusProto_ReceiveByte(&AnswerOps, &Link, Byte);
  // Nothing is left half sent: the receiver ends between units.
  FUZZ_CHECK(Link.ByteCount == -1 || Link.ByteCount == 0);
  for (const auto& [D, S] : Answers) FUZZ_CHECK(S == Own || D == 0);
}

void CheckController(fuzz::Input& In, uint8_t Flags) {
  // A fresh controller for each input.
  fuzz::StartController();
  FUZZ_CHECK(Platform_Initialize(1) == 0);
  FUZZ_CHECK(Bus_Initialisiere() == 0);
  const fuzz::Bytes Before = fuzz::SettingsBlock1();
  int32_t Port = (Flags >> 2) & 1;
  fuzz::Bytes Wire = Packets(In, Flags & 2);
  // In pieces as the serial thread hands them over, a task pass after each.
  size_t At = 0;
  while (At < Wire.size()) {
    size_t N = std::min<size_t>(Wire.size() - At, 40);
    for (size_t i = 0; i < N; ++i) Bus_EmpfangeByte(Port, Wire[At + i]);
    uint32_t WakeUp = 100000;
    Bus_Task(&WakeUp);
    At += N;
  }
  for (int i = 0; i < 4; ++i) {
    uint32_t WakeUp = 100000;
    Bus_Task(&WakeUp);
  }
  CheckSent(0);
  CheckSent(1);
  fuzz::CheckChangedSettingsInRange(Before);
}

}  // namespace

// Byte 0: bit 0 the receiver alone (set) or the controller; bit 1 packets
// built with valid checks; bit 2 UART 1 instead of 0.
ZVM_FUZZ_TARGET(bus) {
  fuzz::Input In(Data, Size);
  uint8_t Flags = In.Byte();
  if (Flags & 1) {
    CheckReceiver(Packets(In, Flags & 2));
  } else {
    CheckController(In, Flags);
  }
}

ZVM_FUZZ_SEEDS(bus) {
  auto Le16 = [](fuzz::Bytes& B, uint16_t V) {
    B.push_back(static_cast<uint8_t>(V));
    B.push_back(static_cast<uint8_t>(V >> 8));
  };
  auto Le32 = [&](fuzz::Bytes& B, uint32_t V) {
    Le16(B, static_cast<uint16_t>(V));
    Le16(B, static_cast<uint16_t>(V >> 16));
  };
  // A parameter command: mode, kind 0, source, low byte, command index, id, value.
  auto Command = [&](fuzz::Bytes& B, uint8_t Index, uint8_t Low, uint16_t Id, uint32_t Value) {
    B.push_back(1);
    B.push_back(0);
    Le16(B, 0x0010);
    B.push_back(Low);
    B.push_back(Index);
    Le16(B, Id);
    Le32(B, Value);
  };
  std::vector<fuzz::Bytes> Seeds;
  fuzz::Bytes Reads{2};
  Command(Reads, 1, 0, 70, 0);     // read the language
  Command(Reads, 0, 0, 70, 5);     // write it
  Command(Reads, 0, 2, 19261, 0xA1B2C3D4);  // a blob word
  Command(Reads, 6, 0, 0, 766317539);       // the id of a storage key
  Command(Reads, 4, 0, 0, 0);      // the command set
  Seeds.push_back(Reads);
  fuzz::Bytes Session{2};
  Command(Session, 9, 0, 0, 30);   // open a session
  Command(Session, 10, 0, 70, 3);  // write in it
  Command(Session, 9, 2, 0, 0);    // close it
  Command(Session, 11, 4, 0x0A, 0x00010000);  // checksum over values
  Seeds.push_back(Session);
  // A module's answer (0x10, from module 1) and a room controller's (0x30).
  fuzz::Bytes Modules{2, 0, 1};
  Le16(Modules, 0x6651);
  Modules.push_back(2);
  Le16(Modules, 0x0100);
  for (int i = 0; i < 8; ++i) Modules.push_back(static_cast<uint8_t>(0x10 * i));
  Modules.insert(Modules.end(), {1, 2});
  Le16(Modules, 0x2161);
  Modules.push_back(5 | 2 << 5);
  for (int i = 0; i < 14; ++i) Modules.push_back(static_cast<uint8_t>(i * 9));
  Seeds.push_back(Modules);
  // The same streams to the receiver alone, and once on UART 1.
  for (size_t i = 0, n = Seeds.size(); i < n; ++i) {
    fuzz::Bytes Receiver = Seeds[i];
    Receiver[0] = 3;
    Seeds.push_back(Receiver);
  }
  fuzz::Bytes Second = Seeds[0];
  Second[0] = 6;
  Seeds.push_back(Second);
  return Seeds;
}
