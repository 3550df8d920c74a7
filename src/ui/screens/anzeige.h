// The frame of the application's screens: start-up and tick of the user
// interface, the keys every page shares, the operator code and user levels,
// the one road by which a value is edited (editor pages and yes/no dialogs),
// the status link, the commissioning wizard, the list, message and editor
// page handlers, and the start-up and version screens.
//
// Everything here runs on the event thread except Anzeige_UebernimmUmgebung
// (application thread), which only copies and sets the user interface's event.
#pragma once

#include <cstdint>

#include "framework/zcc_bloecke_data.h"
#include "kernel/error.h"
#include "ui/menu/menu_model.h"
#include "values/value_info.h"

// Pages the frame opens by id.
enum : uint16_t {
  MENU_ID_ACTUATOR = 0,
  MENU_ID_OUTPUT_CHOICE = 181,
  MENU_ID_BAR_CHART = 182,
  MENU_ID_BUSY = 184,
  MENU_ID_CONFIRM_CANCEL = 185,
  MENU_ID_CONFIRM_DELETE = 186,
  MENU_ID_CONFIRM_SAVE = 187,
  MENU_ID_CONFIRM_START = 188,
  MENU_ID_CONFIRM_UPDATE = 189,
  MENU_ID_EDIT_DATE_TIME = 193,
  MENU_ID_EDIT_DATE = 194,
  MENU_ID_EDIT_ENUM = 195,
  MENU_ID_EDIT_MASK = 196,
  MENU_ID_EDIT_NUMBER = 197,
  MENU_ID_EDIT_DIGITWISE = 198,
  MENU_ID_EDIT_SCHEMA = 199,
  MENU_ID_EDIT_SYSTEM_ID = 200,
  MENU_ID_EDIT_STATUS_LINK = 201,
  MENU_ID_EDIT_TIME = 202,
  MENU_ID_EDIT_DISPLAY_FACTOR = 203,
  MENU_ID_MANUAL_MODE = 275,
  MENU_ID_MAIN = 276,
  MENU_ID_COMMISSIONING = 414,
  MENU_ID_PROTOTYPE = 424,
  MENU_ID_CHIMNEY_SWEEP = 429,
  MENU_ID_UPDATE_FAILED = 432,
  MENU_ID_SPLASH = 571,
  MENU_ID_LANGUAGE = 572,
  MENU_ID_STATUS = 573,
  MENU_ID_STATUS_ANTI_BLOCKING = 752,
  MENU_ID_STATUS_SCREED = 753,
  MENU_ID_STATUS_MESSAGES = 827,
  MENU_ID_STATUS_BALANCE = 828,
  MENU_ID_STATUS_INFO = 864,
  MENU_ID_STATUS_SOLAR = 865,
};

// UI ticks: operator code and chimney sweep, return to the status screen,
// remote access and its guard, backlight.
constexpr int32_t ANZEIGE_CODE_TIMEOUT_TICKS = 1800;
constexpr int32_t ANZEIGE_HOME_TIMEOUT_TICKS = 241;
constexpr int32_t ANZEIGE_REMOTE_TICKS = 120;
constexpr int32_t ANZEIGE_REMOTE_GUARD_TICKS = 3;
constexpr int32_t ANZEIGE_BACKLIGHT_TICKS = 59;
constexpr Zvm_Error ANZEIGE_REMOTE_REFUSED = ZVM_ERROR_REMOTE_REFUSED;

// Start-up and tick.
void Anzeige_SetzeBedienercodeSeite(uint16_t MenuId);  // the operator-code page's id in the page table
int32_t Anzeige_Takt();
uint32_t Anzeige_BehandleGlobaleEreignisse(uint16_t Event, uint16_t Argument);
uint32_t Anzeige_EditorTakt(uint16_t Event, uint16_t Argument);
void Anzeige_ZurueckZumStatus();
void Anzeige_StartmenueNachInbetriebnahme();
void Anzeige_UmschaltenSchornsteinfeger();
Zvm_Error Anzeige_StarteFernzugriff();
uint32_t Anzeige_IstFernzugriffAktiv();
void Anzeige_BeendeFernzugriff();
uint32_t Anzeige_BeschaeftigtSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
// The remote interface's sender of its session time-out event, which the
// frame calls when a remote-access period expires (null: none; a negative
// result is an error object that the frame frees).
using AnzeigeFernzugriffEnde = Zvm_Error (*)();
void Anzeige_SetzeFernzugriffEndeMelder(AnzeigeFernzugriffEnde Sender);

