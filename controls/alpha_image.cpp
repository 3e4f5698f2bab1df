/*
 * Loads, keeps, draws and saves 32-bit pictures with an alpha channel. Pixels live in bottom-up
 * DIB sections with premultiplied colour: ReadAlphaDIB multiplies straight colour by alpha on the
 * way in, and SaveToStream divides it out again. TAlphaImage holds one compressed resource and
 * draws cells of it. TAlphaBitmap is the general graphic class; its pixels sit in a
 * reference-counted image that Unique copies before a change when it is shared. Whoever replaces
 * that image must first free the canvas context, which has the old DIB selected. Pictures that
 * came without alpha are keyed on their bottom-left pixel instead.
 */
#include "alpha_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tarvexzlib.h"
#include "vcl/exceptions.h"
#include "vcl/metafile.h"
#include "vcl/sysutils.h"
#include "win/kernel32.h"
#include "win/user32.h"
#include "xp_graphics.h"
#include "xp_skins.h"
#include "xp_utils.h"

namespace ctl {

namespace {

constexpr const char* kInvalid = "Alpha image is not valid";
// Far beyond any picture of this program; a larger header is refused before anything is read.
constexpr uint64_t kMaxPixels = uint64_t(1) << 26;

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

[[noreturn]] void RaiseOutOfResources() {
  // Read before anything else, because another system call could overwrite the error code.
  win::DWORD code = win::GetLastError();
  char text[256] = {};
  if (code && win::FormatMessageA(win::FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, text, sizeof text, nullptr)) {
    // System messages end in a line break, which is stripped before the text goes into the
    // exception.
    std::string s = text;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    throw vcl::EOutOfResources(s);
  }
  throw vcl::EOutOfResources("Out of system resources");
}

// Reads exactly Count bytes, growing the buffer only as data arrives.
bool ReadAll(vcl::TStream* s, std::vector<uint8_t>& out, uint64_t count) {
  out.clear();
  constexpr size_t chunk = 1 << 16;
  while (out.size() < count) {
    // At most 64 KB is added per step, so a header that promises far more than the stream holds
    // costs one spare chunk before the read fails.
    size_t n = size_t(std::min<uint64_t>(chunk, count - out.size()));
    size_t at = out.size();
    out.resize(at + n);
    int32_t got = s->Read(out.data() + at, int32_t(n));
    if (got <= 0) return false;
    // After a short read the buffer is cut back to what arrived, and the loop asks for the
    // remainder. If 100 bytes come back, the next read starts at offset 100.
    out.resize(at + size_t(got));
  }
  return true;
}

// Rounds down: 200 at alpha 128 gives 25600 / 255 = 100.
uint8_t Premultiply(uint8_t c, uint8_t a) { return uint8_t(unsigned(c) * a / 255); }

}  // namespace

// Returns null for a zero or negative size and raises when the system cannot create the section.
// The caller owns the bitmap; the Bits pointer leads into it and dies with it.
win::HBITMAP CreateAlphaDIB(int Width, int Height, const uint32_t* Source, int SourceWidth, int SourceHeight,
                            uint32_t** Bits) {
  if (Width <= 0 || Height <= 0) return nullptr;
  win::BITMAPINFO bi{};
  bi.bmiHeader.biSize = 40;
  bi.bmiHeader.biWidth = Width;
  // A positive height makes the section bottom-up: row 0 in memory is the lowest line of the
  // picture.
  bi.bmiHeader.biHeight = Height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  uint32_t* px = nullptr;
  win::HDC screen = win::GetDC(nullptr);
  win::HBITMAP dib = win::CreateDIBSection(screen, &bi, win::DIB_RGB_COLORS, reinterpret_cast<void**>(&px), nullptr, 0);
  win::ReleaseDC(nullptr, screen);
  if (!dib || !px) RaiseOutOfResources();
  // Starts as opaque black, which is what remains wherever Source does not reach.
  std::fill(px, px + size_t(Width) * size_t(Height), 0xFF000000u);
  // Copies the overlap of the two sizes, counting rows from the bottom. Growing 10x10 to 20x20
  // keeps the old picture in the bottom-left corner. Rows of 32-bit pixels need no padding, so the
  // width serves as the stride.
  if (Source)
    for (int y = 0; y < std::min(Height, SourceHeight); ++y)
      std::memcpy(px + size_t(y) * size_t(Width), Source + size_t(y) * size_t(SourceWidth),
                  size_t(std::min(Width, SourceWidth)) * 4);
  if (Bits) *Bits = px;
  return dib;
}

// Expects a 4-byte length, a 40-byte bitmap header and then the pixels in straight colour. The
// output parameters are set at the very end, so an exception leaves the caller's values alone.
void ReadAlphaDIB(vcl::TStream* Stream, win::HBITMAP& DIB, int& Width, uint32_t*& Bits, int& Height) {
  uint8_t head[44];
  std::vector<uint8_t> buf;
  if (!ReadAll(Stream, buf, 44)) throw vcl::EInvalidGraphic(kInvalid);
  std::memcpy(head, buf.data(), 44);
  const uint32_t n = Le32(head);
  const uint8_t* h = head + 4;
  const uint32_t size = Le32(h), bits = Le16(h + 14), compression = Le32(h + 16);
  const int32_t w = int32_t(Le32(h + 4)), ht = int32_t(Le32(h + 8));
  // A negative height would mean top-down rows, so it is refused: rows are copied in the order
  // they arrive into a bottom-up section.
  if (n < 40 || size != 40 || bits != 32 || compression != 0 || w <= 0 || ht <= 0)
    throw vcl::EInvalidGraphic(kInvalid);
  // Multiplied in 64 bits, as the product of two 31-bit sizes does not fit in 32. The length must
  // cover header and pixels: a 2x2 picture needs at least 40 + 16 = 56.
  const uint64_t pixels = uint64_t(w) * uint64_t(ht);
  if (pixels > kMaxPixels || uint64_t(n) < 40 + 4 * pixels) throw vcl::EInvalidGraphic(kInvalid);
  if (!ReadAll(Stream, buf, 4 * pixels)) throw vcl::EInvalidGraphic(kInvalid);
  uint32_t* px = nullptr;
  win::HBITMAP dib = CreateAlphaDIB(w, ht, nullptr, 0, 0, &px);
  for (uint64_t i = 0; i < pixels; ++i) {
    const uint8_t* p = buf.data() + 4 * i;
    uint8_t a = p[3];
    // The bytes arrive as blue, green, red, alpha and are packed into 0xAARRGGBB.
    px[i] = uint32_t(Premultiply(p[0], a)) | uint32_t(Premultiply(p[1], a)) << 8 | uint32_t(Premultiply(p[2], a)) << 16 |
            uint32_t(a) << 24;
  }
  DIB = dib;
  Bits = px;
  Width = w;
  Height = ht;
}

// ---- TAlphaImage ----

TAlphaImage::TAlphaImage(const std::string& ResName) { Load(ResName); }
TAlphaImage::~TAlphaImage() { Free(); }

// Resets the pointer and the size along with the handle, so a repeated call finds nothing to
// delete.
void TAlphaImage::Free() {
  if (FDIB) win::DeleteObject(FDIB);
  FDIB = nullptr;
  FBits = nullptr;
  FWidth = FHeight = 0;
}

void TAlphaImage::Load(const std::string& ResName) {
  FName = ResName;
  RegisterXPSkins();
  vcl::TResourceStream res(XPLibraryModule(), ResName, win::RT_RCDATA);
  TDecompressionStream z(&res);
  win::HBITMAP dib = nullptr;
  uint32_t* bits = nullptr;
  int w = 0, h = 0;
  // Reads into locals first; if the resource or its data is bad, the exception passes before Free
  // and the old picture stays.
  ReadAlphaDIB(&z, dib, w, bits, h);
  Free();
  FDIB = dib, FBits = bits, FWidth = w, FHeight = h;
}

void TAlphaImage::DrawCell(win::HDC DC, const win::RECT& Dest, int Index, int CellHeight, const win::RECT& Inner,
                           bool Alpha) const {
  // Cells are stacked vertically and span the full width: with a CellHeight of 20, Index 2 covers
  // rows 40 to 60.
  win::RECT src{0, Index * CellHeight, FWidth, Index * CellHeight + CellHeight};
  NineSliceBlit(Dest, Inner, src, DC, FDIB, Alpha);
}

// Compares the stored colour bytes exactly and leaves alpha out of the test; a matching pixel
// keeps its own alpha. System colours are resolved to RGB first, because pixels hold plain values.
void ReplaceAlphaImageColor(TAlphaImage* Image, vcl::TColor Color, vcl::TColor NewColor) {
  vcl::TColor from = vcl::ColorToRGB(Color), to = vcl::ColorToRGB(NewColor);
  // TColor is 0x00BBGGRR, the pixel 0xAARRGGBB
  auto pixel = [](vcl::TColor c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
  const uint32_t f = pixel(from), t = pixel(to);
  uint32_t* p = Image->Bits();
  for (size_t i = 0, n = size_t(Image->Width()) * size_t(Image->Height()); i < n; ++i)
    if ((p[i] & 0xFFFFFF) == f) p[i] = (p[i] & 0xFF000000u) | t;
}

// Fades a pixel to a light grey and keeps its alpha. Opaque black has lum 0, so grey is 255 - 127
// = 128 and the result 0xFF808080; opaque white stays white.
uint32_t AlphaDisabledPixel(uint32_t Pixel) {
  const uint32_t a = Pixel >> 24;
  // Nothing to grey, and the division by alpha below would otherwise be by zero.
  if (!a) return Pixel;
  // the grey of the straight colour, premultiplied again: greying the premultiplied bytes would give
  // partly transparent edges more colour than alpha, a light halo round every anti-aliased shape
  auto straight = [a](uint32_t c) { return std::min<uint32_t>(255, c * 255 / a); };
  uint32_t r = straight((Pixel >> 16) & 0xFF), g = straight((Pixel >> 8) & 0xFF), b = straight(Pixel & 0xFF);
  // The weights add up to 256, so the shift by 8 brings the sum back to 0..255.
  uint32_t lum = (77 * r + 151 * g + 28 * b) >> 8;
  uint32_t grey = (255 - ((255 - lum) >> 1)) * a / 255;
  return (Pixel & 0xFF000000u) | grey << 16 | grey << 8 | grey;
}

// ---- TAlphaBitmap ----

TAlphaBitmapImage::~TAlphaBitmapImage() {
  if (FDIB) win::DeleteObject(FDIB);
}

TAlphaBitmapCanvas::TAlphaBitmapCanvas(TAlphaBitmap* Bitmap) : FBitmap(Bitmap) {}
TAlphaBitmapCanvas::~TAlphaBitmapCanvas() { FreeContext(); }

void TAlphaBitmapCanvas::FreeContext() {
  if (!FDC) return;
  // The canvas lets go of the context before it is destroyed. The original bitmap is then selected
  // back, because a DIB cannot be deleted while a context still holds it.
  SetHandle(nullptr);
  win::SelectObject(FDC, FOld);
  win::DeleteDC(FDC);
  FDC = nullptr;
}

void TAlphaBitmapCanvas::CreateHandle() {
  FDC = win::CreateCompatibleDC(nullptr);
  // The previous bitmap is kept so that FreeContext can put it back.
  FOld = win::SelectObject(FDC, FBitmap->Handle());
  SetHandle(FDC);
}

// Starts with an empty image rather than a null pointer, so the size and Empty can be read without
// a null test.
TAlphaBitmap::TAlphaBitmap() : FImage(new TAlphaBitmapImage) { FImage->FRefCount = 1; }

TAlphaBitmap::~TAlphaBitmap() {
  // The canvas goes first: its destructor deselects the DIB, which Release may then delete.
  delete FCanvas;
  Release();
}

void TAlphaBitmap::Release() {
  if (FImage && --FImage->FRefCount == 0) delete FImage;
  FImage = nullptr;
}

// Takes ownership of DIB and becomes the sole holder of a new image. The canvas object survives
// with its context freed and can make another for the new DIB.
void TAlphaBitmap::NewImage(win::HBITMAP DIB, uint32_t* Bits, int W, int H) {
  if (FCanvas) FCanvas->FreeContext();
  Release();
  FImage = new TAlphaBitmapImage;
  FImage->FRefCount = 1;
  FImage->FDIB = DIB, FImage->FBits = Bits, FImage->FWidth = W, FImage->FHeight = H;
}

// Copy on write: a sole owner keeps its image, otherwise the pixels are duplicated and the other
// holders keep the old ones. Pixel pointers taken before this call may belong to the shared image,
// so fetch them afterwards.
void TAlphaBitmap::Unique() {
  if (FImage->FRefCount == 1) return;
  uint32_t* bits = nullptr;
  win::HBITMAP dib = CreateAlphaDIB(FImage->FWidth, FImage->FHeight, FImage->FBits, FImage->FWidth, FImage->FHeight, &bits);
  // Saved first, because NewImage replaces FImage with one whose flag is not carried over.
  bool disabled = FImage->FDisabled;
  NewImage(dib, bits, dib ? FImage->FWidth : 0, dib ? FImage->FHeight : 0);
  FImage->FDisabled = disabled;
}

bool TAlphaBitmap::Empty() const { return !FImage->FDIB || !FImage->FWidth || !FImage->FHeight; }

void TAlphaBitmap::Changed(vcl::TObject* Sender) { vcl::TGraphic::Changed(Sender); }

vcl::TCanvas* TAlphaBitmap::Canvas() {
  // Drawing on the canvas changes pixels, so the image must not be shared by then.
  Unique();
  if (!FCanvas) FCanvas = new TAlphaBitmapCanvas(this);
  return FCanvas;
}

void TAlphaBitmap::SetSize(int W, int H) {
  if (W == Width() && H == Height()) return;
  uint32_t* bits = nullptr;
  // The old pixels are copied before NewImage drops them. They stay at the bottom left, and added
  // area is opaque black. A zero or negative size gives a null DIB, stored as 0 by 0.
  win::HBITMAP dib = CreateAlphaDIB(W, H, FImage->FBits, FImage->FWidth, FImage->FHeight, &bits);
  NewImage(dib, bits, dib ? W : 0, dib ? H : 0);
  Changed(this);
}

void TAlphaBitmap::LoadFromAlphaStream(vcl::TStream* Stream) {
  win::HBITMAP dib = nullptr;
  uint32_t* bits = nullptr;
  int w = 0, h = 0;
  // Throws before NewImage when the data is bad, so the current picture is kept.
  ReadAlphaDIB(Stream, dib, w, bits, h);
  NewImage(dib, bits, w, h);
  FHasAlpha = true;
  Changed(this);
}

void TAlphaBitmap::LoadFromStream(vcl::TStream* Stream) {
  // Turns decompression and read errors into EInvalidGraphic, so a caller can treat damaged data
  // as one kind of failure. Other exceptions pass through.
  try {
    LoadAny(Stream);
  } catch (const vcl::EZlibError& e) {
    throw vcl::EInvalidGraphic(std::string(kInvalid) + ": " + e.what());
  } catch (const vcl::EReadError&) {
    throw vcl::EInvalidGraphic(kInvalid);
  }
}

void TAlphaBitmap::LoadAny(vcl::TStream* Stream) {
  uint8_t sig[2] = {0, 0};
  // Peeks at two bytes and goes back, so the chosen reader sees the data from its start. This
  // needs a stream that can seek.
  int64_t at = Stream->Position();
  int32_t got = Stream->Read(sig, 2);
  Stream->SetPosition(at);
  // 78 DA is the zlib header of a stream packed at maximum compression, the level SaveToStream
  // asks for.
  if (got == 2 && sig[0] == 0x78 && sig[1] == 0xDA) {
    TDecompressionStream z(Stream);
    LoadFromAlphaStream(&z);
    return;
  }
  vcl::TBitmap bmp;
  // Data without a leading "BM" is taken to have four bytes in front of the bitmap, which are
  // skipped.
  if (!(got == 2 && sig[0] == 'B' && sig[1] == 'M')) Stream->Seek(4, vcl::soCurrent);
  bmp.LoadFromStream(Stream);
  Assign(&bmp);
}

// Writes the layout that ReadAlphaDIB expects, so the two must be changed together.
void TAlphaBitmap::SaveToStream(vcl::TStream* Stream) {
  TCompressionStream z(clMax, Stream);
  const int w = Width(), h = Height();
  const uint32_t pixels = 4u * uint32_t(w) * uint32_t(h);
  uint8_t head[44] = {};
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) head[at + i] = uint8_t(v >> (8 * i));
  };
  // pixels is a byte count: a 2x2 picture has 16, and the length in front is 56. Header fields sit
  // four bytes later in head than in the bitmap header itself because of this length.
  put32(0, 40 + pixels);
  put32(4, 40);
  put32(8, uint32_t(w));
  put32(12, uint32_t(h));
  head[16] = 1;
  head[18] = 32;
  put32(24, pixels);
  z.WriteBuffer(head, 44);
  std::vector<uint8_t> row(size_t(w) * 4);
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = FImage->FBits + size_t(y) * size_t(w);
    for (int x = 0; x < w; ++x) {
      uint32_t p = src[x];
      uint32_t a = p >> 24;
      uint8_t c[3] = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)};
      // Opaque pixels need no division, and at alpha 0 none is possible, so both are written
      // unchanged. Elsewhere 100 at alpha 128 becomes 25500 / 128 = 199, one less than an original
      // 200 because of rounding. The cap handles colour larger than its alpha.
      if (a > 0 && a < 255)
        for (uint8_t& v : c) v = uint8_t(std::min<uint32_t>(255, uint32_t(v) * 255 / a));
      row[size_t(x) * 4] = c[0], row[size_t(x) * 4 + 1] = c[1], row[size_t(x) * 4 + 2] = c[2];
      row[size_t(x) * 4 + 3] = uint8_t(a);
    }
    z.WriteBuffer(row.data(), int32_t(row.size()));
  }
  // Pushes out what the compressor still holds; the zlib stream is not complete before this.
  z.Finish();
}

