// Colours, fonts, pens, brushes, the canvas, bitmaps, icons and pictures.
#include "vcl/graphics.h"

#include <win/kernel32.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace vcl {

// ---- Colours ----

namespace {

// Wraps GDI drawing in objects that create their handles lazily and tell listeners when they
// change. Fonts, pens and brushes hold plain attributes; changing one raises an event that makes
// the owning canvas clear a valid flag, and the next drawing call selects the tool into the device
// context again. A bitmap keeps its pixels in a bottom-up DIB section and lends it to a canvas
// through a memory context, which must be released before the bitmap is replaced. A picture owns
// one graphic, picks its class by extension or stored name, and passes change events on from
// canvas to bitmap to picture.
struct ColorName {
  TColor value;
  const char* name;
};

// Both lookups scan this table from the top and stop at the first hit, so if two constants share a
// value, the earlier name is the one written out.
const ColorName kColorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},
    {clMedGray, "clMedGray"}, {clActiveBorder, "clActiveBorder"}, {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clBackground, "clBackground"}, {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"}, {clBtnShadow, "clBtnShadow"}, {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"}, {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"}, {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"}, {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clInfoBk, "clInfoBk"}, {clInfoText, "clInfoText"},
    {clMenu, "clMenu"}, {clMenuBar, "clMenuBar"}, {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"}, {clNone, "clNone"}, {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clWindowText, "clWindowText"},
};

}  // namespace

// System colours carry an index in the low byte, which GetSysColor resolves at each call, so the
// result follows the user's current scheme. Other values lose their top byte, because GDI expects
// 0x00BBGGRR. The special values must be tested before that mask, which would otherwise turn them
// into ordinary colours.
TColor ColorToRGB(TColor Color) {
  if ((Color & 0xFF000000) == clSystemColor) return win::GetSysColor(int(Color & 0xFF));
  if (Color == clNone) return clBlack;
  if (Color == clDefault) return win::GetSysColor(win::COLOR_WINDOW);
  return Color & 0x00FFFFFF;
}

// On a miss Ident is left as it was, so callers must look at the result before using it.
bool ColorToIdent(int32_t Color, std::string& Ident) {
  for (const auto& c : kColorNames)
    if (c.value == TColor(Color)) {
      Ident = c.name;
      return true;
    }
  return false;
}

// The name is compared without regard to case, and Color is written on a hit only.
bool IdentToColor(const std::string& Ident, int32_t& Color) {
  for (const auto& c : kColorNames)
    if (SameText(c.name, Ident)) {
      Color = int32_t(c.value);
      return true;
    }
  return false;
}

std::string ColorToString(TColor Color) { return hooks::ColorToString(Color); }

namespace hooks {
// The attributes keep this as a real, separately callable function: noinline stops it being folded
// into its caller, and used keeps the symbol even where nothing refers to it.
__attribute__((noinline, used)) std::string ColorToString(TColor Color) {
  std::string s;
  if (ColorToIdent(int32_t(Color), s)) return s;
  // Unnamed colours become eight hex digits behind the Delphi hex prefix, so 0x123456 gives
  // $00123456, a form StringToColor can hand to StrToInt.
  return "$" + IntToHex(uint32_t(Color), 8);
}
}  // namespace hooks

// Names are tried first and anything else is parsed as a number, so text that is neither fails in
// StrToInt.
TColor StringToColor(const std::string& S) {
  int32_t c;
  if (IdentToColor(S, c)) return TColor(c);
  return TColor(StrToInt(S));
}

// ---- Graphics objects ----

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// Returns a reference to one shared record, created on first use. Writing to it changes the
// defaults of fonts constructed later; existing fonts have already copied their values.
TFontData& DefFontData() {
  static TFontData d;
  return d;
}

TFont::TFont()
    : FName(DefFontData().Name),
      FHeight(DefFontData().Height),
      FStyle(DefFontData().Style),
      FCharset(DefFontData().Charset),
      FPitch(DefFontData().Pitch) {}
TFont::~TFont() { FreeHandle(); }

// Deletes the handle only when this font owns it, and clears both fields so that a second call
// does nothing.
void TFont::FreeHandle() {
  if (FHandle && FOwnHandle) win::DeleteObject(FHandle);
  FHandle = nullptr;
  FOwnHandle = false;
}

// The stale handle goes before listeners are told, so a listener that asks for Handle() gets one
// built from the new attributes.
void TFont::Change() {
  FreeHandle();
  Changed();
}

void TFont::Assign(TPersistent* Source) {
  if (auto* f = dynamic_cast<TFont*>(Source)) {
    if (f == this) return;
    FName = f->FName;
    // Rescales the height so the text keeps its physical size when the two fonts use different
    // resolutions: -11 at 96 pixels per inch becomes -11 * 120 / 96 = -13 at 120. The max guards
    // against dividing by zero.
    FHeight = f->FHeight * PixelsPerInch / std::max(1, f->PixelsPerInch);
    FStyle = f->FStyle;
    FColor = f->FColor;
    FCharset = f->FCharset;
    FPitch = f->FPitch;
    Change();
    return;
  }
  TGraphicsObject::Assign(Source);
}

win::LOGFONTA TFont::GetLogFont() const {
  win::LOGFONTA lf{};
  lf.lfHeight = FHeight;
  // Weight is reduced to two steps here, 700 for bold and 400 for normal; SetHandle reads 700 or
  // more back as bold.
  lf.lfWeight = FStyle.Contains(fsBold) ? 700 : 400;
  lf.lfItalic = FStyle.Contains(fsItalic);
  lf.lfUnderline = FStyle.Contains(fsUnderline);
  lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
  lf.lfCharSet = FCharset;
  lf.lfPitchAndFamily = FPitch == fpFixed ? 1 : FPitch == fpVariable ? 2 : 0;
  // Copies one byte less than the field holds. Since lf starts zeroed, a name that is too long is
  // cut but still ends in a null.
  std::strncpy(lf.lfFaceName, FName.c_str(), sizeof(lf.lfFaceName) - 1);
  return lf;
}

// Builds the GDI font on first request and caches it until FreeHandle drops it. The result belongs
// to this object and becomes invalid after the next attribute change, so callers should fetch it
// again instead of storing it.
win::HFONT TFont::Handle() {
  if (!FHandle) {
    win::LOGFONTA lf = GetLogFont();
    FHandle = win::CreateFontIndirectA(&lf);
    FOwnHandle = true;
  }
  return FHandle;
}

