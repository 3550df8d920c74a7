/*
 * Turns store temperatures, releases and requests into store masks per collector field and
 * channel, then delays them for the pumps. Ladelogik_Verarbeite gathers parameters and sensor
 * values and calls Ladelogik_Schritt, which runs the stages in a fixed order: choice by rank,
 * fields that load, pendulum pause, field masks, aggregate, pump delay. Each stage reads what an
 * earlier one wrote, so the order matters. Hysteresis bits, the pendulum and the timers live in
 * one static record that carries over from pass to pass. Bit n of a store mask is store index n,
 * bit n of a field mask is field index n.
 */
#include "control/solar/solar_loading.h"

#include <algorithm>
#include <bit>

#include "control/common/switch_thresholds.h"
#include "framework/zcc_io.h"
#include "values/named_values.h"
#include "values/value_access.h"

namespace {

constexpr uint8_t AlleSpeicher = 0x1F;
// BestRank walks from 1 up to this rank. A Vorrang of 5 plus the fall-back of five gives 10, the
// last rank visited; a sum of 0 matches no step.
constexpr int32_t HoechsterRang = 10;
constexpr int32_t RangNachSoll = 5;  // a store at its nominal temperature falls back by five ranks
// The kinds BypassArt returns. The mask code compares them for equality, so the numbers themselves
// carry no order.
enum : int32_t { ArtKeine = 0, ArtVariante0 = 4, ArtVariante1 = 8 };

// One record for the whole logic, handed out by Ladelogik_GetZustand and Ladelogik_ObjektDaten.
// Clearing it between passes would lose the hysteresis bits and restart the timers.
LadelogikZustand Zustand;

// Callers use the result as a one-bit mask and take 0 for none. The & 0xFF cuts off the high ones
// that ~ leaves after promotion to int.
uint8_t Niedrigstes(uint32_t Maske) { return static_cast<uint8_t>(Zcc_GetNiedrigstesBit(Maske & 0xFF)); }
uint8_t Bit(int32_t I) { return static_cast<uint8_t>(1u << I); }

// A result that is neither on nor off leaves the bit as it was. That is the memory between the two
// thresholds, so the mask passed in must persist across passes.
void Wende(uint8_t* Maske, uint8_t B, Schaltergebnis E) {
  if (E == SCHALTERGEBNIS_EIN) *Maske |= B;
  if (E == SCHALTERGEBNIS_AUS) *Maske &= static_cast<uint8_t>(~B);
}

// The coldest store that field C may load and that is not at its maximum;
// on equal temperatures the lower number.
uint8_t Kaeltester(const LadelogikEingaben& E, int32_t C) {
  const uint8_t Frei = static_cast<uint8_t>(~(E.Speicher->MaximumErreicht | E.Freigabe->Feld[C].Gesperrt) & AlleSpeicher);
  int32_t Beste = -1;
  for (int32_t S = 0; S < SOLAR_SPEICHER; ++S) {
    if ((Frei & Bit(S)) == 0) continue;
    if (Beste < 0 || E.Speichertemperatur[S].T < E.Speichertemperatur[Beste].T) Beste = S;
  }
  // With each store full or blocked the result is 0, and the functions that use the coldest store
  // then add no bit.
  return Beste < 0 ? 0 : Bit(Beste);
}

// The pendulum among several candidate stores of one rank that cannot be
// loaded together: the chosen store loads until it reaches the reference,
// then the next one not yet there.
uint8_t Pendel(LadelogikZustand& Z, const LadelogikParameter& P, const LadelogikEingaben& E, uint8_t M) {
  Z.PendelKandidaten = M;
  int32_t Tmax = INT32_MIN, Tmin = INT32_MAX;
  for (int32_t S = 0; S < SOLAR_SPEICHER; ++S) {
    if ((M & Bit(S)) == 0) continue;
    Tmax = std::max(Tmax, E.Speichertemperatur[S].T);
    Tmin = std::min(Tmin, E.Speichertemperatur[S].T);
  }
  // A single candidate needs no alternation. Resetting the mode makes the next group of several
  // stores choose between level and step mode afresh.
  if (std::popcount(M) == 1) {
    Z.PendelModus = PENDEL_KEINER;
    Z.PendelGewaehlt = M;
    return M;
  }
  const uint8_t Vorher = Z.PendelGewaehlt;
  // The level mode keeps its reference until the coldest candidate falls more than two steps below
  // it. With reference 450 and step 50 it is given up below 350.
  const bool BleibtNiveau = Z.PendelModus == PENDEL_NIVEAU && Tmin >= Z.PendelReferenz - 2 * P.Schrittweite;
  if (!BleibtNiveau && (Z.PendelModus == PENDEL_KEINER || Z.PendelModus == PENDEL_NIVEAU)) {
    Z.PendelGewaehlt = 0;
    // Stores close together load to one common level, stores far apart let the coldest catch up
    // first. With hysteresis 20 and step 50, 400 and 410 give level mode with reference 450; 400
    // and 480 give step mode.
    if (Tmax - Tmin < P.Hysterese) {
      Z.PendelModus = PENDEL_NIVEAU;
      Z.PendelReferenz = static_cast<int16_t>(Tmin + P.Schrittweite);
    } else {
      Z.PendelModus = PENDEL_STUFEN;
    }
  }
  if (Z.PendelModus == PENDEL_STUFEN) {
    // Recomputed in each pass of step mode, so the reference climbs with the coldest store but not
    // past the hottest. For 400 and 480 it is 450 at first; once the colder store is at 430 it is
    // 480.
    Z.PendelReferenz = static_cast<int16_t>(Tmin + P.Schrittweite > Tmax ? Tmax : Tmin + P.Schrittweite);
  }
  for (int32_t S = 0; S < SOLAR_SPEICHER; ++S) {
    if ((M & Bit(S)) != 0) {
      // A reached store stays marked until it is the hysteresis below the reference. When the
      // level then rises by a step of 50, stores at the old level are 50 below it, more than the
      // hysteresis of 20, and become open again.
      Wende(&Z.PendelErreicht, Bit(S), Schwelle_Int(E.Speichertemperatur[S].T - Z.PendelReferenz, 0, -P.Hysterese));
    }
  }
  const auto Offen = static_cast<uint8_t>(M & ~Z.PendelErreicht);
  // Staying with the chosen store while it is open keeps the valves from switching on each small
  // temperature change.
  if ((Z.PendelGewaehlt & Offen) != 0) return Z.PendelGewaehlt;
  uint8_t Neu = 0;
  if (Z.PendelModus == PENDEL_STUFEN) {
    // The last open store in the order, hottest first: the coldest.
    for (int32_t I = 0; I < SOLAR_SPEICHER; ++I) {
      // The modulo keeps the index within the store mask whatever the order list holds.
      const uint8_t B = Bit(E.Speicher->Reihenfolge[I] % SOLAR_SPEICHER);
      if ((Offen & B) != 0) Neu = B;
    }
  } else {
    Neu = Niedrigstes(Offen);
  }
  // All candidates have reached the reference. The previous store stays chosen for this pass, and
  // the cleared mode makes the next pass set a new reference.
  if (Neu == 0) {
    Z.PendelModus = PENDEL_KEINER;
    return Vorher;
  }
  Z.PendelGewaehlt = Neu;
  return Neu;
}

// Variant 0 wins when outputs of both variants are set. A field that is bypassed but has no output
// of either variant counts as ArtKeine.
int32_t BypassArt(const SolarBypassZustand* B, int32_t C) {
  if (B == nullptr || (B->Umgangen & Bit(C)) == 0) return ArtKeine;
  if (B->RelaisVariante0[C] != 0 || B->Wort3[C] != 0) return ArtVariante0;
  if (B->RelaisVariante1[C] != 0 || B->Wort4[C] != 0) return ArtVariante1;
  return ArtKeine;
}

}  // namespace

