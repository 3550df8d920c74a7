// The transmit schedule of the bus task: started once a second, it sends the
// controller's live values in a fixed order (steps 1..42), then the outputs
// of the extension modules, the polls of the room controllers and the notice
// of a changed setting (steps 1000..1024). Each step sends at most six
// frames and sets the delay, in 20 ms ticks, before the next one.
#include <cstdint>

#include "bus/bus_task.h"
#include "control/common/actuator_records.h"
#include "control/common/actuators.h"
#include "framework/zcc_io.h"
#include "platform/components.h"
#include "values/named_values.h"

namespace {

// One field of a frame: a value of the value store, a constant or zeros,
// Breite bytes wide, low byte first.
enum Art : uint8_t { LEER, WERT, KONSTANTE, RAUMTEMPERATUR };
struct Feld {
  uint8_t Art;
  uint8_t Breite;
  uint16_t IdOderWert;
};
// A frame: its fields fill the 4 data bytes in order; the rest is 0.
struct Rahmen {
  Feld Felder[4];
};

constexpr Feld W(ValueId Id, uint8_t Breite) { return {WERT, Breite, Id}; }
constexpr Feld Null(uint8_t Breite) { return {LEER, Breite, 0}; }
constexpr Feld K(uint8_t Wert) { return {KONSTANTE, 1, Wert}; }
// A block frame of the display unit's list: count and kind of the frames
// that follow it.
constexpr Rahmen Block(uint8_t Anzahl, uint8_t Art) { return {{K(Anzahl), K(Art), Null(2)}}; }

constexpr ValueId Temperatur(int32_t Sensor) { return Value_IdOf(Sensor, SensorWert::Wert_C); }
constexpr ValueId Relais(int32_t Nr) { return Value_IdOf(Nr, RelaisWert::Wert); }
constexpr ValueId Ausgang(int32_t Nr) { return Value_IdOf(Nr, AusgangWert::Wert); }

// The packet to the live-value receiver, command 0x0100.
constexpr Rahmen Livewerte[] = {
    {{W(Temperatur(1), 2), W(Temperatur(2), 2)}},
    {{W(Temperatur(3), 2), W(Temperatur(4), 2)}},
    {{W(Temperatur(5), 2), W(Temperatur(6), 2)}},
    {{W(Temperatur(7), 2), W(Temperatur(8), 2)}},
    {{W(Temperatur(9), 2), W(Temperatur(10), 2)}},
    {{W(Temperatur(21), 2), W(Temperatur(22), 2)}},
    {{W(Value_IdOf(16, SensorVolumenstromWert::Wert_LpH), 4)}},
    {{W(Value_IdOf(21, SensorVolumenstromWert::Wert_LpH), 4)}},
    {{W(Value_IdOf(22, SensorVolumenstromWert::Wert_LpH), 4)}},
    {{W(Value_IdOf(21, SensorDruckWert::Wert_Bar), 2), W(Value_IdOf(22, SensorDruckWert::Wert_Bar), 2)}},
    {{W(Value_IdOf(21, SensorLuftfeuchtigkeitWert::Wert), 1), W(Value_IdOf(22, SensorLuftfeuchtigkeitWert::Wert), 1),
      W(Id_Bus_Fern_Wert_C, 2)}},
    {{W(Relais(1), 1), W(Relais(2), 1), W(Relais(3), 1), W(Relais(4), 1)}},
    {{W(Relais(5), 1), W(Relais(6), 1), W(Relais(7), 1), Null(1)}},
    {{W(Ausgang(1), 1), W(Ausgang(2), 1), W(Ausgang(3), 1), W(Ausgang(4), 1)}},
    {{W(Id_Systemdatum, 4)}},
    {{W(Id_Error_AktuelleFehlerMaske, 4)}},
    {{W(Id_Error_AktuelleWarnungsMaske, 4)}},
};
static_assert(sizeof Livewerte / sizeof Livewerte[0] == 17);

// The thermal disinfection's packet, command 0x0140.
constexpr Rahmen Desinfektion[] = {
    {{W(Id_Heizung_WfX_ThDesinfektion_Anzahl, 1), W(Id_Heizung_WfX_ThDesinfektion_ErfolgreichNr, 1),
      W(Id_Heizung_WfX_ThDesinfektion_AbgebrochenNr, 1), Null(1)}},
    {{W(Id_Heizung_WfX_ThDesinfektion_ErfolgreichMaske, 2), W(Id_Heizung_WfX_ThDesinfektion_AbgebrochenMaske, 2)}},
    {{W(Id_Heizung_WfX_ThDesinfektion_ErfolgreichZeitstempel, 4)}},
    {{W(Id_Heizung_WfX_ThDesinfektion_AbgebrochenZeitstempel, 4)}},
};

// The block list to the display unit, command 0x0100.
constexpr Rahmen Anzeige[] = {
    Block(2, 10),
    {{W(Temperatur(1), 2), W(Temperatur(2), 2)}},
    {{W(Value_IdOf(1, WmzWert::Wert_Wh), 4)}},
    Block(1, 11),
    {{W(Id_Error_AktuelleFehlerMaske, 4)}},
    Block(4, 8),
    {{W(Relais(1), 1), W(Relais(2), 1), W(Relais(3), 1), W(Relais(4), 1)}},
    {{W(Relais(5), 1), W(Relais(6), 1), W(Relais(7), 1), W(Relais(8), 1)}},
    {{W(Relais(9), 1), W(Relais(10), 1), W(Relais(11), 1), W(Relais(12), 1)}},
    {{W(Relais(13), 1), W(Relais(14), 1), Null(2)}},
    Block(1, 12),
    {{W(Id_Error_AktuelleWarnungsMaske, 4)}},
    Block(1, 21),
    {{{RAUMTEMPERATUR, 2, 0}, Null(2)}},
};
static_assert(sizeof Anzeige / sizeof Anzeige[0] == 14);

// A heat meter's ten 32-bit values (type 1) and a pulse meter's six (type 2).
constexpr WmzWert Waermemenge[] = {
    WmzWert::Wert_Wh,      WmzWert::Leistung_W,     WmzWert::WertHeute_Wh,   WmzWert::WertWoche_Wh,
    WmzWert::Volumen_L,    WmzWert::WertMonat_Wh,   WmzWert::VolumenHeute_L, WmzWert::VolumenWoche_L,
    WmzWert::VolumenMonat_L, WmzWert::Wert_GWh,
};
constexpr WmzWert Impulse[] = {
    WmzWert::Impulszaehler_Zaehlerstand,      WmzWert::Impulszaehler_Impulsrate,
    WmzWert::Impulszaehler_ZaehlerstandHeute, WmzWert::Impulszaehler_ZaehlerstandWoche,
    WmzWert::Impulszaehler_ZaehlerstandMonat, WmzWert::Impulszaehler_ZaehlerstandJahr,
};

constexpr int32_t ANZAHL_HEIZKREISE = 7;
constexpr int32_t ANZAHL_MODULE = 5;
constexpr int32_t ANZAHL_RAUMREGLER = 7;
constexpr int32_t RELAIS_PRO_MODUL = 5;
constexpr int32_t ERSTES_MODULRELAIS = 16;
constexpr int32_t ERSTER_MODULSENSOR = 27;
constexpr int32_t SENSOREN_PRO_MODUL = 6;

// Delays in 20 ms ticks.
constexpr int32_t LANGE_PAUSE = 10;
constexpr int32_t KURZE_PAUSE = 5;
constexpr int32_t PAUSE_WERTAENDERUNG = 3;
constexpr int32_t PAUSE_ZYKLUSENDE = 20;

BusLink* Link0() { return &BusTask.Links[0]; }

// The room temperature of the first heating circuit that is set up, read
// through the framework; 9999 without one.
int32_t Raumtemperatur() {
  for (int32_t Kreis = 1; Kreis <= ANZAHL_HEIZKREISE; ++Kreis) {
    if (Value_GetMember(Kreis, Heizung_HeizkreisWert::Type) == 0) continue;
    uint8_t Status = 0;
    return Zcc_LeseSensor(Aktoren_GetUmgebung(), Value_GetMember(Kreis, Heizung_HeizkreisWert::Sensor2_Nr), 1,
                          &Status);
  }
  return BUS_FERNFUEHLER_KEIN_WERT;
}

uint32_t FeldWert(const Feld& F) {
  switch (F.Art) {
    case WERT:
      return static_cast<uint32_t>(Value_GetNumber(F.IdOderWert));
    case KONSTANTE:
      return F.IdOderWert;
    case RAUMTEMPERATUR:
      return static_cast<uint32_t>(Raumtemperatur());
    default:
      return 0;
  }
}

void SendeRahmen(const Rahmen& R) {
  uint8_t Daten[4] = {};
  int32_t Stelle = 0;
  for (const Feld& F : R.Felder) {
    uint32_t Wert = FeldWert(F);
    for (int32_t i = 0; i < F.Breite && Stelle < 4; ++i, ++Stelle) Daten[Stelle] = static_cast<uint8_t>(Wert >> (8 * i));
  }
  BusProto_SendFrame10(&Bus_Kanal0, Link0(), Daten[0], Daten[1], Daten[2], Daten[3]);
}

void SendeRahmen(const Rahmen* Rahmenliste, int32_t Von, int32_t Bis) {
  for (int32_t i = Von; i <= Bis; ++i) SendeRahmen(Rahmenliste[i - 1]);
}

void SendeKopf(uint16_t Ziel, uint16_t Quelle, uint16_t Befehl, uint8_t Anzahl) {
  BusProto_SendHeader10(&Bus_Kanal0, Link0(), Ziel, Quelle, Befehl, Anzahl);
}

void Pause(int32_t Ticks) { BusTask.Sendeverzoegerung = Ticks; }

// A packet from the own address sent in three parts, one a step: the header
// and the first frames, then the rest (frame numbers from 1, inclusive).
struct GeteiltesPaket {
  uint16_t Ziel;
  uint16_t Befehl;
  const Rahmen* Liste;
  uint8_t Anzahl;
  uint8_t Teile[3][2];
};
constexpr GeteiltesPaket LivePaket = {BUS_ADRESSE_LIVEWERTE, 0x0100, Livewerte, 17, {{1, 6}, {7, 12}, {13, 17}}};
constexpr GeteiltesPaket AnzeigePaket = {BUS_ADRESSE_ANZEIGE, 0x0100, Anzeige, 14, {{1, 5}, {6, 10}, {11, 14}}};

void SendeTeil(const GeteiltesPaket& P, int32_t Teil) {
  if (Teil == 0) SendeKopf(P.Ziel, BusTask.EigeneAdresse, P.Befehl, P.Anzahl);
  SendeRahmen(P.Liste, P.Teile[Teil][0], P.Teile[Teil][1]);
  Pause(LANGE_PAUSE);
}

// A frame of one 32-bit value.
void SendeWert32(ValueId Id) { SendeRahmen(Rahmen{{W(Id, 4)}}); }

void SendeHeizkreis(int32_t Kreis) {
  SendeRahmen(Rahmen{{W(Value_IdOf(Kreis, Heizung_HeizkreisWert::TVorlaufSoll_C), 2),
                      W(Value_IdOf(Kreis, Heizung_HeizkreisWert::Betriebsstatus), 1), Null(1)}});
  SendeRahmen(Rahmen{{W(Value_IdOf(Kreis, Heizung_HeizkreisWert::Kuehlung_Taupunkt_Wert_C), 2), Null(2)}});
}

void SendeModul(int32_t Modul) {
  const int32_t Sensor = ERSTER_MODULSENSOR + SENSOREN_PRO_MODUL * (Modul - 1);
  for (int32_t i = 0; i < SENSOREN_PRO_MODUL; i += 2) {
    SendeRahmen(Rahmen{{W(Temperatur(Sensor + i), 2), W(Temperatur(Sensor + i + 1), 2)}});
  }
  const int32_t R = ERSTES_MODULRELAIS + RELAIS_PRO_MODUL * (Modul - 1);
  SendeRahmen(Rahmen{{W(Relais(R), 1), W(Relais(R + 1), 1), W(Relais(R + 2), 1), W(Relais(R + 3), 1)}});
  SendeRahmen(Rahmen{{W(Relais(R + 4), 1), Null(3)}});
}

// The source address of a meter's live values: the base plus its number
// from the settings, or -1 when that cannot go on the line.
int32_t ZaehlerQuelle(uint16_t Basis, int32_t Zaehler) {
  int32_t Adresse = int32_t{Basis} + Value_GetMember(Zaehler, WmzWert::Nr) - 1;
  return Bus_AdresseSendbar(Adresse) ? Adresse : -1;
}

struct Masken {
  uint32_t Module;
  uint32_t Raumregler;
};

Masken BerechneMasken() {
  Masken M{0, 0};
  for (int32_t Modul = 1; Modul <= ANZAHL_MODULE; ++Modul) {
    const bool Aktiviert = Value_GetMember(Modul, ModulWert::Aktiviert) != 0;
    if (Aktiviert || BusTask.ModulIndex == Modul) M.Module |= 1u << (Modul - 1);
  }
  for (int32_t Rc = 1; Rc <= ANZAHL_RAUMREGLER; ++Rc) {
    if (Value_IdOf(Rc, RcWert::Aktiviert) == 0) continue;
    const bool Aktiviert = Value_GetMember(Rc, RcWert::Aktiviert) != 0;
    if (Aktiviert || BusTask.RaumreglerIndex == Rc) M.Raumregler |= 1u << Rc;
  }
  return M;
}

// A live-value step 1..42; the next state.
int32_t Livewertschritt(int32_t Schritt) {
  const uint16_t Eigene = BusTask.EigeneAdresse;
  if (Schritt == 1) {
    const int32_t Module = App_GetAnzahlModule();
    BusTask.ModulIndex = static_cast<uint8_t>(BusTask.ModulIndex < Module ? BusTask.ModulIndex + 1 : 0);
    BusTask.RaumreglerIndex =
        static_cast<uint8_t>(BusTask.RaumreglerIndex < ANZAHL_RAUMREGLER ? BusTask.RaumreglerIndex + 1 : 0);
  }
  if (Schritt <= 3) {
    SendeTeil(LivePaket, Schritt - 1);
  } else if (Schritt == 4) {
    if (Value_GetNumber(Id_Heizung_WfX_ThDesinfektion_Anzahl) >= 1) {
      SendeKopf(BUS_ADRESSE_LIVEWERTE, Eigene, 0x0140, 4);
      SendeRahmen(Desinfektion, 1, 4);
      Pause(LANGE_PAUSE);
    }
  } else if (Schritt <= 7) {
    SendeTeil(AnzeigePaket, Schritt - 5);
  } else if (Schritt <= 14) {
    const int32_t Kreis = Schritt - 7;
    if (Value_GetMember(Kreis, Heizung_HeizkreisWert::Name) != 0) {
      SendeKopf(BUS_ADRESSE_LIVEWERTE, static_cast<uint16_t>(BusTask.HeizkreisBasis + Kreis - 1), 0x0100, 2);
      SendeHeizkreis(Kreis);
      Pause(KURZE_PAUSE);
    }
  } else if (Schritt <= 28) {
    const int32_t Zaehler = (Schritt - 13) / 2;
    const bool Typ1 = Value_GetMember(Zaehler, WmzWert::Type) == 1;
    if (Schritt % 2 == 1) {
      const int32_t Quelle = Typ1 ? ZaehlerQuelle(BusTask.WmzBasis, Zaehler) : -1;
      BusTask.PaketBegonnen = Quelle >= 0;
      if (BusTask.PaketBegonnen) {
        SendeKopf(BUS_ADRESSE_LIVEWERTE, static_cast<uint16_t>(Quelle), 0x0100, 10);
        for (int32_t i = 0; i < 6; ++i) SendeWert32(Value_IdOf(Zaehler, Waermemenge[i]));
        Pause(KURZE_PAUSE);
      }
    } else if (BusTask.PaketBegonnen) {
      // The rest follows only the header that went out.
      BusTask.PaketBegonnen = false;
      for (int32_t i = 6; i < 10; ++i) SendeWert32(Value_IdOf(Zaehler, Waermemenge[i]));
      Pause(KURZE_PAUSE);
    }
  } else if (Schritt <= 35) {
    const int32_t Zaehler = Schritt - 28;
    const int32_t Quelle =
        Value_GetMember(Zaehler, WmzWert::Type) == 2 ? ZaehlerQuelle(BusTask.ImpulszaehlerBasis, Zaehler) : -1;
    if (Quelle >= 0) {
      SendeKopf(BUS_ADRESSE_LIVEWERTE, static_cast<uint16_t>(Quelle), 0x0100, 6);
      for (WmzWert Member : Impulse) SendeWert32(Value_IdOf(Zaehler, Member));
      Pause(KURZE_PAUSE);
    }
  } else if (Schritt <= 40) {
    const int32_t Modul = Schritt - 35;
    if (Value_GetMember(Modul, ModulWert::Aktiviert) != 0) {
      SendeKopf(BUS_ADRESSE_LIVEWERTE, static_cast<uint16_t>(BusTask.ModulBasis + Modul - 1), 0x0100, 5);
      SendeModul(Modul);
      Pause(KURZE_PAUSE);
    }
  } else if (Schritt == 42) {
    return BUS_ZUSTAND_AUSGAENGE;
  }
  return Schritt + 1;
}

// An output step 1000..1024; the next state.
int32_t Ausgabeschritt(int32_t Zustand, const Masken& M) {
  if (Zustand < BUS_ZUSTAND_RAUMREGLER) {
    const int32_t Modul = (Zustand - BUS_ZUSTAND_AUSGAENGE) / 3 + 1;
    const int32_t Teil = (Zustand - BUS_ZUSTAND_AUSGAENGE) % 3;
    const int32_t NaechstesModul = BUS_ZUSTAND_AUSGAENGE + 3 * Modul;
    const int32_t Relais = ERSTES_MODULRELAIS + RELAIS_PRO_MODUL * (Modul - 1);
    if (Teil == 0) {
      Pause(0);
      return (M.Module & 1u << (Modul - 1)) != 0 ? Zustand + 1 : NaechstesModul;
    }
    if (Teil == 1) {
      SendeKopf(static_cast<uint16_t>(BUS_ADRESSE_MODUL_BASIS + Modul), BusTask.EigeneAdresse, 0x0200, 10);
      for (int32_t i = 0; i < 3; ++i) Bus_SendeModulRelais(Relais + i);
      Pause(LANGE_PAUSE);
      return Zustand + 1;
    }
    Bus_SendeModulRelais(Relais + 3);
    Bus_SendeModulRelais(Relais + 4);
    Pause(LANGE_PAUSE);
    return NaechstesModul;
  }
  if (Zustand < BUS_ZUSTAND_WERTAENDERUNG) {
    const int32_t Rc = Zustand - BUS_ZUSTAND_RAUMREGLER + 1;
    if ((M.Raumregler & 1u << Rc) != 0) {
      BusProto_SendHeader30(&Bus_Kanal0, Link0(), static_cast<uint16_t>(BUS_ADRESSE_RAUMREGLER_BASIS + Rc),
                            BusTask.EigeneAdresse, 4, 0);
      Pause(LANGE_PAUSE);
    }
    return Zustand + 1;
  }
  if (Zustand == BUS_ZUSTAND_WERTAENDERUNG) {
    uint64_t Aenderung = Bus_Wertaenderung.exchange(0);
    if (Aenderung != 0) {
      BusProto_SendPacket20(&Bus_Kanal0, Link0(), BUS_ADRESSE_MELDUNGEN, BusTask.EigeneAdresse, 0x0900,
                            static_cast<uint16_t>(Aenderung >> 32), static_cast<uint32_t>(Aenderung));
      Pause(PAUSE_WERTAENDERUNG);
    }
    return Zustand + 1;
  }
  if (Zustand == BUS_ZUSTAND_ZYKLUSENDE) {
    BusProto_SendPacket20(&Bus_Kanal0, Link0(), BUS_ADRESSE_MELDUNGEN, BusTask.EigeneAdresse, 0x0500, 0, 0);
    Pause(PAUSE_ZYKLUSENDE);
    return Zustand + 1;
  }
  return BUS_ZUSTAND_RUHE;
}

}  // namespace

