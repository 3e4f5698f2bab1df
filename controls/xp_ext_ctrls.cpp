/*
 * Runs a spin button made of two halves. Mouse messages set flags for inside, down and the half
 * where the press began; UpdateHalves turns these and the pointer position into hot and pressed
 * states, and Paint draws both halves from them through DrawButton. A release over the pressed
 * half reaches Click, while a held button is repeated by a timer; both end in UpClick or
 * DownClick, chosen by FPressOnFirst. A press must therefore be handled before a tick or click can
 * pick the right half.
 */
#include "xp_ext_ctrls.h"

#include "vcl/themes.h"
#include "xp_control_utils.h"
#include "xp_glyphs.h"
#include "xp_skin_cells.h"

namespace ctl {

using vcl::TColor;
using vcl::TMessage;
using vcl::TRect;

namespace {

// The cast to short keeps the sign: with the mouse captured, a pointer one pixel left of the
// control arrives as 0xFFFF and must become -1, not 65535.
int MouseX(const TMessage& m) { return short(win::LOWORD(win::DWORD(m.LParam))); }
int MouseY(const TMessage& m) { return short(win::HIWORD(win::DWORD(m.LParam))); }
// Right and bottom are exclusive, so halves that touch never share a pixel: with 0..16 and 16..32,
// x = 16 belongs to the second.
bool Inside(const TRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The classic arrows, shared by every spin button.
vcl::TBitmap* StdArrows() {
  // Loaded on the first call and kept for the life of the program. The glyphs must be registered
  // first, because STDARROWS is a resource made at run time, not one linked into the module.
  static vcl::TBitmap* b = [] {
    EnsureXPGlyphs();
    auto* bmp = new vcl::TBitmap();
    bmp->LoadFromResourceName(XPLibraryModule(), "STDARROWS");
    return bmp;
  }();
  return b;
}

}  // namespace

// The value is of no interest; initialising it hooks the message handlers to the class once,
// during static initialisation, rather than once per control.
bool TXPUpDown::registered_ = [] {
  using U = TXPUpDown;
  XPRegisterMessage<U>(vcl::CM_MOUSEENTER, &U::CMMouseEnter);
  XPRegisterMessage<U>(vcl::CM_MOUSELEAVE, &U::CMMouseLeave);
  XPRegisterMessage<U>(win::WM_LBUTTONDOWN, &U::WMLButtonDown);
  XPRegisterMessage<U>(win::WM_MOUSEMOVE, &U::WMMouseMove);
  XPRegisterMessage<U>(win::WM_LBUTTONUP, &U::WMLButtonUp);
  XPRegisterMessage<U>(win::WM_LBUTTONDBLCLK, &U::WMLButtonDblClk);
  XPRegisterMessage<U>(vcl::CM_ENABLEDCHANGED, &U::CMEnabledChanged);
  return true;
}();

TXPUpDown::TXPUpDown(vcl::TComponent* AOwner) : TXPCustomControl(AOwner) {
  DoubleBuffered = true;
  SetTabStop(false);
  ControlStyle.Include(vcl::csClickEvents);
  ResetSize();
}

// Gives each half 16 x 16 pixels in either direction. SetKind and SetFlat call it too, so a size
// set by the owner is lost when either property changes.
void TXPUpDown::ResetSize() {
  if (FKind == udkHorizontal)
    SetBounds(Left(), Top(), 32, 16);
  else
    SetBounds(Left(), Top(), 16, 32);
}

void TXPUpDown::SetKind(TUpDownKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  ResetSize();
  Invalidate();
}

void TXPUpDown::SetFlat(bool Value) {
  if (FFlat == Value) return;
  FFlat = Value;
  ResetSize();
  Invalidate();
}

TRect TXPUpDown::FirstHalf() {
  int w = Width(), h = Height();
  return FKind == udkHorizontal ? TRect{0, 0, w / 2, h} : TRect{0, 0, w, h / 2};
}

// Measured from the far edge, so both halves stay equal when the size is odd: a height of 33 gives
// 0..16 and 17..33, and row 16 belongs to neither.
TRect TXPUpDown::SecondHalf() {
  int w = Width(), h = Height();
  return FKind == udkHorizontal ? TRect{w - w / 2, 0, w, h} : TRect{0, h - h / 2, w, h};
}

void TXPUpDown::UpClick() {
  if (OnUpClick) OnUpClick(this);
}

void TXPUpDown::DownClick() {
  if (OnDownClick) OnDownClick(this);
}

void TXPUpDown::Click() {
  TXPCustomControl::Click();
  if (FPressOnFirst)
    UpClick();
  else
    DownClick();
}

// Made on first use, so a control that is never pressed has no timer. It is owned by the control,
// which frees it, and starts disabled until WMLButtonDown sets the interval.
vcl::TTimer* TXPUpDown::Timer() {
  if (!FTimer) {
    FTimer = new vcl::TTimer(this);
    FTimer->SetEnabled(false);
    FTimer->SetOnTimer([this](vcl::TObject* s) { TimerTick(s); });
  }
  return FTimer;
}

void TXPUpDown::TimerTick(vcl::TObject*) {
  FTimer->SetInterval(100);
  if (FPressOnFirst)
    UpClick();
  else
    DownClick();
}

// Works out the new state of both halves, stores it, and repaints only if something changed, so
// moves within one half cost no drawing. The flags are stored before the handle check so that they
// are right even when there is no window to repaint. A half can be pressed only while it is hot.
void TXPUpDown::UpdateHalves(int X, int Y) {
  bool firstHot = FMouseInside && Inside(FirstHalf(), X, Y);
  bool secondHot = FMouseInside && Inside(SecondHalf(), X, Y);
  bool firstPressed = firstHot && FMouseDown, secondPressed = secondHot && FMouseDown;
  bool firstChanged = firstHot != FFirstHot || firstPressed != FFirstPressed;
  bool secondChanged = secondHot != FSecondHot || secondPressed != FSecondPressed;
  FFirstHot = firstHot;
  FFirstPressed = firstPressed;
  FSecondHot = secondHot;
  FSecondPressed = secondPressed;
  if (!HandleAllocated() || !(firstChanged || secondChanged)) return;
  Invalidate();  // both halves are drawn on the next paint, double-buffered
}

void TXPUpDown::CMMouseEnter(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // This message brings no pointer position, so no half turns hot until the next mouse move.
  FMouseInside = true;
}

void TXPUpDown::CMMouseLeave(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  FMouseInside = false;
  // The point (-1, -1) lies in neither half, and FMouseInside is already false, so both hot and
  // pressed states are cleared.
  UpdateHalves(-1, -1);
}

void TXPUpDown::WMLButtonDown(TMessage& Message) {
  FMouseDown = true;
  FMouseInside = true;  // a press is inside, even before the first mouse move told us
  InheritedMessage(StaticClass(), this, Message);
  int x = MouseX(Message), y = MouseY(Message);
  UpdateHalves(x, y);
  // The first repeat waits 500 ms and TimerTick then shortens the interval to 100: holding for 850
  // ms gives repeats at about 500, 600, 700 and 800. It is set again on each press because earlier
  // ticks leave it at 100.
  Timer()->SetInterval(500);
  FTimer->SetEnabled(true);
  // Remembered until the next press: ticks, Click and the release test all go by where the press
  // began, not by where the pointer is now.
  FPressOnFirst = Inside(FirstHalf(), x, y);
}

void TXPUpDown::WMMouseMove(TMessage& Message) {
  int x = MouseX(Message), y = MouseY(Message);
  // Sliding off the pressed half pauses the repeat, and coming back resumes it while the button is
  // still down.
  if (FMouseDown && FTimer) FTimer->SetEnabled(Inside(FPressOnFirst ? FirstHalf() : SecondHalf(), x, y));
  InheritedMessage(StaticClass(), this, Message);
  UpdateHalves(x, y);
}

void TXPUpDown::WMLButtonUp(TMessage& Message) {
  if (FTimer) FTimer->SetEnabled(false);
  FMouseDown = false;
  int x = MouseX(Message), y = MouseY(Message);
  // the click is the pressed half's, and only when the button comes up over that half (a release
  // over the other half, like one beside a push button, gives no click)
  bool overPressed = Inside(FPressOnFirst ? FirstHalf() : SecondHalf(), x, y);
  // Must come before the inherited handler, which calls Click only while csClicked is set.
  if (!overPressed) ControlState.Exclude(vcl::csClicked);
  InheritedMessage(StaticClass(), this, Message);
  UpdateHalves(x, y);
}

void TXPUpDown::WMLButtonDblClk(TMessage& Message) {
  // Windows sends the second press of a quick pair as a double click instead of a button down.
  // Replaying it as up and down restarts the timer and the pressed state, so fast clicking counts
  // every press.
  TMessage up{win::WM_LBUTTONUP, Message.WParam, Message.LParam, 0};
  WindowProc(up);
  TMessage down{win::WM_LBUTTONDOWN, Message.WParam, Message.LParam, 0};
  WindowProc(down);
  InheritedMessage(StaticClass(), this, Message);
}

void TXPUpDown::CMEnabledChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  Invalidate();
}

void TXPUpDown::Paint() {
  vcl::TCanvas* c = Canvas();
  c->Brush()->SetColor(GetParentColor(this));
  c->FillRect(ClientRect());
  DrawButton(FirstHalf(), FFirstPressed, true, FFirstHot);
  DrawButton(SecondHalf(), FSecondPressed, false, FSecondHot);
}

void TXPUpDown::DrawFlatArrow(const TRect& R, bool IsFirst, TColor Color) {
  vcl::TCanvas* c = Canvas();
  c->Pen()->SetColor(Color);
  auto line = [c](int x0, int y0, int x1, int y1) {
    c->MoveTo(x0, y0);
    c->LineTo(x1, y1);
  };
  if (FKind == udkHorizontal) {
    // For a 16 x 16 half at the origin x0 is 6 and y0 is 4. The left arrow moves its base to x = 9
    // and steps back to a tip at (6, 7). LineTo leaves out the end point, so the last step, from
    // row 7 to 8, draws one pixel.
    int x0 = (R.left + R.right - 4) / 2, y0 = (R.top + R.bottom - 7) / 2;
    int dir = 1;
    if (IsFirst) {
      x0 += 3;
      dir = -1;
    }
    line(x0, y0, x0, y0 + 3);  // the base column, its middle pixel left out
    line(x0, y0 + 4, x0, y0 + 7);
    for (int k = 1; k <= 3; ++k) line(x0 + k * dir, y0 + k, x0 + k * dir, y0 + 7 - k);
  } else {
    int x0 = (R.left + R.right - 7) / 2, y0 = (R.top + R.bottom - 4) / 2;
    int dir = 1;
    if (IsFirst) {
      y0 += 3;
      dir = -1;
    }
    line(x0, y0, x0 + 3, y0);
    line(x0 + 4, y0, x0 + 7, y0);
    for (int k = 1; k <= 3; ++k) line(x0 + k, y0 + k * dir, x0 + 7 - k, y0 + k * dir);
  }
}

void TXPUpDown::DrawButton(const TRect& R, bool Pressed, bool IsFirst, bool Hot) {
  vcl::TCanvas* c = Canvas();
  bool enabled = Enabled();
  // Disabled wins over pressed, and pressed over hot. The skins and the theme below both use this
  // number, so its order must match theirs.
  int state = !enabled ? 3 : Pressed ? 2 : Hot ? 1 : 0;
  if (FFlat) {
    c->Brush()->SetColor(!enabled ? XPColorDisabled : Pressed ? TColor(0xB59285) : Hot ? TColor(0xD2BDB6) : vcl::clBtnFace);
    c->FillRect(R);
    if (enabled && (Pressed || Hot)) {
      c->Brush()->SetColor(0x6A240A);
      c->FrameRect(R);
    }
    DrawFlatArrow(R, IsFirst, !enabled ? XPColorBorder : Pressed ? vcl::clWindow : vcl::clWindowText);
    return;
  }
  switch (GetXPLookMode()) {
    case xlmClassic: {
      win::RECT r = R;
      win::UINT flags = win::DFCS_BUTTONPUSH | (!enabled ? win::DFCS_INACTIVE : 0) | (Hot ? win::DFCS_HOT : 0) |
                        (Pressed ? win::DFCS_PUSHED : 0);
      win::DrawFrameControl(c->Handle(), &r, win::DFC_BUTTON, flags);
      // Rows of the arrow sheet run down, up, right, left, 8 pixels each, with the disabled forms
      // in the second column: the left arrow is row 3, at y = 24.
      int row = FKind == udkVertical ? (IsFirst ? 1 : 0) : (IsFirst ? 3 : 2);
      int x = (R.left + R.right - 8) / 2 + (Pressed ? 1 : 0), y = (R.top + R.bottom - 8) / 2 + (Pressed ? 1 : 0);
      win::TransparentBlt(c->Handle(), x, y, 8, 8, StdArrows()->Canvas()->Handle(), enabled ? 0 : 8, row * 8, 8, 8,
                          win::RGB(255, 0, 255));
      break;
    }
    case xlmLuna: {
      const char* face = FKind == udkVertical ? (IsFirst ? "XPSPINBTNUP" : "XPSPINBTNDOWN")
                                              : (IsFirst ? "XPSPINBTNLEFT" : "XPSPINBTNRIGHT");
      DrawAlphaSkinCell(c->Handle(), face, R, state, 16, TRect{4, 4, 11, 12}, true);
      const char* glyph = FKind == udkVertical ? (IsFirst ? "XPSPINGLYPHUP" : "XPSPINGLYPHDOWN")
                                               : (IsFirst ? "XPSPINGLYPHLEFT" : "XPSPINGLYPHRIGHT");
      int w = FKind == udkVertical ? 7 : 6, h = FKind == udkVertical ? 6 : 7;
      int x = (R.left + R.right - w) / 2, y = (R.top + R.bottom - h) / 2;
      DrawAlphaSkinCell(c->Handle(), glyph, TRect{x, y, x + w, y + h}, state, h, TRect{0, 0, w, h}, true);
      break;
    }
    case xlmThemed: {
      // Each part takes four consecutive values, one per state, starting at 2. A hot left button
      // is 14 + 1 = 15, which gives part 13 / 4 + 1 = 4 and state 13 % 4 + 1 = 2.
      int base = FKind == udkVertical ? (IsFirst ? 2 : 6) : (IsFirst ? 14 : 10);
      int value = base + state;
      auto* ts = vcl::ThemeServices();
      auto details = ts->GetElementDetails(vcl::teSpin, (value - 2) / 4 + 1, (value - 2) % 4 + 1);
      win::HRGN saved = nullptr;
      (void)saved;
      // Has to come before DrawElement, which leaves the transparent pixels of the part as it
      // finds them.
      if (ts->HasTransparentParts(details)) PaintParentBackground(this, c->Handle(), &R);
      ts->DrawElement(c->Handle(), details, R);
      break;
    }
  }
}

}  // namespace ctl
