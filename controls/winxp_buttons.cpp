/*
 * Implements push buttons, glyph buttons, check boxes and radio buttons that draw themselves in a
 * classic, a skinned or a themed look. The base control turns mouse, keyboard and focus messages
 * into the shared flags FPressed, FHot, FTracking and FClickSuppressed, and painting derives the
 * picture from those flags. Mouse handlers only track the press; the click itself arrives as
 * CN_COMMAND, while the keyboard path calls DoClick on key up. Check boxes and radio buttons turn
 * a click into a state change, and their state setters raise the click event. Static initialisers
 * register the message handlers and the stored properties of each class.
 */
#include "winxp_buttons.h"

#include <algorithm>

#include "alpha_image.h"
#include "common_graphics.h"
#include "kind_glyph_data.h"
#include "vcl/sysutils.h"
#include "vcl/themes.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/user32.h"
#include "xp_control_utils.h"
#include "xp_graphics.h"
#include "xp_registry.h"
#include "xp_str_utils.h"
#include "xp_utils.h"

namespace ctl {

using namespace vcl;

// ---- Shared images ----

namespace {

// Owns the images shared by all buttons. The kindGlyphs slots are indexed by TBitBtnKind and stay
// null until GetKindGlyph fills them.
struct TButtonImages {
  TAlphaImage* push = nullptr;
  TAlphaImage* check = nullptr;
  TAlphaImage* radio = nullptr;
  TBitmap* kindGlyphs[11] = {};
  ~TButtonImages() {
    for (TBitmap*& b : kindGlyphs) {
      delete b;
      b = nullptr;
    }
    delete push;
    delete check;
    delete radio;
  }
};
TButtonImages& Images() {
  static TButtonImages i;
  return i;
}

// The kind glyphs are bitmap resources of the library's own module.
bool kindGlyphsRegistered = [] {
  // Runs during static initialisation, so the glyphs can be found by name when GetKindGlyph first
  // asks for one.
  win::HMODULE m = XPLibraryModule();
  for (int i = 0; i < KindGlyphCount; ++i)
    win::RegisterResource(m, win::RT_BITMAP, KindGlyphData[i].Name, KindGlyphData[i].Data, KindGlyphData[i].Size);
  return true;
}();

bool IsLoading(const TComponent* c) { return c->ComponentState().Contains(csLoading); }
bool IsDesigning(const TComponent* c) { return c->ComponentState().Contains(csDesigning); }

// The coordinates are signed 16-bit values. Without the cast to short, a captured mouse 5 pixels
// left of the control would read as 65531 instead of -5.
int MouseX(const TMessage& m) { return short(win::LOWORD(win::DWORD(m.LParam))); }
int MouseY(const TMessage& m) { return short(win::HIWORD(win::DWORD(m.LParam))); }

win::HBITMAP SkinBitmap(TAlphaImage* image) { return image ? image->Handle() : nullptr; }

}  // namespace

// Every button constructor calls this; skins that are already loaded are kept. Before the first
// call the skin getters return null.
void LoadButtonSkins() {
  TButtonImages& i = Images();
  if (!i.push) i.push = new TAlphaImage("XPPUSHBUTTON");
  if (!i.check) i.check = new TAlphaImage("XPCHECKBOX");
  if (!i.radio) i.radio = new TAlphaImage("XPRADIOBUTTON");
}
TAlphaImage* XPPushButtonSkin() { return Images().push; }
TAlphaImage* XPCheckBoxSkin() { return Images().check; }
TAlphaImage* XPRadioButtonSkin() { return Images().radio; }

// ---- TWinXPCustomButtonControl ----

TWinXPCustomButtonControl::TWinXPCustomButtonControl(TComponent* AOwner) : TXPCustomControl(AOwner) {
  LoadButtonSkins();
  DoubleBuffered = true;
  SetTabStop(true);
}

void TWinXPCustomButtonControl::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  // The multiline style is given to the window in CreateParams, so an existing window has to be
  // made again.
  if (HandleAllocated()) RecreateWnd();
}

// True during a mouse press, while a click is suppressed and while loading. TXPCheckBox::SetState
// then changes the state without raising a click.
bool TWinXPCustomButtonControl::IsBusy() const { return FTracking || FClickSuppressed || IsLoading(this); }

void TWinXPCustomButtonControl::CreateParams(TCreateParams& Params) {
  TXPCustomControl::CreateParams(Params);
  if (FWordWrap) Params.Style |= 0x2000;  // BS_MULTILINE
}

void TWinXPCustomButtonControl::SetPressed(bool Value) {
  if (FPressed == Value) return;
  FPressed = Value;
  Invalidate();
}

void TWinXPCustomButtonControl::DoClick() { Click(); }
void TWinXPCustomButtonControl::BeginPress() {
  FTracking = true;
  SetPressed(true);
}
void TWinXPCustomButtonControl::TrackPress(int X, int Y) {
  if (!FTracking) return;
  TRect r = ClientRect();
  // FTracking stays set when the mouse leaves, so the button rises outside and sinks again on
  // return. The right and bottom edges are outside: in a client area 75 wide, x 74 is in and 75 is
  // not.
  SetPressed(X >= r.left && X < r.right && Y >= r.top && Y < r.bottom);
}
void TWinXPCustomButtonControl::EndPress() {
  FTracking = false;
  SetPressed(false);
}

void TWinXPCustomButtonControl::WndProc(TMessage& Message) {
  if ((Message.Msg == win::WM_LBUTTONDOWN || Message.Msg == win::WM_LBUTTONDBLCLK) && !IsDesigning(this) &&
      !Focused()) {
    // the click takes the focus first; a handler that refuses it swallows the click
    FClickSuppressed = true;
    // SetFocus runs other handlers before it returns. While the flag is set, CN_COMMAND is dropped
    // and TXPRadioButton::CMEnter does not toggle. The flag is also cleared on an exception, or
    // the button would go on ignoring clicks.
    try {
      win::SetFocus(Handle());
    } catch (...) {
      FClickSuppressed = false;
      throw;
    }
    FClickSuppressed = false;
    if (!Focused()) return;
  }
  if (Message.Msg == CN_COMMAND && FClickSuppressed) return;
  TXPCustomControl::WndProc(Message);
}

