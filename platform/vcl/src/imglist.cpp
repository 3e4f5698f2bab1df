// Image lists: premultiplied 32-bit images drawn with AlphaBlend.
#include "vcl/imglist.h"

#include <cstring>

namespace vcl {

TCustomImageList::~TCustomImageList() { Clear(); }

void TCustomImageList::Change() {
  if (OnChange) OnChange(this);
}

void TCustomImageList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) throw EInvalidOperation("Invalid ImageList Index");
}

// Stored images are cut to the current size, so a new size drops them all; set the size before
// adding images. Clear runs before the new value is stored, so an OnChange handler sees an empty
// list that still has the old width.
void TCustomImageList::SetWidth(int Value) {
  if (Value == FWidth) return;
  Clear();
  FWidth = Value;
}
void TCustomImageList::SetHeight(int Value) {
  if (Value == FHeight) return;
  Clear();
  FHeight = Value;
}

void TCustomImageList::Clear() {
  for (TBitmap* b : FImages) delete b;
  FImages.clear();
  Change();
}

void TCustomImageList::Delete(int Index) {
  CheckIndex(Index);
  delete FImages[size_t(Index)];
  FImages.erase(FImages.begin() + Index);
  Change();
}

namespace {

uint32_t Pixel(TBitmap* b, int x, int y) {
  // The result is 0x00RRGGBB for both layouts, since the bytes lie blue first: bytes 10, 20, 30 in
  // hex give 0x302010. Any format other than pf32bit is read as three bytes per pixel.
  auto* row = static_cast<uint8_t*>(b->ScanLine(y));
  if (b->PixelFormat() == pf32bit) {
    uint32_t v;
    std::memcpy(&v, row + x * 4, 4);
    // The alpha byte is dropped so that comparisons with a mask or key colour look at the colour
    // alone.
    return v & 0x00FFFFFF;
  }
  return uint32_t(row[x * 3]) | (uint32_t(row[x * 3 + 1]) << 8) | (uint32_t(row[x * 3 + 2]) << 16);
}

// One image cut from the source at column `left`; `transparent` says which pixels are left out.
template <class F>
TBitmap* Cut(TBitmap* src, int left, int w, int h, F transparent) {
  auto* b = new TBitmap;
  b->SetPixelFormat(pf32bit);
  b->SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    auto* d = static_cast<uint32_t*>(b->ScanLine(y));
    for (int x = 0; x < w; ++x) {
      int sx = left + x;
      // The bounds are tested first, so transparent is not called for a pixel outside the source.
      // Such pixels become transparent padding.
      if (sx >= src->Width() || y >= src->Height() || transparent(sx, y)) {
        d[x] = 0;
        continue;
      }
      // With alpha 255 a premultiplied colour equals the plain colour, so no scaling is needed.
      // Left-out pixels are zero in all four bytes for the same reason.
      d[x] = Pixel(src, sx, y) | 0xFF000000u;
    }
  }
  return b;
}

}  // namespace

int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
  if (!Image || Image->Empty()) return -1;
  int first = Count();
  // Only whole cells are taken, but an image narrower than one cell still gives one padded image.
  // With FWidth 16, a width of 40 gives two images (left 0 and 16) and a width of 10 gives one.
  for (int left = 0; left + FWidth <= std::max(Image->Width(), FWidth) && left < Image->Width(); left += FWidth)
    FImages.push_back(Cut(Image, left, FWidth, FHeight, [&](int x, int y) {
      // White mask pixels are left out. Pixels beyond the edge of a smaller mask stay opaque.
      return Masked && Mask && !Mask->Empty() && x < Mask->Width() && y < Mask->Height() &&
             (Pixel(Mask, x, y) & 0xFFFFFF) == 0xFFFFFF;
    }));
  Change();
  return first;
}

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  if (!Image || Image->Empty()) return -1;
  uint32_t key = ColorToRGB(MaskColor == clDefault ? Image->TransparentColor() : MaskColor);
  // ColorToRGB has red in the low byte while Pixel has blue there, so the two are swapped: red
  // 0x0000FF becomes 0xFF0000.
  uint32_t keyBGR = ((key & 0xFF) << 16) | (key & 0xFF00) | ((key >> 16) & 0xFF);
  int first = Count();
  // Unlike Add, this keeps a partial last cell: width 40 with FWidth 16 gives three images, the
  // third with 8 transparent columns.
  for (int left = 0; left < Image->Width(); left += FWidth)
    FImages.push_back(Cut(Image, left, FWidth, FHeight,
                          [&](int x, int y) { return Masked && Pixel(Image, x, y) == keyBGR; }));
  Change();
  return first;
}

