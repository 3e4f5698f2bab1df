// The library's single-line edit: wide text with caret, selection, scrolling, clipboard, undo,
// input method and numeric modes, drawn in the three looks; the button edit built on it; the
// shared context menu, the button glyphs and the repaint hook of transparent edits.
#pragma once
#include <string>
#include <vector>

#include "vcl/buttons.h"
#include "vcl/menus.h"
#include "vcl/stdctrls.h"
#include "xp_controls.h"
#include "xp_types.h"
#include "xp_utils.h"

namespace ctl {

enum TBorderStyle : uint8_t { bsNone = 0, bsSingle = 1 };

class TCustomXPEdit : public TXPCustomControl {
  VCL_CLASS(TCustomXPEdit, TXPCustomControl)
 public:
  explicit TCustomXPEdit(vcl::TComponent* AOwner);
  ~TCustomXPEdit() override;

  // Text: the 8-bit form converts to and from the ANSI code page.
  std::string GetText() override;
  void SetText(const std::string& Value) override;
  std::u16string GetWideText();
  void SetWideText(const std::u16string& Value);
  const std::u16string& DisplayText() const { return FDisplayText; }

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  char16_t PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char16_t Value);
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value) { FMaxLength = Value; }
  vcl::TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(vcl::TEditCharCase Value);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool Value);
  bool Transparent() const { return FTransparent; }
  bool AutoSelect = true;
  bool OEMConvert = false;
  bool Modified = false;
  vcl::TNotifyEvent OnChange;

  TNumberTypeEx NumberType() const { return FNumberType; }
  void SetNumberType(TNumberTypeEx Value);
  TRadix NumberRadix() const { return FNumberRadix; }
  void SetNumberRadix(TRadix Value);
  TPrecision NumberPrecision() const { return FNumberPrecision; }
  void SetNumberPrecision(TPrecision Value);
  long double GetNumberValue();
  void SetNumberValue(double Value);

  int SelStart() const { return std::min(FSelAnchor, FSelEnd); }
  int SelLength() const { return std::abs(FSelEnd - FSelAnchor); }
  std::u16string SelText() const;
  void SetSelStart(int Value);
  void SetSelLength(int Value);
  int CaretPos() const { return FCaretPos; }
  int ScrollOffset() const { return FScrollOffset; }
  int VisibleCount() const { return FVisibleCount; }
  int TextHeight() const { return FTextHeight; }
  int BorderWidth() const { return FBorderWidth; }
  int Margin() const { return FMargin; }
  bool Hot() const { return FHot; }

  // Editing, as the keys and the menu do it.
  void DeleteSelection();
  void DeleteForward(int Count);
  void DeleteBackward(int Count);
  void CopyToClipboard();
  void CutToClipboard();
  void PasteClipboardText();
  void Undo();
  bool CanUndo() const { return FUndoAvailable && !FReadOnly; }
  void ClearUndo();

  // The virtual operations, in their slots.
  virtual void SetTransparent(bool Value);
  virtual void MoveCaret(int Position);
  virtual void CreateEditCaret();
  virtual void DestroyEditCaret();
  virtual void SetHotUnderline(bool Value);
  virtual void GetButtonRect(vcl::TRect& R);
  virtual void InsertText(const std::u16string& Text);
  virtual void EndMouseSelect();
  virtual void GetTextRect(vcl::TRect& R);
  virtual void DrawTextLine(const vcl::TRect& R, vcl::TColor Back, vcl::TColor Frame, vcl::TColor SelText,
                            vcl::TColor SelBack, vcl::TColor Text);
  virtual int GetThemeState();
  virtual void UpdateCursor();
  virtual int GetTextHeight();
  virtual void NumberTypeChanged() {}
  virtual void Clear();
  virtual void PasteFromClipboard();
  virtual void SelectAll();
  virtual int GetAutoWidth();
  // The look this edit paints and measures in (the current look mode).
  virtual TXPLookMode LookMode() { return GetXPLookMode(); }

  bool GetModified() override;
  void StoreModified() override;
  void Invalidate() override;
  vcl::TPopupMenu* GetPopupMenu() override;

  void SetCaretPosition(int Position);
  void SetScrollOffset(int Index);
  void ScrollToCaret();
  void UpdateCaretPos();
  int CharIndexAt(vcl::TPoint P);
  bool PtInTextRect(int X, int Y);
  // The width of Count characters of the display text from Start.
  int TextExtent(int Start, int Count);

  // While above 0 Change does nothing (the combo box brackets its own updates).
  int UpdateCount = 0;
  // While above 0 typed characters are not handled (the combo box's auto-complete).
  int KeyPressLock = 0;

 protected:
  virtual void Change();
  void StoreText(const std::u16string& Value);
  void UpdateDisplayText();
  void UpdateMetrics();
  int GetClassicBorderExtra();
  void DrawRun(int Start, int Stop, bool TransparentRun, vcl::TColor Back, vcl::TColor Text);
  void RepaintParentUnder();
  void SelectWordAt(int P);
  int PrevWordStart();
  int NextWordStart();
  void HandleChar(char& Key);
  void ApplyCharCase(std::u16string& S);
  // The character widths of DisplayText from Start, measured in chunks of 32.
  std::vector<int> CharWidths(int Start, int Count);
  int AvailableWidth(bool Partial);
  int VisibleCountFrom(int Start, bool Partial);
  int FirstVisibleForCaret(int P);
  // Deletes Count characters at the caret (the edit's own change).
  void DeleteAtCaret(int Count);
  // Keeps caret and selection inside the text after it shrank.
  void ClampPositions();

  void Loaded() override;
  void CreateParams(vcl::TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  void KeyDown(win::WORD& Key, vcl::TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void DblClick() override;

  void WMSetFocus(vcl::TMessage& Message);
  void WMKillFocus(vcl::TMessage& Message);
  void WMCancelMode(vcl::TMessage& Message);
  void WMGetDlgCode(vcl::TMessage& Message);
  void WMSetCursor(vcl::TMessage& Message);
  void WMSize(vcl::TMessage& Message);
  void WMGetText(vcl::TMessage& Message);
  void WMGetTextLength(vcl::TMessage& Message);
  void WMSetText(vcl::TMessage& Message);
  void WMImeNotify(vcl::TMessage& Message);
  void WMImeComposition(vcl::TMessage& Message);
  void WMEraseBkgnd(vcl::TMessage& Message);
  void CMEnter(vcl::TMessage& Message);
  void CMEnabledChanged(vcl::TMessage& Message);
  void CMFontChanged(vcl::TMessage& Message);
  void CMCtl3DChanged(vcl::TMessage& Message);
  void CMTextChanged(vcl::TMessage& Message);
  void CMMouseEnter(vcl::TMessage& Message);
  void CMMouseLeave(vcl::TMessage& Message);

  bool FAutoSize = true;
  int FCaretPos = 0;
  int FVisibleCount = 0;
  int FFullVisibleCount = 0;
  int FScrollOffset = 0;
  int FTextHeight = 0;
  bool FMouseSelecting = false;
  int FSelAnchor = 0;
  int FSelEnd = 0;
  bool FReadOnly = false;
  char16_t FPasswordChar = 0;
  std::u16string FDisplayText;
  int FMaxLength = 0;
  bool FHideSelection = true;
  vcl::TEditCharCase FCharCase = vcl::ecNormal;
  std::u16string FWideText;
  bool FUndoAvailable = false;
  bool FTransparent = false;
  bool FHotTrack = false;
  int FImeResultBytes = 0;
  std::u16string FImeResultText;
  bool FImeLeadPending = false;
  int FBorderWidth = 0;
  int FMargin = 0;
  std::u16string FStoredText;
  TBorderStyle FBorderStyle = bsSingle;
  bool FUndoArmed = true;
  TPrecision FNumberPrecision = 3;
  TRadix FNumberRadix = rdxDecimal;
  TNumberTypeEx FNumberType = ntNone;
  std::u16string FUndoText;
  bool FInternalChange = false;
  bool FHot = false;
  int FCurrentLeft = 0;  // left edge of the next run while a line is drawn

 private:
  static bool registered_;
};

class TXPEdit : public TCustomXPEdit {
  VCL_CLASS(TXPEdit, TCustomXPEdit)
 public:
  using TCustomXPEdit::TCustomXPEdit;
};

class TXPCustomButtonEdit;

// The small button inside a button edit's right edge; the edit paints it.
class TXPEditButton : public vcl::TSpeedButton {
  VCL_CLASS(TXPEditButton, vcl::TSpeedButton)
 public:
  explicit TXPEditButton(vcl::TComponent* AOwner);
  bool Hot() const { return FHot; }
  // 1 normal, 2 hot, 3 pressed, 4 disabled.
  int GetButtonState();
  // The press a user gives with the mouse (the speed button's click).
  void Click() override { vcl::TSpeedButton::Click(); }

 protected:
  void Paint() override;
  void WMLButtonDown(vcl::TMessage& Message);
  void CMEnabledChanged(vcl::TMessage& Message);
  void CMMouseEnter(vcl::TMessage& Message);
  void CMMouseLeave(vcl::TMessage& Message);
  bool FHot = false;

 private:
  static bool registered_;
};

// An edit with a push button inside its right edge; the concrete class supplies the glyph.
class TXPCustomButtonEdit : public TCustomXPEdit {
  VCL_CLASS(TXPCustomButtonEdit, TCustomXPEdit)
 public:
  explicit TXPCustomButtonEdit(vcl::TComponent* AOwner);

  vcl::TNotifyEvent OnButtonClick;
  bool ShowButton() const { return FShowButton; }
  void SetShowButton(bool Value);
  TXPEditButton* Button() const { return FButton; }

  virtual void PaintButton(TXPEditButton* Btn);
  virtual void PaintButtonGlyph(TXPEditButton* Btn, const vcl::TRect& R);
  virtual bool ButtonVisible(TXPEditButton* Btn, bool Show);
  virtual void ButtonClick() {}
  virtual void PressButton();
  virtual vcl::TBitmap* GetButtonGlyph(TXPEditButton* Btn) = 0;
  virtual void UpdateButtonVisible();

  void GetButtonRect(vcl::TRect& R) override;
  void GetTextRect(vcl::TRect& R) override;
  int GetAutoWidth() override;
  void SetTransparent(bool Value) override;

 protected:
  void EditButtonClick(vcl::TObject* Sender);
  void AdjustClientRect(vcl::TRect& R) override;
  void Paint() override;
  void KeyDown(win::WORD& Key, vcl::TShiftState Shift) override;
  void CMWantSpecialKey(vcl::TMessage& Message);
  void CMEnabledChanged(vcl::TMessage& Message);
  void CMMouseEnter(vcl::TMessage& Message);
  void CMMouseLeave(vcl::TMessage& Message);
  bool FShowButton = true;
  TXPEditButton* FButton = nullptr;

 private:
  static bool registered_;
};

// The drop-down arrow ("XPCOMBO" in looks 1 and 2, "STDCOMBO" in look 0) and the three dots
// ("XPELLIPSIS"), for the concrete classes' GetButtonGlyph.
vcl::TBitmap* GetDropDownGlyph();
vcl::TBitmap* GetEllipsisGlyph();
// Replaces every run of pixels that differs from its surroundings, row by row, by a gradient
// between the pixels left and right of it (wipes the theme's arrow off a button face).
void EraseThemeArrow(vcl::TCanvas* Canvas, const vcl::TRect& R);
bool SimilarColors(vcl::TColor A, vcl::TColor B);

// Registers the edits, spin buttons, page controls and tab sheets for form descriptions.
void RegisterXPInputClasses();

// Whether Shift is held now (the keyboard's asynchronous state).
bool XPEditShiftPressed();

// The shared resources of the edits: the context menu, the glyph bitmaps, the list of transparent
// edits; made by the first edit, freed at unload.
void InitXPEditResources();
// The glyph bitmaps of the shared set (made on the first call).
void LoadXPEditGlyphs();
extern vcl::TPopupMenu* EditPopupMenu;
extern std::vector<TCustomXPEdit*>* TransparentEditList;
extern win::HHOOK TransparentEditHook;
void RegisterTransparentEdit(TCustomXPEdit* Edit);
void UnregisterTransparentEdit(TCustomXPEdit* Edit);
win::LRESULT TransparentEditHookProc(int Code, win::WPARAM WParam, win::LPARAM LParam);
bool OverlapsTransparentEdit(TCustomXPEdit* Edit, const win::CWPSTRUCT& Msg);
void InvalidateUnder(TCustomXPEdit* Edit, vcl::TWinControl* Control, const vcl::TRect& ScreenRect);

}  // namespace ctl