void TWinXPCustomButtonControl::WMLButtonDown(TMessage& Message) {
  if (!FClickSuppressed) BeginPress();
  InheritedMessage(StaticClass(), this, Message);
}

void TWinXPCustomButtonControl::WMLButtonDblClk(TMessage& Message) {
  // Windows sends the double-click message in place of the second button-down. Performing an up
  // and a down makes the second click of a fast pair a full press.
  Perform(win::WM_LBUTTONUP, Message.WParam, Message.LParam);
  Perform(win::WM_LBUTTONDOWN, Message.WParam, Message.LParam);
  InheritedMessage(StaticClass(), this, Message);
}

void TWinXPCustomButtonControl::WMLButtonUp(TMessage& Message) {
  if (!FClickSuppressed) EndPress();
  InheritedMessage(StaticClass(), this, Message);
}

void TWinXPCustomButtonControl::WMMouseMove(TMessage& Message) {
  TrackPress(MouseX(Message), MouseY(Message));
  InheritedMessage(StaticClass(), this, Message);
}

void TWinXPCustomButtonControl::WMKeyDown(TMessage& Message) {
  // A key other than space cancels a press begun with space. While FPressed is set, CN_COMMAND is
  // held back until the key is released.
  if (!FTracking) SetPressed(Message.WParam == win::VK_SPACE);
  FClickSuppressed = FPressed;
  InheritedMessage(StaticClass(), this, Message);
}

void TWinXPCustomButtonControl::WMKeyUp(TMessage& Message) {
  // Read before SetPressed clears FPressed. The click comes last, so its handler finds the button
  // released and no longer suppressed.
  bool due = !FTracking && FPressed;
  if (!FTracking) SetPressed(false);
  FClickSuppressed = false;
  InheritedMessage(StaticClass(), this, Message);
  if (due) DoClick();
}

void TWinXPCustomButtonControl::WMSetFocus(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  Invalidate();
}

void TWinXPCustomButtonControl::WMKillFocus(TMessage& Message) {
  // The key-up of a held space goes to the newly focused window, so the press is dropped here and
  // causes no click later.
  SetPressed(false);
  InheritedMessage(StaticClass(), this, Message);
  Invalidate();
}

void TWinXPCustomButtonControl::CMRepaintAfter(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  Invalidate();
}

void TWinXPCustomButtonControl::CMMouseEnter(TMessage& Message) {
  FHot = true;
  Invalidate();
  InheritedMessage(StaticClass(), this, Message);
}

void TWinXPCustomButtonControl::CMMouseLeave(TMessage& Message) {
  FHot = false;
  Invalidate();
  InheritedMessage(StaticClass(), this, Message);
}

void TWinXPCustomButtonControl::CNCommand(TMessage& Message) {
  // The high word of WParam is the notification code; codes other than 0 are ignored.
  if (win::HIWORD(win::DWORD(Message.WParam)) == 0) Click();  // BN_CLICKED
}

bool TWinXPCustomButtonControl::registered_ = [] {
  using C = TWinXPCustomButtonControl;
  XPRegisterMessage<C>(win::WM_LBUTTONDOWN, &C::WMLButtonDown);
  XPRegisterMessage<C>(win::WM_LBUTTONDBLCLK, &C::WMLButtonDblClk);
  XPRegisterMessage<C>(win::WM_LBUTTONUP, &C::WMLButtonUp);
  XPRegisterMessage<C>(win::WM_MOUSEMOVE, &C::WMMouseMove);
  XPRegisterMessage<C>(win::WM_KEYDOWN, &C::WMKeyDown);
  XPRegisterMessage<C>(win::WM_KEYUP, &C::WMKeyUp);
  XPRegisterMessage<C>(win::WM_SETFOCUS, &C::WMSetFocus);
  XPRegisterMessage<C>(win::WM_KILLFOCUS, &C::WMKillFocus);
  // Enabled state and caption both show in the picture, so a change to either repaints through one
  // handler.
  XPRegisterMessage<C>(CM_ENABLEDCHANGED, &C::CMRepaintAfter);
  XPRegisterMessage<C>(CM_TEXTCHANGED, &C::CMRepaintAfter);
  XPRegisterMessage<C>(CM_MOUSEENTER, &C::CMMouseEnter);
  XPRegisterMessage<C>(CM_MOUSELEAVE, &C::CMMouseLeave);
  XPRegisterMessage<C>(CN_COMMAND, &C::CNCommand);
  XPRegisterProperty<C>("WordWrap", [](C& c, TReader& r) { c.SetWordWrap(r.ReadBoolean()); });
  // A second stored name for the same setting; whichever is read last counts.
  XPRegisterProperty<C>("MultilineCaption", [](C& c, TReader& r) { c.SetWordWrap(r.ReadBoolean()); });
  XPRegisterProperty<C>("SmoothDraw", [](C& c, TReader& r) { c.SetSmoothDraw(r.ReadBoolean()); });
  return true;
}();

// ---- TWinXPCustomButton ----

TWinXPCustomButton::TWinXPCustomButton(TComponent* AOwner) : TWinXPCustomButtonControl(AOwner) {
  FColor = clBtnFace;
  FParentColor = false;
  FWidth = 75;
  FHeight = 25;
}

void TWinXPCustomButton::SetColorField(TColor& Field, TColor Value) {
  if (Field == Value) return;
  Field = Value;
  Invalidate();
}

void TWinXPCustomButton::SetStyle(TXPButtonStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Invalidate();
}

