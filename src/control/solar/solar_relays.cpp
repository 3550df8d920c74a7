/*
 * Turns the loading logic's masks into a speed or valve position from 0 to 100 for each solar
 * output and writes them to the relays. SolarRelais_Berechne does the arithmetic without output,
 * SolarRelais_Verarbeite writes its values, and SolarRelais_Ergebnisse publishes the status
 * values. Channel 1 drives the collector valves, 2 the collector and common pumps, 3 the store
 * valves and primary exchanger pumps, 4 the store pumps and secondary exchanger pumps. The loading
 * logic must have filled its record before, as pumps follow its delayed masks.
 */
#include "control/solar/solar_relays.h"

#include <algorithm>

#include "control/common/actuator_records.h"
#include "framework/zcc_aktoren.h"
#include "framework/zcc_io.h"
#include "values/named_values.h"
#include "values/value_access.h"

namespace {

constexpr int32_t Voll = 100;
constexpr int32_t Mindestens = 10;  // the least speed of a loading pump
constexpr uint8_t AlleFelder = 0x07;
// The channel of the actuator input, separate from the channels 1 to 4 that K counts in the speed
// rules.
constexpr uint8_t Kanal = 1;
enum : int32_t { StatusNormal = 1, StatusLaden = 2, StatusKuehlung = 3, StatusFrost = 4 };
enum : uint8_t { FunktionKollektorpumpe = 2, FunktionGemeinsamePumpe = 4, FunktionSpeicherpumpe = 6 };

// SolarRelais_Ergebnisse reaches these values by adding an index to the first id, so the ids must
// follow one another.
static_assert(Id_Solar_Status_Kol3_Aktiv == Id_Solar_Status_Kol1_Aktiv + 2);
static_assert(Id_Solar_Status_Sp5_Aktiv == Id_Solar_Status_Sp1_Aktiv + 4);
static_assert(Id_Solar_Status_Relais10_IstPumpe == Id_Solar_Status_Relais1_IstPumpe + 9);
static_assert(Id_Solar_Status_Relais10_Aktiv == Id_Solar_Status_Relais1_Aktiv + 9);

uint8_t Bit(int32_t I) { return static_cast<uint8_t>(1u << I); }

// The speed rules over a store mask: each store contributes a speed, the
// largest wins; an empty mask gives 0. Kanal: 1..4.
class Drehzahlen {
 public:
  // Keeps a reference to the inputs, so they must outlive this object.
  explicit Drehzahlen(const SolarRelaisEingaben& E)
      : E(E), Ext(E.Tabelle != nullptr ? E.Tabelle->ExtWT : nullptr) {}

  int32_t Laden(int32_t K, uint8_t M, uint8_t Felder) const {
    int32_t Ergebnis = 0;
    for (int32_t S = 0; S < SOLAR_SPEICHER; ++S) {
      if ((M & Bit(S)) == 0) continue;
      const int32_t U = std::max(Minimum(K, S), Mindestens);
      const int32_t V = Anhebung(K, S, U, Felder);
      // Anhebung may return less than the minimum, or 0 when no field requests the store; the
      // minimum then applies. A minimum of 30 raised by 25 gives 55, a minimum of 0 counts as 10.
      Ergebnis = std::max(Ergebnis, V < U ? U : std::min(V, Voll));
    }
    return Ergebnis;
  }

  int32_t Pause(int32_t K, bool Voll100, uint8_t M, uint8_t Felder) const {
    const LadelogikZustand& L = *E.Ladelogik;
    const SolarRoehrenkollektorZustand* R = E.Tabelle != nullptr ? E.Tabelle->Roehrenkollektor : nullptr;
    int32_t Ergebnis = 0;
    for (int32_t S = 0; S < SOLAR_SPEICHER; ++S) {
      if ((M & Bit(S)) == 0) continue;
      const int32_t U = std::max(Minimum(K, S), Mindestens);
      int32_t Beitrag = 0;
      if (L.PausendrehzahlEin != 0) {
        // For a pump the larger of minimum and pause speed counts: with a minimum of 30, a pause
        // speed of 20 gives 30 and one of 40 gives 40. Valves open fully instead.
        Beitrag = Voll100 ? Voll : (U <= L.Pausendrehzahl ? std::min<int32_t>(L.Pausendrehzahl, Voll) : U);
      } else if (R != nullptr && (R->Behandelt & Felder) != 0) {
        Beitrag = Voll100 ? Voll : std::min(U, Voll);
      }
      Ergebnis = std::max(Ergebnis, Beitrag);
    }
    return Ergebnis;
  }

