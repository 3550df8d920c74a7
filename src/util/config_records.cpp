/*
 * Keeps one static copy of the host's record chain and answers queries from it. Zvm_Config_Load
 * fills State.Chain, walks it with Zvm_Config_CheckRecord and stores the outcome through Finish,
 * which also notifies the listeners. The queries run on Zvm_Config_ForEachRecord, which hands
 * payloads in place to small callbacks that gather their result behind the User pointer. That walk
 * is bounded by the stored valid length and does not look at State.Loaded; the typed queries
 * around it test the flag first, so they need a successful load before they give anything.
 */
#include "util/config_records.h"

#include <cstring>

#include "kernel/listener.h"
#include "kernel/port.h"
#include "util/bytes.h"
#include "util/crc.h"
#include "util/test_support.h"

namespace {

constexpr int32_t OrderFirst = -100;
constexpr int32_t OrderLast = 100;
constexpr uint32_t PresetIgnored = 0x01;
constexpr uint32_t PresetEntrySize = 6;
constexpr uint32_t PresetFirstEntry = 4;
// The leading flag word plus one entry: 4 + 6 bytes.
constexpr uint32_t PresetMinimumPayload = 10;
constexpr uint16_t AllIdsFirst = 1;
constexpr uint16_t AllIdsLast = 32767;

struct Header {
  uint32_t Magic;
  uint32_t TotalLength;
  uint16_t Type;
  uint16_t Subtype;
  int8_t Order;
  uint32_t PayloadLength;
  uint32_t PayloadCrc;
  uint32_t HeaderCrc;
};

struct ConfigState {
  uint8_t Chain[ZVM_CONFIG_CHAIN_LIMIT];
  uint32_t ChainLength;
  // Status.Status is 0 before the first load as well, so this flag is what tells an unloaded chain
  // from an accepted one.
  int32_t Loaded;
  Zvm_ConfigStatus Status;
  Zvm_ListenerSource Source;
  bool SourceAdded;
};

ConfigState State;

// The whole header; only for a record known to hold one.
Header HeaderAt(const uint8_t* Record) {
  // Byte 12 is signed, so 0xFF is order -1; bytes 13 to 15 are passed over.
  return Header{Zvm_Bytes_LoadU32LE(Record),      Zvm_Bytes_LoadU32LE(Record + 4),
                Zvm_Bytes_LoadU16LE(Record + 8),  Zvm_Bytes_LoadU16LE(Record + 10),
                static_cast<int8_t>(Record[12]),  Zvm_Bytes_LoadU32LE(Record + 16),
                Zvm_Bytes_LoadU32LE(Record + 20), Zvm_Bytes_LoadU32LE(Record + 24)};
}

// Set -1 gives subtype 1, set 0 gives 2, set 65533 gives 65535; set 65534 no longer fits 16 bits
// and gives -1. The result is never 0, which the record walk would take as "any subtype". The sum
// is formed in 64 bits because N + 2 would overflow near the int32_t maximum.
int32_t SubtypeOfSet(int32_t N) {
  int64_t Subtype = N < 0 ? 1 : static_cast<int64_t>(N) + 2;
  return Subtype > 0xFFFF ? -1 : static_cast<int32_t>(Subtype);
}

// Status and Loaded are set before the notification, so a listener that queries from its callback
// sees the finished state. ValidLength must not exceed the kept chain, as the CRC runs over that
// many bytes.
void Finish(Zvm_Error Status, uint32_t ValidLength, int32_t Loaded) {
  State.Status = Zvm_ConfigStatus{Status, State.ChainLength > 0 ? State.Chain : nullptr, ValidLength,
                                  Zvm_Crc32_Calculate(State.Chain, static_cast<int32_t>(ValidLength))};
  State.Loaded = Loaded;
  Zvm_Listener_Notify(ZVM_CONFIG_LISTENER_ID, 0);
}

struct PresetVisit {
  uint16_t FirstId;
  uint16_t LastId;
  Zvm_ConfigPresetCallback Callback;
  void* User;
};

int32_t VisitPresetRecord(int16_t, const uint8_t* Payload, uint32_t PayloadLength, void* User) {
  const auto* Visit = static_cast<const PresetVisit*>(User);
  if (PayloadLength < PresetMinimumPayload || (Zvm_Bytes_LoadU32LE(Payload) & PresetIgnored) != 0) return 0;
  // The subtraction cannot wrap, since Offset advances only past an entry that fitted. With 18
  // payload bytes the entries at 4 and 10 are read; at 16 two bytes remain and the loop ends.
  for (uint32_t Offset = PresetFirstEntry; PayloadLength - Offset >= PresetEntrySize; Offset += PresetEntrySize) {
    uint16_t Id = Zvm_Bytes_LoadU16LE(Payload + Offset);
    if (Id >= Visit->FirstId && Id <= Visit->LastId) {
      Visit->Callback(Id, Zvm_Bytes_LoadU32LE(Payload + Offset + 2), Visit->User);
    }
  }
  return 0;
}

struct StringVisit {
  Zvm_ConfigStringCallback Callback;
  void* User;
  int32_t Index;
};

// Hands out pointers into State.Chain, whose bytes the next load replaces. For the five bytes 'a'
// 'b' 0 'c' 0 the strings start at 0 and 3; Offset then equals the length, so the third stays
// null. A record without any complete string still takes an index and is reported.
int32_t VisitStringRecord(int16_t, const uint8_t* Payload, uint32_t PayloadLength, void* User) {
  auto* Visit = static_cast<StringVisit*>(User);
  const char* Strings[3] = {};
  uint32_t Offset = 0;
  for (const char*& String : Strings) {
    const void* End = Offset < PayloadLength ? std::memchr(Payload + Offset, 0, PayloadLength - Offset) : nullptr;
    // A string that does not end inside the payload counts as missing.
    if (End == nullptr) break;
    String = reinterpret_cast<const char*>(Payload + Offset);
    Offset = static_cast<uint32_t>(static_cast<const uint8_t*>(End) - Payload) + 1;
  }
  Visit->Index += 1;
  Visit->Callback(Visit->Index, Strings[0], Strings[1], Strings[2], Visit->User);
  return 0;
}

struct FirstWord {
  uint32_t Word;
  int32_t Found;
};

int32_t TakeFirstWord(int16_t, const uint8_t* Payload, uint32_t PayloadLength, void* User) {
  // Returning 0 lets the walk go on to the next word record.
  if (PayloadLength < 4) return 0;
  auto* Search = static_cast<FirstWord*>(User);
  Search->Word = Zvm_Bytes_LoadU32LE(Payload);
  Search->Found = 1;
  return 1;
}

// Does not look at the payload, so a record that VisitPresetRecord would skip still counts as
// found.
int32_t NoteFound(int16_t, const uint8_t*, uint32_t, void* User) {
  *static_cast<int32_t*>(User) = 1;
  return 1;
}

}  // namespace

