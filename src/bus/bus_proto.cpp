/*
 * Turns a byte stream into checked packets of three versions and sends such packets byte by byte.
 * On reception the link's ByteCount is both the write position in Buffer and the state: each
 * stored byte goes through OnCount, which acts at the counts where a header, frame or packet ends,
 * and -1 means waiting for a sync byte. After the sync byte only 7-bit values travel, so the top
 * bits of data bytes are gathered in one extra byte, the septet. Sending keeps no packet in
 * memory: a running check value passes from call to call, and a header must go out before its
 * frames.
 */
#include "bus/bus_proto.h"

#include <array>
#include <cstddef>

namespace {

// The CRC-7 of each single byte, so that one step is one table look-up.
constexpr std::array<uint8_t, 256> MakeCrc7Table() {
  std::array<uint8_t, 256> Table{};
  for (int32_t Value = 0; Value < 256; ++Value) {
    uint8_t Crc = 0;
    for (int32_t Bit = 7; Bit >= 0; --Bit) {
      // Bits enter from the highest down, and 0x09 is folded in when the incoming bit differs from
      // the bit leaving the 7-bit register. For Value 2 the register becomes 0x09 at bit 1 and
      // 0x12 at bit 0.
      uint8_t In = static_cast<uint8_t>((Value >> Bit) & 1);
      uint8_t Top = static_cast<uint8_t>((Crc >> 6) & 1);
      Crc = static_cast<uint8_t>((Crc << 1) & 0x7F);
      if (In ^ Top) Crc ^= 0x09;
    }
    Table[static_cast<size_t>(Value)] = Crc;
  }
  return Table;
}

constexpr std::array<uint8_t, 256> Crc7Table = MakeCrc7Table();

uint16_t U16At(const uint8_t* Bytes) { return static_cast<uint16_t>(Bytes[0] | Bytes[1] << 8); }

uint32_t U32At(const uint8_t* Bytes) {
  // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit a
  // signed int.
  return static_cast<uint32_t>(Bytes[0]) | static_cast<uint32_t>(Bytes[1]) << 8 |
         static_cast<uint32_t>(Bytes[2]) << 16 | static_cast<uint32_t>(Bytes[3]) << 24;
}

// Whether the check byte that closes Buffer[First..First+Count] matches in
// the packet's own mode.
bool CheckPasses(const BusLink* Link, int32_t First, int32_t Count) {
  const uint8_t* Covered = Link->Buffer + First;
  uint8_t Check = Covered[Count];
  // The mode comes from the received protocol byte, not from ChecksumMode, which governs sending
  // only. Frames are stored behind the header, so Buffer[5] still holds the mode when they are
  // checked.
  if ((Link->Buffer[5] & 0x0F) == BUS_MODE_CRC7) return Crc7_Compute(Covered, Count) == Check;
  uint8_t Sum = 0;
  for (int32_t i = 0; i < Count; ++i) Sum = static_cast<uint8_t>(Sum + Covered[i]);
  // Only the low 7 bits count. With a sum of 0x95, 0xFF - 0x95 is 0x6A, so a check byte of 0x6A
  // passes.
  return ((0xFF - Sum - Check) & 0x7F) == 0;
}

void Discard(BusLink* Link) { Link->ByteCount = -1; }

int16_t S16(uint16_t Value) { return static_cast<int16_t>(Value); }

// After a header or frame of a multi-frame packet: either the packet is
// complete or the next frame is collected from FrameStart on.
void NextFrame(BusLink* Link, int32_t FrameCount, int32_t FrameStart) {
  // FrameIndex counts the frames already taken. With a count of 2, the header and the first frame
  // lead back to FrameStart and the second frame ends the packet; a count of 0 ends it at the
  // header.
  Link->ByteCount = Link->FrameIndex >= FrameCount ? -1 : FrameStart;
}

// Runs after each stored byte, with ByteCount already raised. A count that belongs to another
// version returns without a change, so collection goes on.
void OnCount(const BusLinkOps* Ops, BusLink* Link) {
  uint8_t* B = Link->Buffer;
  uint8_t Version = B[5] & 0xF0;
  int16_t Destination = S16(U16At(B + 1));
  int16_t Source = S16(U16At(B + 3));
  switch (Link->ByteCount) {
    case 6:
      // Only the two known check modes; the version is looked at later.
      if ((B[5] & 0x0F) > BUS_MODE_CRC7) Discard(Link);
      return;
    case 8:
      if (Version != BUS_VERSION_30) return;
      if (!CheckPasses(Link, 1, 6)) return Discard(Link);
      Link->FrameIndex = 0;
      // A header is reported with frame index -1 and no data; its frames follow in separate calls,
      // numbered from 0.
      if (Ops->OnPacket30) Ops->OnPacket30(Destination, Source, B[6] & 0x1F, B[6] >> 5, -1, nullptr);
      return NextFrame(Link, B[6] >> 5, 8);
    case 10:
      if (Version != BUS_VERSION_10) return;
      if (!CheckPasses(Link, 1, 8)) return Discard(Link);
      Link->FrameIndex = 0;
      if (Ops->OnPacket10) {
        Ops->OnPacket10(Destination, Source, S16(U16At(B + 6)), static_cast<int8_t>(B[8]), -1, nullptr);
      }
      return NextFrame(Link, B[8], 10);
    case 16:
      if (Version == BUS_VERSION_10) {
        if (!CheckPasses(Link, 10, 5)) return Discard(Link);
        // Unpacking has to wait until the check has passed, since the check covers the 7-bit bytes
        // as they were on the line.
        BusProto_SeptetUnpack(B, 10, 4, B[14]);
        // The data pointer leads into the link's buffer, where the next frame overwrites it, so a
        // handler must copy what it wants to keep.
        if (Ops->OnPacket10) {
          Ops->OnPacket10(Destination, Source, S16(U16At(B + 6)), static_cast<int8_t>(B[8]), Link->FrameIndex, B + 10);
        }
        ++Link->FrameIndex;
        return NextFrame(Link, B[8], 10);
      }
      if (Version == BUS_VERSION_20) {
        // A single check covers everything from the destination to the septet, as this version has
        // no separate header check.
        if (!CheckPasses(Link, 1, 14)) return Discard(Link);
        BusProto_SeptetUnpack(B, 8, 6, B[14]);
        if (Ops->OnPacket20) Ops->OnPacket20(Destination, Source, S16(U16At(B + 6)), U16At(B + 8), U32At(B + 10));
        return Discard(Link);
      }
      return;
    case 17:
      if (Version != BUS_VERSION_30) return;
      if (!CheckPasses(Link, 8, 8)) return Discard(Link);
      BusProto_SeptetUnpack(B, 8, 7, B[15]);
      if (Ops->OnPacket30) Ops->OnPacket30(Destination, Source, B[6] & 0x1F, B[6] >> 5, Link->FrameIndex, B + 8);
      ++Link->FrameIndex;
      return NextFrame(Link, B[6] >> 5, 8);
    default:
      return;
  }
}

void Send(const BusLinkOps* Ops, uint8_t Byte) {
  if (Ops->SendByte) Ops->SendByte(Byte);
}

// Low byte first and without a septet, so both bytes must be below 0x80: ReceiveByte drops a
// packet at a byte with bit 7 set.
void SendU16(const BusLinkOps* Ops, BusLink* Link, uint16_t Value, uint8_t* Check) {
  BusProto_SendByte(Ops, Link, static_cast<uint8_t>(Value), Check);
  BusProto_SendByte(Ops, Link, static_cast<uint8_t>(Value >> 8), Check);
}

// Sync, addresses and protocol byte: the start every version shares.
uint8_t SendStart(const BusLinkOps* Ops, BusLink* Link, uint16_t Destination, uint16_t Source, uint8_t Version) {
  uint8_t Check = BusProto_CheckStart(Link);
  // The sync byte stays out of the check, which is why the receiver checks from offset 1.
  Send(Ops, BUS_SYNC);
  SendU16(Ops, Link, Destination, &Check);
  SendU16(Ops, Link, Source, &Check);
  // The low bits tell the receiver which check to use for the header and its frames, so the mode
  // must not change between them.
  BusProto_SendByte(Ops, Link, static_cast<uint8_t>(Version | Link->ChecksumMode), &Check);
  return Check;
}

// Data bytes, their septet and the closing check.
void SendData(const BusLinkOps* Ops, BusLink* Link, const uint8_t* Data, int32_t Count, uint8_t Check) {
  uint8_t Septet = 0;
  uint8_t Mask = 1;
  for (int32_t i = 0; i < Count; ++i) BusProto_SendDataByte(Ops, Link, Data[i], &Check, &Septet, &Mask);
  BusProto_SendByte(Ops, Link, Septet, &Check);
  Send(Ops, BusProto_CheckByte(Link, Check));
}

}  // namespace

