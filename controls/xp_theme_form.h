// The themed dialog frame of look mode 1: the form's non-client area drawn from the skins, with
// caption buttons of its own.
#pragma once
#include "vcl/forms.h"
#include "win_xp_form_theme.h"

namespace ctl {

// Caption buttons.
enum TThemeFormButton { tfbNone = 0, tfbHelp = 1, tfbMinimize = 2, tfbMaximize = 3, tfbClose = 4 };

class TThemeForm : public vcl::TComponent {
  VCL_CLASS(TThemeForm, vcl::TComponent)
 public:
  // Takes over the form's window procedure; the form owns the frame.
  TThemeForm(vcl::TCustomForm* Form, TFormThemeData* Painter);
  ~TThemeForm() override;

  void ThemeFormWindowProc(vcl::TMessage& Message);

  // What the frame shows, and where (window coordinates).
  bool IconVisible() const;
  bool ButtonVisible(int Button) const;
  int ButtonState(int Button) const;
  win::RECT ButtonRect(int Button) const;
  win::RECT IconRect() const;
  win::RECT CaptionTextRect() const;
  // The button under a screen point (0 for none).
  int ButtonAt(win::POINT Screen) const;
  int HotButton() const { return FHotButton; }
  int PressedButton() const { return FPressedButton; }
  int CapturedButton() const { return FCapturedButton; }
  void PaintFrame(bool Active);

 private:
  void PaintCaptionBar(win::HDC WindowDC, bool Active);
  void RepaintCaption();
  void SetRegion(int Width, int Height, bool Redraw);
  win::SIZE WindowSize() const;
  int C() const { return FPainter->GetFrameMetric(1); }
  int B() const { return FPainter->GetFrameMetric(0); }

  vcl::TCustomForm* FForm;
  vcl::TWndMethod FOldWndProc;
  TFormThemeData* FPainter;
  int FLastWidth = 0, FLastHeight = 0;
  int FHotButton = 0, FPressedButton = 0, FCapturedButton = 0;
  bool FRegionOutdated = false, FInRegionUpdate = false;
};

// In look mode 1: a themed frame for the form (nullptr otherwise).
TThemeForm* AttachThemeForm(vcl::TCustomForm* Form);

}  // namespace ctl
