// Labels, buttons, check boxes and edits.
#include "vcl/stdctrls.h"

#include <cctype>
#include <cstring>

#include <win/input.h>

namespace vcl {

// Returns the character after the first single '&', or 0 if there is none. A doubled '&' is a
// literal one and is skipped as a pair, so "A&&B &C" gives 'C'. An '&' at the very end marks
// nothing.
char GetHotkey(const std::string& Caption) {
  for (size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != '&') continue;
    if (Caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return Caption[i + 1];
  }
  return 0;
}

bool IsAccel(win::WORD Key, const std::string& Caption) {
  char h = GetHotkey(Caption);
  // The test of h keeps a zero key from matching a caption without a hotkey.
  return h && std::toupper(static_cast<unsigned char>(h)) == std::toupper(int(Key & 0xFF));
}

namespace {

// Any text not listed here counts as false.
bool IsTrue(const std::string& v) {
  return SameText(v, "1") || SameText(v, "true") || SameText(v, "yes") || SameText(v, "checked") ||
         SameText(v, "on");
}

TAlignment ReadAlignment(TReader& r) {
  std::string v = r.ReadIdent();
  return SameText(v, "taRightJustify") ? taRightJustify : SameText(v, "taCenter") ? taCenter : taLeftJustify;
}

// Turns a member function into a message handler. The member pointer is a template argument, so
// the lambda needs no capture. The static_cast relies on the handler being called only for objects
// of T or of classes derived from it.
template <class T, void (T::*M)(TMessage&)>
void Handler(win::UINT msg) {
  RegisterMessageHandler(T::StaticClass(), msg, [](TObject* self, TMessage& m) { (static_cast<T*>(self)->*M)(m); });
}

}  // namespace

// Protected handlers are bound from a friend of each class.
void RegisterStdProperties() {
  RegisterComponentClass<TLabel>();
  RegisterComponentClass<TButton>();
  RegisterComponentClass<TCheckBox>();
  RegisterComponentClass<TEdit>();
  RegisterProperty<TCustomLabel>("AutoSize", [](TCustomLabel& c, TReader& r) { c.SetAutoSize(r.ReadBoolean()); });
  RegisterProperty<TCustomLabel>("WordWrap", [](TCustomLabel& c, TReader& r) { c.SetWordWrap(r.ReadBoolean()); });
  RegisterProperty<TCustomLabel>("Transparent",
                                 [](TCustomLabel& c, TReader& r) { c.SetTransparent(r.ReadBoolean()); });
  RegisterProperty<TCustomLabel>("ShowAccelChar", [](TCustomLabel& c, TReader& r) { c.ShowAccelChar = r.ReadBoolean(); });
  RegisterProperty<TCustomLabel>("Alignment", [](TCustomLabel& c, TReader& r) { c.Alignment = ReadAlignment(r); });
  RegisterProperty<TCustomLabel>("Layout", [](TCustomLabel& c, TReader& r) {
    std::string v = r.ReadIdent();
    c.Layout = SameText(v, "tlCenter") ? tlCenter : SameText(v, "tlBottom") ? tlBottom : tlTop;
  });
  // Only the name is stored here, because the control it refers to may be read later than the
  // label. Loaded turns it into a pointer.
  RegisterProperty<TCustomLabel>("FocusControl",
                                 [](TCustomLabel& c, TReader& r) { c.FFocusControlName = r.ReadIdent(); });
  RegisterProperty<TButton>("Default", [](TButton& c, TReader& r) { c.SetDefault(r.ReadBoolean()); });
  RegisterProperty<TButton>("Cancel", [](TButton& c, TReader& r) { c.Cancel = r.ReadBoolean(); });
  RegisterProperty<TButton>("ModalResult", [](TButton& c, TReader& r) { c.ModalResult = ReadModalResult(r); });
  RegisterProperty<TCustomCheckBox>("Checked", [](TCustomCheckBox& c, TReader& r) { c.SetChecked(r.ReadBoolean()); });
  RegisterProperty<TCustomCheckBox>("AllowGrayed",
                                    [](TCustomCheckBox& c, TReader& r) { c.AllowGrayed = r.ReadBoolean(); });
  RegisterProperty<TCustomCheckBox>("Alignment",
                                    [](TCustomCheckBox& c, TReader& r) { c.Alignment = ReadAlignment(r); });
  RegisterProperty<TCustomCheckBox>("State", [](TCustomCheckBox& c, TReader& r) {
    std::string v = r.ReadIdent();
    c.SetState(SameText(v, "cbChecked") ? cbChecked : SameText(v, "cbGrayed") ? cbGrayed : cbUnchecked);
  });
  RegisterProperty<TCustomEdit>("MaxLength", [](TCustomEdit& c, TReader& r) { c.MaxLength = int(r.ReadInteger()); });
  RegisterProperty<TCustomEdit>("ReadOnly", [](TCustomEdit& c, TReader& r) { c.ReadOnly = r.ReadBoolean(); });
  RegisterProperty<TCustomEdit>("AutoSelect", [](TCustomEdit& c, TReader& r) { c.AutoSelect = r.ReadBoolean(); });
  RegisterProperty<TCustomEdit>("PasswordChar", [](TCustomEdit& c, TReader& r) {
    std::string s = r.ReadString();
    // Only the first character counts; 0 means that the text is shown as it is.
    c.PasswordChar = s.empty() ? 0 : s[0];
  });

  Handler<TCustomLabel, &TCustomLabel::CMTextChanged>(CM_TEXTCHANGED);
  Handler<TCustomLabel, &TCustomLabel::CMFontChangedLabel>(CM_FONTCHANGED);
  Handler<TCustomLabel, &TCustomLabel::CMDialogChar>(CM_DIALOGCHAR);

  Handler<TButton, &TButton::CMDialogKey>(CM_DIALOGKEY);
  Handler<TButton, &TButton::CMDialogChar>(CM_DIALOGCHAR);
  Handler<TButton, &TButton::CMFocusChanged>(CM_FOCUSCHANGED);
  Handler<TButton, &TButton::WMGetDlgCode>(win::WM_GETDLGCODE);
  Handler<TButton, &TButton::WMLButtonDown>(win::WM_LBUTTONDOWN);
  // Windows sends the double-click message in place of the second button-down, so it is treated as
  // a press. Otherwise every other click of a fast series would be lost.
  Handler<TButton, &TButton::WMLButtonDown>(win::WM_LBUTTONDBLCLK);
  Handler<TButton, &TButton::WMLButtonUp>(win::WM_LBUTTONUP);
  Handler<TButton, &TButton::WMMouseMove>(win::WM_MOUSEMOVE);
  Handler<TButton, &TButton::WMKeyDown>(win::WM_KEYDOWN);
  Handler<TButton, &TButton::WMKeyUp>(win::WM_KEYUP);
  Handler<TButton, &TButton::WMSetFocus>(win::WM_SETFOCUS);
  Handler<TButton, &TButton::WMKillFocus>(win::WM_KILLFOCUS);

  Handler<TCustomCheckBox, &TCustomCheckBox::WMGetDlgCode>(win::WM_GETDLGCODE);
  Handler<TCustomCheckBox, &TCustomCheckBox::WMLButtonDown>(win::WM_LBUTTONDOWN);
  Handler<TCustomCheckBox, &TCustomCheckBox::WMLButtonDown>(win::WM_LBUTTONDBLCLK);
  Handler<TCustomCheckBox, &TCustomCheckBox::WMLButtonUp>(win::WM_LBUTTONUP);
  Handler<TCustomCheckBox, &TCustomCheckBox::WMKeyDown>(win::WM_KEYDOWN);
  Handler<TCustomCheckBox, &TCustomCheckBox::WMKeyUp>(win::WM_KEYUP);
  Handler<TCustomCheckBox, &TCustomCheckBox::CMDialogChar>(CM_DIALOGCHAR);
  Handler<TCustomCheckBox, &TCustomCheckBox::WMSetFocus>(win::WM_SETFOCUS);
  Handler<TCustomCheckBox, &TCustomCheckBox::WMKillFocus>(win::WM_KILLFOCUS);

  Handler<TCustomEdit, &TCustomEdit::WMGetDlgCode>(win::WM_GETDLGCODE);
  Handler<TCustomEdit, &TCustomEdit::WMChar>(win::WM_CHAR);
  Handler<TCustomEdit, &TCustomEdit::WMKeyDown>(win::WM_KEYDOWN);
  Handler<TCustomEdit, &TCustomEdit::WMLButtonDown>(win::WM_LBUTTONDOWN);
  Handler<TCustomEdit, &TCustomEdit::WMSetFocus>(win::WM_SETFOCUS);
  Handler<TCustomEdit, &TCustomEdit::WMKillFocus>(win::WM_KILLFOCUS);
  Handler<TCustomEdit, &TCustomEdit::CMTextChanged>(CM_TEXTCHANGED);
}

namespace {
// The comma expression runs the registration during static initialisation; the value itself has no
// use.
const bool stdRegistered = (RegisterStdProperties(), true);
}  // namespace

// ---- TCustomLabel ----

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  ControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csReplicatable};
  FWidth = 65;
  FHeight = 17;
  FColor = clBtnFace;
}

