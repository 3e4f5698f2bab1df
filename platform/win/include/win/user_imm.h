// Input method (imm32) of the stand-in: input contexts per window, composition window and font,
// and composition results that a test types through input::ImeResult.
#pragma once
#include <string>

#include "win/gdi.h"
#include "win/types.h"

namespace win {

constexpr DWORD GCS_COMPREADSTR = 0x0001;
constexpr DWORD GCS_COMPSTR = 0x0008;
constexpr DWORD GCS_CURSORPOS = 0x0080;
constexpr DWORD GCS_RESULTREADSTR = 0x0200;
constexpr DWORD GCS_RESULTSTR = 0x0800;
constexpr DWORD CFS_DEFAULT = 0x0000;
constexpr DWORD CFS_RECT = 0x0001;
constexpr DWORD CFS_POINT = 0x0002;
constexpr DWORD CFS_FORCE_POSITION = 0x0020;
constexpr WPARAM IMN_CLOSESTATUSWINDOW = 0x0001;
constexpr WPARAM IMN_OPENSTATUSWINDOW = 0x0002;
constexpr WPARAM IMN_SETOPENSTATUS = 0x0008;
constexpr WPARAM IMN_SETCOMPOSITIONFONT = 0x000A;
constexpr WPARAM IMN_SETCOMPOSITIONWINDOW = 0x000B;
constexpr LONG IMM_ERROR_NODATA = -1;
constexpr LONG IMM_ERROR_GENERAL = -2;

struct COMPOSITIONFORM {
  DWORD dwStyle = 0;
  POINT ptCurrentPos;
  RECT rcArea;
};

// nullptr unless the input method is on (imm::SetEnabled) and the window exists.
HIMC ImmGetContext(HWND hWnd);
BOOL ImmReleaseContext(HWND hWnd, HIMC hIMC);
// Both tell the window by WM_IME_NOTIFY (IMN_SETCOMPOSITIONWINDOW / IMN_SETCOMPOSITIONFONT).
BOOL ImmSetCompositionWindow(HIMC hIMC, const COMPOSITIONFORM* lpCompForm);
BOOL ImmGetCompositionWindow(HIMC hIMC, COMPOSITIONFORM* lpCompForm);
BOOL ImmSetCompositionFontA(HIMC hIMC, const LOGFONTA* lplf);
BOOL ImmGetCompositionFontA(HIMC hIMC, LOGFONTA* lplf);
// Sizes and copies are in bytes; dwBufLen 0 asks for the size.
LONG ImmGetCompositionStringW(HIMC hIMC, DWORD dwIndex, LPVOID lpBuf, DWORD dwBufLen);
LONG ImmGetCompositionStringA(HIMC hIMC, DWORD dwIndex, LPVOID lpBuf, DWORD dwBufLen);
BOOL ImmGetOpenStatus(HIMC hIMC);
BOOL ImmSetOpenStatus(HIMC hIMC, BOOL fOpen);

namespace imm {
// Windows get an input context only while the input method is on (off by default).
void SetEnabled(bool enabled);
bool IsEnabled();
}  // namespace imm

namespace input {
// A finished composition for the focus window: WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION with
// GCS_RESULTSTR and WM_IME_ENDCOMPOSITION are posted; the default window procedure then sends the
// result as WM_IME_CHAR and, from there, posts it again as WM_CHAR (8-bit for ANSI windows).
// Nothing happens without the input method or a focus window.
void ImeResult(const std::u16string& text);
}  // namespace input

}  // namespace win
