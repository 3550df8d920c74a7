// The value methods (describe, show, set and read a value by id) and the two
// composite items of the replies: a value's text and a menu line.
#include <cstring>

#include "rpc/rpc_glue.h"
#include "rpc/rpc_internal.h"
#include "ui/menu/menu_engine.h"
#include "util/utf8.h"
#include "values/settings.h"
#include "values/text_line.h"
#include "values/value_access.h"
#include "values/value_info.h"

namespace {

// The text bytes a reply carries: no character starts at byte 60 or later.
constexpr int32_t TextStartLimit = 60;
constexpr uint32_t FormatNumberAndUnit = 12;

// On a miss this fills Result and returns null, on a hit it leaves Result alone, so callers test
// the pointer and hand back Result as it stands.
const ValueDescriptor* FindOrFail(uint16_t Id, Zvm_Error* Result) {
  const ValueDescriptor* D = Value_FindDescriptor(Id);
  if (D == nullptr) *Result = RPC_ERROR_CREATE(RPC_ERROR_NO_VALUE, "Unable to find value info");
  return D;
}

// The runs of candidates Min, Min + Step, ... <= Max that the value's
// callback does not exclude (or that it names, NextCandidate), as
// [first, last] pairs in an indefinite array.
// The count of candidates and the last one are worked out in 64 bits, so a
// range near the limits of 32 bits neither overflows nor loops; a range of
// more candidates than a peer could wait for is one run.
Zvm_Error WriteRuns(CborWriter* W, uint16_t Id, const ValueDescriptor* D, const ValueInfo& Range, bool Off) {
  // The head goes out before the range is judged, so a range with nothing to list still gives a
  // complete empty array and the items after it in the reply keep their places. The early exit
  // also keeps a Step of 0 away from the division below.
  Zvm_Error Result = CborWriter_WriteArrayHead(W, CBOR_WRITER_INDEFINITE);
  if (Result < 0 || Off || Range.Min > Range.Max || Range.Step <= 0) {
    return Result < 0 ? Result : CborWriter_WriteBreak(W);
  }
  // Last is the highest grid number, which may lie below Max: Min 0, Max 10 and Step 3 give 4
  // candidates and a Last of 9.
  int64_t Candidates = (static_cast<int64_t>(Range.Max) - Range.Min) / Range.Step + 1;
  int64_t Last = Range.Min + (Candidates - 1) * Range.Step;
  auto WriteRun = [W](int64_t First, int64_t End) {
    Zvm_Error R = CborWriter_WriteArrayHead(W, 2);
    if (R >= 0) R = CborWriter_WriteInt(W, First);
    if (R >= 0) R = CborWriter_WriteInt(W, End);
    return R;
  };
  if (Range.NextCandidate != nullptr) {
    // The value names the numbers it takes itself: runs of grid neighbours,
    // however wide the range.
    int32_t After = Range.Min > INT32_MIN ? Range.Min - 1 : INT32_MIN;
    bool Open = false;
    int64_t First = 0;
    int64_t End = 0;
    for (;;) {
      int32_t Number = Range.NextCandidate(After);
      // Each accepted number must be above the one before, so After rises on every pass and the
      // loop ends even if the callback repeats itself or goes back.
      if (Number <= After || Number > Range.Max) break;
      // A run grows only while numbers are exactly one Step apart. With Step 5 and the numbers 10,
      // 15, 30, the 30 differs from 15 + 5, so [10, 15] is written here and [30, 30] after the
      // loop.
      if (Open && Number != End + Range.Step) {
        Result = WriteRun(First, End);
        Open = false;
        if (Result < 0) break;
      }
      if (!Open) First = Number;
      Open = true;
      End = Number;
      After = Number;
    }
    if (Result >= 0 && Open) Result = WriteRun(First, End);
    return Result < 0 ? Result : CborWriter_WriteBreak(W);
  }
  // This shortcut asks for no exclusions, so the single run may span candidates that the walk
  // below would have left out.
  if (Candidates > RPC_RUN_CANDIDATE_LIMIT) {
    Result = WriteRun(Range.Min, Last);
    return Result < 0 ? Result : CborWriter_WriteBreak(W);
  }
  bool InRun = false;
  int64_t RunStart = 0;
  for (int64_t n = 0; n < Candidates && Result >= 0; ++n) {
    int64_t Candidate = Range.Min + n * Range.Step;
    ValueInfo Info{};
    // Info is fresh for each candidate and only its CandidateBlocked is read; the limits being
    // walked stay those of Range.
    Value_GetInfoReset(Id, D, static_cast<int32_t>(Candidate), &Info, 1);
    bool Excluded = Info.CandidateBlocked > 0;
    if (!Excluded && !InRun) {
      InRun = true;
      RunStart = Candidate;
    } else if (Excluded && InRun) {
      InRun = false;
      // The run ended one step before the excluded candidate: for 0 to 4 with Step 1 and 2
      // excluded, this writes [0, 1], and the run opened at 3 is closed after the loop as [3, 4].
      Result = WriteRun(RunStart, Candidate - Range.Step);
    }
  }
  if (Result >= 0 && InRun) Result = WriteRun(RunStart, Last);
  return Result < 0 ? Result : CborWriter_WriteBreak(W);
}

}  // namespace

