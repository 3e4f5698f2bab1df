// Painting of the edit: frame metrics, text rectangle, automatic height, colours of each state,
// the text line in runs, and transparency with its repaint hook.
#include <algorithm>

#include "common_graphics.h"
#include "vcl/themes.h"
#include "xp_control_utils.h"
#include "xp_edits2.h"

namespace ctl {

using vcl::TColor;
using vcl::TMessage;
using vcl::TRect;

namespace {

// Paints the edit and keeps transparent edits in step with what lies under them. Paint picks
// colours for the current state, lays down frame and margins or the parent's picture, then
// DrawTextLine splits the visible characters at the selection and DrawRun puts out each piece,
// with FCurrentLeft carrying the position between runs. FBorderWidth and FMargin, set by
// UpdateMetrics, feed the text rectangle, the automatic height and the width, so they must be
// current first. Transparent edits sit in a shared list, and a message hook of the thread
// invalidates them when a control they overlap is about to paint or change.
constexpr TColor kEditFrameColor = 0xB99D7F;
constexpr int EP_EDITTEXT = 1;
constexpr int ETS_NORMAL = 1, ETS_HOT = 2, ETS_DISABLED = 4, ETS_FOCUSED = 5, ETS_READONLY = 6;

// Above 0 while a transparent edit repaints what lies under it: the paints it causes do not
// repaint the edits again, or an edit and its parent would keep each other painting for ever.
int gRepaintingUnder = 0;

TRect ScreenRectOf(win::HWND h) {
  win::RECT r{};
  win::GetWindowRect(h, &r);
  return TRect{r.left, r.top, r.right, r.bottom};
}

}  // namespace

// In the drawn looks the text starts 3 pixels in, 1 for the frame and 2 for the margin. In the
// classic look the window's own border lies outside the client area, so no frame width is counted
// here.
void TCustomXPEdit::UpdateMetrics() {
  if (LookMode() != xlmClassic) {
    FBorderWidth = 1;
    FMargin = 2;
  } else {
    FBorderWidth = 0;
    FMargin = 1;
  }
}

void TCustomXPEdit::GetTextRect(TRect& R) {
  R = ClientRect();
  int inset = FBorderWidth + FMargin;
  R = TRect{R.left + inset, R.top + inset, R.right - inset, R.bottom - inset};
  // These 2 rows are the strip Paint fills below the text, and CMFontChanged adds the same 2. A
  // text height of 13 gives 2 * 3 + 13 + 2 = 21, which comes back here as 21 - 6 - 2 = 13.
  if (LookMode() != xlmClassic) R.bottom -= 2;
}

// A plain edit has no button, so the empty rectangle takes nothing away from the background that
// Paint draws around it.
void TCustomXPEdit::GetButtonRect(TRect& R) { R = TRect{0, 0, 0, 0}; }

// The height that the window border takes at top and bottom together. The conditions mirror those
// in CreateParams, so a change to one needs the same change in the other.
int TCustomXPEdit::GetClassicBorderExtra() {
  if (FTransparent || FBorderStyle == bsNone) return 0;
  return Ctl3D() ? 2 * win::GetSystemMetrics(win::SM_CYEDGE) : 2;
}

// The order is the priority: a read-only edit with the focus still gets the read-only state, and
// hot counts only when nothing above it applies.
int TCustomXPEdit::GetThemeState() {
  if (!Enabled()) return ETS_DISABLED;
  if (FReadOnly) return ETS_READONLY;
  if (HandleAllocated() && Focused()) return ETS_FOCUSED;
  if (FHot) return ETS_HOT;
  return ETS_NORMAL;
}

void TCustomXPEdit::CreateParams(vcl::TCreateParams& Params) {
  TXPCustomControl::CreateParams(Params);
  // The other looks paint their frame inside the client area, where a window border would add a
  // second one.
  if (LookMode() == xlmClassic && FBorderStyle == bsSingle && !FTransparent) {
    if (Ctl3D())
      Params.ExStyle |= win::WS_EX_CLIENTEDGE;
    else
      Params.Style |= win::WS_BORDER;
  }
  // With this style the window is painted after the siblings beneath it, so their picture is there
  // before the text goes on top.
  if (FTransparent) Params.ExStyle |= win::WS_EX_TRANSPARENT;
}

void TCustomXPEdit::CMFontChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  Canvas()->SetFont(Font());
  if (!HandleAllocated()) return;
  FTextHeight = GetTextHeight();
  int h = 2 * (FMargin + FBorderWidth) + FTextHeight + 2;
  if (LookMode() == xlmClassic) h += GetClassicBorderExtra();
  // With FAutoSize the height follows the text both up and down; without it the edit only grows,
  // when it is too low for one line.
  if (FAutoSize || Height() < h) SetBounds(Left(), Top(), Width(), h);
  Invalidate();
}

