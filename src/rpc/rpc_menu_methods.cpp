// The menu and key methods: where the menu stands, its lines, key presses,
// a line's action and the peer's operator code. They run on the menu
// engine's thread; every index a peer sends is checked before it is used.
#include "rpc/rpc_glue.h"
#include "rpc/rpc_internal.h"
#include "ui/menu/menu_engine.h"

namespace {

// The keys of a brief press of button index 0, 1 and 4 (left, right, OK).
constexpr uint32_t KeyOfButton0 = 1;
// Each key number here is its button index plus one: index 1 gives 2 and index 4 gives 5.
constexpr uint32_t KeyOfButton1 = 2;
constexpr uint32_t KeyOfButton4 = 5;

// The engine's count is cut to the capacity of the line array, so a loop or index check against
// this result stays inside VisibleLines even if the count is larger.
uint32_t VisibleCount() {
  return MenuEngine.VisibleCount < MENU_LINE_CAPACITY ? MenuEngine.VisibleCount : MENU_LINE_CAPACITY;
}

// The same cut for MenuEngine.Lines: indices below this result are within the array.
uint32_t ItemCount() {
  return MenuEngine.ItemCount < MENU_LINE_CAPACITY ? MenuEngine.ItemCount : MENU_LINE_CAPACITY;
}

// Writes three values without an array head of its own, so the caller's head must count them. The
// casts turn a negative line or row into a large unsigned number: -1 would go out as 4294967295.
Zvm_Error WriteWhere(CborWriter* W) {
  Zvm_Error R = CborWriter_WriteUInt(W, MenuEngine.CurrentMenuId);
  if (R >= 0) R = CborWriter_WriteUInt(W, static_cast<uint32_t>(MenuEngine.SelectedLine));
  if (R >= 0) R = CborWriter_WriteUInt(W, static_cast<uint32_t>(MenuEngine.CursorRow));
  return R;
}

// The head of the two line lists' reply: [page, selected line, cursor row,
// then the caller writes the lines and ends the indefinite-length array.
Zvm_Error BeginLinesReply(ZorvoVossaRpc_State* State, uint64_t RequestId) {
  CborWriter* W = &State->TxWriter;
  Zvm_Error R = Rpc_BeginReply(State, RequestId);
  // Four elements: the three of WriteWhere and the line list opened last. The list has an
  // indefinite length, so the caller owes it a break before it ends the reply.
  if (R >= 0) R = CborWriter_WriteArrayHead(W, 4);
  if (R >= 0) R = WriteWhere(W);
  if (R >= 0) R = CborWriter_WriteArrayHead(W, CBOR_WRITER_INDEFINITE);
  return R;
}

// The index of a stack entry's item in its page's items, or -1.
int64_t ItemIndexOf(const MenuStackEntry& Entry) {
  // The item pointer is tested against the page's own item array before the subtraction, because a
  // pointer difference has a meaning only within one array. A missing page, item or array gives -1
  // as well.
  const MenuDescriptor* Page = Menu_GetDescriptor(Entry.MenuId);
  if (Page == nullptr || Entry.Item == nullptr || Page->Items == nullptr) return -1;
  if (Entry.Item < Page->Items || Entry.Item >= Page->Items + Page->ItemCount) return -1;
  return Entry.Item - Page->Items;
}

// A line index, read as a parameter of its own type: the low 32 bits of an
// unsigned integer, as a signed number.
struct LineIndex {
  int32_t Number;
};
// Rpc_ReadParameters finds this overload through the namespace of LineIndex, as it is declared
// after the template; the two must stay in the same namespace.
Zvm_Error Rpc_ReadParameter(ZorvoVossaRpc_State* State, LineIndex* Index) {
  uint64_t Wide = 0;
  Zvm_Error Result = Rpc_ReadUInt(State, &Wide);
  // 0xFFFFFFFF becomes -1, which the methods' range checks refuse, and 0x100000002 becomes 2.
  // After a failed read the number means nothing and the caller has to test the status first.
  Index->Number = static_cast<int32_t>(static_cast<uint32_t>(Wide));
  return Result;
}

// Visible line N as the glue describes it: reference code, item and record.
struct LookedUp {
  uint32_t ReferenceCode = 0;
  MenuItem Item{};
  MenuLine Record{};
};

// N is not checked here: the caller keeps it below VisibleCount().
Zvm_Error LookUp(ZorvoVossaRpc_State* State, uint32_t N, LookedUp* Out) {
  return ZorvoVossaRpc_App_LookUpLine(State, MenuEngine.VisibleLines[N], &Out->ReferenceCode, &Out->Item, &Out->Record);
}

}  // namespace

