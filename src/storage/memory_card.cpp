// The memory-card unit is not here yet: its start-up succeeds and there is
// no thread to wake.
#include "storage/memory_card.h"

Zvm_Error SdKarte_Initialisiere() { return ZVM_OK; }

void SdKarte_Wecke() {}
