/*
 * Connects the menus to the controller: it holds a working copy of the plant's environment, runs
 * the tick and answers value hooks and global keys. Kopie holds that copy, Frame the counters and
 * the user level that the tick, the key handling and the code check share. The timer group has to
 * be set before Anzeige_Initialisiere, because only then are the menu loop and the tick trigger
 * installed. After that each arriving copy sets the event that the tick is tied to, and the tick
 * applies the configuration, runs down the timeouts and redraws.
 */
#include "ui/user_interface.h"

#include <cstring>

#include "control/common/actuator_readings.h"
#include "control/common/actuator_records.h"
#include "control/common/startup_context.h"
#include "control/common/system_scheme.h"
#include "framework/zcc_umgebung.h"
#include "kernel/timer.h"
#include "kernel/wait_objects.h"
#include "platform/components.h"
#include "presets/scheme_presets.h"
#include "ranges/value_hooks.h"
#include "ui/fonts.h"
#include "ui/graphics/display_output.h"
#include "ui/graphics/gfx.h"
#include "ui/menu/menu_draw.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/screens/anzeige.h"
#include "ui/test_support.h"
#include "values/named_values.h"
#include "values/operator_codes.h"
#include "values/settings.h"
#include "values/text_line.h"
#include "values/value_access.h"

namespace {

// Neu is a one-shot mark taken by Anzeige_NimmNeueUmgebung, whereas Frame.HasCopy stays set after
// the first copy.
struct Arbeitskopie {
  ZccUmgebung Umgebung;
  uint32_t Neu;
};

struct FrameState {
  Zvm_Event UiEvent;
  Zvm_Timer UiTrigger;
  uint32_t HasCopy;  // a copy arrived once: the tick applies the configuration
  // Set by the code check or directly by Anzeige_SetBenutzerstufe. Only a level above 0 can time
  // out.
  int32_t Level;
  // Ticks since the last global key, accepted code or level change, capped at
  // ANZEIGE_CODE_TIMEOUT_TICKS.
  int32_t CodeIdle;
  // 0 means no remote access, 1 means that the next tick ends it.
  int32_t RemoteCountdown;
  // Ticks left in which a new remote access is refused after the last one ended.
  int32_t RemoteGuard;
  uint32_t BusyBlink;
};

Arbeitskopie Kopie;
// While this is null, the start-up skips the menu loop and the tick trigger.
Zvm_TimerGroup* EventGroup;
// Installed with the layers' hooks, so kept apart from the state a test resets.
AnzeigeFernzugriffEnde RemoteTimeoutSender;
FrameState Frame;

// A heating circuit's activation status while it runs.
constexpr int32_t ChimneySweepActive = 10;

bool CommissioningDone() { return Value_GetById(Id_InbetriebnahmeAbgeschlossen) != 0; }

int32_t TaktOnTimer(Zvm_Timer*) { return Anzeige_Takt(); }

// The stack depth test ends the loop when Id is not found on the way down.
void GoBackTo(uint16_t Id) {
  while (Menu_GetCurrentMenuId() != Id && MenuEngine.StackDepth > 0) Menu_Back();
}

}  // namespace

void Anzeige_SetEventTimerGroup(Zvm_TimerGroup* Group) { EventGroup = Group; }

Zvm_Error Anzeige_Initialisiere() {
  Display_SetBacklightDuty(100);
  Anzeige_SetzeBeleuchtung(1);
  Menu_CreateQueue();
  Menu_SetLanguage(Value_GetById(Id_Language));
  // The stored code passes through the same check as an entered one, so the level is right from
  // the first page on and a refused code is cleared.
  int16_t Code = static_cast<int16_t>(Value_GetById(Id_Bedienercode));
  Anzeige_PruefeBedienercode(&Code);
  Menu_InstallEventFilter(Anzeige_BeleuchtungsFilter);
  Menu_InstallLineHook(Anzeige_BenutzerstufeFuerZeile);
  Menu_EnterMenu(MENU_ID_SPLASH);
  if (EventGroup != nullptr) {
    Menu_InstallLoop(EventGroup);
    Zvm_Event_Init(&Frame.UiEvent);
    // The trigger is tied to UiEvent, which only Anzeige_UebernimmUmgebung sets, so the tick
    // counters of this file follow the arrival of copies.
    Zvm_Timer_InitEventTrigger(EventGroup, &Frame.UiTrigger, TaktOnTimer, &Frame.UiEvent);
    Zvm_Timer_AddToGroup(EventGroup, &Frame.UiTrigger);
  }
  // Without a page table nothing draws: the display gets a clear frame
  // (inverted by the setting) in place of the host's empty one.
  if (Menu_GetDescriptor(MENU_ID_SPLASH) == nullptr) {
    Gfx_Clear();
    Anzeige_GibBildAus();
  }
  Anzeige_MeldeBereit();
  return ZVM_OK;
}