void Bus_SendeModulRelais(int32_t Relais) {
  const AktorAnforderung* A = Relais_GetRequestSlot(Relais);
  const auto Ein = static_cast<uint32_t>(A->Zeit1);
  // Two times of 0 never go out: the off time is sent as 1 then.
  const auto Aus = static_cast<uint32_t>(A->Zeit1 == 0 && A->Zeit2 == 0 ? 1 : A->Zeit2);
  BusProto_SendFrame10(&Bus_Kanal0, Link0(), static_cast<uint8_t>(A->Wert1), static_cast<uint8_t>(Ein),
                       static_cast<uint8_t>(Ein >> 8), static_cast<uint8_t>(Ein >> 16));
  BusProto_SendFrame10(&Bus_Kanal0, Link0(), static_cast<uint8_t>(A->Wert2), static_cast<uint8_t>(Aus),
                       static_cast<uint8_t>(Aus >> 8), static_cast<uint8_t>(Aus >> 16));
}

void Bus_SendePaket20(int32_t Kanal, uint16_t Ziel, uint16_t Befehl, uint16_t Id, uint32_t Wert) {
  BusProto_SendPacket20(Kanal == 0 ? &Bus_Kanal0 : &Bus_Kanal1, &BusTask.Links[Kanal], Ziel, BusTask.EigeneAdresse,
                        Befehl, Id, Wert);
  Uart_FlushTxBuffer(Kanal, 0);
}

