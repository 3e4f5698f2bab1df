// The library's owner-drawn list box: its own scroll bars, check boxes with three states, single,
// multiple and extended selection, columns, hot tracking, scrolling while the button is held
// outside, incremental search and natural sorting.
#pragma once
#include <cstdint>
#include <string>

#include "vcl/extctrls.h"
#include "vcl/stdctrls.h"
#include "xp_controls.h"
#include "xp_scrolls.h"

namespace ctl {

class TCustomXPListBox;
class TXPListBoxStrings;

// The state of one item: selection, check state and the caller's object.
class TXPListItem : public vcl::TPersistent {
  VCL_CLASS(TXPListItem, vcl::TPersistent)
 public:
  explicit TXPListItem(TXPListBoxStrings* Strings) : FStrings(Strings) {}
  // Frees StdObject; the strings clear it first, so the caller's objects are never freed.
  ~TXPListItem() override;
  vcl::TObject* StdObject = nullptr;
  bool Selected() const { return FSelected; }
  void SetSelected(bool Value);  // a change tells the strings (Changed)
  vcl::TCheckBoxState State = vcl::cbUnchecked;
  bool Checked() const { return State == vcl::cbChecked; }
  void SetChecked(bool Value) { State = Value ? vcl::cbChecked : vcl::cbUnchecked; }

 private:
  TXPListBoxStrings* FStrings;
  bool FSelected = false;
};

// The item list: every string owns a TXPListItem; changes are reported to the list box.
class TXPListBoxStrings : public vcl::TStringList {
  VCL_CLASS(TXPListBoxStrings, vcl::TStringList)
 public:
  explicit TXPListBoxStrings(TCustomXPListBox* ListBox);
  ~TXPListBoxStrings() override;

  int Add(const std::string& S) override { return AddObject(S, nullptr); }
  int AddObject(const std::string& S, vcl::TObject* AObject) override;
  void Clear() override;
  void Delete(int Index) override;
  void Exchange(int Index1, int Index2) override;
  // The item keeps its selection and check state on the way.
  void Move(int CurIndex, int NewIndex) override;

  // The item of an index (nullptr outside the list).
  TXPListItem* Item(int Index) const;
  bool Updating() const { return FUpdating; }
  // Natural order without case while the list sorts alphanumerically; else the list's own order.
  int CompareStrings(const std::string& S1, const std::string& S2) const override;

 protected:
  friend class TXPListItem;
  void Changed() override;
  vcl::TObject* GetObject(int Index) const override;
  void PutObject(int Index, vcl::TObject* AObject) override;
  void Put(int Index, const std::string& S) override;
  void InsertItem(int Index, const std::string& S, vcl::TObject* AObject) override;
  void SetUpdateState(bool Updating) override;

 private:
  void FreeItem(int Index);
  void AfterInsert(int Index, TXPListItem* current);
  TCustomXPListBox* FListBox;
  bool FUpdating = false;
  TXPListItem* FMovingItem = nullptr;  // inserted as it is by Move
};

enum TXPListBoxStyle { lbStandard, lbOwnerDrawFixed };
enum TXPScrollStyle { pssNone, pssHorizontal, pssVertical, pssBoth, pssAuto, pssAutoHorizontal, pssAutoVertical };

class TCustomXPListBox : public TXPCustomControl {
  VCL_CLASS(TCustomXPListBox, TXPCustomControl)
 public:
  explicit TCustomXPListBox(vcl::TComponent* AOwner);
  ~TCustomXPListBox() override;