// AdjustBounds does nothing while the label is loading, so the size that fits the loaded text and
// font is worked out here.
void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  if (!FFocusControlName.empty() && Owner()) {
    FocusControl = dynamic_cast<TWinControl*>(Owner()->FindComponent(FFocusControlName));
    FFocusControlName.clear();
  }
  AdjustBounds();
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  // Without this, CMDialogChar could use a control that no longer exists.
  if (Operation == opRemove && AComponent == FocusControl) FocusControl = nullptr;
}

void TCustomLabel::SetAutoSize(bool Value) {
  FAutoSize = Value;
  AdjustBounds();
}
void TCustomLabel::SetWordWrap(bool Value) {
  FWordWrap = Value;
  AdjustBounds();
  Invalidate();
}
// Transparency is stored as the absence of csOpaque.
void TCustomLabel::SetTransparent(bool Value) {
  if (Value)
    ControlStyle.Exclude(csOpaque);
  else
    ControlStyle.Include(csOpaque);
  Invalidate();
}

// Measuring and painting share these flags, so the size found in AdjustBounds fits the text that
// Paint draws.
win::UINT TCustomLabel::TextFlags() const {
  win::UINT f = win::DT_EXPANDTABS;
  if (FWordWrap) f |= win::DT_WORDBREAK;
  if (!ShowAccelChar) f |= win::DT_NOPREFIX;
  if (Alignment == taCenter) f |= win::DT_CENTER;
  if (Alignment == taRightJustify) f |= win::DT_RIGHT;
  return f;
}