Zvm_Error Zvm_Config_Initialize() {
  // A source added twice would link to itself.
  if (!State.SourceAdded) {
    State.Source = Zvm_ListenerSource{ZVM_CONFIG_LISTENER_ID, nullptr, nullptr};
    Zvm_Listener_AddSource(&State.Source);
    State.SourceAdded = true;
  }
  return Zvm_Config_Load();
}

uint32_t Zvm_Config_ReadChainBlob(uint32_t Index, uint8_t* Buffer, uint32_t BufferSize) {
  int32_t Length = 0;
  int32_t Size = BufferSize > INT32_MAX ? INT32_MAX : static_cast<int32_t>(BufferSize);
  if (Zvm_Port_GetConfiguration(CONFIG_BLOB_RECORD_CHAIN, Index, Buffer, Size, &Length) < 0) return 0;
  return Length > 0 ? static_cast<uint32_t>(Length) : 0;
}

Zvm_Error Zvm_Config_CheckRecord(const uint8_t* Record, uint32_t Available) {
  if (Record == nullptr) return ZVM_ERROR_NULL;
  // The first 8 bytes hold magic and total length. Length is tested before magic, so foreign data
  // with a large second word reports a length error.
  if (Available < 8 || Zvm_Bytes_LoadU32LE(Record + 4) > Available) return ZVM_CONFIG_ERROR_LENGTH;
  if (Zvm_Bytes_LoadU32LE(Record) != ZVM_CONFIG_MAGIC) return ZVM_CONFIG_ERROR_MAGIC;
  if (Available < ZVM_CONFIG_HEADER_SIZE) return ZVM_CONFIG_ERROR_LENGTH;
  Header Head = HeaderAt(Record);
  // The header checksum covers the 24 bytes before it and is tested before the payload length is
  // put to use.
  if (Zvm_Crc32_Calculate(Record, 24) != Head.HeaderCrc) return ZVM_CONFIG_ERROR_CHECKSUM;
  // 64 bits: a payload length near 2^32 must not wrap past the check.
  if (static_cast<uint64_t>(Head.TotalLength) < static_cast<uint64_t>(Head.PayloadLength) + ZVM_CONFIG_HEADER_SIZE) {
    return ZVM_CONFIG_ERROR_LENGTH;
  }
  // Payload end <= total length <= Available holds from here on, which keeps the checksum inside
  // the buffer.
  const uint8_t* Payload = Record + ZVM_CONFIG_HEADER_SIZE;
  if (Zvm_Crc32_Calculate(Payload, static_cast<int32_t>(Head.PayloadLength)) != Head.PayloadCrc) {
    return ZVM_CONFIG_ERROR_CHECKSUM;
  }
  return 0;
}

