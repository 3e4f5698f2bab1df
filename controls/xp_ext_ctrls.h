// Spin buttons: two small arrow buttons side by side or one above the other that fire an event
// per click and repeat it while the left button is held.
#pragma once
#include "vcl/extctrls.h"
#include "xp_controls.h"

namespace ctl {

enum TUpDownKind : uint8_t { udkHorizontal = 0, udkVertical = 1 };

class TXPUpDown : public TXPCustomControl {
  VCL_CLASS(TXPUpDown, TXPCustomControl)
 public:
  explicit TXPUpDown(vcl::TComponent* AOwner);

  vcl::TNotifyEvent OnUpClick;    // the first half: left, or top
  vcl::TNotifyEvent OnDownClick;  // the second half: right, or bottom
  TUpDownKind Kind() const { return FKind; }
  void SetKind(TUpDownKind Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);

  virtual void UpClick();
  virtual void DownClick();
  virtual void DrawButton(const vcl::TRect& R, bool Pressed, bool IsFirst, bool Hot);

  vcl::TRect FirstHalf();
  vcl::TRect SecondHalf();
  bool FirstPressed() const { return FFirstPressed; }
  bool SecondPressed() const { return FSecondPressed; }
  bool FirstHot() const { return FFirstHot; }
  bool SecondHot() const { return FSecondHot; }
  vcl::TTimer* RepeatTimer() const { return FTimer; }

  void Click() override;

 protected:
  void Paint() override;
  void UpdateHalves(int X, int Y);
  void ResetSize();
  void DrawFlatArrow(const vcl::TRect& R, bool IsFirst, vcl::TColor Color);
  void TimerTick(vcl::TObject* Sender);
  vcl::TTimer* Timer();

  void CMMouseEnter(vcl::TMessage& Message);
  void CMMouseLeave(vcl::TMessage& Message);
  void WMLButtonDown(vcl::TMessage& Message);
  void WMMouseMove(vcl::TMessage& Message);
  void WMLButtonUp(vcl::TMessage& Message);
  void WMLButtonDblClk(vcl::TMessage& Message);
  void CMEnabledChanged(vcl::TMessage& Message);

  bool FFirstPressed = false, FFirstHot = false, FSecondPressed = false, FSecondHot = false;
  bool FMouseInside = false;
  bool FMouseDown = false;
  bool FPressOnFirst = false;
  TUpDownKind FKind = udkHorizontal;
  bool FFlat = false;
  vcl::TTimer* FTimer = nullptr;

 private:
  static bool registered_;
};

}  // namespace ctl
