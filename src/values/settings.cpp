#include "values/settings.h"

#include <atomic>
#include <cstring>

#include "values/cycle_flags.h"
#include "values/named_values.h"
#include "values/value_store.h"
#include "values/test_support.h"

namespace {


struct LockSlot {
  uint8_t* Owner;  // null: free
  int32_t Countdown;
};

struct SettingsState {
  LockSlot Slots[SETTINGS_LOCK_SLOTS];
  int32_t LockCount;
};

SettingsState State;

// Per settings block; written by the controller's threads one at a time,
// read by any host thread without a lock.
struct ChangeCounter {
  std::atomic<uint32_t> Made{0};
  std::atomic<uint32_t> Someone{0};
  std::atomic<uint32_t> Begun{0};
  std::atomic<uint32_t> Saved{0};
  std::atomic<uint32_t> AtStart{0};
};
ChangeCounter Changes[2];

ChangeCounter* CounterOf(int32_t Block) { return Block == 1 || Block == 2 ? &Changes[Block - 1] : nullptr; }

// Raises a figure to Made unless it is there already (in serial order).
void RaiseTo(std::atomic<uint32_t>& Figure, uint32_t Made) {
  uint32_t Now = Figure.load(std::memory_order_relaxed);
  if (static_cast<int32_t>(Made - Now) > 0) Figure.store(Made, std::memory_order_release);
}

void Count(int32_t Block, bool Own) {
  // After the bytes changed: a write that takes the data before this count
  // leaves the change counted as not begun, never the other way round.
  ChangeCounter* C = CounterOf(Block);
  if (C == nullptr) return;
  uint32_t Made = C->Made.fetch_add(1, std::memory_order_acq_rel) + 1;
  if (!Own) RaiseTo(C->Someone, Made);
}

void NoRequest(int32_t, int32_t) {}
const SettingsStorageHooks NoStorage = {NoRequest, NoRequest};
const SettingsStorageHooks* Storage = &NoStorage;

constexpr uint8_t SaveBits = CYCLE_SAVE_BLOCK1 | CYCLE_SAVE_BLOCK2;

void RequestRamRefresh(uint8_t Blocks) {
  Storage->RequestRamRefresh((Blocks & CYCLE_SAVE_BLOCK1) != 0, (Blocks & CYCLE_SAVE_BLOCK2) != 0);
}

void RequestWrite(uint8_t Blocks) {
  Storage->RequestWrite((Blocks & CYCLE_SAVE_BLOCK1) != 0, (Blocks & CYCLE_SAVE_BLOCK2) != 0);
}

void RecountLocks() {
  int32_t Count = 0;
  for (const LockSlot& Slot : State.Slots) {
    if (Slot.Owner != nullptr) ++Count;
  }
  State.LockCount = Count;
}

uint8_t PendingSaves() { return Controller_GetCycleFlags() & SaveBits; }

// Saves Pending now when no lock is held, otherwise keeps it for the release
// of the last lock.
void SaveOrDefer(uint8_t Pending) {
  if (State.LockCount <= 0) {
    Controller_TakeCycleFlags(SaveBits);
    RequestWrite(Pending);
  } else {
    Controller_TakeCycleFlags(static_cast<uint8_t>(SaveBits & ~Pending));
    Controller_SetCycleFlags(Pending);
  }
}

}  // namespace

Zvm_Error Settings_MarkChanged(void* Address, uint32_t Length, int32_t Quiet) {
  int Block = (Address != nullptr && Length != 0) ? ValueStore_GetBlock(Address) : 0;
  uint8_t Pending;
  if (Block == 1 || Block == 2) {
    if (Block == 1 || !Quiet) Count(Block, Quiet == SETTINGS_QUIET_OWN);
    uint8_t Own = Block == 1 ? CYCLE_SAVE_BLOCK1 : CYCLE_SAVE_BLOCK2;
    RequestRamRefresh(Own);
    if (Quiet) return ZVM_OK;
    Pending = static_cast<uint8_t>(Own | PendingSaves());
  } else {
    if (Quiet) return ZVM_OK;
    Pending = PendingSaves();
    if (Pending == 0) return ZVM_OK;
  }
  SaveOrDefer(Pending);
  return ZVM_OK;
}

Zvm_Error Settings_RestoreDefaults(void* Address, uint32_t Length, int32_t Quiet) {
  if (Address == nullptr || Length == 0) return ZVM_OK;
  auto* Bytes = static_cast<uint8_t*>(Address);
  const uint8_t* Start;
  const uint8_t* Defaults;
  uint32_t Size;
  switch (ValueStore_GetBlock(Address)) {
    case 1:
      Start = ValueStoreBlock1;
      Defaults = ValueStoreBlock1Defaults;
      Size = VALUE_STORE_BLOCK1_SIZE;
      break;
    case 2:
      Start = ValueStoreBlock2;
      Defaults = ValueStoreBlock2Defaults;
      Size = VALUE_STORE_BLOCK2_SIZE;
      break;
    case 3: {
      uint32_t Room = static_cast<uint32_t>(ValueStoreVolatile + VALUE_STORE_VOLATILE_SIZE - Bytes);
      std::memset(Bytes, 0, Length < Room ? Length : Room);
      return ZVM_OK;
    }
    default:
      return ZVM_OK;
  }
  // A range that runs past its block is cut at the block's end.
  auto Offset = static_cast<uint32_t>(Bytes - Start);
  uint32_t Count = Length < Size - Offset ? Length : Size - Offset;
  std::memcpy(Bytes, Defaults + Offset, Count);
  return Settings_MarkChanged(Address, Length, Quiet);
}