// Questions about the working copy of the environment, for the visibility
// conditions and the screens. A sensor slot (mode 0): its type mask AND the
// mask; other modes: 1 when one of its links carries the function id.
uint32_t Anzeige_SensorPruefen(int32_t Sensor, uint32_t MaskeOderId, int32_t Modus);
// The sensor whose number the variable holds is a flow input / a switch input.
uint32_t Anzeige_SensorIstVolumenstrom(const uint8_t* Sensor);
uint32_t Anzeige_SensorIstSchalteingang(const uint8_t* Sensor);
// The actuator row (the item's second value) drives relay 41 or 42, a
// heating demand; the same by the row's number.
uint32_t Anzeige_AktorIstAnforderung(const MenuItem* Item);
uint32_t Anzeige_IstAnforderungsAktor(int32_t Aktor);
// The function whose id the item's second value holds was added in the
// given block group and is not confirmed yet.
enum : int32_t {
  ANZEIGE_GRUPPE_SOLAR_WF = 2,
  ANZEIGE_GRUPPE_ANLAGE_WF = 3,
  ANZEIGE_GRUPPE_HEIZUNG_WF = 5,
  ANZEIGE_GRUPPE_HEIZKREIS = 6,
  ANZEIGE_GRUPPE_WMZ = 7,
};
uint32_t Anzeige_IstNeueFunktion(int32_t Gruppe, const MenuItem* Item);
// The same function exists and is confirmed (not new).
uint32_t Anzeige_IstVorhandeneFunktion(int32_t Gruppe, const MenuItem* Item);
// The line's visibility by the item's condition.
uint32_t Anzeige_BedingungWeiterleiten(const MenuItem* Item, MenuLine* Line);
// The value the line's action edits (0: the action edits none).
ValueId Anzeige_BearbeiteterWertDerZeile(const MenuItem* Item);
// 1 when the line's action opens the page its second value holds.
uint32_t Anzeige_IstSprungZeile(const MenuItem* Item);

// Operator code and user levels.
int32_t Menu_BenutzerstufeFuerCode(int16_t Code);
void Anzeige_PruefeBedienercode(int16_t* Code);
int32_t Anzeige_GetBenutzerstufe();
uint32_t Anzeige_IstBenutzerstufeUeber1();
void Anzeige_SetBenutzerstufe(int32_t Level);
uint32_t Anzeige_IstWertBearbeitbar(uint16_t Id, ValueInfo* Info);
// The engine's line hook: locks lines whose value the level may not edit.
void Anzeige_BenutzerstufeFuerZeile(MenuLine* Line);
// Line rules by level: the line shows from the level on (else flagged
// hidden for the level); it can be chosen from the level on; the collector
// emergency lines; the submenu mark of a line that leads somewhere.
uint32_t Anzeige_ZeileAbStufe(MenuLine* Line, int32_t Level);
void Anzeige_ZeileWaehlbarAbStufe(const MenuItem* Item, MenuLine* Line, int32_t Level);
void Anzeige_ZeileMitWertStufe3(const MenuItem* Item, MenuLine* Line);
void Anzeige_ZeileMitSprungziel(const MenuItem* Item, MenuLine* Line);
// Runs after the engine's own condition test: at level 4 every line shows.
uint32_t Anzeige_BedingungNachStufe(const MenuItem* Item, MenuLine* Line);
// The condition evaluator that runs before the level rule (null: none).
void Anzeige_SetzeBedingungsauswertung(MenuConditionEvaluator Evaluator);