Zvm_Error Zvm_Config_Load() {
  State.Loaded = 0;
  State.ChainLength = Zvm_Config_ReadChainBlob(0, State.Chain, sizeof State.Chain);
  if (State.ChainLength == 0) {
    // No chain counts as a successful load with zero records, so queries find nothing instead of
    // reporting "not loaded".
    Finish(0, 0, 1);
    return 0;
  }
  uint32_t Offset = 0;
  for (;;) {
    Zvm_Error Result = Zvm_Config_CheckRecord(State.Chain + Offset, State.ChainLength - Offset);
    if (Result < 0) {
      // Offset is the start of the bad record: after one good record of 40 bytes, ValidLength is
      // 40. A chain that runs out without an end record also lands here, with a length error.
      Finish(Result, Offset, 0);
      return Result;
    }
    Header Head = HeaderAt(State.Chain + Offset);
    // An accepted record is at least 28 bytes long and fits the rest, so Offset always advances
    // and never passes ChainLength.
    Offset += Head.TotalLength;
    if (Head.Type == ZVM_CONFIG_TYPE_END) {
      Finish(0, Offset, 1);
      return 0;
    }
  }
}

Zvm_Error Zvm_Config_GetStatus(int32_t Index, Zvm_ConfigStatus* Status) {
  if (Index != 0) return ZVM_CONFIG_ERROR_INDEX;
  if (Status != nullptr) *Status = State.Status;
  return 0;
}

