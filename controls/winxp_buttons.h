// The library's buttons: the clickable base, push buttons with default and cancel roles, bit
// buttons with glyphs and standard kinds, and the check box and radio button, drawn in the three
// looks.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "vcl/buttons.h"
#include "vcl/forms.h"
#include "vcl/imglist.h"
#include "vcl/stdctrls.h"
#include "xp_controls.h"

namespace ctl {

class TAlphaImage;

// The shared skin images of the button family (one set for the process), loaded on first use.
void LoadButtonSkins();
TAlphaImage* XPPushButtonSkin();
TAlphaImage* XPCheckBoxSkin();
TAlphaImage* XPRadioButtonSkin();

// Clicks by mouse and space bar with a pressed look, hovering, taking the focus on a click.
class TWinXPCustomButtonControl : public TXPCustomControl {
  VCL_CLASS(TWinXPCustomButtonControl, TXPCustomControl)
 public:
  explicit TWinXPCustomButtonControl(vcl::TComponent* AOwner);

  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  // Tracking the mouse, holding the space bar, or being read from a form.
  bool IsBusy() const;
  int GetButtonThemeState() { return GetThemeState(Enabled(), FPressed, FHot); }
  bool Pressed() const { return FPressed; }
  bool Hot() const { return FHot; }

  void WndProc(vcl::TMessage& Message) override;

 protected:
  virtual void DoClick();
  virtual void BeginPress();
  virtual void TrackPress(int X, int Y);
  virtual void EndPress();
  virtual int GetThemeState(bool AEnabled, bool APressed, bool AHot) = 0;
  void CreateParams(vcl::TCreateParams& Params) override;
  void SetPressed(bool Value);

  void WMLButtonDown(vcl::TMessage& Message);
  void WMLButtonDblClk(vcl::TMessage& Message);
  void WMLButtonUp(vcl::TMessage& Message);
  void WMMouseMove(vcl::TMessage& Message);
  void WMKeyDown(vcl::TMessage& Message);
  void WMKeyUp(vcl::TMessage& Message);
  void WMSetFocus(vcl::TMessage& Message);
  void WMKillFocus(vcl::TMessage& Message);
  void CMRepaintAfter(vcl::TMessage& Message);
  void CMMouseEnter(vcl::TMessage& Message);
  void CMMouseLeave(vcl::TMessage& Message);
  void CNCommand(vcl::TMessage& Message);

  bool FTracking = false;
  bool FClickSuppressed = false;
  bool FPressed = false;
  bool FHot = false;
  bool FWordWrap = false;

 private:
  static bool registered_;
};

enum TXPButtonStyle { xpbsOffice, xpbsWindows };

// The push button: default and cancel roles, the modal result, the default frame that follows
// the focus, the Office and Windows styles.
class TWinXPCustomButton : public TWinXPCustomButtonControl {
  VCL_CLASS(TWinXPCustomButton, TWinXPCustomButtonControl)
 public:
  explicit TWinXPCustomButton(vcl::TComponent* AOwner);

  void Click() override;
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  vcl::TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(vcl::TModalResult Value) { FModalResult = Value; }
  TXPButtonStyle Style() const { return FStyle; }
  void SetStyle(TXPButtonStyle Value);
  // Drawn as the default button; Enter clicks it.
  bool ActiveDefault() const { return FActive; }
  vcl::TColor HotColor() const { return FHotColor; }
  void SetHotColor(vcl::TColor Value) { SetColorField(FHotColor, Value); }
  vcl::TColor PressedColor() const { return FPressedColor; }
  void SetPressedColor(vcl::TColor Value) { SetColorField(FPressedColor, Value); }
  vcl::TColor HotFrameColor() const { return FHotFrameColor; }
  void SetHotFrameColor(vcl::TColor Value) { SetColorField(FHotFrameColor, Value); }
  vcl::TColor FrameColor() const { return FFrameColor; }
  void SetFrameColor(vcl::TColor Value) { SetColorField(FFrameColor, Value); }
  // A press by the mouse at the centre (dialog answers).
  void AnswerInput(const std::string& Value) override;

