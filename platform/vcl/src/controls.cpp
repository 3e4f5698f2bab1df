// TControl, TWinControl, TCustomControl, TGraphicControl and message dispatching by id.
#include "vcl/controls.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include <win/input.h>

#include "vcl/forms.h"
#include "vcl/menus.h"

namespace vcl {

// ---- Message tables ----

namespace {

// Message handlers by class and message id. As a local static the map is built on first use, so
// registrations made during static initialisation find it ready whatever the order of the source
// files.
std::unordered_map<const TClass*, std::unordered_map<win::UINT, TMessageHandler>>& Tables() {
  static std::unordered_map<const TClass*, std::unordered_map<win::UINT, TMessageHandler>> t;
  return t;
}

std::unordered_map<win::HWND, TWinControl*>& HandleMap() {
  static std::unordered_map<win::HWND, TWinControl*> m;
  return m;
}

// The control whose window is being created. CreateWindowExA sends messages before it returns the
// handle, so VclWindowProc gives the first message of an unknown window to this control and clears
// the pointer.
TWinControl* gCreating = nullptr;
// The control that gets captured mouse input. For a control without a window the system capture is
// held by the parent's window, and this pointer says which child is meant.
TControl* gCaptureControl = nullptr;
// The control last seen under the mouse. ~TControl clears it, so no CM_MOUSELEAVE goes to a
// destroyed control.
TControl* gMouseControl = nullptr;

}  // namespace

void RegisterMessageHandler(const TClass* cls, win::UINT msg, TMessageHandler handler) {
  Tables()[cls][msg] = std::move(handler);
}

// Looks at this one class, not at its ancestors. The pointer refers to the slot in the table, so a
// later SetMessageHandler for the same message shows through it.
const TMessageHandler* GetMessageHandler(const TClass* cls, win::UINT msg) {
  auto t = Tables().find(cls);
  if (t == Tables().end()) return nullptr;
  auto h = t->second.find(msg);
  return h == t->second.end() ? nullptr : &h->second;
}

// Swaps the handler of exactly this class and returns the previous one, so the caller can chain to
// it or put it back. If there was none the result is empty; storing an empty handler makes
// FindMessageHandler go on to the parent class again.
TMessageHandler SetMessageHandler(const TClass* cls, win::UINT msg, TMessageHandler handler) {
  auto& slot = Tables()[cls][msg];
  TMessageHandler old = std::move(slot);
  slot = std::move(handler);
  return old;
}

namespace {
// Calls the routine through its address (never inlined), which is where a patch sits.
struct RoutineCall {
  TMessageRoutine routine;
  void operator()(TObject* self, TMessage& m) const { routine(self, m); }
};
}  // namespace

void RegisterMessageRoutine(const TClass* cls, win::UINT msg, TMessageRoutine routine) {
  RegisterMessageHandler(cls, msg, RoutineCall{routine});
}

TMessageRoutine GetMessageRoutine(const TClass* cls, win::UINT msg) {
  const TMessageHandler* h = GetMessageHandler(cls, msg);
  if (!h || !*h) return nullptr;
  // The result is null for a handler stored as any other callable type, so a plain function object
  // yields no routine address.
  const RoutineCall* call = h->target<RoutineCall>();
  return call ? call->routine : nullptr;
}

// The nearest class wins: the walk stops at the first non-empty handler. A handler in a derived
// class therefore replaces the inherited one and has to call it itself if its work is still
// wanted.
const TMessageHandler* FindMessageHandler(const TClass* cls, win::UINT msg) {
  for (const TClass* c = cls; c; c = c->parent)
    if (const TMessageHandler* h = GetMessageHandler(c, msg); h && *h) return h;
  return nullptr;
}

TShiftState KeysToShiftState(win::WORD Keys) {
  TShiftState s;
  if (Keys & win::MK_SHIFT) s.Include(ssShift);
  if (Keys & win::MK_CONTROL) s.Include(ssCtrl);
  if (Keys & win::MK_LBUTTON) s.Include(ssLeft);
  if (Keys & win::MK_RBUTTON) s.Include(ssRight);
  if (Keys & win::MK_MBUTTON) s.Include(ssMiddle);
  // The key flags of a mouse message have no bit for Alt, so it comes from the keyboard state; a
  // negative GetKeyState means the key is down.
  if (win::GetKeyState(win::VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

TShiftState KeyDataToShiftState(win::LPARAM KeyData) {
  TShiftState s;
  if (win::GetKeyState(win::VK_SHIFT) < 0) s.Include(ssShift);
  if (win::GetKeyState(win::VK_CONTROL) < 0) s.Include(ssCtrl);
  // Alt is taken from bit 29 of the message's key data, not from the keyboard state as Shift and
  // Ctrl are.
  if (KeyData & 0x20000000) s.Include(ssAlt);
  return s;
}

TShiftState ShiftStateNow() {
  TShiftState s;
  if (win::GetKeyState(win::VK_SHIFT) < 0) s.Include(ssShift);
  if (win::GetKeyState(win::VK_CONTROL) < 0) s.Include(ssCtrl);
  if (win::GetKeyState(win::VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

TControl* GetCaptureControl() { return gCaptureControl; }

void SetCaptureControl(TControl* Control) {
  // The old capture is dropped first and the new control recorded last. Handle() throws when no
  // window can be made, and then no control is left marked as holding the capture.
  win::ReleaseCapture();
  gCaptureControl = nullptr;
  if (!Control) return;
  if (auto* w = dynamic_cast<TWinControl*>(Control)) {
    win::SetCapture(w->Handle());
  } else if (Control->Parent()) {
    win::SetCapture(Control->Parent()->Handle());
  }
  gCaptureControl = Control;
}

// Each library window carries its control as a window property as well, so that an entry left
// over from a window manager reset (whose handle numbers start again) is not taken for a new window.
constexpr const char* kControlProp = "VclControl";

TWinControl* FindControl(win::HWND Handle) {
  auto it = HandleMap().find(Handle);
  if (it == HandleMap().end()) return nullptr;
  if (win::GetPropA(Handle, kControlProp) != static_cast<win::HANDLE>(it->second)) {
    // Even a plain lookup can change the map here, so do not call this while iterating over it.
    HandleMap().erase(it);
    return nullptr;
  }
  return it->second;
}

TCustomForm* GetParentForm(TControl* Control) {
  while (Control && Control->Parent()) Control = Control->Parent();
  // The loop ends at the topmost parent, or at null for a null Control; when the top is not a form
  // the result is null, so callers test it.
  return dynamic_cast<TCustomForm*>(Control);
}

// The control under the mouse changed: CM_MOUSELEAVE, CM_MOUSEENTER and the new control's hint.
static void MouseEntered(TControl* now) {
  if (gMouseControl == now) return;
  TControl* old = gMouseControl;
  // Recorded before the messages go out, so a handler that leads back here sees the new control
  // and does not repeat the pair.
  gMouseControl = now;
  if (old) old->Perform(CM_MOUSELEAVE);
  now->Perform(CM_MOUSEENTER);
  // A handler may have led to another control, or destroyed this one, whose destructor clears
  // gMouseControl; in either case the hint code must not use now.
  if (gMouseControl != now) return;
  win::POINT p{0, 0};
  win::GetCursorPos(&p);
  if (now->ShowHint() && !now->Hint().empty())
    Application->ActivateHint(now, p);
  else if (!Application->LastHint().empty())
    Application->CancelHint();
}

// ---- TControl ----

bool TControl::registered_ = [] {
  // The lambda runs while registered_ is initialised, which fills the tables without an explicit
  // call. A derived class that registers the same message takes precedence over these entries.
  RegisterMessage<TControl>(CM_FONTCHANGED, &TControl::CMFontChanged);
  RegisterMessage<TControl>(CM_PARENTFONTCHANGED, &TControl::CMParentFontChanged);
  RegisterMessage<TControl>(CM_PARENTCOLORCHANGED, &TControl::CMParentColorChanged);
  RegisterMessage<TControl>(CM_PARENTSHOWHINTCHANGED, &TControl::CMParentShowHintChanged);
  RegisterMessage<TControl>(CM_ENABLEDCHANGED, &TControl::CMEnabledChanged);
  RegisterMessage<TControl>(CM_VISIBLECHANGED, &TControl::CMVisibleChanged);
  RegisterMessage<TControl>(CM_TEXTCHANGED, &TControl::CMTextChanged);
  RegisterMessage<TControl>(CM_MOUSEENTER, &TControl::CMMouseEnter);
  RegisterMessage<TControl>(CM_MOUSELEAVE, &TControl::CMMouseLeave);
  RegisterMessage<TControl>(win::WM_LBUTTONDOWN, &TControl::WMLButtonDown);
  RegisterMessage<TControl>(win::WM_LBUTTONUP, &TControl::WMLButtonUp);
  RegisterMessage<TControl>(win::WM_LBUTTONDBLCLK, &TControl::WMLButtonDblClk);
  RegisterMessage<TControl>(win::WM_RBUTTONDOWN, &TControl::WMRButtonDown);
  RegisterMessage<TControl>(win::WM_RBUTTONUP, &TControl::WMRButtonUp);
  RegisterMessage<TControl>(win::WM_MOUSEMOVE, &TControl::WMMouseMove);
  RegisterMessage<TControl>(win::WM_MOUSEWHEEL, &TControl::WMMouseWheel);
  RegisterMessage<TControl>(win::WM_CONTEXTMENU, &TControl::WMContextMenu);

  RegisterProperty<TControl>("Left", [](TControl& c, TReader& r) { c.SetLeft(int(r.ReadInteger())); });
  RegisterProperty<TControl>("Top", [](TControl& c, TReader& r) { c.SetTop(int(r.ReadInteger())); });
  RegisterProperty<TControl>("Width", [](TControl& c, TReader& r) { c.SetWidth(int(r.ReadInteger())); });
  RegisterProperty<TControl>("Height", [](TControl& c, TReader& r) { c.SetHeight(int(r.ReadInteger())); });
  RegisterProperty<TControl>("ClientWidth", [](TControl& c, TReader& r) { c.SetClientWidth(int(r.ReadInteger())); });
  RegisterProperty<TControl>("ClientHeight",
                             [](TControl& c, TReader& r) { c.SetClientHeight(int(r.ReadInteger())); });
  RegisterProperty<TControl>("Caption", [](TControl& c, TReader& r) { c.SetText(r.ReadString()); });
  RegisterProperty<TControl>("Text", [](TControl& c, TReader& r) { c.SetText(r.ReadString()); });
  RegisterProperty<TControl>("Visible", [](TControl& c, TReader& r) { c.SetVisible(r.ReadBoolean()); });
  RegisterProperty<TControl>("Enabled", [](TControl& c, TReader& r) { c.SetEnabled(r.ReadBoolean()); });
  RegisterProperty<TControl>("Hint", [](TControl& c, TReader& r) { c.SetHint(r.ReadString()); });
  RegisterProperty<TControl>("ShowHint", [](TControl& c, TReader& r) { c.SetShowHint(r.ReadBoolean()); });
  RegisterProperty<TControl>("ParentShowHint",
                             [](TControl& c, TReader& r) { c.SetParentShowHint(r.ReadBoolean()); });
  RegisterProperty<TControl>("ParentFont", [](TControl& c, TReader& r) { c.SetParentFont(r.ReadBoolean()); });
  RegisterProperty<TControl>("ParentColor", [](TControl& c, TReader& r) { c.SetParentColor(r.ReadBoolean()); });
  RegisterProperty<TControl>("Color", [](TControl& c, TReader& r) {
    if (r.NextValue() == vaInt)
      c.SetColor(TColor(r.ReadInteger()));
    else
      c.SetColor(StringToColor(r.ReadIdent()));
  });
  RegisterProperty<TControl>("HelpContext", [](TControl& c, TReader& r) { c.HelpContext = int(r.ReadInteger()); });
  RegisterProperty<TControl>("HelpKeyword", [](TControl& c, TReader& r) { c.HelpKeyword = r.ReadString(); });
  RegisterProperty<TControl>("HelpType", [](TControl& c, TReader& r) {
    c.HelpType = SameText(r.ReadIdent(), "htKeyword") ? htKeyword : htContext;
  });
  RegisterProperty<TControl>("Cursor", [](TControl& c, TReader& r) {
    if (r.NextValue() == vaInt) c.Cursor = TCursor(r.ReadInteger());
    else r.ReadIdent();
  });
  RegisterProperty<TControl>("Align", [](TControl& c, TReader& r) {
    // The index of a name is cast to TAlign, so the array must keep the order of that enum:
    // alClient at 5 becomes TAlign(5). An unknown name matches nothing and leaves the alignment as
    // it was.
    static const char* names[] = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"};
    std::string v = r.ReadIdent();
    for (int i = 0; i < 7; ++i)
      if (SameText(v, names[i])) c.SetAlign(TAlign(i));
  });
  RegisterProperty<TControl>("Anchors", [](TControl& c, TReader& r) {
    static const char* names[] = {"akLeft", "akTop", "akRight", "akBottom"};
    // Starts empty, so the set that is read replaces the old anchors as a whole; names that match
    // none of the four are passed over.
    TAnchors a;
    for (const auto& e : r.ReadSet())
      for (int i = 0; i < 4; ++i)
        if (SameText(e, names[i])) a.Include(TAnchorKind(i));
    c.Anchors = a;
  });
  RegisterObjectProperty<TControl, TFont>("Font", [](TControl& c) { return c.Font(); });
  RegisterProperty<TFont>("Name", [](TFont& f, TReader& r) { f.SetName(r.ReadString()); });
  RegisterProperty<TFont>("Size", [](TFont& f, TReader& r) { f.SetSize(int(r.ReadInteger())); });
  RegisterProperty<TFont>("Height", [](TFont& f, TReader& r) { f.SetHeight(int(r.ReadInteger())); });
  RegisterProperty<TFont>("Charset", [](TFont& f, TReader& r) {
    if (r.NextValue() == vaInt)
      f.SetCharset(TFontCharset(r.ReadInteger()));
    else
      f.SetCharset(SameText(r.ReadIdent(), "ANSI_CHARSET") ? 0 : DEFAULT_CHARSET);
  });
  RegisterProperty<TFont>("Color", [](TFont& f, TReader& r) {
    if (r.NextValue() == vaInt)
      f.SetColor(TColor(r.ReadInteger()));
    else
      f.SetColor(StringToColor(r.ReadIdent()));
  });
  RegisterProperty<TFont>("Style", [](TFont& f, TReader& r) {
    static const char* names[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
    TFontStyles s;
    for (const auto& e : r.ReadSet())
      for (int i = 0; i < 4; ++i)
        if (SameText(e, names[i])) s.Include(TFontStyle(i));
    f.SetStyle(s);
  });
  RegisterProperty<TFont>("Pitch", [](TFont& f, TReader& r) {
    std::string v = r.ReadIdent();
    f.SetPitch(SameText(v, "fpFixed") ? fpFixed : SameText(v, "fpVariable") ? fpVariable : fpDefault);
  });
  return true;
}();

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  // Perform and VclWindowProc both go through WindowProc, so whoever replaces it sees the
  // control's messages ahead of WndProc.
  WindowProc = [this](TMessage& m) { WndProc(m); };
  ControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  // A font changed directly cuts the link to the parent's font. ParentFontChanged raises
  // FTakingParentFont around its Assign, so taking over the parent's font does not cut it.
  FFont.OnChange = [this](TObject*) {
    if (!FTakingParentFont) FParentFont = false;
    Perform(CM_FONTCHANGED);
  };
}

// Clears the global pointers to this control before it goes. A windowed control has already left
// its parent in ~TWinControl, so the last step acts for controls without a window.
TControl::~TControl() {
  if (gCaptureControl == this) SetCaptureControl(nullptr);
  if (gMouseControl == this) gMouseControl = nullptr;
  if (FParent) FParent->RemoveControl(this);
}

TPersistent* TControl::GetParentComponent() const { return FParent; }

void TControl::ReadState(TReader& Reader) {
  // Set before SetParent, because joining a parent runs UpdateControlState, and UpdateShowing does
  // not show a control while csReadingState is on. Both ways out clear it.
  ControlState.Include(csReadingState);
  if (auto* p = dynamic_cast<TWinControl*>(Reader.Parent())) SetParent(p);
  try {
    TComponent::ReadState(Reader);
  } catch (...) {
    ControlState.Exclude(csReadingState);
    throw;
  }
  ControlState.Exclude(csReadingState);
}

// SetParentFont and SetParentColor do not fetch the parent's values while csReading is set, so
// they are taken over here.
void TControl::Loaded() {
  TComponent::Loaded();
  if (FParent) {
    if (FParentFont) ParentFontChanged();
    if (FParentColor) Perform(CM_PARENTCOLORCHANGED);
  }
}

void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  // Both places need repainting: this call marks the old rectangle, the one after the assignments
  // marks the new one.
  InvalidateControl(FVisible, false);
  FLeft = ALeft;
  FTop = ATop;
  FWidth = std::max(0, AWidth);
  FHeight = std::max(0, AHeight);
  InvalidateControl(FVisible, false);
  RequestAlign();
}

TRect TControl::ClientRect() { return Rect(0, 0, FWidth, FHeight); }

// Keeps the difference between outer and client size. A 200 by 100 control with a 190 by 70 client
// area, asked for 300 by 200, becomes 200 - 190 + 300 = 310 wide and 100 - 70 + 200 = 230 high.
void TControl::SetClientSize(int W, int H) {
  TRect c = ClientRect();
  SetBounds(FLeft, FTop, FWidth - c.Width() + W, FHeight - c.Height() + H);
}

// Climbs the parents, adding offsets, until it meets a control with a window, whose origin the
// system knows. A graphic control at 10, 20 in a window whose client area starts at 100, 200 gives
// 110, 220.
TPoint TControl::ClientOrigin() {
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated()) {
    TPoint p{0, 0};
    win::ClientToScreen(w->FHandle, &p);
    return p;
  }
  if (!FParent) return Point(FLeft, FTop);
  TPoint p = FParent->ClientOrigin();
  p.x += FLeft;
  p.y += FTop;
  return p;
}

TPoint TControl::ClientToScreen(TPoint P) {
  TPoint o = ClientOrigin();
  return Point(P.x + o.x, P.y + o.y);
}

TPoint TControl::ScreenToClient(TPoint P) {
  TPoint o = ClientOrigin();
  return Point(P.x - o.x, P.y - o.y);
}

TPoint TControl::ScreenCenter() {
  TRect c = ClientRect();
  return ClientToScreen(Point(c.Width() / 2, c.Height() / 2));
}

void TControl::SetVisible(bool Value) {
  if (FVisible == Value) return;
  // Called while FVisible still holds the old value; if it throws, nothing has changed yet.
  VisibleChanging();
  FVisible = Value;
  Perform(CM_VISIBLECHANGED, Value);
  RequestAlign();
}

void TControl::Show() {
  if (FParent) FParent->Show();
  SetVisible(true);
  BringToFront();
}

bool TControl::IsVisibleInTree() const {
  for (const TControl* c = this; c; c = c->FParent)
    if (!c->FVisible) return false;
  return true;
}

void TControl::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Perform(CM_ENABLEDCHANGED);
}

std::string TControl::GetText() { return FText; }

void TControl::SetText(const std::string& Value) {
  if (FText == Value) return;
  FText = Value;
  Perform(CM_TEXTCHANGED);
}

void TControl::SetParentFont(bool Value) {
  if (FParentFont == Value) return;
  FParentFont = Value;
  if (Value && FParent && !ComponentState().Contains(csReading)) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!FParent) return;
  // Must be reset on every way out: left set, a later direct font change would no longer clear
  // FParentFont.
  FTakingParentFont = true;
  try {
    FFont.Assign(FParent->Font());
  } catch (...) {
    FTakingParentFont = false;
    throw;
  }
  FTakingParentFont = false;
  FParentFont = true;
}

void TControl::SetColor(TColor Value) {
  // An equal colour still goes through when it came from the parent so far, since setting it
  // explicitly has to cut that link.
  if (FColor == Value && !FParentColor) return;
  FColor = Value;
  FParentColor = false;
  Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool Value) {
  if (FParentColor == Value) return;
  FParentColor = Value;
  if (Value && FParent && !ComponentState().Contains(csReading)) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetShowHint(bool Value) {
  if (FShowHint == Value && !FParentShowHint) return;
  FShowHint = Value;
  FParentShowHint = false;
  Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool Value) {
  if (FParentShowHint == Value) return;
  FParentShowHint = Value;
  if (Value && FParent) Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetCtl3D(bool Value) {
  if (FCtl3D == Value) return;
  FCtl3D = Value;
  Perform(CM_CTL3DCHANGED);
}

void TControl::SetAlign(TAlign Value) {
  if (FAlign == Value) return;
  FAlign = Value;
  RequestAlign();
}

void TControl::RequestAlign() {
  if (FParent && !ComponentState().Contains(csLoading)) FParent->AlignControls(this);
}

void TControl::Changed() { Perform(CM_CHANGED, 0, reinterpret_cast<win::LPARAM>(this)); }

// Hands a message to the control directly, without the window system, so it works before a window
// exists and returns once the handler is done.
win::LRESULT TControl::Perform(win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  WindowProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& Message) {
  Dispatch(Message);
}

// One handler runs, the nearest to the control's class. For CM_VISIBLECHANGED on a plain
// TWinControl that is CMVisibleChangedWin, and TControl::CMVisibleChanged is not called.
void TControl::Dispatch(TMessage& Message) {
  if (const TMessageHandler* h = FindMessageHandler(ClassType(), Message.Msg)) {
    (*h)(this, Message);
    return;
  }
  DefaultHandler(Message);
}

void TControl::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case win::WM_GETTEXT: {
      std::string t = FText;
      // WParam is the buffer size with the closing zero included. For a text of "Hello" and a size
      // of 4, n is 3: "Hel" and a zero are written and 3 is returned. A size of 0 writes nothing.
      size_t n = std::min(t.size(), Message.WParam ? size_t(Message.WParam - 1) : 0);
      if (Message.WParam) {
        std::memcpy(reinterpret_cast<char*>(Message.LParam), t.data(), n);
        reinterpret_cast<char*>(Message.LParam)[n] = 0;
      }
      Message.Result = win::LRESULT(n);
      break;
    }
    case win::WM_GETTEXTLENGTH: Message.Result = win::LRESULT(FText.size()); break;
    case win::WM_SETTEXT:
      FText = reinterpret_cast<const char*>(Message.LParam);
      Message.Result = 1;
      break;
    default: break;
  }
}

// Controls without a window are drawn on the parent's, so their rectangle is marked there. The
// cast leaves out windowed controls, which have their own Invalidate. For an opaque control no
// background erase is asked for.
void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
  if (!IsVisible || !FParent || !FParent->HandleAllocated() || dynamic_cast<TWinControl*>(this)) return;
  TRect r = BoundsRect();
  win::InvalidateRect(FParent->Handle(), &r, !(IsOpaque || ControlStyle.Contains(csOpaque)));
}

void TControl::Invalidate() { InvalidateControl(FVisible, ControlStyle.Contains(csOpaque)); }

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

// The end of FControls is the front: PaintControls draws in list order, so the last one lies on
// top, and ControlAtPos searches from the end.
void TControl::BringToFront() {
  if (FParent) {
    auto& l = FParent->FControls;
    auto it = std::find(l.begin(), l.end(), this);
    if (it != l.end()) {
      l.erase(it);
      l.push_back(this);
    }
    Invalidate();
  }
}

void TControl::SendToBack() {
  if (FParent) {
    auto& l = FParent->FControls;
    auto it = std::find(l.begin(), l.end(), this);
    if (it != l.end()) {
      l.erase(it);
      l.insert(l.begin(), this);
    }
    Invalidate();
  }
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

// Compares first, so a release has no effect while another control holds the capture.
void TControl::SetMouseCapture(bool Value) {
  if (MouseCapture() != Value) SetCaptureControl(Value ? this : nullptr);
}
bool TControl::MouseCapture() const { return gCaptureControl == this; }

// Enters Value as a user would: a click at the centre, Home and Shift+End to select the line, then
// typing, which replaces the selection.
void TControl::AnswerInput(const std::string& Value) {
  TPoint c = ScreenCenter();
  win::input::Click(c.x, c.y);
  win::input::Key(win::VK_HOME);
  win::input::KeyDown(win::VK_SHIFT);
  win::input::Key(win::VK_END);
  win::input::KeyUp(win::VK_SHIFT);
  win::input::Type(Value);
}

namespace {
// The coordinates are signed 16-bit halves. While captured, the mouse can be left of or above the
// control; 0xFFFB then has to read as -5, not 65531.
int MouseX(const TMessage& m) { return short(win::LOWORD(win::DWORD(m.LParam))); }
int MouseY(const TMessage& m) { return short(win::HIWORD(win::DWORD(m.LParam))); }
}  // namespace

void TControl::WMLButtonDown(TMessage& Message) {
  if (ControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
  // The flag pairs press and release: WMLButtonUp calls Click if it finds csClicked set.
  if (ControlStyle.Contains(csClickEvents)) ControlState.Include(csClicked);
  // until the button comes up, so that a control focused by the press can tell
  ControlState.Include(csLButtonDown);
  MouseDown(mbLeft, KeysToShiftState(win::WORD(Message.WParam)), MouseX(Message), MouseY(Message));
}

// The system sends this in place of the second button-down. csClicked is not set, so the release
// that follows gives a MouseUp but no second Click.
void TControl::WMLButtonDblClk(TMessage& Message) {
  if (ControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
  if (ControlStyle.Contains(csClickEvents)) DblClick();
  MouseDown(mbLeft, KeysToShiftState(win::WORD(Message.WParam)) + TShiftState{ssDouble}, MouseX(Message),
            MouseY(Message));
}

void TControl::WMLButtonUp(TMessage& Message) {
  // the window's default first: a caption button pressed with the mouse fires on its release
  if (auto* win = dynamic_cast<TWinControl*>(this); win && win->HandleAllocated()) DefaultHandler(Message);
  // The flags are read and cleared, and the capture released, before Click runs, because a click
  // handler may open another window that needs the mouse.
  bool clicked = ControlState.Contains(csClicked);
  ControlState.Exclude(csClicked);
  ControlState.Exclude(csLButtonDown);
  if (ControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
  int x = MouseX(Message), y = MouseY(Message);
  if (clicked) {
    TRect r = ClientRect();
    // A release outside the client area cancels the click; the right and bottom edges are
    // exclusive.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) Click();
  }
  MouseUp(mbLeft, KeysToShiftState(win::WORD(Message.WParam)), x, y);
}

void TControl::WMRButtonDown(TMessage& Message) {
  MouseDown(mbRight, KeysToShiftState(win::WORD(Message.WParam)), MouseX(Message), MouseY(Message));
}
void TControl::WMRButtonUp(TMessage& Message) {
  DefaultHandler(Message);  // the window's default asks for the context menu
  MouseUp(mbRight, KeysToShiftState(win::WORD(Message.WParam)), MouseX(Message), MouseY(Message));
}
void TControl::WMMouseMove(TMessage& Message) {
  MouseMove(KeysToShiftState(win::WORD(Message.WParam)), MouseX(Message), MouseY(Message));
}

void TControl::WMMouseWheel(TMessage& Message) {
  TShiftState shift = KeysToShiftState(win::LOWORD(win::DWORD(Message.WParam)));
  int delta = win::GET_WHEEL_DELTA_WPARAM(Message.WParam);
  // Unlike in the button and move messages, this position is in screen coordinates.
  TPoint pos{short(win::LOWORD(win::DWORD(Message.LParam))), short(win::HIWORD(win::DWORD(Message.LParam)))};
  if (DoMouseWheel(shift, delta, pos)) Message.Result = 1;
  else DefaultHandler(Message);
}

// Collects movement until a full step of WHEEL_DELTA (120) is reached. Three messages of 50 make
// 150 at the third: one step up, and 30 stays for later. A single -240 gives two steps down. The
// result is that of the last step, or false when no step was reached. Movement taken by
// OnMouseWheel is not collected.
bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  if (handled) return true;
  FWheelAccumulator += WheelDelta;
  while (FWheelAccumulator >= win::WHEEL_DELTA || FWheelAccumulator <= -win::WHEEL_DELTA) {
    if (FWheelAccumulator < 0) {
      FWheelAccumulator += win::WHEEL_DELTA;
      handled = DoMouseWheelDown(Shift, MousePos);
    } else {
      FWheelAccumulator -= win::WHEEL_DELTA;
      handled = DoMouseWheelUp(Shift, MousePos);
    }
  }
  return handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
  return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
  return handled;
}

// The menu position is in screen coordinates. Without an auto-popup menu the message goes to
// DefaultHandler; for a window the system's default then passes it on to the parent window.
void TControl::WMContextMenu(TMessage& Message) {
  TPopupMenu* menu = GetPopupMenu();
  if (menu && menu->AutoPopup) {
    int x = short(win::LOWORD(win::DWORD(Message.LParam))), y = short(win::HIWORD(win::DWORD(Message.LParam)));
    if (x == -1 && y == -1) {  // from the keyboard: at the control's centre
      TPoint c = ScreenCenter();
      x = c.x;
      y = c.y;
    }
    menu->PopupComponent = this;
    menu->Popup(x, y);
    Message.Result = 1;
    return;
  }
  DefaultHandler(Message);
}

void TControl::CMFontChanged(TMessage&) { Invalidate(); }
void TControl::CMParentFontChanged(TMessage&) {
  if (FParentFont) ParentFontChanged();
}
void TControl::CMParentColorChanged(TMessage& Message) {
  if (FParentColor && FParent) {
    // A sender can pass the colour along in LParam, with a non-zero WParam; otherwise the parent's
    // current colour is read.
    TColor c = Message.WParam ? TColor(Message.LParam) : FParent->Color();
    FColor = c;
    Perform(CM_COLORCHANGED);
    // A CM_COLORCHANGED handler may call SetColor, which clears the flag; the link to the parent
    // is put back here.
    FParentColor = true;
  }
}
void TControl::CMParentShowHintChanged(TMessage&) {
  if (FParentShowHint && FParent) FShowHint = FParent->ShowHint();
}
void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }
// Passes true even when the control was just hidden, as its old place needs a repaint. csOpaque
// counts only while it is visible, so hiding also erases the background.
void TControl::CMVisibleChanged(TMessage&) { InvalidateControl(true, FVisible && ControlStyle.Contains(csOpaque)); }
void TControl::CMTextChanged(TMessage&) { Invalidate(); }
void TControl::CMMouseEnter(TMessage&) {
  if (OnMouseEnter) OnMouseEnter(this);
}
void TControl::CMMouseLeave(TMessage&) {
  if (OnMouseLeave) OnMouseLeave(this);
}

// ---- TWinControl ----

bool TWinControl::registered_ = [] {
  RegisterMessage<TWinControl>(win::WM_PAINT, &TWinControl::WMPaint);
  RegisterMessage<TWinControl>(win::WM_PRINTCLIENT, &TWinControl::WMPrintClient);
  RegisterMessage<TWinControl>(win::WM_SETTEXT, &TWinControl::WMSetText);
  RegisterMessage<TWinControl>(win::WM_ERASEBKGND, &TWinControl::WMEraseBkgnd);
  RegisterMessage<TWinControl>(win::WM_SETFOCUS, &TWinControl::WMSetFocus);
  RegisterMessage<TWinControl>(win::WM_KILLFOCUS, &TWinControl::WMKillFocus);
  RegisterMessage<TWinControl>(win::WM_SIZE, &TWinControl::WMSize);
  RegisterMessage<TWinControl>(win::WM_MOVE, &TWinControl::WMMove);
  RegisterMessage<TWinControl>(win::WM_WINDOWPOSCHANGED, &TWinControl::WMWindowPosChanged);
  RegisterMessage<TWinControl>(win::WM_KEYDOWN, &TWinControl::WMKeyDown);
  RegisterMessage<TWinControl>(win::WM_SYSKEYDOWN, &TWinControl::WMSysKeyDown);
  RegisterMessage<TWinControl>(win::WM_KEYUP, &TWinControl::WMKeyUp);
  RegisterMessage<TWinControl>(win::WM_SYSKEYUP, &TWinControl::WMKeyUp);
  RegisterMessage<TWinControl>(win::WM_CHAR, &TWinControl::WMChar);
  RegisterMessage<TWinControl>(win::WM_SYSCHAR, &TWinControl::WMSysChar);
  RegisterMessage<TWinControl>(win::WM_NCDESTROY, &TWinControl::WMNCDestroy);
  RegisterMessage<TWinControl>(win::WM_SETCURSOR, &TWinControl::WMSetCursor);
  RegisterMessage<TWinControl>(CM_DIALOGKEY, &TWinControl::CMDialogKey);
  RegisterMessage<TWinControl>(CM_DIALOGCHAR, &TWinControl::CMDialogChar);
  RegisterMessage<TWinControl>(CM_CHILDKEY, &TWinControl::CMChildKey);
  RegisterMessage<TWinControl>(CM_ENTER, &TWinControl::CMEnter);
  RegisterMessage<TWinControl>(CM_EXIT, &TWinControl::CMExit);
  RegisterMessage<TWinControl>(CM_FOCUSCHANGED, &TWinControl::CMFocusChanged);
  RegisterMessage<TWinControl>(CM_SHOWINGCHANGED, &TWinControl::CMShowingChanged);
  RegisterMessage<TWinControl>(CM_VISIBLECHANGED, &TWinControl::CMVisibleChangedWin);
  RegisterMessage<TWinControl>(CM_ENABLEDCHANGED, &TWinControl::CMEnabledChangedWin);
  RegisterMessage<TWinControl>(CM_FONTCHANGED, &TWinControl::CMFontChangedWin);
  RegisterMessage<TWinControl>(CM_COLORCHANGED, &TWinControl::CMColorChanged);
  RegisterMessage<TWinControl>(CM_SHOWHINTCHANGED, &TWinControl::CMShowHintChanged);
  RegisterMessage<TWinControl>(CM_INVALIDATE, &TWinControl::CMInvalidate);
  RegisterMessage<TWinControl>(CM_RECREATEWND, &TWinControl::CMRecreateWnd);
  RegisterProperty<TWinControl>("TabOrder", [](TWinControl& c, TReader& r) { c.SetTabOrder(int(r.ReadInteger())); });
  RegisterProperty<TWinControl>("TabStop", [](TWinControl& c, TReader& r) { c.SetTabStop(r.ReadBoolean()); });
  return true;
}();

// Finds the control for the handle and runs its WindowProc. A message for an unknown window while
// a control is being created belongs to that control, which is bound to the handle here.
win::LRESULT VclWindowProc(win::HWND hWnd, win::UINT Msg, win::WPARAM wParam, win::LPARAM lParam) {
  TWinControl* c = FindControl(hWnd);
  if (!c && gCreating) {
    c = gCreating;
    gCreating = nullptr;
    c->FHandle = hWnd;
    // FHandle, the map and the window property are set together, because FindControl and
    // HandleAllocated check one against the other.
    HandleMap()[hWnd] = c;
    win::SetPropA(hWnd, kControlProp, c);
  }
  if (!c) return win::DefWindowProcA(hWnd, Msg, wParam, lParam);
  TMessage m{Msg, wParam, lParam, 0};
  try {
    c->WindowProc(m);
  } catch (...) {
    // An exception must not pass through the system's calling code, so it ends here and is
    // reported; the caller gets whatever Result holds by then.
    Application->HandleException(c);
  }
  return m.Result;
}

__attribute__((noinline, used)) void hooks::InsertControl(TWinControl* self, TControl* control) {
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    self->FWinControls.push_back(w);
    // FTabList starts in insertion order; SetTabOrder rearranges it without touching FWinControls.
    self->FTabList.push_back(w);
  } else {
    self->FControls.push_back(control);
  }
  // Set before the calls below, because font, colour and hint setting are all read through
  // FParent.
  control->FParent = self;
  if (control->FParentFont) control->ParentFontChanged();
  if (control->FParentColor) control->Perform(CM_PARENTCOLORCHANGED);
  if (control->FParentShowHint) control->Perform(CM_PARENTSHOWHINTCHANGED);
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    if (w->HandleAllocated() && self->HandleAllocated()) win::SetParent(w->FHandle, self->FHandle);
    w->UpdateControlState();
  } else {
    control->Invalidate();
  }
  // The last argument tells the direction: 1 for a child that came, 0 from RemoveControl for one
  // that goes.
  self->Perform(CM_CONTROLCHANGE, reinterpret_cast<win::WPARAM>(control), 1);
  if (!control->ComponentState().Contains(csLoading)) control->RequestAlign();
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  // Replaces the set chosen by TControl and adds csAcceptsControls, which makes CreateParams ask
  // for WS_CLIPCHILDREN.
  ControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  FBrush.SetColor(FColor);
  FDefWndProc = win::DefWindowProcA;
}

// Each deleted child calls RemoveControl on this parent, which takes it out of its list and lets
// the loops end. This control then leaves its own parent here, because in ~TControl a dynamic_cast
// to TWinControl would fail and the wrong list would be searched. The window goes last.
TWinControl::~TWinControl() {
  // children first, while this is still a windowed control
  while (!FWinControls.empty()) delete FWinControls.back();
  while (!FControls.empty()) delete FControls.back();
  if (FParent) {
    FParent->RemoveControl(this);
    FParent = nullptr;
  }
  DestroyHandle();
}

void TWinControl::InsertControl(TControl* AControl) { hooks::InsertControl(this, AControl); }

void TWinControl::RemoveControl(TControl* AControl) {
  if (AControl->FParent != this) return;
  Perform(CM_CONTROLCHANGE, reinterpret_cast<win::WPARAM>(AControl), 0);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    // The focus has to be given up while w still has its parent and its place in the lists.
    if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(w, true);
    FWinControls.erase(std::remove(FWinControls.begin(), FWinControls.end(), w), FWinControls.end());
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), w), FTabList.end());
    if (w->HandleAllocated()) {
      // The window is not destroyed but hidden and detached, so InsertControl can move it under
      // another parent later.
      w->FShowing = false;
      win::ShowWindow(w->FHandle, win::SW_HIDE);
      win::SetParent(w->FHandle, nullptr);
    }
  } else {
    // Done while FParent is still set, as the rectangle is marked on the parent's window.
    AControl->Invalidate();
    FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
  }
  if (gCaptureControl == AControl) SetCaptureControl(nullptr);
  AControl->FParent = nullptr;
  Realign();
}