LadelogikZustand* Ladelogik_GetZustand() { return &Zustand; }

namespace {

// Spread loading: a store far colder than a collector. The stores of the
// fields' requests that it hits.
uint8_t SpreadLoading(LadelogikZustand& Z, const LadelogikParameter& P, const SpeicherZustand& S,
                      const SolarFreigabeZustand& F) {
  uint8_t SpreizTreffer = 0;
  for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
    for (int32_t I = 0; I < SOLAR_SPEICHER; ++I) {
      const auto Differenz = static_cast<int16_t>(S.Feld[C].Differenz[I]);
      // The bits are kept up for each pair of field and store, requested or not, so that the
      // hysteresis is already right when a request arrives.
      Wende(&Z.Feld[C].Spreiz, Bit(I), Schwelle_Int(Differenz, P.SpreizEin, P.SpreizAus));
    }
    SpreizTreffer |= static_cast<uint8_t>(Z.Feld[C].Spreiz & F.Feld[C].AnforderndLadbar);
  }
  return SpreizTreffer;
}

// The stores chosen to load: those of the best rank with a requested store
// (all requested ones with spread loading), through the pendulum when the
// scheme cannot load in parallel; and whether a higher rank waits.
struct Choice {
  uint8_t Auswahl = 0;
  // Set when a rank visited before the chosen one has a loadable store without a request.
  // PendulumPause acts on it.
  bool HoehererWartet = false;
};
Choice BestRank(LadelogikZustand& Z, const LadelogikParameter& P, const LadelogikEingaben& E, uint8_t SpreizTreffer) {
  const SpeicherZustand& S = *E.Speicher;
  const SolarFreigabeZustand& F = *E.Freigabe;
  int32_t Rang[SOLAR_SPEICHER];
  // A store with Vorrang 2 at its nominal temperature gets rank 7 and so comes after a store with
  // Vorrang 3 that is still below its own.
  for (int32_t I = 0; I < SOLAR_SPEICHER; ++I) Rang[I] = S.Vorrang[I] + ((S.TsollErreicht & Bit(I)) != 0 ? RangNachSoll : 0);
  Choice W;
  bool Gefunden = false;
  for (int32_t Stufe = 1; Stufe <= HoechsterRang && !Gefunden; ++Stufe) {
    uint8_t Pm = 0;
    for (int32_t I = 0; I < SOLAR_SPEICHER; ++I) {
      if (Rang[I] == Stufe) Pm |= Bit(I);
    }
    // Full and blocked stores do not hold back lower ranks, otherwise one full store of high rank
    // would stop loading altogether. Leaving the loop here ends with an empty choice.
    if (P.Strikt != 0 && (F.Angefordert & Pm) == 0 &&
        (Pm & ~S.GesperrtLaden2 & ~S.MaximumErreicht & AlleSpeicher) != 0) {
      // A higher rank that could still be loaded holds back every lower one.
      break;
    }
    uint8_t M = F.Angefordert & Pm;
    // One hit within this rank opens the choice to the requested stores of all ranks. With
    // requests 00101, rank mask 00001 and a hit on 00001, M becomes 00101.
    if (P.Spreizladung != 0 && (SpreizTreffer & M) != 0) M = F.Angefordert;
    if (M != 0) {
      Gefunden = true;
      if (P.Parallel != 0) {
        W.Auswahl = M;
        // Parallel loading does not alternate, so the pendulum is cleared and starts afresh if it
        // is needed later.
        Z.PendelModus = Z.PendelKandidaten = Z.PendelGewaehlt = 0;
      } else {
        W.Auswahl = Pendel(Z, P, E, M);
      }
    } else if ((F.Ladbar & Pm) != 0) {
      W.HoehererWartet = true;
    }
  }
  if (!Gefunden) {
    W.Auswahl = 0;
    Z.PendelModus = Z.PendelKandidaten = Z.PendelGewaehlt = 0;
  }
  return W;
}

