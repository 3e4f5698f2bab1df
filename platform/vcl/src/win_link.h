// Calls into the Windows stand-in that may not be linked in every build: each is declared weak,
// so a missing one reads as null and the caller falls back.
#pragma once
#include <cstdarg>

#include <win/types.h>

#if __has_include(<win/kernel32.h>)
#include <win/kernel32.h>
#endif

namespace win {
int GetLocaleInfoA(LCID locale, DWORD lcType, LPSTR data, int size) __attribute__((weak));
DWORD GetLastError() __attribute__((weak));
void SetLastError(DWORD code) __attribute__((weak));
DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPSTR lpBuffer,
                     DWORD nSize, va_list* Arguments) __attribute__((weak));
}  // namespace win

namespace vcl::detail {
inline constexpr win::LCID kLocaleUserDefault = 0x0400;
inline constexpr win::DWORD kLocaleSDecimal = 0x0E;
inline constexpr win::DWORD kLocaleSThousand = 0x0F;
inline constexpr win::DWORD kLocaleSCurrency = 0x14;
inline constexpr win::DWORD kLocaleICurrDigits = 0x19;
inline constexpr win::DWORD kLocaleICurrency = 0x1B;
inline constexpr win::DWORD kLocaleINegCurr = 0x1C;
}  // namespace vcl::detail
