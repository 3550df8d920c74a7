// Publish and subscribe: a source registered under a 32-bit id notifies its
// listeners in descending priority.
#pragma once

#include <cstdint>

struct Zvm_ListenerEvent {
  uint32_t Id;
  uint32_t Argument;
  uint32_t Stop;  // a listener sets it to end the notification
};

using Zvm_ListenerCallback = void (*)(Zvm_ListenerEvent* Event);

struct Zvm_Listener {
  Zvm_ListenerCallback Callback;
  int32_t Priority;
  Zvm_Listener* Next;
};

struct Zvm_ListenerSource {
  uint32_t Id;
  Zvm_ListenerSource* Next;
  Zvm_Listener* FirstListener;
};

void Zvm_Listener_Init();
void Zvm_Listener_AddSource(Zvm_ListenerSource* Source);
Zvm_ListenerSource* Zvm_Listener_FindSource(uint32_t Id);
int32_t Zvm_Listener_HasSource(uint32_t Id);
void Zvm_Listener_AddListener(uint32_t Id, Zvm_Listener* Listener);
void Zvm_Listener_Notify(uint32_t Id, uint32_t Argument);
