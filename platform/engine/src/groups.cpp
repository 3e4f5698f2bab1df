/*
 * Splits DXF data, text or binary, into groups of a code and a value, and turns value text into
 * numbers on request. The GroupReader constructor picks the format from the first bytes, and
 * nextSlow then sends each read to nextBinary or nextAscii, which share the position and failure
 * flag in s_. A text group's value is a view into the input buffer, so the buffer must outlive the
 * groups. Parsing waits until a conversion such as toInt is called.
 */
#include "groups.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace eng {

static const char kBinarySentinel[] = "AutoCAD Binary DXF\r\n\x1a";  // followed by NUL: 22 bytes

// Codes outside the listed ranges, negative ones included, fall through to String. 1004 needs its
// own test because its neighbours 1000 to 1009 are strings.
ValueType groupValueType(int c) {
  if (c >= 310 && c <= 319) return ValueType::Binary;
  if (c == 1004) return ValueType::Binary;
  if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) ||
      (c >= 460 && c <= 469) || (c >= 1010 && c <= 1059))
    return ValueType::Double;
  if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 289) ||
      (c >= 370 && c <= 389) || (c >= 400 && c <= 409) || (c >= 1060 && c <= 1070))
    return ValueType::Int16;
  if ((c >= 90 && c <= 99) || (c >= 420 && c <= 459) || c == 1071) return ValueType::Int32;
  if (c >= 160 && c <= 169) return ValueType::Int64;
  if (c >= 290 && c <= 299) return ValueType::Bool;
  return ValueType::String;
}

namespace {
struct TypeTable {
  uint8_t t[kTypedCodes];
  TypeTable() {
    for (int c = 0; c < kTypedCodes; ++c) t[c] = static_cast<uint8_t>(groupValueType(c));
  }
};
// Filled during static initialization, so static initializers in other source files must not rely
// on its contents.
const TypeTable kTypes;
}  // namespace

const uint8_t* const kGroupValueTypes = kTypes.t;


static std::string_view trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// Plain whole numbers ("-12", "7") of at most 18 digits.
static bool fastInt(std::string_view s, int64_t& out) {
  const char* p = s.data();
  const char* const e = p + s.size();
  const bool neg = p < e && *p == '-';
  p += neg;
  // Eighteen digits stay below 2^63, so the loop needs no overflow check. A lone "-" fails here
  // too.
  if (p == e || e - p > 18) return false;
  int64_t v = 0;
  for (; p < e; ++p) {
    // Characters below '0' wrap to large unsigned values, so one comparison rejects both sides of
    // the digit range.
    const unsigned digit = static_cast<unsigned char>(*p) - '0';
    if (digit > 9) return false;
    v = v * 10 + digit;
  }
  out = neg ? -v : v;
  return true;
}

bool parseDouble(std::string_view s, double& out) {
  s = trim(s);
  if (fastDecimal(s, out)) return true;
  // from_chars does not accept a leading plus sign.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // "1,5" stops at the comma with 1, so it is parsed again as "1.5". Other trailing text is
  // ignored here, but the retry must consume everything, so "1,2,3" fails. out may have been
  // written even when the result is false.
  if (r.ec != std::errc() || (r.ptr < s.data() + s.size() && *r.ptr == ',')) {
    // some writers use a decimal comma
    char tmp[64];
    if (s.size() >= sizeof tmp) return false;
    for (size_t i = 0; i < s.size(); ++i) tmp[i] = s[i] == ',' ? '.' : s[i];
    r = std::from_chars(tmp, tmp + s.size(), out);
    if (r.ec != std::errc() || r.ptr != tmp + s.size()) return false;
  }
  if (!std::isfinite(out)) return false;
  return true;
}

bool parseInt(std::string_view s, int64_t& out) {
  if (fastInt(s, out)) return true;
  s = trim(s);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return true;
  double d;
  // Text such as "1e3" ends up here and gives 1000; fractions are cut toward zero. The bound lies
  // just under 2^63, which keeps the cast defined.
  if (parseDouble(s, d) && std::fabs(d) < 9.2e18) {
    out = static_cast<int64_t>(d);
    return true;
  }
  return false;
}

std::string_view Group::trimSlow() const { return trim(text); }

double Group::toDoubleSlow(bool* ok) const {
  if (binary && numeric) {
    if (ok) *ok = true;
    return std::isfinite(num) ? num : 0.0;
  }
  double d = 0;
  bool good = parseDouble(text, d);
  if (ok) *ok = good;
  return good ? d : 0.0;
}

int64_t Group::toInt(bool* ok) const {
  if (binary && numeric) {
    if (ok) *ok = true;
    return inum;
  }
  int64_t v = 0;
  bool good = parseInt(text, v);
  if (ok) *ok = good;
  return good ? v : 0;
}