  int32_t Funktion(int32_t K, uint8_t M) const {
    int32_t Ergebnis = 0;
    for (int32_t S = 0; S < SOLAR_SPEICHER; ++S) {
      // Uses the plain minimum without the floor of 10, so a store with minimum 0 adds nothing.
      if ((M & Bit(S)) != 0) Ergebnis = std::max(Ergebnis, Minimum(K, S));
    }
    return Ergebnis;
  }

 private:
  bool Behandelt(int32_t S) const { return Ext != nullptr && (Ext->Behandelt & Bit(S)) != 0; }
  bool Nutzbar(int32_t S) const { return Ext != nullptr && (Ext->NichtNutzbar & Bit(S)) == 0; }

  int32_t Minimum(int32_t K, int32_t S) const {
    // On channel 4 the exchanger's pump replaces the store's own, hence its own minimum speed.
    if (K == 4 && Behandelt(S)) return Ext->MinDrehzahl[S];
    return E.Speicher->MinDrehzahl[S];
  }

  int32_t Anhebung(int32_t K, int32_t S, int32_t U, uint8_t Felder) const {
    // The rules go from the most specific to the general one and the first that fits decides:
    // exchanger target temperature, exchanger speed on channel 4, target temperature function,
    // speed steps of the fields.
    if (Behandelt(S) && Nutzbar(S) && (Ext->OZieltemperatur & Bit(S)) != 0) {
      // Each step adds 10: a minimum of 30 with three steps gives 60.
      return U + 10 * (K <= 3 ? Ext->HalbAuf[S] : Ext->HalbAb[S]);
    }
    if (K == 4 && Behandelt(S) && Nutzbar(S)) return U + Ext->Drehzahl2[S];
    const SolarZieltemperaturZustand* Z = E.Tabelle != nullptr ? E.Tabelle->Zieltemperatur : nullptr;
    // A record not run in this pass or with a sensor fault is passed over, so an outdated rise
    // does not set the speed.
    if (Z != nullptr && Z->GelaufenDiesenDurchlauf != 0 && Z->SensorFehler == 0) return U + Z->Anhebung;
    int32_t V = 0;
    bool Gefunden = false;
    for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
      if ((Felder & Bit(C)) == 0 || (E.Freigabe->Feld[C].AnforderndLadbar & Bit(S)) == 0) continue;
      const int32_t W = U + E.Speicher->Feld[C].Drehzahlstufen[S];
      // Gefunden lets the first field's value in even if it is below the starting 0; after that
      // the largest wins.
      V = Gefunden ? std::max(V, W) : W;
      Gefunden = true;
    }
    return V;
  }

  const SolarRelaisEingaben& E;
  const SolarExtWTZustand* Ext;
};

// A pump on channel K over the masks of a field (or the aggregate): full
// speed for a function that circulates or a standby store, else loading,
// pause or function speed.
int32_t Pumpe(const Drehzahlen& D, const LadelogikZustand& L, const LadelogikMasken& M, int32_t K, uint8_t Felder,
              uint8_t Maske) {
  const int32_t I = K - 1;
  const uint8_t Verz = L.Verzoegert[I];
  // Functions are checked against AlleFunktionen and not against the delay, so frost protection or
  // cooling starts the pump at once.
  const bool Funktion = (L.A.AlleFunktionen & M.Funktion[I] & Maske) != 0;
  if (Funktion || (Verz & M.BereitLaden[I] & Maske) != 0) return Voll;
  if (const auto Lm = static_cast<uint8_t>(Verz & M.Laden[I] & Maske); Lm != 0) return D.Laden(K, Lm, Felder);
  if (const auto Pm = static_cast<uint8_t>(Verz & M.Pausiert[I] & Maske); Pm != 0) return D.Pause(K, false, Pm, Felder);
  // Flushing stores missing from AlleFunktionen do not run the pump, though Ventil still opens for
  // them.
  if (const auto Fm = static_cast<uint8_t>(L.A.AlleFunktionen & M.Spuelen[I] & Maske); Fm != 0) {
    return D.Funktion(K, Fm);
  }
  return 0;
}

