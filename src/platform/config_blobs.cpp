/*
 * Keeps byte blobs in a singly linked list, one node per (id, index) pair. A store copies the
 * caller's bytes before it takes the list's lock, then finds or adds the node and moves the copy
 * in. A read copies out under the same lock, so it gets the old bytes or the new ones, never a
 * mix.
 */
#include "platform/config_blobs.h"

#include <cstring>
#include <memory>
#include <mutex>
#include "platform/test_support.h"

namespace {

struct Blob {
  Blob* Next;
  uint32_t Id;
  uint32_t Index;
  std::unique_ptr<uint8_t[]> Data;
  int32_t Size;
};

// The host stores blobs on its own threads while the controller's threads
// read them, so the list and each blob's bytes are guarded.
std::mutex ListMutex;
Blob* Head = nullptr;

Blob* Find(uint32_t Id, uint32_t Index) {
  for (Blob* Node = Head; Node != nullptr; Node = Node->Next) {
    if (Node->Id == Id && Node->Index == Index) return Node;
  }
  return nullptr;
}

}  // namespace

Zvm_Error Platform_SetConfiguration(uint32_t Id, uint32_t Index, const uint8_t* Data, uint32_t Size) {
  // The size is kept as int32_t, so a larger one is cut to INT32_MAX instead of turning negative.
  if (Size > INT32_MAX) Size = INT32_MAX;
  std::unique_ptr<uint8_t[]> Copy;
  if (Data != nullptr) {
    Copy = std::make_unique<uint8_t[]>(Size > 0 ? Size : 1);
    std::memcpy(Copy.get(), Data, Size);
  }
  std::lock_guard<std::mutex> Lock(ListMutex);
  Blob* Node = Find(Id, Index);
  if (Node == nullptr) {
    Node = new Blob{Head, Id, Index, nullptr, 0};
    Head = Node;
  }
  // Frees the node's former bytes. With null Data the node stays but has none, and a read then
  // succeeds with length 0.
  Node->Data = std::move(Copy);
  Node->Size = static_cast<int32_t>(Size);
  return 0;
}

Zvm_Error Platform_GetConfiguration(uint32_t Id, uint32_t Index, uint8_t* Buffer, int32_t BufferSize,
                                    int32_t* Length) {
  std::lock_guard<std::mutex> Lock(ListMutex);
  const Blob* Node = Find(Id, Index);
  if (Node == nullptr) return -1;
  if (BufferSize < 0) BufferSize = 0;
  // A node that recorded only a size has no bytes to give.
  int32_t Stored = Node->Data ? Node->Size : 0;
  int32_t Count = Stored < BufferSize ? Stored : BufferSize;
  if (Buffer != nullptr) {
    // Three stored bytes read into a buffer of 8 leave five zeros after them; a longer blob is cut
    // to the buffer without an error.
    if (BufferSize > Count) std::memset(Buffer, 0, static_cast<size_t>(BufferSize));
    if (Count > 0) std::memcpy(Buffer, Node->Data.get(), static_cast<size_t>(Count));
  }
  if (Length != nullptr) *Length = Count;
  return 0;
}

Zvm_Error Platform_GetCustomizationId(uint8_t* Buffer) {
  return Platform_GetConfiguration(CONFIG_BLOB_CUSTOMIZATION_ID, 0, Buffer, 4, nullptr);
}

void Platform_ClearConfigurationForTest() {
  std::lock_guard<std::mutex> Lock(ListMutex);
  while (Head != nullptr) {
    Blob* Next = Head->Next;
    delete Head;
    Head = Next;
  }
}