// The fields that load (K), those of them that the bypass lets through (L),
// and the stores these load (U).
struct LoadingFields {
  uint8_t K = 0, L = 0, U = 0;
};
LoadingFields FieldsThatLoad(const SolarFreigabeZustand& F, const SolarBypassZustand* Bypass, uint8_t Auswahl) {
  LoadingFields R;
  for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
    // A chosen store counts for a field when that field requests it itself and can load it; the
    // request of another field is not enough.
    const auto X = static_cast<uint8_t>(Auswahl & ~F.Feld[C].NichtLadbar & F.Feld[C].Anfordernd);
    if (X == 0) continue;
    R.K |= Bit(C);
    const bool HatBypass = Bypass != nullptr && (Bypass->Umgangen & Bit(C)) != 0;
    // A bypassed field enters L when its bypass mask holds at least one of its stores. Otherwise
    // it stays in K alone, so its collector is still watched during the pause.
    if (!HatBypass || (Bypass->SpeicherMaske[C] & X) != 0) {
      R.L |= Bit(C);
      R.U |= HatBypass ? static_cast<uint8_t>(X & Bypass->SpeicherMaske[C]) : X;
    }
  }
  return R;
}

// The pendulum pause: while a higher rank waits, a lower one loads for the
// circulation time and then pauses; a warming collector restarts the pause.
// Takes the paused stores out of the choice and returns them.
uint8_t PendulumPause(LadelogikZustand& Z, const LadelogikParameter& P, const LadelogikEingaben& E, Choice& W,
                      const LoadingFields& Felder) {
  // Without a choice, a field that gets through, or a waiting higher rank there is nothing to
  // pause for. The timer may keep its old value, because leaving the rest state sets it to 0.
  if (W.Auswahl == 0 || Felder.L == 0 || !W.HoehererWartet) {
    Z.PauseZustand = PAUSE_RUHE;
    return 0;
  }
  uint8_t Pausiert = 0;
  int32_t Neustart = -1;
  // With a pause time of 0 the circulation restarts in each pass, so the pause is never reached.
  if (Z.PauseZustand == PAUSE_RUHE || P.Pendelpause == 0) {
    Neustart = PAUSE_UMWAELZEN;
  } else if (Z.PauseZustand == PAUSE_UMWAELZEN) {
    if (Z.PauseTimer >= P.Umwaelzzeit) Neustart = PAUSE_PAUSE;
  } else if (Z.PauseZustand == PAUSE_PAUSE) {
    // R = 0 means the pause simply goes on, since a restart to PAUSE_RUHE is not wanted here.
    int32_t R = Z.PauseTimer >= P.Pendelpause ? PAUSE_UMWAELZEN : 0;
    for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
      // The rise is measured from the snapshot of the last restart and overrules an elapsed pause.
      // With Anstieg 20 and a snapshot of 600, a collector at 620 starts a new pause: it may soon
      // be hot enough for the higher rank.
      if ((Felder.K & Bit(C)) != 0 && E.Kollektortemperatur[C] - Z.PauseKollektor[C] >= P.Anstieg) R = PAUSE_PAUSE;
    }
    if (R != 0) Neustart = R;
  }
  if (Neustart >= 0) {
    Z.PauseZustand = static_cast<uint8_t>(Neustart);
    Z.PauseTimer = 0;
    for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
      Z.PauseKollektor[C] = static_cast<int16_t>(E.Kollektortemperatur[C]);
    }
  }
  // Checked after the state change, so the pass that enters the pause already stops loading.
  if (Z.PauseZustand == PAUSE_PAUSE) {
    Pausiert = W.Auswahl;
    W.Auswahl = 0;
  }
  // Saturates at the largest int16_t instead of wrapping to a negative time.
  Z.PauseTimer = static_cast<int16_t>(std::min<int32_t>(Z.PauseTimer + E.Schritt, INT16_MAX));
  return Pausiert;
}