void TCustomXPEdit::CMCtl3DChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // The border style is chosen in CreateParams, so it takes a new window to show the change.
  RecreateWnd();
}

void TCustomXPEdit::WMEraseBkgnd(TMessage& Message) {
  // The parent's picture goes into the buffer's device context in place of a brush fill, and the
  // result 1 tells Windows that the erasing is done.
  if (FTransparent && DoubleBuffered && !ComponentState().Contains(vcl::csDesigning)) {
    PaintParentBackground(this, reinterpret_cast<win::HDC>(Message.WParam), nullptr);
    Message.Result = 1;
    return;
  }
  InheritedMessage(StaticClass(), this, Message);
}

void TCustomXPEdit::Paint() {
  vcl::TCanvas* c = Canvas();
  c->SetFont(Font());
  TXPLookMode look = LookMode();
  bool readOnlyLook = FReadOnly && look != xlmClassic;
  bool focused = Focused();
  TColor back, frame, text, selText, selBack;
  if (Enabled()) {
    back = readOnlyLook ? XPColorDisabled : XPColorWindow;
    frame = kEditFrameColor;
    text = Font()->Color();
    // Called before the selection colours are chosen, because a hidden selection copies back and
    // text and must match their final values.
    GetThemedEditColors(true, readOnlyLook, back, text);
    if (focused || !FHideSelection) {
      selText = XPColorSelectionText;
      selBack = XPColorSelection;
    } else {
      selText = text;
      selBack = back;
    }
  } else {
    text = XPColorBorder;
    back = look != xlmClassic ? XPColorDisabled : XPColorWindow;
    GetThemedEditColors(false, readOnlyLook, back, text);
    frame = text;
    if (focused || !FHideSelection) {
      // A visible selection in a disabled edit is the ordinary text inverted.
      selText = back;
      selBack = text;
    } else {
      selText = text;
      selBack = back;
    }
  }

  if (FTransparent) {
    // the parent's picture under the edit: its own paint leaves the edit's area out (children
    // are clipped), so the edit has it drawn here before the text goes over it
    PaintParentBackground(this, c->Handle(), nullptr);
  } else {
    win::HDC dc = c->Handle();
    TRect r = ClientRect();
    TRect button;
    GetButtonRect(button);
    if (look != xlmThemed) {
      // Without a border the ring is still drawn, in the background colour, so the text keeps its
      // place. In the classic look FBorderWidth is 0 and no ring is drawn.
      c->Brush()->SetColor(FBorderStyle == bsSingle ? frame : back);
      for (int i = 0; i < FBorderWidth; ++i) {
        c->FrameRect(r);
        r = TRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
      }
      win::HRGN saved = nullptr;
      win::RECT b{button.left, button.top, button.right, button.bottom};
      // The frame is already drawn and runs unbroken past the button; from here the fills keep off
      // the button's area until EndClipRect restores the saved region.
      BeginClipRect(c->Handle(), b, saved, true);
      c->Brush()->SetColor(back);
      for (int i = 0; i < FMargin; ++i) {
        c->FrameRect(r);
        r = TRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
      }
      int h = ClientHeight(), w = ClientWidth();
      // The strip between text and lower margin: with a client height of 21 it covers rows 16 and
      // 17, below the text that ends at 16 and above the margin ring that starts at 18.
      c->FillRect(TRect{FBorderWidth, h - FBorderWidth - FMargin - 2, w - FBorderWidth, h - FBorderWidth - FMargin});
      EndClipRect(c->Handle(), saved);
    } else {
      auto* ts = vcl::ThemeServices();
      auto details = ts->GetElementDetails(vcl::teEdit, EP_EDITTEXT, GetThemeState());
      // Where the theme part lets its surroundings show through, the parent has to be drawn before
      // the part.
      if (ts->HasTransparentParts(details)) ts->DrawParentBackground(Handle(), dc, &details, true);
      win::HRGN saved = nullptr;
      win::RECT b{button.left, button.top, button.right, button.bottom};
      BeginClipRect(c->Handle(), b, saved, true);
      ts->DrawElement(c->Handle(), details, ClientRect());
      // inside the part's two-pixel border, up to the text: the background (the rings a partial
      // repaint would otherwise leave as they were)
      c->Brush()->SetColor(back);
      TRect ring{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
      // With a frame of 1 and a margin of 2 this runs once, for the ring at offset 2, the last one
      // before the text at 3.
      for (int i = 2; i < FBorderWidth + FMargin; ++i) {
        c->FrameRect(ring);
        ring = TRect{ring.left + 1, ring.top + 1, ring.right - 1, ring.bottom - 1};
      }
      int h = ClientHeight(), w = ClientWidth();
      c->FillRect(TRect{FBorderWidth + 1, h - FBorderWidth - FMargin - 2, w - FBorderWidth - 1, h - FBorderWidth - FMargin});
      EndClipRect(c->Handle(), saved);
    }
  }
  TRect tr;
  GetTextRect(tr);
  DrawTextLine(tr, back, frame, selText, selBack, text);
}

// Draws the characters from Start up to but not including Stop at FCurrentLeft and moves
// FCurrentLeft to the end of the run, so runs must be drawn from left to right.
void TCustomXPEdit::DrawRun(int Start, int Stop, bool TransparentRun, TColor Back, TColor Text) {
  vcl::TCanvas* c = Canvas();
  TRect tr;
  GetTextRect(tr);
  c->Font()->SetColor(Text);
  c->Brush()->SetColor(Back);
  win::HDC dc = c->Handle();
  win::RECT run{FCurrentLeft, tr.top, std::min<int>(FCurrentLeft + TextExtent(Start, Stop - Start), tr.right), tr.bottom};
  // The character before the run is drawn again, clipped to the run, so that its overhang survives
  // the run's opaque fill. With Start 5, FCurrentLeft 40 and a width of 7 for character 4, output
  // begins at x = 33 but shows from 40 on.
  int a = std::max(Start - 1, 0);
  int x = FCurrentLeft - TextExtent(a, Start - a);
  win::UINT options = win::ETO_CLIPPED;
  if (TransparentRun)
    win::SetBkMode(dc, win::TRANSPARENT);
  else
    options |= win::ETO_OPAQUE;
  win::SetTextColor(dc, vcl::ColorToRGB(Text));
  win::SetBkColor(dc, vcl::ColorToRGB(Back));
  int count = std::max(0, Stop - a);
  win::ExtTextOutW(dc, x, tr.top, options, &run, reinterpret_cast<win::LPCWSTR>(FDisplayText.data() + a), win::UINT(count),
                   nullptr);
  // A run that starts beyond the right edge has its right side cut back to that edge; the maximum
  // keeps the position from moving left.
  FCurrentLeft = std::max<int>(FCurrentLeft, run.right);
}

void TCustomXPEdit::DrawTextLine(const TRect& R, TColor Back, TColor /*Frame*/, TColor SelText, TColor SelBack,
                                 TColor Text) {
  int n = int(FDisplayText.size());
  // The scroll offset may lie past the end of the text, so it is limited before it is used as an
  // index.
  int first = std::clamp(FScrollOffset, 0, n);
  int end = std::min(first + FVisibleCount, n);
  FCurrentLeft = R.left;
  int selStart = SelStart(), selEnd = SelStart() + SelLength();
  // Both ranges exclude their end. With characters 3 to 13 visible and 5 to 8 selected, the runs
  // are 3 to 5, 5 to 8 and 8 to 13; a selection from 1 to 8 gives 3 to 8 and 8 to 13.
  if (SelLength() > 0 && selStart < end && selEnd > first) {
    int runStart = first;
    if (selStart >= first) {
      DrawRun(first, selStart, FTransparent, Back, Text);
      runStart = selStart;
    }
    int runEnd = std::min(selEnd, end);
    // A hidden selection in a transparent edit must not fill its background, or a block of plain
    // colour would cover the parent's picture.
    bool hidden = FTransparent && FHideSelection && !Focused();
    DrawRun(runStart, runEnd, hidden, SelBack, SelText);
    if (runEnd < end) DrawRun(runEnd, end, FTransparent, Back, Text);
  } else {
    DrawRun(first, end, FTransparent, Back, Text);
  }
  vcl::TCanvas* c = Canvas();
  // The canvas still holds the colours of the last run. When the text goes on past the visible
  // part, a selection reaching that far also colours the rest of the line; at the end of the text
  // the normal colours return.
  if (end == n) {
    c->Font()->SetColor(Text);
    c->Brush()->SetColor(Back);
  }
  // the rest of the line: the last visible character once more, ending at the current edge, so
  // that its overhang shows and an opaque edit fills the rest
  win::HDC dc = c->Handle();
  win::RECT rest{FCurrentLeft, R.top, R.right, R.bottom};
  if (rest.left >= rest.right) return;
  win::SetTextColor(dc, vcl::ColorToRGB(c->Font()->Color()));
  win::SetBkColor(dc, vcl::ColorToRGB(c->Brush()->Color()));
  win::UINT options = win::ETO_CLIPPED | (FTransparent ? 0 : win::ETO_OPAQUE);
  if (FTransparent) win::SetBkMode(dc, win::TRANSPARENT);
  if (end > 0) {
    int x = FCurrentLeft - TextExtent(end - 1, 1);
    win::ExtTextOutW(dc, x, R.top, options, &rest, reinterpret_cast<win::LPCWSTR>(FDisplayText.data() + end - 1), 1,
                     nullptr);
  } else if (!FTransparent) {
    // an empty line has no character before the edge: the background alone
    win::ExtTextOutW(dc, rest.left, R.top, options, &rest, nullptr, 0, nullptr);
  }
}

void TCustomXPEdit::SetHotUnderline(bool Value) {
  if (!FTransparent || !FHotTrack) return;
  vcl::TFontStyles s = Font()->Style();
  if (Value)
    s.Include(vcl::fsUnderline);
  else
    s.Exclude(vcl::fsUnderline);
  Font()->SetStyle(s);
}

int TCustomXPEdit::GetAutoWidth() {
  // Without a window there is nothing to measure on, so the current width stands.
  if (!HandleAllocated()) return Width();
  int w = TextExtent(0, int(FWideText.size())) + 2 * (FBorderWidth + FMargin);
  if (!FWideText.empty()) {
    win::HDC dc = Canvas()->Handle();
    win::TEXTMETRICA tm{};
    win::GetTextMetricsA(dc, &tm);
    win::ABC abc{};
    if ((tm.tmPitchAndFamily & win::TMPF_TRUETYPE) &&
        win::GetCharABCWidthsW(dc, FDisplayText.back(), FDisplayText.back(), &abc))
      w -= abc.abcC;
    else
      w += tm.tmOverhang;
  }
  // the frame and margin rings are in the first sum already; counting them again would leave
  // a gap of their width after the text
  return w;
}

void TCustomXPEdit::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  if (Value)
    RegisterTransparentEdit(this);
  else
    UnregisterTransparentEdit(this);
  // Both the border and the transparent style are fixed in CreateParams, so the window is made
  // again after the flag has changed.
  RecreateWnd();
}