// Takes ownership of Value and reads the attributes back from it, so that later setters start from
// what the handle really is. A null handle, or one GetObjectA cannot describe, leaves the font
// untouched.
void TFont::SetHandle(win::HFONT Value) {
  win::LOGFONTA lf{};
  if (!Value || !win::GetObjectA(Value, sizeof(lf), &lf)) return;
  FreeHandle();
  FName = lf.lfFaceName;
  FHeight = lf.lfHeight;
  FStyle = {};
  if (lf.lfWeight >= 700) FStyle.Include(fsBold);
  if (lf.lfItalic) FStyle.Include(fsItalic);
  if (lf.lfUnderline) FStyle.Include(fsUnderline);
  if (lf.lfStrikeOut) FStyle.Include(fsStrikeOut);
  FCharset = lf.lfCharSet;
  FHandle = Value;
  FOwnHandle = true;
  // Calls Changed rather than Change, because Change would delete the handle that was just
  // adopted.
  Changed();
}

void TFont::SetName(const std::string& Value) {
  if (Value.empty() || Value == FName) return;
  FName = Value;
  Change();
}
int TFont::Size() const {
  // Delphi's MulDiv rounding
  int h = -FHeight;
  // Adds half the divisor, with the sign of h, so the integer division rounds to nearest. At 96
  // pixels per inch a height of -11 gives (792 + 48) / 96 = 8 points.
  int v = (h * 72 + (h >= 0 ? PixelsPerInch / 2 : -PixelsPerInch / 2)) / PixelsPerInch;
  return v;
}
void TFont::SetSize(int Value) {
  // Converts points to pixels with rounding; 8 points at 96 pixels per inch gives (768 + 36) / 72
  // = 11. The result is stored negated, since GDI reads a negative height as character height and
  // a positive one as cell height, so a negative size ends up as a cell height.
  int pixels = (Value * PixelsPerInch + 36) / 72;
  if (Value < 0) pixels = -((-Value * PixelsPerInch + 36) / 72);
  SetHeight(-pixels);
}
void TFont::SetHeight(int Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  Change();
}
void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Change();
}
void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  // The event still matters: it makes the canvas run SetTextColor again before the next text
  // output.
  Changed();  // the handle does not hold the colour
}
void TFont::SetCharset(TFontCharset Value) {
  if (Value == FCharset) return;
  FCharset = Value;
  Change();
}
void TFont::SetPitch(TFontPitch Value) {
  if (Value == FPitch) return;
  FPitch = Value;
  Change();
}

TPen::~TPen() { FreeHandle(); }
void TPen::FreeHandle() {
  if (FHandle) win::DeleteObject(FHandle);
  FHandle = nullptr;
}
// Copies attributes, not the handle, so each pen creates and deletes its own GDI object.
void TPen::Assign(TPersistent* Source) {
  if (auto* p = dynamic_cast<TPen*>(Source)) {
    FColor = p->FColor;
    FWidth = p->FWidth;
    FStyle = p->FStyle;
    FMode = p->FMode;
    FreeHandle();
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}
win::HPEN TPen::Handle() {
  // Colour, width and style are baked into the GDI pen, which is why those three setters free the
  // handle and SetMode does not.
  if (!FHandle) FHandle = win::CreatePen(int(FStyle), FWidth, ColorToRGB(FColor));
  return FHandle;
}
void TPen::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  FreeHandle();
  Changed();
}
void TPen::SetWidth(int Value) {
  // Negative widths are ignored silently, and the old width stays.
  if (Value < 0 || Value == FWidth) return;
  FWidth = Value;
  FreeHandle();
  Changed();
}
void TPen::SetStyle(TPenStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  FreeHandle();
  Changed();
}
void TPen::SetMode(TPenMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  // The mode lives in the device context, not in the pen. The event makes the canvas select the
  // pen again and call SetROP2 with the new mode.
  Changed();
}

