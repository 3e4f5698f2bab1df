// The library's own scroll bar.
#include "xp_scrolls.h"

#include <algorithm>
#include <cstdint>

#include "vcl/themes.h"
#include "win/gdi_user.h"
#include "win/kernel32.h"
#include "alpha_image.h"
#include "xp_control_utils.h"
#include "xp_graphics.h"
#include "xp_skin_bitmaps.h"

namespace ctl {

using namespace vcl;
using win::HBITMAP;
using win::HDC;

namespace {

// The shared images: cells by state (normal, hot, pressed, disabled).
struct ScrollImages {
  HBITMAP arrows = nullptr;          // 17 x 17 cells stacked
  HBITMAP glyphs = nullptr;          // 9 x 9: up 0-3, down 4-7, left 8-11, right 12-15
  HBITMAP shaftHorz = nullptr;       // 17 x 17
  HBITMAP shaftVert = nullptr;       // 17 x 17
  HBITMAP thumbHorz = nullptr;       // 22 x 15
  HBITMAP thumbVert = nullptr;       // 15 x 22
  HBITMAP gripperHorz = nullptr;     // 8 x 8
  HBITMAP gripperVert = nullptr;     // 8 x 8
  TAlphaImage* pattern = nullptr;    // 8 x 8 checkerboard in the button colours
};
// Built on first use. It has no destructor, so the handles live until FreeScrollBarImages deletes
// them.
ScrollImages& Images() {
  static ScrollImages images;
  return images;
}

// Each step of a held part; the rectangle of the part as it is now.
using TRectFn = TRect (TCustomXPScrollBar::*)();

// Windows' rounding multiply-divide in 64 bits (no overflow for any 32-bit range).
int MulDiv64(long long a, long long b, long long c) {
  if (c == 0) return 0;
  long long p = a * b;
  if (c < 0) {
    p = -p;
    c = -c;
  }
  // Halves round away from zero on both sides: 7 / 2 gives (7 + 1) / 2 = 4, and -7 / 2 gives -4.
  long long q = p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
  return int(std::clamp<long long>(q, INT32_MIN, INT32_MAX));
}

// A bitmap can be selected into only one DC at a time, so the old one goes back before the DC is
// deleted and the caller can select the bitmap again.
win::COLORREF TopLeftPixel(HBITMAP bitmap) {
  HDC mem = win::CreateCompatibleDC(nullptr);
  auto old = win::SelectObject(mem, bitmap);
  win::COLORREF c = win::GetPixel(mem, 0, 0);
  win::SelectObject(mem, old);
  win::DeleteDC(mem);
  return c;
}

// The cell (index) of a bitmap stacked vertically, copied colour-keyed on its top-left pixel.
void KeyedCell(HDC dc, int x, int y, HBITMAP bitmap, int size, int index) {
  if (!bitmap) return;
  TColor key = TColor(TopLeftPixel(bitmap));  // before the bitmap goes into a DC of its own
  HDC mem = win::CreateCompatibleDC(nullptr);
  auto old = win::SelectObject(mem, bitmap);
  TransparentBlit(dc, x, y, size, size, mem, 0, index * size, key);
  win::SelectObject(mem, old);
  win::DeleteDC(mem);
}

// Indexed by the state from PartState, so the order must stay normal, hot, pressed, disabled.
constexpr win::UINT kClassicFlags[4] = {0, win::DFCS_HOT, win::DFCS_PUSHED, win::DFCS_INACTIVE};

}  // namespace

void LoadScrollBarImages() {
  auto& im = Images();
  // The arrows handle stands for the whole set, so later bars reuse the images.
  if (im.arrows) return;
  im.arrows = LoadSkinBitmap("SCROLLARROWS");
  im.glyphs = LoadSkinBitmap("SCROLLARROWGLYPHS");
  im.shaftHorz = LoadSkinBitmap("SCROLLSHAFTHORIZONTAL");
  im.shaftVert = LoadSkinBitmap("SCROLLSHAFTVERTICAL");
  im.thumbHorz = LoadSkinBitmap("SCROLLTHUMBHORIZONTAL");
  im.thumbVert = LoadSkinBitmap("SCROLLTHUMBVERTICAL");
  im.gripperHorz = LoadSkinBitmap("SCROLLTHUMBGRIPPERHORIZONTAL");
  im.gripperVert = LoadSkinBitmap("SCROLLTHUMBGRIPPERVERTICAL");
  if (!im.pattern) CreateXPAlphaImage(im.pattern, "STDSCROLLPATTERN");
}

void FreeScrollBarImages() {
  auto& im = Images();
  // Each handle is cleared after deletion: a null arrows handle makes LoadScrollBarImages load the
  // set again, and the Luna drawing skips null bitmaps.
  for (HBITMAP* b : {&im.arrows, &im.glyphs, &im.shaftHorz, &im.shaftVert, &im.thumbHorz, &im.thumbVert,
                     &im.gripperHorz, &im.gripperVert}) {
    if (*b) win::DeleteObject(*b);
    *b = nullptr;
  }
  FreeXPAlphaImage(im.pattern);
}

// The lambda runs when this static member is initialised and binds the messages to their handlers;
// the stored value serves only to make it run.
bool TCustomXPScrollBar::registered_ = [] {
  XPRegisterMessage<TCustomXPScrollBar>(CM_ENABLEDCHANGED, &TCustomXPScrollBar::CMEnabledChanged);
  XPRegisterMessage<TCustomXPScrollBar>(CM_MOUSEENTER, &TCustomXPScrollBar::CMMouseEnter);
  XPRegisterMessage<TCustomXPScrollBar>(CM_MOUSELEAVE, &TCustomXPScrollBar::CMMouseLeave);
  XPRegisterMessage<TCustomXPScrollBar>(win::WM_LBUTTONDOWN, &TCustomXPScrollBar::WMLButtonDown);
  XPRegisterMessage<TCustomXPScrollBar>(win::WM_MOUSEMOVE, &TCustomXPScrollBar::WMMouseMove);
  XPRegisterMessage<TCustomXPScrollBar>(win::WM_LBUTTONUP, &TCustomXPScrollBar::WMLButtonUp);
  XPRegisterMessage<TCustomXPScrollBar>(win::WM_LBUTTONDBLCLK, &TCustomXPScrollBar::WMLButtonDblClk);
  XPRegisterMessage<TCustomXPScrollBar>(win::WM_GETDLGCODE, &TCustomXPScrollBar::WMGetDlgCode);
  XPRegisterMessage<TCustomXPScrollBar>(win::WM_KEYDOWN, &TCustomXPScrollBar::WMKeyDown);
  XPRegisterMessage<TCustomXPScrollBar>(win::WM_KEYUP, &TCustomXPScrollBar::WMKeyUp);
  return true;
}();

TCustomXPScrollBar::TCustomXPScrollBar(TComponent* AOwner) : TXPCustomControl(AOwner) {
  LoadScrollBarImages();
  DoubleBuffered = true;
  SetParentColor(false);
  ControlStyle.Exclude(csSetCaption);
  ControlStyle.Include(csOpaque);
  ControlStyle.Include(csDisplayDragImage);
  FButtonSize = XPScrollBarSize;
  SetBounds(Left(), Top(), 121, XPScrollBarSize);
  SetTabStop(true);
  FMaxPosition = FMax;
  FRepeatTimer = new TTimer(this);
  FRepeatTimer->SetEnabled(false);
  FRepeatTimer->SetOnTimer([this](TObject*) { RepeatTick(); });
}

// The timer is deleted before the base class is torn down: its handler captures this and must not
// run once the members here are gone.
TCustomXPScrollBar::~TCustomXPScrollBar() {
  delete FRepeatTimer;
  FRepeatTimer = nullptr;
}

// ---- properties ----

void TCustomXPScrollBar::SetParams(int APosition, int AMin, int AMax) {
  // Setting the same values again stops here, so a change handler may write the position back
  // without endless recursion.
  if (APosition == FPosition && AMin == FMin && AMax == FMax) return;
  // A reversed range is dropped whole. From 0 .. 100, SetMin(200) does nothing until SetMax has
  // raised the upper end; one SetParams call moves both.
  if (AMax < AMin) return;
  FMin = AMin;
  FMax = AMax;
  // the page is kept within the range the new ends allow
  long long range = (long long)FMax - FMin + 1;
  // A page of 50 with new ends 0 and 9 shrinks to 10. A page within the range keeps FMaxPosition
  // from falling below FMin, which the clamp of the position relies on.
  if (FPageSize > range) FPageSize = int(std::min<long long>(range, INT32_MAX));
  // With 0 .. 100 and a page of 10 the highest position is 91, where the page covers 91 .. 100.
  FMaxPosition = FPageSize == 0 ? FMax : int((long long)FMax - FPageSize + 1);
  FPosition = std::min(std::max(APosition, FMin), FMaxPosition);
  Change();
  Invalidate();
}

void TCustomXPScrollBar::SetPageSize(int Value) {
  long long range = (long long)FMax - FMin + 1;
  long long v = std::clamp<long long>(Value, 0, range);
  if (v == FPageSize) return;
  FPageSize = int(v);
  FMaxPosition = FPageSize == 0 ? FMax : int((long long)FMax - FPageSize + 1);
  Invalidate();
}

void TCustomXPScrollBar::SetVertical(bool Value) {
  if (FVertical == Value) return;
  FVertical = Value;
  // The same bounds are applied again so that UpdateButtonSize sizes the arrows for the new
  // direction; width and height are not exchanged.
  if (!ComponentState().Contains(csLoading)) SetBounds(Left(), Top(), Width(), Height());
}

void TCustomXPScrollBar::SetEmbedded(bool Value) {
  if (FEmbedded == Value) return;
  FEmbedded = Value;
  // CreateParams reads FEmbedded for the border style, so the window has to be created anew.
  RecreateWnd();
}

void TCustomXPScrollBar::Change() {
  Changed();
  if (OnChange) OnChange(this);
}

void TCustomXPScrollBar::Scroll(int Code, int& Pos) {
  if (OnScroll) OnScroll(this, Code, Pos);
}

// Works out a target, offers it to Scroll, which may change it, and stores the outcome. scTrack,
// scPosition and scEndScroll start from the current position and so mainly report.
void TCustomXPScrollBar::DoScroll(int Code) {
  // Later repeats come every 30 ms; UpdateHotPart sets the longer first wait after this call.
  FRepeatTimer->SetInterval(30);
  long long v = FPosition;
  switch (Code) {
    case scLineUp: v -= SmallChange; break;
    case scLineDown: v += SmallChange; break;
    case scPageUp: v -= FLargeChange; break;
    case scPageDown: v += FLargeChange; break;
    case scTop: v = FMin; break;
    case scBottom: v = FMaxPosition; break;
    default: break;
  }
  // With FMaxPosition 91, a page step of 10 from 85 gives 95 and is cut to 91.
  int value = int(std::min<long long>(std::max<long long>(v, FMin), FMaxPosition));
  Scroll(Code, value);
  SetPosition(value);
}

// ---- geometry ----

int TCustomXPScrollBar::Length() { return FVertical ? ClientHeight() : ClientWidth(); }
int TCustomXPScrollBar::Thickness() { return FVertical ? ClientWidth() : ClientHeight(); }

// Turns a span along the bar into a rectangle over its full thickness: Along(0, 17) is 17 high in
// a vertical bar and 17 wide in a horizontal one.
TRect TCustomXPScrollBar::Along(int from, int to) {
  return FVertical ? Rect(0, from, Thickness(), to) : Rect(from, 0, to, Thickness());
}

void TCustomXPScrollBar::UpdateButtonSize() {
  // The client size needs a window; CreateHandle calls again once there is one.
  if (!HandleAllocated()) return;
  int L = Length(), T = Thickness();
  // Arrows are square while both fit. In a bar 20 long and 17 thick each gets 10 and no track is
  // left.
  FButtonSize = L < 2 * T ? L / 2 : T;
  Invalidate();
}

TRect TCustomXPScrollBar::FirstArrowRect() { return Along(0, FButtonSize); }
TRect TCustomXPScrollBar::SecondArrowRect() { return Along(Length() - FButtonSize, Length()); }

// Example: a bar 121 long and 17 thick, range 0 .. 100, page 10, position 50. The track is 121 -
// 34 = 87, the page gives 870 / 101 = 9, raised to 17, and the travel of 70 puts the start at 17 +
// 50 * 70 / 91 = 55.
TRect TCustomXPScrollBar::ThumbRect() {
  int L = Length(), T = Thickness();
  long long range = (long long)FMax - FMin + 1;
  int track = L - 2 * FButtonSize;
  int len = MulDiv64(FPageSize, track, range);
  if (len < T) len = T;
  // Kept for WMMouseMove, which needs the length to turn pointer movement into positions.
  FThumbLength = len;
  int start = FButtonSize;
  if (FMin != FMaxPosition) start = FButtonSize + MulDiv64((long long)FPosition - FMin, track - len, (long long)FMaxPosition - FMin);
  return Along(start, start + len);
}

TRect TCustomXPScrollBar::FirstTrackRect() {
  TRect t = ThumbRect();
  return Along(FButtonSize, FVertical ? t.top : t.left);
}

TRect TCustomXPScrollBar::SecondTrackRect() {
  TRect t = ThumbRect();
  return Along(FVertical ? t.bottom : t.right, Length() - FButtonSize);
}

TRect TCustomXPScrollBar::GripperRect() {
  TRect t = ThumbRect();
  TRect g = t;
  if (FVertical) {
    int mid = (t.top + t.bottom) / 2;
    // Leaves a quarter of the thickness free on both sides: a thumb 17 across gives 8 / 2 = 4, so
    // the gripper spans 4 .. 13.
    int q = ((t.left + t.right) / 2) / 2;
    g = Rect(t.left + q, mid - 10, t.right - q, mid + 10);
  } else {
    int mid = (t.left + t.right) / 2;
    int q = ((t.top + t.bottom) / 2) / 2;
    g = Rect(mid - 10, t.top + q, mid + 10, t.bottom - q);
  }
  return g;
}

uint8_t TCustomXPScrollBar::PartAt(TPoint P) {
  // PtInRect leaves out the right and bottom edges, so neighbours don't overlap: with a 17-pixel
  // arrow, 16 is on the arrow and 17 on the track.
  TRect r = FirstArrowRect();
  if (win::PtInRect(&r, P)) return spFirstArrow;
  r = SecondArrowRect();
  if (win::PtInRect(&r, P)) return spSecondArrow;
  r = FirstTrackRect();
  if (win::PtInRect(&r, P)) return spFirstTrack;
  r = SecondTrackRect();
  if (win::PtInRect(&r, P)) return spSecondTrack;
  r = ThumbRect();
  if (win::PtInRect(&r, P)) return spThumb;
  return spNone;
}

void TCustomXPScrollBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TXPCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  UpdateButtonSize();
}