int32_t Anzeige_Sekundentakt() { return 0; }

void Anzeige_UebernimmUmgebung(const ZccUmgebung* Umgebung) {
  if (Umgebung == nullptr) return;
  // The copy is bytewise and therefore shallow: run-time data reached through pointers remains the
  // controller's own.
  std::memcpy(static_cast<void*>(&Kopie.Umgebung), Umgebung, sizeof Kopie.Umgebung);
  Zcc_SetUmgebungCallbacks(&Kopie.Umgebung, nullptr);
  Kopie.Neu = 1;
  Frame.HasCopy = 1;
  // Set last, so that the tick it triggers finds the copy complete, its callbacks cleared and
  // HasCopy set.
  Zvm_Event_Set(&Frame.UiEvent);
}

// Never null: before the first hand-over it points to a zeroed record, and each later hand-over
// overwrites the same record in place.
ZccUmgebung* Anzeige_GetUmgebung() { return &Kopie.Umgebung; }

uint32_t Anzeige_HatUmgebung() { return Frame.HasCopy; }

void Anzeige_KonfiguriereUmgebungNeu(ZccUmgebung* Umgebung) {
  if (Umgebung != nullptr) App_KonfiguriereKopie(Umgebung);
}

Zvm_Error Anzeige_KonfiguriereNeuUndAktualisiere() {
  Anzeige_KonfiguriereUmgebungNeu(&Kopie.Umgebung);
  return App_AktualisiereKonfiguration(&Kopie.Umgebung);
}

uint32_t Anzeige_NimmNeueUmgebung() {
  uint32_t Neu = Kopie.Neu;
  Kopie.Neu = 0;
  return Neu;
}

int32_t Anzeige_Takt() {
  // Cleared before the work, so that a copy arriving during this tick sets the event again and
  // gets a tick of its own.
  Zvm_Event_Clear(&Frame.UiEvent);
  // A tick under the write lock applies nothing and needs no catching up, since the next unlocked
  // tick applies the copy as it is then.
  if (!Settings_IsWriteLocked() && Frame.HasCopy) App_AktualisiereKonfiguration(&Kopie.Umgebung);
  int32_t Sweep = Value_GetById(Id_Heizung_HeizkreisX_SchornsteinfegerTimer);
  if (Sweep > 0) {
    Value_SetRawById(Id_Heizung_HeizkreisX_SchornsteinfegerTimer, Sweep - 1);
    // Only the step from 1 to 0 leaves the page. A timer that is already 0 changes nothing.
    if (Sweep == 1 && Menu_GetCurrentMenuId() == MENU_ID_CHIMNEY_SWEEP) Menu_Back();
  }
  // Before commissioning is done, or while this value is non-zero, a code does not expire, and the
  // idle time starts again from 0 afterwards.
  if (!CommissioningDone() || Value_GetById(Id_MesseModus_BedienercodeReset) != 0) {
    Frame.CodeIdle = 0;
  } else {
    if (Frame.CodeIdle < ANZEIGE_CODE_TIMEOUT_TICKS) Frame.CodeIdle += 1;
    // At level 0 the counter simply rests at its cap. A newly accepted code does not expire at
    // once, because the code check sets the counter back to 0.
    if (Frame.CodeIdle >= ANZEIGE_CODE_TIMEOUT_TICKS && Frame.Level > 0) {
      Frame.CodeIdle = 0;
      Value_SetById(Id_Bedienercode, 0);
      // The level is derived from the value read back, so that level and stored code cannot drift
      // apart.
      int16_t Code = static_cast<int16_t>(Value_GetById(Id_Bedienercode));
      Anzeige_PruefeBedienercode(&Code);
      Menu_RequestRedraw();
    }
  }
  // Counted before the countdown below, so that a guard started by this very tick keeps its full
  // length.
  if (Frame.RemoteGuard > 0) Frame.RemoteGuard -= 1;
  // A countdown of 3 goes to 2, then to 1, and the third tick ends the access. It is left at 1 for
  // Anzeige_BeendeFernzugriff, which does nothing when it finds 0.
  if (Frame.RemoteCountdown >= 2) {
    Frame.RemoteCountdown -= 1;
  } else if (Frame.RemoteCountdown == 1) {
    Anzeige_BeendeFernzugriff();
  }
  Menu_Tick();
  Menu_RequestRedraw();
  return 0;
}