void TAlphaBitmap::DrawRect(vcl::TCanvas* ACanvas, const vcl::TRect& Source, const vcl::TRect& Dest) {
  if (Empty()) return;
  win::HDC dc = ACanvas->Handle();
  win::SetStretchBltMode(dc, win::HALFTONE);
  win::HDC mem = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(mem, FImage->FDIB);
  const int dw = Dest.right - Dest.left, dh = Dest.bottom - Dest.top;
  const int sw = Source.right - Source.left, sh = Source.bottom - Source.top;
  if (FHasAlpha) {
    AlphaStretchBlit(dc, Dest.left, Dest.top, dw, dh, mem, Source.left, Source.top, sw, sh);
  } else {
    // the key is the bottom-left pixel, whatever the transparency says
    uint32_t k = FImage->FBits[0];
    // Swaps red and blue for TColor: pixel 0xFF112233 becomes 0x332211.
    vcl::TColor key = ((k >> 16) & 0xFF) | (k & 0xFF00) | ((k & 0xFF) << 16);
    TransparentStretchBlit(dc, Dest.left, Dest.top, dw, dh, mem, Source.left, Source.top, sw, sh, key);
  }
  win::SelectObject(mem, old);
  win::DeleteDC(mem);
}

void TAlphaBitmap::Draw(vcl::TCanvas* ACanvas, const vcl::TRect& Rect) {
  DrawRect(ACanvas, vcl::TRect(0, 0, Width(), Height()), Rect);
}