void TCustomXPScrollBar::CreateHandle() {
  TXPCustomControl::CreateHandle();
  UpdateButtonSize();
}

void TCustomXPScrollBar::CreateParams(TCreateParams& Params) {
  TXPCustomControl::CreateParams(Params);
  if (GetXPLookMode() == xlmClassic && !FEmbedded) Params.ExStyle |= win::WS_EX_STATICEDGE;
}

void TCustomXPScrollBar::RequestAlign() {
  TXPCustomControl::RequestAlign();
  switch (Align()) {
    case alTop:
    case alBottom: FVertical = false; break;
    case alLeft:
    case alRight: FVertical = true; break;
    default: break;
  }
}

// ---- painting ----

int TCustomXPScrollBar::PartState(uint8_t Part) {
  // Disabled outranks pressed and hot.
  if (!Enabled()) return 3;
  // A pressed thumb in the classic look reports 1, so it is drawn as hot and not pushed in.
  if (FPressedPart == Part) return Part == spThumb && GetXPLookMode() == xlmClassic ? 1 : 2;
  if (FHotPart == Part) return 1;
  return 0;
}

void TCustomXPScrollBar::Paint() {
  TXPLookMode mode = GetXPLookMode();
  TRect t1 = FirstTrackRect(), t2 = SecondTrackRect(), th = ThumbRect();
  TRect a1 = FirstArrowRect(), a2 = SecondArrowRect();
  // A subclass that forces its own drawing in the themed look must override the three Draw
  // methods, as the ones here draw only in the classic and Luna looks.
  if (mode == xlmThemed && !ForceOwnDrawing()) {
    HDC dc = Canvas()->Handle();
    TThemeServices* ts = ThemeServices();
    auto draw = [&](int part, int state, const TRect& r) {
      ts->DrawElement(dc, ts->GetElementDetails(teScrollBar, part, state), r);
    };
    // The theme states of a part follow each other as normal, hot, pressed, disabled, so PartState
    // can be added to the first.
    int thumbState = SCRBS_NORMAL + PartState(spThumb);
    draw(FVertical ? SBP_UPPERTRACKVERT : SBP_UPPERTRACKHORZ, SCRBS_NORMAL + PartState(spFirstTrack), t1);
    draw(FVertical ? SBP_LOWERTRACKVERT : SBP_LOWERTRACKHORZ, SCRBS_NORMAL + PartState(spSecondTrack), t2);
    draw(FVertical ? SBP_THUMBBTNVERT : SBP_THUMBBTNHORZ, thumbState, th);
    draw(FVertical ? SBP_GRIPPERVERT : SBP_GRIPPERHORZ, thumbState, GripperRect());
    draw(SBP_ARROWBTN, (FVertical ? ABS_UPNORMAL : ABS_LEFTNORMAL) + PartState(spFirstArrow), a1);
    draw(SBP_ARROWBTN, (FVertical ? ABS_DOWNNORMAL : ABS_RIGHTNORMAL) + PartState(spSecondArrow), a2);
    return;
  }
  DrawShaft(t1, PartState(spFirstTrack));
  DrawShaft(t2, PartState(spSecondTrack));
  DrawThumb(th, PartState(spThumb));
  // The last argument is the first glyph of the direction's four; a pressed right arrow uses 12 +
  // 2 = 14.
  DrawArrow(a1, PartState(spFirstArrow), true, FVertical ? 0 : 8);
  DrawArrow(a2, PartState(spSecondArrow), false, FVertical ? 4 : 12);
}