bool TWinControl::ContainsControl(TControl* Control) const {
  for (TControl* c = Control; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

// Pos is in this control's client coordinates. The lists are searched from the end, where the
// topmost control is, and windowed children, when allowed, come before those drawn on the parent.
// Right and bottom edges are exclusive: a child at 10 with width 20 is hit from 10 to 29.
TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls) {
  auto hit = [&](TControl* c) {
    return c->FVisible && (AllowDisabled || c->FEnabled) && Pos.x >= c->FLeft && Pos.x < c->FLeft + c->FWidth &&
           Pos.y >= c->FTop && Pos.y < c->FTop + c->FHeight;
  };
  if (AllowWinControls)
    for (auto it = FWinControls.rbegin(); it != FWinControls.rend(); ++it)
      if (hit(*it)) return *it;
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
    if (hit(*it)) return *it;
  return nullptr;
}

void TWinControl::Broadcast(TMessage& Message) {
  // The copy keeps the iteration valid when a handler adds to or reorders the lists. The first
  // non-zero Result ends the round, so a key claimed by one control is not offered to the next.
  std::vector<TControl*> all(FControls.begin(), FControls.end());
  all.insert(all.end(), FWinControls.begin(), FWinControls.end());
  for (TControl* c : all) {
    c->WindowProc(Message);
    if (Message.Result != 0) return;
  }
}

// Unlike Broadcast, this tells every child whatever the others answer.
void TWinControl::NotifyControls(win::UINT Msg) {
  TMessage m{Msg, 0, 0, 0};
  std::vector<TControl*> all(FControls.begin(), FControls.end());
  all.insert(all.end(), FWinControls.begin(), FWinControls.end());
  for (TControl* c : all) c->WindowProc(m);
}

int TWinControl::TabOrder() const {
  if (!FParent) return -1;
  auto& l = FParent->FTabList;
  auto it = std::find(l.begin(), l.end(), this);
  return it == l.end() ? -1 : int(it - l.begin());
}

// Takes the control out first and then clamps to the shortened list. With A, B, C and A moved to
// 5, the size is 2 after the erase, Value becomes 2 and the order is B, C, A.
void TWinControl::SetTabOrder(int Value) {
  if (!FParent) return;
  auto& l = FParent->FTabList;
  auto it = std::find(l.begin(), l.end(), this);
  if (it == l.end()) return;
  l.erase(it);
  if (Value < 0) Value = 0;
  if (Value > int(l.size())) Value = int(l.size());
  l.insert(l.begin() + Value, this);
}

void TWinControl::SetTabStop(bool Value) {
  if (FTabStop == Value) return;
  FTabStop = Value;
  Perform(CM_TABSTOPCHANGED);
}

// Flattens the tree depth first: a child is followed by its own children before its next sibling.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
  for (TWinControl* c : FTabList) {
    List.push_back(c);
    c->GetTabOrderList(List);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  int n = int(list.size());
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (list[size_t(i)] == CurControl) start = i;
  // A CurControl that is not in the list starts at the far end: going forward, n - 1 wraps to 0;
  // going back, 0 wraps to n - 1.
  if (start < 0) start = GoForward ? n - 1 : 0;
  int i = start;
  for (int step = 0; step < n; ++step) {
    i = GoForward ? (i + 1) % n : (i - 1 + n) % n;
    TWinControl* c = list[size_t(i)];
    // CurControl itself is considered only on the last step, after all the others were refused.
    if (c == CurControl && step < n - 1) continue;
    if (c->CanFocus() && (!CheckTabStop || c->FTabStop) && (!CheckParent || c->FParent == this)) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  // Without the tab stop check the search stays among direct children, since CheckParent is the
  // opposite of CheckTabStop.
  if (TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) c->SetFocus();
}

// Checks each control from this one up to the form, but not the form itself, so a control on a
// form that is still hidden can be chosen.
bool TWinControl::CanFocus() {
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  for (TControl* c = this; c && c != form; c = c->FParent)
    if (!c->FVisible || !c->FEnabled) return false;
  return true;
}

bool TWinControl::Focused() { return FHandle && win::GetFocus() == FHandle; }

void TWinControl::SetFocus() {
  // A control on a form goes through FocusControl, so the form takes part in the change; a form
  // itself, or a control without one, calls the system directly.
  if (TCustomForm* f = GetParentForm(this); f && f != this) {
    f->FocusControl(this);
    return;
  }
  win::SetFocus(Handle());
}

// The window must still carry this control in its property. If not, the handle is forgotten, so
// this const method can change FHandle and FShowing.
bool TWinControl::HandleAllocated() const {
  if (!FHandle) return false;
  if (win::GetPropA(FHandle, kControlProp) == static_cast<const void*>(this)) return true;
  auto* self = const_cast<TWinControl*>(this);
  if (FindControl(FHandle) == self) HandleMap().erase(FHandle);
  self->FHandle = nullptr;
  self->FShowing = false;
  return false;
}

win::HWND TWinControl::Handle() {
  // Called for its side effect: a handle that no longer belongs to this control is cleared, so a
  // new window is made below.
  HandleAllocated();
  if (!FHandle) {
    CreateHandle();
    if (!FHandle) throw EInvalidOperation(Format("Control '%s' has no parent window", Name()));
  }
  return FHandle;
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  CreateWnd();
  if (!FHandle) return;
  for (TWinControl* c : FWinControls)
    if (c->FVisible) c->HandleNeeded();
}

void TWinControl::CreateParams(TCreateParams& Params) {
  Params.Caption = FText;
  Params.Style = win::WS_CHILD | win::WS_CLIPSIBLINGS;
  if (ControlStyle.Contains(csAcceptsControls)) Params.Style |= win::WS_CLIPCHILDREN;
  if (!FEnabled) Params.Style |= win::WS_DISABLED;
  if (FTabStop) Params.Style |= win::WS_TABSTOP;
  Params.X = FLeft;
  Params.Y = FTop;
  Params.Width = FWidth;
  Params.Height = FHeight;
  Params.WndParent = FParent ? FParent->Handle() : FParentWindow;
  Params.WindowClass.style = win::CS_VREDRAW | win::CS_HREDRAW;
  if (ControlStyle.Contains(csDoubleClicks)) Params.WindowClass.style |= win::CS_DBLCLKS;
  Params.WindowClass.lpfnWndProc = VclWindowProc;
  Params.WindowClass.hCursor = win::LoadCursorA(nullptr, win::IDC_ARROW);
  Params.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  // making the parent's window made this one too (the parent creates its children's): done
  if (FHandle && HandleAllocated()) return;
  // A child window needs a parent window. Returning here leaves FHandle null, which Handle() turns
  // into an error, while CreateHandle simply ends.
  if ((p.Style & win::WS_CHILD) && !p.WndParent) return;
  win::WNDCLASSA existing{};
  // A class is registered once per name, by the first control that needs it, so later controls of
  // that name share its style, cursor and window procedure.
  if (!win::GetClassInfoA(nullptr, p.WinClassName.c_str(), &existing)) {
    win::WNDCLASSA wc = p.WindowClass;
    wc.lpszClassName = p.WinClassName.c_str();
    win::RegisterClassA(&wc);
  }
  CreateWindowHandle(p);
  if (!FHandle) throw EOSError(Format("Error creating window for %s", ClassName()));
  UpdateBounds();
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
  TWinControl* outer = gCreating;
  // The window procedure claims gCreating with the first message during CreateWindowExA. If it did
  // not, for instance because the class uses another procedure, the handle is bound after the
  // call.
  gCreating = this;
  win::HWND h = win::CreateWindowExA(Params.ExStyle, Params.WinClassName.c_str(), Params.Caption.c_str(),
                                     Params.Style, Params.X, Params.Y, Params.Width, Params.Height,
                                     Params.WndParent, nullptr, nullptr, Params.Param);
  if (gCreating == this) gCreating = outer;
  if (h && !FHandle) {
    FHandle = h;
    HandleMap()[h] = this;
    win::SetPropA(h, kControlProp, this);
  }
}

void TWinControl::DestroyWnd() {
  win::HWND h = FHandle;
  if (!h) return;
  bool ours = win::GetPropA(h, kControlProp) == static_cast<win::HANDLE>(this);
  // Map entry and FHandle go before DestroyWindow, so messages sent during the destruction no
  // longer find this control.
  if (FindControl(h) == this) HandleMap().erase(h);
  FHandle = nullptr;
  FShowing = false;
  if (ours) win::DestroyWindow(h);  // not a window that took the number after a reset
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  // Children first: destroying the parent's window would take theirs along before their controls
  // had let go of the handles.
  for (TWinControl* c : FWinControls) c->DestroyHandle();
  DestroyWnd();
}

// Drops the window and lets UpdateControlState make a new one, which goes through CreateParams
// again and so picks up changed styles. If an ancestor is not showing, no window is made now;
// Handle() makes one when it is needed.
void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  bool wasShowing = FShowing;
  DestroyHandle();
  if (wasShowing || FVisible) UpdateControlState();
}

void TWinControl::UpdateBounds() {
  if (!FHandle) return;
  win::RECT r;
  win::GetWindowRect(FHandle, &r);
  // GetWindowRect gives screen coordinates, but a child's position is kept relative to its
  // parent's client area. The 2 converts the rectangle as two points, its corners.
  if (win::HWND p = win::GetParent(FHandle); p && (win::GetWindowLongA(FHandle, win::GWL_STYLE) & win::WS_CHILD))
    win::MapWindowPoints(nullptr, p, reinterpret_cast<win::POINT*>(&r), 2);
  FLeft = r.left;
  FTop = r.top;
  FWidth = r.right - r.left;
  FHeight = r.bottom - r.top;
}

// With a window the request goes to SetWindowPos and the fields are read back, since the system
// may grant other bounds. Without one the fields are set directly, negative sizes as 0, and
// CreateParams uses them later.
void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  if (FHandle) {
    win::SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    UpdateBounds();
  } else {
    FLeft = ALeft;
    FTop = ATop;
    FWidth = std::max(0, AWidth);
    FHeight = std::max(0, AHeight);
  }
  // The parent first fits this control among its siblings, then this one fits its own children
  // into the new area.
  RequestAlign();
  Realign();
}