uint8_t Crc7_Init() { return 0; }

uint8_t Crc7_Update(uint8_t Crc, uint8_t Byte) {
  // The 7-bit value is shifted up to line up with the top bits of the new byte, so a single
  // look-up advances it by eight bits.
  return Crc7Table[static_cast<uint8_t>((Crc << 1) ^ Byte)];
}

uint8_t Crc7_Final(uint8_t Crc) { return Crc; }

uint8_t Crc7_Compute(const uint8_t* Bytes, int32_t Count) {
  if (Bytes == nullptr || Count < 1) return 0;
  uint8_t Crc = Crc7_Init();
  for (int32_t i = 0; i < Count; ++i) Crc = Crc7_Update(Crc, Bytes[i]);
  return Crc7_Final(Crc);
}

uint8_t BusProto_Checksum7(const uint8_t* Buffer, int32_t Offset, int32_t Length) {
  uint8_t Sum = 0;
  for (int32_t i = 0; i < Length; ++i) Sum = static_cast<uint8_t>(Sum + Buffer[Offset + i]);
  return static_cast<uint8_t>((0x7F - Sum) & 0x7F);
}

// Clears the top bits in place and returns them, bit i for byte i. 0x81 0x02 0xFF becomes 0x01
// 0x02 0x7F with septet 0x05. N may be at most 7, or the septet itself would need bit 7.
uint8_t BusProto_SeptetPack(uint8_t* Buffer, int32_t Offset, int32_t N) {
  uint8_t Septet = 0;
  for (int32_t i = 0; i < N; ++i) {
    if (Buffer[Offset + i] & 0x80) {
      Buffer[Offset + i] &= 0x7F;
      Septet |= static_cast<uint8_t>(1u << i);
    }
  }
  return Septet;
}

