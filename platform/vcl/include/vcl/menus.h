// Menus unit of the class library: menu items and popup menus over the window manager's menus.
#pragma once
#include <string>
#include <vector>

#include "vcl/controls.h"

namespace vcl {

using TShortCut = uint16_t;

class TMenuItem : public TComponent {
  VCL_CLASS(TMenuItem, TComponent)
 public:
  explicit TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}
  ~TMenuItem() override;

  std::string Caption;  // "-" is a separator
  bool Enabled = true;
  bool Checked = false;
  bool Visible = true;
  bool Default = false;
  TShortCut ShortCut = 0;
  std::string Hint;
  TNotifyEvent OnClick;

  int Count() const { return int(FItems.size()); }
  TMenuItem* Items(int Index) const { return FItems.at(size_t(Index)); }
  TMenuItem* Parent() const { return FParent; }
  // The item belongs to this item afterwards (freed with it).
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  void Delete(int Index);
  void Remove(TMenuItem* Item);
  void Clear();
  int IndexOf(TMenuItem* Item) const;
  bool IsLine() const { return Caption == "-"; }
  // The command id the item has in a shown menu.
  win::UINT Command() const { return FCommand; }
  virtual void Click();

 private:
  friend class TMenu;
  std::vector<TMenuItem*> FItems;
  TMenuItem* FParent = nullptr;
  win::UINT FCommand = 0;
};

class TMenu : public TComponent {
  VCL_CLASS(TMenu, TComponent)
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  TMenuItem* Items() const { return FItems; }
  // The item with the command id, at any depth; nullptr when none.
  TMenuItem* FindItem(win::UINT Command) const;

 protected:
  // A window manager menu of the items (submenus for items with items).
  win::HMENU BuildMenu(TMenuItem* Parent, bool Popup);
  TMenuItem* FItems;
};

enum TPopupAlignment { paLeft, paRight, paCenter };

// Popup shows the menu at a screen point and runs the chosen item's Click. With no person at the
// display the window manager's menu answer chooses (win::SetPopupMenuAnswerText).
class TPopupMenu : public TMenu {
  VCL_CLASS(TPopupMenu, TMenu)
 public:
  using TMenu::TMenu;
  virtual void Popup(int X, int Y);
  TComponent* PopupComponent = nullptr;
  TPopupAlignment Alignment = paLeft;
  bool AutoPopup = true;
  TNotifyEvent OnPopup;
};

}  // namespace vcl
