// The library's container panel, painted in one of eight kinds: the raised background, a bitmap,
// gradients, a plain colour with border lines, the money-style caption panel with rounded corners,
// and horizontal or vertical wavy shading.
#pragma once
#include <memory>

#include "vcl/graphics.h"
#include "xp_controls.h"

namespace ctl {

// The order matters: the reader of the Kind property turns a position in its name table into one
// of these values.
enum TXPExtPanelKind {
  epkBackground, epkBitmap, epkGradient, epkSimple, epkMSMoney, epkWavy, epkGradientWithBitmap, epkVerticalWavy
};
enum TGradientPanelStyle { gsLeftToRight, gsTopToBottom, gsTopShadow };

// Holds the complete behaviour of the panel. Descendants can adjust it through SuppressContent,
// IsMoneyStyle and CreateRegion without touching the painting routines.
class TXPCustomExtPanel : public TXPCustomControl {
  VCL_CLASS(TXPCustomExtPanel, TXPCustomControl)
 public:
  explicit TXPCustomExtPanel(vcl::TComponent* AOwner);
  ~TXPCustomExtPanel() override;

  TXPExtPanelKind Kind() const { return FKind; }
  void SetKind(TXPExtPanelKind Value);
  vcl::TNotifyEvent OnPaint;
  vcl::TColor BeginColor() const { return FBeginColor; }
  void SetBeginColor(vcl::TColor Value);
  vcl::TColor EndColor() const { return FEndColor; }
  void SetEndColor(vcl::TColor Value);
  TGradientPanelStyle GradientStyle() const { return FGradientStyle; }
  void SetGradientStyle(TGradientPanelStyle Value);
  // The panel keeps ownership; callers may edit the bitmap but must not delete it.
  vcl::TBitmap* Bitmap() { return FBitmap.get(); }
  // Copies into the existing bitmap instead of replacing the object, so pointers from Bitmap() and
  // the OnChange handler stay valid.
  void SetBitmap(vcl::TBitmap* Value) { FBitmap->Assign(Value); }
  bool BitmapTransparent() const { return FBitmapTransparent; }
  void SetBitmapTransparent(bool Value);
  vcl::TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(vcl::TAlignment Value);
  vcl::TTextLayout Layout() const { return FLayout; }
  void SetLayout(vcl::TTextLayout Value);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value);
  vcl::TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(vcl::TColor Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool ShowBorder() const { return FShowBorder; }
  void SetShowBorder(bool Value);
  bool ShowTop() const { return FShowTop; }
  void SetShowTop(bool Value);
  bool ShowBottom() const { return FShowBottom; }
  void SetShowBottom(bool Value);
  bool ShowLeft() const { return FShowLeft; }
  void SetShowLeft(bool Value);
  bool ShowRight() const { return FShowRight; }
  void SetShowRight(bool Value);
  bool UseDefaultColor() const { return FUseDefaultColor; }
  void SetUseDefaultColor(bool Value);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);
  // The window region while the panel has the money shape (nullptr otherwise).
  win::HRGN WindowRegion() const { return FRegion; }

 protected:
  // Returning true leaves out the bitmap and the money caption with its line, while fills,
  // gradients and waves are still painted.
  virtual bool SuppressContent() { return false; }
  // Decides only whether the window gets a region. Painting and client area go by FKind, so an
  // override here doesn't change them.
  virtual bool IsMoneyStyle() { return FKind == epkMSMoney; }
  // Must return a new region on each call, because UpdateRegion hands it to the window, which then
  // owns it.
  virtual win::HRGN CreateRegion();
  void UpdateRegion();
  void AdjustClientRect(vcl::TRect& Rect) override;
  void Paint() override;
  void Loaded() override;
  void PaintBackgroundFrame(win::HDC DC);
  void PaintBitmap(win::HDC DC, bool WithBackground);
  void PaintGradient(win::HDC DC);
  void PaintSimple(win::HDC DC);
  void PaintWaves(win::HDC DC, bool Vertical);
  void PaintMoney(win::HDC DC);
  void FillWithColor(win::HDC DC, const vcl::TRect& R);
  // The two kinds that draw FBitmap; the setters for bitmap properties use this to decide on a
  // repaint.
  bool HasBitmapKind() const { return FKind == epkBitmap || FKind == epkGradientWithBitmap; }
  bool HasGradientKind() const { return FKind == epkGradient || FKind == epkGradientWithBitmap; }

  void CMColorChanged(vcl::TMessage& Message);
  void CMTextChanged(vcl::TMessage& Message);
  void WMSize(vcl::TMessage& Message);
  void WMDestroy(vcl::TMessage& Message);

  TXPExtPanelKind FKind = epkBackground;
  vcl::TColor FBeginColor = vcl::cl3DDkShadow;
  vcl::TColor FEndColor = vcl::clBtnFace;
  TGradientPanelStyle FGradientStyle = gsTopShadow;
  std::unique_ptr<vcl::TBitmap> FBitmap;
  bool FBitmapTransparent = false;
  vcl::TAlignment FAlignment = vcl::taLeftJustify;
  vcl::TTextLayout FLayout = vcl::tlTop;
  bool FStretch = false;
  vcl::TColor FBorderColor = vcl::cl3DDkShadow;
  bool FTransparent = true;
  // The four sides start on but the border as a whole starts off, so setting ShowBorder alone
  // gives a full frame in the simple kind.
  bool FShowBorder = false, FShowTop = true, FShowBottom = true, FShowLeft = true, FShowRight = true;
  bool FUseDefaultColor = true;
  // Kept to know that a region is set. The window owns it, so this class must not delete it.
  win::HRGN FRegion = nullptr;
  int FBorderWidth = 0;

 private:
  // Saves a repaint when the changed property has no effect on the current kind.
  void RepaintIf(bool Condition) {
    if (Condition) Invalidate();
  }
  // Its value carries no information; it exists so that its initialiser can register the class.
  static bool registered_;
};

// Adds only a class of its own, the one registered for use in forms, and inherits the constructor.
class TXPExtPanel : public TXPCustomExtPanel {
  VCL_CLASS(TXPExtPanel, TXPCustomExtPanel)
 public:
  using TXPCustomExtPanel::TXPCustomExtPanel;
};

}  // namespace ctl
