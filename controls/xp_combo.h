// The library's combo box: a button edit whose drop button opens a list box floating over the
// form; auto-complete while typing, a widened drop-down, a second button. While the list is open a
// thread mouse hook closes it on a click outside, an application hook on deactivation, and the
// combo's window procedure is replaced so that its keys reach the list.
#pragma once
#include <cstdint>
#include <string>

#include "xp_edits2.h"
#include "xp_lists.h"

namespace ctl {

enum TXPComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed };

class TXPCustomComboBox;

// The drop-down list: a list box whose window floats on the desktop, topmost, never activated.
class TXPPopupListBox : public TCustomXPListBox {
  VCL_CLASS(TXPPopupListBox, TCustomXPListBox)
 public:
  explicit TXPPopupListBox(vcl::TComponent* AOwner);
  ~TXPPopupListBox() override;

  TXPCustomComboBox* Combo() const;
  // Shows the list with its top-left at the screen point (kept on the monitor) and installs the
  // hooks; any other open list is closed first.
  void ShowComboPopup(int X, int Y);
  // Removes the hooks, hides the list and closes the combo; accepted: the combo takes the list's
  // current item, otherwise the list goes back to the combo's text.
  void ClosePopup(bool Accepted);
  // The focus stays with the combo while the list is clicked.
  bool CanFocus() override { return false; }
  bool ProcReplaced() const { return FProcReplaced; }

 protected:
  friend class TXPCustomComboBox;
  void CreateParams(vcl::TCreateParams& Params) override;
  void CreateHandle() override;
  void DestroyWnd() override;
  void KeyDown(win::WORD& Key, vcl::TShiftState Shift) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void Click() override;
  void FirstItemAdded() override;

  void CMFontChangedPopup(vcl::TMessage& Message);
  void CMWantSpecialKey(vcl::TMessage& Message);
  void WMLButtonDownPopup(vcl::TMessage& Message);
  void WMMouseMovePopup(vcl::TMessage& Message);
  void WMSysKeyDown(vcl::TMessage& Message);
  void WMChar(vcl::TMessage& Message);

 private:
  void PopupOwnerWndProc(vcl::TMessage& Message);
  void RestoreComboProc();
  win::WNDPROC FPrevComboProc = nullptr;
  vcl::TObjectInstance FOwnerProc = nullptr;
  bool FProcReplaced = false;
  bool FClosing = false;
  int FAppHook = 0;
  bool FSavedShowHint = false;
  bool FSavedParentShowHint = true;
  bool FHintsOff = false;

  static bool registered_;
};

class TXPCustomComboBox : public TXPCustomButtonEdit {
  VCL_CLASS(TXPCustomComboBox, TXPCustomButtonEdit)
 public:
  explicit TXPCustomComboBox(vcl::TComponent* AOwner);
  ~TXPCustomComboBox() override;

  TXPComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TXPComboBoxStyle Value);
  vcl::TStrings* Items() { return FPopup->Items(); }
  void SetItems(vcl::TStrings* Value) { FPopup->Items()->Assign(Value); }
  int ItemIndex() const { return FPopup->ItemIndex(); }
  void SetItemIndex(int Index);
  int ItemHeight() const { return FPopup->ItemHeight(); }
  void SetItemHeight(int Value) { FPopup->SetItemHeight(Value); }
  bool Sorted() const { return FPopup->Sorted(); }
  void SetSorted(bool Value) { FPopup->SetSorted(Value); }
  bool AlphaNumericSorting() const { return FPopup->AlphaNumericSorting(); }
  void SetAlphaNumericSorting(bool Value) { FPopup->SetAlphaNumericSorting(Value); }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  int DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int Value) { FDropDownCount = Value <= 0 ? 1 : Value; }
  bool AutoDropWidth = true;
  bool AutoDropDown = false;
  bool AutoComplete = true;
  unsigned AutoCompleteDelay = 500;
  bool ShowButton2() const { return FShowButton2; }
  void SetShowButton2(bool Value);
  TXPEditButton* Button2() const { return FButton2; }
  TXPPopupListBox* PopupList() const { return FPopup; }
  bool DroppedDown() const { return FDroppedDown; }
  void SetDroppedDown(bool Open);
  const std::u16string& SearchText() const { return FSearchText; }

  vcl::TNotifyEvent OnDropDown;
  vcl::TNotifyEvent OnCloseUp;
  vcl::TNotifyEvent OnSelect;
  vcl::TNotifyEvent OnButton2Click;
  void SetOnDrawItem(vcl::TDrawItemEvent Value) { FPopup->OnDrawItem = std::move(Value); }

  // Completes the text from the items (see the definition); true when an item matched.
  bool AutoCompleteText(const std::u16string& Text);
  virtual int GetItemWidth(int Index);

  void SetText(const std::string& Value) override;
  void Clear() override;
  void PasteFromClipboard() override;
  void SelectAll() override;
  void MoveCaret(int Position) override;
  void CreateEditCaret() override;
  void DestroyEditCaret() override;
  void SetHotUnderline(bool Value) override;
  void GetButtonRect(vcl::TRect& R) override;
  void GetTextRect(vcl::TRect& R) override;
  void UpdateCursor() override;
  int GetAutoWidth() override;
  void PaintButton(TXPEditButton* Btn) override;
  void PaintButtonGlyph(TXPEditButton* Btn, const vcl::TRect& R) override;
  void ButtonClick() override;
  void PressButton() override;
  vcl::TBitmap* GetButtonGlyph(TXPEditButton* Btn) override;
  void UpdateButtonVisible() override;
  void Invalidate() override;
  vcl::TPopupMenu* GetPopupMenu() override;
  void Click() override;
  void DblClick() override;
  // A dialog answer: an item is chosen as a user would (the drop button, Home, Down to it,
  // Enter); another text is typed into a drop-down combo.
  void AnswerInput(const std::string& Value) override;
  void WndProc(vcl::TMessage& Message) override;

 protected:
  friend class TXPPopupListBox;
  friend win::LRESULT ComboPopupMouseHook(int Code, win::WPARAM WParam, win::LPARAM LParam);
  virtual void DefaultButton2Click() {}
  virtual TXPPopupListBox* MakePopupList() { return new TXPPopupListBox(this); }
  virtual void DropDown();
  virtual void CloseUp();
  virtual void Select();
  // Added to the list's width; whether the combo's hints are off while the list is open; the
  // screen point of the list's top-left corner.
  virtual int DropWidthExtra() const { return 0; }
  virtual bool HidesHintsWhileOpen() const { return true; }
  virtual vcl::TPoint DropDownOrigin();

  void DrawTextLine(const vcl::TRect& R, vcl::TColor Back, vcl::TColor Frame, vcl::TColor SelText,
                    vcl::TColor SelBack, vcl::TColor Text) override;
  void CreateHandle() override;
  void KeyDown(win::WORD& Key, vcl::TShiftState Shift) override;
  void KeyPress(char& Key) override;

  void WMSetTextCombo(vcl::TMessage& Message);
  void WMSetFocusCombo(vcl::TMessage& Message);
  void WMKillFocusCombo(vcl::TMessage& Message);
  void WMMouseWheel(vcl::TMessage& Message);
  void CMEnabledChangedCombo(vcl::TMessage& Message);
  void CMMouseEnterCombo(vcl::TMessage& Message);
  void CMMouseLeaveCombo(vcl::TMessage& Message);
  void CMWantSpecialKeyCombo(vcl::TMessage& Message);

  void Button2Click(vcl::TObject* Sender);
  bool ListStyle() const { return FStyle != csDropDown; }
  void ListChangedText();

  TXPComboBoxStyle FStyle = csDropDown;
  TXPPopupListBox* FPopup = nullptr;
  TXPEditButton* FButton2 = nullptr;
  bool FShowButton2 = false;
  bool FCaseSensitive = true;
  int FDropDownCount = 8;
  bool FDroppedDown = false;
  bool FCloseClickOnCombo = false;
  bool FSuppressDrop = false;
  std::u16string FSearchText;
  win::DWORD FLastKeyTick = 0;
  int FSetTextGuard = 0;

 private:
  static bool registered_;
};

// The published combo box (registered for form descriptions).
class TXPComboBox : public TXPCustomComboBox {
  VCL_CLASS(TXPComboBox, TXPCustomComboBox)
 public:
  using TXPCustomComboBox::TXPCustomComboBox;

 private:
  static bool registered_;
};

// The open list of the process (nullptr when none) and the mouse hook it installed.
TXPPopupListBox* OpenComboPopup();
win::HHOOK ComboPopupHookHandle();
win::LRESULT ComboPopupMouseHook(int Code, win::WPARAM WParam, win::LPARAM LParam);

}  // namespace ctl