void TCustomXPScrollBar::DrawShaft(const TRect& R, int State) {
  HDC dc = Canvas()->Handle();
  auto& im = Images();
  switch (GetXPLookMode()) {
    case xlmClassic: {
      TRect r = R;
      if (State == 2) {
        win::FillRect(dc, &r, static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH)));
      } else if (im.pattern && im.pattern->Handle()) {
        // the checkerboard recoloured to the button highlight and face colours (it follows
        // system-colour changes through the image cache)
        win::HBRUSH b = win::CreatePatternBrush(im.pattern->Handle());
        win::POINT old;
        // A fixed origin keeps the checkerboard aligned between both track halves; the old origin
        // goes back since the DC is used for further drawing.
        win::SetBrushOrgEx(dc, 0, 0, &old);
        win::FillRect(dc, &r, b);
        win::SetBrushOrgEx(dc, old.x, old.y, nullptr);
        win::DeleteObject(b);
      }
      break;
    }
    case xlmLuna: {
      HBITMAP b = FVertical ? im.shaftVert : im.shaftHorz;
      if (!b) break;
      TRect inner = FVertical ? Rect(1, 0, 16, 17) : Rect(0, 1, 17, 16);
      NineSliceBlit(R, inner, Rect(0, State * 17, 17, State * 17 + 17), dc, b, false);
      break;
    }
    default: break;
  }
}

