// Graphics unit of the class library: colours, fonts, pens, brushes, the canvas, graphics,
// bitmaps and pictures with their file-format registry.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <win/gdi.h>
#include <win/gdi_user.h>

#include "vcl/classes.h"

namespace vcl {

// ---- Colours ----

using TColor = uint32_t;  // 0x00BBGGRR; system colours are 0xFF000000 + index
inline constexpr TColor clSystemColor = 0xFF000000;
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clActiveCaption = clSystemColor | 2;
inline constexpr TColor clInactiveCaption = clSystemColor | 3;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowFrame = clSystemColor | 6;
inline constexpr TColor clMenuText = clSystemColor | 7;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clCaptionText = clSystemColor | 9;
inline constexpr TColor clActiveBorder = clSystemColor | 10;
inline constexpr TColor clInactiveBorder = clSystemColor | 11;
inline constexpr TColor clAppWorkSpace = clSystemColor | 12;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clInactiveCaptionText = clSystemColor | 19;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor cl3DDkShadow = clSystemColor | 21;
inline constexpr TColor cl3DLight = clSystemColor | 22;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;
inline constexpr TColor clHotLight = clSystemColor | 26;
inline constexpr TColor clGradientActiveCaption = clSystemColor | 27;
inline constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
inline constexpr TColor clMenuHighlight = clSystemColor | 29;
inline constexpr TColor clMenuBar = clSystemColor | 30;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// A system colour resolved to its RGB value; others as they are.
TColor ColorToRGB(TColor Color);
// "clBtnFace", "clRed", or "$00A0B0C0" for a colour without a name.
std::string ColorToString(TColor Color);
// A name or a number ("$FF", "255"); raises EConvertError for neither.
TColor StringToColor(const std::string& S);
bool IdentToColor(const std::string& Ident, int32_t& Color);
bool ColorToIdent(int32_t Color, std::string& Ident);

namespace hooks {
// ColorToString as a patchable entry.
std::string ColorToString(TColor Color);
}  // namespace hooks

// ---- Graphics objects ----

class TGraphicsObject : public TPersistent {
  VCL_CLASS(TGraphicsObject, TPersistent)
 public:
  TNotifyEvent OnChange;

 protected:
  virtual void Changed();
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;

// The description a new font starts from ("MS Sans Serif", 8 points, the default character set).
struct TFontData {
  int Height = -11;
  TFontStyles Style;
  TFontPitch Pitch = fpDefault;
  TFontCharset Charset = DEFAULT_CHARSET;
  std::string Name = "MS Sans Serif";
};
TFontData& DefFontData();

class TFont : public TGraphicsObject {
  VCL_CLASS(TFont, TGraphicsObject)
 public:
  TFont();
  ~TFont() override;
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;
  void Assign(TPersistent* Source) override;

  // The font handle, made on first use from the description.
  win::HFONT Handle();
  // Takes over a font handle: the description becomes that font's.
  void SetHandle(win::HFONT Value);

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);
  // Points; Height is pixels (negative: character height) at PixelsPerInch.
  int Size() const;
  void SetSize(int Value);
  int Height() const { return FHeight; }
  void SetHeight(int Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset Value);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch Value);
  int PixelsPerInch = 96;

  // The description as a LOGFONT.
  win::LOGFONTA GetLogFont() const;

 private:
  void FreeHandle();
  void Change();
  std::string FName = "MS Sans Serif";
  int FHeight = -11;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = fpDefault;
  win::HFONT FHandle = nullptr;
  bool FOwnHandle = false;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

class TPen : public TGraphicsObject {
  VCL_CLASS(TPen, TGraphicsObject)
 public:
  TPen() = default;
  ~TPen() override;
  TPen(const TPen&) = delete;
  TPen& operator=(const TPen&) = delete;
  void Assign(TPersistent* Source) override;
  win::HPEN Handle();
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode Value);

 private:
  void FreeHandle();
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
  win::HPEN FHandle = nullptr;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBitmap;

class TBrush : public TGraphicsObject {
  VCL_CLASS(TBrush, TGraphicsObject)
 public:
  TBrush() = default;
  ~TBrush() override;
  TBrush(const TBrush&) = delete;
  TBrush& operator=(const TBrush&) = delete;
  void Assign(TPersistent* Source) override;
  win::HBRUSH Handle();
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle Value);
  // A pattern bitmap (not owned); nullptr for none.
  TBitmap* Bitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* Value);

 private:
  void FreeHandle();
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  TBitmap* FBitmap = nullptr;
  win::HBRUSH FHandle = nullptr;
};

// ---- Canvas ----

class TGraphic;

