// A recording fake of the storage requests: the linker routes the change
// tracking's refresh and write requests through it (tests/values/CMakeLists.txt),
// and it records each one before handing it on to the storage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace requestspy {

// "refresh 1", "write 1+2", ... in the order they came.
std::vector<std::string>& Log();
// Requests of one kind ('R' refresh, 'W' write) that named the block.
int Count(char Kind, int Block);
void Clear();

}  // namespace requestspy
