/*
 * Draws or measures cell text for a host, and links an edit control's changes to that host.
 * DrawCell turns the view data into flags for XPInplaceDrawText and hands measurements back in the
 * same structure. Values come in through SetInplaceText, which holds the edit's update count up so
 * that InplaceChange stays silent; the user's typing passes through InplaceChange to both change
 * events. The two edit classes at the end join this to real controls.
 */
#include "xp_inplace.h"

#include <algorithm>

#include "win/gdi.h"
#include "win/user32.h"

using namespace vcl;

namespace ctl {

int XPInplaceDrawText(win::HDC DC, const std::u16string& Text, const TRect& R, unsigned Flags, int& Lines) {
  unsigned dt = 0;
  if (Flags & IPT_CENTER) dt |= win::DT_CENTER;
  if (Flags & IPT_RIGHT) dt |= win::DT_RIGHT;
  bool multi = (Flags & (IPT_MULTILINE | IPT_WORDBREAK)) != 0;
  if (multi) {
    if (Flags & IPT_WORDBREAK) dt |= win::DT_WORDBREAK;
  } else {
    dt |= win::DT_SINGLELINE;
    // DrawText honours vertical centring and bottom alignment only for a single line, so
    // multi-line text stays at the top.
    if (Flags & IPT_VCENTER) dt |= win::DT_VCENTER;
    if (Flags & IPT_BOTTOM) dt |= win::DT_BOTTOM;
  }
  if (Flags & IPT_NOPREFIX) dt |= win::DT_NOPREFIX;
  if (Flags & IPT_END_ELLIPSIS) dt |= win::DT_END_ELLIPSIS;
  win::RECT r{R.left, R.top, R.right, R.bottom};
  // Measuring overwrites the rectangle it is given, so it works on a copy and the drawing below
  // keeps the full cell.
  win::RECT calc = r;
  int h = win::DrawTextW(DC, reinterpret_cast<const win::WCHAR*>(Text.c_str()), int(Text.size()), &calc,
                         dt | win::DT_CALCRECT);
  win::TEXTMETRICA tm{};
  win::GetTextMetricsA(DC, &tm);
  // Rounded up: a height of 30 with a font of 13 counts as 3 lines. Empty text has 0 lines.
  Lines = Text.empty() ? 0 : (tm.tmHeight > 0 ? std::max(1, int((h + tm.tmHeight - 1) / tm.tmHeight)) : 1);
  if (!(Flags & IPT_CALCONLY))
    win::DrawTextW(DC, reinterpret_cast<const win::WCHAR*>(Text.c_str()), int(Text.size()), &r, dt);
  return h;
}

bool TXPInplaceEditor::DrawCell(win::HDC DC, const TRect& Cell, bool FromPaint, TXPCellViewData& View,
                                const std::u16string& Value) {
  // The host paints this cell itself, and false tells the caller that nothing was drawn.
  if (FromPaint && View.HostDrawsCell) return false;
  if (View.TextLength < 0) View.TextLength = int(Value.size());
  TRect r = Cell;
  if (View.Inset) {
    win::InflateRect(&r, -2, -2);
  } else {
    win::InflateRect(&r, -1, -1);
    r.left += View.LeftIndent;
    r.top += View.TopIndent;
    r.right -= View.RightIndent;
    if (View.Alignment == taRightJustify) r.right -= 1;
  }
  static const unsigned kVert[] = {0, IPT_VCENTER, IPT_BOTTOM, IPT_WORDBREAK};
  unsigned flags = View.Alignment == taRightJustify ? IPT_RIGHT : View.Alignment == taCenter ? IPT_CENTER : 0;
  // The clamp keeps the table index valid for any value; 3 selects word wrap instead of a vertical
  // position.
  flags |= kVert[std::clamp(View.VertAlignment, 0, 3)];
  if (View.MultiLine) flags |= IPT_MULTILINE;
  if (View.EndEllipsis) flags |= IPT_END_ELLIPSIS;
  if (View.NoPrefix) flags |= IPT_NOPREFIX;
  if (View.Measuring) flags |= IPT_CALCONLY;

  win::HGDIOBJ oldFont = View.Font ? win::SelectObject(DC, View.Font->Handle()) : nullptr;
  if (!View.Measuring) {
    win::HBRUSH b = win::CreateSolidBrush(ColorToRGB(View.BrushColor));
    win::RECT c{Cell.left, Cell.top, Cell.right, Cell.bottom};
    // Fills the whole cell, not the indented text area, so no old pixels stay in the margins.
    win::FillRect(DC, &c, b);
    win::DeleteObject(b);
  }
  win::SetTextColor(DC, ColorToRGB(View.TextColor));
  win::SetBkColor(DC, ColorToRGB(View.BackColor));
  int oldMode = win::SetBkMode(DC, win::TRANSPARENT);
  int lines = 0;
  int h = XPInplaceDrawText(DC, Value, r, flags, lines);
  win::SetBkMode(DC, oldMode);
  if (oldFont) win::SelectObject(DC, oldFont);
  if (View.Measuring) {
    View.TextHeight = View.Inset ? h - 2 : h - View.TopIndent - 2;
    // Empty text has no lines, so LineHeight then keeps its former value and no division by zero
    // occurs.
    if (lines != 0) View.LineHeight = h / lines;
  }
  return true;
}

void TXPInplaceEditor::InplaceChange() {
  if (FEdit->ComponentState().Contains(csLoading) || FEdit->UpdateCount > 0) return;
  // Set before the events, so both handlers already see the edit as modified.
  SetInplaceModified(true);
  if (FEdit->OnChange) FEdit->OnChange(FEdit);
  if (OnInplaceChange) OnInplaceChange(FEdit);
}

void TXPInplaceEditor::SetInplaceText(const std::u16string& Value) {
  // the host's value is no change of the user's
  FEdit->UpdateCount++;
  try {
    FEdit->SetWideText(Value);
  } catch (...) {
    // Without this a failed assignment would leave the count raised and silence later change
    // events.
    FEdit->UpdateCount--;
    throw;
  }
  FEdit->UpdateCount--;
  FEdit->StoreModified();  // "modified" compares with the handed value
}

// ---- TCustomXPDXEdit ----

TCustomXPDXEdit::TCustomXPDXEdit(TComponent* AOwner) : TCustomXPEdit(AOwner), TXPInplaceEditor(this) {
  SetBorderStyle(bsNone);
  UpdateMetrics();  // the base measured in its own look
}

void TCustomXPDXEdit::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  RecreateWnd();
}


void TCustomXPDXEdit::Loaded() {
  TCustomXPEdit::Loaded();
  // Text set while the form was loading does not count as a change by the user.
  SetInplaceModified(false);
}

// ---- TXPDXCustomButtonEdit ----

TXPDXCustomButtonEdit::TXPDXCustomButtonEdit(TComponent* AOwner) : TXPCustomButtonEdit(AOwner), TXPInplaceEditor(this) {
  SetBorderStyle(bsNone);
  // During the base constructor virtual calls do not reach this class's LookMode, so the metrics
  // are taken again here in the classic look.
  UpdateMetrics();
}

void TXPDXCustomButtonEdit::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  RecreateWnd();
  // The window has just been made anew, so the button's visibility is settled again, provided
  // there is a handle.
  if (HandleAllocated()) UpdateButtonVisible();
}

void TXPDXCustomButtonEdit::PressButton() {
  if (FButton) FButton->Click();
}


void TXPDXCustomButtonEdit::Loaded() {
  TXPCustomButtonEdit::Loaded();
  SetInplaceModified(false);
}

}  // namespace ctl
