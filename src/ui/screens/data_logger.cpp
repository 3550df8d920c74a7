#include "ui/screens/data_logger.h"

#include "storage/file_utils.h"
#include "ui/menu/menu_engine.h"
#include "ui/menus_gen.h"
#include "util/crc.h"
#include "util/utf8.h"
#include "values/text_line.h"
#include "values/value_access.h"
#include "values/value_formats.h"

namespace {

// The longest page of the table.
constexpr uint32_t MaxColumns = 320;
// Append, number, no unit.
constexpr uint32_t LogFormatFlags = 5;

struct PageLog {
  const MenuItem* Items;
  uint32_t ItemCount;
  // The items that are columns of the record being written, fixed when its
  // checksum is taken, so that its header and values have the same columns.
  uint16_t Columns[MaxColumns];
  uint32_t ColumnCount;
};

uint32_t Crc32Word(uint32_t Crc, uint32_t Word) {
  for (int Shift = 0; Shift < 32; Shift += 8) Crc = Zvm_Crc32_Update(Crc, static_cast<uint8_t>(Word >> Shift));
  return Crc;
}

int32_t ValueOf(ValueId Id) {
  return Id != 0 ? Value_Get(Id, Value_FindDescriptor(Id), 1) : 0;
}

// The visible lines in item order: not the title, and not a line without a
// value (it would be a column that is always empty).
uint32_t FindColumns(PageLog* Log) {
  uint32_t Checksum = Crc32Word(Zvm_Crc32_Init(), static_cast<uint32_t>(Menu_GetLanguage()));
  Log->ColumnCount = 0;
  for (uint32_t Index = 1; Index < Log->ItemCount && Log->ColumnCount < MaxColumns; ++Index) {
    const MenuItem* Item = &Log->Items[Index];
    if (Item->ValueId == 0) continue;
    MenuLine Line{};
    Menu_InitLineRecord(Item, &Line);
    if (!Line.Visible) continue;
    Log->Columns[Log->ColumnCount++] = static_cast<uint16_t>(Index);
    Checksum = Crc32Word(Checksum, Index);
    Checksum = Crc32Word(Checksum, static_cast<uint32_t>(ValueOf(Item->LabelValueId)));
  }
  return Checksum;
}

void FormatValue(ValueId Id) {
  const ValueDescriptor* Descriptor = Value_FindDescriptor(Id);
  if (Descriptor == nullptr) return;
  Value_Format(Id, Descriptor, Value_Get(Id, Descriptor, 1), LogFormatFlags, 1);
}

// The text line as UTF-8 in Size bytes; characters that would break the
// file's lines and columns (TAB, CR, LF and the other controls) become
// spaces.
void TakeText(char* Buffer, int32_t Size) {
  if (Buffer == nullptr || Size < 1) return;
  int32_t Used = 0;
  for (int32_t i = 0; i < TEXT_LINE_SIZE && TextLine[i] != 0; ++i) {
    uint16_t Character = TextLine[i] < 0x20 || TextLine[i] == 0x7F ? uint16_t{' '} : TextLine[i];
    int32_t Bytes = Character < 0x80 ? 1 : Character < 0x800 ? 2 : 3;
    if (Used + Bytes > Size - 1) break;
    Zvm_Utf8_Encode(Buffer, &Used, Character);
  }
  Buffer[Used] = 0;
}

Zvm_Error Provide(ZfuState*, int32_t Column, uint32_t* Checksum, char* Header, int32_t HeaderSize, char* Value,
                  int32_t ValueSize, void* Context) {
  auto* Log = static_cast<PageLog*>(Context);
  if (Checksum != nullptr) {
    *Checksum = FindColumns(Log);
    return ZVM_OK;
  }
  if (Column < 0 || static_cast<uint32_t>(Column) >= Log->ColumnCount) return ZFU_NO_COLUMN;
  const MenuItem& Item = Log->Items[Log->Columns[Column]];
  if (Header != nullptr) {
    TextLine[0] = 0;
    Text_AppendText(Item.Label);
    if (Item.LabelValueId != 0) {
      Text_AppendUtf8(" ");
      FormatValue(Item.LabelValueId);
    }
    TakeText(Header, HeaderSize);
  }
  if (Value != nullptr) {
    TextLine[0] = 0;
    FormatValue(Item.ValueId);
    // A value without text is shown as such: no field of a record is empty,
    // so that no line ends with a TAB.
    if (TextLine[0] == 0) Text_AppendUtf8(VALUE_FORMAT_NO_VALUE_TEXT);
    TakeText(Value, ValueSize);
  }
  return ZVM_OK;
}

}  // namespace

// Named as the check's text in an error report reads.
constexpr int32_t Menu_MenuCount = static_cast<int32_t>(MENU_PAGE_COUNT);

Zvm_Error Zfu_Rms4_LogData(ZfuState* State, int32_t Interval, int32_t MenuId) {
  ZVM_CHECK_ARG(Interval > 0);
  ZVM_CHECK_ARG((MenuId >= 0) && (MenuId < Menu_MenuCount));
  const MenuDescriptor* Page = Menu_GetDescriptor(static_cast<uint16_t>(MenuId));
  ZVM_CHECK_NULL(Page);
  static PageLog Log;
  Log.Items = Page->Items;
  Log.ItemCount = Page->Items != nullptr ? Page->ItemCount : 0;
  Log.ColumnCount = 0;
  ZVM_CALL(Zfu_LogData(State, Interval, Provide, &Log));
  return ZVM_OK;
}

Zvm_Error Anzeige_LogDataLogger(ZfuState* State, int32_t Interval) {
  return Zfu_Rms4_LogData(State, Interval, MENU_DataLoggerSensoren);
}
