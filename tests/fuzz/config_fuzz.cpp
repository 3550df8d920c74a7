// The host's configuration-record chain against a reference walk: the load
// keeps exactly the records up to the end record, refuses a damaged chain
// whole, and the value presets, strings and words visited are those of the
// kept records in the order they give; the defaults then load with them.
#include <algorithm>

#include "fakehost/fake_host.h"
#include "fuzz/fuzz_target.h"
#include "platform/config_blobs.h"
#include "presets/settings_defaults.h"
#include "util/bytes.h"
#include "util/config_records.h"
#include "util/crc.h"
#include "values/value_store.h"

namespace {

struct Record {
  uint16_t Type, Subtype;
  int8_t Order;
  fuzz::Bytes Payload;
};

struct Walk {
  Zvm_Error Result = 0;
  uint32_t Valid = 0;
  std::vector<Record> Records;
};

// The reference: records one after the other, each whole inside the chain
// with its magic, lengths and checksums, up to and with the end record.
Walk ReferenceWalk(const fuzz::Bytes& Chain) {
  Walk W;
  size_t Size = std::min<size_t>(Chain.size(), ZVM_CONFIG_CHAIN_LIMIT);
  if (Size == 0) return W;
  uint64_t At = 0;
  for (;;) {
    uint64_t Left = Size - At;
    const uint8_t* R = Chain.data() + At;
    auto Fail = [&](Zvm_Error E) {
      W.Result = E;
      W.Valid = static_cast<uint32_t>(At);
      W.Records.clear();
      return W;
    };
    if (Left < 8 || Zvm_Bytes_LoadU32LE(R + 4) > Left) return Fail(ZVM_CONFIG_ERROR_LENGTH);
    if (Zvm_Bytes_LoadU32LE(R) != ZVM_CONFIG_MAGIC) return Fail(ZVM_CONFIG_ERROR_MAGIC);
    if (Left < ZVM_CONFIG_HEADER_SIZE) return Fail(ZVM_CONFIG_ERROR_LENGTH);
    if (Zvm_Crc32_Calculate(R, 24) != Zvm_Bytes_LoadU32LE(R + 24)) return Fail(ZVM_CONFIG_ERROR_CHECKSUM);
    uint32_t Total = Zvm_Bytes_LoadU32LE(R + 4), Payload = Zvm_Bytes_LoadU32LE(R + 16);
    if (uint64_t{Total} < uint64_t{Payload} + ZVM_CONFIG_HEADER_SIZE) return Fail(ZVM_CONFIG_ERROR_LENGTH);
    if (Zvm_Crc32_Calculate(R + 28, static_cast<int32_t>(Payload)) != Zvm_Bytes_LoadU32LE(R + 20)) {
      return Fail(ZVM_CONFIG_ERROR_CHECKSUM);
    }
    uint16_t Type = Zvm_Bytes_LoadU16LE(R + 8);
    W.Records.push_back({Type, Zvm_Bytes_LoadU16LE(R + 10), static_cast<int8_t>(R[12]),
                         fuzz::Bytes(R + 28, R + 28 + Payload)});
    At += Total;
    if (Type == ZVM_CONFIG_TYPE_END) {
      W.Valid = static_cast<uint32_t>(At);
      return W;
    }
  }
}

// The records of a type (and subtype) in visiting order: by order, ties in
// chain order; orders outside -100..100 never.
std::vector<const Record*> Visiting(const Walk& W, uint16_t Type, uint16_t Subtype) {
  std::vector<const Record*> Out;
  for (const Record& R : W.Records) {
    if (R.Type == Type && (Subtype == 0 || R.Subtype == Subtype) && R.Order >= -100 && R.Order <= 100) {
      Out.push_back(&R);
    }
  }
  std::stable_sort(Out.begin(), Out.end(), [](const Record* A, const Record* B) { return A->Order < B->Order; });
  return Out;
}

using Entries = std::vector<std::pair<uint16_t, uint32_t>>;

// Puts right each record's checksums (walking by the lengths it has), so that
// the fuzzer reaches the records' contents.
void FixChecks(fuzz::Bytes& Chain) {
  uint64_t At = 0;
  while (At + ZVM_CONFIG_HEADER_SIZE <= Chain.size()) {
    uint8_t* R = Chain.data() + At;
    uint32_t Total = Zvm_Bytes_LoadU32LE(R + 4), Payload = Zvm_Bytes_LoadU32LE(R + 16);
    if (Payload <= Chain.size() - At - ZVM_CONFIG_HEADER_SIZE) {
      Zvm_Bytes_StoreU32LE(R + 20, Zvm_Crc32_Calculate(R + 28, static_cast<int32_t>(Payload)));
    }
    Zvm_Bytes_StoreU32LE(R + 24, Zvm_Crc32_Calculate(R, 24));
    if (Total < ZVM_CONFIG_HEADER_SIZE) break;
    At += Total;
  }
}

}  // namespace

