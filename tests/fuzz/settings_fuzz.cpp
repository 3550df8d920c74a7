// The settings buffers a host imports and the values it writes by id. An
// import is checked against a reference reader of the buffer format: what
// the raw transfer leaves in settings block 1 is exactly what the reference
// applies, a checked import either does the same or refuses and changes
// nothing, and an export of the result imports to the same export again.
// A write by id changes its own variable and nothing else.
#include "app/host_transfer.h"
#include "app/host_values.h"
#include "fakehost/fake_host.h"
#include "fuzz/fuzz_target.h"
#include "util/bytes.h"
#include "util/crc.h"
#include "values/settings.h"
#include "values/value_access.h"
#include "values/value_store.h"

namespace {

constexpr int32_t Chunk = HOST_TRANSFER_CHUNK;
constexpr uint8_t MapStart = 0xBF, Break = 0xFF;

const ValueDescriptor* Setting(ValueId Id) {
  const ValueDescriptor* D = Value_FindDescriptor(Id);
  if (D == nullptr || D->Target.Variable() == nullptr) return nullptr;
  return ValueStore_GetBlock(D->Target.Variable()) == 1 ? D : nullptr;
}

// A CBOR head in the four shortest forms, ending before Limit.
bool Head(const fuzz::Bytes& B, uint32_t Limit, uint32_t* At, uint8_t* Major, uint32_t* Argument) {
  if (*At >= Limit) return false;
  uint8_t Info = B[*At] & 0x1F;
  uint32_t Extra = Info < 24 ? 0 : Info <= 26 ? 1u << (Info - 24) : 99;
  if (Extra == 99 || *At + 1 + Extra > Limit) return false;
  uint32_t Value = Info < 24 ? Info : 0;
  for (uint32_t i = 0; i < Extra; ++i) Value = Value << 8 | B[*At + 1 + i];
  *Major = B[*At] >> 5;
  *Argument = Value;
  *At += 1 + Extra;
  return true;
}

// The reference reader: applies one chunk to the values as the format says.
// Fixed records (format 0: u16 id, format 1: u32 storage key; an i32 value
// and a CRC-16 each, a bad one skipped; id 0 carries version and format)
// until a map format; then a map of key and value items (format 2 keyed by
// id, 3 by storage key) that ends at its break, at the first item that is
// not whole before the chunk's last byte, or at a short byte string.
void ReferenceApply(const fuzz::Bytes& B) {
  uint32_t Size = static_cast<uint32_t>(B.size()), At = 0, Format = 0;
  while ((Format & 2) == 0) {
    uint32_t Record = Format == 1 ? 10 : 8;
    if (Size - At < Record) return;
    const uint8_t* R = B.data() + At;
    At += Record;
    if (Zvm_Crc16_Calculate(R, static_cast<int32_t>(Record - 2)) != Zvm_Bytes_LoadU16LE(R + Record - 2)) continue;
    uint32_t Key = Format == 1 ? Zvm_Bytes_LoadU32LE(R) : Zvm_Bytes_LoadU16LE(R);
    auto Value = static_cast<int32_t>(Zvm_Bytes_LoadU32LE(R + (Format == 1 ? 4 : 2)));
    if (Key == 0) {
      Format = static_cast<uint32_t>(Value) >> 16;
      continue;
    }
    ValueId Id = Format == 1 ? Value_FindIdByStorageKey(Key) : static_cast<ValueId>(Key);
    const ValueDescriptor* D = Setting(Id);
    if (D != nullptr && ValueType_IsNumber(D->Type)) Value_SetRaw(Id, D, Value);
  }
  if (At >= Size || B[At] != MapStart) return;
  ++At;
  const uint32_t Limit = Size - 1;
  while (At < Size && B[At] != Break) {
    uint8_t Major;
    uint32_t Argument;
    if (!Head(B, Limit, &At, &Major, &Argument) || Major > 1) return;
    int32_t Key = Major == 1 ? static_cast<int32_t>(~Argument) : static_cast<int32_t>(Argument);
    ValueId Id = (Format & 1) ? Value_FindIdByStorageKey(static_cast<uint32_t>(Key)) : static_cast<ValueId>(Key);
    if (!Head(B, Limit, &At, &Major, &Argument)) return;
    uint32_t Start = At;
    if (Major == 2) {
      if (Argument > Limit - At) return;
      At += Argument;
    } else if (Major > 1) {
      return;
    }
    const ValueDescriptor* D = Id != 0 ? Setting(Id) : nullptr;
    if (D == nullptr) continue;
    bool Blob = (D->Type & 0xF000) == VALUE_TYPE_BLOB;
    if (Blob && Major == 2) {
      uint32_t Length = ValueType_ByteBlockLength(D->Type);
      std::memcpy(D->Target.Variable(), B.data() + Start, std::min(Argument, Length));
      if (Argument < Length) return;
    } else if (!Blob && Major != 2 && ValueType_IsNumber(D->Type)) {
      Value_SetRaw(Id, D, Major == 1 ? static_cast<int32_t>(~Argument) : static_cast<int32_t>(Argument));
    }
  }
}

// Puts right the CRC of each fixed record, the header's included, so that
// the reader gets past them.
void FixChecks(fuzz::Bytes& Buffer) {
  for (size_t Base = 0; Base < Buffer.size(); Base += Chunk) {
    size_t Size = std::min<size_t>(Chunk, Buffer.size() - Base);
    uint32_t At = 0, Format = 0;
    while ((Format & 2) == 0) {
      uint32_t Record = Format == 1 ? 10 : 8;
      if (Size - At < Record) break;
      uint8_t* R = Buffer.data() + Base + At;
      At += Record;
      Zvm_Bytes_StoreU16LE(R + Record - 2, Zvm_Crc16_Calculate(R, static_cast<int32_t>(Record - 2)));
      uint32_t Key = Format == 1 ? Zvm_Bytes_LoadU32LE(R) : Zvm_Bytes_LoadU16LE(R);
      if (Key == 0) Format = Zvm_Bytes_LoadU32LE(R + (Format == 1 ? 4 : 2)) >> 16;
    }
  }
}

fuzz::Bytes Block1() { return fuzz::Bytes(ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE); }
void SetBlock1(const fuzz::Bytes& B) { std::memcpy(ValueStoreBlock1, B.data(), B.size()); }

void Start() {
  fakehost::components::SetStorageSizes({4096, 4096});
  fakehost::ResetAll();
  ValueStore_CopyDefaultsBlock1();
  ValueStore_CopyDefaultsBlock2();
  ValueStore_CopyDefaultsVolatile();
}

void CheckImport(const fuzz::Bytes& Buffer, bool RoundTrip) {
  Start();
  auto Length = static_cast<int32_t>(Buffer.size());
  // The settings before: the defaults as an import of an empty buffer
  // leaves them.
  fuzz::Bytes Empty(Chunk, Break);
  const uint8_t Header[6] = {0, 0, 1, 0, 3, 0};
  std::memcpy(Empty.data(), Header, 6);
  Zvm_Bytes_StoreU16LE(Empty.data() + 6, Zvm_Crc16_Calculate(Header, 6));
  Empty[8] = MapStart;
  FUZZ_CHECK(Controller_BufferToStorage(Empty.data(), Chunk) == ZVM_OK);
  const fuzz::Bytes Base = Block1();

  bool Whole = true;
  for (int32_t At = 0; At < Length; At += Chunk) {
    int32_t Size = std::min(Chunk, Length - At);
    if (Controller_CheckSettingsBuffer(Buffer.data() + At, Size) != ZVM_OK) Whole = false;
  }
  for (int32_t At = 0; At < Length && Whole; At += Chunk) {
    ReferenceApply(fuzz::Bytes(Buffer.begin() + At, Buffer.begin() + std::min(Length, At + Chunk)));
  }
  const fuzz::Bytes Expected = Block1();

  SetBlock1(Base);
  Zvm_Error Raw = Controller_BufferToStorage(Buffer.data(), Length);
  FUZZ_CHECK(Raw == (Whole ? ZVM_OK : ZVM_ERROR_DATA));
  FUZZ_CHECK(Block1() == (Whole ? Expected : Base));

  SetBlock1(Base);
  // The checked import: the number of settings applied, or a refusal.
  int32_t Checked = Controller_ImportSettings(Buffer.data(), Length, false);
  bool Refused = Whole && Controller_CheckImportValues(Buffer.data(), Length, nullptr, 0) > 0;
  if (!Whole || Refused) {
    FUZZ_CHECK(Checked == (!Whole ? ZVM_ERROR_DATA : HOST_IMPORT_VALUES_REFUSED));
  } else {
    FUZZ_CHECK(Checked >= 0);
  }
  FUZZ_CHECK(Block1() == (Checked >= 0 ? Expected : Base));

  if (!RoundTrip) return;
  // What the import left exports, and that export imports to itself (with
  // the checks when the checked import took the buffer: every value is then
  // one that they accept).
  SetBlock1(Expected);
  fuzz::Bytes Export(64 * Chunk);
  int32_t Exported = Controller_StorageToBuffer(Export.data(), static_cast<int32_t>(Export.size()));
  FUZZ_CHECK(Exported > 0 && Exported % Chunk == 0);
  Export.resize(static_cast<size_t>(Exported));
  SetBlock1(Base);
  if (Checked >= 0) {
    FUZZ_CHECK(Controller_ImportSettings(Export.data(), Exported, false) >= 0);
  } else {
    FUZZ_CHECK(Controller_BufferToStorage(Export.data(), Exported) == ZVM_OK);
  }
  fuzz::Bytes Again(64 * Chunk);
  FUZZ_CHECK(Controller_StorageToBuffer(Again.data(), static_cast<int32_t>(Again.size())) == Exported);
  Again.resize(static_cast<size_t>(Exported));
  FUZZ_CHECK(Again == Export);
}

// Writes by id: each changes the bytes of its own variable (of a bit, the
// bit) and reads back as written when the number fits.
void CheckWrites(fuzz::Input& In) {
  Start();
  while (In.Left() >= 7) {
    int32_t Word = static_cast<int32_t>(In.U16() | (In.Byte() % 8) << 16);
    auto Value = static_cast<int32_t>(In.U32());
    static uint8_t Before1[VALUE_STORE_BLOCK1_SIZE], Before2[VALUE_STORE_BLOCK2_SIZE],
        Before3[VALUE_STORE_VOLATILE_SIZE];
    std::memcpy(Before1, ValueStoreBlock1, sizeof Before1);
    std::memcpy(Before2, ValueStoreBlock2, sizeof Before2);
    std::memcpy(Before3, ValueStoreVolatile, sizeof Before3);
    Controller_SetValuesById(1, &Word, &Value);
    const ValueDescriptor* D = Value_FindDescriptor(static_cast<ValueId>(Word));
    const uint8_t* From = nullptr;
    size_t Count = 0;
    uint8_t Mask = 0xFF;
    if (D != nullptr && D->Target.Variable() != nullptr && ValueType_IsByteBlock(D->Type)) {
      uint32_t Offset = static_cast<uint32_t>(Word >> 16) * 4, Length = ValueType_ByteBlockLength(D->Type);
      From = static_cast<const uint8_t*>(D->Target.Variable()) + Offset;
      Count = Offset < Length ? std::min<uint32_t>(4, Length - Offset) : 0;
    } else if (D != nullptr && D->Target.Variable() != nullptr && ValueType_IsNumber(D->Type) && (Word >> 16) == 0) {
      From = static_cast<const uint8_t*>(D->Target.Variable());
      Count = Settings_GetValueSize(D->Type);
      if (ValueType_IsBit(D->Type)) Mask = static_cast<uint8_t>(1u << ValueType_BitIndex(D->Type));
    }
    auto Changed = [&](const uint8_t* Before, const uint8_t* Now, size_t Size) {
      if (std::memcmp(Before, Now, Size) == 0) return;
      for (size_t i = 0; i < Size; ++i) {
        if (Before[i] == Now[i]) continue;
        bool Own = Now + i >= From && Now + i < From + Count && ((Before[i] ^ Now[i]) & ~Mask) == 0;
        FUZZ_CHECK(Own);
      }
    };
    Changed(Before1, ValueStoreBlock1, sizeof Before1);
    Changed(Before2, ValueStoreBlock2, sizeof Before2);
    Changed(Before3, ValueStoreVolatile, sizeof Before3);
    if (Count > 0 && !ValueType_IsByteBlock(D->Type) && ValueType_FitsNumber(D->Type, Value)) {
      int32_t Read = ~Value;
      Controller_GetValuesById(1, &Word, &Read);
      FUZZ_CHECK(Read == Value);
    }
  }
}

}  // namespace