// What one field's masks are made from.
struct FieldInputs {
  const LadelogikParameter& P;
  const LadelogikEingaben& E;
  uint8_t Auswahl, Pausiert, Kalt;
  // Computed before the pause emptied the choice. A field that is paused therefore still counts as
  // loading, and FlushingMasks does not start the irradiation bypass for it.
  LoadingFields Felder;
};

// The external heat exchanger: only stores it can load now, with its run-on
// after the loading condition holds no longer. The loading mask of channel 4.
uint8_t ExchangerRunOn(LadelogikFeld& Fe, const FieldInputs& In, const SolarFreigabeFeld& Fr) {
  const SolarExtWTZustand* Ext = In.E.Tabelle != nullptr ? In.E.Tabelle->ExtWT : nullptr;
  const SpeicherZustand& S = *In.E.Speicher;
  // Starts from channel 3, so FieldMasks must have set Laden[2] before the call.
  uint8_t Zm = Fe.M.Laden[2];
  uint8_t Q = 0;
  if (Ext != nullptr) {
    Q = static_cast<uint8_t>(Ext->Ladebedingung & Ext->Behandelt & ~Ext->NichtNutzbar);
    // Stores without an exchanger pass unchanged, treated ones need the exchanger's condition.
    // With channel 3 at 011, Behandelt 010 and Q empty, 001 remains.
    Zm &= static_cast<uint8_t>(~Ext->Behandelt | Q);
  }
  for (int32_t I = 0; I < SOLAR_SPEICHER; ++I) {
    const uint8_t SB = Bit(I);
    uint8_t& St = Fe.WtZustand[I];
    if (Ext == nullptr || (Ext->NichtNutzbar & SB) != 0 || (Fr.NichtLadbar & SB) != 0) St = 0;
    // The run-on starts when the store leaves the loading mask, yet it needs the exchanger's own
    // condition to hold still. A store at its maximum gets none.
    const bool Nachlauf = (Q & SB) != 0 && (S.MaximumErreicht & SB) == 0;
    const int32_t Nachlaufzeit = Ext != nullptr ? Ext->Nachlaufzeit[I] : 0;
    switch (St) {
      case 0:
        if ((Zm & SB) != 0) St = 1;
        break;
      case 1:
        if ((Zm & SB) != 0) break;
        if (Nachlauf && Nachlaufzeit >= 1) {
          St = 2;
          Fe.WtTimer[I] = 0;
          Zm |= SB;
        } else {
          St = 0;
        }
        break;
      case 2:
        if ((Zm & SB) != 0) {
          St = 1;
        } else if (Nachlauf && Fe.WtTimer[I] < Nachlaufzeit) {
          // Counts one per pass. A Nachlaufzeit of 3 keeps the store in the mask for the pass that
          // enters the run-on and three more.
          ++Fe.WtTimer[I];
          Zm |= SB;
        } else {
          St = 0;
        }
        break;
      default:
        St = 0;
        break;
    }
  }
  return Zm;
}

