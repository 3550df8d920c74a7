// The controller's bus codec on stdin and stdout, for the peer codec's
// round-trip test. One command a line, each answered by its output lines and
// a line "end":
//   rx HEX                          bytes into the packet layer's receiver:
//                                   one line per callback
//   h10|h30 MODE DST SRC CMD N      a header by the transmitters: its hex
//   f10|f30 MODE HEX                a frame of 4 or 7 data bytes: its hex
//   p20 MODE DST SRC CMD ID VALUE   a version 0x20 packet: its hex
//   q10|q30 DST SRC CMD N HEX       a header with the data as frames, queued
//                                   by the port layer: the record's hex
//   q20 DST SRC CMD ID VALUE        a version 0x20 packet queued by the port
//   prx HEX                         bytes into a port's receiver: one line
//                                   per receive record
// Numbers are hexadecimal.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bus/bus_link_spy.h"
#include "bus/bus_port.h"
#include "bus/bus_proto.h"
#include "fakehost/fake_host.h"
#include "kernel/wait_objects.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes FromHex(const std::string& Text) {
  Bytes Result;
  for (size_t i = 0; i + 1 < Text.size(); i += 2) {
    Result.push_back(static_cast<uint8_t>(std::stoul(Text.substr(i, 2), nullptr, 16)));
  }
  return Result;
}

bustest::TestPort Test;
BusPort& Port = Test.Port;

int32_t PrintRecord(BusPort*, BusRxRecord* Record, uint32_t) {
  uint32_t DataBytes = 4;
  if (BusRxRecord_Version(Record) == BUS_VERSION_10) DataBytes = 4u * (Record->Extra & 0xFF);
  if (BusRxRecord_Version(Record) == BUS_VERSION_30) DataBytes = 7u * BusRxRecord_FrameCount30(Record);
  std::printf("%02x %04x %04x %04x %04x %s\n", Record->Protocol, Record->Destination, Record->Source,
              Record->Command, Record->Extra, bustest::Hex(BusRxRecord_Data(Record), DataBytes).c_str());
  return BUS_PORT_DONE;
}

void PrintFirstTxRecord() {
  uint32_t Length = Zvm_RecordQueue_GetFirstLength(Port.TxQueue);
  if (Length == 0) return;
  const auto* Record = static_cast<const uint8_t*>(Zvm_RecordQueue_GetFirst(Port.TxQueue));
  std::printf("%s\n", bustest::Hex(Record, Length).c_str());
  Zvm_RecordQueue_DropFirst(Port.TxQueue);
}

uint32_t Number(std::istringstream& In) {
  std::string Text;
  In >> Text;
  return static_cast<uint32_t>(std::stoul(Text, nullptr, 16));
}

std::string Word(std::istringstream& In) {
  std::string Text;
  In >> Text;
  return Text;
}

}  // namespace

int main() {
  fakehost::ResetAll();
  Port.DefaultHandler = PrintRecord;
  BusPort_Add(&Port);
  BusLink Receiver{};
  BusProto_Reset(&bustest::Ops, &Receiver);

  std::string Line;
  while (std::getline(std::cin, Line)) {
    std::istringstream In(Line);
    std::string What = Word(In);
    bustest::Clear();
    BusLink Sender{};
    if (What == "rx") {
      bustest::Feed(Receiver, FromHex(Word(In)));
      for (const std::string& Call : bustest::Calls) std::printf("%s\n", Call.c_str());
    } else if (What == "h10" || What == "h30" || What == "p20" || What == "f10" || What == "f30") {
      BusProto_SetChecksumMode(&Sender, static_cast<uint8_t>(Number(In)));
      if (What == "f10" || What == "f30") {
        Bytes D = FromHex(Word(In));
        D.resize(7);
        if (What == "f10") BusProto_SendFrame10(&bustest::Ops, &Sender, D[0], D[1], D[2], D[3]);
        else BusProto_SendFrame30(&bustest::Ops, &Sender, D[0], D[1], D[2], D[3], D[4], D[5], D[6]);
      } else {
        uint32_t Dst = Number(In), Src = Number(In), Cmd = Number(In), A = Number(In);
        if (What == "h10") {
          BusProto_SendHeader10(&bustest::Ops, &Sender, uint16_t(Dst), uint16_t(Src), uint16_t(Cmd), uint8_t(A));
        } else if (What == "h30") {
          BusProto_SendHeader30(&bustest::Ops, &Sender, uint16_t(Dst), uint16_t(Src), uint8_t(Cmd), uint8_t(A));
        } else {
          BusProto_SendPacket20(&bustest::Ops, &Sender, uint16_t(Dst), uint16_t(Src), uint16_t(Cmd), uint16_t(A),
                                Number(In));
        }
      }
      std::printf("%s\n", bustest::Hex(bustest::Sent.data(), bustest::Sent.size()).c_str());
    } else if (What == "q10" || What == "q30" || What == "q20") {
      uint32_t Dst = Number(In), Src = Number(In), Cmd = Number(In), A = Number(In);
      if (What == "q20") {
        BusPort_QueuePacket20(&Port, uint16_t(Dst), uint16_t(Src), uint16_t(Cmd), uint16_t(A), Number(In));
      } else {
        Bytes D = FromHex(Word(In));
        if (What == "q10") {
          BusPort_QueueHeader10(&Port, uint16_t(Dst), uint16_t(Src), uint16_t(Cmd), uint8_t(A), D.data(),
                                static_cast<uint32_t>(D.size()));
        } else {
          BusPort_QueueHeader30(&Port, uint16_t(Dst), uint16_t(Src), uint8_t(Cmd), uint8_t(A), D.data(),
                                static_cast<uint32_t>(D.size()));
        }
      }
      PrintFirstTxRecord();
    } else if (What == "prx") {
      for (uint8_t Byte : FromHex(Word(In))) BusPort_ByteReceived(0, Byte);
      // Idle takes a record to Respond, Respond hands it over.
      for (int i = 0; i < 64 && (Zvm_RecordQueue_GetFirstLength(Port.RxQueue) != 0 || i < 2); ++i) BusPort_PollAll();
    } else if (!What.empty()) {
      std::printf("? %s\n", What.c_str());
    }
    std::printf("end\n");
    std::fflush(stdout);
  }
  return 0;
}