void TCustomLabel::AdjustBounds() {
  if (!FAutoSize || ComponentState().Contains(csLoading)) return;
  // A memory DC is enough for measuring, so this works before the label has a window to draw on.
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, FFont.Handle());
  // DT_CALCRECT keeps the width and extends the height when words wrap. Without wrapping the width
  // starts at 0 and grows to fit the text.
  TRect r = Rect(0, 0, FWordWrap ? FWidth : 0, 0);
  // A single space gives an empty label the height of one line; otherwise it would shrink to
  // nothing.
  std::string text = FText.empty() ? std::string(" ") : FText;
  win::DrawTextA(dc, text.c_str(), int(text.size()), &r, TextFlags() | win::DT_CALCRECT);
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  int x = FLeft;
  // Keeps the right edge in place. A label at 100 with width 65 that shrinks to 40 moves to 125,
  // and its edge stays at 165.
  if (Alignment == taRightJustify) x = FLeft + FWidth - r.Width();
  SetBounds(x, FTop, r.Width(), r.Height());
}

void TCustomLabel::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  if (!Transparent()) {
    c.Brush()->SetColor(FColor);
    c.Brush()->SetStyle(bsSolid);
    c.FillRect(r);
  }
  c.Brush()->SetStyle(bsClear);
  c.SetFont(&FFont);
  win::HDC dc = c.Handle();
  win::SetBkMode(dc, win::TRANSPARENT);
  // DrawText can align only single lines vertically, so the text is measured and the rectangle
  // moved down. Text 20 high in a label of 50 moves by 15 when centred and by 30 at the bottom.
  if (Layout != tlTop) {
    TRect calc = r;
    win::DrawTextA(dc, FText.c_str(), int(FText.size()), &calc, TextFlags() | win::DT_CALCRECT);
    int off = Layout == tlCenter ? (r.Height() - calc.Height()) / 2 : r.Height() - calc.Height();
    r.top += off;
  }
  // A disabled label is drawn twice: a light copy one pixel down and to the right, then the shadow
  // colour over it, which makes the text look engraved.
  if (!FEnabled) {
    win::OffsetRect(&r, 1, 1);
    win::SetTextColor(dc, ColorToRGB(clBtnHighlight));
    win::DrawTextA(dc, FText.c_str(), int(FText.size()), &r, TextFlags());
    win::OffsetRect(&r, -1, -1);
    win::SetTextColor(dc, ColorToRGB(clBtnShadow));
  }
  win::DrawTextA(dc, FText.c_str(), int(FText.size()), &r, TextFlags());
}

// Invalidate comes first, while the bounds still cover the old text, which may be wider than the
// new one.
void TCustomLabel::CMTextChanged(TMessage&) {
  Invalidate();
  AdjustBounds();
}
void TCustomLabel::CMFontChangedLabel(TMessage&) {
  Invalidate();
  AdjustBounds();
}
// A label can't take the focus itself, so its hotkey passes it on to FocusControl. Setting Result
// to 1 reports the key as used.
void TCustomLabel::CMDialogChar(TMessage& Message) {
  if (FocusControl && FEnabled && ShowAccelChar && IsAccel(win::WORD(Message.WParam), FText) &&
      FocusControl->CanFocus()) {
    FocusControl->SetFocus();
    Message.Result = 1;
  }
}

// ---- TButtonControl ----

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {
  ControlStyle = {csSetCaption, csDoubleClicks};
  FCanvas.Control = this;
  FTabStop = true;
  FColor = clBtnFace;
}

// DC is borrowed for this one call. The canvas must let go of it even when painting throws, or it
// would keep a handle that is no longer valid.
void TButtonControl::PaintWindow(win::HDC DC) {
  FCanvas.SetHandle(DC);
  try {
    PaintControl(FCanvas);
  } catch (...) {
    FCanvas.SetHandle(nullptr);
    throw;
  }
  FCanvas.SetHandle(nullptr);
}

// ---- TButton ----

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  FWidth = 75;
  FHeight = 25;
}

// FDefault is the lasting setting, while FActive tells whether the button answers Enter at the
// moment. CMFocusChanged moves FActive as the focus moves.
void TButton::SetDefault(bool Value) {
  FDefault = Value;
  FActive = Value;
  Invalidate();
}

void TButton::Click() {
  // The form's result is set before the inherited Click, so code run by that call can still change
  // it.
  if (TCustomForm* f = GetParentForm(this)) f->ModalResult = ModalResult;
  TButtonControl::Click();
}