// Returns 1 when the event is used up. Every event from 0x1100 to 0x111F restarts the code's idle
// time, even one that the switch does not know and hands back with 0.
uint32_t Anzeige_BehandleGlobaleEreignisse(uint16_t Event, uint16_t Argument) {
  if (Event >= 0x1100 && Event <= 0x111F) {
    Frame.CodeIdle = 0;
    switch (Event) {
      case 0x1110: {
        Menu_ResetInactivityCounter();
        // Until commissioning is done the key is swallowed without effect, so that it cannot lead
        // out of the wizard.
        if (!CommissioningDone()) return 1;
        uint32_t WasOnStack = 0;
        // The key toggles manual mode. Pages are closed until it is off the stack, and WasOnStack
        // keeps the same key press from opening it again.
        while (Menu_IsMenuOnStack(MENU_ID_MANUAL_MODE)) {
          WasOnStack = 1;
          Menu_Back();
        }
        if (Menu_GetCurrentMenuId() == MENU_ID_MANUAL_MODE) {
          Menu_Back();
        } else if (!WasOnStack) {
          Menu_OpenMenu(MENU_ID_MANUAL_MODE);
        }
        return 1;
      }
      case MENU_KEY_SPECIAL_1:
        Menu_ResetInactivityCounter();
        if (CommissioningDone()) Anzeige_ZurueckZumStatus();
        return 1;
      case MENU_KEY_SPECIAL_2:
        Menu_ResetInactivityCounter();
        Anzeige_UmschaltenSchornsteinfeger();
        return 1;
      case MENU_KEY_SPECIAL_3:
        Menu_ResetInactivityCounter();
        if (CommissioningDone()) {
          // The 1 is written before the editor opens, so it stands even if nothing is changed
          // there.
          if (Value_GetById(Id_Urlaubsfunktion_Tage) == 0) Value_SetById(Id_Urlaubsfunktion_Tage, 1);
          Anzeige_BearbeiteWert(Id_Urlaubsfunktion_Tage);
        }
        return 1;
      default:
        return 0;
    }
  }
  if (Event == MENU_EVENT_TICK && Argument >= ANZEIGE_HOME_TIMEOUT_TICKS) {
    // Reset even when the jump home is suppressed, so that the next attempt comes a full timeout
    // later. The tick is still returned as unhandled.
    Menu_ResetInactivityCounter();
    if (Value_GetById(Id_MesseModus_HomeTimeout) == 0) Anzeige_StartmenueNachInbetriebnahme();
  }
  return 0;
}

// Keeps the inactivity count low while the commissioning wizard is on the stack. The tick is never
// reported as handled.
uint32_t Anzeige_EditorTakt(uint16_t Event, uint16_t Argument) {
  if (Event == MENU_EVENT_TICK && Argument >= 6 && Menu_IsMenuOnStack(MENU_ID_COMMISSIONING)) {
    Menu_ResetInactivityCounter();
  }
  return 0;
}

// Rebuilds the stack as main menu, status and at most one detail page. The order of the tests is
// the priority: screed drying hides anti-blocking, which hides unacknowledged errors.
void Anzeige_ZurueckZumStatus() {
  if (Menu_IsMenuOnStack(MENU_ID_MAIN)) GoBackTo(MENU_ID_MAIN);
  if (Menu_GetCurrentMenuId() == MENU_ID_MAIN) Menu_EnterMenu(MENU_ID_MAIN);
  // With this value set, the main menu is the end of the way and no status page opens.
  if (Value_GetById(Id_IsParameterizationOnly) != 0) return;
  Menu_OpenMenu(MENU_ID_STATUS);
  Statusmenue_OeffneVerknuepfung();
  if (Value_GetById(Id_Heizung_Estrichtrocknung_Aktiviert) != 0) {
    Menu_OpenMenu(MENU_ID_STATUS_SCREED);
  } else if (Value_GetById(Id_Blockierschutz_Status) == 10) {
    Menu_OpenMenu(MENU_ID_STATUS_ANTI_BLOCKING);
  } else if (Value_GetById(Id_Error_UnquittierteFehlerMaske) != 0) {
    Menu_OpenMenu(MENU_ID_STATUS_MESSAGES);
  }
}

