/*
 * Keeps a byte ring in memory that the caller supplies, with the head at its start and the data
 * right behind it. The head's indices locate the bytes, and its running position names the oldest
 * of them to a reader. Room is made in one place: both writes go through the same helper, which
 * drops old bytes before new ones are copied. Removal by a write, a reader or a direct call ends
 * in Zvm_EventBuffer_Drop, so indices and position move together there; only Init and Reset set
 * them back.
 */
#include "rpc/event_buffer.h"

// The buffer's error objects record where its own source names itself.
#define EVENT_BUFFER_TRACE(Code, Call) \
  Zvm_Error_Create((Code), "ZorvoVossaRpc/src/ZvmEventBuffer", __LINE__, __func__, "Trace: %s", (Call))

namespace {

constexpr uint32_t HeadSize = sizeof(EventBuffer);
// Distances from the oldest byte above this lie behind it (the reader is
// older than the buffer); up to it they acknowledge bytes.
constexpr uint16_t LargestAdvance = 0xBFFF;

uint8_t* DataOf(EventBuffer* Buffer) { return reinterpret_cast<uint8_t*>(Buffer) + HeadSize; }

uint32_t UsedOf(const EventBuffer* Buffer) {
  // The capacity is added first so that the subtraction cannot go below zero once the write index
  // has wrapped. With capacity 512, read index 500 and write index 10 this gives 522 - 500 = 22
  // bytes.
  return (Buffer->WriteIndex + Buffer->Capacity - Buffer->ReadIndex) % Buffer->Capacity;
}

// Equal indices mean empty, so a ring filled to the last byte would look empty. Holding one byte
// back prevents that: capacity 512 takes at most 511 bytes.
uint32_t FreeOf(const EventBuffer* Buffer) { return Buffer->Capacity - 1 - UsedOf(Buffer); }

// Checks a write of Length bytes and frees the room it lacks: the oldest
// bytes, and with WholeFrames the rest of the frame they cut into.
Zvm_Error MakeRoom(EventBuffer* Buffer, const uint8_t* Bytes, uint32_t Length, bool WholeFrames) {
  if (Buffer == nullptr || (Bytes == nullptr && Length > 0)) return ZVM_ERROR_NULL;
  if (Length >= Buffer->Capacity) return ZVM_ERROR_ARGUMENT;
  uint32_t Space = FreeOf(Buffer);
  if (Space >= Length) return ZVM_OK;
  // Length is at most Capacity - 1, which is used plus free, so the shortfall never exceeds the
  // bytes held. With 489 free and 500 to write, 11 bytes go.
  Zvm_Error Result = Zvm_EventBuffer_Drop(Buffer, Length - Space);
  if (Result < 0) return EVENT_BUFFER_TRACE(Result, "Zvm_EventBuffer_Drop(EventBuffer, Length - Space)");
  if (!WholeFrames) return ZVM_OK;
  Result = Zvm_EventBuffer_DropToNextCobsFrame(Buffer);
  if (Result < 0) return EVENT_BUFFER_TRACE(Result, "Zvm_EventBuffer_DropToNextCobsFrame(EventBuffer)");
  return ZVM_OK;
}

}  // namespace

Zvm_Error Zvm_EventBuffer_Init(void* Area, uint32_t Size, EventBuffer** Handle) {
  if (Area == nullptr || Handle == nullptr) return ZVM_ERROR_NULL;
  // At least two data bytes are needed, because one of them always stays free.
  if (Size <= HeadSize + 1 || reinterpret_cast<uintptr_t>(Area) % alignof(EventBuffer) != 0) {
    return ZVM_ERROR_ARGUMENT;
  }
  EventBuffer* Buffer = static_cast<EventBuffer*>(Area);
  *Buffer = EventBuffer{};
  // Only the head is set up; the data bytes keep their old content, which no reader sees while
  // both indices are 0.
  Buffer->Capacity = Size - HeadSize;
  Buffer->Fresh = 1;
  *Handle = Buffer;
  return ZVM_OK;
}

Zvm_Error Zvm_EventBuffer_Reset(EventBuffer* Buffer) {
  if (Buffer == nullptr) return ZVM_ERROR_NULL;
  Buffer->ReadIndex = 0;
  Buffer->WriteIndex = 0;
  Buffer->Position = 0;
  Buffer->Fresh = 1;
  return ZVM_OK;
}

Zvm_Error Zvm_EventBuffer_GetFree(EventBuffer* Buffer, uint32_t* Free) {
  if (Buffer == nullptr || Free == nullptr) return ZVM_ERROR_NULL;
  *Free = FreeOf(Buffer);
  return ZVM_OK;
}

Zvm_Error Zvm_EventBuffer_GetLength(EventBuffer* Buffer, uint32_t* Used) {
  if (Buffer == nullptr || Used == nullptr) return ZVM_ERROR_NULL;
  *Used = UsedOf(Buffer);
  return ZVM_OK;
}