enum TCanvasStates { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = TSet<TCanvasStates>;

struct TRect : win::RECT {
  TRect() : win::RECT{0, 0, 0, 0} {}
  TRect(int l, int t, int r, int b) : win::RECT{l, t, r, b} {}
  TRect(const win::RECT& r) : win::RECT(r) {}  // NOLINT
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};
inline TRect Rect(int l, int t, int r, int b) { return TRect(l, t, r, b); }
inline TRect Bounds(int l, int t, int w, int h) { return TRect(l, t, l + w, t + h); }
using TPoint = win::POINT;
inline TPoint Point(int x, int y) { return TPoint{x, y}; }

class TCanvas : public TPersistent {
  VCL_CLASS(TCanvas, TPersistent)
 public:
  TCanvas();
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The device context; a canvas without one asks CreateHandle (raises EInvalidOperation
  // "Canvas does not allow drawing" when it still has none).
  win::HDC Handle();
  void SetHandle(win::HDC Value);
  bool HandleAllocated() const { return FHandle != nullptr; }

  TFont* Font() { return &FFont; }
  TPen* Pen() { return &FPen; }
  TBrush* Brush() { return &FBrush; }
  void SetFont(TFont* f) { FFont.Assign(f); }

  void MoveTo(int X, int Y);
  void LineTo(int X, int Y);
  TPoint PenPos();
  void SetPenPos(TPoint p) { MoveTo(p.x, p.y); }
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Rectangle(const TRect& R) { Rectangle(R.left, R.top, R.right, R.bottom); }
  void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
  void Ellipse(int X1, int Y1, int X2, int Y2);
  void Polygon(const std::vector<TPoint>& Points);
  void Polyline(const std::vector<TPoint>& Points);
  void FillRect(const TRect& R);
  void FrameRect(const TRect& R);
  void DrawFocusRect(const TRect& R);
  void TextOut(int X, int Y, const std::string& Text);
  void TextRect(const TRect& R, int X, int Y, const std::string& Text);
  win::SIZE TextExtent(const std::string& Text);
  int TextWidth(const std::string& Text) { return TextExtent(Text).cx; }
  int TextHeight(const std::string& Text) { return TextExtent(Text).cy; }
  void Draw(int X, int Y, TGraphic* Graphic);
  void StretchDraw(const TRect& R, TGraphic* Graphic);
  void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
  TColor Pixels(int X, int Y);
  void SetPixels(int X, int Y, TColor Color);
  TRect ClipRect();
  win::DWORD CopyMode = win::SRCCOPY;

  void Lock() { ++FLockCount; }
  void Unlock() { --FLockCount; }
  int LockCount() const { return FLockCount; }
  // Refreshes the selected objects (after the font, pen or brush changed under the DC).
  void Refresh();

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  virtual void CreateHandle() {}
  virtual void Changed();
  virtual void Changing();
  void RequiredState(TCanvasState Req);
  // Puts back the DC's original objects.
  void DeselectHandles();

 private:
  win::HDC FHandle = nullptr;
  TFont FFont;
  TPen FPen;
  TBrush FBrush;
  TCanvasState FState;
  int FLockCount = 0;
  win::HGDIOBJ FOldFont = nullptr, FOldPen = nullptr, FOldBrush = nullptr;
};

// ---- Graphics ----

class TGraphic : public TPersistent {
  VCL_CLASS(TGraphic, TPersistent)
 public:
  TGraphic() = default;
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;

  virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int Value) = 0;
  virtual void SetHeight(int Value) = 0;
  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToStream(TStream* Stream) = 0;
  virtual void LoadFromClipboardFormat(uint16_t AFormat, win::HANDLE AData, win::HPALETTE APalette);
  virtual void SaveToClipboardFormat(uint16_t& AFormat, win::HANDLE& AData, win::HPALETTE& APalette);
  virtual bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool Value);
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }

  // The streamed form of the graphic, as the Data of a form file holds it.
  virtual void ReadData(TStream* Stream);
  virtual void WriteData(TStream* Stream);

  TNotifyEvent OnChange;

 protected:
  virtual void Changed(TObject* Sender = nullptr);

 private:
  bool FTransparent = false;
  bool FModified = false;
};

using TGraphicClass = const TClass*;

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

class TBitmapCanvas;

// A bitmap held as a DIB section (24 or 32 bits per pixel, bottom-up), with its canvas.
class TBitmap : public TGraphic {
  VCL_CLASS(TBitmap, TGraphic)
 public:
  TBitmap();
  ~TBitmap() override;
  void Assign(TPersistent* Source) override;
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  bool Empty() const override { return !FHandle; }
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetWidth(int Value) override { SetSize(Value, FHeight); }
  void SetHeight(int Value) override { SetSize(FWidth, Value); }
  void SetSize(int W, int H);
  // BMP files: 1, 4, 8, 24 and 32 bits, uncompressed; raises EInvalidGraphic for anything else.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  // A 32-bit size, then the BMP file.
  void ReadData(TStream* Stream) override;
  void WriteData(TStream* Stream) override;