// Copies the shared TextLine out as UTF-8 and returns the length without the closing zero. Out
// needs TextStartLimit + 4 bytes: a character starting at byte 59 can take four bytes, up to byte
// 62, which leaves byte 63 for the zero.
uint32_t Rpc_TextLineToUtf8(char* Out) {
  int32_t Length = 0;
  for (int32_t i = 0; i < TEXT_LINE_SIZE && TextLine[i] != 0 && Length < TextStartLimit; ++i) {
    Zvm_Utf8_Encode(Out, &Length, TextLine[i]);
  }
  Out[Length] = 0;
  return static_cast<uint32_t>(Length);
}

// Id 0 stands for no value and becomes a CBOR null. Otherwise the current value is formatted
// through TextLine, which overwrites whatever text was there; copying it to a local buffer at once
// lets two calls follow each other, as in Rpc_EncodeMenuLine.
Zvm_Error Rpc_EncodeValueText(CborWriter* Writer, uint16_t Id) {
  if (Id == 0) return CborWriter_WriteNull(Writer);
  const ValueDescriptor* D = Value_FindDescriptor(Id);
  int32_t Value = Value_Get(Id, D, 1);
  TextLine[0] = 0;
  Value_Format(Id, D, Value, FormatNumberAndUnit, 1);
  char Text[TextStartLimit + 4];
  uint32_t Length = Rpc_TextLineToUtf8(Text);
  return CborWriter_WriteTextN(Writer, Text, Length);
}

// The items carry no names, so the peer can tell them apart only by position. Absent parts are
// therefore written as null or 0 and never skipped, and a line without an item is encoded from an
// empty one.
Zvm_Error Rpc_EncodeMenuLine(CborWriter* W, const MenuLine* Line) {
  const MenuItem* Item = Line->Item;
  static const MenuItem NoItem{};
  if (Item == nullptr) Item = &NoItem;
  // Sign-extends a 32-bit field before it is written as unsigned: 5 stays 5, while 0xFFFFFFFF goes
  // out as 0xFFFFFFFFFFFFFFFF. Flags is written without this widening.
  auto Wide = [](uint32_t Field) { return static_cast<int64_t>(static_cast<int32_t>(Field)); };
  Zvm_Error R = CborWriter_WriteArrayHead(W, CBOR_WRITER_INDEFINITE);
  const char* Label = nullptr;
  int32_t Language = Menu_GetLanguage();
  // A language outside the table leaves Label null, so the index never runs past Text.
  if (Item->Label != nullptr && Language >= 0 && Language < TEXT_LANGUAGE_COUNT) Label = Item->Label->Text[Language];
  if (R >= 0) R = Label != nullptr ? CborWriter_WriteText(W, Label) : CborWriter_WriteNull(W);
  if (R >= 0) R = Rpc_EncodeValueText(W, Item->LabelValueId);
  if (R >= 0) R = Rpc_EncodeValueText(W, Item->ValueId);
  if (R >= 0) R = CborWriter_WriteInt(W, Item->ValueId != 0 ? Value_GetById(Item->ValueId) : 0);
  if (R >= 0) R = CborWriter_WriteInt(W, Item->SecondValueId != 0 ? Value_GetById(Item->SecondValueId) : 0);
  if (R >= 0) R = CborWriter_WriteUInt(W, static_cast<uint64_t>(Wide(Line->Style)));
  if (R >= 0) R = CborWriter_WriteUInt(W, static_cast<uint64_t>(Wide(Line->Kind)));
  if (R >= 0) R = CborWriter_WriteInt(W, Line->Indent);
  if (R >= 0) R = CborWriter_WriteBool(W, Line->Visible != 0);
  if (R >= 0) R = CborWriter_WriteBool(W, Line->Selectable != 0);
  if (R >= 0) R = CborWriter_WriteUInt(W, Line->Flags);
  if (R >= 0) R = CborWriter_WriteBreak(W);
  return R;
}