// Function masks: standby cooling and frost protection, the excess-heat
// valve, drainback and the rise function.
void FunctionMasks(LadelogikMasken& M, const FieldInputs& In, int32_t C, int32_t Art, const SolarFreigabeFeld& Fr,
                   uint8_t ExtBehandelt) {
  const SolarLaufzeitTabelle* T = In.E.Tabelle;
  const SolarBereitschaftZustand* Bs = T != nullptr ? T->Bereitschaft : nullptr;
  const SolarFrostschutzZustand* Frost = T != nullptr ? T->Frostschutz : nullptr;
  const SolarDrainbackZustand* Db = T != nullptr ? T->Drainback : nullptr;
  const SolarAnstiegZustand* Anstieg = T != nullptr ? T->Anstieg : nullptr;
  const uint8_t B = Bit(C);
  uint8_t Fm = 0;
  if (Bs != nullptr) Fm |= Bs->Kandidaten[C][BEREITSCHAFT_KUEHLUNG] & Bs->Gewaehlt[BEREITSCHAFT_KUEHLUNG];
  if (Frost != nullptr && (Frost->Laeuft & B) != 0) Fm |= Frost->SpeicherInGebrauch[C];
  for (uint8_t& Fk : M.Funktion) Fk = Fm;
  M.AlleFunktionen = Fm;
  // The lowest-numbered store not blocked for this field, as a path for functions that must
  // circulate but have no store of their own. It is 0 when each one is blocked.
  const uint8_t Offen = Niedrigstes(~Fr.Gesperrt & AlleSpeicher);
  if ((In.E.Ueberwaermeventil & B) != 0) {
    // The excess-heat valve acts on channels 1 and 2, so the field circulates while the store side
    // stays untouched.
    M.AlleFunktionen |= Offen;
    M.Funktion[0] |= Offen;
    M.Funktion[1] |= Offen;
  }
  uint8_t Yf = 0;
  if (Db != nullptr && Db->GelaufenDiesenDurchlauf != 0 && ((Db->PumpeVoll | Db->Ablassimpuls) & B) != 0) {
    // Drainback follows the stores being loaded, so filling does not divert the flow to another
    // store.
    Yf = M.Laden[0] != 0 ? M.Laden[0] : Offen;
  }
  if (Anstieg != nullptr && (Anstieg->Behandelt & Anstieg->PumpeLaeuft & B) != 0) Yf |= In.Kalt;
  M.AlleFunktionen |= Yf;
  M.Funktion[0] |= Yf;
  // The bypass limits how far the flow reaches: variant 0 takes part on channel 1 alone, variant 1
  // on channels 1 and 2, a field without either on all four. Channel 4 leaves out stores treated
  // by an exchanger.
  if (Art != ArtVariante0) M.Funktion[1] |= Yf;
  if (Art == ArtKeine) {
    M.Funktion[2] |= Yf;
    M.Funktion[3] |= static_cast<uint8_t>(Yf & ~ExtBehandelt);
  }
}

// Flushing masks: tube-collector flushing and the irradiation bypass.
void FlushingMasks(LadelogikMasken& M, const FieldInputs& In, int32_t C, int32_t Art, const SolarFreigabeFeld& Fr,
                   uint8_t ExtBehandelt) {
  const SolarLaufzeitTabelle* T = In.E.Tabelle;
  const SolarRoehrenkollektorZustand* Roehre = T != nullptr ? T->Roehrenkollektor : nullptr;
  const SolarCsBypassZustand* Cs = T != nullptr ? T->CsBypass : nullptr;
  const uint8_t B = Bit(C);
  uint8_t Ys = 0;
  if (Roehre != nullptr && (Roehre->Behandelt & Roehre->Phase3 & B) != 0) Ys = In.Kalt;
  // The irradiation bypass is for a field that does not load itself. It prefers a store another
  // field is loading, else the first one not blocked, skipping full stores where OSpMaxAus asks
  // for it.
  if (Cs != nullptr && (Cs->Behandelt & Cs->Aktiv & B) != 0 && (In.Felder.L & B) == 0) {
    if (In.Felder.U != 0) {
      Ys |= Niedrigstes(In.Felder.U);
    } else {
      const uint8_t Max = (Cs->OSpMaxAus & B) != 0 ? In.E.Speicher->MaximumErreicht : 0;
      Ys |= Niedrigstes(~(Fr.Gesperrt | Max) & AlleSpeicher);
    }
  }
  // Must come before phase 2 is added. Phase 2 stores enter the flushing masks but not
  // AlleFunktionen, so the valves open for them while the pumps stay off, unless another function
  // has entered the same store.
  M.AlleFunktionen |= Ys;
  if (Roehre != nullptr && (Roehre->Behandelt & Roehre->Phase2 & B) != 0) Ys |= In.Kalt;
  M.Spuelen[0] = Ys;
  M.Spuelen[1] = Art == ArtVariante0 ? 0 : Ys;
  M.Spuelen[2] = Art == ArtKeine ? Ys : 0;
  // One treated store in the mask empties the whole channel 4 flushing mask, whereas FunctionMasks
  // removes just the treated bits.
  M.Spuelen[3] = (Ys & ExtBehandelt) != 0 ? 0 : M.Spuelen[2];
}

