// Stand-in for the text drawing and layout of the drawing base until it lands (removed then).
#pragma once
#include <string>

#include "vcl/buttons.h"
#include "vcl/graphics.h"

namespace ctl {
void XPDrawText(vcl::TCanvas* Canvas, const win::RECT& R, const std::u16string& Text, int Ellipsis, uint8_t Flags,
                int VAlign, int HAlign, vcl::TColor Color, vcl::TFont* Font);
void XPMeasureText(vcl::TCanvas* Canvas, const win::RECT& R, const std::u16string& Text, win::SIZE& Size, int Ellipsis,
                   uint8_t Flags, vcl::TFont* Font);
void CalcGlyphCaptionLayout(vcl::TCanvas* Canvas, const vcl::TRect& Client, vcl::TFont* Font, const std::string& Caption,
                            vcl::TPoint GlyphSize, vcl::TButtonLayout Layout, int Margin, int Spacing,
                            vcl::TPoint& TotalSize, vcl::TPoint& GlyphPos, vcl::TRect& TextBounds, uint8_t TextFlags);
}  // namespace ctl