// Editing a value, dialogs and editor pages.
Zvm_Error Anzeige_BearbeiteWert(uint16_t Id);
using AnzeigeDialogCallback = void (*)(uint32_t Argument, uint32_t Answer);
void Anzeige_OeffneBestaetigungsdialog(uint32_t Argument, uint32_t Preset, AnzeigeDialogCallback Callback);
void Anzeige_OeffneLoeschdialog(uint32_t Argument, AnzeigeDialogCallback Callback);
void Anzeige_OeffneStartdialog(uint32_t Argument, AnzeigeDialogCallback Callback);
void Anzeige_OeffneAbbruchdialog(uint32_t Argument, AnzeigeDialogCallback Callback);
void Anzeige_OeffneRuecksetzdialog(uint32_t Argument, uint16_t Id, int32_t Value);
void Anzeige_OeffneUpdatedialog(uint32_t Argument, uint16_t Id, int32_t Value);
void Anzeige_SetzeWertNachBestaetigung(uint32_t Argument, uint32_t Answer);
// The memory card's firmware update: ask before the request is set (not
// while the question is open); show why an update failed.
void Anzeige_FrageUpdate();
void Anzeige_ZeigeUpdateFehler(Zvm_Error Error);
// The change routine of the heating circuits' operating modes.
void Anzeige_BetriebsartGeaendert(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                  uint32_t NewValue);
uint32_t Anzeige_DialogSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_ZahlEditorSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_AuswahlEditorSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_MaskenEditorSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_DatumEditorSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_ZiffernEditorSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_SchemaEditorSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
// Pages of fields with a caret under the field being edited: date and time,
// time of day, the display factor, the system number (with its picture).
uint32_t Anzeige_DatumZeitEditorSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_ZeitEditorSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_FaktorEditorSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_SolarsystemEditorSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
// The picture of a system number AABBCC as far as Field has chosen it.
void Anzeige_ZeichneSystemBild(uint32_t Number, int32_t Field);

// Application filter, list pages, message pages, the operator-code page.
uint32_t Anzeige_BeleuchtungsFilter(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
void Anzeige_SetzeBeleuchtung(uint32_t On);
uint32_t Anzeige_IstBeleuchtungAn();
uint32_t Anzeige_MitStatusKopf();
void Anzeige_ZeichneListe(uint32_t WithClock);
void Anzeige_ZeichneScrollPfeile();
uint32_t Anzeige_MeldungsSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_BedienercodeSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
// The chimney sweep's page: its remaining time, never inverted, never idle
// (backlight on, no return to the status screen); only F leaves it.
uint32_t Anzeige_SchornsteinfegerSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);

// Status pages that step to their neighbours (left and right keys) in the
// order of the status-page lookup page.
uint32_t Anzeige_StatusSeiteBlaetternd(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_WmzStatusSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
void Anzeige_NachbarStatusSeite(int32_t Step);

// Status link. Codes: 0 solar system, 1..16 solar, 17..32 system and 33..48
// heating optional functions, 49..55 heating circuits, 56..62 measurements,
// 63 measured values, 64 messages, 65 and 66 heating demands, 67 info.
// The code of the object whose block object the code names, found by the
// function id its settings hold (65535: none); other codes unchanged.
uint16_t Statusmenue_FindeObjekt(int32_t Code);
// The reverse: the code of the block object that carries the function id
// held by the settings of the code's object (65535: none).
uint16_t Statusmenue_CodeFuerAuswahl(int32_t Code);
// The status page a code leads to; 0 when it names none.
uint16_t Statusmenue_SeiteFuerCode(int32_t Code);
void Statusmenue_OeffneVerknuepfung();
// 1 when the group (0 solar, 1 system, 2 heating, 3 measurements) has
// something to link to.
uint32_t Statusmenue_IstGruppeBelegt(int32_t Group);
// A line of the edit page: a marked choice for the code being chosen.
void Statusmenue_MarkiereZeile(MenuLine* Line);
// 1 when the item is the edit page's line of the link stored now.
uint32_t Statusmenue_IstGespeicherteVerknuepfung(const MenuItem* Item);
// The commands: open the edit page; choose a line (a second OK stores it).
void Statusmenue_BearbeiteVerknuepfung(const MenuItem* Item);
void Statusmenue_WaehleEintrag(const MenuItem* Item);
uint32_t Statusmenue_EditSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
// The formats of the stored link and of the choice on the edit page: the
// linked object's name where the code names one that exists; otherwise the
// link's list text, or nothing for the choice.
uint32_t Statusmenue_FormatVerknuepfung(ValueId Id, int32_t Code, uint32_t Flags);
uint32_t Statusmenue_FormatWaehlbar(ValueId Id, int32_t Code, uint32_t Flags);

// Measured values and the input/output overview. A reference code: low
// byte the kind (1 sensor, 2 relay, 3 signal output, 4 operating time),
// bits 8..15 the number, bits 16..31 a sensor's quantity bit.
enum : uint32_t { ANZEIGE_IO_SENSOR = 1, ANZEIGE_IO_RELAY = 2, ANZEIGE_IO_OUTPUT = 3, ANZEIGE_IO_OPERATING = 4 };
// The line of a code: its name, its reading and what OK opens. A code that
// names nothing (from outside, say) gives an empty item and an error; a
// number the value tables hold no block for gives an item without ids.
Zvm_Error Anzeige_ErzeugeVirtuelleZeile(uint32_t Code, MenuItem* Item, MenuLine* Line);
// A function's link to the input or output: its link id and the block
// object that made it.
struct AnzeigeVerbindung {
  uint16_t Id;
  ZccBlockReferenz Objekt;
};
// The Index-th link (from 0) of the code's input or output; 1 when there is one.
uint32_t Anzeige_GibVerbindung(uint32_t Code, int32_t Index, AnzeigeVerbindung* Link);
// Moves the link index by Step to the nearest index at or below that has a
// link (0 at least); 1 when it changed.
uint32_t Anzeige_BlaettereVerbindung(uint32_t Code, int32_t Step, int32_t* Index);
// The reference code of a line of the overview while it is the current
// page (0 for the title and for any other line).
uint32_t Anzeige_ReferenzcodeDerZeile(const MenuLine* Line);
uint32_t Anzeige_MesswerteSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_SensorDetailSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_RelaisDetailSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);