 protected:
  int GetThemeState(bool AEnabled, bool APressed, bool AHot) override;
  virtual bool GlyphShiftsWhenPressed() { return true; }
  virtual void DrawCaption(const vcl::TRect& R, vcl::TColor TextColor);
  virtual void DrawContent(const vcl::TRect& R, vcl::TColor TextColor);
  virtual void DrawFace(vcl::TColor TextColor, vcl::TRect R, bool DrawContentToo, bool AHot, bool APressed,
                        bool AEnabled, const vcl::TRect* Clip);
  void CreateWnd() override;
  void Paint() override;
  // The text flags of the caption (word wrap, disabled, smooth).
  uint8_t CaptionFlags() const;

  void CMFocusChanged(vcl::TMessage& Message);
  void CMDialogKey(vcl::TMessage& Message);
  void CMDialogChar(vcl::TMessage& Message);

  bool FCancel = false;
  bool FDefault = false;
  vcl::TModalResult FModalResult = vcl::mrNone;
  TXPButtonStyle FStyle = xpbsWindows;
  bool FActive = false;
  vcl::TColor FHotColor = 0xD2BDB6;
  vcl::TColor FPressedColor = 0xB59285;
  vcl::TColor FHotFrameColor = 0x6A240A;
  vcl::TColor FFrameColor = vcl::clWindowFrame;

 private:
  void SetColorField(vcl::TColor& Field, vcl::TColor Value);
  static bool registered_;
};

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

// A push button with a glyph beside its caption and the standard kinds.
class TXPCustomBitBtn : public TWinXPCustomButton {
  VCL_CLASS(TXPCustomBitBtn, TWinXPCustomButton)
 public:
  explicit TXPCustomBitBtn(vcl::TComponent* AOwner);
  ~TXPCustomBitBtn() override;

  void Click() override;
  vcl::TBitmap* Glyph() { return FGlyph.get(); }
  void SetGlyph(vcl::TBitmap* Value);
  vcl::TButtonLayout Layout() const { return FLayout; }
  void SetLayout(vcl::TButtonLayout Value);
  int Margin() const { return FMargin; }
  void SetMargin(int Value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int Value);
  // Reads bkCustom once Default, Cancel, ModalResult or the glyph no longer match the kind.
  TBitBtnKind Kind();
  void SetKind(TBitBtnKind Value);
  // The kind's glyph, loaded on first use from the first module holding it (raises EResNotFound).
  static vcl::TBitmap* GetKindGlyph(TBitBtnKind Kind);
  // The glyph list (one image per cell).
  vcl::TImageList* GlyphList() { return FGlyphList.get(); }

 protected:
  void DrawContent(const vcl::TRect& R, vcl::TColor TextColor) override;
  void RebuildGlyphList();
  void GlyphChanged();

  std::unique_ptr<vcl::TImageList> FGlyphList;
  std::unique_ptr<vcl::TBitmap> FGlyph;
  vcl::TButtonLayout FLayout = vcl::blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
  int FNumGlyphs = 1;
  TBitBtnKind FKind = bkCustom;
  bool FGlyphModified = false;

 private:
  static bool registered_;
};

class TXPBitBtn : public TXPCustomBitBtn {
  VCL_CLASS(TXPBitBtn, TXPCustomBitBtn)
 public:
  using TXPCustomBitBtn::TXPCustomBitBtn;
};

// The common base of check box and radio button: a glyph beside the caption.
class TXPCheckControl : public TWinXPCustomButtonControl {
  VCL_CLASS(TXPCheckControl, TWinXPCustomButtonControl)
 public:
  explicit TXPCheckControl(vcl::TComponent* AOwner);