TBrush::~TBrush() { FreeHandle(); }
void TBrush::FreeHandle() {
  if (FHandle) win::DeleteObject(FHandle);
  FHandle = nullptr;
}
void TBrush::Assign(TPersistent* Source) {
  if (auto* b = dynamic_cast<TBrush*>(Source)) {
    FColor = b->FColor;
    FStyle = b->FStyle;
    // Copies the pointer, so both brushes then refer to the same bitmap.
    FBitmap = b->FBitmap;
    FreeHandle();
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}
// A non-empty pattern bitmap wins over style and colour. Hatch styles map to GDI hatch codes by
// subtracting two, so they must follow the first two enum values in GDI's own order; the style
// with ordinal 2 becomes hatch 0.
win::HBRUSH TBrush::Handle() {
  if (!FHandle) {
    if (FBitmap && !FBitmap->Empty())
      FHandle = win::CreatePatternBrush(FBitmap->Handle());
    else if (FStyle == bsClear)
      FHandle = static_cast<win::HBRUSH>(win::GetStockObject(win::NULL_BRUSH));
    else if (FStyle == bsSolid)
      FHandle = win::CreateSolidBrush(ColorToRGB(FColor));
    else
      FHandle = win::CreateHatchBrush(int(FStyle) - 2, ColorToRGB(FColor));
  }
  return FHandle;
}
void TBrush::SetColor(TColor Value) {
  // A clear brush goes on even when the colour is equal, because setting a colour also turns it
  // solid.
  if (Value == FColor && FStyle != bsClear) return;
  FColor = Value;
  if (FStyle == bsClear) FStyle = bsSolid;
  FreeHandle();
  Changed();
}
void TBrush::SetStyle(TBrushStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  FreeHandle();
  Changed();
}
// The brush never deletes this bitmap, so it must stay alive as long as the brush refers to it.
// There is no check for an equal pointer, so setting the same bitmap again rebuilds the pattern
// from its current pixels.
void TBrush::SetBitmap(TBitmap* Value) {
  FBitmap = Value;
  FreeHandle();
  Changed();
}

// ---- Canvas ----

TCanvas::TCanvas() {
  FFont.OnChange = [this](TObject*) { FState.Exclude(csFontValid); };
  FPen.OnChange = [this](TObject*) { FState.Exclude(csPenValid); };
  FBrush.OnChange = [this](TObject*) { FState.Exclude(csBrushValid); };
}

// Runs before the font, pen and brush members are destroyed, so their GDI objects are out of the
// device context by the time they are deleted.
TCanvas::~TCanvas() { SetHandle(nullptr); }

// Puts back the objects the context held before this canvas used it, since GDI will not delete an
// object that is still selected. Clearing the three flags makes the next drawing call select the
// tools again.
void TCanvas::DeselectHandles() {
  if (!FHandle) return;
  if (FOldFont) win::SelectObject(FHandle, FOldFont);
  if (FOldPen) win::SelectObject(FHandle, FOldPen);
  if (FOldBrush) win::SelectObject(FHandle, FOldBrush);
  FOldFont = FOldPen = FOldBrush = nullptr;
  FState -= TCanvasState{csFontValid, csPenValid, csBrushValid};
}

void TCanvas::SetHandle(win::HDC Value) {
  if (FHandle == Value) return;
  // Must run while FHandle still names the old context, because the saved objects belong to that
  // one.
  DeselectHandles();
  FHandle = Value;
  if (Value)
    FState.Include(csHandleValid);
  else
    FState.Exclude(csHandleValid);
}

// Prepares the context with all three tools selected, so drawing methods can use the result
// directly. It creates the context if there is none and throws if that fails.
win::HDC TCanvas::Handle() {
  RequiredState({csHandleValid, csFontValid, csPenValid, csBrushValid});
  return FHandle;
}

void TCanvas::Refresh() { DeselectHandles(); }

// Brings the context up to the requested state, touching just the tools that are asked for and
// flagged stale. Each tool is selected together with the context settings that depend on it, such
// as text colour, raster mode and background mode.
void TCanvas::RequiredState(TCanvasState Req) {
  if (Req.Contains(csHandleValid) && !FHandle) {
    // Descendants supply the context here and are expected to store it through SetHandle; if
    // FHandle is still null afterwards, the canvas cannot be drawn on.
    CreateHandle();
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
  }
  if (!FHandle) return;
  if (Req.Contains(csFontValid) && !FState.Contains(csFontValid)) {
    win::HGDIOBJ old = win::SelectObject(FHandle, FFont.Handle());
    // Remembers the first displaced object only. Later selections displace this canvas's own
    // fonts, and saving one of those would lose the original that DeselectHandles has to restore.
    if (!FOldFont) FOldFont = old;
    win::SetTextColor(FHandle, ColorToRGB(FFont.Color()));
    FState.Include(csFontValid);
  }
  if (Req.Contains(csPenValid) && !FState.Contains(csPenValid)) {
    win::HGDIOBJ old = win::SelectObject(FHandle, FPen.Handle());
    if (!FOldPen) FOldPen = old;
    // R2_ codes of the pen modes, in the order of TPenMode
    static const int modes[] = {1, 16, 11, 6, 13, 4, 14, 5, 12, 3, 15, 2, 9, 8, 7, 10};
    // The mode is used directly as the index, so the table and the enum must stay in step; index 4
    // gives 13, which is R2_COPYPEN.
    win::SetROP2(FHandle, modes[FPen.Mode()]);
    FState.Include(csPenValid);
  }
  if (Req.Contains(csBrushValid) && !FState.Contains(csBrushValid)) {
    win::HGDIOBJ old = win::SelectObject(FHandle, FBrush.Handle());
    if (!FOldBrush) FOldBrush = old;
    win::SetBkColor(FHandle, ColorToRGB(FBrush.Color()));
    // Only a solid brush fills the gaps in text and in styled lines; other styles let the
    // background show through.
    win::SetBkMode(FHandle, FBrush.Style() == bsSolid ? win::OPAQUE : win::TRANSPARENT);
    FState.Include(csBrushValid);
  }
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}
void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

void TCanvas::MoveTo(int X, int Y) { win::MoveToEx(Handle(), X, Y, nullptr); }
void TCanvas::LineTo(int X, int Y) {
  // The same order is kept across the drawing methods: get the context first, so a canvas that
  // cannot draw throws before OnChanging fires, then draw, then report the change.
  win::HDC dc = Handle();
  Changing();
  win::LineTo(dc, X, Y);
  Changed();
}
TPoint TCanvas::PenPos() {
  TPoint p{0, 0};
  win::GetCurrentPositionEx(Handle(), &p);
  return p;
}
void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  win::HDC dc = Handle();
  Changing();
  win::Rectangle(dc, X1, Y1, X2, Y2);
  Changed();
}
void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
  win::HDC dc = Handle();
  Changing();
  win::RoundRect(dc, X1, Y1, X2, Y2, X3, Y3);
  Changed();
}
void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  win::HDC dc = Handle();
  Changing();
  win::Ellipse(dc, X1, Y1, X2, Y2);
  Changed();
}
void TCanvas::Polygon(const std::vector<TPoint>& Points) {
  win::HDC dc = Handle();
  Changing();
  win::Polygon(dc, Points.data(), int(Points.size()));
  Changed();
}
void TCanvas::Polyline(const std::vector<TPoint>& Points) {
  win::HDC dc = Handle();
  Changing();
  win::Polyline(dc, Points.data(), int(Points.size()));
  Changed();
}
void TCanvas::FillRect(const TRect& R) {
  // Asks for the brush alone, which avoids creating and selecting a font and a pen that a fill
  // does not use.
  RequiredState({csHandleValid, csBrushValid});
  Changing();
  win::FillRect(FHandle, &R, FBrush.Handle());
  Changed();
}
void TCanvas::FrameRect(const TRect& R) {
  RequiredState({csHandleValid, csBrushValid});
  Changing();
  win::FrameRect(FHandle, &R, FBrush.Handle());
  Changed();
}
void TCanvas::DrawFocusRect(const TRect& R) {
  RequiredState({csHandleValid, csBrushValid});
  Changing();
  win::DrawFocusRect(FHandle, &R);
  Changed();
}
void TCanvas::TextOut(int X, int Y, const std::string& Text) {
  win::HDC dc = Handle();
  Changing();
  win::ExtTextOutA(dc, X, Y, FBrush.Style() == bsSolid ? win::ETO_OPAQUE : 0, nullptr, Text.data(),
                   win::UINT(Text.size()), nullptr);
  // Moves the pen position to the right end of the text, so a following PenPos or LineTo carries
  // on from there.
  win::MoveToEx(dc, X + TextWidth(Text), Y, nullptr);
  Changed();
}
void TCanvas::TextRect(const TRect& R, int X, int Y, const std::string& Text) {
  win::HDC dc = Handle();
  Changing();
  // Text outside R is cut off, and with a solid brush the opaque flag fills the whole of R with
  // the background colour as well.
  win::UINT opts = win::ETO_CLIPPED;
  if (FBrush.Style() == bsSolid) opts |= win::ETO_OPAQUE;
  win::ExtTextOutA(dc, X, Y, opts, &R, Text.data(), win::UINT(Text.size()), nullptr);
  Changed();
}
win::SIZE TCanvas::TextExtent(const std::string& Text) {
  // The font must be selected before measuring, as GDI measures with whatever font the context
  // holds.
  RequiredState({csHandleValid, csFontValid});
  win::SIZE s{0, 0};
  win::GetTextExtentPoint32A(FHandle, Text.data(), int(Text.size()), &s);
  return s;
}
void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  // Called for its effect: it prepares the context, or throws, before OnChanging is raised.
  Handle();
  Changing();
  Graphic->Draw(this, Bounds(X, Y, Graphic->Width(), Graphic->Height()));
  Changed();
}
void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  Handle();
  Changing();
  Graphic->Draw(this, R);
  Changed();
}
void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  win::HDC dc = Handle();
  win::HDC src = Canvas->Handle();
  Changing();
  // Scales when the two rectangles differ in size and combines the pixels by this canvas's
  // CopyMode, not that of the source.
  win::StretchBlt(dc, Dest.left, Dest.top, Dest.Width(), Dest.Height(), src, Source.left, Source.top,
                  Source.Width(), Source.Height(), CopyMode);
  Changed();
}
TColor TCanvas::Pixels(int X, int Y) {
  RequiredState({csHandleValid});
  return win::GetPixel(FHandle, X, Y);
}
void TCanvas::SetPixels(int X, int Y, TColor Color) {
  RequiredState({csHandleValid, csPenValid});
  Changing();
  win::SetPixel(FHandle, X, Y, ColorToRGB(Color));
  Changed();
}
TRect TCanvas::ClipRect() {
  RequiredState({csHandleValid});
  TRect r;
  win::GetClipBox(FHandle, &r);
  return r;
}

