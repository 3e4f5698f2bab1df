// Non-client metrics of SystemParametersInfoA (SPI_GETNONCLIENTMETRICS) and related structures.
#pragma once
#include "win/gdi.h"
#include "win/user32.h"

namespace win {

// The size without iPaddedBorderWidth (340 bytes), as older programs pass it.
struct NONCLIENTMETRICSA {
  UINT cbSize = sizeof(NONCLIENTMETRICSA);
  int iBorderWidth = 0;
  int iScrollWidth = 0;
  int iScrollHeight = 0;
  int iCaptionWidth = 0;
  int iCaptionHeight = 0;
  LOGFONTA lfCaptionFont;
  int iSmCaptionWidth = 0;
  int iSmCaptionHeight = 0;
  LOGFONTA lfSmCaptionFont;
  int iMenuWidth = 0;
  int iMenuHeight = 0;
  LOGFONTA lfMenuFont;
  LOGFONTA lfStatusFont;
  LOGFONTA lfMessageFont;
};
static_assert(sizeof(NONCLIENTMETRICSA) == 340);

struct HIGHCONTRASTA {
  UINT cbSize = sizeof(HIGHCONTRASTA);
  DWORD dwFlags = 0;
  LPSTR lpszDefaultScheme = nullptr;
};
constexpr DWORD HCF_HIGHCONTRASTON = 0x00000001;

// The caption font of the classic frame (bold "Tahoma", 8 points at 96 DPI).
LOGFONTA DefaultCaptionFont();

}  // namespace win
