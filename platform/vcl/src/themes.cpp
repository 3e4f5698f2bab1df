// Theme services: a switch and a record.
#include "vcl/themes.h"

#include <win/user32.h>

namespace vcl {

TThemeServices* ThemeServices() {
  static TThemeServices* t = new TThemeServices;
  return t;
}

void TThemeServices::SetThemesEnabled(bool Value) {
  FCalls.push_back(Value ? "SetThemesEnabled 1" : "SetThemesEnabled 0");
  if (FEnabled == Value) return;
  FEnabled = Value;
  if (Value) FAvailable = true;
  ApplyThemeChange();
}

void TThemeServices::ApplyThemeChange() {
  FCalls.push_back("ApplyThemeChange");
  if (OnThemeChange) OnThemeChange(this);
}

void TThemeServices::DrawElement(win::HDC DC, const TThemedElementDetails& Details, const TRect& R) {
  FCalls.push_back(Format("DrawElement %d %d %d", int(Details.Element), Details.Part, Details.State));
  TRect r = R;
  switch (Details.Element) {
    case teButton: win::DrawFrameControl(DC, &r, win::DFC_BUTTON, win::DFCS_BUTTONPUSH); break;
    case teEdit: win::DrawEdge(DC, &r, win::EDGE_SUNKEN, win::BF_RECT); break;
    default: win::FillRect(DC, &r, win::GetSysColorBrush(win::COLOR_BTNFACE)); break;
  }
}

void TThemeServices::DrawParentBackground(win::HWND Window, win::HDC Target, const TThemedElementDetails*, bool) {
  FCalls.push_back("DrawParentBackground");
  win::RECT r;
  if (win::GetClientRect(Window, &r)) win::FillRect(Target, &r, win::GetSysColorBrush(win::COLOR_BTNFACE));
}

bool TThemeServices::GetThemeColor(const TThemedElementDetails& Details, int PropId, TColor& Color) {
  FCalls.push_back(Format("GetThemeColor %d %d %d %d", int(Details.Element), Details.Part, Details.State, PropId));
  auto it = FColors.find({int(Details.Element), Details.Part, Details.State, PropId});
  if (it == FColors.end()) return false;
  Color = it->second;
  return true;
}

void TThemeServices::SetThemeColor(const TThemedElementDetails& Details, int PropId, TColor Color) {
  FColors[{int(Details.Element), Details.Part, Details.State, PropId}] = Color;
}

bool TThemeServices::HasTransparentParts(const TThemedElementDetails& Details) {
  FCalls.push_back(Format("HasTransparentParts %d", int(Details.Element)));
  return false;
}

}  // namespace vcl
