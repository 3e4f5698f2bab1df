// Buttons unit of the class library: the speed button.
#pragma once
#include "vcl/controls.h"

namespace vcl {

enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
using TNumGlyphs = int;  // 1 to 4: up, disabled, down, exclusive side by side

// A button without a window: pressed with the mouse, optionally staying down in a group.
class TSpeedButton : public TGraphicControl {
  VCL_CLASS(TSpeedButton, TGraphicControl)
 public:
  explicit TSpeedButton(TComponent* AOwner);
  void Click() override;
  TButtonState State() const { return FState; }
  // Buttons of the same group index (not 0) on one parent: at most one is down.
  int GroupIndex = 0;
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  bool AllowAllUp = false;
  bool Flat = false;
  TBitmap* Glyph() { return &FGlyph; }
  TNumGlyphs NumGlyphs = 1;
  TButtonLayout Layout = blGlyphLeft;
  int Margin = -1;
  int Spacing = 4;
  // The mouse is over the button.
  bool MouseInControl() const { return FMouseInControl; }

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void CMEnabledChangedButton(TMessage& Message);
  void CMMouseEnterButton(TMessage& Message);
  void CMMouseLeaveButton(TMessage& Message);
  void CMButtonPressed(TMessage& Message);
  TButtonState FState = bsUp;
  bool FDown = false;
  bool FDragging = false;
  bool FMouseInControl = false;
  TBitmap FGlyph;

 private:
  static bool registered_;
};

}  // namespace vcl
