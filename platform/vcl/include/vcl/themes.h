// Theme services of the class library: off by default, settable, and every call recorded.
#pragma once
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "vcl/graphics.h"

namespace vcl {

enum TThemedElement { teButton, teEdit, teHeader, teRebar, teScrollBar, teTab, teToolBar, teWindow, teTrackBar };

struct TThemedElementDetails {
  TThemedElement Element = teButton;
  int Part = 0;
  int State = 0;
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
  // Draws the classic look of the element (themes are drawn by no engine here) and records it.
  void DrawElement(win::HDC DC, const TThemedElementDetails& Details, const TRect& R);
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

  // Every call so far, oldest first ("ThemesEnabled", "DrawElement 0 1 2", ...).
  const std::vector<std::string>& Calls() const { return FCalls; }
  void ClearCalls() { FCalls.clear(); }

  TNotifyEvent OnThemeChange;

 private:
  bool FEnabled = false;
  bool FAvailable = false;
  std::vector<std::string> FCalls;
  std::map<std::tuple<int, int, int, int>, TColor> FColors;
};

// The one theme services object.
TThemeServices* ThemeServices();

}  // namespace vcl
