// ExtCtrls unit of the class library: images, panels and timers.
#pragma once
#include "vcl/controls.h"

namespace vcl {

class TImage : public TGraphicControl {
  VCL_CLASS(TImage, TGraphicControl)
 public:
  explicit TImage(TComponent* AOwner);
  TPicture* Picture() { return &FPicture; }
  void SetPicture(TPicture* Value) { FPicture.Assign(Value); }
  bool Stretch = false;
  bool Center = false;
  bool Proportional = false;
  bool Transparent = false;
  bool AutoSize = false;
  // The rectangle the picture is drawn into.
  TRect DestRect();

 protected:
  void Paint() override;
  void PictureChanged();
  TPicture FPicture;
  friend void RegisterExtProperties();
};

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TCustomPanel : public TCustomControl {
  VCL_CLASS(TCustomPanel, TCustomControl)
 public:
  explicit TCustomPanel(TComponent* AOwner);
  TBevelCut BevelInner = bvNone;
  TBevelCut BevelOuter = bvRaised;
  int BevelWidth = 1;
  TAlignment Alignment = taCenter;
  // The panel draws its parent's background instead of its colour.
  bool ParentBackground() const { return ControlStyle.Contains(csParentBackground); }
  void SetParentBackground(bool Value);

 protected:
  void Paint() override;
  friend void RegisterExtProperties();
};

class TPanel : public TCustomPanel {
  VCL_CLASS(TPanel, TCustomPanel)
 public:
  using TCustomPanel::TCustomPanel;
};

// A timer on its own hidden window: OnTimer runs every Interval milliseconds while Enabled.
class TTimer : public TComponent {
  VCL_CLASS(TTimer, TComponent)
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  unsigned Interval() const { return FInterval; }
  void SetInterval(unsigned Value);
  // The timer runs only with an event to call.
  const TNotifyEvent& OnTimer() const { return FOnTimer; }
  void SetOnTimer(TNotifyEvent Value);

 protected:
  virtual void Timer();
  void Loaded() override;

 private:
  void UpdateTimer();
  void WndProc(TMessage& Message);
  win::HWND FWindow = nullptr;
  TNotifyEvent FOnTimer;
  bool FEnabled = true;
  unsigned FInterval = 1000;
  friend void RegisterExtProperties();
};

}  // namespace vcl