// Parameter and id errors return before Rpc_BeginReply, so a refused request has written no part
// of a reply here. The other methods below keep the same order.
Zvm_Error Rpc_GetValueDescriptor(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count) {
  uint16_t Id = 0;
  Zvm_Error Result = Rpc_ReadParameters(State, Count, "Missing parameter", &Id);
  bool ListOff = false;
  // The second parameter is optional; true leaves the run list empty and spares the walk over the
  // candidates.
  if (Result >= 0 && Count > 1) Result = Rpc_ReadBool(State, &ListOff);
  if (Result < 0) return Result;
  const ValueDescriptor* D = FindOrFail(Id, &Result);
  if (D == nullptr) return Result;
  uint16_t Target = Id;
  // Only the reported target id follows the alias; the value, limits and runs are still asked for
  // under the requested Id.
  if (D->Type == VALUE_TYPE_ALIAS && D->Target.Alias() != nullptr) Target = D->Target.Alias()(Id);
  int32_t Value = Value_Get(Id, D, 1);
  ValueInfo Info{};
  Value_GetInfoReset(Id, D, 0, &Info, 1);
  CborWriter* W = &State->TxWriter;
  Result = Rpc_BeginReply(State, RequestId);
  // The run list counts as one of the 8 items, whatever its length. An item added or removed below
  // must change this number too.
  if (Result >= 0) Result = CborWriter_WriteArrayHead(W, 8);
  if (Result >= 0) Result = CborWriter_WriteInt(W, Value);
  if (Result >= 0) Result = CborWriter_WriteInt(W, Info.Min);
  if (Result >= 0) Result = CborWriter_WriteInt(W, Info.Max);
  if (Result >= 0) Result = CborWriter_WriteInt(W, Info.Step);
  if (Result >= 0) Result = WriteRuns(W, Id, D, Info, ListOff);
  if (Result >= 0) Result = CborWriter_WriteInt(W, Target);
  if (Result >= 0) Result = CborWriter_WriteInt(W, Info.MinSourceId);
  if (Result >= 0) Result = CborWriter_WriteInt(W, Info.MaxSourceId);
  if (Result >= 0) Result = CborWriter_End(W);
  return Result;
}

// Formats a number the peer supplies, with the peer's format flags, and stores nothing; the
// value's current number plays no part.
Zvm_Error Rpc_DisplayValue(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count) {
  uint16_t Id = 0;
  int64_t Value = 0;
  uint64_t Flags = 0;
  Zvm_Error Result = Rpc_ReadParameters(State, Count, "Missing parameters", &Id, &Value, &Flags);
  if (Result < 0) return Result;
  const ValueDescriptor* D = FindOrFail(Id, &Result);
  if (D == nullptr) return Result;
  TextLine[0] = 0;
  Value_Format(Id, D, static_cast<int32_t>(Value), static_cast<uint32_t>(Flags), 1);
  char Text[TextStartLimit + 4];
  uint32_t Length = Rpc_TextLineToUtf8(Text);
  CborWriter* W = &State->TxWriter;
  Result = Rpc_BeginReply(State, RequestId);
  if (Result >= 0) Result = CborWriter_WriteArrayHead(W, 1);
  if (Result >= 0) Result = CborWriter_WriteTextN(W, Text, Length);
  if (Result >= 0) Result = CborWriter_End(W);
  return Result;
}