void TCustomXPScrollBar::DrawThumb(const TRect& R, int State) {
  HDC dc = Canvas()->Handle();
  auto& im = Images();
  switch (GetXPLookMode()) {
    case xlmClassic: {
      // A disabled classic bar shows no thumb: its place is filled like the track.
      if (!Enabled()) {
        DrawShaft(R, State);
        break;
      }
      TRect r = R;
      win::DrawFrameControl(dc, &r, win::DFC_BUTTON, win::DFCS_BUTTONPUSH | kClassicFlags[State]);
      break;
    }
    case xlmLuna: {
      HBITMAP b = FVertical ? im.thumbVert : im.thumbHorz;
      if (b) {
        int w = FVertical ? 15 : 22, h = FVertical ? 22 : 15;
        // Borders of 5 pixels keep their size. A hot vertical thumb takes the rows from 22 up to
        // 44.
        NineSliceBlit(R, Rect(5, 5, w - 5, h - 5), Rect(0, State * h, w, State * h + h), dc, b, false);
      }
      // Centres the 8-pixel grip: a thumb from 55 to 72 puts it at (55 + 72 - 8) / 2 = 59.
      KeyedCell(dc, (R.left + R.right - 8) / 2, (R.top + R.bottom - 8) / 2, FVertical ? im.gripperVert : im.gripperHorz,
                8, State);
      break;
    }
    default: break;
  }
}