// Byte 0 bit 0: put the checksums right first. The rest is the chain.
ZVM_FUZZ_TARGET(config) {
  fuzz::Input In(Data, Size);
  uint8_t Flags = In.Byte();
  fuzz::Bytes Chain = In.Rest();
  if (Flags & 1) FixChecks(Chain);
  static const bool Started = [] {
    fakehost::ResetAll();
    return true;
  }();
  (void)Started;
  Platform_SetConfiguration(CONFIG_BLOB_RECORD_CHAIN, 0, Chain.data(), static_cast<uint32_t>(Chain.size()));
  const Walk W = ReferenceWalk(Chain);
  FUZZ_CHECK(Zvm_Config_Load() == W.Result);
  Zvm_ConfigStatus Status{};
  FUZZ_CHECK(Zvm_Config_GetStatus(0, &Status) == 0);
  FUZZ_CHECK(Status.Status == W.Result && Status.ValidLength == W.Valid);
  FUZZ_CHECK(Status.Crc == Zvm_Crc32_Calculate(Chain.data(), static_cast<int32_t>(W.Valid)));
  bool Loaded = W.Result == 0;

  // The base preset: entries of records with 10 bytes or more whose flag
  // bit 0 is clear, ids 1..32767.
  Entries Expected;
  for (const Record* R : Visiting(W, ZVM_CONFIG_TYPE_VALUE_PRESET, 1)) {
    if (R->Payload.size() < 10 || (Zvm_Bytes_LoadU32LE(R->Payload.data()) & 1)) continue;
    for (size_t At = 4; R->Payload.size() - At >= 6; At += 6) {
      uint16_t Id = Zvm_Bytes_LoadU16LE(R->Payload.data() + At);
      if (Id >= 1 && Id <= 32767) Expected.emplace_back(Id, Zvm_Bytes_LoadU32LE(R->Payload.data() + At + 2));
    }
  }
  Entries Got;
  Zvm_Error Visit = Zvm_Config_VisitValuePreset(
      -1, 0, 0, [](uint16_t Id, uint32_t Value, void* User) { static_cast<Entries*>(User)->emplace_back(Id, Value); },
      &Got);
  FUZZ_CHECK(Visit == (Loaded ? 0 : ZVM_CONFIG_ERROR_NOT_LOADED));
  FUZZ_CHECK(Got == (Loaded ? Expected : Entries{}));
  FUZZ_CHECK(Zvm_Config_HasValuePreset(-1) == (Loaded && !Visiting(W, ZVM_CONFIG_TYPE_VALUE_PRESET, 1).empty()));

  // Strings: up to three, each ended inside the payload.
  int Strings = 0;
  Zvm_Error StringResult = Zvm_Config_ForEachStringRecord(
      [](int32_t Index, const char* A, const char* B, const char* C, void* User) {
        int& Count = *static_cast<int*>(User);
        FUZZ_CHECK(Index == ++Count);
        FUZZ_CHECK(A != nullptr || (B == nullptr && C == nullptr));
        FUZZ_CHECK(B != nullptr || C == nullptr);
      },
      &Strings);
  FUZZ_CHECK(StringResult == (Loaded ? 0 : ZVM_CONFIG_ERROR_NOT_LOADED));
  FUZZ_CHECK(Strings == (Loaded ? static_cast<int>(Visiting(W, ZVM_CONFIG_TYPE_STRINGS, 0).size()) : 0));

  uint32_t Word = 7;
  Zvm_Error WordResult = Zvm_Config_GetFirstWord(&Word);
  const Record* First = nullptr;
  for (const Record* R : Visiting(W, ZVM_CONFIG_TYPE_WORD, 0)) {
    if (R->Payload.size() >= 4) {
      First = R;
      break;
    }
  }
  if (!Loaded) {
    FUZZ_CHECK(WordResult == ZVM_CONFIG_ERROR_NOT_LOADED && Word == 0);
  } else if (First == nullptr) {
    FUZZ_CHECK(WordResult == -1 && Word == 0);
  } else {
    FUZZ_CHECK(WordResult == 0 && Word == Zvm_Bytes_LoadU32LE(First->Payload.data()));
  }

  // The defaults with the base preset over them.
  Settings_LoadDefaults(1, 1, 0);
}