// The stored size is used while there is no window and the parent has none either, or there is no
// parent to hold one. Otherwise Handle() is called, so merely asking for the client area can
// create the window.
TRect TWinControl::ClientRect() {
  if (!FHandle && !FParent && !ShowsWithoutParent()) return TControl::ClientRect();
  if (!FHandle && FParent && !FParent->HandleAllocated()) return TControl::ClientRect();
  TRect r;
  win::GetClientRect(Handle(), &r);
  return r;
}

void TWinControl::SetText(const std::string& Value) {
  if (FText == Value) return;
  if (HandleAllocated()) {
    win::SetWindowTextA(FHandle, Value.c_str());  // WM_SETTEXT keeps the text and tells the control
    // WMSetText has already sent CM_TEXTCHANGED in this case; going on would send it twice.
    if (FText == Value) return;
  }
  FText = Value;
  Perform(CM_TEXTCHANGED);
}

void TWinControl::WMSetText(TMessage& Message) {
  const char* text = reinterpret_cast<const char*>(Message.LParam);
  std::string value = text ? text : "";
  DefaultHandler(Message);
  if (value == FText) return;
  FText = value;
  Perform(CM_TEXTCHANGED);
}

void TWinControl::WMPrintClient(TMessage& Message) {
  constexpr win::LPARAM PRF_CHECKVISIBLE = 1;
  // Paints unless PRF_CHECKVISIBLE is set and the control is hidden. csPaintCopy is on just while
  // painting, so paint code can tell a copy from the screen, and the throwing path clears it too.
  if (Message.Result == 0 && (!(Message.LParam & PRF_CHECKVISIBLE) || FVisible)) {
    ControlState.Include(csPaintCopy);
    try {
      PaintHandler(Message);
    } catch (...) {
      ControlState.Exclude(csPaintCopy);
      throw;
    }
    ControlState.Exclude(csPaintCopy);
    return;
  }
  DefaultHandler(Message);
}

