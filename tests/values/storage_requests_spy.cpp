/*
 * Stands between the callers of the two storage requests and the storage. A wrapped call is
 * recorded first and then passed on, and the storage's own result goes back to the caller. Each
 * request is kept twice, as an entry for counting by block and as a text for comparing the order,
 * and both lists are cleared together.
 */
#include "values/storage_requests_spy.h"

#include "storage/redundant_storage.h"

// The labels put the prefixes of the linker's wrap option before the mangled names. Changing a
// function's name or parameters changes its mangled name, so the labels must follow.
Zvm_Error RealRefresh(RedsState*, int32_t, int32_t) asm("__real__Z41RedundantStorage_RequestUpdateDataInRamSMP9RedsStateii");
Zvm_Error RealWrite(RedsState*, int32_t, int32_t) asm("__real__Z38RedundantStorage_RequestWriteStorageSMP9RedsStateii");
Zvm_Error SpyRefresh(RedsState*, int32_t, int32_t) asm("__wrap__Z41RedundantStorage_RequestUpdateDataInRamSMP9RedsStateii");
Zvm_Error SpyWrite(RedsState*, int32_t, int32_t) asm("__wrap__Z38RedundantStorage_RequestWriteStorageSMP9RedsStateii");

namespace requestspy {
namespace {

struct Entry {
  char Kind;
  int32_t Block1;
  int32_t Block2;
};

std::vector<Entry>& Entries() {
  static std::vector<Entry> Instance;
  return Instance;
}

void Record(char Kind, int32_t Block1, int32_t Block2) {
  Entries().push_back({Kind, Block1, Block2});
  std::string Text = Kind == 'R' ? "refresh " : "write ";
  if (Block1 && Block2) {
    Text += "1+2";
  } else {
    Text += Block1 ? "1" : Block2 ? "2" : "none";
  }
  Log().push_back(Text);
}

}  // namespace

std::vector<std::string>& Log() {
  static std::vector<std::string> Instance;
  return Instance;
}

// A request for both blocks counts for either one: "write 1+2" raises the count of block 1 and
// that of block 2.
int Count(char Kind, int Block) {
  int Total = 0;
  for (const Entry& E : Entries()) {
    if (E.Kind == Kind && ((Block == 1 && E.Block1) || (Block == 2 && E.Block2))) ++Total;
  }
  return Total;
}

void Clear() {
  Entries().clear();
  Log().clear();
}

}  // namespace requestspy

Zvm_Error SpyRefresh(RedsState* State, int32_t Block1, int32_t Block2) {
  requestspy::Record('R', Block1, Block2);
  return RealRefresh(State, Block1, Block2);
}

Zvm_Error SpyWrite(RedsState* State, int32_t Block1, int32_t Block2) {
  requestspy::Record('W', Block1, Block2);
  return RealWrite(State, Block1, Block2);
}