  vcl::TStrings* Items() { return FItems; }
  TXPListBoxStrings* ItemList() { return FItems; }
  void SetItems(vcl::TStrings* Value);
  TXPListBoxStyle Style() const { return FStyle; }
  void SetStyle(TXPListBoxStyle Value);
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int Value);
  unsigned Columns() const { return FColumns; }
  void SetColumns(unsigned Value);
  TXPScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TXPScrollStyle Value);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  bool ExtendedSelect = true;
  bool UseCheckBoxes() const { return FUseCheckBoxes; }
  void SetUseCheckBoxes(bool Value);
  bool AllowGrayed = false;
  bool Sorted() const { return FItems->Sorted(); }
  void SetSorted(bool Value);
  bool AlphaNumericSorting() const { return FAlphaNumericSorting; }
  void SetAlphaNumericSorting(bool Value);
  bool AutoComplete = true;
  unsigned AutoCompleteDelay = 500;
  vcl::TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(vcl::TBorderStyle Value);
  vcl::TNotifyEvent OnClickCheck;
  vcl::TNotifyEvent OnSelectionChanged;
  vcl::TDrawItemEvent OnDrawItem;
  // Outer frame colour in looks 1 and 2.
  vcl::TColor FrameColor = 0xB99D7F;
  // Starts a drag when the mouse moves with the button held (only the selection happens here).
  bool DragAutomatic = false;

  int ItemIndex() const { return FItemIndex; }
  virtual void SetItemIndex(int Index);
  int TopIndex() const { return FTopIndex; }
  void SetTopIndex(int Index);
  int Count() const { return FItems->Count(); }
  // The item at a client point; see the notes at the definition for the two modes.
  int ItemAtPos(vcl::TPoint P, bool AutoScroll);
  bool IsOverScrollBars(vcl::TPoint P);
  void UpdateItemHeight();
  void UpdateScrollBars();
  int ActualItemHeight() const { return FActualItemHeight; }
  int VisibleRows() const { return FVisibleRows; }
  int RowsPerColumn() const { return FRowsPerColumn; }
  int HotIndex() const { return FHotIndex; }
  int HorzOffset() const { return FHorzOffset; }
  void SetHorzOffset(int X);
  const std::string& SearchText() const { return FSearchText; }
  TCustomXPScrollBar* VertScrollBar() { return FVertBar; }
  TCustomXPScrollBar* HorzScrollBar() { return FHorzBar; }
  vcl::TWinControl* BottomStrip() { return FStrip; }

  void Clear();
  void ClearSelection();
  bool IsSelected(int Index) const;
  void SetSelected(int Index, bool Value);
  bool IsChecked(int Index) const;
  void SetChecked(int Index, bool Value);
  vcl::TCheckBoxState GetState(int Index) const;
  void SetState(int Index, vcl::TCheckBoxState Value);
  void SelectOnlyCurrent();
  // The first item after ItemIndex (wrapping round to ItemIndex itself) whose leading characters
  // are the text, letters A to Z without case; with Shorten the text loses its last character
  // until an item matches. -1 when none does.
  int FindItemByPrefix(const std::string& Text, bool Shorten);
  // The item's text rectangle and its check-box cell, in client coordinates (empty outside).
  vcl::TRect ItemRect(int Index);
  vcl::TRect CheckRect(int Index);
  void InvalidateItem(int Index);

  virtual void ClickCheck();
  virtual void SelectionChanged();

 protected:
  friend class TXPListBoxStrings;
  virtual const vcl::TClass* GetScrollBarClass() { return TCustomXPScrollBar::StaticClass(); }
  virtual TCustomXPScrollBar* MakeScrollBar() { return new TCustomXPScrollBar(this); }
  virtual int GetCheckWidth();
  virtual bool PaintFrame();
  virtual void UpdateContentWidth();
  virtual void MeasureItemHeight(int& /*Height*/) {}
  virtual void PaintBackground();
  virtual void DrawCheckBox(int Index);
  virtual void DrawItem(int Index);
  virtual void DoDrawItem(int Index);
  virtual vcl::TRect GetContentRect() { return ClientRect(); }
  virtual win::SIZE GetCheckBoxPartSize(const vcl::TRect& R, int ThemeState);
  virtual int GetItemTextWidth(int Index);
  virtual int GetFontHeight();
  // The list gets its first current item through AddObject (the combo copies its text).
  virtual void FirstItemAdded() {}

  void CreateParams(vcl::TCreateParams& Params) override;
  void CreateHandle() override;
  void Paint() override;
  void KeyDown(win::WORD& Key, vcl::TShiftState Shift) override;
  void KeyPress(char& Key) override;

  void WMSize(vcl::TMessage& Message);
  void WMSetText(vcl::TMessage& Message);
  void WMGetText(vcl::TMessage& Message);
  void WMGetTextLength(vcl::TMessage& Message);
  void WMSetFocus(vcl::TMessage& Message);
  void WMKillFocus(vcl::TMessage& Message);
  void WMNCCalcSize(vcl::TMessage& Message);
  void WMNCPaint(vcl::TMessage& Message);
  void WMGetDlgCode(vcl::TMessage& Message);
  void WMLButtonDown(vcl::TMessage& Message);
  void WMMouseMove(vcl::TMessage& Message);
  void WMLButtonUp(vcl::TMessage& Message);
  void WMMouseWheel(vcl::TMessage& Message);
  void CMFontChanged(vcl::TMessage& Message);
  void CMEnabledChanged(vcl::TMessage& Message);
  void CMMouseLeave(vcl::TMessage& Message);

  void DrawItemAt(int Index);
  vcl::TPoint ItemOrigin(int Index);
  int ColumnWidth();
  int ColumnsNeeded();
  bool OnCheckBox(vcl::TPoint P);
  void MoveSelectionTo(int Index);
  void AutoScrollTick();
  void UpdateVisibleRows();
  void UpdateViewWidth();
  void UpdateViewHeight();
  void UpdateVertVisible();
  void UpdateHorzVisible();
  void UpdateVertScrollBar();
  void UpdateHorzScrollBar();
  void VertScrollChanged(vcl::TObject* Sender);
  void HorzScrollChanged(vcl::TObject* Sender);
  void SyncScrollPositions();
  // The layout after one item was inserted (the scroll bars, measuring only that item).
  void ItemInserted(int Index);
  void Resort(bool Sorted);
  void StringsReset();

  TXPListBoxStrings* FItems = nullptr;
  TXPListBoxStyle FStyle = lbStandard;
  int FItemHeight = 16;
  unsigned FColumns = 0;
  TXPScrollStyle FScrollBars = pssAuto;
  bool FMultiSelect = false;
  bool FUseCheckBoxes = false;
  bool FAlphaNumericSorting = true;
  vcl::TBorderStyle FBorderStyle = vcl::bsSingle;

  int FItemIndex = -1;
  int FTopIndex = 0;
  int FActualItemHeight = 16;
  int FVisibleRows = 1;
  int FRowsPerColumn = 0;
  int FViewWidth = 0;
  int FViewHeight = 0;
  int FContentWidth = 0;
  int FHorzOffset = 0;
  int FHotIndex = -1;
  int FMouseIndex = -1;
  int FPressedCheckIndex = -1;
  int FAnchorIndex = -1;
  int FLastIndex = -1;
  bool FSelectValue = true;
  int FChangeLock = 0;
  bool FMouseSelecting = false;
  bool FButtonHeld = false;
  std::string FSearchText;
  win::DWORD FLastKeyTick = 0;
  std::string FText;
  int FWheelRest = 0;

  TCustomXPScrollBar* FVertBar = nullptr;
  TCustomXPScrollBar* FHorzBar = nullptr;
  TXPCustomControl* FStrip = nullptr;
  vcl::TWinControl* FCorner = nullptr;
  vcl::TTimer* FAutoScrollTimer = nullptr;

 private:
  static bool registered_;
};

// The published list box (registered for form descriptions).
class TXPListBox : public TCustomXPListBox {
  VCL_CLASS(TXPListBox, TCustomXPListBox)
 public:
  using TCustomXPListBox::TCustomXPListBox;

 private:
  static bool registered_;
};

}  // namespace ctl
