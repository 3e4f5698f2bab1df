/*
 * Strips hotkey markers from captions and orders strings so that numbers inside them count by
 * value. AlphaNumericCompare tries both strings as whole numbers first, then chunk by chunk when
 * both hold digits or dots, and otherwise as plain text with CompareText. Cutting off chunks
 * consumes the string, so the comparison works on copies.
 */
#include "xp_str_utils.h"

#include <charconv>

#include "vcl/sysutils.h"

namespace ctl {

namespace {

// Returns the 1-based place of the last marked character in the stripped text, or 0 without a
// marker: "Save &As" becomes "Save As" and gives 6.
template <class S>
int StripPos(S& t) {
  int pos = 0;
  size_t i = 0;
  while (i < t.size()) {
    if (t[i] != '&') {
      ++i;
      continue;
    }
    t.erase(i, 1);
    if (i < t.size() && t[i] == '&')
      ++i;  // "&&": one "&" stays and is no marker
    else
      pos = int(i) + 1;
  }
  return pos;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNumberClass(char c) { return IsDigit(c) || c == '.'; }

int Sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace

int StripHotkeyPos(std::string& Text) { return StripPos(Text); }
int StripHotkeyPosW(std::u16string& Text) { return StripPos(Text); }

std::string StripHotkey(const std::string& Caption) {
  std::string s = Caption;
  StripPos(s);
  return s;
}

std::u16string StripHotkeyW(const std::u16string& Caption) {
  std::u16string s = Caption;
  StripPos(s);
  return s;
}

bool TryStrToNumber(const std::string& Text, double& Number) {
  // An empty string counts as 0.
  std::string s = Text.empty() ? "0" : Text;
  char c = s[0];
  if (!IsNumberClass(c) && c != '+' && c != '-') return false;
  // sign, digits with at most one ".", at least one digit, then an optional exponent
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  size_t digits = 0;
  bool dot = false;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i]))
      ++digits;
    else if (s[i] == '.' && !dot)
      dot = true;
    else
      break;
  }
  if (!digits) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++exp;
    if (!exp) return false;
  }
  if (i != s.size()) return false;
  // from_chars accepts a minus but no leading plus.
  const char* first = s.data() + (s[0] == '+' ? 1 : 0);
  double v = 0;
  auto r = std::from_chars(first, s.data() + s.size(), v);
  // A value outside the range of double is refused too, and Number stays as it was.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  Number = v;
  return true;
}

int CompareFloat(double A, double B) { return A > B ? 1 : A < B ? -1 : 0; }

void RemoveBlanks(std::string& Text) { std::erase(Text, ' '); }

bool HasNumericChar(const std::string& Text) {
  for (char c : Text)
    if (IsNumberClass(c)) return true;
  return false;
}

void NextAlphaNumericChunk(std::string& Text, std::string& Chunk, bool FirstChunk) {
  Chunk.clear();
  if (Text.empty()) return;
  // A sign belongs to the number only at the very start; later it is part of a text chunk.
  if (FirstChunk && (Text[0] == '+' || Text[0] == '-')) {
    Chunk += Text[0];
    Text.erase(0, 1);
    if (Text.empty()) return;
  }
  bool number = IsNumberClass(Text[0]);
  size_t n = 0;
  while (n < Text.size() && IsNumberClass(Text[n]) == number) ++n;
  Chunk += Text.substr(0, n);
  Text.erase(0, n);
}

int AlphaNumericCompare(const std::string& A, const std::string& B) {
  if (A == B) return 0;
  double a = 0, b = 0;
  if (TryStrToNumber(A, a) && TryStrToNumber(B, b)) return CompareFloat(a, b);
  if (HasNumericChar(A) && HasNumericChar(B)) {
    std::string ta = A, tb = B, ca, cb;
    RemoveBlanks(ta);
    RemoveBlanks(tb);
    bool first = true;
    for (;;) {
      NextAlphaNumericChunk(ta, ca, first);
      NextAlphaNumericChunk(tb, cb, first);
      first = false;
      if (ca.empty() && cb.empty()) return 0;
      if (ca != cb) break;
    }
    // The first differing chunks decide. "item 9" and "item 10" share "item", then 9 and 10
    // compare as numbers and give -1; as text "10" would come first.
    if (TryStrToNumber(ca, a) && TryStrToNumber(cb, b)) return CompareFloat(a, b);
    return Sign(vcl::CompareText(ca, cb));
  }
  return Sign(vcl::CompareText(A, B));
}

}  // namespace ctl