void TWinControl::Invalidate() {
  if (FHandle) win::InvalidateRect(FHandle, nullptr, !ControlStyle.Contains(csOpaque));
}

void TWinControl::Update() {
  if (FHandle) win::UpdateWindow(FHandle);
}

void TWinControl::SetEnabled(bool Value) { TControl::SetEnabled(Value); }

void TWinControl::EnableAlign() {
  // Counts nested locks: the children are aligned when the last one is released.
  if (--FAlignLevel == 0) Realign();
}

// One pass for one alignment. Each control placed takes its strip from R, and what is left goes to
// the next. In 300 by 200 a top panel of 40 leaves rows 40 to 200; a left panel of 50 then gets
// height 160 and leaves 250 by 160 for alClient.
void TWinControl::DoAlign(TAlign AAlign, TRect& R) {
  std::vector<TControl*> all(FWinControls.begin(), FWinControls.end());
  all.insert(all.end(), FControls.begin(), FControls.end());
  for (TControl* c : all) {
    if (c->FAlign != AAlign || !c->FVisible) continue;
    int w = c->FWidth, h = c->FHeight;
    switch (AAlign) {
      case alTop: c->SetBounds(R.left, R.top, R.Width(), h); R.top += h; break;
      case alBottom: c->SetBounds(R.left, R.bottom - h, R.Width(), h); R.bottom -= h; break;
      case alLeft: c->SetBounds(R.left, R.top, w, R.Height()); R.left += w; break;
      case alRight: c->SetBounds(R.right - w, R.top, w, R.Height()); R.right -= w; break;
      case alClient: c->SetBounds(R.left, R.top, R.Width(), R.Height()); break;
      default: break;
    }
  }
}

