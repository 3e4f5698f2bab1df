/*
 * Draws the caption, borders and buttons of a form from skins by taking over its window procedure.
 * AttachThemeForm installs the frame, and from then on ThemeFormWindowProc answers the non-client
 * messages and passes on what it does not settle itself. Painting and hit testing take their
 * rectangles from the same geometry methods, so what is drawn and what reacts stay in step. The
 * hot, pressed and captured button numbers drive the look of the buttons, while the last size and
 * two flags decide when the window region is rebuilt.
 */
#include "xp_theme_form.h"

#include "rt_forms.h"
#include "rt_units.h"
#include "win/gdi_user.h"
#include "win/user32.h"
#include "xp_utils.h"

namespace ctl {

namespace {

bool Contains(const win::RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The run-time's dialogs attach through this unit.
const rt::UnitRegistration unit(
    rt::UnitOrder::Controls, "XPThemeForm",
    [] { rt::SetAttachThemeFormProc([](vcl::TCustomForm* Form) { AttachThemeForm(Form); }); },
    [] { rt::SetAttachThemeFormProc(nullptr); });

}  // namespace

TThemeForm* AttachThemeForm(vcl::TCustomForm* Form) {
  if (GetXPLookMode() != xlmLuna) return nullptr;
  return new TThemeForm(Form, TFormThemeData::SharedFormThemeData());
}

TThemeForm::TThemeForm(vcl::TCustomForm* Form, TFormThemeData* Painter)
    : vcl::TComponent(Form), FForm(Form), FPainter(Painter) {
  // Saved before the next line replaces it; read afterwards, it would be the frame's own handler,
  // calling itself without end.
  FOldWndProc = Form->WindowProc;
  Form->WindowProc = [this](vcl::TMessage& m) { ThemeFormWindowProc(m); };
  // The window is made anew on its next use, so its WM_CREATE passes through the frame, which sets
  // the region there.
  if (Form->HandleAllocated()) Form->DestroyHandle();
  // The themed frame takes C() above and B() below the client area; with C() 30, B() 4 and a
  // system caption of 19 the form grows by 7.
  Form->SetHeight(Form->Height() + C() - Painter->GetSystemCaptionHeight() - B());
  Form->SetColor(Painter->GetDialogColor());
}

TThemeForm::~TThemeForm() {
  // the form may outlive its frame while it is destroyed: its messages go back to its own procedure
  if (FForm) FForm->WindowProc = FOldWndProc;
}

win::SIZE TThemeForm::WindowSize() const {
  win::RECT r{};
  if (FForm->HandleAllocated()) {
    win::GetWindowRect(FForm->Handle(), &r);
    return {r.right - r.left, r.bottom - r.top};
  }
  return {FForm->Width(), FForm->Height()};
}

bool TThemeForm::IconVisible() const {
  return FForm->BorderIcons().Contains(vcl::biSystemMenu) && FForm->BorderStyle() != vcl::bsDialog;
}

// Minimize and maximize appear as a pair when either icon is set; ButtonState shows the missing
// one as disabled. Help never appears beside them, because ButtonRect gives it the place of
// maximize.
bool TThemeForm::ButtonVisible(int Button) const {
  const vcl::TBorderIcons icons = FForm->BorderIcons();
  const vcl::TFormBorderStyle style = FForm->BorderStyle();
  const bool menu = icons.Contains(vcl::biSystemMenu);
  const bool minMax = icons.Contains(vcl::biMinimize) || icons.Contains(vcl::biMaximize);
  switch (Button) {
    case tfbClose: return menu;
    case tfbMinimize:
    case tfbMaximize: return (style == vcl::bsSingle || style == vcl::bsSizeable) && menu && minMax;
    case tfbHelp: return menu && icons.Contains(vcl::biHelp) && (!minMax || style == vcl::bsDialog);
  }
  return false;
}

// The disabled tests come first, so a disabled button looks neither pressed nor hot; pressed wins
// over hot.
int TThemeForm::ButtonState(int Button) const {
  if (Button == tfbMinimize && !FForm->BorderIcons().Contains(vcl::biMinimize)) return tbsDisabled;
  if (Button == tfbMaximize && !FForm->BorderIcons().Contains(vcl::biMaximize)) return tbsDisabled;
  if (Button == FPressedButton) return tbsPressed;
  if (Button == FHotButton) return tbsHot;
  return tbsNormal;
}

// Squares of side C() - 9 are laid out from the right, 2 pixels apart. With C() 30 and a window
// 200 wide the side is 21: close starts at 173, maximize or help at 150, minimize at 127.
win::RECT TThemeForm::ButtonRect(int Button) const {
  const win::SIZE w = WindowSize();
  const int s = C() - 9;
  int x = 0;
  switch (Button) {
    case tfbClose: x = w.cx - 6 - s; break;
    case tfbMaximize:
    case tfbHelp: x = w.cx - 6 - 2 * s - 2; break;
    case tfbMinimize: x = w.cx - 6 - 3 * s - 4; break;
    default: return {0, 0, 0, 0};
  }
  return {x, 6, x + s, 6 + s};
}

win::RECT TThemeForm::IconRect() const {
  const int top = (C() + B() - 16) / 2;
  return {B() + 2, top, B() + 2 + 16, top + 16};
}

win::RECT TThemeForm::CaptionTextRect() const {
  const win::SIZE w = WindowSize();
  const int th = FPainter->GetFrameMetric(2);
  const int top = B() + (C() - B() - th) / 2;
  int left = IconVisible() ? IconRect().right + 4 : 8;
  // the text ends 4 pixels before the leftmost button shown, icon or not
  int right = w.cx - 8;
  // Tested from the left: help shares the place of maximize, and maximize needs no test because
  // minimize is visible whenever it is.
  if (ButtonVisible(tfbHelp))
    right = ButtonRect(tfbHelp).left - 4;
  else if (ButtonVisible(tfbMinimize))
    right = ButtonRect(tfbMinimize).left - 4;
  else if (ButtonVisible(tfbClose))
    right = ButtonRect(tfbClose).left - 4;
  return {left, top, right, top + th};
}

// Left and Top turn the screen point into window coordinates. A disabled button is reported too;
// WM_LBUTTONUP checks for that before it posts a command.
int TThemeForm::ButtonAt(win::POINT Screen) const {
  const int x = Screen.x - FForm->Left(), y = Screen.y - FForm->Top();
  for (int b : {tfbHelp, tfbMaximize, tfbMinimize, tfbClose})
    if (ButtonVisible(b) && Contains(ButtonRect(b), x, y)) return b;
  return tfbNone;
}

void TThemeForm::PaintCaptionBar(win::HDC WindowDC, bool Active) {
  const win::SIZE w = WindowSize();
  const int c = C();
  win::HDC screen = win::GetDC(nullptr);
  // Made from the screen DC, because a new memory DC starts with a monochrome bitmap and would
  // give a monochrome one.
  win::HBITMAP bmp = win::CreateCompatibleBitmap(screen, w.cx, c);
  win::ReleaseDC(nullptr, screen);
  win::HDC mem = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(mem, bmp);
  FPainter->PaintCaption(win::RECT{0, 0, w.cx, c}, mem, Active);
  if (IconVisible()) {
    win::HWND h = FForm->Handle();
    auto icon = reinterpret_cast<win::HICON>(win::SendMessageA(h, win::WM_GETICON, win::ICON_SMALL, 0));
    if (!icon) icon = reinterpret_cast<win::HICON>(win::SendMessageA(h, win::WM_GETICON, win::ICON_BIG, 0));
    if (!icon) icon = win::LoadIconA(nullptr, win::IDI_APPLICATION);
    FPainter->PaintIcon(IconRect(), mem, icon, Active);
  }
  if (ButtonVisible(tfbClose)) FPainter->PaintCloseButton(ButtonRect(tfbClose), mem, ButtonState(tfbClose), Active);
  if (ButtonVisible(tfbMaximize)) {
    if (win::IsZoomed(FForm->Handle()))
      FPainter->PaintRestoreButton(ButtonRect(tfbMaximize), mem, ButtonState(tfbMaximize), Active);
    else
      FPainter->PaintMaxButton(ButtonRect(tfbMaximize), mem, ButtonState(tfbMaximize), Active);
  }
  if (ButtonVisible(tfbMinimize)) FPainter->PaintMinButton(ButtonRect(tfbMinimize), mem, ButtonState(tfbMinimize), Active);
  if (ButtonVisible(tfbHelp)) FPainter->PaintHelpButton(ButtonRect(tfbHelp), mem, ButtonState(tfbHelp), Active);
  FPainter->PaintCaptionText(CaptionTextRect(), mem, FForm->Caption());
  win::BitBlt(WindowDC, 0, 0, w.cx, c, mem, 0, 0, win::SRCCOPY);
  win::SelectObject(mem, old);
  win::DeleteDC(mem);
  win::DeleteObject(bmp);
}

// The state is passed in, since WM_NCACTIVATE carries the new one in WParam. The side strips run
// from below the caption to above the bottom strip, so the strips do not overlap.
void TThemeForm::PaintFrame(bool Active) {
  if (!FForm->HandleAllocated()) return;
  win::HWND h = FForm->Handle();
  win::HDC dc = win::GetWindowDC(h);
  if (!dc) return;
  const win::SIZE w = WindowSize();
  const int c = C(), b = B();
  PaintCaptionBar(dc, Active);
  FPainter->PaintLeft(win::RECT{0, c, b, w.cy - b}, dc, Active);
  FPainter->PaintBottom(win::RECT{0, w.cy - b, w.cx, w.cy}, dc, Active);
  FPainter->PaintRight(win::RECT{w.cx - b, c, w.cx, w.cy - b}, dc, Active);
  win::ReleaseDC(h, dc);
}

void TThemeForm::RepaintCaption() {
  if (!FForm->HandleAllocated()) return;
  win::HWND h = FForm->Handle();
  win::HDC dc = win::GetWindowDC(h);
  if (!dc) return;
  PaintCaptionBar(dc, FForm->Active());
  win::ReleaseDC(h, dc);
}

// The system owns the region after SetWindowRgn succeeds, so it must not be deleted or reused
// here.
void TThemeForm::SetRegion(int Width, int Height, bool Redraw) {
  win::SetWindowRgn(FForm->Handle(), FPainter->CreateRegion(Width, Height), Redraw);
}

void TThemeForm::ThemeFormWindowProc(vcl::TMessage& M) {
  const int c = C(), b = B();
  auto screenPoint = [&] { return win::POINT{win::GET_X_LPARAM(M.LParam), win::GET_Y_LPARAM(M.LParam)}; };
  auto setHot = [&](int v) {
    if (FHotButton == v) return;
    FHotButton = v;
    RepaintCaption();
  };
  auto setPressed = [&](int v) {
    if (FPressedButton == v) return;
    FPressedButton = v;
    RepaintCaption();
  };
  switch (M.Msg) {
    case win::WM_CREATE:
      FOldWndProc(M);
      SetRegion(FForm->Width(), FForm->Height(), false);
      return;
    case win::WM_NCCALCSIZE: {
      auto* r = M.WParam ? &reinterpret_cast<win::NCCALCSIZE_PARAMS*>(M.LParam)->rgrc[0]
                         : reinterpret_cast<win::RECT*>(M.LParam);
      // While WM_WINDOWPOSCHANGING sets the region, the size is left alone, so a nested
      // calculation can neither mark the region outdated nor overwrite the remembered size.
      if (!FInRegionUpdate) {
        const int w = r->right - r->left, h = r->bottom - r->top;
        if (w != FLastWidth || h != FLastHeight) FRegionOutdated = true;
        FLastWidth = w, FLastHeight = h;
      }
      // Turns the window rectangle into the client one: 0, 0, 200, 150 with C() 30 and B() 4
      // becomes 4, 30, 196, 146.
      r->left += b, r->right -= b, r->bottom -= b, r->top += c;
      M.Result = 0;
      return;
    }
    case win::WM_NCPAINT:
      if (FRegionOutdated) {
        // Cleared first: the redraw asked for below brings another WM_NCPAINT, which must reach
        // the painting branch.
        FRegionOutdated = false;
        SetRegion(FLastWidth, FLastHeight, true);
      } else {
        PaintFrame(FForm->Active());
      }
      M.Result = 0;
      return;
    case win::WM_NCACTIVATE:
      // The old procedure is left out because the default handling would draw the system caption
      // over the themed one; the result 1 lets the activation go on.
      PaintFrame(M.WParam != 0);
      M.Result = 1;
      return;
    case win::WM_NCHITTEST: {
      win::POINT p = screenPoint();
      const int x = p.x - FForm->Left(), y = p.y - FForm->Top();
      if (IconVisible() && Contains(IconRect(), x, y)) {
        M.Result = win::HTSYSMENU;
        return;
      }
      const std::pair<int, win::LRESULT> hits[] = {
          {tfbHelp, win::HTHELP}, {tfbMaximize, win::HTMAXBUTTON}, {tfbMinimize, win::HTMINBUTTON}, {tfbClose, win::HTCLOSE}};
      for (auto [button, code] : hits)
        if (ButtonVisible(button) && Contains(ButtonRect(button), x, y)) {
          M.Result = code;
          return;
        }
      FOldWndProc(M);
      const win::SIZE w = WindowSize();
      // The side and top resize codes survive; other answers within the first C() rows become the
      // caption, so the form can be dragged there.
      if (Contains(win::RECT{0, 0, w.cx, c}, x, y) && M.Result != win::HTLEFT && M.Result != win::HTRIGHT &&
          M.Result != win::HTTOP && M.Result != win::HTTOPLEFT && M.Result != win::HTTOPRIGHT)
        M.Result = win::HTCAPTION;
      return;
    }
    case win::WM_NCMOUSEMOVE: {
      setHot(ButtonAt(screenPoint()));
      win::TRACKMOUSEEVENT t{};
      t.cbSize = sizeof t;
      t.dwFlags = win::TME_LEAVE | win::TME_NONCLIENT;
      t.hwndTrack = FForm->Handle();
      // A request serves for one leave only, so it is renewed on each move; without it the last
      // button would stay hot.
      win::TrackMouseEvent(&t);
      return;
    }
    case win::WM_NCMOUSELEAVE:
      setHot(tfbNone);
      return;
    case win::WM_NCLBUTTONDOWN:
    case win::WM_NCLBUTTONDBLCLK: {  // a quick second click on a button presses it again
      int button = ButtonAt(screenPoint());
      setPressed(button);
      if (button) {
        // Capture brings the later moves and the release here even outside the window.
        // FCapturedButton is set after the call, so a WM_CAPTURECHANGED raised by it cannot clear
        // the new value.
        win::SetCapture(FForm->Handle());
        FCapturedButton = button;
        return;
      }
      FOldWndProc(M);
      return;
    }
    case win::WM_MOUSEMOVE: {
      if (!FCapturedButton) {
        FOldWndProc(M);
        return;
      }
      win::POINT p{};
      // This message carries client coordinates, but ButtonAt wants a screen point.
      win::GetCursorPos(&p);
      // pressed only over the captured button: a neighbour under the pointer is not pressed
      setPressed(ButtonAt(p) == FCapturedButton ? FCapturedButton : tfbNone);
      return;
    }
    case win::WM_LBUTTONUP: {
      if (!FCapturedButton) {
        FOldWndProc(M);
        return;
      }
      win::POINT p{};
      win::GetCursorPos(&p);
      const int captured = FCapturedButton;
      const bool fire = FPressedButton == captured && ButtonAt(p) == captured;
      win::HWND h = FForm->Handle();
      if (fire) {
        // Commands are posted, not sent, so this handler ends before the form closes or changes
        // its size.
        switch (captured) {
          case tfbHelp: win::PostMessageA(h, win::WM_SYSCOMMAND, win::SC_CONTEXTHELP, 0); break;
          case tfbMinimize:
            if (ButtonState(tfbMinimize) != tbsDisabled) win::PostMessageA(h, win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
            break;
          case tfbMaximize:
            if (!FForm->BorderIcons().Contains(vcl::biMaximize)) break;
            win::PostMessageA(h, win::WM_SYSCOMMAND, win::IsZoomed(h) ? win::SC_RESTORE : win::SC_MAXIMIZE, 0);
            break;
          case tfbClose: win::PostMessageA(h, win::WM_SYSCOMMAND, win::SC_CLOSE, 0); break;
        }
      }
      // Raises WM_CAPTURECHANGED, whose case clears the captured and pressed buttons; that is why
      // they are not reset here.
      win::ReleaseCapture();
      return;
    }
    case win::WM_CAPTURECHANGED:
      FCapturedButton = tfbNone;
      setPressed(tfbNone);
      FOldWndProc(M);
      return;
    case win::WM_GETMINMAXINFO:
      FOldWndProc(M);
      reinterpret_cast<win::MINMAXINFO*>(M.LParam)->ptMinTrackSize.y = c + b;
      return;
    case win::WM_WINDOWPOSCHANGING: {
      FOldWndProc(M);
      auto* wp = reinterpret_cast<win::WINDOWPOS*>(M.LParam);
      // A window that grows gets its region before the resize, or the old region would clip the
      // new area. From 200 x 150, a change to 220 x 150 is handled here, while 220 x 140 waits for
      // WM_NCCALCSIZE and WM_NCPAINT.
      if (!(wp->flags & win::SWP_NOSIZE) && (wp->cx != FLastWidth || wp->cy != FLastHeight) && wp->cx >= FLastWidth &&
          wp->cy >= FLastHeight) {
        FLastWidth = wp->cx, FLastHeight = wp->cy;
        FRegionOutdated = false;
        FInRegionUpdate = true;
        try {
          SetRegion(wp->cx, wp->cy, false);
        } catch (...) {
          FInRegionUpdate = false;
          throw;
        }
        FInRegionUpdate = false;
      }
      return;
    }
  }
  FOldWndProc(M);
}

}  // namespace ctl
