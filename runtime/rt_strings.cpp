/*
 * Converts text between the code page, UTF-8 file names and wide text, and compares wide text by
 * ASCII case folding.
 */
#include "rt_strings.h"

#include <vcl/sysutils.h>
#include <win/winnls.h>

namespace rt {

std::u16string AnsiToWide(const std::string& s) { return vcl::AnsiToWide(s); }
std::string WideToAnsi(const std::u16string& s) { return vcl::WideToAnsi(s); }
std::u16string PathToWide(const std::string& path) { return win::WideFromUtf8(path); }
std::string WideToPath(const std::u16string& path) { return win::Utf8FromWide(path); }
std::string PathToAnsi(const std::string& path) { return WideToAnsi(PathToWide(path)); }
std::string ShortStr(const std::string& s) { return vcl::ShortString(s); }

std::u16string WideUpperCase(const std::u16string& s) {
  std::u16string out = s;
  // Other letters stay as they are, so é and É remain different.
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return out;
}

bool WideSameText(const std::u16string& a, const std::u16string& b) {
  // Folding keeps the length, so unequal sizes settle the answer without building copies.
  return a.size() == b.size() && WideUpperCase(a) == WideUpperCase(b);
}

}  // namespace rt