// Byte 0: bit 0 writes by id (set) or an import; bit 1 puts the records'
// checks right first; bit 2 exports the result and imports it again (an
// export walks every value: only some inputs pay for it).
ZVM_FUZZ_TARGET(settings) {
  fuzz::Input In(Data, Size);
  uint8_t Flags = In.Byte();
  if (Flags & 1) return CheckWrites(In);
  fuzz::Bytes Buffer = In.Take(4 * Chunk);
  if (Flags & 2) FixChecks(Buffer);
  CheckImport(Buffer, Flags & 4);
}

ZVM_FUZZ_SEEDS(settings) {
  Start();
  // An export of the defaults with a few settings changed, whole and cut.
  Value_SetRawById(70, 3);
  Value_SetRawById(72, 1);
  fuzz::Bytes Export(64 * Chunk);
  Export.resize(static_cast<size_t>(Controller_StorageToBuffer(Export.data(), static_cast<int32_t>(Export.size()))));
  fuzz::Bytes First{0};
  First.insert(First.end(), Export.begin(), Export.begin() + Chunk);
  fuzz::Bytes Two{6};
  Two.insert(Two.end(), Export.begin(), Export.begin() + std::min<size_t>(Export.size(), 2 * Chunk));
  fuzz::Bytes Cut{0};
  Cut.insert(Cut.end(), Export.begin(), Export.begin() + 300);
  // A chunk of fixed records (format 0, then a switch to format 2).
  fuzz::Bytes Records{2, 0, 0, 1, 0, 0, 0, 0, 0};
  for (uint16_t Id : {70, 71, 72}) {
    Records.insert(Records.end(), {static_cast<uint8_t>(Id), 0, 2, 0, 0, 0, 0, 0});
  }
  Records.insert(Records.end(), {0, 0, 1, 0, 2, 0, 0, 0, MapStart, 0x18, 70, 4, Break});
  // Writes by id: a number, a bit, a word of a byte block, an unknown id.
  fuzz::Bytes Writes{1, 70, 0, 0, 5, 0, 0, 0, 72, 0, 0, 1, 0, 0, 0, 0x3D, 0x4B, 2, 1, 2, 3, 4, 0xFE, 0xFF, 0, 9, 0, 0, 0};
  return {First, Two, Cut, Records, Writes};
}
