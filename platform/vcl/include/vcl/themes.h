// Theme services of the class library: off by default, settable, and every call recorded.
#pragma once
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "vcl/graphics.h"

namespace vcl {

enum TThemedElement {
  teButton, teEdit, teHeader, teRebar, teScrollBar, teTab, teToolBar, teWindow, teTrackBar, teComboBox, teSpin
};

struct TThemedElementDetails {
  TThemedElement Element = teButton;
  int Part = 0;
  int State = 0;
};

// Parts and states of the button element, with the system's numbers.
inline constexpr int BP_PUSHBUTTON = 1;
inline constexpr int BP_RADIOBUTTON = 2;
inline constexpr int BP_CHECKBOX = 3;
inline constexpr int BP_GROUPBOX = 4;
inline constexpr int TABP_PANE = 9;
// Which size GetPartSize asks for.
enum THEMESIZE { TS_MIN = 0, TS_TRUE = 1, TS_DRAW = 2 };
// Flags2 of DrawText.
inline constexpr win::DWORD DTT_GRAYED = 1;

// The button element's parts and states as one list, in the class library's order: push button
// normal, hot, pressed, disabled, defaulted (2 to 6), radio button unchecked and checked, each
// normal, hot, pressed, disabled (7 to 14), check box unchecked, checked and mixed alike (15 to 26),
// group box normal and disabled (27, 28).
enum TThemedButton {
  tbButtonDontCare, tbButtonRoot,
  tbPushButtonNormal, tbPushButtonHot, tbPushButtonPressed, tbPushButtonDisabled, tbPushButtonDefaulted,
  tbRadioButtonUncheckedNormal, tbRadioButtonUncheckedHot, tbRadioButtonUncheckedPressed,
  tbRadioButtonUncheckedDisabled, tbRadioButtonCheckedNormal, tbRadioButtonCheckedHot,
  tbRadioButtonCheckedPressed, tbRadioButtonCheckedDisabled,
  tbCheckBoxUncheckedNormal, tbCheckBoxUncheckedHot, tbCheckBoxUncheckedPressed, tbCheckBoxUncheckedDisabled,
  tbCheckBoxCheckedNormal, tbCheckBoxCheckedHot, tbCheckBoxCheckedPressed, tbCheckBoxCheckedDisabled,
  tbCheckBoxMixedNormal, tbCheckBoxMixedHot, tbCheckBoxMixedPressed, tbCheckBoxMixedDisabled,
  tbGroupBoxNormal, tbGroupBoxDisabled,
  tbUserButton
};

class TThemeServices : public TObject {
  VCL_CLASS(TThemeServices, TObject)
 public:
  // Whether the platform's visual themes are on (off unless set).
  bool ThemesEnabled() const { return FEnabled; }
  bool ThemesAvailable() const { return FAvailable; }
  void SetThemesEnabled(bool Value);
  void SetThemesAvailable(bool Value) { FAvailable = Value; }
  void ApplyThemeChange();
  // Draws the element in the stand-in's own visual style and records it: buttons, radio buttons,
  // check boxes, group boxes, the tab pane and scroll-bar parts have their own drawing, other
  // elements the classic one.
  void DrawElement(win::HDC DC, const TThemedElementDetails& Details, const TRect& R);
  // Has the parent of the window paint itself (WM_ERASEBKGND, WM_PRINTCLIENT) into Target under
  // the window; with OnlyIfTransparent, only when the element has transparent parts.
  void DrawParentBackground(win::HWND Window, win::HDC Target, const TThemedElementDetails* Details, bool OnlyIfTransparent);
  bool HasTransparentParts(const TThemedElementDetails& Details);
  // A colour property (TMT_FILLCOLOR 3802, TMT_TEXTCOLOR 3803, ...) of a part in a state; false
  // unless the colour was set for it.
  bool GetThemeColor(const TThemedElementDetails& Details, int PropId, TColor& Color);
  void SetThemeColor(const TThemedElementDetails& Details, int PropId, TColor Color);
  void ClearThemeColors() { FColors.clear(); }
  TThemedElementDetails GetElementDetails(TThemedElement Element, int Part, int State) const {
    return {Element, Part, State};
  }
  // The part and state of a button element value.
  TThemedElementDetails GetElementDetails(TThemedButton Detail) const;