void TWinControl::AlignControls(TControl*) {
  if (FAlignLevel || ComponentState().Contains(csLoading)) return;
  bool any = false;
  for (TControl* c : FControls) any = any || c->FAlign != alNone;
  for (TControl* c : FWinControls) any = any || c->FAlign != alNone;
  if (!any) return;
  // SetBounds of a child asks this parent to align again through RequestAlign; the raised level
  // makes that call return at once.
  ++FAlignLevel;
  TRect r = ClientRect();
  AdjustClientRect(r);
  // The order gives top and bottom the full width, left and right the height between them, and
  // alClient the rest.
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) DoAlign(a, r);
  --FAlignLevel;
}

// The whole chain is looked at, not just the direct parent, because UpdateShowing leaves the
// children's FShowing as it was when it hides a control.
void TWinControl::UpdateControlState() {
  for (TControl* c = this; c; c = c->FParent) {
    if (!c->FParent) {
      auto* w = static_cast<TWinControl*>(c);
      if (!w->ShowsWithoutParent()) return;
    } else if (!c->FParent->FShowing) {
      return;
    }
  }
  UpdateShowing();
}

void TWinControl::UpdateShowing() {
  // the parent's state was checked by UpdateControlState or by the parent itself
  bool show = FVisible && !ControlState.Contains(csReadingState) && !ComponentState().Contains(csDestroying);
  if (show) {
    // The window must exist before its children can be shown in it, and they are shown before it
    // appears, so it opens complete.
    HandleNeeded();
    for (TWinControl* c : std::vector<TWinControl*>(FWinControls)) c->UpdateShowing();
  }
  if (FHandle && FShowing != show) {
    // Set before the message because CMShowingChanged reads it to choose between showing and
    // hiding; if a handler throws, the old value is put back.
    FShowing = show;
    try {
      Perform(CM_SHOWINGCHANGED);
    } catch (...) {
      FShowing = !show;
      throw;
    }
  }
}

void TWinControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case win::WM_SETFOCUS:
      // The form can refuse the focus; the message then ends here without reaching WMSetFocus.
      if (TCustomForm* f = GetParentForm(this); f && !f->SetFocusedControl(this)) return;
      break;
    case win::WM_KILLFOCUS:
      if (ControlState.Contains(csFocusing)) return;
      break;
    case win::WM_KEYDOWN:
    case win::WM_SYSKEYDOWN:
      // The key is first offered as a CN_ message, which comes back into this method and is
      // handled below. A non-zero answer means it was used as a dialog key, and WMKeyDown does not
      // see it.
      if (Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam) != 0) return;
      break;
    case win::WM_CHAR:
    case win::WM_SYSCHAR:
      if (Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam) != 0) return;
      break;
    case win::WM_MOUSELEAVE:
      // the mouse left the window: the control it was over (this one or a graphic child) hears so
      if (gMouseControl && (gMouseControl == this ||
                            (gMouseControl->FParent == this && !dynamic_cast<TWinControl*>(gMouseControl)))) {
        TControl* old = gMouseControl;
        gMouseControl = nullptr;
        old->Perform(CM_MOUSELEAVE);
      }
      break;
    default:
      if (Message.Msg >= win::WM_MOUSEFIRST && Message.Msg <= win::WM_MOUSELAST) {
        // The system reports leaving just once per request, so the tracking is renewed with each
        // move.
        if (Message.Msg == win::WM_MOUSEMOVE && FHandle) {
          win::TRACKMOUSEEVENT t;
          t.dwFlags = win::TME_LEAVE;
          t.hwndTrack = FHandle;
          win::TrackMouseEvent(&t);
        }
        if (IsControlMouseMsg(Message)) return;
        if (Message.Msg == win::WM_MOUSEMOVE) MouseEntered(this);
      }
      break;
  }
  if (Message.Msg == CN_KEYDOWN || Message.Msg == CN_SYSKEYDOWN) {
    // dialog keys: the child-key chain, then the form, unless the control wants the key
    win::WORD key = win::WORD(Message.WParam);
    // Set first so that the early returns below report the key as used; it goes back to 0 at the
    // end when nobody took it.
    Message.Result = 1;
    if (Perform(CM_CHILDKEY, key, reinterpret_cast<win::LPARAM>(this)) != 0) return;
    win::LRESULT mask = 0;
    switch (key) {
      case win::VK_TAB: mask = win::DLGC_WANTTAB; break;
      case win::VK_LEFT:
      case win::VK_RIGHT:
      case win::VK_UP:
      case win::VK_DOWN: mask = win::DLGC_WANTARROWS; break;
      case win::VK_RETURN:
      case win::VK_EXECUTE:
      case win::VK_ESCAPE:
      case win::VK_CANCEL: mask = win::DLGC_WANTALLKEYS; break;
      default: break;
    }
    // Keys without a mask are not offered to the form here. For the others the control can keep
    // the key through CM_WANTSPECIALKEY or the matching DLGC_ bit: one that answers DLGC_WANTTAB
    // gets Tab itself, otherwise the form sees it as CM_DIALOGKEY.
    if (mask && Perform(CM_WANTSPECIALKEY, key, 0) == 0 && (Perform(win::WM_GETDLGCODE) & mask) == 0) {
      TCustomForm* f = GetParentForm(this);
      if (f && f->Perform(CM_DIALOGKEY, key, Message.LParam) != 0) return;
    }
    Message.Result = 0;
    return;
  }
  if (Message.Msg == CN_CHAR || Message.Msg == CN_SYSCHAR) {
    Message.Result = 1;
    // A character typed with Alt is offered to the form in any case, a plain one only if the
    // control does not ask for characters, so an edit field can keep its letters.
    if (Message.Msg == CN_SYSCHAR || (Perform(win::WM_GETDLGCODE) & win::DLGC_WANTCHARS) == 0) {
      TCustomForm* f = GetParentForm(this);
      if (f && f->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0) return;
    }
    Message.Result = 0;
    return;
  }
  TControl::WndProc(Message);
}

