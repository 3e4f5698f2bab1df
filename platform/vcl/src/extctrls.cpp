// Images, panels and timers.
#include "vcl/extctrls.h"

#include <algorithm>

#include "vcl/forms.h"

namespace vcl {

// Connects property names to code that takes a value from TReader and applies it. Plain fields are
// assigned directly; properties with side effects go through their setters.
void RegisterExtProperties() {
  RegisterComponentClass<TImage>();
  RegisterComponentClass<TPanel>();
  RegisterComponentClass<TTimer>();
  RegisterObjectProperty<TImage, TPicture>("Picture", [](TImage& i) { return i.Picture(); });
  // The bytes are kept in a named local because the stream is built on its pointer and must not
  // outlive it.
  RegisterProperty<TPicture>("Data", [](TPicture& p, TReader& r) {
    std::string data = r.ReadBinary();
    TPointerStream s(data.data(), int64_t(data.size()));
    p.ReadData(&s);
  });
  RegisterProperty<TImage>("Stretch", [](TImage& i, TReader& r) { i.Stretch = r.ReadBoolean(); });
  RegisterProperty<TImage>("Center", [](TImage& i, TReader& r) { i.Center = r.ReadBoolean(); });
  RegisterProperty<TImage>("Proportional", [](TImage& i, TReader& r) { i.Proportional = r.ReadBoolean(); });
  RegisterProperty<TImage>("Transparent", [](TImage& i, TReader& r) { i.Transparent = r.ReadBoolean(); });
  RegisterProperty<TImage>("AutoSize", [](TImage& i, TReader& r) { i.AutoSize = r.ReadBoolean(); });
  // The position is cast to TBevelCut, so the order must follow the enum. The array is static
  // because the cut lambda lives on in the registered readers after this function returns.
  static const char* cuts[] = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
  auto cut = [](TReader& r) {
    std::string v = r.ReadIdent();
    for (int i = 0; i < 4; ++i)
      if (SameText(v, cuts[i])) return TBevelCut(i);
    throw EReadError("Invalid property value");
  };
  RegisterProperty<TCustomPanel>("BevelInner", [cut](TCustomPanel& p, TReader& r) { p.BevelInner = cut(r); });
  RegisterProperty<TCustomPanel>("BevelOuter", [cut](TCustomPanel& p, TReader& r) { p.BevelOuter = cut(r); });
  RegisterProperty<TCustomPanel>("BevelWidth", [](TCustomPanel& p, TReader& r) { p.BevelWidth = int(r.ReadInteger()); });
  RegisterProperty<TCustomPanel>("ParentBackground",
                                 [](TCustomPanel& p, TReader& r) { p.SetParentBackground(r.ReadBoolean()); });
  // The timer setters may run in either order while a form loads: UpdateTimer starts nothing until
  // csLoading is gone.
  RegisterProperty<TTimer>("Interval", [](TTimer& t, TReader& r) { t.SetInterval(unsigned(r.ReadInteger())); });
  RegisterProperty<TTimer>("Enabled", [](TTimer& t, TReader& r) { t.SetEnabled(r.ReadBoolean()); });
}

namespace {
// The comma expression runs the registration once, during static initialization.
const bool extRegistered = (RegisterExtProperties(), true);
}  // namespace

// ---- TImage ----

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
  ControlStyle.Include(csReplicatable);
  FWidth = 105;
  FHeight = 105;
  // Any change in the picture comes back to the control, which then adjusts its size, transparency
  // and display.
  FPicture.OnChange = [this](TObject*) { PictureChanged(); };
}

void TImage::PictureChanged() {
  // An empty picture has no size, so the control keeps its present bounds instead of collapsing.
  if (AutoSize && FPicture.Width() > 0 && FPicture.Height() > 0)
    SetBounds(FLeft, FTop, FPicture.Width(), FPicture.Height());
  if (TGraphic* g = FPicture.Graphic()) {
    // Only bitmaps take over the control's Transparent setting. The comparison avoids a needless
    // set, which could report a further change and come back here.
    if (Transparent != g->Transparent() && dynamic_cast<TBitmap*>(g)) g->SetTransparent(Transparent);
  }
  Invalidate();
}