Zvm_Error Settings_TakeWriteLock(uint8_t* Handle) {
  if (Handle == nullptr) return ZVM_ERROR_NULL;
  Zvm_Error Result = ZVM_ERROR_OVERFLOW;
  uint8_t H = *Handle;
  if (H == 0) {
    for (int i = 0; i < SETTINGS_LOCK_SLOTS; ++i) {
      if (State.Slots[i].Owner != nullptr) continue;
      State.Slots[i] = {Handle, SETTINGS_LOCK_SECONDS};
      *Handle = static_cast<uint8_t>(i + 1);
      Result = ZVM_OK;
      break;
    }
  } else if (H <= SETTINGS_LOCK_SLOTS && State.Slots[H - 1].Owner == Handle) {
    State.Slots[H - 1].Countdown = SETTINGS_LOCK_SECONDS;
    Result = ZVM_OK;
  }
  RecountLocks();
  return Result;
}

Zvm_Error Settings_ReleaseWriteLock(uint8_t* Handle) {
  if (Handle != nullptr) {
    uint8_t H = *Handle;
    if (H >= 1 && H <= SETTINGS_LOCK_SLOTS && State.Slots[H - 1].Owner == Handle) {
      State.Slots[H - 1] = {nullptr, 0};
    }
    *Handle = 0;
  }
  RecountLocks();
  uint8_t Pending = PendingSaves();
  if (Pending == 0) return ZVM_OK;
  if (State.LockCount <= 0) {
    SaveOrDefer(Pending);
  } else {
    RequestRamRefresh(Pending);
  }
  return ZVM_OK;
}

int32_t Settings_IsWriteLocked() { return State.LockCount > 0 ? 1 : 0; }

void Settings_CountDownWriteLocks() {
  for (LockSlot& Slot : State.Slots) {
    if (Slot.Owner == nullptr || Slot.Countdown <= 0) continue;
    if (--Slot.Countdown > 0) continue;
    // Released as its owner would release it, which may write the saves.
    Settings_ReleaseWriteLock(Slot.Owner);
    Slot = {nullptr, 0};
  }
  RecountLocks();
  // An owner whose handle byte no longer named its slot kept the slot above;
  // what waited for it is written now that no lock is left.
  uint8_t Pending = PendingSaves();
  if (State.LockCount <= 0 && Pending != 0) SaveOrDefer(Pending);
}

uint32_t Settings_GetValueSize(uint16_t Type) {
  if (ValueType_IsBit(Type)) return 1;
  switch (Type) {
    case VALUE_TYPE_S8:
    case VALUE_TYPE_U8:
      return 1;
    case VALUE_TYPE_S16:
    case VALUE_TYPE_U16:
      return 2;
    case VALUE_TYPE_32:
      return 4;
    default:
      return 0;
  }
}

void Controller_OnValueChanged(ValueId Id, const ValueDescriptor* Descriptor) {
  if (Id == Id_Systemdatum || Id == Id_Systemzeit) {
    Controller_SetCycleFlags(CYCLE_WRITE_CLOCK);
    return;
  }
  if (Descriptor == nullptr) return;
  uint32_t Size = Settings_GetValueSize(Descriptor->Type);
  if (Size != 0) {
    if (Descriptor->Target.Variable() != nullptr) Settings_MarkChanged(Descriptor->Target.Variable(), Size, 0);
    return;
  }
  // A type without a size (byte blocks, aliases, group nodes) marks nothing
  // and only writes the saves that are pending; a computed value has no
  // target at all.
  if (Descriptor->Type != VALUE_TYPE_COMPUTED) Settings_MarkChanged(nullptr, 0, 0);
}

void Settings_InstallStorageHooks(const SettingsStorageHooks* Hooks) {
  Storage = Hooks != nullptr ? Hooks : &NoStorage;
}

SettingsChangeCounts Settings_GetChangeCounts(int32_t Block) {
  const ChangeCounter* C = CounterOf(Block);
  if (C == nullptr) return SettingsChangeCounts{};
  // Saved and Begun before Made: a figure read later is never behind the
  // changes it is compared with.
  SettingsChangeCounts Counts{};
  Counts.AtStart = C->AtStart.load(std::memory_order_acquire);
  Counts.Saved = C->Saved.load(std::memory_order_acquire);
  Counts.Begun = C->Begun.load(std::memory_order_acquire);
  Counts.Someone = C->Someone.load(std::memory_order_acquire);
  Counts.Made = C->Made.load(std::memory_order_acquire);
  return Counts;
}

void Settings_CountChange(const void* Address) {
  if (Address != nullptr) Count(ValueStore_GetBlock(Address), false);
}

void Settings_NoteWriteBegun(int32_t Block, uint32_t Made) {
  if (ChangeCounter* C = CounterOf(Block)) RaiseTo(C->Begun, Made);
}

void Settings_NoteSaved(int32_t Block, uint32_t Made) {
  if (ChangeCounter* C = CounterOf(Block)) {
    RaiseTo(C->Begun, Made);
    RaiseTo(C->Saved, Made);
  }
}

void Settings_SettleStartChanges() {
  for (ChangeCounter& C : Changes) {
    uint32_t Made = C.Made.load(std::memory_order_acquire);
    RaiseTo(C.AtStart, Made);
    RaiseTo(C.Someone, Made);
    RaiseTo(C.Begun, Made);
    RaiseTo(C.Saved, Made);
  }
}

void Settings_ResetForTest() {
  State = SettingsState{};
  for (ChangeCounter& C : Changes) {
    C.Made.store(0);
    C.Someone.store(0);
    C.Begun.store(0);
    C.Saved.store(0);
    C.AtStart.store(0);
  }
}