// Replies with one entry per stack level, [menu id, item index or null, selected row], followed by
// the current position in the same three-element form. Parameters are ignored.
Zvm_Error Rpc_GetMenuPath(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t) {
  CborWriter* W = &State->TxWriter;
  // The depth is brought into 0 to MENU_STACK_CAPACITY before it is used, since it sets both the
  // announced array length and the loop's end.
  int32_t Depth = MenuEngine.StackDepth;
  if (Depth < 0) Depth = 0;
  if (Depth > MENU_STACK_CAPACITY) Depth = MENU_STACK_CAPACITY;
  Zvm_Error R = Rpc_BeginReply(State, RequestId);
  // One element more than the stack is deep, for the current position written after the loop:
  // depth 2 announces 3 elements.
  if (R >= 0) R = CborWriter_WriteArrayHead(W, static_cast<uint32_t>(Depth) + 1);
  for (int32_t i = 0; i < Depth && R >= 0; ++i) {
    const MenuStackEntry& Entry = MenuEngine.Stack[i];
    int64_t Index = ItemIndexOf(Entry);
    R = CborWriter_WriteArrayHead(W, 3);
    if (R >= 0) R = CborWriter_WriteUInt(W, Entry.MenuId);
    if (R >= 0) R = Index < 0 ? CborWriter_WriteNull(W) : CborWriter_WriteUInt(W, static_cast<uint64_t>(Index));
    if (R >= 0) R = CborWriter_WriteUInt(W, Entry.SelectedRow);
  }
  if (R >= 0) R = CborWriter_WriteArrayHead(W, 3);
  if (R >= 0) R = WriteWhere(W);
  if (R >= 0) R = CborWriter_End(W);
  return R;
}

// Lists the page's Lines, whether visible or not; an index into this list is what
// Rpc_PerformAction takes. The first failed write stops the loop and is returned, and the
// dispatcher's caller turns it into an error reply.
Zvm_Error Rpc_GetMenu(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t) {
  CborWriter* W = &State->TxWriter;
  Zvm_Error R = BeginLinesReply(State, RequestId);
  for (uint32_t i = 0; i < ItemCount() && R >= 0; ++i) R = Rpc_EncodeMenuLine(W, &MenuEngine.Lines[i]);
  if (R >= 0) R = CborWriter_WriteBreak(W);
  if (R >= 0) R = CborWriter_End(W);
  return R;
}

Zvm_Error Rpc_PressKey(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count) {
  uint64_t Key = 0;
  Zvm_Error R = Rpc_ReadParameters(State, Count, "Missing parameter", &Key);
  // A key is its low 32 bits, like every other 32-bit parameter.
  if (R >= 0) R = ZorvoVossaRpc_App_PressVirtualKey(State, static_cast<uint32_t>(Key));
  return Rpc_ReplyEmptyUnlessFailed(State, RequestId, R);
}

// Maps an index into Lines to its place in VisibleLines, moves the selection there and activates
// it as the menu engine would. The reply is written after the activation.
Zvm_Error Rpc_PerformAction(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count) {
  LineIndex Given{0};
  Zvm_Error R = Rpc_ReadParameters(State, Count, "Missing parameter", &Given);
  if (R < 0) return R;
  const int32_t Index = Given.Number;
  if (MenuEngine.CurrentMenuId >= MENU_PAGE_COUNT) return RPC_ERROR_CREATE(RPC_ERROR_MENU_ID, "Invalid menu ID");
  // The sign is tested first, because the cast would turn a negative index into a large positive
  // one.
  if (Index < 0 || static_cast<uint32_t>(Index) >= ItemCount()) {
    return RPC_ERROR_CREATE(RPC_ERROR_LINE_INDEX, "Invalid line index");
  }
  const MenuLine* Line = &MenuEngine.Lines[Index];
  // Lines are matched by address, not by content. If the same line stood at several visible
  // places, the last one would be taken; a line that is not visible leaves -1 and is refused.
  int32_t Found = -1;
  for (uint32_t i = 0; i < VisibleCount(); ++i) {
    if (MenuEngine.VisibleLines[i] == Line) Found = static_cast<int32_t>(i);
  }
  if (Found < 0) return RPC_ERROR_CREATE(RPC_ERROR_NO_LINE, "Unable to find line");
  // The selection has to be in place before the two calls below: they take no argument and work on
  // the engine's own state.
  MenuEngine.SelectedLine = Found;
  MenuEngine.CursorRow = 1;
  Menu_RefreshLines();
  Menu_ActivateLine();
  return Rpc_ReplyEmpty(State, RequestId);
}