// Proportional alone only shrinks a picture that is too large; together with Stretch it also
// enlarges. In a 105 by 105 control a 210 by 100 picture has scales 0.5 and 1.05, takes the
// smaller and becomes 105 by 50. Center then puts it at y = 27.
TRect TImage::DestRect() {
  int w = FPicture.Width(), h = FPicture.Height();
  int cw = FWidth, ch = FHeight;
  if (Stretch || (Proportional && (w > cw || h > ch))) {
    // The size test keeps the divisions below away from zero; an empty picture gets the whole
    // control area.
    if (Proportional && w > 0 && h > 0) {
      double xs = double(cw) / w, ys = double(ch) / h;
      double s = std::min(xs, ys);
      w = int(w * s);
      h = int(h * s);
    } else {
      w = cw;
      h = ch;
    }
  }
  int x = 0, y = 0;
  if (Center) {
    x = (cw - w) / 2;
    y = (ch - h) / 2;
  }
  return Bounds(x, y, w, h);
}

void TImage::Paint() {
  if (TGraphic* g = FPicture.Graphic()) Canvas()->StretchDraw(DestRect(), g);
}

// ---- TCustomPanel ----

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks,
                  csReplicatable, csParentBackground};
  FWidth = 185;
  FHeight = 41;
  FColor = clBtnFace;
  // Otherwise the parent's colour would take the place of clBtnFace.
  FParentColor = false;
}

void TCustomPanel::SetParentBackground(bool Value) {
  if (Value)
    ControlStyle.Include(csParentBackground);
  else
    ControlStyle.Exclude(csParentBackground);
  Invalidate();
}

void TCustomPanel::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  c.Brush()->SetColor(FColor);
  c.FillRect(r);
  // Works on r by reference, so each bevel narrows what is left for the next one and for the text.
  // With both bevels drawn at width 1, a 185 by 41 client area leaves 2, 2 to 183, 39.
  auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    // bvSpace has no edge to draw but still takes up its width, unlike bvNone, which returned
    // above.
    win::UINT edge = cut == bvLowered ? win::BDR_SUNKENOUTER : cut == bvRaised ? win::BDR_RAISEDINNER : 0;
    for (int i = 0; i < BevelWidth; ++i) {
      if (edge) win::DrawEdge(c.Handle(), &r, edge, win::BF_RECT);
      win::InflateRect(&r, -1, -1);
    }
  };
  bevel(BevelOuter);
  bevel(BevelInner);
  if (!FText.empty()) {
    // A clear brush keeps the text from painting a box over the background. Brush and font are set
    // before the handle is fetched, since DrawTextA uses what is selected there.
    c.Brush()->SetStyle(bsClear);
    c.SetFont(&FFont);
    win::HDC dc = c.Handle();
    win::UINT f = win::DT_SINGLELINE | win::DT_VCENTER |
                  (Alignment == taCenter ? win::DT_CENTER : Alignment == taRightJustify ? win::DT_RIGHT : 0);
    win::DrawTextA(dc, FText.c_str(), int(FText.size()), &r, f);
  }
}

// ---- TTimer ----

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  // WM_TIMER needs a window to go to, so the component, which has none, allocates one. Ticks
  // therefore arrive only while the thread handles messages.
  FWindow = AllocateHWnd([this](TMessage& m) { WndProc(m); });
  UpdateTimer();
}

TTimer::~TTimer() {
  FEnabled = false;
  if (FWindow) {
    win::KillTimer(FWindow, 1);
    DeallocateHWnd(FWindow);
  }
}

// The inherited call ends the loading state; only after it can UpdateTimer start the timer with
// all properties read.
void TTimer::Loaded() {
  TComponent::Loaded();
  UpdateTimer();
}

// The one place that starts or stops the system timer. It kills the old one first, so each call
// that leaves the timer running begins a full new interval.
void TTimer::UpdateTimer() {
  if (!FWindow) return;
  win::KillTimer(FWindow, 1);
  if (FInterval != 0 && FEnabled && FOnTimer && !ComponentState().Contains(csLoading))
    if (win::SetTimer(FWindow, 1, FInterval, nullptr) == 0) throw EOutOfResources("Not enough timers available");
}

void TTimer::SetEnabled(bool Value) {
  // Setting the same value again must not restart the interval that is running.
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
  // Assigning a handler can start the timer and clearing it stops it, as UpdateTimer requires one.
  FOnTimer = std::move(Value);
  UpdateTimer();
}

void TTimer::Timer() {
  // Tested again because a WM_TIMER already in the queue can arrive after the timer was killed.
  if (FEnabled && FOnTimer) FOnTimer(this);
}

void TTimer::WndProc(TMessage& Message) {
  if (Message.Msg == win::WM_TIMER) {
    // An exception from the handler must not pass through the window procedure into the system's
    // message dispatch, so it is reported here.
    try {
      Timer();
    } catch (...) {
      Application->HandleException(this);
    }
    return;
  }
  Message.Result = win::DefWindowProcA(FWindow, Message.Msg, Message.WParam, Message.LParam);
}

}  // namespace vcl