bool TWinControl::IsControlMouseMsg(TMessage& Message) {
  TControl* target = nullptr;
  int x = short(win::LOWORD(win::DWORD(Message.LParam)));
  int y = short(win::HIWORD(win::DWORD(Message.LParam)));
  // A captured mouse belongs to the capturing child even outside its bounds. If a control other
  // than this one or its direct children holds the capture, no child is looked up.
  if (gCaptureControl && gCaptureControl->FParent == this) {
    target = gCaptureControl;
  } else if (!gCaptureControl || gCaptureControl == this) {
    target = ControlAtPos(Point(x, y), false);
  }
  if (Message.Msg == win::WM_MOUSEMOVE) MouseEntered(target ? target : this);
  if (!target) return false;
  // Converted to the child's own coordinates: 35, 12 over a child at 30, 10 arrives as 5, 2.
  // Negative values survive the cast to WORD, as MouseX and MouseY read them back signed.
  win::LPARAM lp = win::MAKELONG(win::WORD(x - target->FLeft), win::WORD(y - target->FTop));
  Message.Result = target->Perform(Message.Msg, Message.WParam, lp);
  return true;
}

void TWinControl::DefaultHandler(TMessage& Message) {
  if (!FHandle) {
    TControl::DefaultHandler(Message);
    return;
  }
  if (Message.Msg >= CM_BASE) return;  // component messages have no window default
  // Calls the default procedure directly; sending the message to the window would bring it back to
  // WndProc.
  Message.Result = win::CallWindowProcA(FDefWndProc, FHandle, Message.Msg, Message.WParam, Message.LParam);
}

// A plain windowed control lets the window's default procedure draw, with the DC in WParam;
// TCustomControl calls Paint here instead.
void TWinControl::PaintWindow(win::HDC DC) {
  TMessage m{win::WM_PAINT, reinterpret_cast<win::WPARAM>(DC), 0, 0};
  DefaultHandler(m);
}

void TWinControl::PaintControls(win::HDC DC, TControl*) {
  for (TControl* c : std::vector<TControl*>(FControls)) {
    if (!c->FVisible || c->FWidth <= 0 || c->FHeight <= 0) continue;
    int saved = win::SaveDC(DC);
    win::POINT org;
    win::GetViewportOrgEx(DC, &org);
    // Moves the origin to the child's corner and clips to its size, so it draws from 0, 0 and
    // stays inside its bounds. RestoreDC undoes both before the next child.
    win::SetViewportOrgEx(DC, org.x + c->FLeft, org.y + c->FTop, nullptr);
    win::IntersectClipRect(DC, 0, 0, c->FWidth, c->FHeight);
    c->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(DC), 0);
    win::RestoreDC(DC, saved);
  }
}

// The control is painted first and the children without windows on top of it. A DC in WParam
// belongs to the caller; without one BeginPaint supplies it, and EndPaint must then follow on the
// throwing path too.
void TWinControl::PaintHandler(TMessage& Message) {
  win::HDC dc = reinterpret_cast<win::HDC>(Message.WParam);
  win::PAINTSTRUCT ps{};
  if (!dc) dc = win::BeginPaint(FHandle, &ps);
  try {
    if (Message.WParam) {
      // painting into a given DC (WM_PRINTCLIENT, PaintTo): erase first
      TMessage e{win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(dc), 0, 0};
      WindowProc(e);
    }
    // Saved so that changes PaintWindow makes to the DC do not carry over to the children.
    int saved = win::SaveDC(dc);
    PaintWindow(dc);
    win::RestoreDC(dc, saved);
    PaintControls(dc, nullptr);
  } catch (...) {
    if (!Message.WParam) win::EndPaint(FHandle, &ps);
    throw;
  }
  if (!Message.WParam) win::EndPaint(FHandle, &ps);
}