// The text is ignored. The click is made through win::input at the button's centre on the screen,
// and Click isn't called directly.
void TButton::AnswerInput(const std::string&) {
  TPoint c = ScreenCenter();
  win::input::Click(c.x, c.y);
}

void TButton::PaintControl(TCanvas& c) {
  TRect r = ClientRect();
  win::HDC dc = c.Handle();
  c.Brush()->SetColor(clBtnFace);
  c.FillRect(r);
  bool focused = Focused();
  if (FActive || focused) {
    c.Brush()->SetColor(clWindowFrame);
    c.FrameRect(r);
    // The dark frame takes up the outermost pixel, so everything after it is drawn one pixel
    // further in.
    win::InflateRect(&r, -1, -1);
  }
  win::UINT state = win::DFCS_BUTTONPUSH | (FPressed ? win::DFCS_PUSHED : 0) | (FEnabled ? 0 : win::DFCS_INACTIVE);
  win::DrawFrameControl(dc, &r, win::DFC_BUTTON, state);
  c.SetFont(&FFont);
  dc = c.Handle();
  win::SetBkMode(dc, win::TRANSPARENT);
  TRect t = r;
  // The caption shifts by a pixel along with the pushed frame.
  if (FPressed) win::OffsetRect(&t, 1, 1);
  win::SetTextColor(dc, ColorToRGB(FEnabled ? clBtnText : clGrayText));
  win::DrawTextA(dc, FText.c_str(), int(FText.size()), &t, win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE);
  if (focused) {
    TRect f = r;
    win::InflateRect(&f, -3, -3);
    win::DrawFocusRect(dc, &f);
  }
}

// Enter belongs to the active button and Esc to one with Cancel set, in both cases only without
// Shift, Ctrl or Alt. CanFocus keeps a button that can't take the focus from reacting.
void TButton::CMDialogKey(TMessage& Message) {
  win::WORD key = win::WORD(Message.WParam);
  if (((key == win::VK_RETURN && FActive) || (key == win::VK_ESCAPE && Cancel)) &&
      KeyDataToShiftState(Message.LParam).Empty() && CanFocus()) {
    Click();
    Message.Result = 1;
    return;
  }
}

void TButton::CMDialogChar(TMessage& Message) {
  if (IsAccel(win::WORD(Message.WParam), FText) && CanFocus()) {
    Click();
    Message.Result = 1;
  }
}

// LParam carries the control that has the focus now. If it is a button, only that button is
// active. For any other control, or null, the cast gives null and each button returns to its
// FDefault, so Enter reaches the default button again.
void TButton::CMFocusChanged(TMessage& Message) {
  auto* sender = reinterpret_cast<TWinControl*>(Message.LParam);
  bool active = dynamic_cast<TButton*>(sender) ? sender == this : FDefault;
  if (active != FActive) {
    FActive = active;
    Invalidate();
  }
}

void TButton::WMGetDlgCode(TMessage& Message) {
  Message.Result = FActive ? win::DLGC_DEFPUSHBUTTON | win::DLGC_BUTTON : win::DLGC_UNDEFPUSHBUTTON | win::DLGC_BUTTON;
}

// Capturing the mouse brings the release here even when it happens outside the button. csClicked
// records that the press began on this button.
void TButton::WMLButtonDown(TMessage&) {
  if (!FEnabled) return;
  if (CanFocus() && !Focused()) SetFocus();
  FPressed = true;
  SetCaptureControl(this);
  ControlState.Include(csClicked);
  Invalidate();
}

void TButton::WMMouseMove(TMessage& Message) {
  if (!ControlState.Contains(csClicked)) return;
  // The casts to short keep the sign: with the mouse captured, a point left of the button arrives
  // as 0xFFFF and must become -1.
  int x = short(win::LOWORD(win::DWORD(Message.LParam))), y = short(win::HIWORD(win::DWORD(Message.LParam)));
  bool inside = x >= 0 && y >= 0 && x < FWidth && y < FHeight;
  // The button pops up when the pointer leaves it and goes down again when it returns, with
  // repainting only on a change.
  if (inside != FPressed) {
    FPressed = inside;
    Invalidate();
  }
}

// A click needs a press that began here, a button still shown as pressed, and a release inside it.
// All state is reset before Click, because the code it runs may open a dialog or do away with the
// button.
void TButton::WMLButtonUp(TMessage& Message) {
  bool clicked = ControlState.Contains(csClicked);
  ControlState.Exclude(csClicked);
  if (GetCaptureControl() == this) SetCaptureControl(nullptr);
  bool wasPressed = FPressed;
  FPressed = false;
  Invalidate();
  int x = short(win::LOWORD(win::DWORD(Message.LParam))), y = short(win::HIWORD(win::DWORD(Message.LParam)));
  if (clicked && wasPressed && x >= 0 && y >= 0 && x < FWidth && y < FHeight) Click();
}