void BusProto_SeptetUnpack(uint8_t* Buffer, int32_t Offset, int32_t N, uint8_t Septet) {
  for (int32_t i = 0; i < N; ++i) {
    if (Septet & (1u << i)) Buffer[Offset + i] |= 0x80;
  }
}

uint8_t BusProto_SetChecksumMode(BusLink* Link, uint8_t Mode) {
  // An unknown mode falls back to the sum, and the caller gets the mode in effect.
  if (Mode != BUS_MODE_SUM7 && Mode != BUS_MODE_CRC7) Mode = BUS_MODE_SUM7;
  Link->ChecksumMode = Mode;
  return Mode;
}

void BusProto_Reset(const BusLinkOps* Ops, BusLink* Link) {
  if (Ops->Init) Ops->Init();
  Link->ByteCount = -1;
  // A reset also returns sending to the sum, so another mode has to be set afterwards.
  Link->ChecksumMode = BUS_MODE_SUM7;
}

void BusProto_ReceiveByte(const BusLinkOps* Ops, BusLink* Link, uint8_t Byte) {
  // Tested first, so a sync byte restarts collection even in the middle of a packet.
  if (Byte == BUS_SYNC) {
    Link->ByteCount = 1;
    Link->Buffer[0] = BUS_SYNC;
    return;
  }
  // A link may also start at 0 (zeroed memory): without a sync byte in
  // Buffer[0] there is nothing to collect either.
  if ((Byte & 0x80) != 0 || Link->ByteCount < 1 || Link->ByteCount >= BUS_LINK_BUFFER_SIZE) {
    Link->ByteCount = -1;
    return;
  }
  Link->Buffer[Link->ByteCount++] = Byte;
  OnCount(Ops, Link);
}