void TCustomXPEdit::Invalidate() {
  // What lies under the edit is repainted first and at once; the edit itself is then marked to
  // paint over it.
  RepaintParentUnder();
  TXPCustomControl::Invalidate();
}

void TCustomXPEdit::RepaintParentUnder() {
  if (!FTransparent || !HandleAllocated() || !Parent() || !Parent()->HandleAllocated()) return;
  TRect screen = ScreenRectOf(Handle());
  win::HWND ph = Parent()->Handle();
  win::POINT tl{screen.left, screen.top}, br{screen.right, screen.bottom};
  win::ScreenToClient(ph, &tl);
  win::ScreenToClient(ph, &br);
  win::HDC dc = win::GetDC(ph);
  win::HRGN rgn = win::CreateRectRgn(tl.x, tl.y, br.x, br.y);
  // The clip limits the parent's erasing to the edit's area. Windows copies the region, so it can
  // be deleted while the device context lives on.
  win::SelectClipRgn(dc, rgn);
  win::SendMessageA(ph, win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(dc), 0);
  win::SelectClipRgn(dc, nullptr);
  win::DeleteObject(rgn);
  win::ReleaseDC(ph, dc);
  ++gRepaintingUnder;
  // The destructor lowers the counter even when painting throws; a counter left above 0 would stop
  // the hook from refreshing any transparent edit.
  struct Done {
    ~Done() { --gRepaintingUnder; }
  } done;
  InvalidateUnder(this, Parent(), screen);
}