Zvm_Error Rpc_SetValue(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count) {
  uint16_t Id = 0;
  // A byte string lands directly in the instance's ValueBlob, at most 16 bytes, and only its
  // length and the IsBytes mark come back in Given.
  RpcNumberOrBytes Given{0, {State->ValueBlob, RPC_VALUE_BLOB_SIZE, 0}, false};
  Zvm_Error Result = Rpc_ReadParameters(State, Count, "Missing parameters", &Id, &Given);
  if (Result < 0) return Result;
  const ValueDescriptor* D = FindOrFail(Id, &Result);
  if (D == nullptr) return Result;
  int32_t Value = static_cast<int32_t>(Given.Number);
  if (ValueType_IsByteBlock(D->Type)) {
    uint32_t BlockLength = ValueType_ByteBlockLength(D->Type);
    // The length must match exactly: a longer string would not fit the target, and a shorter one
    // would let bytes left in ValueBlob by an earlier request be stored with it.
    if (!Given.IsBytes || Given.Bytes.Length != BlockLength) {
      return RPC_ERROR_CREATE(RPC_ERROR_BLOB_LENGTH, "Blob length mismatch %d vs %d", static_cast<int>(BlockLength),
                              static_cast<int>(Given.Bytes.Length));
    }
    std::memcpy(D->Target.Variable(), State->ValueBlob, BlockLength);
    // The copy above writes the variable directly, so the change is reported here by hand.
    // Value_Set below still runs for a byte block, with 0 as its number.
    Settings_MarkChanged(D->Target.Variable(), BlockLength, 0);
    Value = 0;
  } else {
    // An empty byte string is accepted for a number and means 0; one with content is refused
    // before anything is stored.
    if (Given.IsBytes && Given.Bytes.Length > 0) {
      return RPC_ERROR_CREATE(RPC_ERROR_NOT_A_BUFFER, "Provided buffer for non-buffer value");
    }
    if (Given.IsBytes) Value = 0;
    // A peer's write passes the checks a user's edit passes: the value's
    // type, range, grid and own rules.
    Result = ZorvoVossaRpc_App_CheckValue(Id, Value);
    if (Result < 0) return Result;
  }
  Value_Set(Id, D, Value);
  // Follows Value_Set because menu lines show values, and a refresh before it would still pick up
  // the old one.
  Menu_RefreshLines();
  return Rpc_ReplyEmpty(State, RequestId);
}

// A byte block is returned as its raw bytes, in the form and length Rpc_SetValue accepts; any
// other type is returned as an integer.
Zvm_Error Rpc_GetValue(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count) {
  uint16_t Id = 0;
  Zvm_Error Result = Rpc_ReadParameters(State, Count, "Missing parameters", &Id);
  if (Result < 0) return Result;
  const ValueDescriptor* D = FindOrFail(Id, &Result);
  if (D == nullptr) return Result;
  CborWriter* W = &State->TxWriter;
  Result = Rpc_BeginReply(State, RequestId);
  if (Result >= 0) Result = CborWriter_WriteArrayHead(W, 1);
  if (Result >= 0) {
    if (ValueType_IsByteBlock(D->Type)) {
      Result = CborWriter_WriteBytes(W, D->Target.Variable(), ValueType_ByteBlockLength(D->Type));
    } else {
      Result = CborWriter_WriteInt(W, Value_Get(Id, D, 1));
    }
  }
  if (Result >= 0) Result = CborWriter_End(W);
  return Result;
}
