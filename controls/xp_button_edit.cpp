// The button edit: an edit with a push button inside its right edge, drawn in the current look,
// and the shared glyph bitmaps of the edits' buttons.
#include <algorithm>
#include <memory>

#include "vcl/themes.h"
#include "xp_colors.h"
#include "xp_control_utils.h"
#include "xp_edits2.h"
#include "xp_glyphs.h"
#include "xp_graphics.h"
#include "xp_skin_cells.h"

namespace ctl {

using vcl::TColor;
using vcl::TMessage;
using vcl::TRect;

namespace {

// The combo box part number handed to the theme services in PaintButton.
constexpr int CP_DROPDOWNBUTTON = 1;

// One slot per shared bitmap. A slot stays null until LoadGlyph fills it, and it keeps ownership
// afterwards.
struct TGlyphs {
  std::unique_ptr<vcl::TBitmap> comboButton, combo, stdCombo, ellipsis, dir, fileName;
};
// The static is built on the first call, so a glyph can be asked for without depending on the
// initialization order of other source files.
TGlyphs& Glyphs() {
  static TGlyphs g;
  return g;
}

// Loads a bitmap on its first request and returns the cached one afterwards. The slot is filled
// only after loading has succeeded, so an exception leaves it null and the next call tries again.
// The returned pointer still belongs to the slot and must not be deleted.
vcl::TBitmap* LoadGlyph(std::unique_ptr<vcl::TBitmap>& slot, const char* name) {
  if (!slot) {
    EnsureXPGlyphs();
    auto b = std::make_unique<vcl::TBitmap>();
    b->LoadFromResourceName(XPLibraryModule(), name);
    slot = std::move(b);
  }
  return slot.get();
}

}  // namespace

void LoadXPEditGlyphs() {
  TGlyphs& g = Glyphs();
  LoadGlyph(g.combo, "XPCOMBO");
  LoadGlyph(g.stdCombo, "STDCOMBO");
  LoadGlyph(g.ellipsis, "XPELLIPSIS");
  LoadGlyph(g.dir, "XPDIR");
  LoadGlyph(g.fileName, "XPFILENAME");
}

// The choice follows the library-wide look, not the LookMode() of the edit that shows the glyph.
vcl::TBitmap* GetDropDownGlyph() {
  return GetXPLookMode() == xlmClassic ? LoadGlyph(Glyphs().stdCombo, "STDCOMBO") : LoadGlyph(Glyphs().combo, "XPCOMBO");
}
vcl::TBitmap* GetEllipsisGlyph() { return LoadGlyph(Glyphs().ellipsis, "XPELLIPSIS"); }

// ---- the button ----

bool TXPEditButton::registered_ = [] {
  using B = TXPEditButton;
  // The handlers are entered by the initializer of registered_, once for the class and not for
  // each button.
  XPRegisterMessage<B>(win::WM_LBUTTONDOWN, &B::WMLButtonDown);
  XPRegisterMessage<B>(vcl::CM_ENABLEDCHANGED, &B::CMEnabledChanged);
  XPRegisterMessage<B>(vcl::CM_MOUSEENTER, &B::CMMouseEnter);
  XPRegisterMessage<B>(vcl::CM_MOUSELEAVE, &B::CMMouseLeave);
  return true;
}();

// The comma expression runs InitXPEditResources before the base constructor receives AOwner.
TXPEditButton::TXPEditButton(vcl::TComponent* AOwner) : vcl::TSpeedButton((InitXPEditResources(), AOwner)) {
  SetWidth(19);
}

// Returns 1 normal, 2 hot, 3 pressed or 4 disabled. The order of the tests is the priority: a
// disabled button under the mouse gives 4, and a pressed hot one gives 3. PaintButton calculates
// with these numbers, so they must stay consecutive.
int TXPEditButton::GetButtonState() {
  if (!Enabled()) return 4;
  if (FState == vcl::bsDown) return 3;
  if (FHot) return 2;
  return 1;
}

// The button has no drawing of its own: the parent edit paints it in its look. Under a parent of
// another class nothing is drawn.
void TXPEditButton::Paint() {
  if (auto* e = dynamic_cast<TXPCustomButtonEdit*>(Parent())) e->PaintButton(this);
}

void TXPEditButton::WMLButtonDown(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // A speed button has no window and cannot take the focus, so a press gives it to the edit around
  // it.
  if (Parent() && Parent()->CanFocus()) Parent()->SetFocus();
  Invalidate();
}

void TXPEditButton::CMEnabledChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // FState is set by hand, so a button disabled while pressed comes back up when it is enabled
  // again.
  FState = Enabled() ? vcl::bsUp : vcl::bsDisabled;
  Invalidate();
}