// Walks down the tree of windowed controls, leaving out the edit itself and whatever is not
// showing. The rectangle stays in screen coordinates, since each window converts it to its own.
void InvalidateUnder(TCustomXPEdit* Edit, vcl::TWinControl* Control, const TRect& ScreenRect) {
  if (!Control || Control == Edit || !Control->Showing() || !Control->HandleAllocated()) return;
  win::HWND h = Control->Handle();
  win::POINT tl{ScreenRect.left, ScreenRect.top}, br{ScreenRect.right, ScreenRect.bottom};
  win::ScreenToClient(h, &tl);
  win::ScreenToClient(h, &br);
  win::RECT client{}, part{};
  win::GetClientRect(h, &client);
  win::RECT under{tl.x, tl.y, br.x, br.y};
  // painted at once, inside the guard (a later paint could not be told from any other)
  if (win::IntersectRect(&part, &client, &under))
    win::RedrawWindow(h, &part, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW | win::RDW_NOCHILDREN);
  // RDW_NOCHILDREN keeps the redraw to one window, so the children are visited here. Controls
  // without a window are painted by their parent.
  for (int i = 0; i < Control->ControlCount(); ++i)
    if (auto* w = dynamic_cast<vcl::TWinControl*>(Control->Controls(i))) InvalidateUnder(Edit, w, ScreenRect);
}

