// Writes what the storage tests produce to files for the independent checker
// (tools/reds_check.py): both storage areas after saves of changed settings,
// the settings of block 1 as a buffer of 512-byte chunks, and the expected
// key/value pairs of both blocks.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "values/value_access.h"
#include "values/value_store.h"
#include "storage/storage_spy.h"
#include "storage/redundant_storage.h"
#include "storage/storage_test_support.h"

namespace {

// A stream that could not be opened refuses the write too, so the one test at the end covers both
// failures.
bool WriteFile(const std::string& Path, const uint8_t* Data, size_t Size) {
  std::ofstream Out(Path, std::ios::binary);
  Out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  return static_cast<bool>(Out);
}

// Byte blocks become hex in the form h'0aff', other values signed decimal numbers. The top four
// bits of the type mark a byte block; the rest holds its length.
std::string ValueText(ValueId Id, const ValueDescriptor* Descriptor) {
  const uint8_t* Variable = static_cast<const uint8_t*>(Descriptor->Target.Variable());
  uint16_t Type = Descriptor->Type;
  char Text[80];
  if ((Type & 0xF000) == VALUE_TYPE_BLOB) {
    std::string Hex = "h'";
    for (uint32_t i = 0; i < ValueType_ByteBlockLength(Type); ++i) {
      std::snprintf(Text, sizeof Text, "%02x", Variable[i]);
      Hex += Text;
    }
    return Hex + "'";
  }
  int32_t Value = Value_Get(Id, Descriptor, 0);
  std::snprintf(Text, sizeof Text, "%d", Value);
  return Text;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: storage_dump DIRECTORY\n");
    return 2;
  }
  std::string Directory = Argv[1];
  std::error_code Error;
  std::filesystem::create_directories(Directory, Error);
  using namespace storagetest;
  storagespy::Reset(Area0, Area1);
  ResetValueStore();
  std::unique_ptr<RedsState> State;
  // Has to come before the files are written: the areas, the buffer and the expected pairs are all
  // taken from what it leaves behind.
  BootAndSaveNewValues(State, 7);

  // After a failed write the && skips the files behind it, but the program still runs to its end
  // and returns 1.
  bool Ok = WriteFile(Directory + "/area0.bin", storagespy::Area(0).data(), storagespy::Area(0).size()) &&
            WriteFile(Directory + "/area1.bin", storagespy::Area(1).data(), storagespy::Area(1).size());

  auto Transfer = TransferState(ValueStoreBlock1, sizeof ValueStoreBlock1);
  std::string Buffer;
  ValueId Resume = 0;
  int32_t More;
  // Appends whole chunks with their fill, so chunk n begins at byte n * 512 of the file.
  do {
    More = RedundantStorage_WriteValuesToBufferKeyed(Transfer.get(), &Resume, 512);
    Buffer.append(reinterpret_cast<const char*>(Transfer->Buffer), 512);
  } while (More == 1);
  Ok = Ok && WriteFile(Directory + "/buffer.bin", reinterpret_cast<const uint8_t*>(Buffer.data()), Buffer.size());

  std::ofstream Expected(Directory + "/expected.tsv");
  Expected << "# block\tkey\tvalue\n";
  for (ValueId Id = Value_GetNextId(0); Id != 0; Id = Value_GetNextId(Id)) {
    const ValueDescriptor* Descriptor = Value_FindDescriptor(Id);
    // Aliases and groups are dropped before their target is used to find a block.
    if (Descriptor == nullptr || Descriptor->Type == VALUE_TYPE_ALIAS || Descriptor->Type == VALUE_TYPE_GROUP) continue;
    int Block = ValueStore_GetBlock(Descriptor->Target.Variable());
    if (Block != 1 && Block != 2) continue;
    Expected << Block << '\t' << Value_GetStorageKey(Id) << '\t' << ValueText(Id, Descriptor) << '\n';
  }
  // A failed stream stays failed, so one test after the loop covers the heading and every row.
  Ok = Ok && static_cast<bool>(Expected);
  std::printf("%s\n", Ok ? "written" : "failed");
  return Ok ? 0 : 1;
}