// ---- TGraphic ----

void TGraphic::Changed(TObject*) {
  FModified = true;
  if (OnChange) OnChange(this);
}
void TGraphic::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  Changed(this);
}
void TGraphic::LoadFromClipboardFormat(uint16_t, win::HANDLE, win::HPALETTE) {
  throw EInvalidGraphic("Unsupported clipboard format");
}
void TGraphic::SaveToClipboardFormat(uint16_t&, win::HANDLE&, win::HPALETTE&) {
  throw EInvalidGraphic("Unsupported clipboard format");
}
void TGraphic::LoadFromFile(const std::string& FileName) {
  // The share mode lets others read the file during loading but keeps them from writing to it.
  TFileStream s(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&s);
}
void TGraphic::SaveToFile(const std::string& FileName) {
  // written beside the target first, so a failure leaves an existing file as it was
  std::string temp = FileName + ".tmp";
  try {
    // The stream lives inside the try block so that it is closed before the file is renamed or
    // deleted; Windows refuses both on a file held open this way.
    TFileStream s(temp, fmCreate);
    SaveToStream(&s);
  } catch (...) {
    DeleteFile(temp);
    throw;
  }
  // A rename can be refused because the target exists, so the second attempt follows a delete.
  if (!RenameFile(temp, FileName)) {
    DeleteFile(FileName);
    if (!RenameFile(temp, FileName)) {
      DeleteFile(temp);
      throw EFCreateError(Format("Cannot create file \"%s\"", FileName));
    }
  }
}
void TGraphic::ReadData(TStream* Stream) { LoadFromStream(Stream); }
void TGraphic::WriteData(TStream* Stream) { SaveToStream(Stream); }

// ---- TBitmap ----

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
  // The canvas goes first because its context may still have the bitmap selected, and GDI would
  // then refuse to delete the bitmap.
  delete FCanvas;
  if (FHandle) win::DeleteObject(FHandle);
}

namespace {
// Rows are padded to a multiple of four bytes, as the DIB format demands. Three pixels at 24 bits
// are 72 bits, so (72 + 31) / 32 = 3 words, or 12 bytes: 9 of pixels and 3 of padding.
int RowBytes(int w, int bpp) { return ((w * bpp + 31) / 32) * 4; }
}  // namespace

