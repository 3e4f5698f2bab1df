// In-place editors: the small editor base a grid-like host talks to (value, read-only state,
// change event, modified state, drawing of cells not being edited), and the library's wide-text
// edit and button edit on it.
#pragma once
#include <string>

#include "xp_edits2.h"

namespace ctl {

// How the host wants a cell drawn (and measured) that no editor is editing.
struct TXPCellViewData {
  vcl::TFont* Font = nullptr;
  vcl::TColor BrushColor = vcl::clWindow;
  vcl::TColor TextColor = vcl::clWindowText;
  vcl::TColor BackColor = vcl::clWindow;
  vcl::TAlignment Alignment = vcl::taLeftJustify;
  int VertAlignment = 0;        // 0 top, 1 centre, 2 bottom, 3 word-wrapped from the top
  bool HostDrawsCell = false;   // the host draws the cell itself while its editor is shown
  bool Inset = false;           // 2 pixels on every side, the indents unused
  int LeftIndent = 0, TopIndent = 0, RightIndent = 0;
  bool MultiLine = false;
  bool EndEllipsis = false;
  bool NoPrefix = true;
  bool Measuring = false;       // only measure: TextHeight and LineHeight are filled in
  int TextLength = -1;          // the value's length, filled in when -1
  int TextHeight = 0;
  int LineHeight = 0;
};

// Text flags of XPInplaceDrawText.
enum : unsigned {
  IPT_CENTER = 0x1, IPT_RIGHT = 0x2, IPT_VCENTER = 0x4, IPT_BOTTOM = 0x8, IPT_WORDBREAK = 0x10,
  IPT_MULTILINE = 0x400, IPT_NOPREFIX = 0x1000, IPT_CALCONLY = 0x4000, IPT_END_ELLIPSIS = 0x8000
};
// Draws (or with IPT_CALCONLY only measures) wide text in R; answers the text's height and the
// number of lines in Lines.
int XPInplaceDrawText(win::HDC DC, const std::u16string& Text, const vcl::TRect& R, unsigned Flags, int& Lines);

// What the host calls on an in-place editor; the editor is one of the library's edits.
class TXPInplaceEditor {
 public:
  explicit TXPInplaceEditor(TCustomXPEdit* Edit) : FEdit(Edit) {}
  virtual ~TXPInplaceEditor() = default;
  // The host's read-only state of the cell; the editor edits nothing while it is set.
  void SetInplaceReadOnly(bool Value) { FEdit->SetReadOnly(Value); }
  // The host's change event, raised after the editor's own OnChange.
  vcl::TNotifyEvent OnInplaceChange;
  void SetInplaceModified(bool Value) { FEdit->Modified = Value; }
  // True when the text differs from the value the host handed over.
  bool InplaceModified() { return FEdit->GetModified(); }
  std::u16string GetInplaceText() { return FEdit->GetWideText(); }
  // Hands the cell's value over: the editor shows it (no change event), and it is what
  // "modified" compares with.
  void SetInplaceText(const std::u16string& Value);
  bool PaintsItself() const { return true; }
  void InplaceSelectAll() { FEdit->SelectAll(); }
  // Draws the value of a cell not being edited; FromPaint: called by the editor's own paint.
  // False when nothing was drawn.
  virtual bool DrawCell(win::HDC DC, const vcl::TRect& Cell, bool FromPaint, TXPCellViewData& View,
                        const std::u16string& Value);

 protected:
  // The change notification: unless loading or updating, modified, the editor's OnChange, the
  // host's event.
  void InplaceChange();

 private:
  TCustomXPEdit* FEdit;
};

// The wide-text in-place edit: the library's edit with no frame of its own, always in the
// classic geometry, no numeric filter, not on the transparent edits' repaint hook.
class TCustomXPDXEdit : public TCustomXPEdit, public TXPInplaceEditor {
  VCL_CLASS(TCustomXPDXEdit, TCustomXPEdit)
 public:
  explicit TCustomXPDXEdit(vcl::TComponent* AOwner);

  TXPLookMode LookMode() override { return xlmClassic; }
  void SetTransparent(bool Value) override;

 protected:
  void Change() override { InplaceChange(); }
  void Loaded() override;
};

class TXPDXEdit : public TCustomXPDXEdit {
  VCL_CLASS(TXPDXEdit, TCustomXPDXEdit)
 public:
  using TCustomXPDXEdit::TCustomXPDXEdit;
};

// The in-place button edit: the button edit's button inside the in-place edit; three dots in
// every look, the classic push button.
class TXPDXCustomButtonEdit : public TXPCustomButtonEdit, public TXPInplaceEditor {
  VCL_CLASS(TXPDXCustomButtonEdit, TXPCustomButtonEdit)
 public:
  explicit TXPDXCustomButtonEdit(vcl::TComponent* AOwner);

  TXPLookMode LookMode() override { return xlmClassic; }
  void SetTransparent(bool Value) override;
  vcl::TBitmap* GetButtonGlyph(TXPEditButton*) override { return GetEllipsisGlyph(); }
  // Clicks the button also while it is not shown (Ctrl+Enter).
  void PressButton() override;

 protected:
  void Change() override { InplaceChange(); }
  void Loaded() override;
};

}  // namespace ctl