// FActive is not set here. The form is told that the focus changed, and CMFocusChanged works out
// FActive again for the buttons it reaches. Without a window nothing is sent, since CreateWnd
// copies FDefault into FActive.
void TWinXPCustomButton::SetDefault(bool Value) {
  if (FDefault == Value) return;
  FDefault = Value;
  if (HandleAllocated())
    if (TCustomForm* f = GetParentForm(this))
      f->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<win::LPARAM>(f->ActiveControl()));
}

void TWinXPCustomButton::CreateWnd() {
  TWinXPCustomButtonControl::CreateWnd();
  FActive = FDefault;
}

// The numbers serve two looks: DrawFace uses them directly as TThemedButton values and, less 2, as
// cells of the push button skin. The order of the tests is the precedence: a disabled button is 5
// even when pressed, and the active look (6) shows only when the button is neither pressed nor
// hot.
int TWinXPCustomButton::GetThemeState(bool AEnabled, bool APressed, bool AHot) {
  if (!AEnabled) return 5;
  if (APressed) return 4;
  if (AHot) return 3;
  if (FActive) return 6;
  return 2;
}

void TWinXPCustomButton::Click() {
  // The form's result is set before the inherited Click, so a click handler can still change it. A
  // disabled button leaves the result alone.
  if (Enabled())
    if (TCustomForm* f = GetParentForm(this)) f->ModalResult = FModalResult;
  TWinXPCustomButtonControl::Click();
}

// Clicks with real mouse input at the button's centre, so focus and press handling run as for a
// user. The value is ignored.
void TWinXPCustomButton::AnswerInput(const std::string&) {
  TPoint c = ScreenCenter();
  win::input::Click(c.x, c.y);
}

void TWinXPCustomButton::CMFocusChanged(TMessage& Message) {
  auto* sender = reinterpret_cast<TWinControl*>(Message.LParam);
  // A focused button of this family takes the active look from the default button; any other focus
  // gives it back. With OK as default, focusing Cancel makes Cancel active, and focusing an edit
  // field makes OK active again.
  FActive = dynamic_cast<TWinXPCustomButton*>(sender) ? sender == this : FDefault;
  Invalidate();
  InheritedMessage(StaticClass(), this, Message);
}

void TWinXPCustomButton::CMDialogKey(TMessage& Message) {
  win::WPARAM key = Message.WParam;
  // Enter goes to the active button, which need not be the default one, and Escape to the cancel
  // button. Result 1 marks the key as handled.
  if (Enabled() && ((key == win::VK_RETURN && FActive) || (key == win::VK_ESCAPE && FCancel))) {
    Click();
    Message.Result = 1;
    return;
  }
  InheritedMessage(StaticClass(), this, Message);
}

void TWinXPCustomButton::CMDialogChar(TMessage& Message) {
  win::WPARAM ch = Message.WParam;
  if (Enabled() &&
      (IsAccel(win::WORD(ch), Caption()) || (ch == win::VK_RETURN && FActive) || (ch == win::VK_ESCAPE && FCancel)) &&
      CanFocus()) {
    SetFocus();
    // SetFocus can fail to move the focus, for instance when the control being left refuses; the
    // click is then skipped, but the character still counts as handled.
    if (Focused()) Click();
    Message.Result = 1;
    return;
  }
  InheritedMessage(StaticClass(), this, Message);
}

// Bits for XPDrawText: 0x04 word wrap, 0x02 disabled, 0x10 smooth drawing.
uint8_t TWinXPCustomButton::CaptionFlags() const {
  uint8_t f = FWordWrap ? 0x04 : 0;
  if (!FEnabled) f |= 0x02;
  if (FSmoothDraw) f |= 0x10;
  return f;
}

void TWinXPCustomButton::DrawCaption(const TRect& R, TColor TextColor) {
  std::string caption = Caption();
  if (caption.empty()) return;
  TRect t = ClientRect();
  // Keeps the caption 3 pixels inside the client area even when R is larger. A 75 x 25 button
  // gives (3, 3, 72, 22), which is then cut to R.
  win::InflateRect(&t, -3, -3);
  win::IntersectRect(&t, &t, &R);
  if (GetXPLookMode() == xlmClassic && FPressed) win::OffsetRect(&t, 1, 1);
  XPDrawText(Canvas(), t, AnsiToWide(caption), 0, CaptionFlags(), 1, 2, TextColor, Font());
}

// TXPCustomBitBtn has its own version, which draws the glyph as well.
void TWinXPCustomButton::DrawContent(const TRect& R, TColor TextColor) { DrawCaption(R, TextColor); }

// R is passed by value because the classic look shrinks it to the area inside the frame before the
// content is drawn. Clip may be null; otherwise the clip region saved at the start is put back at
// the end.
void TWinXPCustomButton::DrawFace(TColor TextColor, TRect R, bool DrawContentToo, bool AHot, bool APressed,
                                  bool AEnabled, const TRect* Clip) {
  win::HDC dc = Canvas()->Handle();
  win::HRGN saved = nullptr;
  if (Clip) BeginClipRect(dc, *Clip, saved, false);
  int state = GetThemeState(AEnabled, APressed, AHot);
  switch (GetXPLookMode()) {
    case xlmClassic: {
      if (FActive) {
        win::HBRUSH b = win::CreateSolidBrush(ColorToRGB(clWindowFrame));
        win::FrameRect(dc, &R, b);
        win::DeleteObject(b);
        win::InflateRect(&R, -1, -1);
      }
      // DFCS_ADJUSTRECT makes DrawFrameControl reduce R to the inside of the frame, which
      // DrawContent then receives.
      win::UINT flags = win::DFCS_BUTTONPUSH | win::DFCS_ADJUSTRECT;
      if (APressed) flags |= win::DFCS_PUSHED;
      if (!AEnabled) flags |= win::DFCS_INACTIVE;
      win::DrawFrameControl(dc, &R, win::DFC_BUTTON, flags);
      break;
    }
    case xlmLuna: {
      PaintParentBackground(this, dc, &R);
      // The cells are 23 pixels high and stacked from state 2 on. Disabled (5) is cell 3, taken
      // from rows 69 to 91.
      int cell = state - 2;
      TRect src(0, 23 * cell, 20, 23 * cell + 23);
      NineSliceBlit(R, TRect(8, 8, 11, 14), src, dc, SkinBitmap(XPPushButtonSkin()), true);
      break;
    }
    case xlmThemed: {
      TThemeServices* t = ThemeServices();
      TThemedElementDetails d = t->GetElementDetails(TThemedButton(state));
      // Elements with transparent parts let the parent show through, so its background is painted
      // first. SaveDC and RestoreDC undo what that painting changes in the DC.
      if (t->HasTransparentParts(d)) {
        int s = win::SaveDC(dc);
        t->DrawParentBackground(Handle(), dc, &d, true);
        win::RestoreDC(dc, s);
      }
      t->DrawElement(dc, d, R);
      break;
    }
  }
  if (DrawContentToo) DrawContent(R, TextColor);
  if (Clip) EndClipRect(dc, saved);
}