void Anzeige_StartmenueNachInbetriebnahme() {
  if (CommissioningDone()) Anzeige_ZurueckZumStatus();
}

// The timer doubles as the on/off state: a running one is stopped, otherwise the first suitable
// circuit starts it. If none qualifies, nothing changes.
void Anzeige_UmschaltenSchornsteinfeger() {
  if (Value_GetById(Id_Heizung_HeizkreisX_SchornsteinfegerTimer) <= 0) {
    // The first circuit that exists, is active and allows the mode.
    using W = Heizung_HeizkreisWert;
    for (int32_t N = Heizung_Heizkreis_FirstNumber; N <= Heizung_Heizkreis_LastNumber; ++N) {
      if (Value_GetMember(N, W::Type) == 0) continue;
      AppAktivierung Aktivierung{static_cast<int8_t>(Value_GetMember(N, W::Aktiviert_SensorSchalter_Nr)),
                                 static_cast<uint8_t>(Value_GetMember(N, W::Aktiviert_Modus))};
      if (App_GetAktiviertStatus(&Kopie.Umgebung, 1, &Aktivierung) != ChimneySweepActive) continue;
      if (Value_GetMember(N, W::OSchornsteinfeger) == 0) continue;
      // Loaded with the same limit as the code timeout. Anzeige_Takt takes one off per tick and
      // closes the page at the end.
      Value_SetRawById(Id_Heizung_HeizkreisX_SchornsteinfegerTimer, ANZEIGE_CODE_TIMEOUT_TICKS);
      if (Menu_GetCurrentMenuId() != MENU_ID_CHIMNEY_SWEEP) Menu_OpenMenu(MENU_ID_CHIMNEY_SWEEP);
      return;
    }
    return;
  }
  Value_SetRawById(Id_Heizung_HeizkreisX_SchornsteinfegerTimer, 0);
  while (Menu_GetCurrentMenuId() == MENU_ID_CHIMNEY_SWEEP && MenuEngine.StackDepth > 0) Menu_Back();
}

// A call while an access is already active just loads the countdown afresh.
Zvm_Error Anzeige_StarteFernzugriff() {
  if (Frame.RemoteGuard > 0) return ANZEIGE_REMOTE_REFUSED;
  Frame.RemoteCountdown = ANZEIGE_REMOTE_TICKS;
  Menu_ResetInactivityCounter();
  Anzeige_SetzeBeleuchtung(1);
  if (Menu_GetCurrentMenuId() == MENU_ID_PROTOTYPE) Menu_Back();
  return ZVM_OK;
}

uint32_t Anzeige_IstFernzugriffAktiv() { return Frame.RemoteCountdown > 0 ? 1 : 0; }

void Anzeige_BeendeFernzugriff() {
  if (Frame.RemoteCountdown <= 0) return;
  // Cleared before the sender runs, so that the access already counts as ended there and a nested
  // call returns at once.
  Frame.RemoteCountdown = 0;
  Frame.RemoteGuard = ANZEIGE_REMOTE_GUARD_TICKS;
  if (RemoteTimeoutSender != nullptr) {
    Zvm_Error Result = RemoteTimeoutSender();
    // A failed report is released and dropped. The access ends all the same.
    if (Result < 0) Zvm_Error_Free(&Result);
  }
  if (CommissioningDone()) Anzeige_ZurueckZumStatus();
}

void Anzeige_SetzeFernzugriffEndeMelder(AnzeigeFernzugriffEnde Sender) { RemoteTimeoutSender = Sender; }