void TXPEditButton::CMMouseEnter(TMessage& Message) {
  // Set before the inherited handler, so code that runs from there already sees the button as hot.
  FHot = true;
  InheritedMessage(StaticClass(), this, Message);
  Invalidate();
}

void TXPEditButton::CMMouseLeave(TMessage& Message) {
  FHot = false;
  InheritedMessage(StaticClass(), this, Message);
  Invalidate();
}

// ---- the button edit ----

bool TXPCustomButtonEdit::registered_ = [] {
  using E = TXPCustomButtonEdit;
  XPRegisterMessage<E>(vcl::CM_WANTSPECIALKEY, &E::CMWantSpecialKey);
  XPRegisterMessage<E>(vcl::CM_ENABLEDCHANGED, &E::CMEnabledChanged);
  XPRegisterMessage<E>(vcl::CM_MOUSEENTER, &E::CMMouseEnter);
  XPRegisterMessage<E>(vcl::CM_MOUSELEAVE, &E::CMMouseLeave);
  return true;
}();

TXPCustomButtonEdit::TXPCustomButtonEdit(vcl::TComponent* AOwner) : TCustomXPEdit(AOwner) {
  SetWidth(145);
  // The edit is both owner and parent: as owner it frees the button, as parent it shows it. The
  // click handler below can therefore hold a plain pointer to the edit.
  FButton = new TXPEditButton(this);
  FButton->SetAlign(vcl::alRight);
  FButton->SetParent(this);
  FButton->SetVisible(true);
  FButton->OnClick = [this](vcl::TObject* Sender) { EditButtonClick(Sender); };
}

// An assigned OnButtonClick replaces ButtonClick; it does not run in addition to it.
void TXPCustomButtonEdit::EditButtonClick(vcl::TObject* Sender) {
  if (OnButtonClick)
    OnButtonClick(Sender);
  else
    ButtonClick();
}

void TXPCustomButtonEdit::SetShowButton(bool Value) {
  if (FShowButton == Value) return;
  FShowButton = Value;
  UpdateButtonVisible();
  Invalidate();
}

void TXPCustomButtonEdit::UpdateButtonVisible() {
  // ButtonVisible is asked even when the answer is no, because it also adjusts the button's design
  // style.
  if (FButton) FButton->SetVisible(ButtonVisible(FButton, FShowButton));
}

// An opaque edit shows its button whenever Show is set. A transparent one shows it only in the
// designer, with the focus or under the mouse. The button's own hot state counts too, so it stays
// while the mouse is on it even when the edit is not hot.
bool TXPCustomButtonEdit::ButtonVisible(TXPEditButton* Btn, bool Show) {
  bool focused = HandleAllocated() && Focused();
  bool v = Show && (!FTransparent || ComponentState().Contains(vcl::csDesigning) || focused || FHot || Btn->Hot());
  // The designer displays hidden controls as well unless csNoDesignVisible is set, so this style
  // has to follow the answer.
  if (v)
    Btn->ControlStyle.Exclude(vcl::csNoDesignVisible);
  else
    Btn->ControlStyle.Include(vcl::csNoDesignVisible);
  return v;
}

void TXPCustomButtonEdit::PressButton() {
  if (FShowButton && FButton) FButton->Click();
}

// Gives the button's place in the edit's coordinates, or the inherited answer when there is no
// button to show.
void TXPCustomButtonEdit::GetButtonRect(TRect& R) {
  if (!FShowButton || !FButton) {
    TCustomXPEdit::GetButtonRect(R);
    return;
  }
  R = TRect{FButton->Left(), FButton->Top(), FButton->Left() + FButton->Width(), FButton->Top() + FButton->Height()};
}

void TXPCustomButtonEdit::GetTextRect(TRect& R) {
  TCustomXPEdit::GetTextRect(R);
  // With a 19 pixel button and a margin of 2 the right edge moves in by 18. The test uses
  // FShowButton and not the current visibility, so the text of a transparent edit does not shift
  // when the button appears under the mouse.
  if (FShowButton && FButton) R.right -= FButton->Width() - FMargin + 1;
}