void TButton::WMKeyDown(TMessage& Message) {
  // Space only shows the button as pressed; the click follows when the key is released.
  if (Message.WParam == win::VK_SPACE) {
    FPressed = true;
    Invalidate();
    return;
  }
  if (!DoKeyDown(Message)) DefaultHandler(Message);
}

void TButton::WMKeyUp(TMessage& Message) {
  // Testing FPressed ignores a Space that was pressed in another control and is released here.
  if (Message.WParam == win::VK_SPACE && FPressed) {
    FPressed = false;
    Invalidate();
    Click();
    return;
  }
  if (!DoKeyUp(Message)) DefaultHandler(Message);
}

void TButton::WMSetFocus(TMessage& Message) {
  DefaultHandler(Message);
  Invalidate();
}
void TButton::WMKillFocus(TMessage& Message) {
  DefaultHandler(Message);
  // Losing the focus cancels a press in progress, so the release that follows doesn't click.
  FPressed = false;
  Invalidate();
}

// ---- TCustomCheckBox ----

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  FWidth = 97;
  FHeight = 17;
}

// A change made from code also calls Click, just like one made by the user. Setting the same state
// again does nothing, and loading sets the state silently.
void TCustomCheckBox::SetState(TCheckBoxState Value) {
  if (FState == Value) return;
  FState = Value;
  Invalidate();
  if (!ComponentState().Contains(csLoading)) Click();
}

// With AllowGrayed the order is unchecked, checked, grayed and back to unchecked; without it the
// grayed step is left out. SetState does the repainting and calls Click.
void TCustomCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked: SetState(cbChecked); break;
    case cbChecked: SetState(AllowGrayed ? cbGrayed : cbUnchecked); break;
    case cbGrayed: SetState(cbUnchecked); break;
  }
}

void TCustomCheckBox::AnswerInput(const std::string& Value) {
  // A click toggles the box, so it is made only when the wanted state differs from the present
  // one.
  if (IsTrue(Value) == Checked()) return;
  TPoint c = ScreenCenter();
  win::input::Click(c.x, c.y);
}

void TCustomCheckBox::PaintControl(TCanvas& c) {
  TRect r = ClientRect();
  c.Brush()->SetColor(FColor);
  c.FillRect(r);
  int box = 13;
  int top = (r.Height() - box) / 2;
  // taRightJustify puts the text to the right of the box, so the box sits at the left edge. At the
  // default height of 17 its top is (17 - 13) / 2 = 2.
  TRect b = Alignment == taRightJustify ? Bounds(0, top, box, box) : Bounds(r.right - box, top, box, box);
  // The grayed state is drawn as a check mark in an inactive box.
  win::UINT state = win::DFCS_BUTTONCHECK | (FState != cbUnchecked ? win::DFCS_CHECKED : 0) |
                    (FPressed ? win::DFCS_PUSHED : 0) | (FEnabled && FState != cbGrayed ? 0 : win::DFCS_INACTIVE);
  win::DrawFrameControl(c.Handle(), &b, win::DFC_BUTTON, state);
  c.SetFont(&FFont);
  win::HDC dc = c.Handle();
  win::SetBkMode(dc, win::TRANSPARENT);
  win::SetTextColor(dc, ColorToRGB(FEnabled ? FFont.Color() : clGrayText));
  // Leaves a gap of 4 pixels between box and text, so text on the right starts at 17.
  TRect t = Alignment == taRightJustify ? Rect(box + 4, 0, r.right, r.bottom) : Rect(0, 0, r.right - box - 4, r.bottom);
  // Measured in a copy so that t keeps the full height for centring. The focus rectangle below is
  // then fitted around the text alone.
  TRect calc = t;
  win::DrawTextA(dc, FText.c_str(), int(FText.size()), &calc, win::DT_SINGLELINE | win::DT_CALCRECT);
  win::DrawTextA(dc, FText.c_str(), int(FText.size()), &t, win::DT_SINGLELINE | win::DT_VCENTER);
  if (Focused()) {
    TRect f = Rect(t.left - 1, (r.Height() - calc.Height()) / 2 - 1, t.left + calc.Width() + 1,
                   (r.Height() + calc.Height()) / 2 + 1);
    win::DrawFocusRect(dc, &f);
  }
}

void TCustomCheckBox::WMGetDlgCode(TMessage& Message) { Message.Result = win::DLGC_BUTTON; }

// FPressed alone records the press here. There is no mouse-move handler, so the box stays pressed
// while the pointer is outside, and the release decides by its position.
void TCustomCheckBox::WMLButtonDown(TMessage&) {
  if (!FEnabled) return;
  if (CanFocus() && !Focused()) SetFocus();
  FPressed = true;
  SetCaptureControl(this);
  Invalidate();
}

void TCustomCheckBox::WMLButtonUp(TMessage& Message) {
  if (GetCaptureControl() == this) SetCaptureControl(nullptr);
  // Covers a release without a press here, and a press that WMKillFocus has cancelled.
  if (!FPressed) return;
  FPressed = false;
  Invalidate();
  int x = short(win::LOWORD(win::DWORD(Message.LParam))), y = short(win::HIWORD(win::DWORD(Message.LParam)));
  if (x >= 0 && y >= 0 && x < FWidth && y < FHeight) Toggle();
}