  TCanvas* Canvas();
  win::HBITMAP Handle();
  // Takes over a bitmap handle (copied into a DIB of this bitmap).
  void SetHandle(win::HBITMAP Value);
  // Gives up the handle: the caller owns it, the bitmap is empty.
  win::HBITMAP ReleaseHandle();
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat Value);
  // Row Y (0 = top) of the pixels.
  void* ScanLine(int Y);
  TColor TransparentColor();
  void SetTransparentColor(TColor Value);
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode Value) { FTransparentMode = Value; }
  void Dormant() {}
  void FreeImage() {}
  bool SaveToPNG(const std::string& FileName);
  // A bitmap resource (RT_BITMAP: a DIB without the file header) of the module; raises
  // EResNotFound when the module has none of that name.
  void LoadFromResourceName(win::HINSTANCE Instance, const std::string& ResName);

 private:
  friend class TBitmapCanvas;
  void NewImage(int W, int H, TPixelFormat PF, const void* sourceBits, int sourceW, int sourceH, int sourceBpp);
  int Bpp() const { return FPixelFormat == pf32bit ? 32 : 24; }
  win::HBITMAP FHandle = nullptr;
  void* FBits = nullptr;
  int FWidth = 0;
  int FHeight = 0;
  TPixelFormat FPixelFormat = pf24bit;
  TTransparentMode FTransparentMode = tmAuto;
  TColor FTransparentColor = clDefault;
  TBitmapCanvas* FCanvas = nullptr;
};

// A canvas over a memory DC with a bitmap selected.
class TBitmapCanvas : public TCanvas {
  VCL_CLASS(TBitmapCanvas, TCanvas)
 public:
  explicit TBitmapCanvas(TBitmap* bitmap) : FBitmap(bitmap) {}
  ~TBitmapCanvas() override;
  void FreeContext();

 protected:
  void CreateHandle() override;

 private:
  TBitmap* FBitmap;
  win::HDC FDC = nullptr;
  win::HGDIOBJ FOld = nullptr;
};

// An icon: a bitmap with a mask, drawn with DrawIconEx.
class TIcon : public TGraphic {
  VCL_CLASS(TIcon, TGraphic)
 public:
  ~TIcon() override;
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  bool Empty() const override { return !FHandle; }
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetWidth(int Value) override { FWidth = Value; }
  void SetHeight(int Value) override { FHeight = Value; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  win::HICON Handle() const { return FHandle; }
  // Takes over the icon (Owned: destroyed with this graphic; a shared system icon is not).
  void SetHandle(win::HICON Value, bool Owned = true);

 private:
  win::HICON FHandle = nullptr;
  bool FOwned = true;
  int FWidth = 32;
  int FHeight = 32;
};

// ---- Picture and its file-format registry ----

class TPicture : public TPersistent {
  VCL_CLASS(TPicture, TPersistent)
 public:
  TPicture() = default;
  ~TPicture() override;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;
  void Assign(TPersistent* Source) override;

  TGraphic* Graphic() const { return FGraphic; }
  // Takes a copy of the graphic (a new one of its class, assigned).
  void SetGraphic(TGraphic* Value);
  // The graphic as a bitmap: a new empty bitmap replaces a graphic of another class.
  TBitmap* Bitmap();
  TIcon* Icon();
  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }

  // By extension through the registry; raises EInvalidGraphic "Unknown picture file extension (.%s)".
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);
  // The Data of a form file: class name (length byte and text), then the graphic's data.
  void ReadData(TStream* Stream);
  void WriteData(TStream* Stream);

  // Extensions without the dot, compared without case; a later registration of an extension wins.
  static void RegisterFileFormat(const std::string& AExtension, const std::string& ADescription,
                                 TGraphicClass AGraphicClass);
  // The same for a class T, made creatable by the picture machinery as well.
  template <class T>
  static void RegisterFileFormat(const std::string& AExtension, const std::string& ADescription) {
    RegisterGraphic<T>();
    RegisterFileFormat(AExtension, ADescription, T::StaticClass());
  }
  static void UnregisterGraphicClass(TGraphicClass AClass);
  // The class registered for the extension (nullptr when none), and the one of a class name.
  static TGraphicClass GraphicClassForExtension(const std::string& AExtension);
  static TGraphicClass GraphicClassByName(const std::string& AName);
  // "Bitmaps (*.bmp)|*.bmp|..." for the registered formats.
  static std::string GraphicFilter(TGraphicClass GraphicClass);
  // Makes a graphic of a registered class (or of TBitmap / TIcon).
  static TGraphic* CreateGraphic(TGraphicClass AClass);
  // A graphic class known to the picture machinery with its factory (done by RegisterFileFormat's
  // callers for their own classes).
  static void RegisterGraphicClass(TGraphicClass AClass, std::function<TGraphic*()> factory);
  template <class T>
  static void RegisterGraphic() {
    RegisterGraphicClass(T::StaticClass(), [] { return static_cast<TGraphic*>(new T); });
  }

  TNotifyEvent OnChange;

 private:
  void Changed(TObject* Sender);
  void Replace(TGraphic* g);
  TGraphic* FGraphic = nullptr;
};

// The screen's pixel depth and DPI, as graphics see them.
int ScreenPixelsPerInch();

}  // namespace vcl
