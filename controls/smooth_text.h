// Anti-aliased text: glyph masks rendered once per font by supersampling, kept in a cache of fonts,
// laid out in words and lines and blended over the background in the text colour.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vcl/graphics.h"
#include "win/gdi.h"

namespace ctl {

// One rendered character: Width x Height mask bytes, rows from the top, 255 background, 0 full ink.
struct TSmoothGlyph {
  std::vector<uint8_t> Mask;
  int Height = -1;  // -1: not rendered
  int Width = -1;
  int Advance = 0;
};

// The glyphs of one font, looked up by UTF-16 code unit (a sparse table: only rendered entries).
class TSmoothSymbolSet : public vcl::TObject {
  VCL_CLASS(TSmoothSymbolSet, vcl::TObject)
 public:
  explicit TSmoothSymbolSet(vcl::TFont* Font);
  vcl::TFont* Font() { return &FFont; }
  // The entry of a character, rendered on first use.
  const TSmoothGlyph& Glyph(char16_t Ch);
  // Entry without rendering (nullptr when not rendered yet).
  const TSmoothGlyph* Cached(char16_t Ch) const;
  int64_t MaskArea() const { return FArea; }
  int Pinned = 0;  // drawings in progress with this set; a pinned set is not replaced

 private:
  vcl::TFont FFont;
  std::unordered_map<char16_t, TSmoothGlyph> FGlyphs;
  int64_t FArea = 0;
};

inline constexpr int kSmoothSlots = 1000;
inline constexpr int64_t kSmoothAreaLimit = 1000000;

// Supersampling factor for a text whose "X" is Height pixels high: 16, 8 or 4.
int SmoothSupersampleFactor(int Height);
// Renders one glyph of the font into Glyph.
void RenderSmoothGlyph(vcl::TFont* Font, char16_t Ch, TSmoothGlyph& Glyph);

// The cache: slots 1..1000.
bool SameSmoothFont(vcl::TFont* A, vcl::TFont* B);
int FindSmoothSymbolSet(vcl::TFont* Font);  // 0 when missing
int AddSmoothSymbolSet(vcl::TFont* Font);   // may replace a slot; returns the slot
void EvictSmoothSymbolSet();                // replaces the next used slot after the last one replaced
TSmoothSymbolSet* SmoothSymbolSet(int Slot);
// The set of the font, added when missing.
TSmoothSymbolSet* SmoothSetFor(vcl::TFont* Font);
int64_t SmoothCachedArea();
int SmoothLastReplaced();
void ClearSmoothCache();

// A 24-bit top-down DIB section with row addresses and its own memory DC.
class TFastBMP : public vcl::TObject {
  VCL_CLASS(TFastBMP, vcl::TObject)
 public:
  TFastBMP(int Width, int Height);
  ~TFastBMP() override;
  TFastBMP(const TFastBMP&) = delete;
  TFastBMP& operator=(const TFastBMP&) = delete;
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  uint8_t* Row(int y) { return FRows[size_t(y)]; }
  win::HDC DC() const { return FDC; }

 private:
  int FWidth, FHeight;
  win::HBITMAP FBitmap = nullptr;
  win::HGDIOBJ FOld = nullptr;
  win::HDC FDC = nullptr;
  std::vector<uint8_t*> FRows;
};

// Words: CR LF, a run of letters, digits and "_", or any other single character; empty at the end.
std::u16string SplitSmoothWords(const std::u16string& Text, size_t& Pos);
// Takes the next line off Text for the rectangle's width; HardBreak when it ended at a CR LF.
void FitSmoothLines(vcl::TCanvas* Canvas, const win::RECT& R, std::u16string& Text, std::u16string& Line,
                    bool& HardBreak);

int SmoothTextWidth(vcl::TCanvas* Canvas, const std::u16string& Text, const win::RECT& R, uint8_t Flags);
int SmoothTextHeight(vcl::TCanvas* Canvas, const std::u16string& Text, const win::RECT& R, uint8_t Flags);
// The text shortened for the rectangle by ellipsis mode 1 (path), 2 or 3 (end); mode 0 leaves it.
// Width gets the width of the result.
std::u16string SmoothEllipsisText(vcl::TCanvas* Canvas, const std::u16string& Text, const win::RECT& R, int Ellipsis,
                                  uint8_t Flags, int& Width);
int SmoothTabTextWidth(vcl::TCanvas* Canvas, const std::u16string& Text);
void SmoothDrawText(vcl::TCanvas* Canvas, const win::RECT& R, const std::u16string& Text, int Ellipsis, uint8_t Flags,
                    int VAlign, int HAlign, vcl::TColor Color, vcl::TFont* Font);
void SmoothDrawTextEx(vcl::TCanvas* Canvas, const win::RECT& R, const std::u16string& Text, int Ellipsis,
                      uint8_t Flags, int VAlign, int HAlign, vcl::TColor Color, vcl::TFont* Font);

}  // namespace ctl