uint32_t Anzeige_BeschaeftigtSeite(uint16_t Event, uint16_t Argument1, uint32_t) {
  if (Event >= 0x1100 && Event <= 0x111F) return 1;
  if (Event == MENU_EVENT_TICK) {
    Frame.BusyBlink ^= 1;
    Menu_RequestRedraw();
    // Under the lock the inactivity count is kept down, so the page outlasts the lock by a few
    // ticks: an argument of 4 still keeps it, 5 closes it.
    if (Settings_IsWriteLocked()) {
      Menu_ResetInactivityCounter();
    } else if (Argument1 > 4 && Menu_GetCurrentMenuId() == MENU_ID_BUSY) {
      Menu_Back();
    }
    return 1;
  }
  if (Event == MENU_EVENT_ENTERED) {
    Menu_ResetInactivityCounter();
    Frame.BusyBlink = 0;
    return 1;
  }
  if (Event == MENU_EVENT_DRAW) {
    Gfx_Clear();
    MenuDraw_Image(0, 0, Frame.BusyBlink ? &Bmp_Busy2 : &Bmp_Busy1);
    Anzeige_GibBildAus();
    return 1;
  }
  return 0;
}

// The application's hook after every value set with notification.
void Anzeige_HookSetValue(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value) {
  Value_SetUnitVariants(&Kopie.Umgebung, Id, Descriptor, Value);
  // The language takes effect even while the settings are locked, unlike the two presets below.
  if (Id == Id_Language) {
    Menu_SetLanguage(Value);
    Menu_RequestRedraw();
  } else if (!App_IstEinstellungenGesperrt()) {
    // Not while the settings are locked: a settings file or a preset being
    // read sets these values among the others.
    if (Id == Id_Schema) Schema_ApplyPreset(Value);
    if (Id == Id_Solar_SystemId) Schema_ApplySystemId(&Kopie.Umgebung, static_cast<uint32_t>(Value));
  }
  App_WertGeaendert(Id, Descriptor, Value);
  Anzeige_InbetriebnahmeWertBestaetigt(Id);
}

int32_t Anzeige_HookGetValue(ValueId Id, const ValueDescriptor* Descriptor) {
  return Aktoren_GetComputed(Id, Descriptor);
}

uint32_t Anzeige_HookFormatValue(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value, uint32_t Flags) {
  return Value_FormatDefault(Id, Descriptor, Value, Flags);
}

// Operator code and user levels.

int32_t Menu_BenutzerstufeFuerCode(int16_t Code) { return OperatorCode_LevelOf(Code); }

// Code is both input and output: it is set to 0 when it gives no level. An accepted code restarts
// the idle time.
void Anzeige_PruefeBedienercode(int16_t* Code) {
  Frame.Level = Menu_BenutzerstufeFuerCode(*Code);
  if (Frame.Level > 0) {
    Frame.CodeIdle = 0;
  } else {
    *Code = 0;
    // Reported, so that the check of the settings in memory does not take
    // the refused code back from storage.
    if (Value_GetById(Id_Bedienercode) != 0) {
      // Happens only when the stored value is not yet 0, so that repeated checks of a refused code
      // report one change.
      Value_SetRawById(Id_Bedienercode, 0);
      if (const ValueDescriptor* D = Value_FindDescriptor(Id_Bedienercode)) {
        Settings_MarkChanged(D->Target.Variable(), Settings_GetValueSize(D->Type), 0);
      }
    }
  }
}

int32_t Anzeige_GetBenutzerstufe() { return Frame.Level; }
uint32_t Anzeige_IstBenutzerstufeUeber1() { return Frame.Level > 1 ? 1 : 0; }

// Leaves the stored code alone, so the next code check replaces this level.
void Anzeige_SetBenutzerstufe(int32_t Level) {
  Frame.Level = Level;
  Frame.CodeIdle = 0;
  Menu_RequestRedraw();
}

int32_t Anzeige_GetCodeIdleForTest() { return Frame.CodeIdle; }

// EventGroup and RemoteTimeoutSender stay as they were installed.
void Anzeige_ResetForTest() {
  Kopie = Arbeitskopie{};
  Frame = FrameState{};
  Anzeige_ResetPagesForTest();
  Anzeige_ResetMesswerteForTest();
  Anzeige_ResetSystembildForTest();
  Anzeige_ResetAuswahlForTest();
  Anzeige_ResetFortschrittForTest();
  Menu_ResetWochenschaltuhrForTest();
}