int TXPCustomButtonEdit::GetAutoWidth() {
  int w = TCustomXPEdit::GetAutoWidth();
  if (FButton && FButton->Visible()) w += FButton->Width();
  return w;
}

void TXPCustomButtonEdit::AdjustClientRect(TRect& R) {
  TCustomXPEdit::AdjustClientRect(R);
  // Aligned children are laid out in this rectangle, so the inset keeps the button off the frame.
  // For a width of 145 and a border of 2 the right edge is 143, and a 19 pixel button spans 124 to
  // 143.
  R = TRect{R.left + FBorderWidth, R.top + FBorderWidth, R.right - FBorderWidth, R.bottom - FBorderWidth};
}

void TXPCustomButtonEdit::SetTransparent(bool Value) {
  TCustomXPEdit::SetTransparent(Value);
  if (HandleAllocated()) UpdateButtonVisible();
}

void TXPCustomButtonEdit::Paint() {
  if (FTransparent) {
    // Focus and hover may have changed since the last paint, so the visibility is worked out again
    // here.
    UpdateButtonVisible();
  } else if (FButton) {
    vcl::TCanvas* c = Canvas();
    c->Pen()->SetColor(Enabled() ? XPColorWindow : XPColorDisabled);
    // Fills the gap beside the button, one column per margin pixel: with the button at 124 and a
    // margin of 2, columns 123 and 122. LineTo leaves out its end point, so the bottom border is
    // not touched.
    for (int i = 1; i <= FMargin; ++i) {
      c->MoveTo(FButton->Left() - i, FBorderWidth);
      c->LineTo(FButton->Left() - i, ClientHeight() - FBorderWidth);
    }
  }
  TCustomXPEdit::Paint();
}

void TXPCustomButtonEdit::KeyDown(win::WORD& Key, vcl::TShiftState Shift) {
  TCustomXPEdit::KeyDown(Key, Shift);
  // The intersection drops mouse button flags and the like, so the comparison below means Ctrl and
  // no other modifier.
  vcl::TShiftState mods = Shift * vcl::TShiftState{vcl::ssShift, vcl::ssAlt, vcl::ssCtrl};
  if (Key == win::VK_RETURN && mods == vcl::TShiftState{vcl::ssCtrl}) {
    PressButton();
    Key = 0;
  }
}

void TXPCustomButtonEdit::CMWantSpecialKey(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // A negative key state means the key is down. Claiming Ctrl+Enter here keeps the form from using
  // it for its default button, so it reaches KeyDown.
  if (Message.WParam == win::VK_RETURN && win::GetKeyState(win::VK_CONTROL) < 0) Message.Result = 1;
}

void TXPCustomButtonEdit::CMEnabledChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  if (FButton) FButton->SetEnabled(Enabled());
}

void TXPCustomButtonEdit::CMMouseEnter(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // Runs after the inherited handler, so the visibility is judged by the hover state that handler
  // leaves behind.
  UpdateButtonVisible();
  Invalidate();
}

void TXPCustomButtonEdit::CMMouseLeave(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  UpdateButtonVisible();
  Invalidate();
}

void TXPCustomButtonEdit::PaintButton(TXPEditButton* Btn) {
  vcl::TCanvas* c = Btn->Canvas();
  TRect r = Btn->ClientRect();
  int state = Btn->GetButtonState();
  switch (LookMode()) {
    case xlmClassic: {
      // DFCS_ADJUSTRECT makes DrawFrameControl shrink r to the inside of the frame, and the glyph
      // is then centred in that smaller rectangle.
      win::UINT flags = win::DFCS_BUTTONPUSH | win::DFCS_ADJUSTRECT;
      if (state == 4) flags |= win::DFCS_INACTIVE;
      if (Btn->Hot()) flags |= win::DFCS_HOT;
      if (Btn->State() == vcl::bsDown) flags |= win::DFCS_PUSHED;
      win::DrawFrameControl(c->Handle(), &r, win::DFC_BUTTON, flags);
      break;
    }
    case xlmLuna:
      // The states lie below each other in cells of 15 by 16 pixels: state 3, pressed, reads rows
      // 32 to 48.
      DrawSkinCell(c->Handle(), "XPCOMBOBUTTON", r, TRect{0, 16 * (state - 1), 15, 16 * state}, TRect{3, 3, 12, 13}, false);
      break;
    case xlmThemed: {
      // The themed button is put together off screen, so the theme's own arrow is wiped before
      // anything reaches the window.
      vcl::TBitmap bmp;
      bmp.SetSize(r.Width(), r.Height());
      auto* ts = vcl::ThemeServices();
      auto details = ts->GetElementDetails(vcl::teComboBox, CP_DROPDOWNBUTTON, state);
      if (ts->HasTransparentParts(details)) ts->DrawParentBackground(Handle(), bmp.Canvas()->Handle(), &details, true);
      ts->DrawElement(bmp.Canvas()->Handle(), details, TRect{0, 0, r.Width(), r.Height()});
      // The inset of 2 pixels keeps the wiping away from the button's border.
      EraseThemeArrow(bmp.Canvas(), TRect{2, 2, r.Width() - 2, r.Height() - 2});
      win::BitBlt(c->Handle(), r.left, r.top, r.Width(), r.Height(), bmp.Canvas()->Handle(), 0, 0, win::SRCCOPY);
      break;
    }
  }
  PaintButtonGlyph(Btn, r);
}