uint8_t BusProto_CheckStart(const BusLink* Link) {
  // The sum mode starts at 0xFF and subtracts each byte, which leaves the complement that
  // CheckPasses expects.
  return Link->ChecksumMode == BUS_MODE_CRC7 ? Crc7_Init() : static_cast<uint8_t>(0xFF);
}

uint8_t BusProto_CheckByte(const BusLink* Link, uint8_t Check) {
  return Link->ChecksumMode == BUS_MODE_CRC7 ? Crc7_Final(Check) : static_cast<uint8_t>(Check & 0x7F);
}

void BusProto_SendByte(const BusLinkOps* Ops, BusLink* Link, uint8_t Byte, uint8_t* Check) {
  Send(Ops, Byte);
  *Check = Link->ChecksumMode == BUS_MODE_CRC7 ? Crc7_Update(*Check, Byte) : static_cast<uint8_t>(*Check - Byte);
}

void BusProto_SendDataByte(const BusLinkOps* Ops, BusLink* Link, uint8_t Byte, uint8_t* Check, uint8_t* Septet,
                           uint8_t* Mask) {
  // Mask moves up one bit per data byte, so the caller starts it at 1 and Septet at 0 for each
  // group.
  if (Byte & 0x80) *Septet |= *Mask;
  *Mask = static_cast<uint8_t>(*Mask << 1);
  BusProto_SendByte(Ops, Link, static_cast<uint8_t>(Byte & 0x7F), Check);
}

void BusProto_SendHeader10(const BusLinkOps* Ops, BusLink* Link, uint16_t Destination, uint16_t Source,
                           uint16_t Command, uint8_t FrameCount) {
  uint8_t Check = SendStart(Ops, Link, Destination, Source, BUS_VERSION_10);
  SendU16(Ops, Link, Command, &Check);
  BusProto_SendByte(Ops, Link, FrameCount, &Check);
  Send(Ops, BusProto_CheckByte(Link, Check));
}

void BusProto_SendFrame10(const BusLinkOps* Ops, BusLink* Link, uint8_t D0, uint8_t D1, uint8_t D2, uint8_t D3) {
  const uint8_t Data[4] = {D0, D1, D2, D3};
  SendData(Ops, Link, Data, 4, BusProto_CheckStart(Link));
}

void BusProto_SendPacket20(const BusLinkOps* Ops, BusLink* Link, uint16_t Destination, uint16_t Source,
                           uint16_t Command, uint16_t Id, uint32_t Value) {
  uint8_t Check = SendStart(Ops, Link, Destination, Source, BUS_VERSION_20);
  SendU16(Ops, Link, Command, &Check);
  // Id and value travel as data under the septet and may use all their bits, unlike addresses and
  // command.
  const uint8_t Data[6] = {static_cast<uint8_t>(Id),          static_cast<uint8_t>(Id >> 8),
                           static_cast<uint8_t>(Value),       static_cast<uint8_t>(Value >> 8),
                           static_cast<uint8_t>(Value >> 16), static_cast<uint8_t>(Value >> 24)};
  SendData(Ops, Link, Data, 6, Check);
}

void BusProto_SendHeader30(const BusLinkOps* Ops, BusLink* Link, uint16_t Destination, uint16_t Source,
                           uint8_t Command, uint8_t FrameCount) {
  uint8_t Check = SendStart(Ops, Link, Destination, Source, BUS_VERSION_30);
  // The command fills the low 5 bits and the frame count the two above: command 0x12 with 2 frames
  // gives 0x52. A count above 3 would set bit 7.
  BusProto_SendByte(Ops, Link, static_cast<uint8_t>(Command | FrameCount << 5), &Check);
  Send(Ops, BusProto_CheckByte(Link, Check));
}

void BusProto_SendFrame30(const BusLinkOps* Ops, BusLink* Link, uint8_t D0, uint8_t D1, uint8_t D2, uint8_t D3,
                          uint8_t D4, uint8_t D5, uint8_t D6) {
  const uint8_t Data[7] = {D0, D1, D2, D3, D4, D5, D6};
  // Each frame starts a fresh check, independent of the header's.
  SendData(Ops, Link, Data, 7, BusProto_CheckStart(Link));
}
