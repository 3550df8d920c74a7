// The device bus's wire format and packet layer.
//
// Every packet starts with the sync byte 0xAA; all later bytes are 7-bit, so a
// receiver always finds the next packet again. Fields are little-endian.
// Data bytes travel with bit 7 cleared, the cleared bits collected in a
// septet byte (bit i for data byte i). The protocol byte at offset 5 is the
// version (0x10, 0x20, 0x30) plus the check mode in its low nibble: 0 the
// 7-bit sum, 1 the CRC-7.
//
//   0x10: AA dst(2) src(2) 1m cmd(2) N check, then N frames of
//         d0..d3 septet check                         (header 10, frame 6)
//   0x20: AA dst(2) src(2) 2m cmd(2) id(2) value(4) septet check  (16)
//   0x30: AA dst(2) src(2) 3m cmd|N<<5 check, then N frames of
//         d0..d6 septet check                         (header 8, frame 9)
//
// Headers and frames each carry their own check; the sync byte is never
// covered. Addresses and commands are sent as they are: every byte of them
// must be below 0x80.
#pragma once

#include <cstdint>

constexpr uint8_t BUS_SYNC = 0xAA;
constexpr uint8_t BUS_VERSION_10 = 0x10;
constexpr uint8_t BUS_VERSION_20 = 0x20;
constexpr uint8_t BUS_VERSION_30 = 0x30;
constexpr uint8_t BUS_MODE_SUM7 = 0;
constexpr uint8_t BUS_MODE_CRC7 = 1;

constexpr int32_t BUS_HEADER10_SIZE = 10;
constexpr int32_t BUS_FRAME10_SIZE = 6;
constexpr int32_t BUS_PACKET20_SIZE = 16;
constexpr int32_t BUS_HEADER30_SIZE = 8;
constexpr int32_t BUS_FRAME30_SIZE = 9;
constexpr int32_t BUS_LINK_BUFFER_SIZE = 17;

// The receive state of one link (one UART channel); owned by its user and
// fed from one thread only.
struct BusLink {
  int32_t ByteCount;  // bytes of the current unit in Buffer; -1 while waiting for a sync byte
  int8_t FrameIndex;  // the next frame expected of the current packet
  uint8_t Buffer[BUS_LINK_BUFFER_SIZE];  // header at 0; frames of 0x10 at 10..15, of 0x30 at 8..16
  uint8_t ChecksumMode;                  // used by every transmitter on this link
};

// The link's user: called from the receiver and the transmitters. Frame
// index -1 and a null data pointer stand for a header. Results are ignored.
struct BusLinkOps {
  int32_t (*Init)();
  int32_t (*OnPacket10)(int16_t Destination, int16_t Source, int16_t Command, int8_t FrameCount, int32_t FrameIndex,
                        const uint8_t* Data);
  int32_t (*OnPacket20)(int16_t Destination, int16_t Source, int16_t Command, uint16_t Id, uint32_t Value);
  int32_t (*OnPacket30)(int16_t Destination, int16_t Source, uint8_t Command, uint8_t FrameCount, int32_t FrameIndex,
                        const uint8_t* Data);
  int32_t (*SendByte)(uint8_t Byte);
};

// CRC-7 with the generator x^7 + x^3 + 1, start 0, no reflection; the
// register is kept right-aligned.
uint8_t Crc7_Init();
uint8_t Crc7_Update(uint8_t Crc, uint8_t Byte);
uint8_t Crc7_Final(uint8_t Crc);
uint8_t Crc7_Compute(const uint8_t* Bytes, int32_t Count);

// The mode-0 check of Length bytes from Offset: (0x7F - sum) mod 128.
uint8_t BusProto_Checksum7(const uint8_t* Buffer, int32_t Offset, int32_t Length);
// Clears bit 7 of the N bytes and returns the cleared bits (byte i -> bit i).
uint8_t BusProto_SeptetPack(uint8_t* Buffer, int32_t Offset, int32_t N);
// Sets bit 7 of byte i where bit i of the septet is set.
void BusProto_SeptetUnpack(uint8_t* Buffer, int32_t Offset, int32_t N, uint8_t Septet);

// Stores mode 0 or 1; any other value stores and returns 0.
uint8_t BusProto_SetChecksumMode(BusLink* Link, uint8_t Mode);
// Calls Ops->Init, then waits for a sync byte with check mode 0.
void BusProto_Reset(const BusLinkOps* Ops, BusLink* Link);
// Feeds one received byte; complete headers, frames and packets go to the
// callbacks. A damaged unit is dropped silently and reception starts again at
// the next sync byte.
void BusProto_ReceiveByte(const BusLinkOps* Ops, BusLink* Link, uint8_t Byte);

// Transmitters: a 0x10 or 0x30 packet is one header call followed by its N
// frame calls. Every byte goes out through Ops->SendByte.
void BusProto_SendHeader10(const BusLinkOps* Ops, BusLink* Link, uint16_t Destination, uint16_t Source,
                           uint16_t Command, uint8_t FrameCount);
void BusProto_SendFrame10(const BusLinkOps* Ops, BusLink* Link, uint8_t D0, uint8_t D1, uint8_t D2, uint8_t D3);
void BusProto_SendPacket20(const BusLinkOps* Ops, BusLink* Link, uint16_t Destination, uint16_t Source,
                           uint16_t Command, uint16_t Id, uint32_t Value);
// Byte 6 is Command | FrameCount << 5: the command must be 0..31 and the
// frame count 0..3 for it to stay 7-bit.
void BusProto_SendHeader30(const BusLinkOps* Ops, BusLink* Link, uint16_t Destination, uint16_t Source,
                           uint8_t Command, uint8_t FrameCount);
void BusProto_SendFrame30(const BusLinkOps* Ops, BusLink* Link, uint8_t D0, uint8_t D1, uint8_t D2, uint8_t D3,
                          uint8_t D4, uint8_t D5, uint8_t D6);
// Sends the byte as it is and folds it into the running check of the link's
// mode (start with BusProto_CheckStart).
void BusProto_SendByte(const BusLinkOps* Ops, BusLink* Link, uint8_t Byte, uint8_t* Check);
// Sends the byte with bit 7 cleared; a set bit 7 ORs *Mask into *Septet.
// *Mask moves one bit left either way.
void BusProto_SendDataByte(const BusLinkOps* Ops, BusLink* Link, uint8_t Byte, uint8_t* Check, uint8_t* Septet,
                           uint8_t* Mask);
// The running check's start value and its check byte for the link's mode.
uint8_t BusProto_CheckStart(const BusLink* Link);
uint8_t BusProto_CheckByte(const BusLink* Link, uint8_t Check);