void TWinXPCustomButton::Paint() {
  TColor text = FEnabled ? FFont.Color() : XPColorGrayText;
  TRect client = ClientRect();
  if (FStyle == xpbsWindows) {
    DrawFace(text, client, true, FHot, FPressed, FEnabled, nullptr);
  } else {
    TCanvas* c = Canvas();
    if (FEnabled) {
      // The frame has one highlight colour for hot and pressed, while the fill tells them apart,
      // pressed before hot.
      c->Pen()->SetColor(FPressed || FHot ? FHotFrameColor : FFrameColor);
      c->Brush()->SetColor(FPressed ? FPressedColor : FHot ? FHotColor : FColor);
    } else {
      c->Pen()->SetColor(XPColorBorder);
      c->Brush()->SetColor(XPColorDisabled);
    }
    TRect area = client;
    c->Rectangle(area);
    win::InflateRect(&area, -1, -1);
    // The active button gets a second frame inside the first, and the content area shrinks by one
    // more pixel.
    if (FActive) {
      c->Rectangle(area);
      win::InflateRect(&area, -1, -1);
    }
    DrawContent(area, text);
  }
  if (Focused()) {
    TRect f = client;
    int d = FStyle == xpbsWindows ? 3 : 1;
    win::InflateRect(&f, -d, -d);
    // DrawFocusRect works with the DC's text and background colours, which the caption drawing may
    // have changed, so both are set again first.
    Canvas()->Font()->SetColor(clBtnText);
    win::SetTextColor(Canvas()->Handle(), ColorToRGB(clBtnText));
    win::SetBkColor(Canvas()->Handle(), ColorToRGB(clBtnFace));
    win::DrawFocusRect(Canvas()->Handle(), &f);
  }
}

bool TWinXPCustomButton::registered_ = [] {
  using C = TWinXPCustomButton;
  XPRegisterMessage<C>(CM_FOCUSCHANGED, &C::CMFocusChanged);
  XPRegisterMessage<C>(CM_DIALOGKEY, &C::CMDialogKey);
  XPRegisterMessage<C>(CM_DIALOGCHAR, &C::CMDialogChar);
  XPRegisterProperty<C>("Default", [](C& c, TReader& r) { c.SetDefault(r.ReadBoolean()); });
  XPRegisterProperty<C>("Cancel", [](C& c, TReader& r) { c.SetCancel(r.ReadBoolean()); });
  XPRegisterProperty<C>("ModalResult", [](C& c, TReader& r) { c.SetModalResult(ReadModalResult(r)); });
  XPRegisterProperty<C>("Style", [](C& c, TReader& r) {
    // Any identifier other than xpbsOffice selects the Windows style.
    c.SetStyle(SameText(r.ReadIdent(), "xpbsOffice") ? xpbsOffice : xpbsWindows);
  });
  XPRegisterProperty<C>("HotColor", [](C& c, TReader& r) { c.SetHotColor(TColor(r.ReadInteger())); });
  XPRegisterProperty<C>("PressedColor", [](C& c, TReader& r) { c.SetPressedColor(TColor(r.ReadInteger())); });
  XPRegisterProperty<C>("HotFrameColor", [](C& c, TReader& r) { c.SetHotFrameColor(TColor(r.ReadInteger())); });
  XPRegisterProperty<C>("FrameColor", [](C& c, TReader& r) { c.SetFrameColor(TColor(r.ReadInteger())); });
  return true;
}();

// ---- TXPCustomBitBtn ----

namespace {

// One row for each TBitBtnKind. kKinds is indexed by the kind's value, so its rows must keep the
// order of the enum; the row for bkCustom is empty.
struct TKindInfo {
  const char* caption;
  TModalResult result;
  bool isDefault, isCancel;
  const char* glyph;
};
// The class library's button texts, by kind.
const TKindInfo kKinds[] = {
    {"", 0, false, false, ""},
    {"OK", mrOk, true, false, "BBOK"},
    {"Cancel", mrCancel, false, true, "BBCANCEL"},
    {"&Help", mrNone, false, false, "BBHELP"},
    {"&Yes", mrYes, true, false, "BBYES"},
    {"&No", mrNo, false, true, "BBNO"},
    {"&Close", mrNone, false, false, "BBCLOSE"},
    {"Abort", mrAbort, false, false, "BBABORT"},
    {"&Retry", mrRetry, false, false, "BBRETRY"},
    {"&Ignore", mrIgnore, false, false, "BBIGNORE"},
    {"&All", mrAll, false, false, "BBALL"},
};

}  // namespace