ZVM_FUZZ_SEEDS(config) {
  auto Record = [](fuzz::Bytes& Chain, uint16_t Type, uint16_t Subtype, int8_t Order, const fuzz::Bytes& Payload) {
    fuzz::Bytes Head(28, 0);
    Zvm_Bytes_StoreU32LE(Head.data(), ZVM_CONFIG_MAGIC);
    Zvm_Bytes_StoreU32LE(Head.data() + 4, static_cast<uint32_t>(28 + Payload.size()));
    Zvm_Bytes_StoreU16LE(Head.data() + 8, Type);
    Zvm_Bytes_StoreU16LE(Head.data() + 10, Subtype);
    Head[12] = static_cast<uint8_t>(Order);
    Zvm_Bytes_StoreU32LE(Head.data() + 16, static_cast<uint32_t>(Payload.size()));
    Zvm_Bytes_StoreU32LE(Head.data() + 20, Zvm_Crc32_Calculate(Payload.data(), static_cast<int32_t>(Payload.size())));
    Zvm_Bytes_StoreU32LE(Head.data() + 24, Zvm_Crc32_Calculate(Head.data(), 24));
    Chain.insert(Chain.end(), Head.begin(), Head.end());
    Chain.insert(Chain.end(), Payload.begin(), Payload.end());
  };
  fuzz::Bytes Chain{0};
  // The base preset: the language (70) and a bit setting (72).
  Record(Chain, ZVM_CONFIG_TYPE_VALUE_PRESET, 1, 2, {0, 0, 0, 0, 70, 0, 3, 0, 0, 0, 72, 0, 1, 0, 0, 0});
  Record(Chain, ZVM_CONFIG_TYPE_STRINGS, 0, 0, {'a', 0, 'b', 'c', 0, 'd', 0});
  Record(Chain, ZVM_CONFIG_TYPE_VALUE_PRESET, 3, -1, {0, 0, 0, 0, 71, 0, 0x39, 0x30, 0, 0});
  Record(Chain, ZVM_CONFIG_TYPE_WORD, 0, 5, {0x78, 0x56, 0x34, 0x12});
  fuzz::Bytes Whole = Chain;
  Record(Whole, ZVM_CONFIG_TYPE_END, 0, 0, {});
  fuzz::Bytes Fix = Whole;
  Fix[0] = 1;
  Fix[1 + 20] ^= 0x55;  // a payload checksum to be put right
  return {Whole, Chain, Fix};
}