// Replaces the DIB section and copies in the overlapping part of an optional source, which must be
// bottom-up with 24 or 32 bits per pixel. A zero or negative size leaves the bitmap empty. It
// raises no change event, so callers do that once their other fields are set.
void TBitmap::NewImage(int W, int H, TPixelFormat PF, const void* sourceBits, int sourceW, int sourceH,
                       int sourceBpp) {
  if (FCanvas) FCanvas->FreeContext();
  win::HBITMAP old = FHandle;
  FHandle = nullptr;
  FBits = nullptr;
  // Every format except pf32bit is stored as 24 bits. This must be set before the Bpp() calls
  // below, which size the new image.
  FPixelFormat = PF == pf32bit ? pf32bit : pf24bit;
  if (W > 0 && H > 0) {
    win::BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(win::BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = W;
    bi.bmiHeader.biHeight = H;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = win::WORD(Bpp());
    bi.bmiHeader.biCompression = win::BI_RGB;
    void* bits = nullptr;
    FHandle = win::CreateDIBSection(nullptr, &bi, win::DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!FHandle) {
      // On failure the old image is deleted too, leaving a consistent empty bitmap with no handle,
      // no bits and zero size before the exception leaves.
      if (old) win::DeleteObject(old);
      FWidth = FHeight = 0;
      throw EOutOfResources("Out of system resources");
    }
    FBits = bits;
    int rb = RowBytes(W, Bpp());
    std::memset(bits, 0xFF, size_t(rb) * size_t(H));  // a new bitmap is white
    if (sourceBits) {
      // rows from the bottom up, so a resized picture keeps its bottom-left corner
      int srb = RowBytes(sourceW, sourceBpp);
      int rows = std::min(H, sourceH);
      int cols = std::min(W, sourceW);
      for (int y = 0; y < rows; ++y) {
        const uint8_t* s = static_cast<const uint8_t*>(sourceBits) + size_t(y) * srb;
        uint8_t* d = static_cast<uint8_t*>(bits) + size_t(y) * rb;
        // Pixels are stored as blue, green, red and, at 32 bits, alpha. Each side uses its own
        // pixel size, so pixel 2 starts at byte 6 in a 24-bit row and at byte 8 in a 32-bit one.
        // Pixels from a 24-bit source get alpha 0xFF.
        for (int x = 0; x < cols; ++x) {
          d[x * Bpp() / 8 + 0] = s[x * sourceBpp / 8 + 0];
          d[x * Bpp() / 8 + 1] = s[x * sourceBpp / 8 + 1];
          d[x * Bpp() / 8 + 2] = s[x * sourceBpp / 8 + 2];
          if (Bpp() == 32) d[x * 4 + 3] = sourceBpp == 32 ? s[x * 4 + 3] : 0xFF;
        }
      }
    }
  }
  FWidth = FHandle ? W : 0;
  FHeight = FHandle ? H : 0;
  if (old) win::DeleteObject(old);
}

void TBitmap::SetSize(int W, int H) {
  if (W < 0 || H < 0) throw EInvalidGraphic("Invalid image size");
  if (W == FWidth && H == FHeight) return;
  std::vector<uint8_t> keep;
  int ow = FWidth, oh = FHeight;
  if (FBits) {
    size_t n = size_t(RowBytes(ow, Bpp())) * oh;
    keep.assign(static_cast<uint8_t*>(FBits), static_cast<uint8_t*>(FBits) + n);
  }
  NewImage(W, H, FPixelFormat, keep.empty() ? nullptr : keep.data(), ow, oh, Bpp());
  Changed(this);
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  TPixelFormat pf = Value == pf32bit ? pf32bit : pf24bit;
  if (pf == FPixelFormat) return;
  // With no pixels to convert, just the format for the next image is recorded, and no event is
  // raised.
  if (!FBits) {
    FPixelFormat = pf;
    return;
  }
  // The old depth has to be read now, since NewImage changes the format that Bpp() reports.
  int obpp = Bpp();
  std::vector<uint8_t> keep(static_cast<uint8_t*>(FBits),
                            static_cast<uint8_t*>(FBits) + size_t(RowBytes(FWidth, obpp)) * FHeight);
  NewImage(FWidth, FHeight, pf, keep.data(), FWidth, FHeight, obpp);
  Changed(this);
}

void* TBitmap::ScanLine(int Y) {
  if (!FBits || Y < 0 || Y >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
  return static_cast<uint8_t*>(FBits) + size_t(FHeight - 1 - Y) * RowBytes(FWidth, Bpp());
}

TCanvas* TBitmap::Canvas() {
  if (!FCanvas) {
    FCanvas = new TBitmapCanvas(this);
    // Drawing on the canvas thus counts as a change of the bitmap and reaches the bitmap's own
    // listeners.
    FCanvas->OnChange = [this](TObject*) { Changed(this); };
  }
  return FCanvas;
}

win::HBITMAP TBitmap::Handle() { return FHandle; }

// Takes over Value: its pixels are copied into a new DIB section, so that FBits and ScanLine work,
// and Value is then deleted. The caller must not use it afterwards. Null empties the bitmap.
void TBitmap::SetHandle(win::HBITMAP Value) {
  if (!Value) {
    NewImage(0, 0, FPixelFormat, nullptr, 0, 0, 24);
    Changed(this);
    return;
  }
  win::BITMAP bm{};
  win::GetObjectA(Value, sizeof(bm), &bm);
  NewImage(bm.bmWidth, bm.bmHeight, bm.bmBitsPixel == 32 ? pf32bit : pf24bit, nullptr, 0, 0, 24);
  if (FHandle) {
    win::HDC src = win::CreateCompatibleDC(nullptr);
    win::HDC dst = win::CreateCompatibleDC(nullptr);
    win::HGDIOBJ o1 = win::SelectObject(src, Value);
    win::HGDIOBJ o2 = win::SelectObject(dst, FHandle);
    win::BitBlt(dst, 0, 0, FWidth, FHeight, src, 0, 0, win::SRCCOPY);
    // Both bitmaps are deselected before the contexts are deleted, which lets Value be deleted
    // below and FHandle be selected elsewhere.
    win::SelectObject(src, o1);
    win::SelectObject(dst, o2);
    win::DeleteDC(src);
    win::DeleteDC(dst);
  }
  win::DeleteObject(Value);
  Changed(this);
}

// Hands the bitmap to the caller, who must delete it. The canvas context is released first so the
// handle is not returned while still selected, and this object is left empty.
win::HBITMAP TBitmap::ReleaseHandle() {
  if (FCanvas) FCanvas->FreeContext();
  win::HBITMAP h = FHandle;
  FHandle = nullptr;
  FBits = nullptr;
  FWidth = FHeight = 0;
  return h;
}

TColor TBitmap::TransparentColor() {
  if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return FTransparentColor;
  if (!FBits || FHeight == 0) return clDefault;
  const uint8_t* p = static_cast<const uint8_t*>(ScanLine(FHeight - 1));  // bottom-left pixel
  // Turns the stored blue, green, red order into a TColor. Bytes 0x10, 0x20, 0x30 give 0x30 |
  // 0x2000 | 0x100000 = 0x00102030.
  return TColor(p[2]) | (TColor(p[1]) << 8) | (TColor(p[0]) << 16);
}
void TBitmap::SetTransparentColor(TColor Value) {
  FTransparentColor = Value;
  // Setting clDefault returns to automatic mode, where the bottom-left pixel decides the colour.
  FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
  Changed(this);
}

void TBitmap::Assign(TPersistent* Source) {
  if (!Source) {
    NewImage(0, 0, FPixelFormat, nullptr, 0, 0, 24);
    Changed(this);
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    if (b == this) return;
    // Takes the source's pixel format as well as its size, so the copy loses no alpha.
    NewImage(b->FWidth, b->FHeight, b->FPixelFormat, b->FBits, b->FWidth, b->FHeight, b->Bpp());
    FTransparentMode = b->FTransparentMode;
    FTransparentColor = b->FTransparentColor;
    TGraphic::SetTransparent(b->Transparent());
    Changed(this);
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    // Other graphics are painted onto a fresh white bitmap of their size, which keeps this
    // bitmap's pixel format; areas they leave transparent come out white.
    NewImage(g->Width(), g->Height(), FPixelFormat, nullptr, 0, 0, 24);
    if (FHandle) Canvas()->StretchDraw(Rect(0, 0, FWidth, FHeight), g);
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& R) {
  if (!FHandle) return;
  win::HDC dst = ACanvas->Handle();
  win::HDC src = Canvas()->Handle();
  if (Transparent()) {
    // The transparent colour may be a system colour set by the caller, while TransparentBlt needs
    // a plain RGB value.
    TColor key = ColorToRGB(TransparentColor());
    win::TransparentBlt(dst, R.left, R.top, R.Width(), R.Height(), src, 0, 0, FWidth, FHeight, key);
  } else {
    win::StretchBlt(dst, R.left, R.top, R.Width(), R.Height(), src, 0, 0, FWidth, FHeight, ACanvas->CopyMode);
  }
}

namespace {

template <class T>
T Get(const std::vector<uint8_t>& b, size_t off) {
  T v{};
  std::memcpy(&v, b.data() + off, sizeof(T));
  return v;
}

}  // namespace

void TBitmap::LoadFromResourceName(win::HINSTANCE Instance, const std::string& ResName) {
  TResourceStream res(Instance, ResName, win::RT_BITMAP);
  // the resource is the file without its header: put one in front
  TMemoryStream file;
  win::BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  // The pixel offset bfOffBits stays zero, which tells LoadFromStream to read the pixels straight
  // after the palette.
  fh.bfSize = win::DWORD(sizeof(fh) + res.Size());
  file.Write(&fh, sizeof(fh));
  file.CopyFrom(&res, res.Size());
  file.SetPosition(0);
  LoadFromStream(&file);
}

// Reads an uncompressed bitmap of 1, 4, 8, 24 or 32 bits and converts it to a bottom-up 24 or
// 32-bit image. NewImage runs at the very end, so a stream rejected by the checks before it leaves
// the current picture as it was.
void TBitmap::LoadFromStream(TStream* Stream) {
  win::BITMAPFILEHEADER fh{};
  if (Stream->Read(&fh, sizeof(fh)) != int32_t(sizeof(fh)) || fh.bfType != 0x4D42)
    throw EInvalidGraphic("Bitmap image is not valid");
  win::BITMAPINFOHEADER ih{};
  if (Stream->Read(&ih, sizeof(ih)) != int32_t(sizeof(ih)) || ih.biSize < sizeof(ih))
    throw EInvalidGraphic("Bitmap image is not valid");
  // Skips the extra fields of longer header versions; a 124-byte header leaves 84 bytes to pass
  // over.
  Stream->Seek(ih.biSize - sizeof(ih), soCurrent);
  int bpp = ih.biBitCount;
  int w = ih.biWidth;
  // A negative height marks rows stored from the top down, so size and direction are separated
  // here.
  int h = ih.biHeight < 0 ? -ih.biHeight : ih.biHeight;
  bool topDown = ih.biHeight < 0;
  if (w <= 0 || h <= 0 || w > 32768 || h > 32768 || ih.biCompression != win::BI_RGB ||
      (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
    throw EInvalidGraphic("Bitmap image is not valid");
  std::vector<uint8_t> palette;
  if (bpp <= 8) {
    // Zero used colours means a full palette, 2 to the power of bpp, for example 16 entries at 4
    // bits. Each entry takes four bytes.
    size_t colours = ih.biClrUsed ? std::min<size_t>(ih.biClrUsed, 256) : (size_t(1) << bpp);
    palette.resize(colours * 4);
    if (Stream->Read(palette.data(), int32_t(palette.size())) != int32_t(palette.size()))
      throw EInvalidGraphic("Bitmap image is not valid");
  }
  int srb = RowBytes(w, bpp);
  std::vector<uint8_t> rows(size_t(srb) * h);
  // Moves from the current position, just past the palette, to the pixel offset. With a 40-byte
  // header and 256 colours, an offset of 1078 gives 1078 - 14 - 40 - 1024 = 0, so nothing is
  // skipped.
  if (fh.bfOffBits) Stream->Seek(int64_t(fh.bfOffBits) - int64_t(sizeof(fh)) - int64_t(ih.biSize) -
                                     int64_t(palette.size()), soCurrent);
  if (Stream->Read(rows.data(), int32_t(rows.size())) != int32_t(rows.size()))
    throw EInvalidGraphic("Bitmap image is not valid");
  // to 24 or 32 bits, bottom-up
  int dbpp = bpp == 32 ? 32 : 24;
  int drb = RowBytes(w, dbpp);
  std::vector<uint8_t> out(size_t(drb) * h);
  for (int y = 0; y < h; ++y) {
    // Output row 0 is the bottom line, so a top-down source is read from its last row backwards.
    const uint8_t* s = rows.data() + size_t(topDown ? h - 1 - y : y) * srb;
    uint8_t* d = out.data() + size_t(y) * drb;
    for (int x = 0; x < w; ++x) {
      uint8_t* px = d + x * dbpp / 8;
      if (bpp >= 24) {
        std::memcpy(px, s + x * bpp / 8, bpp / 8);
      } else {
        // Packed pixels start at the high end of a byte. At 4 bits, a byte 0xA5 yields 10 for the
        // even pixel and 5 for the odd one; at 1 bit, pixel 0 is the top bit.
        int idx = bpp == 8 ? s[x] : bpp == 4 ? (s[x / 2] >> (x % 2 ? 0 : 4)) & 0xF : (s[x / 8] >> (7 - x % 8)) & 1;
        size_t o = size_t(idx) * 4;
        // An index beyond a short palette is skipped, and the pixel stays black because the output
        // buffer starts zeroed.
        if (o + 3 < palette.size()) std::memcpy(px, palette.data() + o, 3);
      }
    }
  }
  NewImage(w, h, dbpp == 32 ? pf32bit : pf24bit, out.data(), w, h, dbpp);
  Changed(this);
}

// The pixels in memory already have the row order and padding of the file, so they go out in one
// block. A 3x2 image at 24 bits has 12-byte rows, 24 bytes of pixels and a file size of 14 + 40 +
// 24 = 78.
void TBitmap::SaveToStream(TStream* Stream) {
  int rb = RowBytes(FWidth, Bpp());
  win::BITMAPINFOHEADER ih{};
  ih.biSize = sizeof(ih);
  ih.biWidth = FWidth;
  ih.biHeight = FHeight;
  ih.biPlanes = 1;
  ih.biBitCount = win::WORD(Bpp());
  ih.biCompression = win::BI_RGB;
  ih.biSizeImage = win::DWORD(rb * FHeight);
  win::BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  fh.bfSize = fh.bfOffBits + ih.biSizeImage;
  Stream->WriteBuffer(&fh, sizeof(fh));
  Stream->WriteBuffer(&ih, sizeof(ih));
  if (FBits) Stream->WriteBuffer(FBits, int32_t(ih.biSizeImage));
}

void TBitmap::ReadData(TStream* Stream) {
  int32_t size = 0;
  Stream->ReadBuffer(&size, 4);
  int64_t start = Stream->Position();
  LoadFromStream(Stream);
  // Jumps to the end given by the size prefix, however much the loader consumed, so whatever
  // follows in the stream is read from the right place.
  Stream->SetPosition(start + size);
}

void TBitmap::WriteData(TStream* Stream) {
  // The image is written to memory first because its byte count has to precede it, as ReadData
  // expects.
  TMemoryStream m;
  SaveToStream(&m);
  int32_t size = int32_t(m.Size());
  Stream->WriteBuffer(&size, 4);
  Stream->WriteBuffer(m.Memory(), size);
}

bool TBitmap::SaveToPNG(const std::string& FileName) { return FHandle && win::SaveBitmapPNG(FHandle, FileName); }

TBitmapCanvas::~TBitmapCanvas() { FreeContext(); }

// The order matters: SetHandle(nullptr) takes the font, pen and brush out, then the original
// bitmap is put back so that ours is free, and only then is the context deleted. Without a context
// it does nothing, so repeated calls are harmless.
void TBitmapCanvas::FreeContext() {
  if (!FDC) return;
  SetHandle(nullptr);
  win::SelectObject(FDC, FOld);
  win::DeleteDC(FDC);
  FDC = nullptr;
}

void TBitmapCanvas::CreateHandle() {
  // A context needs a bitmap to be drawn on, so an empty one gets a single pixel, while its
  // reported size is put back to zero. FDC is still null here, so the FreeContext call inside
  // NewImage does nothing.
  if (!FBitmap->FHandle) FBitmap->NewImage(1, 1, FBitmap->FPixelFormat, nullptr, 0, 0, 24), FBitmap->FWidth = 0,
                                           FBitmap->FHeight = 0;
  FDC = win::CreateCompatibleDC(nullptr);
  FOld = win::SelectObject(FDC, FBitmap->FHandle);
  SetHandle(FDC);
}

// ---- TIcon ----

TIcon::~TIcon() {
  if (FHandle && FOwned) win::DestroyIcon(FHandle);
}
void TIcon::Draw(TCanvas* ACanvas, const TRect& R) {
  if (FHandle) win::DrawIconEx(ACanvas->Handle(), R.left, R.top, FHandle, R.Width(), R.Height(), 0, nullptr, 3);
}
void TIcon::LoadFromStream(TStream*) { throw EInvalidGraphic("Icon image is not valid"); }
void TIcon::SaveToStream(TStream*) { throw EInvalidGraphicOperation("Cannot save an icon"); }
void TIcon::SetHandle(win::HICON Value, bool Owned) {
  // Setting the same handle again must not destroy it; that path just updates the ownership flag.
  if (FHandle && FHandle != Value && FOwned) win::DestroyIcon(FHandle);
  FHandle = Value;
  FOwned = Owned;
  win::ICONINFO ii{};
  if (Value && win::GetIconInfo(Value, &ii)) {
    win::BITMAP bm{};
    if (ii.hbmColor && win::GetObjectA(ii.hbmColor, sizeof(bm), &bm)) {
      FWidth = bm.bmWidth;
      FHeight = bm.bmHeight;
    }
    // GetIconInfo creates copies of both bitmaps for the caller, so they have to be deleted here
    // or each call would leak two GDI objects.
    if (ii.hbmColor) win::DeleteObject(ii.hbmColor);
    if (ii.hbmMask) win::DeleteObject(ii.hbmMask);
  }
  Changed(this);
}

// ---- TPicture ----

namespace {

struct FileFormat {
  std::string ext;
  std::string description;
  TGraphicClass cls;
};

// Built on first call, so registrations made by static initialisers elsewhere find the list ready
// whatever the start-up order.
std::vector<FileFormat>& Formats() {
  static std::vector<FileFormat> v = {{"bmp", "Bitmaps", TBitmap::StaticClass()},
                                      {"ico", "Icons", TIcon::StaticClass()}};
  return v;
}

// Maps a class name to the function that creates such a graphic. It is kept apart from the
// extension list because a class can be creatable without having a file extension.
std::map<std::string, std::pair<TGraphicClass, std::function<TGraphic*()>>>& Factories() {
  static std::map<std::string, std::pair<TGraphicClass, std::function<TGraphic*()>>> m = {
      {"TBitmap", {TBitmap::StaticClass(), [] { return static_cast<TGraphic*>(new TBitmap); }}},
      {"TIcon", {TIcon::StaticClass(), [] { return static_cast<TGraphic*>(new TIcon); }}},
  };
  return m;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

void TPicture::RegisterGraphicClass(TGraphicClass AClass, std::function<TGraphic*()> factory) {
  // Registering a name again replaces the earlier factory.
  Factories()[AClass->name] = {AClass, std::move(factory)};
}

void TPicture::RegisterFileFormat(const std::string& AExtension, const std::string& ADescription,
                                  TGraphicClass AGraphicClass) {
  std::string ext = Lower(AExtension);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  // New formats go to the front, so the latest registration of an extension wins over earlier
  // ones, the built-in ones included.
  Formats().insert(Formats().begin(), FileFormat{ext, ADescription, AGraphicClass});
}

void TPicture::UnregisterGraphicClass(TGraphicClass AClass) {
  auto& f = Formats();
  f.erase(std::remove_if(f.begin(), f.end(), [&](const FileFormat& x) { return x.cls == AClass; }), f.end());
  // the factory goes too (a library that unloads takes its code with it); the built-in ones stay
  if (AClass != TBitmap::StaticClass() && AClass != TIcon::StaticClass()) Factories().erase(AClass->name);
}

TGraphicClass TPicture::GraphicClassForExtension(const std::string& AExtension) {
  std::string ext = Lower(AExtension);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  for (const auto& f : Formats())
    if (f.ext == ext) return f.cls;
  return nullptr;
}

TGraphicClass TPicture::GraphicClassByName(const std::string& AName) {
  // Extensions are searched first, then the factories, which finds classes that were registered
  // without a file format.
  for (const auto& f : Formats())
    if (SameText(f.cls->name, AName)) return f.cls;
  for (const auto& [name, e] : Factories())
    if (SameText(name, AName)) return e.first;
  return nullptr;
}

// Builds the filter string for a file dialog, limited to descendants of GraphicClass unless that
// is null. With the two built-in formats it gives All (*.bmp;*.ico)|*.bmp;*.ico|Bitmaps
// (*.bmp)|*.bmp|Icons (*.ico)|*.ico.
std::string TPicture::GraphicFilter(TGraphicClass GraphicClass) {
  std::string all, parts;
  for (const auto& f : Formats()) {
    if (GraphicClass && !f.cls->InheritsFrom(GraphicClass)) continue;
    if (!all.empty()) all += ";";
    all += "*." + f.ext;
    parts += "|" + f.description + " (*." + f.ext + ")|*." + f.ext;
  }
  return "All (" + all + ")|" + all + parts;
}

// The caller owns the new object. A class known by file extension alone is not enough: without a
// factory under its name this throws. A null class gives null.
TGraphic* TPicture::CreateGraphic(TGraphicClass AClass) {
  if (!AClass) return nullptr;
  auto it = Factories().find(AClass->name);
  if (it == Factories().end()) throw EInvalidGraphic(Format("Unknown picture class %s", std::string(AClass->name)));
  return it->second.second();
}

TPicture::~TPicture() { delete FGraphic; }

void TPicture::Changed(TObject*) {
  if (OnChange) OnChange(this);
}

// Takes ownership of g and deletes the previous graphic, so pointers obtained earlier from
// Bitmap() or Icon() become invalid. Hooking OnChange passes later edits of the graphic on to the
// picture's listeners.
void TPicture::Replace(TGraphic* g) {
  delete FGraphic;
  FGraphic = g;
  if (g) g->OnChange = [this](TObject* s) { Changed(s); };
  Changed(this);
}

void TPicture::SetGraphic(TGraphic* Value) {
  if (!Value) {
    Replace(nullptr);
    return;
  }
  // Stores a copy, so Value stays with the caller. The copy is finished before Replace deletes the
  // old graphic, which keeps the picture intact if Assign throws and lets a picture be assigned to
  // itself.
  TGraphic* g = CreateGraphic(Value->ClassType());
  try {
    g->Assign(Value);
  } catch (...) {
    delete g;
    throw;
  }
  Replace(g);
}

void TPicture::Assign(TPersistent* Source) {
  if (!Source) {
    SetGraphic(nullptr);
  } else if (auto* p = dynamic_cast<TPicture*>(Source)) {
    SetGraphic(p->FGraphic);
  } else if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(g);
  } else {
    TPersistent::Assign(Source);
  }
}

TBitmap* TPicture::Bitmap() {
  // A graphic of any other kind, or none, is discarded and replaced by an empty bitmap, so merely
  // asking for Bitmap() can drop an icon. The picture keeps ownership of the result.
  if (!dynamic_cast<TBitmap*>(FGraphic)) Replace(new TBitmap);
  return static_cast<TBitmap*>(FGraphic);
}

TIcon* TPicture::Icon() {
  if (!dynamic_cast<TIcon*>(FGraphic)) Replace(new TIcon);
  return static_cast<TIcon*>(FGraphic);
}

void TPicture::LoadFromFile(const std::string& FileName) {
  std::string ext = ExtractFileExt(FileName);
  TGraphicClass cls = GraphicClassForExtension(ext);
  if (!cls) throw EInvalidGraphic(Format("Unknown picture file extension (%s)", ext));
  // Loading goes into a separate object, so a bad file leaves the current graphic in place.
  TGraphic* g = CreateGraphic(cls);
  try {
    g->LoadFromFile(FileName);
  } catch (...) {
    delete g;
    throw;
  }
  Replace(g);
}

void TPicture::SaveToFile(const std::string& FileName) {
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

// Reads a length byte, the class name and then the graphic's own data, as WriteData lays them out.
// The current graphic is replaced only after all of it has loaded.
void TPicture::ReadData(TStream* Stream) {
  uint8_t len = 0;
  Stream->ReadBuffer(&len, 1);
  std::string name(len, '\0');
  if (len) Stream->ReadBuffer(name.data(), len);
  TGraphicClass cls = GraphicClassByName(name);
  if (!cls) throw EInvalidGraphic(Format("Unknown picture class %s", name));
  TGraphic* g = CreateGraphic(cls);
  try {
    g->ReadData(Stream);
  } catch (...) {
    delete g;
    throw;
  }
  Replace(g);
}

void TPicture::WriteData(TStream* Stream) {
  std::string name = FGraphic ? FGraphic->ClassName() : std::string();
  // The length has to fit in one byte, so longer names are cut at 255. For TBitmap the stream
  // starts with 7 and the seven letters, followed by the bitmap's size prefix and data.
  uint8_t len = uint8_t(std::min<size_t>(name.size(), 255));
  Stream->WriteBuffer(&len, 1);
  Stream->WriteBuffer(name.data(), len);
  if (FGraphic) FGraphic->WriteData(Stream);
}

int ScreenPixelsPerInch() { return 96; }

}  // namespace vcl