// A valve: open for functions and loading, the pause speed while paused,
// open for flushing.
int32_t Ventil(const Drehzahlen& D, const LadelogikMasken& M, int32_t K, uint8_t Felder, uint8_t Maske,
               bool FunktionAuchKanal4) {
  const int32_t I = K - 1;
  // With the flag set, a function on channel 4 alone, such as exchanger frost protection, also
  // opens the store's valve; otherwise the pump would work against a closed one.
  const uint8_t Funktion = static_cast<uint8_t>(M.Funktion[I] | (FunktionAuchKanal4 ? M.Funktion[3] : 0));
  const uint8_t Spuelen = static_cast<uint8_t>(M.Spuelen[I] | (FunktionAuchKanal4 ? M.Spuelen[3] : 0));
  // Valves ignore the pump delay, so the path is open while the pump still waits.
  if (((Funktion | M.Laden[I]) & Maske) != 0) return Voll;
  // Passing the unmasked pause set changes nothing, because with full opening each store
  // contributes the same value, 100 or 0.
  if ((M.Pausiert[I] & Maske) != 0) return D.Pause(K, true, M.Pausiert[I], Felder);
  if ((Spuelen & Maske) != 0) return Voll;
  return 0;
}

bool Irgendeine(const LadelogikMasken& A, int32_t K) {
  const int32_t I = K - 1;
  return (A.Laden[I] | A.Pausiert[I] | A.Funktion[I] | A.Spuelen[I]) != 0;
}

// A connection or function of 0 means none is assigned. Where both are set, both receive the
// value.
void Setze(ZccUmgebung* U, uint16_t Verbindung, uint16_t Funktion, int32_t Wert) {
  if (Verbindung != 0) Zcc_SetRelaisWertByVerbindung(U, Verbindung, Wert);
  if (Funktion != 0) Zcc_SetStandardEingangsWertByAktorFunktion(U, Funktion, Kanal, Wert);
}

}  // namespace