// Exchanger frost: circulate a store through the exchanger.
void ExchangerFrost(LadelogikMasken& M, const FieldInputs& In) {
  const SolarExtWTZustand* Ext = In.E.Tabelle != nullptr ? In.E.Tabelle->ExtWT : nullptr;
  if (Ext == nullptr) return;
  for (int32_t I = 0; I < SOLAR_SPEICHER; ++I) {
    const auto Mf = static_cast<uint8_t>(Ext->InstanzMaske[I] & ~Ext->NichtNutzbar & Ext->Frost);
    if (Mf == 0) continue;
    uint8_t Wahl = 0;
    // A store already loading on channel 4 is taken first, as its path is in use. After that comes
    // the first match in the order, the hottest, and the instance's own stores if the order names
    // none of them.
    if ((Mf & M.Laden[3]) != 0) {
      Wahl = M.Laden[3];
    } else {
      for (int32_t R = 0; R < SOLAR_SPEICHER && Wahl == 0; ++R) {
        const uint8_t Rb = Bit(In.E.Speicher->Reihenfolge[R] % SOLAR_SPEICHER);
        if ((Mf & Rb) != 0) Wahl = Rb;
      }
      if (Wahl == 0) Wahl = Mf;
    }
    // Entering the store in AlleFunktionen as well is what lets the channel 4 pump run, and it
    // does so without the pump delay.
    M.AlleFunktionen |= Wahl;
    M.Funktion[3] |= Wahl;
  }
}

// The masks of collector field C on its four channels.
void FieldMasks(LadelogikFeld& Fe, const FieldInputs& In, int32_t C) {
  const SolarLaufzeitTabelle* T = In.E.Tabelle;
  const SolarBypassZustand* Bypass = T != nullptr ? T->Bypass : nullptr;
  const SolarExtWTZustand* Ext = T != nullptr ? T->ExtWT : nullptr;
  const uint8_t ExtBehandelt = Ext != nullptr ? Ext->Behandelt : 0;
  const SolarRoehrenkollektorZustand* Roehre = T != nullptr ? T->Roehrenkollektor : nullptr;
  LadelogikMasken& M = Fe.M;
  const SolarFreigabeFeld& Fr = In.E.Freigabe->Feld[C];
  const int32_t Art = BypassArt(Bypass, C);
  const uint8_t BypassMaske = Bypass != nullptr ? Bypass->SpeicherMaske[C] : 0;
  // In.Auswahl is already empty during a pause; the paused stores arrive separately in
  // In.Pausiert.
  const auto Y = static_cast<uint8_t>(In.Auswahl & ~Fr.NichtLadbar & Fr.Anfordernd);
  M.Laden[0] = Y;
  // Channel 2 is limited to the bypass stores for variant 0, channel 3 for both variants, while
  // channel 1 keeps the field's full choice.
  M.Laden[1] = Art == ArtVariante0 ? static_cast<uint8_t>(Y & BypassMaske) : Y;
  M.Laden[2] = Art != ArtKeine ? static_cast<uint8_t>(Y & BypassMaske) : Y;
  M.Laden[3] = ExchangerRunOn(Fe, In, Fr);
  for (int32_t Kn = 0; Kn < LADELOGIK_KANAELE; ++Kn) M.BereitLaden[Kn] = M.Laden[Kn] & Fr.Bereitschaft;
  const auto Pz = static_cast<uint8_t>(In.Pausiert & ~Fr.NichtLadbar & Fr.Anfordernd);
  M.Pausiert[0] = M.Pausiert[1] = M.Pausiert[2] = Pz;
  M.Pausiert[3] = static_cast<uint8_t>(Pz & ~ExtBehandelt);
  // FunctionMasks assigns AlleFunktionen and Funktion, the two calls after it add bits. It must
  // run first, and after the loading masks, which it and ExchangerFrost read.
  FunctionMasks(M, In, C, Art, Fr, ExtBehandelt);
  FlushingMasks(M, In, C, Art, Fr, ExtBehandelt);
  ExchangerFrost(M, In);
  const bool Pause = In.P.PausendrehzahlEin != 0 || (Roehre != nullptr && (Roehre->Behandelt & Bit(C)) != 0);
  // The inverted mask may carry bits above the five stores; PumpDelay combines it with the paused
  // stores, where they drop out.
  M.Pausendrehzahl = Pause ? static_cast<uint8_t>(~Fr.NichtLadbar) : 0;
}

// Aggregates over the fields.
void Aggregate(LadelogikZustand& Z) {
  Z.A = LadelogikMasken{};
  for (const LadelogikFeld& Fe : Z.Feld) {
    // The byte-wise OR works because each member is a bit mask of type uint8_t. A count or speed
    // added to the struct would be merged into a meaningless number.
    const auto* Quelle = reinterpret_cast<const uint8_t*>(&Fe.M);
    auto* Ziel = reinterpret_cast<uint8_t*>(&Z.A);
    for (size_t I = 0; I < sizeof(LadelogikMasken); ++I) Ziel[I] |= Quelle[I];
  }
}

