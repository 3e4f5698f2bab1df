// Text conversions of the host: 8-bit texts are Windows-1252, wide texts UTF-16, files and
// terminals UTF-8.
#pragma once
#include <string>

namespace host {

std::string WideToAnsi(const std::u16string& s);  // characters without a 1252 form become '?'
std::u16string AnsiToWide(const std::string& s);
std::string WideToUtf8(const std::u16string& s);
std::u16string Utf8ToWide(const std::string& s);
std::string AnsiToUtf8(const std::string& s);
std::string Utf8ToAnsi(const std::string& s);

// ASCII-only case folding, as the host compares names and paths.
std::u16string UpperAscii(std::u16string s);
bool SameTextW(const std::u16string& a, const std::u16string& b);
bool SameTextA(const std::string& a, const std::string& b);

}  // namespace host