void TAlphaBitmap::Draw(vcl::TCanvas* ACanvas, int X, int Y) {
  DrawRect(ACanvas, vcl::TRect(0, 0, Width(), Height()), vcl::TRect(X, Y, X + Width(), Y + Height()));
}

void TAlphaBitmap::KeyAlpha() {
  // A picture with its own alpha must not have it overwritten by the key.
  if (FHasAlpha || Empty()) return;
  uint32_t* p = FImage->FBits;
  const size_t n = size_t(Width()) * size_t(Height());
  const uint32_t key = p[0] & 0xFFFFFF;  // bottom-left: the first pixel of a bottom-up section
  // Alpha becomes 0 for the key colour while the picture is transparent, and 255 otherwise. The
  // colour bytes are kept, so the alpha can be worked out again when Transparent changes.
  for (size_t i = 0; i < n; ++i)
    p[i] = (p[i] & 0xFFFFFF) | (Transparent() && (p[i] & 0xFFFFFF) == key ? 0u : 0xFF000000u);
}

void TAlphaBitmap::SetTransparent(bool Value) {
  // Set first, because KeyAlpha reads Transparent(). Unique comes before KeyAlpha because that
  // writes pixels.
  vcl::TGraphic::SetTransparent(Value);
  Unique();
  KeyAlpha();
}