Zvm_Error Zvm_EventBuffer_Drop(EventBuffer* Buffer, uint32_t Count) {
  if (Buffer == nullptr) return ZVM_ERROR_NULL;
  if (Count > UsedOf(Buffer)) return ZVM_ERROR_ARGUMENT;
  if (Count > 0) Buffer->Fresh = 0;
  // The position wraps at 65536 on purpose: 65530 plus 10 dropped bytes becomes 4.
  Buffer->Position = static_cast<uint16_t>(Buffer->Position + Count);
  Buffer->ReadIndex = (Buffer->ReadIndex + Count) % Buffer->Capacity;
  if (Buffer->ReadIndex == Buffer->WriteIndex) {
    Buffer->ReadIndex = 0;
    Buffer->WriteIndex = 0;
  }
  return ZVM_OK;
}

Zvm_Error Zvm_EventBuffer_DropAll(EventBuffer* Buffer) {
  if (Buffer == nullptr) return ZVM_ERROR_NULL;
  Zvm_Error Result = Zvm_EventBuffer_Drop(Buffer, UsedOf(Buffer));
  if (Result < 0) {
    return EVENT_BUFFER_TRACE(Result, "Zvm_EventBuffer_Drop(EventBuffer, __GetLength(EventBuffer))");
  }
  return ZVM_OK;
}

Zvm_Error Zvm_EventBuffer_DropToNextCobsFrame(EventBuffer* Buffer) {
  if (Buffer == nullptr) return ZVM_ERROR_NULL;
  const uint8_t* Data = DataOf(Buffer);
  uint32_t Used = UsedOf(Buffer);
  uint32_t DropLength = 0;
  while (DropLength < Used && Data[(Buffer->ReadIndex + DropLength) % Buffer->Capacity] != 0x00) ++DropLength;
  // The 0x00 itself stays and becomes the oldest byte: from 05 11 00 02 two bytes are dropped.
  Zvm_Error Result = Zvm_EventBuffer_Drop(Buffer, DropLength);
  if (Result < 0) return EVENT_BUFFER_TRACE(Result, "Zvm_EventBuffer_Drop(EventBuffer, DropLength)");
  return ZVM_OK;
}

Zvm_Error Zvm_EventBuffer_Write(EventBuffer* Buffer, const uint8_t* Bytes, uint32_t Length) {
  Zvm_Error Result = MakeRoom(Buffer, Bytes, Length, false);
  if (Result < 0) return Result;
  uint8_t* Data = DataOf(Buffer);
  for (uint32_t i = 0; i < Length; ++i) {
    Data[Buffer->WriteIndex] = Bytes[i];
    Buffer->WriteIndex = (Buffer->WriteIndex + 1) % Buffer->Capacity;
  }
  return ZVM_OK;
}

Zvm_Error Zvm_EventBuffer_WriteCobsData(EventBuffer* Buffer, const uint8_t* Bytes, uint32_t Length) {
  Zvm_Error Result = MakeRoom(Buffer, Bytes, Length, true);
  if (Result < 0) return Result;
  // Room was made above, so the check inside this call drops nothing more and cuts no frame.
  Result = Zvm_EventBuffer_Write(Buffer, Bytes, Length);
  if (Result < 0) return EVENT_BUFFER_TRACE(Result, "Zvm_EventBuffer_Write(EventBuffer, Bytes, Length)");
  return ZVM_OK;
}

Zvm_Error Zvm_EventBuffer_Read(EventBuffer* Buffer, uint16_t Position, uint8_t* Destination, uint32_t Maximum,
                               uint16_t* OutPosition, uint32_t* OutLength) {
  if (Buffer == nullptr || OutPosition == nullptr || OutLength == nullptr) return ZVM_ERROR_NULL;
  if (Destination == nullptr && Maximum > 0) return ZVM_ERROR_NULL;
  *OutPosition = 0;
  *OutLength = 0;
  // Modulo 65536, so a wrapped position still works: 4 against 65530 is 10 ahead. Position 90
  // against 100 gives 65526, which counts as behind and acknowledges nothing.
  uint16_t Distance = static_cast<uint16_t>(Position - Buffer->Position);
  if (Position == 0 && Buffer->Fresh) {
    // A reader that starts from 0 takes the fresh buffer over.
    Buffer->Fresh = 0;
  } else if (Buffer->Fresh) {
    // A reader with an older position learns that the buffer started anew.
    *OutPosition = Buffer->Position;
    return ZVM_OK;
  }
  if (Distance <= LargestAdvance) {
    uint32_t Used = UsedOf(Buffer);
    // A position beyond the newest byte empties the ring instead of failing.
    uint32_t DropLength = Distance < Used ? Distance : Used;
    Zvm_Error Result = Zvm_EventBuffer_Drop(Buffer, DropLength);
    if (Result < 0) return EVENT_BUFFER_TRACE(Result, "Zvm_EventBuffer_Drop(EventBuffer, DropLength)");
  }
  uint32_t Used = UsedOf(Buffer);
  uint32_t Count = Used < Maximum ? Used : Maximum;
  const uint8_t* Data = DataOf(Buffer);
  for (uint32_t i = 0; i < Count; ++i) Destination[i] = Data[(Buffer->ReadIndex + i) % Buffer->Capacity];
  *OutPosition = Buffer->Position;
  *OutLength = Count;
  return ZVM_OK;
}