Zvm_Error Rpc_EnterOperatorCode(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count) {
  uint64_t Code = 0;
  Zvm_Error R = Rpc_ReadParameters(State, Count, "Missing parameter", &Code);
  // The code is the parameter's low 16 bits: 70000 would be entered as 4464.
  if (R >= 0) R = ZorvoVossaRpc_App_EnterOperatorCode(State, static_cast<uint16_t>(Code));
  return Rpc_ReplyEmptyUnlessFailed(State, RequestId, R);
}

// True presses key 2 and false key 1, then key 5 confirms. If the first press fails, the
// confirmation is not sent and its status becomes the error reply.
Zvm_Error Rpc_StepAndConfirm(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count) {
  bool Up = false;
  Zvm_Error R = Rpc_ReadParameters(State, Count, "Missing parameters", &Up);
  if (R >= 0) R = ZorvoVossaRpc_App_PressVirtualKey(State, Up ? KeyOfButton1 : KeyOfButton0);
  if (R >= 0) R = ZorvoVossaRpc_App_PressVirtualKey(State, KeyOfButton4);
  return Rpc_ReplyEmptyUnlessFailed(State, RequestId, R);
}

// Like Rpc_GetMenu, but over VisibleLines and with each line as the glue's lookup gives it. A
// failed lookup ends the reply and becomes an error.
Zvm_Error Rpc_GetVirtualLines(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t) {
  CborWriter* W = &State->TxWriter;
  Zvm_Error R = BeginLinesReply(State, RequestId);
  for (uint32_t i = 0; i < VisibleCount() && R >= 0; ++i) {
    LookedUp Line;
    R = LookUp(State, i, &Line);
    if (R >= 0) R = CborWriter_WriteArrayHead(W, 6);
    // The reference code goes out in three parts, low byte, next byte and upper half: 0x00120304
    // gives 4, 3 and 18.
    if (R >= 0) R = CborWriter_WriteUInt(W, Line.ReferenceCode & 0xFF);
    if (R >= 0) R = CborWriter_WriteUInt(W, (Line.ReferenceCode >> 8) & 0xFF);
    if (R >= 0) R = CborWriter_WriteUInt(W, Line.ReferenceCode >> 16);
    if (R >= 0) R = Rpc_EncodeMenuLine(W, &Line.Record);
    if (R >= 0) R = CborWriter_WriteBool(W, Line.Item.Action != nullptr);
    // The sixth element is an empty list, opened and closed at once.
    if (R >= 0) R = CborWriter_WriteArrayHead(W, CBOR_WRITER_INDEFINITE);
    if (R >= 0) R = CborWriter_WriteBreak(W);
  }
  if (R >= 0) R = CborWriter_WriteBreak(W);
  if (R >= 0) R = CborWriter_End(W);
  return R;
}

// Runs the action of a line from the list of Rpc_GetVirtualLines directly, without moving the
// selection or the cursor.
Zvm_Error Rpc_PerformVirtualAction(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count) {
  LineIndex Given{0};
  Zvm_Error R = Rpc_ReadParameters(State, Count, "Missing parameter", &Given);
  if (R < 0) return R;
  const int32_t N = Given.Number;
  // Index 0 is refused here although the list contains it. The null test comes last, when the
  // index is known to be within the array.
  if (N < 1 || static_cast<uint32_t>(N) >= VisibleCount() || MenuEngine.VisibleLines[N] == nullptr) {
    return RPC_ERROR_CREATE(RPC_ERROR_LINE_INDEX, "Invalid line index");
  }
  LookedUp Line;
  R = LookUp(State, static_cast<uint32_t>(N), &Line);
  if (R < 0) return R;
  // The action gets a pointer to a local copy of the item, which ends with this method. A line
  // without an action is still answered with the empty reply.
  if (Line.Item.Action != nullptr) Line.Item.Action(&Line.Item);
  return Rpc_ReplyEmpty(State, RequestId);
}