// Draws the control and its visible child windows into a given DC. The DC in WParam keeps
// PaintHandler from calling BeginPaint. Nested offsets add up: a child at 10 in a control painted
// at 100 starts at 110.
void TWinControl::PaintTo(win::HDC DC, int X, int Y) {
  int saved = win::SaveDC(DC);
  win::POINT org;
  win::GetViewportOrgEx(DC, &org);
  win::SetViewportOrgEx(DC, org.x + X, org.y + Y, nullptr);
  win::IntersectClipRect(DC, 0, 0, FWidth, FHeight);
  TMessage m{win::WM_PAINT, reinterpret_cast<win::WPARAM>(DC), 0, 0};
  PaintHandler(m);
  for (TWinControl* c : FWinControls)
    if (c->FVisible) c->PaintTo(DC, c->FLeft, c->FTop);
  win::RestoreDC(DC, saved);
}

void TWinControl::WMPaint(TMessage& Message) { PaintHandler(Message); }

void TWinControl::WMEraseBkgnd(TMessage& Message) {
  win::HDC dc = reinterpret_cast<win::HDC>(Message.WParam);
  TRect r = ClientRect();
  FBrush.SetColor(FColor);
  win::FillRect(dc, &r, FBrush.Handle());
  Message.Result = 1;
}

void TWinControl::WMSetFocus(TMessage& Message) { DefaultHandler(Message); }
void TWinControl::WMKillFocus(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::WMSize(TMessage& Message) {
  // Brings the fields up to date also when the user or the system resized the window rather than
  // SetBounds; Realign then places the children in the new area.
  UpdateBounds();
  DefaultHandler(Message);
  Realign();
}

void TWinControl::WMMove(TMessage& Message) {
  UpdateBounds();
  DefaultHandler(Message);
}

void TWinControl::WMWindowPosChanged(TMessage& Message) {
  DefaultHandler(Message);
  UpdateBounds();
}

// With KeyPreview on, the form sees the key first and can end it there. KeyDown gets the key by
// reference: a handler that sets it to 0 swallows it, so true is returned and WMKeyDown skips the
// default. Any other value is written back for the default handler.
bool TWinControl::DoKeyDown(TMessage& Message) {
  win::WORD key = win::WORD(Message.WParam);
  TShiftState shift = KeyDataToShiftState(Message.LParam);
  TCustomForm* f = GetParentForm(this);
  if (f && f != this && f->KeyPreview && f->DoKeyDown(Message)) return true;
  if (ControlStyle.Contains(csNoStdEvents)) return false;
  KeyDown(key, shift);
  Message.WParam = key;
  return key == 0;
}

void TWinControl::KeyDown(win::WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(win::WORD& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

bool TWinControl::DoKeyUp(TMessage& Message) {
  win::WORD key = win::WORD(Message.WParam);
  TShiftState shift = KeyDataToShiftState(Message.LParam);
  TCustomForm* f = GetParentForm(this);
  if (f && f != this && f->KeyPreview && f->DoKeyUp(Message)) return true;
  if (ControlStyle.Contains(csNoStdEvents)) return false;
  KeyUp(key, shift);
  Message.WParam = key;
  return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& Message) {
  char ch = char(Message.WParam);
  TCustomForm* f = GetParentForm(this);
  if (f && f != this && f->KeyPreview && f->DoKeyPress(Message)) return true;
  if (ControlStyle.Contains(csNoStdEvents)) return false;
  KeyPress(ch);
  // Without the cast a character above 127 could be sign-extended: 0xE9 as a signed char is -23
  // and must go back as 0xE9.
  Message.WParam = static_cast<unsigned char>(ch);
  return ch == 0;
}

void TWinControl::WMKeyDown(TMessage& Message) {
  if (!DoKeyDown(Message)) DefaultHandler(Message);
}
void TWinControl::WMSysKeyDown(TMessage& Message) {
  if (!DoKeyDown(Message)) DefaultHandler(Message);
}
void TWinControl::WMKeyUp(TMessage& Message) {
  if (!DoKeyUp(Message)) DefaultHandler(Message);
}
void TWinControl::WMChar(TMessage& Message) {
  if (!DoKeyPress(Message)) DefaultHandler(Message);
}
bool TWinControl::ShowChildForInput(TControl*) { return false; }
void TWinControl::WMSysChar(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::WMNCDestroy(TMessage& Message) {
  DefaultHandler(Message);
  // Reached when the window is destroyed from outside, for instance along with its parent window.
  // DestroyWnd removes the map entry beforehand, so in its case the message does not arrive here.
  if (FHandle) HandleMap().erase(FHandle);
  FHandle = nullptr;
  FShowing = false;
}

void TWinControl::WMSetCursor(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::CMDialogKey(TMessage& Message) { Broadcast(Message); }
void TWinControl::CMDialogChar(TMessage& Message) { Broadcast(Message); }
void TWinControl::CMChildKey(TMessage& Message) {
  // Climbs parent by parent with the same message record, so an answer from any of them reaches
  // the sender in Result.
  if (FParent) FParent->WindowProc(Message);
}
void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }
void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}
void TWinControl::CMFocusChanged(TMessage& Message) { Broadcast(Message); }

void TWinControl::CMShowingChanged(TMessage&) {
  win::SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                    win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE |
                        (FShowing ? win::SWP_SHOWWINDOW : win::SWP_HIDEWINDOW));
}

void TWinControl::CMVisibleChangedWin(TMessage&) {
  if (!FVisible && FParent)
    if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(this, false);
  UpdateControlState();
  // UpdateControlState returns early when an ancestor is not showing; the window of a control just
  // hidden still has to be switched off then.
  if (!FVisible && FHandle && FShowing) UpdateShowing();
}

void TWinControl::CMEnabledChangedWin(TMessage&) {
  if (!FEnabled && FParent)
    if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(this, false);
  if (FHandle) win::EnableWindow(FHandle, FEnabled);
  Invalidate();
}

void TWinControl::CMFontChangedWin(TMessage&) {
  Invalidate();
  // Children that follow the parent's font fetch it now, and those with children of their own pass
  // the change on the same way.
  NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage&) {
  FBrush.SetColor(FColor);
  Invalidate();
  NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMShowHintChanged(TMessage&) { NotifyControls(CM_PARENTSHOWHINTCHANGED); }

void TWinControl::CMInvalidate(TMessage&) { Invalidate(); }
void TWinControl::CMRecreateWnd(TMessage&) { RecreateWnd(); }

// ---- Canvas of a control ----

TControlCanvas::~TControlCanvas() { FreeHandle(); }

// Releases only a DC that CreateHandle fetched; FDC stays null for one lent through SetHandle. The
// canvas lets go of the DC before it is released.
void TControlCanvas::FreeHandle() {
  if (FDC) {
    SetHandle(nullptr);
    win::ReleaseDC(FWindow, FDC);
    FDC = nullptr;
  }
}

// A control without a window borrows the parent's DC, with the origin moved to its corner and
// drawing clipped to its size, so canvas coordinates start at 0, 0 as in a window.
void TControlCanvas::CreateHandle() {
  if (!Control) return;
  if (auto* w = dynamic_cast<TWinControl*>(Control)) {
    FWindow = w->Handle();
    FDC = win::GetDC(FWindow);
  } else if (Control->Parent()) {
    FWindow = Control->Parent()->Handle();
    FDC = win::GetDC(FWindow);
    win::SetViewportOrgEx(FDC, Control->Left(), Control->Top(), nullptr);
    win::IntersectClipRect(FDC, 0, 0, Control->Width(), Control->Height());
  }
  if (FDC) SetHandle(FDC);
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) { FCanvas.Control = this; }
// Runs before ~TWinControl destroys the window the DC was fetched from.
TCustomControl::~TCustomControl() { FCanvas.FreeHandle(); }

void TCustomControl::PaintWindow(win::HDC DC) {
  FCanvas.FreeHandle();
  FCanvas.Lock();
  FCanvas.SetHandle(DC);
  try {
    Paint();
  } catch (...) {
    // The lent DC is valid for this paint alone, so it is taken out and the lock given back
    // whether Paint returns or throws.
    FCanvas.SetHandle(nullptr);
    FCanvas.Unlock();
    throw;
  }
  FCanvas.SetHandle(nullptr);
  FCanvas.Unlock();
}

bool TGraphicControl::registered_ = [] {
  RegisterMessage<TGraphicControl>(win::WM_PAINT, &TGraphicControl::WMPaint);
  return true;
}();

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) { FCanvas.Control = this; }
TGraphicControl::~TGraphicControl() { FCanvas.FreeHandle(); }

void TGraphicControl::WMPaint(TMessage& Message) {
  // This control has no window for BeginPaint, so it can paint only with a DC sent along, as
  // PaintControls does.
  if (!Message.WParam) return;
  FCanvas.FreeHandle();
  FCanvas.Lock();
  FCanvas.SetHandle(reinterpret_cast<win::HDC>(Message.WParam));
  try {
    Paint();
  } catch (...) {
    FCanvas.SetHandle(nullptr);
    FCanvas.Unlock();
    throw;
  }
  FCanvas.SetHandle(nullptr);
  FCanvas.Unlock();
}

}  // namespace vcl