void TCustomCheckBox::WMKeyDown(TMessage& Message) {
  if (Message.WParam == win::VK_SPACE) {
    FPressed = true;
    Invalidate();
    return;
  }
  if (!DoKeyDown(Message)) DefaultHandler(Message);
}

void TCustomCheckBox::WMKeyUp(TMessage& Message) {
  if (Message.WParam == win::VK_SPACE && FPressed) {
    FPressed = false;
    // Nothing is touched after this call, as it can run the click handler.
    Toggle();
    return;
  }
  if (!DoKeyUp(Message)) DefaultHandler(Message);
}

void TCustomCheckBox::CMDialogChar(TMessage& Message) {
  if (IsAccel(win::WORD(Message.WParam), FText) && CanFocus()) {
    // The hotkey moves the focus to the box as well as toggling it, whereas a TButton only clicks.
    SetFocus();
    Toggle();
    Message.Result = 1;
  }
}

void TCustomCheckBox::WMSetFocus(TMessage& Message) {
  DefaultHandler(Message);
  Invalidate();
}
void TCustomCheckBox::WMKillFocus(TMessage& Message) {
  DefaultHandler(Message);
  FPressed = false;
  Invalidate();
}

// ---- TCustomEdit ----

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  ControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
  FCanvas.Control = this;
  FTabStop = true;
  FWidth = 121;
  FHeight = 21;
  FColor = clWindow;
  FParentColor = false;
}

// Text beyond MaxLength is cut off, and a MaxLength of 0 means no limit. Text equal to the present
// one is dropped, so it causes no change message.
void TCustomEdit::SetText(const std::string& Value) {
  std::string v = Value;
  if (MaxLength > 0 && int(v.size()) > MaxLength) v.resize(size_t(MaxLength));
  if (v == FText) return;
  TWinControl::SetText(v);
}