TXPCustomBitBtn::TXPCustomBitBtn(TComponent* AOwner)
    : TWinXPCustomButton(AOwner), FGlyphList(new TImageList(nullptr)), FGlyph(new TBitmap) {
  // Editing the bitmap in place, without SetGlyph, also has to rebuild the image list and repaint.
  FGlyph->OnChange = [this](TObject*) { GlyphChanged(); };
}

// Detached first, so a change raised while the members are destroyed cannot call back into this
// button.
TXPCustomBitBtn::~TXPCustomBitBtn() { FGlyph->OnChange = nullptr; }

// The returned bitmap belongs to the shared cache and must not be deleted by the caller; bkCustom
// gives null.
TBitmap* TXPCustomBitBtn::GetKindGlyph(TBitBtnKind Kind) {
  if (Kind <= bkCustom || Kind > bkAll) return nullptr;
  TBitmap*& cached = Images().kindGlyphs[Kind];
  if (!cached) {
    const char* name = kKinds[Kind].glyph;
    auto* b = new TBitmap;
    try {
      win::HMODULE m = FindResourceModule(name, win::RT_BITMAP);
      if (!m) throw EResNotFound(Format("Resource %s not found", name));
      b->LoadFromResourceName(m, name);
    } catch (...) {
      delete b;
      throw;
    }
    // Stored only after loading succeeded. A failure leaves the slot null, and the next call tries
    // again.
    cached = b;
  }
  return cached;
}

void TXPCustomBitBtn::SetGlyph(TBitmap* Value) {
  FGlyph->Assign(Value);
  GlyphChanged();
}

void TXPCustomBitBtn::GlyphChanged() {
  int w = FGlyph->Width(), h = FGlyph->Height();
  // The number of glyphs is guessed from the shape, assuming square cells. A 32 x 16 bitmap gives
  // 2; a 40 x 16 one does not divide evenly, so the count stays as it was.
  int n = h ? w / h : 1;
  if (n >= 1 && w == n * h) FNumGlyphs = n;
  RebuildGlyphList();
  Invalidate();
}

void TXPCustomBitBtn::SetNumGlyphs(int Value) {
  Value = std::clamp(Value, 1, 4);
  if (FNumGlyphs == Value) return;
  FNumGlyphs = Value;
  RebuildGlyphList();
  Invalidate();
}

void TXPCustomBitBtn::RebuildGlyphList() {
  // Cleared before the size check, so an empty glyph leaves a list without images and DrawContent
  // draws only the caption.
  FGlyphList->Clear();
  int cw = FGlyph->Empty() ? 0 : FGlyph->Width() / FNumGlyphs, h = FGlyph->Empty() ? 0 : FGlyph->Height();
  if (cw == 0 || h == 0) return;
  FGlyphList->SetWidth(cw);
  FGlyphList->SetHeight(h);
  // The bottom left pixel of the whole bitmap is the transparent colour for each cell. For a 32 x
  // 16 bitmap with two glyphs this is pixel (0, 15), and the cells start at x 0 and 16.
  TColor key = TColor(win::GetPixel(FGlyph->Canvas()->Handle(), 0, h - 1));
  FGlyphList->BkColor = key;  // a cell taken out again keys on the same colour
  for (int i = 0; i < FNumGlyphs; ++i) {
    TBitmap cell;
    cell.SetSize(cw, h);
    win::BitBlt(cell.Canvas()->Handle(), 0, 0, cw, h, FGlyph->Canvas()->Handle(), i * cw, 0, win::SRCCOPY);
    FGlyphList->AddMasked(&cell, key);
  }
  // Makes Kind report bkCustom from now on; SetKind clears the flag after installing the standard
  // glyph.
  FGlyphModified = true;
}

void TXPCustomBitBtn::SetLayout(TButtonLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Invalidate();
}

void TXPCustomBitBtn::SetMargin(int Value) {
  // Values below -1 are ignored and the old margin stays.
  if (Value == FMargin || Value < -1) return;
  FMargin = Value;
  Invalidate();
}

void TXPCustomBitBtn::SetSpacing(int Value) {
  if (FSpacing == Value) return;
  FSpacing = Value;
  Invalidate();
}

void TXPCustomBitBtn::SetKind(TBitBtnKind Value) {
  if (Value == FKind) return;
  if (Value != bkCustom) {
    const TKindInfo& k = kKinds[Value];
    SetDefault(k.isDefault);
    FCancel = k.isCancel;
    // While loading, a caption that was already read wins over the standard text of the kind.
    if (!(IsLoading(this) && !Caption().empty())) SetCaption(k.caption);
    FModalResult = k.result;
    SetGlyph(GetKindGlyph(Value));
    SetNumGlyphs(2);
    // SetGlyph and SetNumGlyphs mark the glyph as modified, so the flag can be cleared only after
    // both.
    FGlyphModified = false;
  }
  FKind = Value;
  Invalidate();
}

// A standard kind lasts only while its settings do. If the ModalResult of a bkOK button is
// changed, the next call turns FKind into bkCustom, and it stays so even if the old result
// returns. The caption is not compared.
TBitBtnKind TXPCustomBitBtn::Kind() {
  if (FKind != bkCustom) {
    const TKindInfo& k = kKinds[FKind];
    if (FDefault != k.isDefault || FCancel != k.isCancel || FModalResult != k.result || FGlyphModified)
      FKind = bkCustom;
  }
  return FKind;
}

void TXPCustomBitBtn::Click() {
  // The search starts at the button itself and goes up through its parents; the first help context
  // that is not 0 is shown. If none is found, the button clicks normally.
  if (FKind == bkHelp)
    for (TControl* c = this; c; c = c->Parent())
      if (c->HelpContext != 0) {
        Application->HelpContext(c->HelpContext);
        return;
      }
  if (FKind == bkClose)
    if (TCustomForm* f = GetParentForm(this)) {
      // Closing the form replaces the inherited click, so the form's ModalResult is not set from
      // this button.
      f->Close();
      return;
    }
  TWinXPCustomButton::Click();
}