int TCustomImageList::AddIcon(TIcon* Image) {
  if (!Image || Image->Empty()) return -1;
  auto* b = new TBitmap;
  b->SetPixelFormat(pf32bit);
  b->SetSize(FWidth, FHeight);
  // The clearing starts at the last scan line because the rows are taken to lie bottom-up in one
  // block, with that line at the lowest address.
  std::memset(b->ScanLine(FHeight - 1), 0, size_t(FWidth) * FHeight * 4);
  win::DrawIconEx(b->Canvas()->Handle(), 0, 0, Image->Handle(), FWidth, FHeight, 0, nullptr, 3);
  // pixels the icon drew are opaque
  for (int y = 0; y < FHeight; ++y) {
    auto* d = static_cast<uint32_t*>(b->ScanLine(y));
    for (int x = 0; x < FWidth; ++x)
      if (d[x] & 0x00FFFFFF) d[x] |= 0xFF000000u;
  }
  FImages.push_back(b);
  Change();
  return Count() - 1;
}

void TCustomImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask) {
  CheckIndex(Index);
  // A temporary list of the same size does the cutting through Add, and its first image is then
  // moved over.
  TCustomImageList one(nullptr, FWidth, FHeight);
  one.Masked = Masked;
  // A null or empty Image leaves the old entry in place.
  if (one.Add(Image, Mask) < 0) return;
  delete FImages[size_t(Index)];
  FImages[size_t(Index)] = one.FImages[0];
  // The pointer now belongs to this list, so it must leave the temporary one before its destructor
  // deletes what remains there.
  one.FImages.erase(one.FImages.begin());
  Change();
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
  DrawStyled(Canvas, X, Y, Index, dsNormal, itImage, Enabled);
}

void TCustomImageList::DrawStyled(TCanvas* Canvas, int X, int Y, int Index, TDrawingStyle, TImageType Type,
                                  bool Enabled) {
  // A bad index draws nothing instead of throwing, so -1 can stand for no image.
  if (Index < 0 || Index >= Count()) return;
  TBitmap* img = FImages[size_t(Index)];
  TBitmap grey;
  if (!Enabled || Type == itMask) {
    // The changes are made on a copy, so the stored image keeps its colours.
    grey.Assign(img);
    for (int y = 0; y < FHeight; ++y) {
      auto* d = static_cast<uint32_t*>(grey.ScanLine(y));
      for (int x = 0; x < FWidth; ++x) {
        uint32_t a = d[x] >> 24;
        if (Type == itMask) {
          d[x] = a ? 0xFF000000u : 0;
          continue;
        }
        uint32_t r = (d[x] >> 16) & 0xFF, g = (d[x] >> 8) & 0xFF, b = d[x] & 0xFF;
        // The weights add up to 256, so the shift by 8 keeps the result within 0 to 255.
        uint32_t lum = (77 * r + 151 * g + 28 * b) >> 8;
        // The grey is moved halfway to white and then scaled by alpha to stay premultiplied. A lum
        // of 100 at alpha 255 gives 255 - 77 = 178.
        uint32_t v = (255 - ((255 - lum) >> 1)) * a / 255;
        d[x] = (a << 24) | (v << 16) | (v << 8) | v;
      }
    }
    img = &grey;
  }
  win::BLENDFUNCTION bf{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA};
  win::AlphaBlend(Canvas->Handle(), X, Y, FWidth, FHeight, img->Canvas()->Handle(), 0, 0, FWidth, FHeight, bf);
}

void TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
  CheckIndex(Index);
  Image->SetPixelFormat(pf24bit);
  Image->SetSize(FWidth, FHeight);
  TCanvas* c = Image->Canvas();
  // The 24-bit result has no alpha, so the background must be filled before Draw blends the image
  // over it.
  c->Brush()->SetColor(BkColor == clNone ? clWindow : BkColor);
  c->FillRect(Rect(0, 0, FWidth, FHeight));
  Draw(c, 0, 0, Index);
}

}  // namespace vcl
