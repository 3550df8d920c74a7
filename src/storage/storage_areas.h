// The host's storage areas as the redundant storage uses them. The storage
// component of the platform layer provides these calls; until it is part of
// the tree, the declarations stand here with the same signatures.
#pragma once

#if __has_include("platform/components.h")
#include "platform/components.h"
#else
#include <cstdint>

#include "kernel/error.h"

struct Storage_Geometry {
  uint32_t FirstBlock;
  uint32_t BlockSize;
  uint32_t AreaSize;  // bytes
  uint32_t PerBlockFlag;
};
static_assert(sizeof(Storage_Geometry) == 16);

Zvm_Error Storage_ReadStorage(int32_t Area, int32_t Offset, uint8_t* Buffer, int32_t Length);
Zvm_Error Storage_WriteStorage(int32_t Area, int32_t Offset, const uint8_t* Buffer, int32_t Length);
Zvm_Error Storage_GetGeometry(int32_t Area, Storage_Geometry* Geometry, int32_t Size, int32_t* Out);
Zvm_Error Storage_PrepareBlock(int32_t Area, int32_t Position);
// The host's areas are writable everywhere: the prepared end is the
// requested position itself.
Zvm_Error Storage_ContinueOperation(int32_t Area, int32_t Position, uint32_t* PreparedUpTo);
#endif