void TXPCustomBitBtn::DrawContent(const TRect& R, TColor TextColor) {
  TPoint size{0, 0};
  if (!FGlyph->Empty()) size = {FGlyph->Width() / FNumGlyphs, FGlyph->Height()};
  uint8_t flags = (FWordWrap ? 0x04 : 0) | (FSmoothDraw ? 0x10 : 0);
  TPoint total{0, 0}, pos{0, 0};
  TRect text;
  // Fills pos with the place of the glyph and text with the caption's rectangle. An empty glyph
  // takes part with size 0 x 0.
  CalcGlyphCaptionLayout(Canvas(), R, Font(), Caption(), size, FLayout, FMargin, FSpacing, total, pos, text, flags);
  if (FGlyphList->Count() > 0) {
    // Cell 0 is normal, 1 disabled and 2 pressed. A cell the bitmap lacks falls back to 0: with
    // two glyphs, a pressed button shows cell 0.
    int cell = !FEnabled ? 1 : FPressed ? 2 : 0;
    if (cell >= FNumGlyphs) cell = 0;
    if (GlyphShiftsWhenPressed() && FPressed) {
      pos.x += 1;
      pos.y += 1;
    }
    if (FEnabled) {
      FGlyphList->Draw(Canvas(), pos.x, pos.y, cell);
    } else {
      // the cell greyed as an alpha image
      TBitmap plain;
      FGlyphList->GetBitmap(cell, &plain);
      TAlphaBitmap grey;
      grey.Assign(&plain);
      grey.SetDisabled(true);
      grey.Draw(Canvas(), pos.x, pos.y);
    }
  }
  DrawCaption(text, TextColor);
}

bool TXPCustomBitBtn::registered_ = [] {
  using C = TXPCustomBitBtn;
  XPRegisterComponentClass<TXPBitBtn>();
  XPRegisterObjectProperty<C, TBitmap>("Glyph", [](C& c) { return c.Glyph(); });
  XPRegisterProperty<C>("Kind", [](C& c, TReader& r) {
    // The position in the list is the enum value, so the names must keep the order of TBitBtnKind.
    // An unknown name leaves the kind unchanged.
    static const char* names[] = {"bkCustom", "bkOK",    "bkCancel", "bkHelp",   "bkYes", "bkNo",
                                  "bkClose",  "bkAbort", "bkRetry",  "bkIgnore", "bkAll"};
    std::string v = r.ReadIdent();
    for (int i = 0; i < 11; ++i)
      if (SameText(v, names[i])) c.SetKind(TBitBtnKind(i));
  });
  XPRegisterProperty<C>("Layout", [](C& c, TReader& r) {
    static const char* names[] = {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"};
    std::string v = r.ReadIdent();
    for (int i = 0; i < 4; ++i)
      if (SameText(v, names[i])) c.SetLayout(TButtonLayout(i));
  });
  XPRegisterProperty<C>("Margin", [](C& c, TReader& r) { c.SetMargin(int(r.ReadInteger())); });
  XPRegisterProperty<C>("Spacing", [](C& c, TReader& r) { c.SetSpacing(int(r.ReadInteger())); });
  XPRegisterProperty<C>("NumGlyphs", [](C& c, TReader& r) { c.SetNumGlyphs(int(r.ReadInteger())); });
  return true;
}();

// ---- TXPCheckControl ----

TXPCheckControl::TXPCheckControl(TComponent* AOwner) : TWinXPCustomButtonControl(AOwner) {
  FWidth = 113;
  FHeight = 17;
}

void TXPCheckControl::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TXPCheckControl::SetDrawFocusRect(bool Value) {
  if (FDrawFocusRect == Value) return;
  FDrawFocusRect = Value;
  Invalidate();
}

win::SIZE TXPCheckControl::GetGlyphSize() {
  if (GetXPLookMode() != xlmThemed) return {13, 13};
  TThemeServices* t = ThemeServices();
  // The theme counts states from 1 within a part, so the first state is subtracted and 1 added.
  TThemedElementDetails d = t->GetElementDetails(teButton, GetThemePart(), GetButtonThemeState() - GetFirstThemeState() + 1);
  TRect r = ClientRect();
  // Starts with the size used in the other looks, in case the theme call does not set one.
  win::SIZE s{13, 13};
  t->GetPartSize(HandleAllocated() ? Canvas()->Handle() : nullptr, d, &r, TS_DRAW, s);
  return s;
}

void TXPCheckControl::CreateHandle() {
  TWinXPCustomButtonControl::CreateHandle();
  win::SIZE g = GetGlyphSize();
  // Runs after the window exists, and only ever enlarges the control: a glyph of 13 needs a height
  // of 17. CM_FONTCHANGED then makes room for the caption in the same way.
  if (Height() < g.cy + 4) SetHeight(g.cy + 4);
  Perform(CM_FONTCHANGED);
}

void TXPCheckControl::Loaded() {
  TWinXPCustomButtonControl::Loaded();
  StoreModified();
}

void TXPCheckControl::CMFontChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // Measuring needs the canvas and so a window; CreateHandle sends this message again once there
  // is one.
  if (!HandleAllocated()) return;
  Canvas()->SetFont(Font());
  int h = Canvas()->TextHeight(StripHotkey(Caption()));
  if (Height() < h + 2) SetHeight(h + 2);
}

void TXPCheckControl::CMDialogChar(TMessage& Message) {
  if (IsAccel(win::WORD(Message.WParam), Caption()) && CanFocus()) {
    SetFocus();
    // Toggle and not Click: the state setter raises the click event itself.
    Toggle();
    Message.Result = 1;
    return;
  }
  InheritedMessage(StaticClass(), this, Message);
}

void TXPCheckControl::CNCommand(TMessage& Message) {
  // Replaces the base handler, which calls Click directly. Here the event follows from the change
  // of state.
  if (win::HIWORD(win::DWORD(Message.WParam)) == 0) Toggle();
}