// Both ends of the selection are pulled back into the new text first, because UpdateCaret and the
// selection methods use them as positions in FText.
void TCustomEdit::CMTextChanged(TMessage&) {
  int n = int(FText.size());
  FAnchor = std::min(FAnchor, n);
  FCaret = std::min(FCaret, n);
  Modified = true;
  Invalidate();
  UpdateCaret();
  // Setting the text while loading must not look like an edit to OnChange.
  if (!ComponentState().Contains(csLoading)) Change();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::SetSelStart(int Value) {
  int n = int(FText.size());
  // With anchor and caret at the same place nothing is selected.
  FAnchor = FCaret = std::clamp(Value, 0, n);
  Invalidate();
  UpdateCaret();
}

void TCustomEdit::SetSelLength(int Value) {
  int start = SelStart();
  FAnchor = start;
  // In a text of 10 characters with the selection starting at 4, a Value of 20 puts the caret at
  // 10 and selects 6.
  FCaret = std::clamp(start + Value, 0, int(FText.size()));
  Invalidate();
  UpdateCaret();
}

std::string TCustomEdit::SelText() const { return FText.substr(size_t(SelStart()), size_t(SelLength())); }

void TCustomEdit::SetSelText(const std::string& Value) { Insert(Value); }

void TCustomEdit::SelectAll() {
  FAnchor = 0;
  FCaret = int(FText.size());
  Invalidate();
  UpdateCaret();
}

// Replaces the selection with S, so an empty S deletes it. Typing, pasting, cutting and both
// delete keys all come through here. CharCase and MaxLength are applied to the new text only.
void TCustomEdit::Insert(const std::string& S) {
  int start = SelStart();
  std::string t = FText;
  t.erase(size_t(start), size_t(SelLength()));
  std::string add = S;
  if (CharCase == ecUpperCase)
    for (char& ch : add) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  if (CharCase == ecLowerCase)
    for (char& ch : add) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  // Cuts the addition and leaves the existing text alone. With MaxLength 5, replacing "b" in
  // "abcd" by "xyz" leaves 2 free places, so "xy" goes in and the result is "axycd".
  if (MaxLength > 0 && int(t.size() + add.size()) > MaxLength) add.resize(size_t(std::max(0, MaxLength - int(t.size()))));
  t.insert(size_t(start), add);
  // The caret is placed before the text is set, so an OnChange handler already sees its new
  // position.
  FAnchor = FCaret = start + int(add.size());
  // The text can stay the same, for example when a letter is typed over itself. Only the selection
  // needs redrawing then, and no change is reported.
  if (t == FText) {
    Invalidate();
    UpdateCaret();
    return;
  }
  TWinControl::SetText(t);
}

void TCustomEdit::CopyToClipboard() {
  std::string s = SelText();
  // Text behind a PasswordChar never reaches the clipboard.
  if (s.empty() || PasswordChar) return;
  if (!win::OpenClipboard(FHandle)) return;
  win::EmptyClipboard();
  win::HGLOBAL mem = win::GlobalAlloc(win::GMEM_MOVEABLE, s.size() + 1);
  if (mem) {
    std::memcpy(win::GlobalLock(mem), s.c_str(), s.size() + 1);
    win::GlobalUnlock(mem);
    // Once this succeeds the system owns the memory, so it must not be freed here.
    win::SetClipboardData(win::CF_TEXT, mem);
  }
  win::CloseClipboard();
}

void TCustomEdit::CutToClipboard() {
  if (ReadOnly) return;
  CopyToClipboard();
  // With a PasswordChar nothing was copied, so the text isn't deleted either.
  if (!PasswordChar) Insert("");
}

void TCustomEdit::PasteFromClipboard() {
  if (ReadOnly || !win::OpenClipboard(FHandle)) return;
  std::string s;
  if (win::HANDLE h = win::GetClipboardData(win::CF_TEXT)) {
    const char* p = static_cast<const char*>(win::GlobalLock(h));
    // Reading stops at the end of the memory block even if the text in it has no terminating NUL.
    if (p) s.assign(p, strnlen(p, win::GlobalSize(h)));
    win::GlobalUnlock(h);
  }
  // Closed before Insert, whose OnChange handler may want the clipboard itself.
  win::CloseClipboard();
  // The edit has one line, so only the first line is pasted: "ab\r\ncd" becomes "ab".
  size_t eol = s.find_first_of("\r\n");
  if (eol != std::string::npos) s.resize(eol);
  Insert(s);
}

void TCustomEdit::DoEnter() {
  // Tabbing into the edit selects everything. A mouse click sets FMouseFocus around SetFocus and
  // so keeps the caret position it is about to choose.
  if (AutoSelect && !FMouseFocus) SelectAll();
  TWinControl::DoEnter();
}

// Claims characters and arrow keys, which a dialog would otherwise use to move between controls.
void TCustomEdit::WMGetDlgCode(TMessage& Message) {
  Message.Result = win::DLGC_WANTCHARS | win::DLGC_WANTARROWS | win::DLGC_HASSETSEL;
}

void TCustomEdit::WMChar(TMessage& Message) {
  if (DoKeyPress(Message)) return;
  unsigned char ch = static_cast<unsigned char>(Message.WParam);
  // Ctrl with a letter arrives as the letter's place in the alphabet: Ctrl+A is 1, C is 3, V is 22
  // and X is 24. Backspace is 8.
  switch (ch) {
    case 3: CopyToClipboard(); return;
    case 22: PasteFromClipboard(); return;
    case 24: CutToClipboard(); return;
    case 1: SelectAll(); return;
    case 8:
      if (ReadOnly) return;
      // With nothing selected, the character left of the caret is selected so that Insert("")
      // removes it. At the start of the text nothing is selected and nothing changes.
      if (SelLength() == 0 && FCaret > 0) FAnchor = FCaret - 1;
      Insert("");
      return;
    default: break;
  }
  // Other control characters, such as 13 for Enter, must not end up in the text.
  if (ch < 32 || ReadOnly) return;
  Insert(std::string(1, char(ch)));
}

void TCustomEdit::WMKeyDown(TMessage& Message) {
  if (DoKeyDown(Message)) return;
  bool shift = win::GetKeyState(win::VK_SHIFT) < 0;
  int n = int(FText.size());
  int caret = FCaret;
  switch (Message.WParam) {
    // Without Shift, an arrow key first collapses the selection to its edge on that side; only
    // with nothing selected does the caret move by one.
    case win::VK_LEFT: caret = (!shift && SelLength()) ? SelStart() : std::max(0, FCaret - 1); break;
    case win::VK_RIGHT: caret = (!shift && SelLength()) ? SelStart() + SelLength() : std::min(n, FCaret + 1); break;
    case win::VK_HOME: caret = 0; break;
    case win::VK_END: caret = n; break;
    case win::VK_DELETE:
      if (ReadOnly) return;
      // Selects the character to the right of the caret for Insert("") to remove.
      if (SelLength() == 0 && FCaret < n) FCaret = FCaret + 1;
      Insert("");
      return;
    default: DefaultHandler(Message); return;
  }
  FCaret = caret;
  // With Shift the anchor stays where it is, so the selection stretches to the new caret.
  if (!shift) FAnchor = caret;
  Invalidate();
  UpdateCaret();
}

// Measures the text up to each possible caret position and returns the nearest one. With
// characters 8 pixels wide the positions lie at 3, 11 and 19, so X = 16 gives 2. On a tie the left
// one wins.
int TCustomEdit::CharFromX(int X) {
  win::HDC dc = win::GetDC(Handle());
  win::HGDIOBJ old = win::SelectObject(dc, FFont.Handle());
  std::string shown = PasswordChar ? std::string(FText.size(), PasswordChar) : FText;
  int best = 0, bestDist = 1 << 30;
  for (int i = 0; i <= int(shown.size()); ++i) {
    win::SIZE s{0, 0};
    win::GetTextExtentPoint32A(dc, shown.c_str(), i, &s);
    // The 3 is the left margin of the text and must match the one in PaintWindow and UpdateCaret.
    int d = std::abs(3 + s.cx - X);
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  win::SelectObject(dc, old);
  win::ReleaseDC(FHandle, dc);
  return best;
}

void TCustomEdit::WMLButtonDown(TMessage& Message) {
  FMouseFocus = true;
  if (CanFocus() && !Focused()) SetFocus();
  FMouseFocus = false;
  int x = short(win::LOWORD(win::DWORD(Message.LParam)));
  int at = CharFromX(x);
  FCaret = at;
  // A click with Shift held leaves the anchor alone and extends the selection to the point
  // clicked.
  if (win::GetKeyState(win::VK_SHIFT) >= 0) FAnchor = at;
  Invalidate();
  UpdateCaret();
  // Comes last, so a mouse handler finds the caret already in its new place.
  MouseDown(mbLeft, KeysToShiftState(win::WORD(Message.WParam)), x, short(win::HIWORD(win::DWORD(Message.LParam))));
}

void TCustomEdit::UpdateCaret() {
  // The system caret belongs to the window with the focus, so it is left alone while another
  // window has it.
  if (!FHandle || win::GetFocus() != FHandle) return;
  win::HDC dc = win::GetDC(FHandle);
  win::HGDIOBJ old = win::SelectObject(dc, FFont.Handle());
  std::string shown = PasswordChar ? std::string(FText.size(), PasswordChar) : FText;
  win::SIZE s{0, 0};
  win::GetTextExtentPoint32A(dc, shown.c_str(), FCaret, &s);
  win::TEXTMETRICA tm{};
  win::GetTextMetricsA(dc, &tm);
  win::SelectObject(dc, old);
  win::ReleaseDC(FHandle, dc);
  TRect r = ClientRect();
  // Uses the same centring as PaintWindow, so caret and text line up: a height of 21 and a font of
  // 13 give (21 - 13) / 2 = 4.
  win::SetCaretPos(3 + s.cx, std::max(1, (r.Height() - tm.tmHeight) / 2));
}

void TCustomEdit::WMSetFocus(TMessage& Message) {
  DefaultHandler(Message);
  win::HDC dc = win::GetDC(FHandle);
  win::HGDIOBJ old = win::SelectObject(dc, FFont.Handle());
  win::TEXTMETRICA tm{};
  win::GetTextMetricsA(dc, &tm);
  win::SelectObject(dc, old);
  win::ReleaseDC(FHandle, dc);
  // The caret is as high as the font and starts out hidden. It must exist before UpdateCaret can
  // place it, and it is shown only once it is in position.
  win::CreateCaret(FHandle, nullptr, 1, tm.tmHeight);
  UpdateCaret();
  win::ShowCaret(FHandle);
  Invalidate();
}

// The caret is shared between windows, so it is given up here. The repaint removes the highlight,
// which is drawn only with the focus.
void TCustomEdit::WMKillFocus(TMessage& Message) {
  DefaultHandler(Message);
  win::DestroyCaret();
  Invalidate();
}

void TCustomEdit::PaintWindow(win::HDC DC) {
  FCanvas.SetHandle(DC);
  TCanvas& c = FCanvas;
  TRect r = ClientRect();
  // A disabled or read-only edit takes the button colour to show that it can't be changed.
  c.Brush()->SetColor(FEnabled && !ReadOnly ? FColor : clBtnFace);
  c.FillRect(r);
  win::DrawEdge(DC, &r, win::EDGE_SUNKEN, win::BF_RECT);
  c.SetFont(&FFont);
  win::HDC dc = c.Handle();
  std::string shown = PasswordChar ? std::string(FText.size(), PasswordChar) : FText;
  win::TEXTMETRICA tm{};
  win::GetTextMetricsA(dc, &tm);
  int y = std::max(1, (r.Height() - tm.tmHeight) / 2);
  TRect inner = r;
  win::InflateRect(&inner, -2, -2);
  // Long text must not run over the sunken border, which is 2 pixels wide.
  win::IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
  win::SetBkMode(dc, win::TRANSPARENT);
  win::SetTextColor(dc, ColorToRGB(FEnabled ? FFont.Color() : clGrayText));
  win::TextOutA(dc, 3, y, shown.c_str(), int(shown.size()));
  // The selected part is drawn a second time over the finished text. Measuring from the start of
  // the text to each end of the selection gives its left and right edges.
  if (Focused() && SelLength() > 0) {
    win::SIZE a{0, 0}, b{0, 0};
    win::GetTextExtentPoint32A(dc, shown.c_str(), SelStart(), &a);
    win::GetTextExtentPoint32A(dc, shown.c_str(), SelStart() + SelLength(), &b);
    TRect sel = Rect(3 + a.cx, y, 3 + b.cx, y + tm.tmHeight);
    win::FillRect(dc, &sel, win::GetSysColorBrush(win::COLOR_HIGHLIGHT));
    win::SetTextColor(dc, ColorToRGB(clHighlightText));
    std::string part = shown.substr(size_t(SelStart()), size_t(SelLength()));
    win::TextOutA(dc, 3 + a.cx, y, part.c_str(), int(part.size()));
  }
  FCanvas.SetHandle(nullptr);
}

}  // namespace vcl
