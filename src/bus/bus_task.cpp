// The bus task: the two channels with their receive rings, the start-up, the
// task's pass, the ticks, the start of a transmit cycle and the notice of a
// changed value. The transmit schedule is bus_schedule.cpp, the receive
// callbacks bus_commands.cpp.
#include "bus/bus_task.h"

#include "bus/test_support.h"

#include "bus/bus_port.h"
#include "control/common/sensors.h"
#include "kernel/wait_objects.h"
#include "platform/components.h"
#include "platform/platform.h"
#include "values/edition.h"
#include "values/named_values.h"
#include "values/value_store.h"

BusTaskState BusTask{};
std::atomic<uint64_t> Bus_Wertaenderung{0};

namespace {

// The receive rings: the host's receive call is their one writer, the bus
// task their one reader, each moving only its own index (kernel ring
// buffers). A ring is published only once laid out.
alignas(4) uint8_t RingBlocks[BUS_KANAELE][BUS_EMPFANGSRING_GROESSE];
std::atomic<Zvm_RingBuffer*> Rings[BUS_KANAELE];

const BusAppHooks NoHooks = {nullptr, nullptr};
std::atomic<const BusAppHooks*> Hooks{&NoHooks};

int32_t Kanal0Init() { return Uart_SetOutputEnable(0, 0); }
int32_t Kanal1Init() { return Uart_SetOutputEnable(1, 0); }

// The byte goes into the channel's transmit ring; it is lost when the ring
// is full (the host takes the ring's bytes at every flush).
int32_t SendeByte(int32_t Kanal, uint8_t Byte) {
  Zvm_RingBuffer* Ring = Uart_GetTxBuffer(Kanal);
  if (Ring == nullptr || Zvm_RingBuffer_GetFree(Ring) == 0) return 0;
  return Zvm_RingBuffer_Write(Ring, &Byte, 1);
}
int32_t Kanal0SendeByte(uint8_t Byte) { return SendeByte(0, Byte); }
int32_t Kanal1SendeByte(uint8_t Byte) { return SendeByte(1, Byte); }

int32_t Kanal1Paket30(int16_t, int16_t, uint8_t, uint8_t, int32_t, const uint8_t*) { return 0; }

void LegeEmpfangsringAn(int32_t Kanal) {
  Rings[Kanal].store(nullptr, std::memory_order_release);
  Zvm_RingBuffer* Ring = Zvm_RingBuffer_Create(RingBlocks[Kanal], BUS_EMPFANGSRING_GROESSE);
  Rings[Kanal].store(Ring, std::memory_order_release);
}

}  // namespace

const BusLinkOps Bus_Kanal0 = {Kanal0Init, Bus_EmpfangeModulAntwort, Bus_EmpfangeParameterBefehl,
                               Bus_EmpfangeRaumreglerAntwort, Kanal0SendeByte};
const BusLinkOps Bus_Kanal1 = {Kanal1Init, Bus_EmpfangeFernfuehler, Bus_EmpfangeProduktionstest, Kanal1Paket30,
                               Kanal1SendeByte};

void Bus_InstallAppHooks(const BusAppHooks* H) { Hooks.store(H != nullptr ? H : &NoHooks); }

void Bus_SetzeEingabesperre(int32_t Fortsetzen) {
  const BusAppHooks* H = Hooks.load();
  if (H->SetInputHold != nullptr) H->SetInputHold(Fortsetzen);
}

int32_t Bus_PruefeWertWieEditor(ValueId Id, int32_t Wert) {
  const BusAppHooks* H = Hooks.load();
  return H->CheckValue != nullptr ? H->CheckValue(Id, Wert) : 0;
}

bool Bus_AdresseSendbar(int32_t Adresse) {
  return Adresse >= 0 && Adresse <= 0xFFFF && (Adresse & 0x8080) == 0;
}

// The bytes waiting in the channel's ring go to the port layer and to the
// channel's receiver, on the bus task's thread. Bytes that arrive meanwhile
// wait for the next pass, so that a flood cannot hold the task.
void Bus_LeseEmpfangsring(int32_t Kanal) {
  Zvm_RingBuffer* Ring = Rings[Kanal].load(std::memory_order_acquire);
  if (Ring == nullptr) return;
  uint8_t Bytes[32];
  for (uint32_t Left = Zvm_RingBuffer_GetUsed(Ring); Left > 0;) {
    uint32_t Count = Left < sizeof Bytes ? Left : static_cast<uint32_t>(sizeof Bytes);
    Left -= Count;
    Zvm_RingBuffer_Read(Ring, Bytes, Count);
    for (uint32_t i = 0; i < Count; ++i) {
      BusPort_ByteReceived(static_cast<uint32_t>(Kanal), Bytes[i]);
      BusProto_ReceiveByte(Kanal == 0 ? &Bus_Kanal0 : &Bus_Kanal1, &BusTask.Links[Kanal], Bytes[i]);
    }
  }
}

void Bus_SetzeFernfuehlerUngueltig() {
  Value_SetRawById(Id_Bus_Fern_Wert_C, BUS_FERNFUEHLER_KEIN_WERT);
  Value_SetRawById(Id_Bus_Fern_Wert_F, BUS_FERNFUEHLER_KEIN_WERT);
  Value_SetRawById(Id_Bus_Fern_Status, SENSORSTATUS_FEHLER);
}