// The system picture: its state from the settings and the working copy
// (and the value that offers the second picture), the selected picture, and
// a temperature in whole degrees within limits ("--" for a sensor fault).
void Anzeige_BerechneSystembild();
void Anzeige_ZeichneSystembild();
void Anzeige_TemperaturText(ValueId Id, int32_t Low, int32_t High);
uint32_t Anzeige_SystembildSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);

// Selection pages of relays, relay-or-output, outputs and sensors: each
// preparer remembers the setting to write and what to offer (a device
// restriction, 0 any; a relay kind; an output mode; a sensor mask and mode)
// and returns the page for the caller to open.
uint16_t Anzeige_RelaisAuswahlVorbereiten(ValueId Target, uint8_t Device, int32_t Kind);
uint16_t Anzeige_RelaisAuswahlVorbereitenMit(ValueId Target, uint8_t Device, int32_t Kind, int32_t Current);
uint16_t Anzeige_RelaisOderAusgangAuswahlVorbereiten(ValueId Target, uint8_t Device, int32_t Kind);
uint16_t Anzeige_AusgangAuswahlVorbereiten(ValueId Target, int32_t Mode);
uint16_t Anzeige_AusgangAuswahlVorbereitenMit(ValueId Target, int32_t Mode, int32_t Current);
uint16_t Anzeige_SensorAuswahlVorbereiten(ValueId Target, uint16_t Mask, int32_t Mode);
uint32_t Anzeige_RelaisAuswahlSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_RelaisOderAusgangSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_SensorAuswahlSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_AusgangAuswahlSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);

// Actuator assignment: the page of the actuator slot that the setting V
// names (a free slot is taken for a setting that names none yet); the
// permissions of a function number (bit 0 relay, 1 speed, 2 heating
// demand); the write-back of the page's working values; the relay's and
// output's settings back to their defaults; an actuator wired by the
// scheme set-up (the caller saves).
void Anzeige_AktorAuswahlOeffnen(ValueId V);
uint32_t Anzeige_AktorAuswahlRechte(int32_t Function);
void Anzeige_AktorAuswahlSchreiben();
void Anzeige_RelaisStandard(int32_t Relay);
void Anzeige_AusgangStandard(int32_t Output);
void Anzeige_VerbindeAktorMitAusgang(int32_t Relay, int32_t Output, int32_t Slot);
uint32_t Anzeige_AktorAuswahlSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
// The change routines of the page's working values.
void Anzeige_AktorAuswahlGeaendert(ValueId Id, const ValueDescriptor* Descriptor, uint32_t Old, uint32_t New);
void Anzeige_AktorAuswahlModusGeaendert(ValueId Id, const ValueDescriptor* Descriptor, uint32_t Old, uint32_t New);
void Anzeige_AktorAuswahlORelaisGeaendert(ValueId Id, const ValueDescriptor* Descriptor, uint32_t Old, uint32_t New);
void Anzeige_AktorAuswahlOAusgangGeaendert(ValueId Id, const ValueDescriptor* Descriptor, uint32_t Old, uint32_t New);
void Anzeige_AktorAuswahlRelaisNrGeaendert(ValueId Id, const ValueDescriptor* Descriptor, uint32_t Old, uint32_t New);
void Anzeige_AktorAuswahlAusgangNrGeaendert(ValueId Id, const ValueDescriptor* Descriptor, uint32_t Old, uint32_t New);

