// The library's own scroll bar: arrows, track halves and thumb drawn in the three looks, hot
// tracking, auto-repeat of held parts and thumb dragging, each step reported by a scroll event.
#pragma once
#include <cstdint>
#include <functional>

#include "vcl/extctrls.h"
#include "xp_controls.h"

namespace ctl {

// Parts of the bar (HotPart, PressedPart).
enum TXPScrollPart : uint8_t { spNone, spFirstArrow, spFirstTrack, spThumb, spSecondTrack, spSecondArrow };

// Scroll codes of DoScroll and OnScroll.
enum TXPScrollCode : int {
  scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll
};

using TXPScrollEvent = std::function<void(vcl::TObject* Sender, int ScrollCode, int& ScrollPos)>;

// Loads the shared bar images of the library's module once (every bar does it on construction).
void LoadScrollBarImages();
// Frees them (at unload; a later bar loads them again).
void FreeScrollBarImages();

class TCustomXPScrollBar : public TXPCustomControl {
  VCL_CLASS(TCustomXPScrollBar, TXPCustomControl)
 public:
  explicit TCustomXPScrollBar(vcl::TComponent* AOwner);
  ~TCustomXPScrollBar() override;

  bool Vertical() const { return FVertical; }
  void SetVertical(bool Value);
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position() const { return FPosition; }
  int PageSize() const { return FPageSize; }
  // The highest position: Max - PageSize + 1, and Max itself while PageSize is 0.
  int MaxPosition() const { return FMaxPosition; }
  // Ignored when all three are the current values or AMax < AMin; otherwise stores the range,
  // clamps the position into Min .. MaxPosition, runs Change and repaints.
  void SetParams(int APosition, int AMin, int AMax);
  void SetPosition(int Value) { SetParams(Value, FMin, FMax); }
  void SetMin(int Value) { SetParams(FPosition, Value, FMax); }
  void SetMax(int Value) { SetParams(FPosition, FMin, Value); }
  // Clamped to 0 .. Max - Min + 1; moves neither the position nor runs Change.
  void SetPageSize(int Value);
  bool Embedded() const { return FEmbedded; }
  void SetEmbedded(bool Value);
  int ButtonSize() const { return FButtonSize; }
  uint8_t HotPart() const { return FHotPart; }
  uint8_t PressedPart() const { return FPressedPart; }

  // Line and page steps; a page step below 1 counts as 1.
  int SmallChange = 1;
  int LargeChange() const { return FLargeChange; }
  void SetLargeChange(int Value) { FLargeChange = Value < 1 ? 1 : Value; }

  vcl::TNotifyEvent OnChange;
  TXPScrollEvent OnScroll;

  // One step (see TXPScrollCode): the new position, clamped, offered to Scroll, then set.
  void DoScroll(int Code);

  // Geometry in client coordinates.
  vcl::TRect FirstArrowRect();
  vcl::TRect SecondArrowRect();
  vcl::TRect FirstTrackRect();
  vcl::TRect SecondTrackRect();
  vcl::TRect ThumbRect();
  vcl::TRect GripperRect();
  // The part under a client point: arrows first, then the track halves, then the thumb.
  uint8_t PartAt(vcl::TPoint P);

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

 protected:
  virtual bool ForceOwnDrawing() { return false; }
  // State: 0 normal, 1 hot, 2 pressed, 3 disabled.
  virtual void DrawShaft(const vcl::TRect& R, int State);
  virtual void DrawArrow(const vcl::TRect& R, int State, bool IsFirst, int GlyphGroup);
  virtual void DrawThumb(const vcl::TRect& R, int State);
  virtual void Change();
  virtual void Scroll(int Code, int& Pos);

  void CreateParams(vcl::TCreateParams& Params) override;
  void CreateHandle() override;
  void RequestAlign() override;
  void Paint() override;

  void CMEnabledChanged(vcl::TMessage& Message);
  void CMMouseEnter(vcl::TMessage& Message);
  void CMMouseLeave(vcl::TMessage& Message);
  void WMLButtonDown(vcl::TMessage& Message);
  void WMMouseMove(vcl::TMessage& Message);
  void WMLButtonUp(vcl::TMessage& Message);
  void WMLButtonDblClk(vcl::TMessage& Message);
  void WMGetDlgCode(vcl::TMessage& Message);
  void WMKeyDown(vcl::TMessage& Message);
  void WMKeyUp(vcl::TMessage& Message);

 private:
  int Length();     // client length along the bar
  int Thickness();  // across it
  vcl::TRect Along(int from, int to);
  void UpdateButtonSize();
  void UpdateHotPart(vcl::TPoint P);
  void UpdateHotPartFromCursor();
  int PartState(uint8_t Part);
  void RepeatTick();

  bool FVertical = false;
  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
  int FPageSize = 0;
  int FMaxPosition = 100;
  int FLargeChange = 1;
  bool FEmbedded = false;
  int FButtonSize = 17;
  uint8_t FHotPart = spNone;
  uint8_t FPressedPart = spNone;
  int FThumbLength = 0;
  int FGrabOffset = 0;
  int FRepeatCode = 0;
  vcl::TTimer* FRepeatTimer = nullptr;
  std::function<vcl::TRect()> FRepeatRect;

  static bool registered_;
};

}  // namespace ctl
