#include "rpc/rpc_glue.h"
#include "rpc/test_support.h"

std::atomic<uint32_t> Rpc_Status{0};

void Rpc_ResetForTest() { Rpc_Status.store(0); }