void TXPCheckControl::Paint() {
  win::HDC dc = Canvas()->Handle();
  TXPLookMode mode = GetXPLookMode();
  int state = GetButtonThemeState();
  TThemeServices* t = ThemeServices();
  TThemedElementDetails d = t->GetElementDetails(TThemedButton(state));
  if (mode == xlmThemed) {
    int s = win::SaveDC(dc);
    t->DrawParentBackground(Handle(), dc, &d, false);
    win::RestoreDC(dc, s);
  } else {
    PaintParentBackground(this, dc, nullptr);
  }
  TColor text = FEnabled ? FFont.Color() : mode == xlmClassic ? clGrayText : XPColorBorder;
  // The alignment names the side of the text, so taRightJustify puts the glyph on the left.
  bool glyphLeft = FAlignment == taRightJustify;
  switch (mode) {
    case xlmClassic: {
      win::POINT g = GetCheckBoxSize();
      int x = glyphLeft ? 0 : FWidth - g.x - 1, y = (FHeight - g.y) / 2;
      TRect r(x, y, x + g.x, y + g.y);
      win::DrawFrameControl(dc, &r, win::DFC_BUTTON, GetFrameControlState());
      break;
    }
    case xlmLuna: {
      int s = win::SaveDC(dc);
      // Skin cells count from the control's first theme state and are 13 pixels high. At the
      // default size of 113 x 17, a glyph on the right is drawn at x 99, y 2.
      int cell = state - GetFirstThemeState();
      int x = glyphLeft ? 0 : FWidth - 14, y = (FHeight - 13) / 2;
      NineSliceBlit(TRect(x, y, x + 13, y + 13), TRect(0, 0, 13, 13), TRect(0, 13 * cell, 13, 13 * cell + 13), dc,
                    SkinBitmap(GetSkinImage()), true);
      win::RestoreDC(dc, s);
      break;
    }
    case xlmThemed: {
      win::SIZE g = GetGlyphSize();
      TRect r = ClientRect();
      // The element gets a strip as wide as the glyph and as high as the control.
      if (glyphLeft) r.right = r.left + g.cx;
      else r.left = r.right - g.cx;
      t->DrawElement(dc, d, r);
      break;
    }
  }
  DrawCaption(text);
}

void TXPCheckControl::DrawCaption(TColor TextColor) {
  win::SIZE g = GetGlyphSize();
  uint8_t flags = (FWordWrap ? 0x04 : 0) | (FSmoothDraw ? 0x10 : 0);
  TPoint total{0, 0}, pos{0, 0};
  TRect text;
  bool glyphLeft = FAlignment == taRightJustify;
  CalcGlyphCaptionLayout(Canvas(), ClientRect(), Font(), Caption(), TPoint{g.cx, g.cy},
                         glyphLeft ? blGlyphLeft : blGlyphRight, 0, 3, total, pos, text, flags);
  // With the glyph on the right, the caption is moved to the left edge instead of standing next to
  // the glyph.
  if (!glyphLeft && text.left > 0) win::OffsetRect(&text, -text.left, 0);
  TRect r = ClientRect();
  win::InflateRect(&r, -1, -1);
  win::IntersectRect(&r, &r, &text);
  // Bit 0x01 is added only for a focused control that wants a focus rectangle; Paint draws none
  // itself.
  if (Focused() && FDrawFocusRect) flags |= 0x01;
  XPDrawText(Canvas(), r, AnsiToWide(Caption()), 0, flags, 1, 0, TextColor, Font());
}

bool TXPCheckControl::registered_ = [] {
  using C = TXPCheckControl;
  XPRegisterMessage<C>(CM_DIALOGCHAR, &C::CMDialogChar);
  XPRegisterMessage<C>(CN_COMMAND, &C::CNCommand);
  XPRegisterMessage<C>(CM_FONTCHANGED, &C::CMFontChanged);
  XPRegisterProperty<C>("Alignment", [](C& c, TReader& r) {
    c.SetAlignment(SameText(r.ReadIdent(), "taLeftJustify") ? taLeftJustify : taRightJustify);
  });
  XPRegisterProperty<C>("DrawFocusRect", [](C& c, TReader& r) { c.SetDrawFocusRect(r.ReadBoolean()); });
  XPRegisterProperty<C>("Checked", [](C& c, TReader& r) { c.SetChecked(r.ReadBoolean()); });
  return true;
}();

namespace {
// 3 disabled, 2 pressed, 1 hot, 0 normal.
int StateOffset(bool enabled, bool pressed, bool hot) { return !enabled ? 3 : pressed ? 2 : hot ? 1 : 0; }
}  // namespace

// ---- TXPCheckBox ----

TXPCheckBox::TXPCheckBox(TComponent* AOwner) : TXPCheckControl(AOwner) {}

int TXPCheckBox::GetThemeState(bool AEnabled, bool APressed, bool AHot) {
  // Four states for each check value: unchecked starts at 15, checked at 19, grayed at 23. A
  // checked box under the mouse is 15 + 1 + 4 = 20.
  return 15 + StateOffset(AEnabled, APressed, AHot) + 4 * int(FState);
}

win::UINT TXPCheckBox::GetFrameControlState() {
  win::UINT s = win::DFCS_BUTTONCHECK | win::DFCS_ADJUSTRECT;
  // A grayed box is drawn checked and inactive at once, which sets it apart from a plain checked
  // one.
  if (!FEnabled || FState == cbGrayed) s |= win::DFCS_INACTIVE;
  if (FPressed) s |= win::DFCS_PUSHED;
  if (FState != cbUnchecked) s |= win::DFCS_CHECKED;
  return s;
}

