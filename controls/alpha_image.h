// Images with per-pixel alpha: the skin images of the controls (TAlphaImage) and the graphic class of
// the picture machinery for ".img" files (TAlphaBitmap). The format: a zlib stream of N (4 bytes),
// a 40-byte BITMAPINFOHEADER of a 32-bit BI_RGB image and its pixels (blue, green, red, alpha,
// straight colour, bottom row first). In memory the colours are premultiplied.
#pragma once
#include <cstdint>
#include <string>

#include "vcl/classes.h"
#include "vcl/graphics.h"
#include "win/gdi.h"

namespace ctl {

// Reads N, the header and the pixels from the decompressed content; the pixels are premultiplied.
// Anything but a valid 32-bit BI_RGB header with W, H above 0 and N at least 40 + 4 W H raises
// EInvalidGraphic; nothing larger than the data that actually arrived is allocated.
void ReadAlphaDIB(vcl::TStream* Stream, win::HBITMAP& DIB, int& Width, uint32_t*& Bits, int& Height);
// A new 32-bit bottom-up DIB section; the overlap with the source (bottom rows first) is copied,
// everything else is 0xFF000000. Zero width or height gives nullptr.
win::HBITMAP CreateAlphaDIB(int Width, int Height, const uint32_t* Source, int SourceWidth, int SourceHeight,
                            uint32_t** Bits = nullptr);

// One named skin image of the library, loaded from its RCDATA resource.
class TAlphaImage : public vcl::TObject {
  VCL_CLASS(TAlphaImage, vcl::TObject)
 public:
  TAlphaImage() = default;
  explicit TAlphaImage(const std::string& ResName);
  ~TAlphaImage() override;
  TAlphaImage(const TAlphaImage&) = delete;
  TAlphaImage& operator=(const TAlphaImage&) = delete;
  // From the library's own module (EResNotFound when it has no such resource).
  void Load(const std::string& ResName);
  win::HBITMAP Handle() const { return FDIB; }
  // Premultiplied pixels, bottom row first (row 0 of the memory is the image's last row).
  uint32_t* Bits() const { return FBits; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  const std::string& Name() const { return FName; }
  // Pixel (x, y) counted from the top.
  uint32_t& Pixel(int x, int y) { return FBits[size_t(FHeight - 1 - y) * size_t(FWidth) + size_t(x)]; }
  // Draws cell Index (cells of CellHeight stacked from the top) into Dest with NineSliceBlit.
  void DrawCell(win::HDC DC, const win::RECT& Dest, int Index, int CellHeight, const win::RECT& Inner, bool Alpha) const;

 private:
  void Free();
  win::HBITMAP FDIB = nullptr;
  uint32_t* FBits = nullptr;
  int FWidth = 0, FHeight = 0;
  std::string FName;
};

// Every pixel whose colour equals Color (resolved to RGB) gets NewColor's; alpha stays.
void ReplaceAlphaImageColor(TAlphaImage* Image, vcl::TColor Color, vcl::TColor NewColor);

// The disabled grey of one premultiplied pixel: the luminance moved half-way towards white.
uint32_t AlphaDisabledPixel(uint32_t Pixel);

class TAlphaBitmap;

// The pixels of a TAlphaBitmap, shared between copies until one of them changes.
class TAlphaBitmapImage : public vcl::TObject {
  VCL_CLASS(TAlphaBitmapImage, vcl::TObject)
 public:
  ~TAlphaBitmapImage() override;
  win::HBITMAP FDIB = nullptr;
  uint32_t* FBits = nullptr;
  int FWidth = 0, FHeight = 0;
  bool FDisabled = false;
  int FRefCount = 0;
};

// A canvas over a memory DC with the bitmap's section selected; changes are the bitmap's.
class TAlphaBitmapCanvas : public vcl::TCanvas {
  VCL_CLASS(TAlphaBitmapCanvas, vcl::TCanvas)
 public:
  explicit TAlphaBitmapCanvas(TAlphaBitmap* Bitmap);
  ~TAlphaBitmapCanvas() override;
  void FreeContext();

 protected:
  void CreateHandle() override;

 private:
  TAlphaBitmap* FBitmap;
  win::HDC FDC = nullptr;
  win::HGDIOBJ FOld = nullptr;
};

class TAlphaBitmap : public vcl::TGraphic {
  VCL_CLASS(TAlphaBitmap, vcl::TGraphic)
 public:
  TAlphaBitmap();
  ~TAlphaBitmap() override;
  void Assign(vcl::TPersistent* Source) override;
  void Draw(vcl::TCanvas* ACanvas, const vcl::TRect& Rect) override;
  void Draw(vcl::TCanvas* ACanvas, int X, int Y);
  virtual void DrawRect(vcl::TCanvas* ACanvas, const vcl::TRect& Source, const vcl::TRect& Dest);
  virtual void LoadFromAlphaStream(vcl::TStream* Stream);
  bool Empty() const override;
  int Width() const override { return FImage->FWidth; }
  int Height() const override { return FImage->FHeight; }
  void SetWidth(int Value) override { SetSize(Value, Height()); }
  void SetHeight(int Value) override { SetSize(Width(), Value); }
  void SetSize(int W, int H);
  void LoadFromStream(vcl::TStream* Stream) override;
  void SaveToStream(vcl::TStream* Stream) override;
  void ReadData(vcl::TStream* Stream) override { LoadFromStream(Stream); }
  void WriteData(vcl::TStream* Stream) override { SaveToStream(Stream); }
  void LoadFromClipboardFormat(uint16_t AFormat, win::HANDLE AData, win::HPALETTE APalette) override;
  void SaveToClipboardFormat(uint16_t& AFormat, win::HANDLE& AData, win::HPALETTE& APalette) override;
  void SetTransparent(bool Value) override;
  bool Disabled() const { return FImage->FDisabled; }
  void SetDisabled(bool Value);
  bool HasAlpha() const { return FHasAlpha; }
  vcl::TCanvas* Canvas();
  win::HBITMAP Handle() const { return FImage->FDIB; }
  // Premultiplied pixels, bottom row first.
  uint32_t* Bits() const { return FImage->FBits; }

 protected:
  friend class TAlphaBitmapCanvas;
  void Changed(vcl::TObject* Sender = nullptr) override;

 private:
  void LoadAny(vcl::TStream* Stream);
  void NewImage(win::HBITMAP DIB, uint32_t* Bits, int W, int H);
  void Unique();
  void KeyAlpha();
  void Release();
  TAlphaBitmapImage* FImage;
  TAlphaBitmapCanvas* FCanvas = nullptr;
  bool FHasAlpha = true;
};

}  // namespace ctl
