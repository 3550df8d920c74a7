/*
 * Keeps the registered sources in one linked list; a notification looks its source up by id and
 * passes one shared event to that source's listeners in turn.
 */
#include "kernel/listener.h"

namespace {

struct Registry {
  Zvm_ListenerSource* First;
  Zvm_ListenerSource* Last;
};

Registry Sources;

}  // namespace

void Zvm_Listener_Init() { Sources = Registry{}; }

// The node itself is linked in, so it must stay valid while registered and be added only once.
// With duplicate ids, lookups find the one added first.
void Zvm_Listener_AddSource(Zvm_ListenerSource* Source) {
  Source->Next = nullptr;
  if (Sources.Last == nullptr) {
    Sources.First = Source;
  } else {
    Sources.Last->Next = Source;
  }
  Sources.Last = Source;
}

Zvm_ListenerSource* Zvm_Listener_FindSource(uint32_t Id) {
  for (Zvm_ListenerSource* Source = Sources.First; Source != nullptr; Source = Source->Next) {
    if (Source->Id == Id) return Source;
  }
  return nullptr;
}

int32_t Zvm_Listener_HasSource(uint32_t Id) { return Zvm_Listener_FindSource(Id) != nullptr; }

void Zvm_Listener_AddListener(uint32_t Id, Zvm_Listener* Listener) {
  Zvm_ListenerSource* Source = Zvm_Listener_FindSource(Id);
  if (Source == nullptr) return;
  // Link is the pointer to patch, so inserting at the head needs no special case. Equal priorities
  // keep their order: adding a 5 to 5, 3 puts it second.
  Zvm_Listener** Link = &Source->FirstListener;
  while (*Link != nullptr && (*Link)->Priority >= Listener->Priority) Link = &(*Link)->Next;
  Listener->Next = *Link;
  *Link = Listener;
}

void Zvm_Listener_Notify(uint32_t Id, uint32_t Argument) {
  Zvm_ListenerSource* Source = Zvm_Listener_FindSource(Id);
  if (Source == nullptr || Source->FirstListener == nullptr) return;
  Zvm_ListenerEvent Event{Id, Argument, 0};
  for (Zvm_Listener* Listener = Source->FirstListener; Listener != nullptr && Event.Stop == 0;
       Listener = Listener->Next) {
    Listener->Callback(&Event);
  }
}
