// The bus task's inner parts: its state, the transmit schedule and the
// receive callbacks of both channels. The controller core uses bus.h; this
// header is for the bus's own files and its tests.
#pragma once

#include <atomic>
#include <cstdint>

#include "bus/bus.h"
#include "bus/bus_proto.h"
#include "values/named_values.h"

constexpr int32_t BUS_KANAELE = 2;
// Receive ring of a channel: the ring's head and 132 bytes (131 usable).
constexpr uint32_t BUS_EMPFANGSRING_GROESSE = 144;

// Fixed addresses.
constexpr uint16_t BUS_ADRESSE_MELDUNGEN = 0x0000;     // value-change notices, end of cycle
constexpr uint16_t BUS_ADRESSE_LIVEWERTE = 0x0010;     // live-value receiver
constexpr uint16_t BUS_ADRESSE_ANZEIGE = 0x0015;       // display unit
constexpr uint16_t BUS_ADRESSE_MODUL_BASIS = 0x6650;   // + module 1..5
constexpr uint16_t BUS_ADRESSE_RAUMREGLER_BASIS = 0x2160;  // + room controller 1..7
// The source whose kind-1 block carries a remote temperature.
constexpr uint16_t BUS_ADRESSE_FERNFUEHLER_QUELLE = 0x111D;

// Transmit states.
constexpr int16_t BUS_ZUSTAND_RUHE = -1;
constexpr int16_t BUS_ZUSTAND_NUR_AUSGAENGE = 0;
constexpr int16_t BUS_ZUSTAND_VOLL = 1;
constexpr int16_t BUS_ZUSTAND_AUSGAENGE = 1000;
constexpr int16_t BUS_ZUSTAND_RAUMREGLER = 1015;
constexpr int16_t BUS_ZUSTAND_WERTAENDERUNG = 1022;
constexpr int16_t BUS_ZUSTAND_ZYKLUSENDE = 1023;
constexpr int16_t BUS_ZUSTAND_LETZTER = 1024;

// The wake-up the task asks for when the next step of the schedule is due
// at once (the step before sent nothing and set no delay): none, the next
// pass follows without a wait. A step that set a delay waits for the 20 ms
// tick, whose count-down wakes the cycle when it ends; an idle bus asks for
// nothing.
constexpr uint32_t BUS_WECKZEIT_US = 0;

// Ages in 20 ms ticks.
constexpr int32_t BUS_ALTER_MAXIMUM = 30000;
constexpr int32_t BUS_FERNFUEHLER_ALTER_MAXIMUM = 3000;
// What the remote temperature reads without a reading.
constexpr int16_t BUS_FERNFUEHLER_KEIN_WERT = 9999;

// The remote temperature is sensor slot 78 (Sensor_Za).
constexpr int32_t BUS_FERNFUEHLER_SENSOR = 78;
constexpr ValueId Id_Bus_Fern_Wert_C = Value_IdOf(BUS_FERNFUEHLER_SENSOR, SensorWert::Wert_C);
constexpr ValueId Id_Bus_Fern_Wert_F = Value_IdOf(BUS_FERNFUEHLER_SENSOR, SensorWert::Wert_F);
constexpr ValueId Id_Bus_Fern_Status = Value_IdOf(BUS_FERNFUEHLER_SENSOR, SensorWert::Status);

// Seconds: the hold-back of the transmit cycles after a parameter command,
// and the longest remote session.
constexpr int32_t BUS_STARTVERZOEGERUNG = 10;
constexpr int32_t BUS_SITZUNG_HOECHSTDAUER = 600;

// Results in command answers.
constexpr int32_t BUS_ERGEBNIS_KEINE_SITZUNG = -1016;
constexpr int32_t BUS_ERGEBNIS_FREMDE_SITZUNG = -1012;
constexpr int32_t BUS_ERGEBNIS_UNTERINDEX = -1018;
constexpr int32_t BUS_ERGEBNIS_VERSATZ = -1020;
constexpr int32_t BUS_ERGEBNIS_ABGELEHNT = -1021;
constexpr int32_t BUS_ERGEBNIS_UNBEKANNT = -1023;
// The answer to a read of value id 0: the firmware's build time.
constexpr uint32_t BUS_BUILD_ZEIT = 0x59B49AC2;