// The pump delay per channel and store.
void PumpDelay(LadelogikZustand& Z, const LadelogikParameter& P, const LadelogikEingaben& E) {
  for (int32_t Kn = 0; Kn < LADELOGIK_KANAELE; ++Kn) {
    // Paused stores count as on when a pause speed applies, so the delay does not run again once
    // loading resumes.
    const auto Eingang = static_cast<uint8_t>(Z.A.Laden[Kn] | (Z.A.Pausiert[Kn] & Z.A.Pausendrehzahl));
    LadelogikVerzoegerung& V = Z.Verzoegerung[Kn];
    Z.Verzoegert[Kn] = 0;
    for (int32_t I = 0; I < SOLAR_SPEICHER; ++I) {
      const bool Ein = (Eingang & Bit(I)) != 0;
      const auto Weiter = static_cast<int16_t>(std::min<int32_t>(V.Timer[I] + E.Schritt, INT16_MAX));
      switch (V.Zustand[I]) {
        case 1:
          if (!Ein) {
            V.Zustand[I] = 0;
            V.Timer[I] = static_cast<int16_t>(E.Schritt);
          } else if (V.Timer[I] >= P.Pumpenverzoegerung) {
            // With a delay of 5 and a step of 1 the timer starts at 1 in the first pass and
            // reaches 5 in the fifth; the sixth switches on.
            V.Zustand[I] = 2;
            V.Timer[I] = static_cast<int16_t>(E.Schritt);
          } else {
            V.Timer[I] = Weiter;
          }
          break;
        case 2:
          if (Ein) {
            V.Timer[I] = Weiter;
          } else {
            V.Zustand[I] = 0;
            V.Timer[I] = static_cast<int16_t>(E.Schritt);
          }
          break;
        default:
          if (Ein) {
            // With the delay switched off the state goes straight to on in the same pass.
            V.Zustand[I] = P.PumpenverzoegerungEin != 0 ? 1 : 2;
            V.Timer[I] = static_cast<int16_t>(E.Schritt);
          } else {
            V.Zustand[I] = 0;
            V.Timer[I] = Weiter;
          }
          break;
      }
      if (V.Zustand[I] == 2) Z.Verzoegert[Kn] |= Bit(I);
    }
  }
}

}  // namespace

void Ladelogik_Schritt(LadelogikZustand& Z, LadelogikParameter& P, const LadelogikEingaben& E) {
  const SolarLaufzeitTabelle* T = E.Tabelle;
  // Copied into the record because the relays take the pause speed from there and do not see the
  // parameters.
  Z.PausendrehzahlEin = P.PausendrehzahlEin;
  Z.Pausendrehzahl = P.Pausendrehzahl;

  uint8_t Kalt[SOLAR_KOLLEKTORFELDER];
  for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) Kalt[C] = Kaeltester(E, C);

  const uint8_t SpreizTreffer = SpreadLoading(Z, P, *E.Speicher, *E.Freigabe);
  Choice W = BestRank(Z, P, E, SpreizTreffer);
  // Must use the choice before PendulumPause empties it, since the pause decides from these
  // fields.
  const LoadingFields Felder = FieldsThatLoad(*E.Freigabe, T != nullptr ? T->Bypass : nullptr, W.Auswahl);
  Z.FelderMitAuswahl = Felder.K;
  const uint8_t Pausiert = PendulumPause(Z, P, E, W, Felder);
  for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
    FieldMasks(Z.Feld[C], FieldInputs{P, E, W.Auswahl, Pausiert, Kalt[C], Felder}, C);
  }
  Aggregate(Z);
  PumpDelay(Z, P, E);
  // Taken after the pause, so a paused pass reports no store.
  P.Ergebnis = Z.A.Laden[0];
}

// ---- The class.

void* Ladelogik_ObjektDaten(ZccUmgebung* U, const ZccBlockReferenz*) {
  return Zcc_HatLaufzeitDaten(U) ? &Zustand : nullptr;
}

// Sets the three differences that Ladelogik_FuelleParameter leaves alone, so it has to run before
// the fill. The Fahrenheit figures are the others times 1.8, without an offset because they are
// differences.
void Ladelogik_Voreinstellen(const ZccUmgebung* U, LadelogikParameter& P) {
  const bool F = U->Einheit == ZCC_EINHEIT_FAHRENHEIT;
  P = LadelogikParameter{};
  P.Anstieg = static_cast<int16_t>(F ? 36 : 20);
  P.Hysterese = static_cast<int16_t>(F ? 36 : 20);
  P.Schrittweite = static_cast<int16_t>(F ? 90 : 50);
}