void TCustomXPScrollBar::DrawArrow(const TRect& R, int State, bool IsFirst, int GlyphGroup) {
  HDC dc = Canvas()->Handle();
  auto& im = Images();
  switch (GetXPLookMode()) {
    case xlmClassic: {
      TRect r = R;
      win::UINT kind = FVertical ? (IsFirst ? win::DFCS_SCROLLUP : win::DFCS_SCROLLDOWN)
                                 : (IsFirst ? win::DFCS_SCROLLLEFT : win::DFCS_SCROLLRIGHT);
      win::DrawFrameControl(dc, &r, win::DFC_SCROLL, kind | kClassicFlags[State]);
      break;
    }
    case xlmLuna:
      if (im.arrows) NineSliceBlit(R, Rect(5, 5, 12, 12), Rect(0, State * 17, 17, State * 17 + 17), dc, im.arrows, false);
      KeyedCell(dc, (R.left + R.right - 9) / 2, (R.top + R.bottom - 9) / 2, im.glyphs, 9, GlyphGroup + State);
      break;
    default: break;
  }
}

// ---- mouse ----

void TCustomXPScrollBar::UpdateHotPart(TPoint P) {
  FHotPart = PartAt(P);
  Invalidate();
  if (FPressedPart == spThumb) return;
  bool run = false;
  if (FPressedPart != spNone && FRepeatRect) {
    TRect r = FRepeatRect();
    run = win::PtInRect(&r, P) != 0;
  }
  // Enabled before the step below, because RepeatTick checks the pointer only while the timer
  // runs. Off the held part the timer stops, and coming back starts it again.
  FRepeatTimer->SetEnabled(run);
  if (run) {
    RepeatTick();
    // Must follow RepeatTick: DoScroll sets 30 ms, and this replaces it with 200 for the first
    // wait after the immediate step.
    FRepeatTimer->SetInterval(200);
  }
}

