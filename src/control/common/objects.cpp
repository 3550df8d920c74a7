/*
 * Gives relays and signal outputs one access path: a descriptor holds the root lookup and the
 * member offsets, and reads and raw writes add the two to get a value id.
 */
#include "control/common/objects.h"

#include "values/value_access.h"

namespace {

template <typename Glied>
constexpr ValueId G(Glied Wert) {
  return static_cast<ValueId>(Wert);
}

ValueId StellgliedId(const Stellglieder& Art, int32_t Nr, ValueId Glied) {
  // Root 0 stands for a number without an object. The result is then 0 as well, because the bare
  // offset would name an unrelated value.
  const ValueId Wurzel = Art.Wurzel(Nr);
  return Wurzel != 0 ? static_cast<ValueId>(Wurzel + Glied) : 0;
}

}  // namespace

// Filled by position: the order must match the fields of Stellglieder, as two swapped offsets
// would still compile.
const Stellglieder App_Relais = {
    APP_ANZAHL_RELAIS,           Relais_GetValueId,          G(RelaisWert::AktorFunktion),
    G(RelaisWert::Status),       G(RelaisWert::Wert),        G(RelaisWert::MinDrehzahl),
    G(RelaisWert::MaxDrehzahl),  G(RelaisWert::Handbetrieb), G(RelaisWert::ODrehzahl),
    G(RelaisWert::OInvertiert),  G(RelaisWert::OBlockierschutz),
};

const Stellglieder App_Ausgaenge = {
    APP_ANZAHL_AUSGAENGE,        Ausgang_GetValueId,          G(AusgangWert::AktorFunktion),
    G(AusgangWert::Status),      G(AusgangWert::Wert),        G(AusgangWert::MinDrehzahl),
    G(AusgangWert::MaxDrehzahl), G(AusgangWert::Handbetrieb), G(AusgangWert::ODrehzahl),
    G(AusgangWert::OInvertiert), G(AusgangWert::OBlockierschutz),
};

int32_t Stellglied_Lies(const Stellglieder& Art, int32_t Nr, ValueId Glied) {
  return Value_GetNumber(StellgliedId(Art, Nr, Glied));
}

void Stellglied_Schreibe(const Stellglieder& Art, int32_t Nr, ValueId Glied, int32_t Wert) {
  Value_SetRawById(StellgliedId(Art, Nr, Glied), Wert);
}