void SolarRelais_Berechne(const SolarRelaisEingaben& E, SolarRelaisWerte& W) {
  W = SolarRelaisWerte{};
  const LadelogikZustand& L = *E.Ladelogik;
  const LadelogikMasken& A = L.A;
  const Drehzahlen D(E);
  const SolarLaufzeitTabelle* T = E.Tabelle;
  const SolarBypassZustand* Bypass = T != nullptr ? T->Bypass : nullptr;

  // -1 marks an output that does not take part in this pass and is not written, whereas 0 is
  // written and switches it off.
  for (int16_t& V : W.BypassV0) V = -1;
  for (int16_t& V : W.BypassV1) V = -1;
  for (int16_t& V : W.ExtPrimaer) V = -1;
  for (int16_t& V : W.ExtSekundaer) V = -1;
  W.Booster = -1;

  // Bypass relays of the fields with a bypass this pass.
  for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
    if (Bypass == nullptr || (Bypass->Umgangen & Bit(C)) == 0) continue;
    const LadelogikMasken& B = L.Feld[C].M;
    const bool Rest0 = B.Funktion[0] != 0 || B.Laden[0] != 0 || B.Pausiert[0] != 0 || B.Spuelen[0] != 0;
    // The variant 0 relay opens when this field has something to do on channel 1 while channel 2
    // is idle over all fields.
    W.BypassV0[C] = static_cast<int16_t>(Irgendeine(A, 2) ? 0 : (Rest0 ? Voll : 0));
    // A normal valve opens when the field's flow is to reach the stores on channel 3; an inverted
    // one opens while channel 3 is idle and the field circulates past them.
    if ((Bypass->VentilInvertiert & Bit(C)) == 0) {
      int32_t V = 0;
      if (B.Funktion[2] != 0 || B.Laden[2] != 0) {
        V = Voll;
      } else if (const int32_t P = D.Pause(3, true, B.Pausiert[2], Bit(C)); P != 0) {
        V = P;
      } else if (B.Spuelen[2] != 0) {
        V = Voll;
      }
      W.BypassV1[C] = static_cast<int16_t>(V);
    } else {
      W.BypassV1[C] = static_cast<int16_t>(Irgendeine(A, 3) ? 0 : (Rest0 ? Voll : 0));
    }
  }

  // Collector valves and pumps, the common pump.
  for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
    const LadelogikMasken& B = L.Feld[C].M;
    W.Wert[SOLAR_WORT_KOLLEKTORVENTIL + C] = static_cast<int16_t>(Ventil(D, B, 1, Bit(C), 0xFF, false));
    W.Wert[SOLAR_WORT_KOLLEKTORPUMPE + C] = static_cast<int16_t>(Pumpe(D, L, B, 2, Bit(C), 0xFF));
  }
  // Works on the aggregate, so the shared pump runs at the highest speed that any field's stores
  // require.
  W.Wert[SOLAR_WORT_GEMEINSAME_PUMPE] = static_cast<int16_t>(Pumpe(D, L, A, 2, AlleFelder, 0xFF));

  // External heat exchangers.
  if (const SolarExtWTZustand* Ext = T != nullptr ? T->ExtWT : nullptr; Ext != nullptr) {
    for (int32_t I = 0; I < SOLAR_SPEICHER; ++I) {
      const uint8_t M = Ext->InstanzMaske[I];
      // An instance without stores keeps -1, so its outputs are left alone.
      if (M == 0) continue;
      W.ExtPrimaer[I] = static_cast<int16_t>(Pumpe(D, L, A, 3, AlleFelder, M));
      W.ExtSekundaer[I] = static_cast<int16_t>(Pumpe(D, L, A, 4, AlleFelder, M));
    }
  }

  // Store valves and pumps.
  for (int32_t S = 0; S < SOLAR_SPEICHER; ++S) {
    const int32_t V = Ventil(D, A, 3, AlleFelder, Bit(S), true);
    W.Wert[SOLAR_WORT_SPEICHERVENTIL + S] = static_cast<int16_t>(V);
    W.Wert[SOLAR_WORT_SPEICHERVENTIL2 + S] = static_cast<int16_t>(V);
    W.Wert[SOLAR_WORT_SPEICHERPUMPE + S] = static_cast<int16_t>(Pumpe(D, L, A, 4, AlleFelder, Bit(S)));
  }

  if (const SolarDrainbackZustand* Db = T != nullptr ? T->Drainback : nullptr;
      Db != nullptr && Db->GelaufenDiesenDurchlauf != 0) {
    W.Booster = static_cast<int16_t>(Db->BoosterAktiv != 0 ? Voll : 0);
  }

  for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
    const LadelogikMasken& B = L.Feld[C].M;
    // Paused stores are not included, so a field that only pauses shows as inactive.
    const auto Aktiv = static_cast<uint8_t>(B.Laden[0] | B.Funktion[0] | B.Funktion[3] | B.Spuelen[0] | B.Spuelen[3]);
    if (Aktiv != 0) {
      W.KollektorAktiv |= Bit(C);
      W.SpeicherAktiv |= Aktiv;
    }
  }
  W.SpeicherAktiv &= 0x1F;
}

Zvm_Error SolarRelais_Verarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  SolarLaufzeitTabelle* T = nullptr;
  if (!Zcc_GetBlockObjektParameter(U, R, &T) || T == nullptr || T->Ladelogik == nullptr || T->Speicher == nullptr ||
      T->Freigabe == nullptr) {
    return ZVM_OK;
  }
  const SolarRelaisEingaben E{T->Ladelogik, T->Speicher, T->Freigabe, T};
  SolarRelaisWerte W{};
  SolarRelais_Berechne(E, W);
  // The zeros are written too; without them an output would keep its last value after loading
  // ends.
  for (int32_t I = 0; I < SOLAR_AKTOR_IDS; ++I) Setze(U, T->RelaisVerbindung[I], T->AktorFunktion[I], W.Wert[I]);
  if (T->Bypass != nullptr) {
    for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
      if (W.BypassV0[C] >= 0) Setze(U, T->Bypass->RelaisVariante0[C], 0, W.BypassV0[C]);
      if (W.BypassV1[C] >= 0) Setze(U, T->Bypass->RelaisVariante1[C], 0, W.BypassV1[C]);
    }
  }
  if (T->ExtWT != nullptr) {
    for (int32_t I = 0; I < SOLAR_SPEICHER; ++I) {
      // Two pairs of connection and function: the first for the primary side, the second for the
      // secondary side.
      const uint16_t* Wo = T->ExtWT->Worte[I];
      if (W.ExtPrimaer[I] >= 0) Setze(U, Wo[0], Wo[1], W.ExtPrimaer[I]);
      if (W.ExtSekundaer[I] >= 0) Setze(U, Wo[2], Wo[3], W.ExtSekundaer[I]);
    }
  }
  // Booster is 0 or more only when the drainback record exists, so the pointer needs no check of
  // its own.
  if (W.Booster >= 0) Setze(U, T->Drainback->BoosterVerbindung, T->Drainback->BoosterFunktion, W.Booster);
  Zcc_SetBlockObjektErgebnisse(U, R, &W, 0);
  return ZVM_OK;
}

