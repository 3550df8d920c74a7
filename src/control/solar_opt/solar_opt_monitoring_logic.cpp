/*
 * Decides, once per pass and on plain records, whether stores must be locked for lack of flow or
 * shut down because of pressure. The caller supplies parameters and readings and keeps the state
 * record between calls. Each step leaves its resulting mask in the record's head and returns the
 * status.
 */
#include "control/solar_opt/solar_opt_monitoring_logic.h"

// ---- Flow monitoring.

int32_t Volumenstrom_Step(const VolumenstromParameters& P, const VolumenstromInputs& E, VolumenstromDaten& D) {
  if (!P.Enabled) {
    D.GeladenVorher = D.Gesperrt = 0;
    D.Timer = 0;
    D.Kopf.Maske = 0;
    return SOLAR_WF_NICHT_AKTIV;
  }
  const auto Geladen = static_cast<uint8_t>(E.Geladen & P.SpeicherMaske);
  // A store must be loaded in two passes running: 0x01 followed by 0x02 does not count.
  const bool OhneFluss = (Geladen & D.GeladenVorher) != 0 && E.RelaisAktiv && E.Fluss.Value == 0;
  D.GeladenVorher = Geladen;
  int32_t Status = SOLAR_WF_AKTIV;
  if (P.Ruecksetzen) {
    D.Timer = 0;
    D.Gesperrt = 0;
  } else if (OhneFluss && D.Timer >= P.Ueberwachungszeit) {
    D.Gesperrt |= Geladen;
  } else if (OhneFluss) {
    ++D.Timer;
  } else {
    D.Timer = 0;
  }
  if (D.Gesperrt != 0) {
    Status = SOLAR_WF_FEHLER;
  } else if (!OhneFluss) {
    Status = E.RelaisAktiv ? SOLAR_WF_AKTIV : SOLAR_WF_INAKTIV;
  }
  D.Kopf.Maske = static_cast<uint8_t>(D.Gesperrt & P.SperrFilter);
  return Status;
}

// ---- Pressure monitoring.

namespace {

// One pressure limit's state: the threshold while the pressure is valid,
// cleared otherwise.
void DruckZustand(const DruckGrenze& G, SensorReading P, uint8_t& Zustand) {
  if (!G.Aktiviert || !P.Valid) {
    Zustand = 0;
    return;
  }
  const Schaltergebnis E = Schwelle_Int(P.Value, G.pEin, G.pAus);
  if (E == SCHALTERGEBNIS_EIN) Zustand = 1;
  if (E == SCHALTERGEBNIS_AUS) Zustand = 0;
}

}  // namespace

int32_t Druck_Step(const DruckParameters& P, SensorReading Druck, DruckDaten& D) {
  if (!P.Enabled) {
    D = DruckDaten{{0, 0, 0, D.Kopf.SensorNr}, 0, 0};
    return SOLAR_WF_NICHT_AKTIV;
  }
  // Without a valid pressure neither state can be told: both are cleared.
  DruckZustand(P.Ueber, Druck, D.Kopf.Ueberdruck);
  DruckZustand(P.Minder, Druck, D.Kopf.Minderdruck);
  // A reset blanks the mask for this pass only; if the state holds, 0xFF returns on the next.
  D.UeberMaske = D.Kopf.Ueberdruck != 0 && P.Ueber.Abschaltung && !P.RuecksetzenUeber ? 0xFF : 0;
  D.MinderMaske = D.Kopf.Minderdruck != 0 && P.Minder.Abschaltung && !P.RuecksetzenMinder ? 0xFF : 0;
  D.Kopf.Maske = static_cast<uint8_t>(D.UeberMaske | D.MinderMaske);
  return Druck.Valid ? SOLAR_WF_AKTIV : SOLAR_WF_FEHLER;
}
