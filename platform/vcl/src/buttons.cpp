// The speed button.
#include "vcl/buttons.h"

namespace vcl {

// Registration runs once during static initialization, tying the class to its message handlers and
// to the properties a form stream can set. Afterwards FDown remembers whether a grouped button is
// latched, while FState holds the look that Paint draws. The mouse methods change FState during a
// press and settle it on release. Buttons with the same nonzero GroupIndex exclude each other
// through a CM_BUTTONPRESSED message broadcast by their parent.
bool TSpeedButton::registered_ = [] {
  RegisterComponentClass<TSpeedButton>();
  RegisterMessage<TSpeedButton>(CM_ENABLEDCHANGED, &TSpeedButton::CMEnabledChangedButton);
  RegisterMessage<TSpeedButton>(CM_MOUSEENTER, &TSpeedButton::CMMouseEnterButton);
  RegisterMessage<TSpeedButton>(CM_MOUSELEAVE, &TSpeedButton::CMMouseLeaveButton);
  RegisterMessage<TSpeedButton>(CM_BUTTONPRESSED, &TSpeedButton::CMButtonPressed);
  RegisterProperty<TSpeedButton>("GroupIndex", [](TSpeedButton& b, TReader& r) { b.GroupIndex = int(r.ReadInteger()); });
  // SetDown turns true into false while GroupIndex is 0, so a stream has to deliver GroupIndex
  // before Down for the latch to hold.
  RegisterProperty<TSpeedButton>("Down", [](TSpeedButton& b, TReader& r) { b.SetDown(r.ReadBoolean()); });
  RegisterProperty<TSpeedButton>("AllowAllUp", [](TSpeedButton& b, TReader& r) { b.AllowAllUp = r.ReadBoolean(); });
  RegisterProperty<TSpeedButton>("Flat", [](TSpeedButton& b, TReader& r) { b.Flat = r.ReadBoolean(); });
  RegisterProperty<TSpeedButton>("NumGlyphs", [](TSpeedButton& b, TReader& r) { b.NumGlyphs = int(r.ReadInteger()); });
  RegisterProperty<TSpeedButton>("Margin", [](TSpeedButton& b, TReader& r) { b.Margin = int(r.ReadInteger()); });
  RegisterProperty<TSpeedButton>("Spacing", [](TSpeedButton& b, TReader& r) { b.Spacing = int(r.ReadInteger()); });
  RegisterObjectProperty<TSpeedButton, TBitmap>("Glyph", [](TSpeedButton& b) { return b.Glyph(); });
  RegisterProperty<TBitmap>("Data", [](TBitmap& b, TReader& r) {
    std::string data = r.ReadBinary();
    TPointerStream s(data.data(), int64_t(data.size()));
    b.ReadData(&s);
  });
  return true;
}();

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  ControlStyle = {csCaptureMouse, csDoubleClicks};
  FWidth = 23;
  FHeight = 22;
  FColor = clBtnFace;
  // The handler captures this; FGlyph is a member, so it does not outlive the button it repaints.
  FGlyph.OnChange = [this](TObject*) { Invalidate(); };
}

void TSpeedButton::SetDown(bool Value) {
  if (GroupIndex == 0) Value = false;
  if (Value == FDown) return;
  // A latched button refuses to come up unless AllowAllUp is set. CMButtonPressed writes FDown
  // directly and so gets past this check when another button takes over.
  if (FDown && !Value && !AllowAllUp) return;
  FDown = Value;
  FState = Value ? bsExclusive : bsUp;
  // Disabled overrides the look only; FDown keeps the latch for CMEnabledChangedButton to bring
  // back.
  if (!FEnabled) FState = bsDisabled;
  Invalidate();
  if (Value && FParent) {
    // the others of the group come up
    TMessage m{CM_BUTTONPRESSED, win::WPARAM(GroupIndex), reinterpret_cast<win::LPARAM>(this), 0};
    FParent->Broadcast(m);
  }
}