void TCustomXPScrollBar::UpdateHotPartFromCursor() {
  if (!HandleAllocated()) return;
  win::POINT p;
  win::GetCursorPos(&p);
  UpdateHotPart(ScreenToClient(p));
}

void TCustomXPScrollBar::RepeatTick() {
  // a later step only while the pointer is still on the held part (a track half shrinks as the
  // thumb comes towards the pointer)
  if (FRepeatTimer->Enabled() && FRepeatRect && HandleAllocated()) {
    win::POINT p;
    win::GetCursorPos(&p);
    TRect r = FRepeatRect();
    if (!win::PtInRect(&r, ScreenToClient(p))) {
      FRepeatTimer->SetEnabled(false);
      return;
    }
  }
  DoScroll(FRepeatCode);
}

void TCustomXPScrollBar::WMLButtonDown(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // A bar embedded in a window control hands the focus to that owner instead of taking it.
  if (FEmbedded && Owner() && Owner()->InheritsFrom(TWinControl::StaticClass())) {
    auto* owner = static_cast<TWinControl*>(Owner());
    if (owner->CanFocus()) owner->SetFocus();
  } else if (CanFocus()) {
    SetFocus();
  }
  // Moves and the release arrive even when the pointer leaves the bar; WMLButtonUp lets go again.
  win::SetCapture(Handle());
  // Coordinates are signed 16-bit values: under capture they can be negative, and without the cast
  // to short -5 would read as 65531.
  TPoint p{short(win::LOWORD(win::DWORD(Message.LParam))), short(win::HIWORD(win::DWORD(Message.LParam)))};
  struct Press {
    TRectFn rect;
    int code;
    uint8_t part;
  };
  const Press presses[] = {{&TCustomXPScrollBar::FirstArrowRect, scLineUp, spFirstArrow},
                           {&TCustomXPScrollBar::SecondArrowRect, scLineDown, spSecondArrow},
                           {&TCustomXPScrollBar::FirstTrackRect, scPageUp, spFirstTrack},
                           {&TCustomXPScrollBar::SecondTrackRect, scPageDown, spSecondTrack}};
  for (const Press& press : presses) {
    TRect r = (this->*press.rect)();
    if (!win::PtInRect(&r, p)) continue;
    FRepeatCode = press.code;
    TRectFn fn = press.rect;
    // Holds the method, not a rectangle, so each check measures the part as it is at that moment.
    FRepeatRect = [this, fn] { return (this->*fn)(); };
    FPressedPart = press.part;
    // FRepeatCode, FRepeatRect and FPressedPart must be set by now: this call takes the first step
    // and starts the timer.
    UpdateHotPart(p);
    return;
  }
  FPressedPart = spThumb;
  TRect t = ThumbRect();
  // Pointer minus this offset is the thumb's travel along the track. With the thumb at 55, a press
  // at 60 gives 17 + 60 - 55 = 22, and 60 - 22 = 38 = 55 - 17.
  FGrabOffset = FButtonSize + (FVertical ? p.y : p.x) - (FVertical ? t.top : t.left);
  UpdateHotPart(p);
}