int32_t Ladelogik_FuelleParameter(ZccUmgebung* U, const ZccBlockReferenz*, void* Ziel) {
  if (!Zcc_HatLaufzeitDaten(U) || Ziel == nullptr) return 0;
  auto& P = *static_cast<LadelogikParameter*>(Ziel);
  const bool F = U->Einheit == ZCC_EINHEIT_FAHRENHEIT;
  const bool Strikt = Value_GetNumber(Id_Solar_Beladungstyp) != 0;
  P.Tabelle = Solar_GetLaufzeitRecord(U);
  P.Parallel = U->Anwendung.ParallelLadung;
  // Strict ranking holds lower stores back in BestRank instead of pausing them, so its pause time
  // is 0. Otherwise the value is scaled to seconds: 5 becomes 300.
  P.Umwaelzzeit = static_cast<uint16_t>(Strikt ? 1 : Value_GetNumber(Id_Solar_Umwaelzzeit) * 60);
  P.Pendelpause = static_cast<uint16_t>(Strikt ? 0 : Value_GetNumber(Id_Solar_Pendelpause) * 60);
  P.Spreizladung = static_cast<uint8_t>(Value_GetNumber(Id_Solar_OSpreizladung));
  P.SpreizEin = static_cast<int16_t>(
      Value_GetNumber(F ? Id_Solar_Spreizladung_dTDifferenz_R : Id_Solar_Spreizladung_dTDifferenz_K));
  // The switch-off point lies 20 (36 in Fahrenheit) below the switch-on point: 400 gives 380.
  P.SpreizAus = static_cast<int16_t>(P.SpreizEin - (F ? 36 : 20));
  P.PausendrehzahlEin = Strikt ? 0 : static_cast<uint8_t>(Value_GetNumber(Id_Solar_OPausendrehzahl));
  P.Pausendrehzahl = Strikt ? 0 : static_cast<uint8_t>(Value_GetNumber(Id_Solar_Pausendrehzahl));
  P.PumpenverzoegerungEin = static_cast<uint8_t>(Value_GetNumber(Id_Solar_OPumpenverzoegerung));
  P.Pumpenverzoegerung = static_cast<uint8_t>(Value_GetNumber(Id_Solar_Pumpenverzoegerung) & 0xFF);
  P.Strikt = Strikt ? 1 : 0;
  return 1;
}

namespace {
struct Sammlung {
  ZccUmgebung* U;
  uint8_t Maske;
};
// The cast relies on the type check that Solar_SammleMasken makes before it iterates.
void Sammle(const ZccBlockReferenz* R, void* Kontext) {
  auto* S = static_cast<Sammlung*>(Kontext);
  const auto* D = static_cast<const SolarSperrDaten*>(Zcc_GetBlockObjektDaten(S->U, R));
  if (D != nullptr) S->Maske |= D->Maske;
}
}  // namespace

// The low byte is the group, the high byte the class: 0x0701 means group 1, class 7. A reference
// of 0, an unknown class or another type gives an empty mask.
uint8_t Solar_SammleMasken(ZccUmgebung* U, uint16_t Klasse, uint32_t TypId) {
  ZccBlockReferenz R{};
  const int32_t Gruppe = Klasse & 0xFF, Nr = Klasse >> 8;
  if (Klasse == 0 || !Zcc_GetBlockKlassenInfo(U, Gruppe, Nr, &R)) return 0;
  if (Zcc_GetBlockKlassenTypId(U, &R) != TypId) return 0;
  Sammlung S{U, 0};
  Zcc_IteriereObjekteSortiertNachPrioritaet(U, Gruppe, Nr, ZCC_MAX_PRIORITAET, Sammle, &S);
  return S.Maske;
}

Zvm_Error Ladelogik_Verarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  LadelogikParameter P{};
  Ladelogik_Voreinstellen(U, P);
  Zcc_GetBlockObjektParameter(U, R, &P);
  auto* Z = static_cast<LadelogikZustand*>(Zcc_GetBlockObjektDaten(U, R));
  const SolarLaufzeitTabelle* T = P.Tabelle;
  // Tabelle stays null when the parameters were not filled, so this also covers a failed fill. The
  // record is left as it was.
  if (Z == nullptr || T == nullptr || T->Speicher == nullptr || T->Freigabe == nullptr || T->Kollektoren == nullptr) {
    return ZVM_OK;
  }
  LadelogikEingaben E{};
  E.Speicher = T->Speicher;
  E.Freigabe = T->Freigabe;
  E.Tabelle = T;
  E.Schritt = static_cast<int32_t>(U->Schritt);
  E.Ueberwaermeventil = Solar_SammleMasken(U, T->KlasseUeberwaerme, SOLAR_TYP_UEBERWAERME);
  for (int32_t I = 0; I < SOLAR_SPEICHER; ++I) {
    E.Speichertemperatur[I].T = Zcc_LeseSensorByVerbindung(U, T->Speicher->Sensor[I], &E.Speichertemperatur[I].Status);
  }
  for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
    uint8_t Status = 0;
    E.Kollektortemperatur[C] = Zcc_LeseSensorByVerbindung(U, T->Kollektoren->Sensor[C], &Status);
  }
  Ladelogik_Schritt(*Z, P, E);
  return ZVM_OK;
}