void TSpeedButton::CMButtonPressed(TMessage& Message) {
  if (int(Message.WParam) != GroupIndex || reinterpret_cast<TSpeedButton*>(Message.LParam) == this) return;
  if (FDown) {
    FDown = false;
    FState = FEnabled ? bsUp : bsDisabled;
    Invalidate();
  }
  // The group takes over the sender's AllowAllUp, whether or not this button was down. LParam is
  // dereferenced here, so it must point to a TSpeedButton.
  AllowAllUp = reinterpret_cast<TSpeedButton*>(Message.LParam)->AllowAllUp;
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !FEnabled) return;
  // A latched button keeps its bsExclusive look on the press itself; a later MouseMove inside
  // turns it to bsDown.
  if (!FDown) {
    FState = bsDown;
    Invalidate();
  }
  FDragging = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  // The far edges are exclusive: at the default 23 by 22, X runs from 0 to 22 and Y from 0 to 21.
  bool inside = X >= 0 && Y >= 0 && X < FWidth && Y < FHeight;
  // Dragging outside shows the resting look again, which is bsExclusive for a latched button, and
  // coming back in shows it pressed.
  TButtonState want = inside ? bsDown : FDown ? bsExclusive : bsUp;
  if (want != FState) {
    FState = want;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!FDragging) return;
  FDragging = false;
  bool inside = X >= 0 && Y >= 0 && X < FWidth && Y < FHeight;
  if (GroupIndex == 0) {
    FState = bsUp;
  } else if (inside) {
    // With FDown true and AllowAllUp false, SetDown(false) returns early and may leave FState at
    // bsDown from the drag; the next line then restores bsExclusive.
    SetDown(!FDown);
    if (FDown) FState = bsExclusive;
  }
  // Covers a grouped button released outside while FState is still bsDown.
  if (FState == bsDown) FState = FDown ? bsExclusive : bsUp;
  Invalidate();
  // Click comes last, so its handler sees the settled Down value and no member is used after it.
  if (inside) Click();
}

void TSpeedButton::CMEnabledChangedButton(TMessage&) {
  FState = !FEnabled ? bsDisabled : FDown ? bsExclusive : bsUp;
  Invalidate();
}

void TSpeedButton::CMMouseEnterButton(TMessage& Message) {
  TGraphicControl::CMMouseEnter(Message);
  FMouseInControl = true;
  // Only a flat button's border depends on the mouse, so others need no repaint.
  if (Flat) Invalidate();
}

void TSpeedButton::CMMouseLeaveButton(TMessage& Message) {
  TGraphicControl::CMMouseLeave(Message);
  FMouseInControl = false;
  if (Flat) Invalidate();
}

void TSpeedButton::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  c.Brush()->SetColor(FColor);
  c.FillRect(r);
  win::HDC dc = c.Handle();
  bool pressed = FState == bsDown || FState == bsExclusive;
  if (!Flat || FMouseInControl || pressed) {
    if (Flat)
      win::DrawEdge(dc, &r, pressed ? win::BDR_SUNKENOUTER : win::BDR_RAISEDINNER, win::BF_RECT);
    else
      win::DrawFrameControl(dc, &r, win::DFC_BUTTON, win::DFCS_BUTTONPUSH | (pressed ? win::DFCS_PUSHED : 0));
  }
  int shift = pressed ? 1 : 0;
  int gw = 0, gh = 0;
  if (!FGlyph.Empty()) {
    // The glyph bitmap is a strip of equally wide images. At 64 pixels and NumGlyphs 4 each is 16
    // wide, and bsDisabled, bsDown and bsExclusive start at 16, 32 and 48. A state whose image is
    // absent uses the first one.
    int n = std::max(1, std::min(4, NumGlyphs));
    gw = FGlyph.Width() / n;
    gh = FGlyph.Height();
    int index = FState == bsDisabled && n > 1 ? 1 : FState == bsDown && n > 2 ? 2 : FState == bsExclusive && n > 3 ? 3 : 0;
    // A 16-pixel glyph on a 23-pixel button starts at (23 - 16) / 2 = 3, or at 4 when pressed.
    int x = (FWidth - gw) / 2 + shift, y = (FHeight - gh) / 2 + shift;
    if (!FText.empty() && Layout == blGlyphLeft) x = (Margin >= 0 ? Margin : 4) + shift;
    win::HDC src = FGlyph.Canvas()->Handle();
    win::TransparentBlt(dc, x, y, gw, gh, src, index * gw, 0, gw, gh, ColorToRGB(FGlyph.TransparentColor()));
  }
  if (!FText.empty()) {
    c.SetFont(&FFont);
    dc = c.Handle();
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, ColorToRGB(FEnabled ? FFont.Color() : clGrayText));
    TRect t = r;
    // A nonzero gw means a glyph was drawn. With Margin -1, a 16-pixel glyph and Spacing 4, the
    // text starts at 4 + 16 + 4 = 24.
    if (gw && Layout == blGlyphLeft) t.left = (Margin >= 0 ? Margin : 4) + gw + Spacing;
    win::OffsetRect(&t, shift, shift);
    win::DrawTextA(dc, FText.c_str(), int(FText.size()), &t,
                   win::DT_SINGLELINE | win::DT_VCENTER | (gw && Layout == blGlyphLeft ? 0 : win::DT_CENTER));
  }
}

}  // namespace vcl