uint64_t Group::toHandle() const {
  std::string_view s = trimmed();
  // Sixteen hexadecimal digits fill 64 bits exactly. The result 0 covers empty, overlong and
  // non-hexadecimal text as well as a real zero.
  if (s.empty() || s.size() > 16) return 0;
  // the hexadecimal digits it starts with, as from_chars reads them
  uint64_t v = 0;
  for (char c : s) {
    unsigned x = static_cast<unsigned char>(c) - '0';
    if (x > 9) {
      // Setting bit 0x20 folds upper case to lower, so 'F' and 'f' both give 5 here and 15 after
      // the addition.
      x = (static_cast<unsigned char>(c) | 0x20) - 'a';
      if (x > 5) break;
      x += 10;
    }
    v = v << 4 | x;
  }
  return v;
}

GroupReader::GroupReader(const char* data, size_t size) {
  s_.data = data;
  s_.size = size;
  if (size >= 22 && std::memcmp(data, kBinarySentinel, 21) == 0 && data[21] == 0) {
    s_.binary = true;
    s_.pos = 22;
    // one-byte group codes: the first group's code 0 is one byte, followed by "SECTION"
    s_.shortCodes = size > 23 && data[22] == 0 && data[23] == 'S';
  } else {
    // skip a byte-order mark
    if (size >= 3 && (uint8_t)data[0] == 0xEF && (uint8_t)data[1] == 0xBB && (uint8_t)data[2] == 0xBF)
      s_.pos = 3;
  }
}

// The view excludes the newline and one carriage return before it. A last line without a newline
// still counts.
bool GroupReader::line(std::string_view& out) {
  if (s_.pos >= s_.size) return false;
  const char* start = s_.data + s_.pos;
  const void* nl = std::memchr(start, '\n', s_.size - s_.pos);
  size_t len;
  if (nl) {
    len = static_cast<const char*>(nl) - start;
    s_.pos += len + 1;
  } else {
    len = s_.size - s_.pos;
    s_.pos = s_.size;
  }
  if (len && start[len - 1] == '\r') --len;
  out = {start, len};
  return true;
}

void GroupReader::drop() {
  // a window stays behind the reader (a group put back, a caller's view of the last value)
  constexpr size_t kStep = 1 << 20, kKeep = 256 << 10;
  // With dropped_ at 0, nothing is released until the position reaches 1.25 MiB. This test also
  // keeps the subtraction of kKeep below from wrapping.
  if (s_.pos < dropped_ + kStep + kKeep) {
    s_.dropAt = dropped_ + kStep + kKeep;
    return;
  }
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t base = reinterpret_cast<uintptr_t>(s_.data);
  // The start rounds up and the end rounds down, so only whole pages inside the range are
  // released. On Linux, anonymous private memory would read back as zeros afterwards, so the data
  // should be a file mapping.
  const uintptr_t from = (base + dropped_ + page - 1) / page * page;
  const uintptr_t to = (base + s_.pos - kKeep) / page * page;
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  dropped_ = s_.pos - kKeep;
  s_.dropAt = dropped_ + kStep + kKeep;
}

bool GroupReader::nextSlow(Group& g) {
  // A failure is sticky: once failed is set, no further group is read.
  bool ok = !s_.failed && (s_.binary ? nextBinary(s_, g) : nextAscii(g));
  s_.lastOk = ok;
  if (!ok) {
    // past the end: a group that no loop takes for a real one
    g = Group();
    g.code = kEndCode;
  }
  return ok;
}

bool GroupReader::nextAscii(Group& g) {
  std::string_view c;
  // blank lines before a group code are tolerated
  do {
    if (!line(c)) return false;
    c = trim(c);
  } while (c.empty() && s_.pos < s_.size);
  // Only blank lines were left, which is a normal end, so failed stays unset.
  if (c.empty()) return false;
  int code = 0;
  auto r = std::from_chars(c.data(), c.data() + c.size(), code);
  // The whole line must be a number in range; "10x" stops the reader for good.
  if (r.ec != std::errc() || r.ptr != c.data() + c.size() || code < -5 || code > 1071) {
    s_.failed = true;
    return false;
  }
  std::string_view v;
  // A code without a value line means truncated input, unlike the normal end above.
  if (!line(v)) {
    s_.failed = true;
    return false;
  }
  g.code = code;
  // Kept untrimmed, so leading spaces in strings survive; the numeric conversions trim for
  // themselves.
  g.text = v;
  g.limit = s_.data + s_.size;
  g.binary = false;
  g.numeric = false;
  return true;
}

}  // namespace eng
