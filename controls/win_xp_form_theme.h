// The painter of the themed dialog frame: skin images, the caption font and the frame's metrics.
#pragma once
#include <memory>
#include <string>

#include "alpha_image.h"
#include "vcl/graphics.h"
#include "win/gdi.h"

namespace ctl {

// Caption button states.
enum TThemeButtonState { tbsNormal = 0, tbsHot = 1, tbsPressed = 2, tbsDisabled = 3 };

class TFormThemeData : public vcl::TObject {
  VCL_CLASS(TFormThemeData, vcl::TObject)
 public:
  // The one shared painter (the skinned one), made on first use; freed at unload.
  static TFormThemeData* SharedFormThemeData();
  virtual void PaintBottom(const win::RECT& R, win::HDC DC, bool Active) = 0;
  virtual void PaintCaption(const win::RECT& R, win::HDC DC, bool Active) = 0;
  virtual void PaintCaptionText(const win::RECT& R, win::HDC DC, const std::string& Text) = 0;
  virtual void PaintCloseButton(const win::RECT& R, win::HDC DC, int State, bool Active) = 0;
  virtual void PaintHelpButton(const win::RECT& R, win::HDC DC, int State, bool Active) = 0;
  virtual void PaintLeft(const win::RECT& R, win::HDC DC, bool Active) = 0;
  virtual void PaintMaxButton(const win::RECT& R, win::HDC DC, int State, bool Active) = 0;
  virtual void PaintMinButton(const win::RECT& R, win::HDC DC, int State, bool Active) = 0;
  virtual void PaintRestoreButton(const win::RECT& R, win::HDC DC, int State, bool Active) = 0;
  virtual void PaintRight(const win::RECT& R, win::HDC DC, bool Active) = 0;
  virtual void PaintIcon(const win::RECT& R, win::HDC DC, win::HICON Icon, bool Active) = 0;
  virtual win::HRGN CreateRegion(int Width, int Height) = 0;
  virtual vcl::TColor GetDialogColor() = 0;
  virtual int GetSystemCaptionHeight() = 0;
  // 0 border, 1 caption height, 2 caption text height, 3 button gap, 4 right gap, 5 gap above and
  // 6 below the buttons, 7 icon size, 8 text inset without icon, 9 gap to the text, 10 icon inset.
  virtual int GetFrameMetric(int Index) = 0;
};

class TFormThemeData_WinXP : public TFormThemeData {
  VCL_CLASS(TFormThemeData_WinXP, TFormThemeData)
 public:
  TFormThemeData_WinXP();
  void PaintBottom(const win::RECT& R, win::HDC DC, bool Active) override;
  void PaintCaption(const win::RECT& R, win::HDC DC, bool Active) override;
  void PaintCaptionText(const win::RECT& R, win::HDC DC, const std::string& Text) override;
  void PaintCloseButton(const win::RECT& R, win::HDC DC, int State, bool Active) override;
  void PaintHelpButton(const win::RECT& R, win::HDC DC, int State, bool Active) override;
  void PaintLeft(const win::RECT& R, win::HDC DC, bool Active) override;
  void PaintMaxButton(const win::RECT& R, win::HDC DC, int State, bool Active) override;
  void PaintMinButton(const win::RECT& R, win::HDC DC, int State, bool Active) override;
  void PaintRestoreButton(const win::RECT& R, win::HDC DC, int State, bool Active) override;
  void PaintRight(const win::RECT& R, win::HDC DC, bool Active) override;
  void PaintIcon(const win::RECT& R, win::HDC DC, win::HICON Icon, bool Active) override;
  win::HRGN CreateRegion(int Width, int Height) override;
  vcl::TColor GetDialogColor() override { return 0xD8E9EC; }
  int GetSystemCaptionHeight() override { return FSystemCaptionHeight; }
  int GetFrameMetric(int Index) override;
  vcl::TFont* CaptionFont() { return &FCaptionFont; }

 private:
  void PaintButton(const TAlphaImage& Frame, const TAlphaImage& Glyph, const win::RECT& R, win::HDC DC, int State,
                   bool Active);
  int FBorderWidth = 4;
  vcl::TFont FCaptionFont;
  int FCaptionTextHeight = 0, FCaptionHeight = 0, FSystemCaptionHeight = 0;
  TAlphaImage FBottom, FCaptionButton, FCaption, FCloseButton, FCloseGlyph, FHelpGlyph, FLeft, FMaxGlyph, FMinGlyph,
      FRestoreGlyph, FRight;
};

// Blends a 32-bit premultiplied bitmap, stretched, into the DC.
void AlphaBlendBitmapDC(win::HDC DC, int X, int Y, int Width, int Height, win::HBITMAP Bitmap, int SX, int SY, int SW,
                        int SH);

}  // namespace ctl