int32_t SolarRelais_Ergebnisse(ZccUmgebung* U, const ZccBlockReferenz*, const void* Ergebnis, uint32_t) {
  const SolarLaufzeitTabelle* T = Solar_GetLaufzeitRecord(U);
  if (Ergebnis == nullptr || T == nullptr || T->Ladelogik == nullptr) return 0;
  const auto& W = *static_cast<const SolarRelaisWerte*>(Ergebnis);
  for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
    Value_SetRawById(static_cast<ValueId>(Id_Solar_Status_Kol1_Aktiv + C), (W.KollektorAktiv >> C) & 1);
  }
  for (int32_t S = 0; S < SOLAR_SPEICHER; ++S) {
    Value_SetRawById(static_cast<ValueId>(Id_Solar_Status_Sp1_Aktiv + S), (W.SpeicherAktiv >> S) & 1);
  }
  bool Kuehlung = false;
  if (const SolarBereitschaftZustand* B = T->Bereitschaft; B != nullptr) {
    for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
      // The same test by which the loading logic enters standby cooling in its function masks, so
      // display and outputs agree.
      if ((B->Kandidaten[C][BEREITSCHAFT_KUEHLUNG] & B->Gewaehlt[BEREITSCHAFT_KUEHLUNG]) != 0) Kuehlung = true;
    }
  }
  int32_t Anzeige = StatusNormal;
  // One status is shown at a time: frost protection goes before cooling, cooling before loading.
  // During a pendulum pause the loading mask is empty, so the status falls back to normal.
  if (T->Frostschutz != nullptr && T->Frostschutz->Laeuft != 0) {
    Anzeige = StatusFrost;
  } else if (Kuehlung) {
    Anzeige = StatusKuehlung;
  } else if (T->Ladelogik->A.Laden[0] != 0) {
    Anzeige = StatusLaden;
  }
  Value_SetRawById(Id_Solar_Status_StatusAnzeige, Anzeige);
  for (int32_t N = 1; N <= Solar_Relais_LastNumber; ++N) {
    const auto Id = static_cast<uint16_t>(Value_GetMember(N, Solar_RelaisWert::Funktion));
    const int32_t Nr = App_GetFunktionsNr(Id), Index = App_GetFunktionsIndex(Id);
    int32_t Pumpe = 0, Aktiv = 0;
    if (Id != 0 && Nr == FunktionGemeinsamePumpe) {
      Pumpe = 1;
      // The common pump has no field or store of its own, so activity of any field or store
      // counts.
      Aktiv = (W.KollektorAktiv | W.SpeicherAktiv) != 0 ? 1 : 0;
    } else if (Id != 0 && Nr == FunktionSpeicherpumpe && Index >= 1 && Index <= SOLAR_SPEICHER) {
      Pumpe = 1;
      Aktiv = (W.SpeicherAktiv >> (Index - 1)) & 1;
    } else if (Id != 0 && Nr == FunktionKollektorpumpe && Index >= 1 && Index <= SOLAR_KOLLEKTORFELDER) {
      Pumpe = 1;
      Aktiv = (W.KollektorAktiv >> (Index - 1)) & 1;
    }
    // Written for relays without a pump function too, so a relay that is reassigned does not keep
    // its old status.
    Value_SetRawById(static_cast<ValueId>(Id_Solar_Status_Relais1_IstPumpe + N - 1), Pumpe);
    Value_SetRawById(static_cast<ValueId>(Id_Solar_Status_Relais1_Aktiv + N - 1), Aktiv);
  }
  return 1;
}
