// Text conversions between the 8-bit code page and wide text.
#pragma once
#include <string>

namespace rt {

std::u16string AnsiToWide(const std::string& s);
std::string WideToAnsi(const std::u16string& s);
// The 255-character cut of a short string.
std::string ShortStr(const std::string& s);

}  // namespace rt