struct BusTaskState {
  bool Initialisiert = false;
  BusLink Links[BUS_KANAELE];
  // From the edition record: own address and the source-address bases of
  // the numbered items' live values.
  uint16_t EigeneAdresse;
  uint16_t HeizkreisBasis;
  uint16_t WmzBasis;
  uint16_t ModulBasis;
  uint16_t ImpulszaehlerBasis;

  int16_t Zustand = BUS_ZUSTAND_RUHE;  // BUS_ZUSTAND_*, 1..42 the live-value steps
  int32_t Sendeverzoegerung;  // 20 ms ticks before the next step
  int32_t Startverzoegerung;  // seconds during which no cycle starts
  uint8_t ModulIndex;         // 0..number of modules
  uint8_t RaumreglerIndex;    // 0..7
  // The first part of a split packet went out (its rest follows only then).
  bool PaketBegonnen;

  uint16_t FernfuehlerAlter;
  // The block list of a remote-temperature packet being read.
  int32_t FernBlockIndex;
  bool FernGefunden;

  // Remote session: seconds, 0 none; the address that opened it.
  int32_t SitzungDauer;
  int32_t SitzungVergangen;
  uint16_t SitzungInhaber;
  uint8_t SitzungSperre;
};
extern BusTaskState BusTask;

// The pending value-change notice as id << 32 | value (id 0: none): set from
// any thread, taken by the schedule.
extern std::atomic<uint64_t> Bus_Wertaenderung;

// The links' callbacks.
extern const BusLinkOps Bus_Kanal0;
extern const BusLinkOps Bus_Kanal1;

// Reads every byte waiting in the channel's receive ring into the port
// layer and the channel's receiver.
void Bus_LeseEmpfangsring(int32_t Kanal);
// The input hold through the application's hook.
void Bus_SetzeEingabesperre(int32_t Fortsetzen);
// The application's check of a value written by id (0 or negative); 0
// without the application.
int32_t Bus_PruefeWertWieEditor(ValueId Id, int32_t Wert);

// Channel 0's part of the start-up: transmit state, answer tables and ages,
// the receive ring, the serial set-up.
void Bus_InitialisiereKanal0();
// One step of the transmit schedule (see bus_schedule.cpp); *WakeUpUs as
// Bus_Task keeps it.
void Bus_SendeSchritt(uint32_t* WakeUpUs);
// The two frames of a module relay's request (relay 16..40).
void Bus_SendeModulRelais(int32_t Relais);
// Sends on a channel, then hands the bytes to the host.
void Bus_SendePaket20(int32_t Kanal, uint16_t Ziel, uint16_t Befehl, uint16_t Id, uint32_t Wert);
// 1 when both bytes of the address are below 0x80, so that it can go on the
// line; addresses built from settings are checked with it.
bool Bus_AdresseSendbar(int32_t Adresse);

// Receive callbacks (bus_commands.cpp).
int32_t Bus_EmpfangeParameterBefehl(int16_t Ziel, int16_t Quelle, int16_t Befehl, uint16_t Id, uint32_t Wert);
int32_t Bus_EmpfangeModulAntwort(int16_t Ziel, int16_t Quelle, int16_t Befehl, int8_t Anzahl, int32_t Index,
                                 const uint8_t* Daten);
int32_t Bus_EmpfangeRaumreglerAntwort(int16_t Ziel, int16_t Quelle, uint8_t Befehl, uint8_t Anzahl, int32_t Index,
                                      const uint8_t* Daten);
int32_t Bus_EmpfangeFernfuehler(int16_t Ziel, int16_t Quelle, int16_t Befehl, int8_t Anzahl, int32_t Index,
                                const uint8_t* Daten);
int32_t Bus_EmpfangeProduktionstest(int16_t Ziel, int16_t Quelle, int16_t Befehl, uint16_t Id, uint32_t Wert);
// The remote temperature back to "no reading" (9999 / 9999, status 8).
void Bus_SetzeFernfuehlerUngueltig();
// The CRC-32 of the value records that a checksum command asks for.
uint32_t Bus_PruefsummeDerWerte(uint16_t Merkmale, uint16_t ErsteId, uint16_t LetzteId);
