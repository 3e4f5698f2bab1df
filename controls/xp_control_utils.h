// The scheme colours of the current look, the themed edit colours and the parent background.
#pragma once
#include <string>
#include <vector>

#include "vcl/buttons.h"
#include "vcl/controls.h"
#include "win/gdi.h"
#include "xp_utils.h"

namespace ctl {

using vcl::TColor;

// Rewritten by UpdateXPColorScheme: fixed colours in look mode 1, system colours otherwise.
extern TColor XPColorWindow;         // enabled edits and lists
extern TColor XPColorFace;           // panels and frames
extern TColor XPColorSelection;      // selected items and text
extern TColor XPColorSelectionText;  // text of selected items
extern TColor XPColorBorder;         // one-pixel frames of edits, lists, disabled buttons
extern TColor XPColorDisabled;       // disabled edits, lists and buttons
extern TColor XPColorGrayText;       // caption of a disabled push button
extern int XPScrollBarSize;          // thickness of a scroll bar

void UpdateXPColorScheme();

// The parent's colour, or the control's own without a parent.
TColor GetParentColor(vcl::TControl* Control);

// Theme properties of the edit-text part.
inline constexpr int TMT_FILLCOLOR = 3802;
inline constexpr int TMT_TEXTCOLOR = 3803;
// Look mode 2 only: the edit-text part's colours for the state, each written when the theme has it.
void GetThemedEditColors(bool Enabled, bool ReadOnly, TColor& FillColor, TColor& TextColor);

// Paints what the parent shows under the control into the control's DC (Clip in the control's
// coordinates, or nullptr): WM_ERASEBKGND, then WM_PAINT for a windowed control.
void PaintParentBackground(vcl::TControl* Control, win::HDC DC, const win::RECT* Clip);

// Places a glyph and a caption inside Client (margin and spacing -1: worked out), measuring the
// caption with XPMeasureText and TextFlags. TotalSize is left alone when margin and spacing are given.
void CalcGlyphCaptionLayout(vcl::TCanvas* Canvas, const win::RECT& Client, vcl::TFont* Font, const std::string& Caption,
                            win::POINT GlyphSize, vcl::TButtonLayout Layout, int Margin, int Spacing,
                            win::POINT& TotalSize, win::POINT& GlyphPos, win::RECT& TextBounds, uint8_t TextFlags);

class TAlphaImage;
// Images loaded through CreateXPAlphaImage (not owned: whoever asked frees the image).
std::vector<TAlphaImage*>& XPAlphaImageCache();
// Loads the skin image and recolours white, silver, grey and black (in that order) to the system's
// button highlight, face, shadow and text colours.
void LoadXPAlphaImage(TAlphaImage* Image, const std::string& ResName);
// A new image loaded by LoadXPAlphaImage and kept in the cache, so that it follows system-colour
// changes; frees it from the cache when it is deleted through FreeXPAlphaImage.
void CreateXPAlphaImage(TAlphaImage*& Image, const std::string& ResName);
void FreeXPAlphaImage(TAlphaImage*& Image);
// WM_SYSCOLORCHANGE: the scheme again, and every cached image reloaded and recoloured.
void XPSysColorChanged(win::MSG& Message);
// The hidden window that hears system-colour changes (made at start-up; again when it was lost).
win::HWND XPColorListener();

// The classic check-box glyph size (OBM_CHECKBOXES / (4, 3)), read at start-up.
extern win::POINT XPCheckBoxSize;
win::POINT GetCheckBoxSize();

}  // namespace ctl
