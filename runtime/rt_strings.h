// Text conversions between the 8-bit code page and wide text.
#pragma once
#include <string>

namespace rt {

std::u16string AnsiToWide(const std::string& s);
std::string WideToAnsi(const std::u16string& s);
// File names in 8-bit strings hold the file system's own bytes (UTF-8 here), so that a name in any
// script reaches the engine and the class library's file calls unchanged. They become wide text,
// and back, only where they cross to the host's interfaces; PathToAnsi is for messages only.
std::u16string PathToWide(const std::string& path);
std::string WideToPath(const std::u16string& path);
std::string PathToAnsi(const std::string& path);
// The 255-character cut of a short string.
std::string ShortStr(const std::string& s);
// Wide text with its ASCII letters in capitals, and compared without ASCII letter case.
std::u16string WideUpperCase(const std::u16string& s);
bool WideSameText(const std::u16string& a, const std::u16string& b);

}  // namespace rt
