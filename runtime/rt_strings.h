// Text conversions between the 8-bit code page and wide text.
#pragma once
#include <string>

namespace rt {

std::u16string AnsiToWide(const std::string& s);
std::string WideToAnsi(const std::u16string& s);
// The 255-character cut of a short string.
std::string ShortStr(const std::string& s);
// Wide text with its ASCII letters in capitals, and compared without ASCII letter case.
std::u16string WideUpperCase(const std::u16string& s);
bool WideSameText(const std::u16string& a, const std::u16string& b);

}  // namespace rt
