#include "rt_strings.h"

#include <vcl/sysutils.h>

namespace rt {

std::u16string AnsiToWide(const std::string& s) { return vcl::AnsiToWide(s); }
std::string WideToAnsi(const std::u16string& s) { return vcl::WideToAnsi(s); }
std::string ShortStr(const std::string& s) { return vcl::ShortString(s); }

}  // namespace rt