void TCustomXPScrollBar::WMMouseMove(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  TPoint p{short(win::LOWORD(win::DWORD(Message.LParam))), short(win::HIWORD(win::DWORD(Message.LParam)))};
  UpdateHotPart(p);
  if (FPressedPart != spThumb) return;
  int L = Length();
  // Both arrows and the thumb; the rest of the length is travel. Length 121 leaves 121 - 51 = 70,
  // so with offset 22 and FMaxPosition 91 a pointer at 92 gives 70 * 91 / 70 = 91.
  int c = 2 * FButtonSize + FThumbLength;
  // a track shorter than the thumb has no room to move it: the position stays at Min rather than
  // running against the pointer
  int pos = L <= c ? FMin
                   : int(std::clamp<long long>((long long)FMin + MulDiv64((FVertical ? p.y : p.x) - FGrabOffset,
                                                                          (long long)FMaxPosition - FMin, L - c),
                                               INT32_MIN, INT32_MAX));
  int old = FPosition;
  SetPosition(pos);
  if (FPosition != old) DoScroll(scTrack);
}

void TCustomXPScrollBar::WMLButtonUp(TMessage& Message) {
  win::ReleaseCapture();
  if (FPressedPart == spThumb) DoScroll(scPosition);
  // Cleared before UpdateHotPart, which then stops the timer.
  FPressedPart = spNone;
  TPoint p{short(win::LOWORD(win::DWORD(Message.LParam))), short(win::HIWORD(win::DWORD(Message.LParam)))};
  UpdateHotPart(p);
  DoScroll(scEndScroll);
  InheritedMessage(StaticClass(), this, Message);
}

void TCustomXPScrollBar::WMLButtonDblClk(TMessage& Message) {
  // Windows sends the second press of a quick pair as a double click in place of a button-down, so
  // it is played as a release and a press to make fast clicks count.
  TMessage up{win::WM_LBUTTONUP, Message.WParam, Message.LParam, 0};
  WMLButtonUp(up);
  TMessage down{win::WM_LBUTTONDOWN, Message.WParam, Message.LParam, 0};
  WMLButtonDown(down);
  InheritedMessage(StaticClass(), this, Message);
}

void TCustomXPScrollBar::CMMouseEnter(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  UpdateHotPartFromCursor();
}

void TCustomXPScrollBar::CMMouseLeave(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  UpdateHotPartFromCursor();
}

void TCustomXPScrollBar::CMEnabledChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  Invalidate();
}

// ---- keyboard ----

void TCustomXPScrollBar::WMGetDlgCode(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // Without this flag a dialog takes the arrow keys to move the focus; the inherited flags stay.
  Message.Result |= win::DLGC_WANTARROWS;
}

void TCustomXPScrollBar::WMKeyDown(TMessage& Message) {
  switch (Message.WParam) {
    case win::VK_PRIOR: DoScroll(scPageUp); break;
    case win::VK_NEXT: DoScroll(scPageDown); break;
    case win::VK_END: DoScroll(scBottom); break;
    case win::VK_HOME: DoScroll(scTop); break;
    case win::VK_LEFT:
    case win::VK_UP: DoScroll(scLineUp); break;
    case win::VK_RIGHT:
    case win::VK_DOWN: DoScroll(scLineDown); break;
    default: InheritedMessage(StaticClass(), this, Message); break;
  }
}

void TCustomXPScrollBar::WMKeyUp(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // The key codes from VK_PRIOR to VK_DOWN are consecutive and are just the eight handled in
  // WMKeyDown, so releasing one ends the scroll once.
  if (Message.WParam >= win::VK_PRIOR && Message.WParam <= win::VK_DOWN) DoScroll(scEndScroll);
}

}  // namespace ctl
