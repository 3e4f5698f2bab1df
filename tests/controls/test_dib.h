// Test helpers of the control library's pixel tests.
#pragma once
#include <cstdint>

#include "win/gdi.h"
#include "win/gdi_user.h"
#include "win/kernel32.h"
#include "win/user_settings.h"
#include "vcl/themes.h"
#include "xp_control_utils.h"
#include "xp_utils.h"

namespace ctltest {

using namespace win;

// A 32-bit top-down DIB in its own memory DC.
struct Dib {
  Dib(int w, int h) : w(w), h(h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biBitCount = 32;
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&px), nullptr, 0);
    old = SelectObject(dc, bmp);
  }
  ~Dib() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  // Takes the bitmap out of the DC (NineSliceBlit selects it into its own).
  void Release() {
    SelectObject(dc, old);
  }
  uint32_t& P(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
  COLORREF At(int x, int y) const {
    uint32_t v = px[size_t(y) * size_t(w) + size_t(x)];
    return RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
  }
  void Fill(COLORREF c) {
    RECT r{0, 0, w, h};
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  int w, h;
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
  uint32_t* px = nullptr;
};

// Sets the look (0 classic, 1 skinned, 2 themed) through the switches a user has: theme services,
// UseLunaLook and the system version; restores XP, themes off and UseLunaLook at the end.
struct LookScope {
  explicit LookScope(int look) { Set(look); }
  ~LookScope() {
    vcl::ThemeServices()->SetThemesEnabled(false);
    ctl::UseLunaLook = true;
    win::settings::SetVersion(5, 1, 2600);
    ctl::UpdateXPColorScheme();
  }
  static void Set(int look) {
    vcl::ThemeServices()->SetThemesEnabled(look == 2);
    ctl::UseLunaLook = look == 1;
    if (look == 1) win::settings::SetVersion(5, 0, 2195);
    ctl::UpdateXPColorScheme();
  }
};

}  // namespace ctltest