void RegisterTransparentEdit(TCustomXPEdit* Edit) {
  if (!TransparentEditList) return;
  auto& l = *TransparentEditList;
  // The first edit in the list installs the hook for this thread, and UnregisterTransparentEdit
  // removes it with the last.
  if (l.empty() && !TransparentEditHook)
    TransparentEditHook = win::SetWindowsHookExA(win::WH_CALLWNDPROC, TransparentEditHookProc, nullptr,
                                                 win::GetCurrentThreadId());
  if (std::find(l.begin(), l.end(), Edit) == l.end()) l.push_back(Edit);
}

void UnregisterTransparentEdit(TCustomXPEdit* Edit) {
  if (!TransparentEditList) return;
  auto& l = *TransparentEditList;
  l.erase(std::remove(l.begin(), l.end(), Edit), l.end());
  if (l.empty() && TransparentEditHook) {
    win::UnhookWindowsHookEx(TransparentEditHook);
    TransparentEditHook = nullptr;
  }
}

win::LRESULT TransparentEditHookProc(int Code, win::WPARAM WParam, win::LPARAM LParam) {
  // The other hooks are called first, so they see the message whichever way this one returns.
  win::LRESULT result = win::CallNextHookEx(TransparentEditHook, Code, WParam, LParam);
  const auto* m = reinterpret_cast<const win::CWPSTRUCT*>(LParam);
  if (!TransparentEditList || !m || gRepaintingUnder > 0) return result;
  bool wanted = m->message == win::WM_PAINT || m->message == win::WM_SIZE ||
                (m->message > vcl::CN_BASE && m->message < vcl::CN_BASE + 500);
  if (!wanted) return result;
  std::vector<TCustomXPEdit*> list = *TransparentEditList;  // invalidating may change the list
  for (TCustomXPEdit* e : list) {
    // An edit that has left the list may be gone already, so its pointer is compared with the live
    // list before it is used.
    if (std::find(TransparentEditList->begin(), TransparentEditList->end(), e) == TransparentEditList->end()) continue;
    if (e->HandleAllocated() && e->Transparent() && OverlapsTransparentEdit(e, *m)) e->Invalidate();
  }
  return result;
}

bool OverlapsTransparentEdit(TCustomXPEdit* Edit, const win::CWPSTRUCT& Msg) {
  vcl::TWinControl* c = vcl::FindControl(Msg.hwnd);
  // Counts controls with the same owner as the edit, and the owner itself. Other edits of this
  // family are left out, so two overlapping ones do not keep invalidating each other.
  bool goOn = (c && !c->Is<TCustomXPEdit>() && Edit->HandleAllocated() && c->Owner() == Edit->Owner()) ||
              (c && c == Edit->Owner());
  if (!goOn) return false;
  TRect a = ScreenRectOf(Msg.hwnd), b = ScreenRectOf(Edit->Handle());
  // Rectangles that merely touch, such as one ending at 100 and one starting at 100, do not
  // overlap.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace ctl
