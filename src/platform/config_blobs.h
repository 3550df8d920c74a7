// Configuration blobs handed over by the host, kept by (id, index) for the
// life of the process.
#pragma once

#include <cstdint>

#include "kernel/error.h"
#include "util/config_records.h"


Zvm_Error Platform_SetConfiguration(uint32_t Id, uint32_t Index, const uint8_t* Data, uint32_t Size);
Zvm_Error Platform_GetConfiguration(uint32_t Id, uint32_t Index, uint8_t* Buffer, int32_t BufferSize,
                                    int32_t* Length);
Zvm_Error Platform_GetCustomizationId(uint8_t* Buffer);
