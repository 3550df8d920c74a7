#include "control/common/actuator_readings.h"

#include "control/common/actuator_records.h"
#include "control/common/objects.h"
#include "ranges/value_hooks.h"
#include "values/settings.h"
#include "values/value_access.h"
#include "values/value_info.h"

namespace {

// The kind of an actuator-record number value.
constexpr uint16_t KindAktorNr = 8;

// What the value formats print for states and manual modes (a percent value
// is printed as it is).
enum : int32_t {
  ZustandAus = -1,
  ZustandEin = -2,
  HandAus = -3,
  HandMinimum = -4,
  HandMaximum = -5,
  HandEin = -6,
};

uint16_t KindOf(ValueId Id, const ValueDescriptor* Descriptor) {
  ValueInfo Info;
  ValueInfo_Clear(&Info);
  Value_GetInfoReset(Id, Descriptor, 0, &Info, 0);
  return Info.Kind;
}

bool IstAktorLesung(uint16_t Kind) {
  return Kind == VALUE_KIND_ACTOR_STATE_OR_VALUE || Kind == VALUE_KIND_ACTOR_SHORT ||
         Kind == VALUE_KIND_ACTOR_STATE || Kind == VALUE_KIND_ACTOR_STATE_OR_VALUE_2;
}

int32_t Lies(uint16_t Kind, int32_t Aktor) {
  int32_t Drehzahl = 0, Handbetrieb = HANDBETRIEB_AUTOMATIK, Wert = 0;
  const bool Zugeordnet = Aktoren_GetAktorZuordnung(Aktor, &Drehzahl, &Handbetrieb, &Wert) != 0;
  switch (Kind) {
    case VALUE_KIND_ACTOR_SHORT:
      return Zugeordnet ? Wert : 0;
    case VALUE_KIND_ACTOR_STATE_OR_VALUE:
      // The manual mode when one is set, else the value.
      if (!Zugeordnet) return HandAus;
      switch (Handbetrieb) {
        case HANDBETRIEB_AUS:
          return HandAus;
        case HANDBETRIEB_MINIMUM:
          return HandMinimum;
        case HANDBETRIEB_MAXIMUM:
          return HandMaximum;
        case HANDBETRIEB_EIN:
          return HandEin;
        default:
          return Wert;
      }
    case VALUE_KIND_ACTOR_STATE:
      return Zugeordnet && Wert != 0 ? 1 : 0;
    default:
      // A speed-controlled slot shows its value, any other one on or off.
      if (Zugeordnet && Drehzahl != 0) return Wert;
      return Zugeordnet && Wert != 0 ? ZustandEin : ZustandAus;
  }
}

}  // namespace

int32_t Aktoren_GetComputed(ValueId Id, const ValueDescriptor* Descriptor) {
  const uint16_t Kind = KindOf(Id, Descriptor);
  if (!IstAktorLesung(Kind) || Id < 2) return Value_GetComputed(Id, Descriptor);
  // The value before names the actuator record.
  const auto Referenz = static_cast<ValueId>(Id - 1);
  const ValueDescriptor* R = Value_FindDescriptor(Referenz);
  if (R == nullptr || KindOf(Referenz, R) != KindAktorNr) return Value_GetComputed(Id, Descriptor);
  // Records may be half rewritten while the settings are locked.
  if (Settings_IsWriteLocked()) return VALUE_NO_VALUE;
  return Lies(Kind, Value_GetById(Referenz));
}