void TXPCustomButtonEdit::PaintButtonGlyph(TXPEditButton* Btn, const TRect& R) {
  vcl::TBitmap* g = GetButtonGlyph(Btn);
  if (!g || g->Empty()) return;
  // The bitmap holds two pictures side by side, the enabled one left and the disabled one right.
  // An 18 pixel wide bitmap gives w = 9, which in a 19 pixel button starts at x = 5.
  int w = g->Width() / 2, h = g->Height();
  int x = (R.left + R.right - w) / 2, y = (R.top + R.bottom - h) / 2;
  if (LookMode() == xlmClassic && Btn->State() == vcl::bsDown) {
    ++x;
    ++y;
  }
  int sx = Btn->GetButtonState() == 4 ? w : 0;
  win::HDC src = g->Canvas()->Handle();
  // The bottom left pixel supplies the transparent colour for both halves, so that corner must
  // stay background in every glyph.
  win::COLORREF key = win::GetPixel(src, 0, h - 1);
  win::TransparentBlt(Btn->Canvas()->Handle(), x, y, w, h, src, sx, 0, w, h, key);
}

// ---- the theme's arrow, wiped ----

bool SimilarColors(TColor A, TColor B) {
  uint8_t h1 = 0, s1 = 0, l1 = 0, h2 = 0, s2 = 0, l2 = 0;
  RGBToHSL(A, h1, s1, l1);
  RGBToHSL(B, h2, s2, l2);
  // With so little saturation the hue means nothing, so two greys are compared by lightness alone.
  // The next two tests do the same for near black and near white.
  if (s1 < 8 && s2 < 8 && std::abs(l1 - l2) <= 30) return true;
  if (l1 < 8 && l2 < 8) return true;
  if (l1 > 240 && l2 > 240) return true;
  return std::abs(h1 - h2) <= 30 && std::abs(s1 - s2) <= 40 && std::abs(l1 - l2) <= 30;
}

// Works row by row: it skips the pixels that resemble the first one, takes the following run of
// another colour as part of the arrow, and covers it with a gradient between its neighbours. A
// pixel always resembles itself, so each pass moves x on and the loop ends.
void EraseThemeArrow(vcl::TCanvas* Canvas, const TRect& R) {
  win::HDC dc = Canvas->Handle();
  auto px = [dc](int x, int y) { return TColor(win::GetPixel(dc, x, y)); };
  int x = R.left, y = R.top;
  while (true) {
    if (x >= R.right - 1) {
      x = R.left;
      ++y;
    }
    if (y >= R.bottom) return;
    TColor c = px(x, y);
    while (x < R.right && SimilarColors(px(x, y), c)) ++x;
    if (x >= R.right) continue;  // the row ended without a run
    int start = x;
    c = px(x, y);
    while (x < R.right && SimilarColors(px(x, y), c)) ++x;
    if (x >= R.right) continue;  // the row ended inside the run: left as it is
    TColor from = start > 0 ? px(start - 1, y) : px(start, y);
    // A run over columns 6 to 9 is filled from the colour at 5 to the colour at 10, one row high.
    GradientFillRect(dc, win::RECT{start, y, x, y + 1}, from, px(x, y), true);
  }
}

}  // namespace ctl