// The progress page of the memory card's transfers (its subject the line
// selected when it opened; back only once the transfer has ended), the
// anti-blocking run's page with its bar, and the heat-quantity bar chart
// with the energy format of its labels (flags: number, unit).
void Anzeige_OeffneFortschritt();
uint32_t Anzeige_FortschrittSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_BlockierschutzSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
// The page of the memory card's firmware update (back held off while it runs).
uint32_t SdKarte_UpdateSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_BalkenDiagrammSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Wmz_FormatEnergie(int32_t Ignored, int32_t Value, uint32_t Flags);
// The energy of period Index (0 the oldest, 6 the newest) of measurement N
// from its history: -1 while a reading is missing; a reading that passed
// 10^9 Wh counts on from 0; an index above 6 gives 0.
int32_t Wmz_VerlaufDifferenz(int32_t N, int32_t Index);
// The holiday function's excess-heat dump switched: its block object is
// created or deleted.
void Anzeige_UrlaubUeberwaermeGeaendert(ValueId Id, const ValueDescriptor* Descriptor, uint32_t Old, uint32_t New);

// The heating demands' change routines: a request, pump or valve switched
// on or off creates or deletes its block object; a demand's relay or output
// changed returns the old and new one to their defaults (the new output
// preset as the demand's signal).
void Anzeige_RelaisAktivierungGeaendert(ValueId Id, const ValueDescriptor* Descriptor, uint32_t Old, uint32_t New);
void Anzeige_AnforderungRelaisGeaendert(ValueId Id, const ValueDescriptor* Descriptor, uint32_t Old, uint32_t New);
void Anzeige_AnforderungAusgangGeaendert(ValueId Id, const ValueDescriptor* Descriptor, uint32_t Old, uint32_t New);
// A heat meter's pulse counter takes the number written to its carry value
// as its reading, once.
void Anzeige_ImpulszaehlerUebertragen(ValueId Id, const ValueDescriptor* Descriptor, uint32_t Old, uint32_t New);

// Commissioning wizard.
uint32_t Anzeige_InbetriebnahmeSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
void Anzeige_InbetriebnahmeWertBestaetigt(uint16_t Id);
// The wizard's answer to value 87 or 88 as of the current step.
uint32_t Anzeige_InbetriebnahmeAntwort(uint16_t Id);
void Anzeige_InbetriebnahmeNeustart();

// Start-up and version screens.
// The heat-quantity measurement (1..7) whose bar chart page 182 shows; 0 none.
void Anzeige_WaehleBalkendiagramm(int32_t Wmz);
int32_t Anzeige_GewaehltesBalkendiagramm();
void Anzeige_MeldeBereit();
// Called when the start-up screen hands over to the menus.
void Anzeige_StartBeendet();
uint32_t Anzeige_StartSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_PrototypSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
int32_t Anzeige_GetStartPhase();
extern const char* const ANZEIGE_VERSION;
extern const char* const ANZEIGE_VERSION_SUFFIX;
extern const char* const ANZEIGE_BUILD_ID;

// The frame's page handler that a page names by its screen name in the menu
// data (Anzeige_Splash, Anzeige_Bedienercode, ...); the default list page
// for a screen the frame does not have, null for an unknown name.
MenuPageHandler Anzeige_SeitenHandlerFuerName(const char* Name);