void TXPCheckBox::Toggle() {
  switch (FState) {
    // With AllowGrayed the cycle is unchecked, grayed, checked, unchecked; without it, grayed is
    // never entered from here.
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

// A change made outside a press also raises the click event. FStateSetByProgram tells Click that
// the state is already set, so it does not toggle again. When Click itself caused the change, the
// nested Click returns at once because of FInClick, and the outer one raises the event; either way
// it comes once.
void TXPCheckBox::SetState(TCheckBoxState Value) {
  if (FState == Value) return;
  FState = Value;
  if (!IsBusy()) {
    FStateSetByProgram = true;
    try {
      Click();
    } catch (...) {
      FStateSetByProgram = false;
      throw;
    }
    FStateSetByProgram = false;
  }
  Invalidate();
}

void TXPCheckBox::Click() {
  if (FInClick) return;
  // Cleared on an exception too; otherwise a handler that raised would leave the box deaf to later
  // clicks.
  FInClick = true;
  try {
    if (!FStateSetByProgram) Toggle();
    TXPCheckControl::Click();
  } catch (...) {
    FInClick = false;
    throw;
  }
  FInClick = false;
}

void TXPCheckBox::AnswerInput(const std::string& Value) {
  bool want = SameText(Value, "1") || SameText(Value, "true") || SameText(Value, "yes") ||
              SameText(Value, "checked") || SameText(Value, "on");
  TPoint c = ScreenCenter();
  // a click a time, so a box that allows grayed passes through it
  for (int i = 0; i < 3 && Checked() != want; ++i) {
    // Pump handles the queued input before Checked is read again. The limit of 3 ends the loop
    // when clicks have no effect, as on a disabled box.
    win::input::Click(c.x, c.y);
    win::input::Pump();
  }
}

bool TXPCheckBox::registered_ = [] {
  using C = TXPCheckBox;
  XPRegisterComponentClass<TXPCheckBox>();
  XPRegisterProperty<C>("AllowGrayed", [](C& c, TReader& r) { c.SetAllowGrayed(r.ReadBoolean()); });
  XPRegisterProperty<C>("State", [](C& c, TReader& r) {
    std::string v = r.ReadIdent();
    // Unknown identifiers mean unchecked. During loading IsBusy is true, so no click event is
    // raised.
    c.SetState(SameText(v, "cbChecked") ? cbChecked : SameText(v, "cbGrayed") ? cbGrayed : cbUnchecked);
  });
  return true;
}();

// ---- TXPRadioButton ----

TXPRadioButton::TXPRadioButton(TComponent* AOwner) : TXPCheckControl(AOwner) { SetTabStop(false); }

int TXPRadioButton::GetThemeState(bool AEnabled, bool APressed, bool AHot) {
  // Unchecked states run from 7 to 10 and checked ones from 11 to 14; a checked, pressed button is
  // 7 + 2 + 4 = 13.
  return 7 + StateOffset(AEnabled, APressed, AHot) + (FChecked ? 4 : 0);
}

win::UINT TXPRadioButton::GetFrameControlState() {
  win::UINT s = win::DFCS_BUTTONRADIO | win::DFCS_ADJUSTRECT;
  if (!FEnabled) s |= win::DFCS_INACTIVE;
  if (FPressed) s |= win::DFCS_PUSHED;
  if (FChecked) s |= win::DFCS_CHECKED;
  return s;
}

namespace {
// A group is the set of radio buttons with the same parent and the same GroupIndex.
// SetChecked(false) does not come back here, so the calls cannot recurse.
void UncheckSiblings(TXPRadioButton* self) {
  TWinControl* p = self->Parent();
  if (!p) return;
  for (int i = 0; i < p->ControlCount(); ++i) {
    auto* r = dynamic_cast<TXPRadioButton*>(p->Controls(i));
    if (r && r != self && r->GroupIndex() == self->GroupIndex()) r->SetChecked(false);
  }
}
}  // namespace

void TXPRadioButton::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  SetTabStop(Value);
  Invalidate();
  if (Value && !IsLoading(this)) {
    // The others are unchecked before the event, so a click handler finds one checked button in
    // the group. Unchecking raises no event.
    UncheckSiblings(this);
    Changed();
    TXPCheckControl::Click();
  }
}

void TXPRadioButton::SetGroupIndex(int Value) {
  if (FGroupIndex == Value) return;
  FGroupIndex = Value;
  // A checked button that moves to another group drops its check, so the new group does not end up
  // with two.
  if (!IsLoading(this)) SetChecked(false);
}

void TXPRadioButton::Loaded() {
  TXPCheckControl::Loaded();
  // SetChecked leaves the siblings alone during loading, so the group is brought to one checked
  // button here.
  if (FChecked) UncheckSiblings(this);
  StoreModified();
}

void TXPRadioButton::DoClick() {
  // the space bar checks an unchecked button (which fires OnClick once)
  if (!FChecked) SetChecked(true);
}

void TXPRadioButton::AnswerInput(const std::string&) {
  TPoint c = ScreenCenter();
  win::input::Click(c.x, c.y);
}

void TXPRadioButton::WMLButtonDownRadio(TMessage& Message) {
  // The inherited handler starts the press first; the toggle then happens on button-down, without
  // waiting for the release.
  InheritedMessage(StaticClass(), this, Message);
  Toggle();
}

void TXPRadioButton::CMEnter(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // Focus that arrives by keyboard toggles the button. When a mouse click brings the focus,
  // WndProc has set FClickSuppressed, and the button-down handler does the toggle.
  if (!FClickSuppressed) Toggle();
}

bool TXPRadioButton::registered_ = [] {
  using C = TXPRadioButton;
  XPRegisterComponentClass<TXPRadioButton>();
  XPRegisterMessage<C>(win::WM_LBUTTONDOWN, &C::WMLButtonDownRadio);
  XPRegisterMessage<C>(CM_ENTER, &C::CMEnter);
  XPRegisterProperty<C>("GroupIndex", [](C& c, TReader& r) { c.SetGroupIndex(int(r.ReadInteger())); });
  return true;
}();

}  // namespace ctl