void TAlphaBitmap::SetDisabled(bool Value) {
  if (!Value) {
    FImage->FDisabled = false;
    return;
  }
  // Separates the image before greying, so other holders of it keep their colours.
  Unique();
  FImage->FDisabled = true;
  uint32_t* p = FImage->FBits;
  for (size_t i = 0, n = size_t(Width()) * size_t(Height()); i < n; ++i) p[i] = AlphaDisabledPixel(p[i]);
  Changed(this);
}

void TAlphaBitmap::Assign(vcl::TPersistent* Source) {
  if (!Source) {
    NewImage(nullptr, nullptr, 0, 0);
    FHasAlpha = true;
    Changed(this);
    return;
  }
  if (auto* a = dynamic_cast<TAlphaBitmap*>(Source)) {
    // Self-assignment stops here; Release below could otherwise delete the very image about to be
    // shared.
    if (a == this) return;
    if (FCanvas) FCanvas->FreeContext();
    Release();
    FImage = a->FImage;
    // The count is raised and Unique then copies at once if the source still holds the image, so
    // each bitmap ends up with its own pixels.
    ++FImage->FRefCount;
    FHasAlpha = a->FHasAlpha;
    Unique();
    Changed(this);
    return;
  }
  if (auto* b = dynamic_cast<vcl::TBitmap*>(Source)) {
    uint32_t* bits = nullptr;
    win::HBITMAP dib = CreateAlphaDIB(b->Width(), b->Height(), nullptr, 0, 0, &bits);
    NewImage(dib, bits, dib ? b->Width() : 0, dib ? b->Height() : 0);
    // Must be cleared before SetTransparent below, since KeyAlpha leaves pictures with alpha
    // untouched.
    FHasAlpha = false;
    if (dib) {
      win::HDC mem = win::CreateCompatibleDC(nullptr);
      win::HGDIOBJ old = win::SelectObject(mem, dib);
      // The blit brings over colours but no usable alpha; SetTransparent(true) below rewrites the
      // alpha of each pixel from the key.
      win::BitBlt(mem, 0, 0, b->Width(), b->Height(), b->Canvas()->Handle(), 0, 0, win::SRCCOPY);
      win::SelectObject(mem, old);
      win::DeleteDC(mem);
    }
    SetTransparent(true);
    Changed(this);
    return;
  }
  if (auto* m = dynamic_cast<vcl::TMetafile*>(Source)) {
    uint32_t* bits = nullptr;
    win::HBITMAP dib = CreateAlphaDIB(m->Width(), m->Height(), nullptr, 0, 0, &bits);
    NewImage(dib, bits, dib ? m->Width() : 0, dib ? m->Height() : 0);
    FHasAlpha = false;
    if (dib) {
      // Fills with opaque magenta, so whatever the metafile leaves unpainted has one colour. If
      // the bottom-left pixel is among it, magenta becomes the key and the background turns
      // transparent.
      std::fill(bits, bits + size_t(m->Width()) * size_t(m->Height()), 0xFFFF00FFu);
      vcl::TCanvas* c = Canvas();
      c->Draw(0, 0, m);
      // Releases the DIB from the canvas before its pixels are read directly and before drawing
      // selects it into another context.
      FCanvas->FreeContext();
    }
    SetTransparent(true);
    Changed(this);
    return;
  }
  vcl::TGraphic::Assign(Source);
}

void TAlphaBitmap::LoadFromClipboardFormat(uint16_t, win::HANDLE, win::HPALETTE) {
  throw vcl::EInvalidGraphicOperation("Clipboard does not support alpha images");
}

void TAlphaBitmap::SaveToClipboardFormat(uint16_t&, win::HANDLE&, win::HPALETTE&) {
  throw vcl::EInvalidGraphicOperation("Clipboard does not support alpha images");
}

namespace {
// The static object below registers the "img" format during program start-up, without an explicit
// call, and withdraws the class again when it is destroyed at exit.
struct Registration {
  Registration() {
    vcl::TPicture::RegisterFileFormat<TAlphaBitmap>("img", "Compressed bitmaps with alpha channel");
  }
  ~Registration() { vcl::TPicture::UnregisterGraphicClass(TAlphaBitmap::StaticClass()); }
} registration;
}  // namespace

}  // namespace ctl