void Bus_InitialisiereKanal0() {
  BusTask.Zustand = BUS_ZUSTAND_RUHE;
  for (uint32_t& Eingang : Bus_ModulEingangswerte) Eingang = BUS_EINGANG_UNBEKANNT;
  BusTask.Sendeverzoegerung = 0;
  for (int16_t& Alter : Bus_ModulAlter) Alter = BUS_ALTER_MAXIMUM;
  for (BusRaumgeraet& Rc : Bus_Raumgeraet) Rc.Alter = BUS_ALTER_MAXIMUM;
  BusTask.Startverzoegerung = 0;
  BusProto_Reset(&Bus_Kanal0, &BusTask.Links[0]);
  LegeEmpfangsringAn(0);
  Uart_Configure(0, 1);
  Uart_Enable(0, 1);
}

Zvm_Error Bus_Initialisiere() {
  const EditionRecord* Edition = Edition_GetRecord();
  BusTask.EigeneAdresse = Edition->BusAddresses[0];
  BusTask.HeizkreisBasis = Edition->BusAddresses[1];
  BusTask.WmzBasis = Edition->BusAddresses[2];
  BusTask.ModulBasis = Edition->BusAddresses[3];
  BusTask.ImpulszaehlerBasis = Edition->BusAddresses[4];
  Zvm_Error Result = BusPort_Init();
  Bus_InitialisiereKanal0();
  Bus_SetzeFernfuehlerUngueltig();
  BusTask.FernfuehlerAlter = BUS_FERNFUEHLER_ALTER_MAXIMUM;
  BusProto_Reset(&Bus_Kanal1, &BusTask.Links[1]);
  LegeEmpfangsringAn(1);
  Uart_Configure(1, 0);
  BusTask.Initialisiert = true;
  return Result;
}

Zvm_Error Bus_EmpfangeByte(int32_t Port, uint8_t Byte) {
  if (Port < 0 || Port >= BUS_KANAELE) return ZVM_OK;
  Zvm_RingBuffer* Ring = Rings[Port].load(std::memory_order_acquire);
  if (Ring != nullptr && Zvm_RingBuffer_GetFree(Ring) > 0) Zvm_RingBuffer_Write(Ring, &Byte, 1);
  return ZVM_OK;
}

Zvm_Error Bus_Task(uint32_t* WakeUpUs) {
  if (BusTask.Initialisiert) {
    Bus_SendeSchritt(WakeUpUs);
    Bus_LeseEmpfangsring(1);
  }
  return BusPort_PollAll();
}

Zvm_Error Bus_Tick20ms() {
  if (BusTask.Initialisiert) {
    if (BusTask.Sendeverzoegerung > 0 && --BusTask.Sendeverzoegerung == 0 && BusTask.Zustand >= 0) {
      // The next step is due now, not at the next tick.
      Platform_WakeMainCycle();
    }
    for (int16_t& Alter : Bus_ModulAlter) {
      if (Alter < BUS_ALTER_MAXIMUM) ++Alter;
    }
    for (BusRaumgeraet& Rc : Bus_Raumgeraet) {
      if (Rc.Alter < BUS_ALTER_MAXIMUM) ++Rc.Alter;
    }
    if (BusTask.FernfuehlerAlter < BUS_FERNFUEHLER_ALTER_MAXIMUM) ++BusTask.FernfuehlerAlter;
    if (BusTask.FernfuehlerAlter >= BUS_FERNFUEHLER_ALTER_MAXIMUM) Bus_SetzeFernfuehlerUngueltig();
  }
  return BusPort_Tick20ms();
}

Zvm_Error Bus_StarteSendezyklus(int32_t NurAusgaenge) {
  // An uninitialised bus has no line to send on.
  if (!BusTask.Initialisiert || BusTask.SitzungDauer != 0) return ZVM_OK;
  if (BusTask.Startverzoegerung > 0) {
    --BusTask.Startverzoegerung;
    return ZVM_OK;
  }
  if (BusTask.Zustand >= 0) return ZVM_OK;
  BusTask.Zustand = NurAusgaenge != 0 ? BUS_ZUSTAND_NUR_AUSGAENGE : BUS_ZUSTAND_VOLL;
  return ZVM_OK;
}

Zvm_Error Bus_MerkeWertaenderung(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value) {
  // The operator code is nobody's business on the bus.
  if (Id == 0 || Id == Id_Bedienercode || Descriptor == nullptr) return ZVM_OK;
  // Only these types have a variable behind their target.
  if (!ValueType_IsNumber(Descriptor->Type) && !ValueType_IsByteBlock(Descriptor->Type)) return ZVM_OK;
  int Block = ValueStore_GetBlock(Descriptor->Target.Variable());
  if (Block != 1 && Block != 2) return ZVM_OK;
  Bus_Wertaenderung.store(uint64_t{Id} << 32 | static_cast<uint32_t>(Value));
  return ZVM_OK;
}

uint32_t Bus_EmpfangsringFreiForTest(int32_t Kanal) {
  Zvm_RingBuffer* Ring = Kanal >= 0 && Kanal < BUS_KANAELE ? Rings[Kanal].load(std::memory_order_acquire) : nullptr;
  return Ring != nullptr ? Zvm_RingBuffer_GetFree(Ring) : 0;
}

void Bus_ResetForTest() {
  BusPort_ResetForTest();
  BusInputs_Reset();
  for (auto& Ring : Rings) Ring.store(nullptr);
  BusTask = BusTaskState{};
  Bus_Wertaenderung.store(0);
  Hooks.store(&NoHooks);
}
