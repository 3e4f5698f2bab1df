// Standard controls of the class library: labels, buttons, check boxes and single-line edits,
// painted by the library in the classic look.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <string>

#include "vcl/controls.h"
#include "vcl/forms.h"

namespace vcl {

enum TOwnerDrawStateItem {
  odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight, odInactive, odNoAccel,
  odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit
};
using TOwnerDrawState = TSet<TOwnerDrawStateItem>;
using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;

// The character after a single "&" of the caption, or 0.
char GetHotkey(const std::string& Caption);
// True when Key (any case) is the caption's hot key.
bool IsAccel(win::WORD Key, const std::string& Caption);

class TCustomLabel : public TGraphicControl {
  VCL_CLASS(TCustomLabel, TGraphicControl)
 public:
  explicit TCustomLabel(TComponent* AOwner);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TAlignment Alignment = taLeftJustify;
  TTextLayout Layout = tlTop;
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool ShowAccelChar = true;
  bool Transparent() const { return !ControlStyle.Contains(csOpaque); }
  void SetTransparent(bool Value);
  TWinControl* FocusControl = nullptr;
  void AdjustBounds();

 protected:
  void Paint() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CMTextChanged(TMessage& Message);
  void CMFontChangedLabel(TMessage& Message);
  void CMDialogChar(TMessage& Message);
  win::UINT TextFlags() const;
  bool FAutoSize = true;
  bool FWordWrap = false;
  std::string FFocusControlName;
  friend void RegisterStdProperties();
};

class TLabel : public TCustomLabel {
  VCL_CLASS(TLabel, TCustomLabel)
 public:
  using TCustomLabel::TCustomLabel;
};

class TButtonControl : public TWinControl {
  VCL_CLASS(TButtonControl, TWinControl)
 public:
  explicit TButtonControl(TComponent* AOwner);

 protected:
  void PaintWindow(win::HDC DC) override;
  virtual void PaintControl(TCanvas& Canvas) = 0;
  TControlCanvas FCanvas;
  bool FPressed = false;
};

class TButton : public TButtonControl {
  VCL_CLASS(TButton, TButtonControl)
 public:
  explicit TButton(TComponent* AOwner);
  void Click() override;
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  bool Cancel = false;
  TModalResult ModalResult = mrNone;
  // The button Enter presses now: the default one unless another button has the focus.
  bool Active() const { return FActive; }
  void AnswerInput(const std::string& Value) override;

 protected:
  void PaintControl(TCanvas& Canvas) override;
  void CMDialogKey(TMessage& Message);
  void CMDialogChar(TMessage& Message);
  void CMFocusChanged(TMessage& Message);
  void WMGetDlgCode(TMessage& Message);
  void WMLButtonDown(TMessage& Message);
  void WMLButtonUp(TMessage& Message);
  void WMMouseMove(TMessage& Message);
  void WMKeyDown(TMessage& Message);
  void WMKeyUp(TMessage& Message);
  void WMSetFocus(TMessage& Message);
  void WMKillFocus(TMessage& Message);
  bool FDefault = false;
  bool FActive = false;
  friend void RegisterStdProperties();
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCustomCheckBox : public TButtonControl {
  VCL_CLASS(TCustomCheckBox, TButtonControl)
 public:
  explicit TCustomCheckBox(TComponent* AOwner);
  bool Checked() const { return FState == cbChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState Value);
  bool AllowGrayed = false;
  TAlignment Alignment = taRightJustify;
  // Unchecked -> checked -> grayed (with AllowGrayed) -> unchecked.
  virtual void Toggle();
  // "1", "true", "yes", "checked" tick the box; anything else clears it (a click when it differs).
  void AnswerInput(const std::string& Value) override;

 protected:
  void PaintControl(TCanvas& Canvas) override;
  void WMGetDlgCode(TMessage& Message);
  void WMLButtonDown(TMessage& Message);
  void WMLButtonUp(TMessage& Message);
  void WMKeyDown(TMessage& Message);
  void WMKeyUp(TMessage& Message);
  void CMDialogChar(TMessage& Message);
  void WMSetFocus(TMessage& Message);
  void WMKillFocus(TMessage& Message);
  TCheckBoxState FState = cbUnchecked;
  friend void RegisterStdProperties();
};

class TCheckBox : public TCustomCheckBox {
  VCL_CLASS(TCheckBox, TCustomCheckBox)
 public:
  using TCustomCheckBox::TCustomCheckBox;
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A single-line edit: typed text, caret, selection with Shift, clipboard keys.
class TCustomEdit : public TWinControl {
  VCL_CLASS(TCustomEdit, TWinControl)
 public:
  explicit TCustomEdit(TComponent* AOwner);
  int SelStart() const { return std::min(FAnchor, FCaret); }
  void SetSelStart(int Value);
  int SelLength() const { return std::abs(FCaret - FAnchor); }
  void SetSelLength(int Value);
  std::string SelText() const;
  void SetSelText(const std::string& Value);
  void SelectAll();
  void Clear() { SetText(""); }
  void ClearSelection() { SetSelText(""); }
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  int MaxLength = 0;
  bool ReadOnly = false;
  char PasswordChar = 0;
  bool AutoSelect = true;
  TEditCharCase CharCase = ecNormal;
  bool Modified = false;
  TNotifyEvent OnChange;
  void SetText(const std::string& Value) override;

 protected:
  void PaintWindow(win::HDC DC) override;
  virtual void Change();
  void DoEnter() override;
  // Replaces the selection with S (cut at MaxLength); the caret goes after it.
  void Insert(const std::string& S);
  int CharFromX(int X);
  void UpdateCaret();
  void WMGetDlgCode(TMessage& Message);
  void WMChar(TMessage& Message);
  void WMKeyDown(TMessage& Message);
  void WMLButtonDown(TMessage& Message);
  void WMSetFocus(TMessage& Message);
  void WMKillFocus(TMessage& Message);
  void CMTextChanged(TMessage& Message);
  TControlCanvas FCanvas;
  int FAnchor = 0;  // the fixed end of the selection
  int FCaret = 0;   // the moving end, where the caret is
  bool FMouseFocus = false;
  friend void RegisterStdProperties();
};

class TEdit : public TCustomEdit {
  VCL_CLASS(TEdit, TCustomEdit)
 public:
  using TCustomEdit::TCustomEdit;
};

}  // namespace vcl