void Bus_SendeSchritt(uint32_t* WakeUpUs) {
  Bus_LeseEmpfangsring(0);
  if (BusTask.Sendeverzoegerung > 0 || BusTask.Zustand < 0) return;
  const Masken M = BerechneMasken();
  const int32_t Zustand = BusTask.Zustand;
  int32_t Naechster = BUS_ZUSTAND_RUHE;
  if (Zustand == BUS_ZUSTAND_NUR_AUSGAENGE) {
    Naechster = BUS_ZUSTAND_AUSGAENGE;
  } else if (Zustand <= 42) {
    Naechster = Livewertschritt(Zustand);
  } else if (Zustand >= BUS_ZUSTAND_AUSGAENGE && Zustand <= BUS_ZUSTAND_LETZTER) {
    Naechster = Ausgabeschritt(Zustand, M);
  }
  Uart_FlushTxBuffer(0, 0);
  BusTask.Zustand = static_cast<int16_t>(Naechster);
  // A step without a delay is followed by the next one at once, not after a
  // wait: a run of steps that send nothing (items not set up) must not cost
  // a wake-up each.
  if (BusTask.Zustand >= 0 && BusTask.Sendeverzoegerung == 0 && WakeUpUs != nullptr && *WakeUpUs > BUS_WECKZEIT_US) {
    *WakeUpUs = BUS_WECKZEIT_US;
  }
}