// Sorts without extra storage: each pass visits the records of one order and picks the next higher
// order present. For orders 5, -3, 5 the pass at -100 finds -3, the next visits it and finds 5,
// and the third visits both fives in chain order.
Zvm_Error Zvm_Config_ForEachRecord(uint16_t Type, uint16_t Subtype, Zvm_ConfigRecordCallback Callback, void* User) {
  if (Callback == nullptr) return 0;
  const uint32_t Valid = State.Status.ValidLength;
  for (int32_t Order = OrderFirst; Order <= OrderLast;) {
    // Stays at 101 when no higher order is left, which ends the outer loop; it also shuts out
    // orders above 100.
    int32_t Next = OrderLast + 1;
    uint32_t Offset = 0;
    while (Valid - Offset >= ZVM_CONFIG_HEADER_SIZE) {
      Header Head = HeaderAt(State.Chain + Offset);
      if (Head.Magic != ZVM_CONFIG_MAGIC || Head.TotalLength < ZVM_CONFIG_HEADER_SIZE) break;
      if (Head.Type == Type && (Subtype == 0 || Head.Subtype == Subtype)) {
        if (Head.Order == Order) {
          if (Callback(static_cast<int16_t>(Head.Subtype), State.Chain + Offset + ZVM_CONFIG_HEADER_SIZE,
                       Head.PayloadLength, User) != 0) {
            // A stop asked for by the callback is no error; the caller learns of it through User.
            return 0;
          }
        } else if (Head.Order > Order && Head.Order < Next) {
          Next = Head.Order;
        }
      }
      // Keeps Offset within Valid, so the unsigned subtraction in the loop condition cannot wrap.
      if (Head.TotalLength > Valid - Offset) break;
      Offset += Head.TotalLength;
    }
    Order = Next;
  }
  return 0;
}

Zvm_Error Zvm_Config_ForEachRecordChecked(uint16_t Type, uint16_t Subtype, Zvm_ConfigRecordCallback Callback,
                                          void* User) {
  if (!State.Loaded) return ZVM_CONFIG_ERROR_NOT_LOADED;
  return Zvm_Config_ForEachRecord(Type, Subtype, Callback, User);
}

Zvm_Error Zvm_Config_ForEachStringRecord(Zvm_ConfigStringCallback Callback, void* User) {
  if (!State.Loaded) return ZVM_CONFIG_ERROR_NOT_LOADED;
  if (Callback == nullptr) return 0;
  StringVisit Visit{Callback, User, 0};
  return Zvm_Config_ForEachRecord(ZVM_CONFIG_TYPE_STRINGS, 0, VisitStringRecord, &Visit);
}

Zvm_Error Zvm_Config_GetFirstWord(uint32_t* Value) {
  FirstWord Search{0, 0};
  if (State.Loaded) Zvm_Config_ForEachRecord(ZVM_CONFIG_TYPE_WORD, 0, TakeFirstWord, &Search);
  // Stored before the error returns, so the caller gets 0 rather than an untouched variable when
  // nothing was read.
  if (Value != nullptr) *Value = Search.Word;
  if (!State.Loaded) return ZVM_CONFIG_ERROR_NOT_LOADED;
  return Search.Found ? 0 : -1;
}

int32_t Zvm_Config_HasValuePreset(int32_t N) {
  int32_t Subtype = SubtypeOfSet(N);
  int32_t Found = 0;
  if (!State.Loaded || Subtype < 0) return 0;
  Zvm_Config_ForEachRecord(ZVM_CONFIG_TYPE_VALUE_PRESET, static_cast<uint16_t>(Subtype), NoteFound, &Found);
  return Found;
}

Zvm_Error Zvm_Config_VisitValuePreset(int32_t N, uint16_t FirstId, uint16_t LastId, Zvm_ConfigPresetCallback Callback,
                                      void* User) {
  if (!State.Loaded) return ZVM_CONFIG_ERROR_NOT_LOADED;
  int32_t Subtype = SubtypeOfSet(N);
  if (Callback == nullptr || Subtype < 0) return 0;
  // Only the pair 0, 0 means all ids; 0 to 5 is used as given.
  if (FirstId == 0 && LastId == 0) {
    FirstId = AllIdsFirst;
    LastId = AllIdsLast;
  }
  PresetVisit Visit{FirstId, LastId, Callback, User};
  return Zvm_Config_ForEachRecord(ZVM_CONFIG_TYPE_VALUE_PRESET, static_cast<uint16_t>(Subtype), VisitPresetRecord,
                                  &Visit);
}

// Clears SourceAdded too, so the next Zvm_Config_Initialize adds the source again; the listener
// side must no longer hold it by then.
void Zvm_Config_ResetForTest() { std::memset(static_cast<void*>(&State), 0, sizeof State); }
