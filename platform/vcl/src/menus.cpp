// Menu items and popup menus.
#include "vcl/menus.h"

#include <algorithm>

#include "vcl/forms.h"

namespace vcl {

// Clear detaches the children first. The item then takes itself out of its parent's list, so the
// parent keeps no pointer to a dead item.
TMenuItem::~TMenuItem() {
  Clear();
  if (FParent) {
    auto& l = FParent->FItems;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

// A null Item is ignored. An item that already has a parent must be removed from it first, and
// Index may equal Count(), which appends.
void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item) return;
  if (Item->FParent) throw EInvalidOperation("Menu inserted twice");
  if (Index < 0 || Index > Count()) throw EListError(Format("List index out of bounds (%d)", Index));
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
}

// Only detaches the item; it is not freed, so whoever holds the pointer must still dispose of it.
void TMenuItem::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", Index));
  TMenuItem* item = FItems[size_t(Index)];
  FItems.erase(FItems.begin() + Index);
  item->FParent = nullptr;
}

void TMenuItem::Remove(TMenuItem* Item) {
  int i = IndexOf(Item);
  if (i >= 0) Delete(i);
}

// Each child leaves the list and loses its FParent before it is deleted, so its destructor doesn't
// search this list while it is being emptied.
void TMenuItem::Clear() {
  while (!FItems.empty()) {
    TMenuItem* item = FItems.back();
    FItems.pop_back();
    item->FParent = nullptr;
    if (!item->Owner()) delete item;  // an owner frees the items it owns
  }
}

int TMenuItem::IndexOf(TMenuItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TMenuItem::Click() {
  if (Enabled && OnClick) OnClick(this);
}

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) {}
TMenu::~TMenu() { delete FItems; }

namespace {
// Searches depth first. Only items without children can match, since BuildMenu gives no command to
// an item that opens a submenu.
TMenuItem* Find(TMenuItem* parent, win::UINT command) {
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (item->Count() == 0 && item->Command() == command) return item;
    if (TMenuItem* found = Find(item, command)) return found;
  }
  return nullptr;
}
}  // namespace

TMenuItem* TMenu::FindItem(win::UINT Command) const { return Command ? Find(FItems, Command) : nullptr; }

// The counter is shared by all menus and runs on from one build to the next, so an item's FCommand
// changes with each build. Zero is never given out, which lets FindItem treat it as no choice.
win::HMENU TMenu::BuildMenu(TMenuItem* Parent, bool Popup) {
  static win::UINT next = 1;
  win::HMENU menu = Popup ? win::CreatePopupMenu() : win::CreateMenu();
  for (int i = 0; i < Parent->Count(); ++i) {
    TMenuItem* item = Parent->Items(i);
    if (!item->Visible) continue;
    if (item->IsLine()) {
      win::AppendMenuA(menu, win::MF_SEPARATOR, 0, nullptr);
      continue;
    }
    win::UINT flags = win::MF_STRING | (item->Enabled ? 0 : win::MF_GRAYED) | (item->Checked ? win::MF_CHECKED : 0);
    if (item->Count() > 0) {
      win::HMENU sub = BuildMenu(item, true);
      win::AppendMenuA(menu, flags | win::MF_POPUP, reinterpret_cast<win::UINT_PTR>(sub), item->Caption.c_str());
    } else {
      item->FCommand = next++;
      if (next == 0xF000) next = 1;  // below the system commands
      win::AppendMenuA(menu, flags, item->FCommand, item->Caption.c_str());
    }
  }
  return menu;
}

// OnPopup runs before the build, so a handler can still change the items. TPM_RETURNCMD makes the
// call return the chosen id, or 0 if the menu is dismissed.
void TPopupMenu::Popup(int X, int Y) {
  if (OnPopup) OnPopup(this);
  win::HMENU menu = BuildMenu(FItems, true);
  win::UINT align = Alignment == paRight ? win::TPM_RIGHTALIGN : Alignment == paCenter ? win::TPM_CENTERALIGN : 0;
  win::HWND owner = Application->Handle();
  win::UINT command = win::UINT(win::TrackPopupMenu(menu, align | win::TPM_RETURNCMD | win::TPM_RIGHTBUTTON, X, Y,
                                                    0, owner, nullptr));
  TMenuItem* chosen = FindItem(command);
  win::DestroyMenu(menu);
  // Click comes last, when the native menu is already gone, because the handler can run for long.
  if (chosen) chosen->Click();
}

}  // namespace vcl
