// The application's hooks around the loading of settings buffers: every
// value is accepted unchanged, and a loaded keyed image needs no follow-up.
#include "storage/redundant_storage.h"

int32_t App_RedsWertAnnehmen(int32_t, ValueId*, int32_t*) { return 1; }

int32_t App_RedsPufferGeladen(int32_t) { return 0; }