  // The size of a part (GetThemePartSize): the size set for it, else the style's own (13 x 13 for
  // check boxes and radio buttons, 17 x 17 for scroll-bar arrows); TS_DRAW of a part without a
  // size of its own is R's size.
  bool GetPartSize(win::HDC DC, const TThemedElementDetails& Details, const TRect* R, THEMESIZE Size,
                   win::SIZE& Result);
  // Sets the size of a part in every state (a size of 0 x 0 removes it).
  void SetPartSize(TThemedElement Element, int Part, win::SIZE Size);
  // The area inside a part's borders (GetThemeBackgroundContentRect): R inset by the part's
  // margins, 3 pixels for push buttons and 1 for everything else unless set.
  TRect ContentRect(win::HDC DC, const TThemedElementDetails& Details, const TRect& R);
  void SetContentMargins(TThemedElement Element, int Part, const TRect& Margins);
  // The extent of a text drawn for the part with DrawText flags (GetThemeTextExtent), in the DC's font.
  bool GetTextExtent(win::HDC DC, const TThemedElementDetails& Details, const std::string& S, win::DWORD Flags,
                     const TRect* Bounding, TRect& Extent);
  // Draws a text in the part's text colour (DrawThemeText); DTT_GRAYED in Flags2 greys it.
  void DrawText(win::HDC DC, const TThemedElementDetails& Details, const std::string& S, TRect R,
                win::DWORD Flags, win::DWORD Flags2);

  // Every call so far, oldest first ("ThemesEnabled", "DrawElement 0 1 2", ...).
  const std::vector<std::string>& Calls() const { return FCalls; }
  void ClearCalls() { FCalls.clear(); }

  TNotifyEvent OnThemeChange;

 private:
  struct PartSetting {
    TThemedElement Element;
    int Part;
    win::SIZE Size;
    TRect Margins;
    bool HasSize, HasMargins;
  };
  PartSetting* Setting(TThemedElement Element, int Part, bool Create);
  std::vector<PartSetting> FSettings;
  bool FEnabled = false;
  bool FAvailable = false;
  std::vector<std::string> FCalls;
  std::map<std::tuple<int, int, int, int>, TColor> FColors;
};

// The one theme services object.
TThemeServices* ThemeServices();

// Parts and states of the scroll-bar element, with the system's numbers: arrow buttons up, down,
// left and right (each normal, hot, pressed, disabled), the thumbs, track halves and grippers (their
// states normal, hot, pressed, disabled).
inline constexpr int SBP_ARROWBTN = 1;
inline constexpr int SBP_THUMBBTNHORZ = 2;
inline constexpr int SBP_THUMBBTNVERT = 3;
inline constexpr int SBP_LOWERTRACKHORZ = 4;
inline constexpr int SBP_UPPERTRACKHORZ = 5;
inline constexpr int SBP_LOWERTRACKVERT = 6;
inline constexpr int SBP_UPPERTRACKVERT = 7;
inline constexpr int SBP_GRIPPERHORZ = 8;
inline constexpr int SBP_GRIPPERVERT = 9;
inline constexpr int SBP_SIZEBOX = 10;
inline constexpr int ABS_UPNORMAL = 1;
inline constexpr int ABS_UPDISABLED = 4;
inline constexpr int ABS_DOWNNORMAL = 5;
inline constexpr int ABS_DOWNDISABLED = 8;
inline constexpr int ABS_LEFTNORMAL = 9;
inline constexpr int ABS_LEFTDISABLED = 12;
inline constexpr int ABS_RIGHTNORMAL = 13;
inline constexpr int ABS_RIGHTDISABLED = 16;
inline constexpr int SCRBS_NORMAL = 1;
inline constexpr int SCRBS_DISABLED = 4;

}  // namespace vcl
