/*
 * Stores device strings in fixed text blocks of the value store and prints the software's identity
 * through format callbacks. The callbacks append to the shared text line and return what the
 * append returns.
 */
#include "values/version.h"

#include <cstdlib>
#include <cstring>

#include "values/edition.h"
#include "values/formats_gen.h"
#include "kernel/format.h"
#include "values/text_line.h"

namespace {

// The text block of a device string (null when the value has none).
char* StringVariable(ValueId Id) {
  const ValueDescriptor* Descriptor = Value_FindDescriptor(Id);
  // The length check protects the fixed 32-byte clearing in Version_SetString: type 0x3020 holds
  // 32 bytes and passes, 0x3010 holds 16 and is refused.
  if (Descriptor == nullptr || !ValueType_IsByteBlock(Descriptor->Type) ||
      ValueType_ByteBlockLength(Descriptor->Type) < static_cast<uint32_t>(VERSION_STRING_SIZE)) {
    return nullptr;
  }
  return static_cast<char*>(Descriptor->Target.Variable());
}

}  // namespace

void Version_SetString(ValueId Id, const char* Text) {
  char* Variable = StringVariable(Id);
  if (Variable == nullptr || Text == nullptr) return;
  // The whole block is rewritten, so no bytes of a longer earlier string
  // remain behind the terminator.
  std::memset(Variable, 0, VERSION_STRING_SIZE);
  Zvm_Format_CopyString(Variable, Text, VERSION_STRING_SIZE);
}

int32_t Controller_SetDeviceStrings(int32_t RecordIndex, const char* String1, const char* String2,
                                    const char* String3) {
  // The strings are handled independently, so a null one does not keep the other from being
  // stored.
  Version_SetString(Id_Vado_Versionsnummer, String1);
  Version_SetString(Id_Vado_Artikelnummer, String2);
  return 0;
}

uint32_t Version_GetArticleNumber() {
  const uint32_t Reported = Edition_GetId();
  // An id of 0 counts as not reported; the constant is then parsed as decimal.
  return Reported != 0 ? Reported : static_cast<uint32_t>(std::strtoul(VERSION_ARTICLE_NUMBER, nullptr, 10));
}

uint32_t Format_Softwareartikelnummer(ValueId Id, int32_t Value, uint32_t Flags) {
  // Enough for the largest 32-bit number, ten digits, and the terminator.
  char Text[12];
  Zvm_Format_SnPrintF(Text, sizeof Text, "%u", static_cast<unsigned>(Version_GetArticleNumber()));
  return Text_AppendUtf8(Text);
}

uint32_t Format_Buildversion(ValueId Id, int32_t Value, uint32_t Flags) { return Text_AppendUtf8(VERSION_BUILD); }

uint32_t Format_ShortChangesetId(ValueId Id, int32_t Value, uint32_t Flags) {
  // The buffer size does the cutting: four characters and the terminator turn 59b45e1d0a7c into
  // 59b4.
  char Short[VERSION_CHANGESET_LENGTH + 1];
  Zvm_Format_CopyString(Short, VERSION_BUILD_ID, sizeof Short);
  return Text_AppendUtf8(Short);
}

// Unlike the callbacks above, this one prints the Value it is given, because the id is a stored
// variable.
uint32_t Format_Bios_CustomizationId(ValueId Id, int32_t Value, uint32_t Flags) {
  return Format_Zahl(Id, Value, Flags);
}