  vcl::TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(vcl::TAlignment Value);
  bool DrawFocusRect() const { return FDrawFocusRect; }
  void SetDrawFocusRect(bool Value);
  virtual bool GetChecked() = 0;
  virtual void SetChecked(bool Value) = 0;
  // The user's action on the control.
  virtual void Toggle() = 0;
  win::SIZE GetGlyphSize();

 protected:
  virtual void DrawCaption(vcl::TColor TextColor);
  virtual int GetThemePart() = 0;
  virtual int GetFirstThemeState() = 0;
  virtual TAlphaImage* GetSkinImage() = 0;
  virtual win::UINT GetFrameControlState() = 0;
  void CreateHandle() override;
  void Paint() override;
  // What the form gave is the reference of the modified protocol.
  void Loaded() override;

  void CMDialogChar(vcl::TMessage& Message);
  void CNCommand(vcl::TMessage& Message);
  void CMFontChanged(vcl::TMessage& Message);

  vcl::TAlignment FAlignment = vcl::taRightJustify;
  bool FDrawFocusRect = true;
  uint8_t FStoredState = 0;

 private:
  static bool registered_;
};

class TXPCheckBox : public TXPCheckControl {
  VCL_CLASS(TXPCheckBox, TXPCheckControl)
 public:
  explicit TXPCheckBox(vcl::TComponent* AOwner);

  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  vcl::TCheckBoxState State() const { return FState; }
  void SetState(vcl::TCheckBoxState Value);
  bool Checked() const { return FState == vcl::cbChecked; }
  bool GetChecked() override { return Checked(); }
  void SetChecked(bool Value) override { SetState(Value ? vcl::cbChecked : vcl::cbUnchecked); }
  void Toggle() override;
  void Click() override;
  bool GetModified() override { return uint8_t(FState) != FStoredState; }
  void StoreModified() override { FStoredState = uint8_t(FState); }
  // "1", "true", "yes", "checked", "on" tick the box; anything else clears it, by clicks.
  void AnswerInput(const std::string& Value) override;

 protected:
  int GetThemeState(bool AEnabled, bool APressed, bool AHot) override;
  int GetThemePart() override { return 3; }
  int GetFirstThemeState() override { return 15; }
  TAlphaImage* GetSkinImage() override { return XPCheckBoxSkin(); }
  win::UINT GetFrameControlState() override;

  bool FAllowGrayed = false;
  vcl::TCheckBoxState FState = vcl::cbUnchecked;
  bool FInClick = false;
  bool FStateSetByProgram = false;

 private:
  static bool registered_;
};

class TXPRadioButton : public TXPCheckControl {
  VCL_CLASS(TXPRadioButton, TXPCheckControl)
 public:
  explicit TXPRadioButton(vcl::TComponent* AOwner);

  bool Checked() const { return FChecked; }
  bool GetChecked() override { return FChecked; }
  void SetChecked(bool Value) override;
  void Toggle() override { SetChecked(true); }
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  // The mouse-up click fires nothing: OnClick comes from SetChecked.
  void Click() override {}
  bool GetModified() override { return FChecked ? FStoredState != 1 : FStoredState != 0; }
  void StoreModified() override { FStoredState = FChecked ? 1 : 0; }
  // Any value: a click on the button (it checks it).
  void AnswerInput(const std::string& Value) override;

 protected:
  int GetThemeState(bool AEnabled, bool APressed, bool AHot) override;
  int GetThemePart() override { return 2; }
  int GetFirstThemeState() override { return 7; }
  TAlphaImage* GetSkinImage() override { return XPRadioButtonSkin(); }
  win::UINT GetFrameControlState() override;
  void DoClick() override;
  void Loaded() override;

  void WMLButtonDownRadio(vcl::TMessage& Message);
  void CMEnter(vcl::TMessage& Message);

  bool FChecked = false;
  int FGroupIndex = 0;

 private:
  static bool registered_;
};

}  // namespace ctl
