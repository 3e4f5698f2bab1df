// Raster operations of the skinned look: nine-slice cells, alpha and colour-keyed copies, gradients.
#pragma once
#include <cstdint>
#include <string>

#include "vcl/graphics.h"
#include "win/gdi.h"

namespace ctl {

using vcl::TColor;  // resolved with vcl::ColorToRGB before use

// One skin cell: corners copied at their own size, edges and middle stretched (HALFTONE).
void NineSliceBlit(const win::RECT& dest, const win::RECT& inner, const win::RECT& source, win::HDC dc,
                   win::HBITMAP bitmap, bool alpha);

// AlphaBlend with per-pixel alpha (premultiplied source), constant alpha 255.
void AlphaBlit(win::HDC dst, int x, int y, int width, int height, win::HDC src, int sx, int sy);
void AlphaStretchBlit(win::HDC dst, int x, int y, int width, int height, win::HDC src, int sx, int sy, int sw, int sh);

// Copies the source area, leaving the destination wherever the source pixel is the key colour.
void TransparentBlit(win::HDC dst, int x, int y, int width, int height, win::HDC src, int sx, int sy, TColor key);
void TransparentStretchBlit(win::HDC dst, int x, int y, int width, int height, win::HDC src, int sx, int sy, int sw,
                            int sh, TColor key);

// The two gradient slots.
using TGradientFillRectProc = void (*)(win::HDC dc, const win::RECT& r, TColor start, TColor end, bool horizontal);
using TGradientFill4Proc = void (*)(win::HDC dc, const win::RECT& r, TColor c1, TColor c2, float tl, float tr, float bl,
                                    float br);
extern TGradientFillRectProc GradientFillRectProc;
extern TGradientFill4Proc GradientFill4Proc;

// Two-colour gradient through the rectangle slot: left to right when horizontal, else top to bottom.
void GradientFillRect(vcl::TCanvas* Canvas, const win::RECT& r, TColor start, TColor end, bool horizontal);
void GradientFillRect(win::HDC dc, const win::RECT& r, TColor start, TColor end, bool horizontal);

// Both slots start as the software versions and take msimg32's GradientFill when it loads.
void InitGradientFill();
void DoneGradientFill();

void SoftGradientFillRect(win::HDC dc, const win::RECT& r, TColor start, TColor end, bool horizontal);
void SoftGradientFill4(win::HDC dc, const win::RECT& r, TColor c1, TColor c2, float tl, float tr, float bl, float br);
void MsimgGradientFillRect(win::HDC dc, const win::RECT& r, TColor start, TColor end, bool horizontal);
void MsimgGradientFill4(win::HDC dc, const win::RECT& r, TColor c1, TColor c2, float tl, float tr, float bl, float br);

// ---- text ----
// Flags of the text calls.
inline constexpr uint8_t XPTF_FOCUS = 0x01;     // focus rectangle around the text
inline constexpr uint8_t XPTF_DISABLED = 0x02;  // embossed: highlight copy one pixel right and down, then shadow
inline constexpr uint8_t XPTF_WORDWRAP = 0x04;  // several lines
inline constexpr uint8_t XPTF_NOPREFIX = 0x08;  // "&" shown, no hot key
inline constexpr uint8_t XPTF_SMOOTH = 0x10;    // the anti-aliased renderer
inline constexpr uint8_t XPTF_ROTATED = 0x20;   // 90 degrees, reading bottom to top
inline constexpr uint8_t XPTF_TOPDOWN = 0x40;   // with XPTF_ROTATED: reading top to bottom
// Ellipsis: 0 none, 1 path, 2 end, 3 word. Vertical: 0 top, 1 centre, 2 bottom. Horizontal: 0 left,
// 1 right, 2 centre. Color clDefault: the font's colour. Font nullptr: the canvas's font.
void XPDrawText(vcl::TCanvas* Canvas, const win::RECT& R, const std::u16string& Text, int Ellipsis, uint8_t Flags,
                int VAlign, int HAlign, TColor Color, vcl::TFont* Font);
// The system path (DrawText) on a DC.
void XPDrawTextDC(win::HDC DC, const win::RECT& R, const std::u16string& Text, int Ellipsis, uint8_t Flags,
                  int VAlign, int HAlign, TColor Color, vcl::TFont* Font);
void XPMeasureText(vcl::TCanvas* Canvas, const win::RECT& R, const std::u16string& Text, win::SIZE& Size, int Ellipsis,
                   uint8_t Flags, vcl::TFont* Font);

}  // namespace ctl
