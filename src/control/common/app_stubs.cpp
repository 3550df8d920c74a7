// The application's hooks into the start-up and the main cycle. The control
// application is not here yet: each does only what its caller relies on.
#include "control/common/app.h"

#include "values/named_values.h"
#include "values/settings.h"
#include "values/value_store.h"

Zvm_Error App_StarteModule() { return ZVM_OK; }

int32_t Aktoren_IstRelaisDrehzahlfaehig(int32_t Relay) {
  if (Relay < 1 || Relay > Relais_LastNumber) return 0;
  // These relays can only switch on and off.
  switch (Relay) {
    case 7:
    case 20:
    case 25:
    case 30:
    case 35:
    case 40:
      return 0;
    default:
      return 1;
  }
}

void App_MarkiereBloeckeGeaendert(int32_t Block1, int32_t Block2) {
  if (Block1 != 0) Settings_MarkChanged(ValueStoreBlock1, VALUE_STORE_BLOCK1_SIZE, 1);
  if (Block2 != 0) Settings_MarkChanged(ValueStoreBlock2, VALUE_STORE_BLOCK2_SIZE, 1);
}
