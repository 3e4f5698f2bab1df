/*
 * Turns the combo box into an in-place editor without a border, whose changes are passed on to
 * InplaceChange and whose button drawing and drop-down position come from its own overrides.
 */
#include "xp_inplace_combo.h"

#include "win/gdi.h"
#include "win/user32.h"

using namespace vcl;

namespace ctl {

TXPDXCustomComboBox::TXPDXCustomComboBox(TComponent* AOwner) : TXPCustomComboBox(AOwner), TXPInplaceEditor(this) {
  SetBorderStyle(bsNone);
  UpdateMetrics();  // the base measured in its own look
  AutoCompleteDelay = 500;
}

void TXPDXCustomComboBox::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  RecreateWnd();
  if (HandleAllocated()) UpdateButtonVisible();
}

void TXPDXCustomComboBox::Loaded() {
  TXPCustomComboBox::Loaded();
  // Property values read from a form may already have run Change and so InplaceChange, so the flag
  // is cleared once the base has finished loading.
  SetInplaceModified(false);
}

TPoint TXPDXCustomComboBox::DropDownOrigin() {
  TPoint p = ClientToScreen(Point(0, Height()));
  p.y -= win::GetSystemMetrics(win::SM_CYEDGE) + 1;
  return p;
}

// Both buttons: a face-coloured column at the left, a raised (sunken while pressed) edge, and a
// filled down-pointing triangle.
void TXPDXCustomComboBox::PaintButton(TXPEditButton* Btn) {
  TCanvas* c = Btn->Canvas();
  win::HDC dc = c->Handle();
  TRect r = Btn->ClientRect();
  win::HBRUSH face = win::GetSysColorBrush(win::COLOR_BTNFACE);
  win::RECT col{r.left, r.top, r.left + 1, r.bottom};
  win::FillRect(dc, &col, face);
  win::RECT e{r.left + 1, r.top, r.right, r.bottom};
  bool pressed = Btn->State() == vcl::bsDown;
  win::DrawEdge(dc, &e, pressed ? win::BDR_SUNKENOUTER : win::BDR_RAISEDINNER,
                win::BF_RECT | win::BF_MIDDLE | win::BF_ADJUST);
  if (pressed) win::OffsetRect(&e, 1, 1);
  int a = (e.right - e.left) / 2;
  // An odd width puts the tip on a centre pixel. A button of 17 by 20 has 14 pixels inside its
  // edge: a is 7 and the corners are (5,8), (11,8) and (8,11).
  if (a % 2 == 0) a += 1;
  int x = (e.left + e.right - a) / 2;
  int y = (e.top + e.bottom - a / 2) / 2;
  if ((e.bottom - e.top) % 2 != 0) y -= 1;
  win::POINT tri[3] = {{x, y}, {x + a - 1, y}, {x + a / 2, y + a / 2}};
  win::COLORREF text = win::GetSysColor(win::COLOR_BTNTEXT);
  win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, text);
  win::HBRUSH brush = win::CreateSolidBrush(text);
  win::HGDIOBJ oldPen = win::SelectObject(dc, pen);
  win::HGDIOBJ oldBrush = win::SelectObject(dc, brush);
  win::Polygon(dc, tri, 3);
  // The old objects go back first, since GDI does not delete a pen or brush that is still selected
  // in a DC.
  win::SelectObject(dc, oldPen);
  win::SelectObject(dc, oldBrush);
  win::DeleteObject(pen);
  win::DeleteObject(brush);
}

}  // namespace ctl
