// Numbers as text: Format, integer and real conversions in the class library's forms.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <locale.h>

#include "vcl/sysutils.h"
#include "win_link.h"

namespace vcl {

// These six settings are shared by the formatters and parsers below and are read at the moment of
// each call, so an assignment changes the next conversion. The values given here last only until
// formatSettingsLoader replaces them with the user's locale during static initialisation.
char DecimalSeparator = '.';
char ThousandSeparator = ',';
std::string CurrencyString = "$";
uint8_t CurrencyFormat = 0;
uint8_t NegCurrFormat = 0;
uint8_t CurrencyDecimals = 2;

namespace {

// The fallback is returned only when the query fails. A locale entry that exists but is empty
// comes back as an empty string, which GetFormatSettings has to handle itself.
std::string LocaleText(win::DWORD type, const char* fallback) {
  char buf[64] = {};
  int n = win::GetLocaleInfoA(win::LOCALE_USER_DEFAULT, type, buf, sizeof buf);
  if (n <= 0) return fallback;
  buf[sizeof buf - 1] = 0;
  return buf;
}

// Objects in one source file are initialised in the order of their definitions, so this loader has
// to stay below CurrencyString; otherwise it would assign to a string that is not yet constructed.
struct FormatSettingsLoader {
  FormatSettingsLoader() { GetFormatSettings(); }
} formatSettingsLoader;

// Decimal digits of a real number: value = 0.d1d2d3... * 10^Exponent.
struct FloatRec {
  bool Negative = false;
  bool Special = false;  // NaN or infinity; Digits holds the text
  // Counts the digits before the decimal point when positive: 123.45 is Digits "12345" with
  // Exponent 3, and 0.005 is Digits "5" with Exponent -2.
  int Exponent = 0;
  std::string Digits;  // no trailing zeros; empty for zero
};

void StripZeros(std::string& d) {
  while (!d.empty() && d.back() == '0') d.pop_back();
}

// The value's first 18 significant digits, correctly rounded, as the class library's
// conversion of an extended value gives them.
FloatRec Decimal18(double v) {
  // The digits leave here with their trailing zeros still in place, 18 in all; RoundAt strips
  // them.
  FloatRec r;
  if (std::isnan(v)) {
    r.Special = true;
    r.Digits = "NAN";
    return r;
  }
  if (std::isinf(v)) {
    r.Special = true;
    r.Negative = v < 0;
    r.Digits = "INF";
    return r;
  }
  // Zero is the default record: no digits, Exponent 0 and not negative, so negative zero loses its
  // sign here.
  if (v == 0) return r;
  char buf[64];
  // One digit before the point and 17 after it make 18. The sign is kept out of the text and
  // recorded separately.
  std::snprintf(buf, sizeof buf, "%.17e", std::fabs(v));
  const char* e = std::strchr(buf, 'e');
  // Copying only digits skips the point, whatever character the C locale uses for it.
  for (const char* p = buf; p < e; ++p)
    if (*p >= '0' && *p <= '9') r.Digits += *p;
  // The printed form is d.ddd but the record means 0.dddd, hence the extra one: 1.5 prints with
  // exponent 0 and is stored with Exponent 1.
  r.Exponent = std::atoi(e + 1) + 1;
  r.Negative = v < 0;
  return r;
}

// Keeps the first n digits, rounding half away from zero on the next one.
void RoundAt(FloatRec& r, int n) {
  if (r.Special) return;
  if (n < static_cast<int>(r.Digits.size())) {
    // With n at 0 the first digit alone decides: 0.006 to two places becomes 0.01. With n below 0
    // the value is too small to round up, so it becomes zero without a look at the digits.
    bool up = n >= 0 && r.Digits[static_cast<size_t>(n)] >= '5';
    r.Digits.resize(static_cast<size_t>(n < 0 ? 0 : n));
    if (up) {
      // The carry runs left through nines. Digits "9996" with Exponent 1 and n = 3 become "999",
      // then "000"; a 1 is put in front and Exponent rises to 2, which reads as 10.
      int i = n - 1;
      while (i >= 0 && r.Digits[static_cast<size_t>(i)] == '9') r.Digits[static_cast<size_t>(i--)] = '0';
      if (i >= 0) {
        ++r.Digits[static_cast<size_t>(i)];
      } else {
        r.Digits.insert(r.Digits.begin(), '1');
        ++r.Exponent;
      }
    }
  }
  StripZeros(r.Digits);
  // Brings a value that rounded away to the same form as a true zero. Dropping the sign makes
  // -0.001 at two places print as 0.00 and not as -0.00.
  if (r.Digits.empty()) {
    r.Exponent = 0;
    r.Negative = false;
  }
}

// Rounds to `precision` significant digits.
FloatRec DecimalSig(double v, int precision) {
  // Decimal18 supplies 18 digits, so a larger request could add only zeros; below 1 there would be
  // no digit left to show.
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  FloatRec r = Decimal18(v);
  RoundAt(r, precision);
  return r;
}

// Rounds to `decimals` places after the point, keeping at most `precision` significant digits.
FloatRec DecimalFixed(double v, int precision, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  FloatRec r = Decimal18(v);
  if (r.Special || r.Digits.empty()) return r;
  // Exponent is the number of integer digits, so the sum is the number of digits to keep: 123.456
  // at two places keeps 3 + 2 = 5 digits and gives 123.46.
  RoundAt(r, std::min(r.Exponent + decimals, precision));
  return r;
}

// Reading outside the stored digits yields '0'. The callers rely on this both for the zeros that
// follow the point in a small fraction and for the trailing zeros that RoundAt stripped.
char DigitAt(const FloatRec& r, int i) {
  return i >= 0 && static_cast<size_t>(i) < r.Digits.size() ? r.Digits[static_cast<size_t>(i)] : '0';
}

std::string IntegerPart(const FloatRec& r, bool thousands) {
  std::string s;
  if (r.Exponent <= 0) return "0";
  for (int i = 0; i < r.Exponent; ++i) {
    // A separator precedes a digit when the count of digits still to come is a multiple of three;
    // with seven digits that is at i = 1 and i = 4, as in 1,234,567. A zero character as separator
    // turns grouping off.
    if (thousands && i > 0 && (r.Exponent - i) % 3 == 0 && ThousandSeparator) s += ThousandSeparator;
    s += DigitAt(r, i);
  }
  return s;
}

std::string FractionPart(const FloatRec& r, int decimals) {
  std::string s;
  // The first decimal place is the digit at index Exponent. For 0.05, Digits is "5" and Exponent
  // is -1, so indexes -1 and 0 are read and give "05".
  for (int i = 0; i < decimals; ++i) s += DigitAt(r, r.Exponent + i);
  return s;
}

std::string ExponentText(int exp, bool plus, int minDigits) {
  std::string s;
  s += exp < 0 ? "-" : (plus ? "+" : "");
  std::string d = std::to_string(exp < 0 ? -exp : exp);
  // Limits only the zero padding; an exponent that is longer by itself is kept whole.
  if (minDigits > 4) minDigits = 4;
  while (static_cast<int>(d.size()) < minDigits) d.insert(d.begin(), '0');
  return s + d;
}

// Prints exactly `precision` digits, so stripped zeros come back: 1500 with precision 4 and three
// exponent digits gives 1.500E+003.
std::string FormatExponentRec(const FloatRec& r, int precision, int digits) {
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  std::string s = r.Negative ? "-" : "";
  s += DigitAt(r, 0);
  if (precision > 1) {
    s += DecimalSeparator;
    for (int i = 1; i < precision; ++i) s += DigitAt(r, i);
  }
  s += 'E';
  // The scientific exponent is one less than the record's. Zero is set apart because its Exponent
  // of 0 would otherwise print as E-1.
  s += ExponentText(r.Digits.empty() ? 0 : r.Exponent - 1, true, digits);
  return s;
}

// The number comes in without a sign; for negative amounts the chosen pattern alone places the
// minus or the parentheses. With "$" and 1.25, pattern 8 gives "-1.25 $", while 0 and values above
// 15 give "($1.25)".
std::string ApplyCurrency(const std::string& number, bool negative) {
  const std::string& c = CurrencyString;
  if (!negative) {
    switch (CurrencyFormat) {
      case 1: return number + c;
      case 2: return c + " " + number;
      case 3: return number + " " + c;
      default: return c + number;
    }
  }
  switch (NegCurrFormat) {
    case 1: return "-" + c + number;
    case 2: return c + "-" + number;
    case 3: return c + number + "-";
    case 4: return "(" + number + c + ")";
    case 5: return "-" + number + c;
    case 6: return number + "-" + c;
    case 7: return number + c + "-";
    case 8: return "-" + number + " " + c;
    case 9: return "-" + c + " " + number;
    case 10: return number + " " + c + "-";
    case 11: return c + " " + number + "-";
    case 12: return c + " -" + number;
    case 13: return number + "- " + c;
    case 14: return "(" + c + " " + number + ")";
    case 15: return "(" + number + " " + c + ")";
    default: return "(" + c + number + ")";
  }
}

// The noreturn mark lets intArg and the switch defaults in Format end with this call and return no
// value.
[[noreturn]] void FormatError(const std::string& fmt) {
  throw EConvertError("Format '" + fmt + "' invalid or incompatible with argument");
}

// Leading spaces are skipped, but a trailing space is an invalid character and fails the parse.
// `out` is written only on success.
bool ParseInt64(const std::string& s, int64_t& out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  // The sign stands before the hexadecimal mark, so "-$10" is -16.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  bool hex = false;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Rejects text with no digits after the sign or prefix, such as "", "-" and "$".
  if (i >= s.size()) return false;
  uint64_t v = 0;
  // The magnitude of the lowest 64-bit value is one more than that of the highest, so the limit
  // depends on the sign and "-9223372036854775808" is accepted.
  const uint64_t limit = neg ? (uint64_t(1) << 63) : (uint64_t(1) << 63) - 1;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    uint64_t base = hex ? 16 : 10;
    if (hex) {
      // The top four bits must be clear before the next digit is shifted in, or they would be
      // lost.
      if (v > (UINT64_MAX >> 4)) return false;
      v = v * 16 + static_cast<uint64_t>(d);
    } else {
      // Tests before multiplying, since v * 10 + d stays within the limit exactly when v is at
      // most (limit - d) / 10; testing afterwards could miss a wrapped value.
      if (v > (limit - static_cast<uint64_t>(d)) / base) return false;
      v = v * base + static_cast<uint64_t>(d);
    }
  }
  // Hexadecimal text may use all 64 bits (as Delphi's Val does).
  if (!hex && v > limit) return false;
  // Negating in unsigned arithmetic also works for 2^63, which has no positive signed form.
  // Hexadecimal text with all 64 bits set comes out as -1.
  out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

}  // namespace

// Replaces all six settings together, including values the program assigned itself.
void GetFormatSettings() {
  std::string d = LocaleText(win::LOCALE_SDECIMAL, ".");
  DecimalSeparator = d.empty() ? '.' : d[0];
  std::string t = LocaleText(win::LOCALE_STHOUSAND, ",");
  // An empty thousand separator is meaningful: it becomes the zero character, which switches
  // grouping off. An empty decimal separator falls back to a point because numbers cannot be
  // written without one.
  ThousandSeparator = t.empty() ? '\0' : t[0];
  CurrencyString = LocaleText(win::LOCALE_SCURRENCY, "$");
  CurrencyFormat = static_cast<uint8_t>(std::atoi(LocaleText(win::LOCALE_ICURRENCY, "0").c_str()));
  NegCurrFormat = static_cast<uint8_t>(std::atoi(LocaleText(win::LOCALE_INEGCURR, "0").c_str()));
  CurrencyDecimals = static_cast<uint8_t>(std::atoi(LocaleText(win::LOCALE_ICURRDIGITS, "2").c_str()));
}

// The meaning of `digits` depends on the format: for general and exponent it is the least number
// of exponent digits, for the others the number of places after the point. `precision` is the
// limit on significant digits in both groups.
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  if (digits < 0) digits = 0;
  if (format == ffGeneral || format == ffExponent) {
    FloatRec r = DecimalSig(value, precision);
    if (r.Special) return (r.Negative ? "-" : "") + r.Digits;
    if (format == ffExponent) return FormatExponentRec(DecimalSig(value, precision), precision, digits);
    // Has to come before the exponent form below, which reads the first digit and would find none
    // for zero.
    if (r.Digits.empty()) return "0";
    int p = precision < 1 ? 1 : precision > 18 ? 18 : precision;
    std::string s = r.Negative ? "-" : "";
    // Very large and very small values switch to an exponent. 0.0001 has Exponent -3 and is
    // written out; 0.00001 has Exponent -4 and becomes 1E-5.
    if (r.Exponent > p || r.Exponent < -3) {
      s += r.Digits[0];
      if (r.Digits.size() > 1) s += DecimalSeparator + r.Digits.substr(1);
      s += 'E';
      s += ExponentText(r.Exponent - 1, false, digits);
      return s;
    }
    if (r.Exponent <= 0) {
      s += '0';
      s += DecimalSeparator;
      s += std::string(static_cast<size_t>(-r.Exponent), '0') + r.Digits;
      return s;
    }
    s += IntegerPart(r, false);
    // Trailing zeros are already gone, so a whole number has no digits past Exponent and gets no
    // separator.
    if (r.Digits.size() > static_cast<size_t>(r.Exponent)) s += DecimalSeparator + r.Digits.substr(r.Exponent);
    return s;
  }
  // Fixed, number and currency formats: `digits` places after the point.
  int p = precision < 1 ? 1 : precision > 18 ? 18 : precision;
  FloatRec r = DecimalFixed(value, p, digits);
  if (r.Special) return (r.Negative ? "-" : "") + r.Digits;
  // More integer digits than the precision allows could be filled only with invented zeros, so
  // such a value is shown with an exponent even in a fixed format.
  if (r.Exponent > p) return FormatExponentRec(DecimalSig(value, p), p, 0);
  if (digits > 18) digits = 18;
  std::string n = IntegerPart(r, format != ffFixed);
  if (digits > 0) n += DecimalSeparator + FractionPart(r, digits);
  // The sign comes from the rounded record, so a negative amount that rounds to zero uses the
  // positive pattern.
  if (format == ffCurrency) return ApplyCurrency(n, r.Negative);
  return (r.Negative ? "-" : "") + n;
}

// Fifteen significant digits hide binary rounding noise: the sum of 0.1 and 0.2 prints as 0.3.
std::string FloatToStr(double value) { return FloatToStrF(value, ffGeneral, 15, 0); }

std::string FormatFloat(const std::string& format, double value) {
  // Sections: positive;negative;zero (quotes protect ';').
  std::string sections[3];
  // Index of the section being filled; after the loop it is raised to the number of sections. Only
  // the first two unquoted semicolons split, and the quotes stay in the text because the later
  // passes need them.
  int count = 0;
  {
    char quote = 0;
    for (char c : format) {
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == ';' && count < 2) {
        ++count;
        continue;
      }
      sections[count] += c;
    }
    ++count;
  }
  if (format.empty()) return FloatToStrF(value, ffGeneral, 15, 0);
  std::string section = sections[0];
  // This function writes the minus itself unless a negative section is used, whose own text then
  // has to show the sign: "0.00;(0.00)" turns -1.5 into (1.50).
  bool addMinus = value < 0;
  if (std::isfinite(value)) {
    if (value == 0 && count >= 3 && !sections[2].empty()) {
      section = sections[2];
    } else if (value < 0 && count >= 2 && !sections[1].empty()) {
      section = sections[1];
      addMinus = false;
    }
  } else {
    return FloatToStrF(value, ffGeneral, 15, 0);
  }

  // Scan the picture.
  int intZeros = 0, intPlaceholders = 0, fracZeros = 0, fracPlaceholders = 0, firstZeroPos = -1;
  bool point = false, thousands = false, scientific = false, expPlus = false;
  int expDigits = 0;
  // These bound the part of the section that the finished number replaces. Both stay -1 when the
  // section holds no digit placeholder and no point.
  int firstPlaceholder = -1, lastPlaceholder = -1;
  {
    char quote = 0;
    for (size_t i = 0; i < section.size(); ++i) {
      char c = section[i];
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '"' || c == '\'') {
        quote = c;
        continue;
      }
      if (scientific) continue;
      if (c == '0' || c == '#') {
        if (firstPlaceholder < 0) firstPlaceholder = static_cast<int>(i);
        lastPlaceholder = static_cast<int>(i);
        if (point) {
          ++fracPlaceholders;
          // Remembers the position of the last '0' after the point, which is the least number of
          // decimals: "0.0#" shows 2 as 2.0 and 1.25 as 1.25.
          if (c == '0') fracZeros = fracPlaceholders;
        } else {
          ++intPlaceholders;
          if (c == '0' && firstZeroPos < 0) firstZeroPos = intPlaceholders;
        }
      } else if (c == '.') {
        if (firstPlaceholder < 0) firstPlaceholder = static_cast<int>(i);
        lastPlaceholder = static_cast<int>(i);
        point = true;
      } else if (c == ',') {
        thousands = true;
      } else if ((c == 'E' || c == 'e') && i + 1 < section.size() && (section[i + 1] == '+' || section[i + 1] == '-')) {
        expPlus = section[i + 1] == '+';
        size_t k = i + 2;
        while (k < section.size() && section[k] == '0') ++k, ++expDigits;
        scientific = true;
        lastPlaceholder = static_cast<int>(k) - 1;
        // Resumes the scan after the exponent's zeros, so they are not counted as digit
        // placeholders.
        i = k - 1;
      }
    }
    // Every place from the leftmost '0' to the point must be filled: "#,##0" has four places with
    // the first zero at the fourth, so one digit is the minimum.
    if (firstZeroPos > 0) intZeros = intPlaceholders - firstZeroPos + 1;
  }
  if (firstPlaceholder < 0) {
    // No digits in the picture: the literal text only.
    std::string out;
    char quote = 0;
    for (char c : section) {
      if (quote) {
        if (c == quote)
          quote = 0;
        else
          out += c;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else {
        out += c;
      }
    }
    return out;
  }

  std::string number;
  double a = std::fabs(value);
  if (scientific) {
    // The integer places fix how many digits precede the point, and the exponent makes up the
    // difference: 12345 with "00.0E+00" keeps the digits 123, takes 5 - 2 = 3 as exponent and
    // gives 12.3E+03.
    int intDigits = intPlaceholders > 0 ? intPlaceholders : 1;
    int sig = intDigits + fracPlaceholders;
    FloatRec r = DecimalSig(a, sig > 18 ? 18 : sig);
    int exp = r.Digits.empty() ? 0 : r.Exponent - intDigits;
    FloatRec shifted = r;
    shifted.Exponent = r.Digits.empty() ? 0 : intDigits;
    std::string ip = r.Digits.empty() ? std::string(static_cast<size_t>(intDigits), '0') : IntegerPart(shifted, false);
    std::string fp = FractionPart(shifted, fracPlaceholders);
    while (static_cast<int>(fp.size()) > fracZeros && !fp.empty() && fp.back() == '0') fp.pop_back();
    number = ip;
    if (!fp.empty()) number += DecimalSeparator + fp;
    number += 'E';
    std::string e = std::to_string(exp < 0 ? -exp : exp);
    while (static_cast<int>(e.size()) < expDigits) e.insert(e.begin(), '0');
    number += (exp < 0 ? "-" : expPlus ? "+" : "") + e;
    if (r.Digits.empty()) addMinus = false;
  } else {
    FloatRec r = DecimalFixed(a, 18, fracPlaceholders);
    if (r.Exponent > 18) {
      number = FloatToStrF(a, ffGeneral, 15, 0);
    } else {
      std::string ip;
      // Left empty for values below one, so "#.##" shows 0.5 as .5; a '0' in the picture puts the
      // zero back through the padding that follows.
      if (r.Exponent > 0) ip = IntegerPart(r, false);
      while (static_cast<int>(ip.size()) < intZeros) ip.insert(ip.begin(), '0');
      // Grouping comes after padding so that added zeros are grouped too: 12 with "0,000" gives
      // 0,012.
      if (thousands && ThousandSeparator) {
        std::string g;
        for (size_t i = 0; i < ip.size(); ++i) {
          if (i > 0 && (ip.size() - i) % 3 == 0) g += ThousandSeparator;
          g += ip[i];
        }
        ip = g;
      }
      std::string fp = FractionPart(r, fracPlaceholders);
      while (static_cast<int>(fp.size()) > fracZeros && !fp.empty() && fp.back() == '0') fp.pop_back();
      number = ip;
      if (!fp.empty()) number += DecimalSeparator + fp;
      // A value that rounds to nothing at this many places loses its minus.
      if (r.Digits.empty()) addMinus = false;
    }
  }

  // Literal text before and after the number stays in place.
  std::string out;
  char quote = 0;
  bool placed = false;
  for (size_t i = 0; i < section.size(); ++i) {
    char c = section[i];
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        out += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    int pos = static_cast<int>(i);
    if (pos >= firstPlaceholder && pos <= lastPlaceholder) {
      // The whole number goes in at the first placeholder and the rest of the range is skipped.
      // The minus stands directly before it, after any leading text, so -5 with "$0.00" gives
      // $-5.00.
      if (!placed) {
        if (addMinus) out += '-';
        out += number;
        placed = true;
      }
      continue;
    }
    if (c == ',') continue;
    out += c;
  }
  return out;
}

// The text is checked by hand and rebuilt with a point, so strtod_l never meets the names,
// hexadecimal forms or partial numbers it would accept. `value` is untouched on failure.
bool TextToFloat(const std::string& s, double& value, char decimalSeparator) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  std::string t;
  size_t i = b;
  if (i < e && (s[i] == '+' || s[i] == '-')) t += s[i++];
  int mantissaDigits = 0;
  while (i < e && s[i] >= '0' && s[i] <= '9') t += s[i++], ++mantissaDigits;
  if (i < e && s[i] == decimalSeparator) {
    t += '.';
    ++i;
    while (i < e && s[i] >= '0' && s[i] <= '9') t += s[i++], ++mantissaDigits;
  }
  // Digits on either side of the separator are enough, so ".5" and "5." pass while "." and an
  // empty text fail.
  if (mantissaDigits == 0) return false;
  if (i < e && (s[i] == 'e' || s[i] == 'E')) {
    t += 'e';
    ++i;
    if (i < e && (s[i] == '+' || s[i] == '-')) t += s[i++];
    int expDigits = 0;
    while (i < e && s[i] >= '0' && s[i] <= '9') t += s[i++], ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != e) return false;
  // A private C numeric locale keeps the point as the separator for strtod_l, whatever locale the
  // process has set.
  static locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  errno = 0;
  double v = strtod_l(t.c_str(), nullptr, c);
  // ERANGE is also raised for results too close to zero; those are accepted, and only overflow to
  // infinity is refused.
  if (errno == ERANGE && std::isinf(v)) return false;
  value = v;
  return true;
}

bool TryStrToFloat(const std::string& s, double& value) { return TextToFloat(s, value, DecimalSeparator); }

double StrToFloat(const std::string& s) {
  double v;
  if (!TryStrToFloat(s, v)) throw EConvertError("'" + s + "' is not a valid floating point value");
  return v;
}

double StrToFloatDef(const std::string& s, double def) {
  double v;
  return TryStrToFloat(s, v) ? v : def;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }
std::string UIntToStr(uint64_t value) { return std::to_string(value); }

// Going through the unsigned 32-bit type stops sign extension: -1 becomes FFFFFFFF and not sixteen
// F digits.
std::string IntToHex(int32_t value, int digits) { return IntToHex(static_cast<uint64_t>(static_cast<uint32_t>(value)), digits); }
std::string IntToHex(uint32_t value, int digits) { return IntToHex(static_cast<uint64_t>(value), digits); }
std::string IntToHex(int64_t value, int digits) { return IntToHex(static_cast<uint64_t>(value), digits); }

std::string IntToHex(uint64_t value, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(value));
  std::string s = buf;
  while (static_cast<int>(s.size()) < digits) s.insert(s.begin(), '0');
  return s;
}

bool TryStrToInt64(const std::string& s, int64_t& value) { return ParseInt64(s, value); }

bool TryStrToInt(const std::string& s, int& value) {
  int64_t v;
  if (!ParseInt64(s, v)) return false;
  // Hexadecimal text may name the bit pattern of a negative value ("$FFFFFFFF").
  std::string t = Trim(s);
  // The text has already parsed as a number, so one of these characters can only be its
  // hexadecimal prefix.
  bool hex = t.find_first_of("$xX") != std::string::npos;
  // "$FFFFFFFF" parses as 4294967295 and becomes -1 here. Decimal text of that size goes on to the
  // range check and fails.
  if (hex && v >= 0 && v <= 0xFFFFFFFFLL) {
    value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
  }
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

int StrToInt(const std::string& s) {
  int v;
  if (!TryStrToInt(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
  return v;
}

int StrToIntDef(const std::string& s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64(const std::string& s) {
  int64_t v;
  if (!ParseInt64(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
  return v;
}

int64_t StrToInt64Def(const std::string& s, int64_t def) {
  int64_t v;
  return ParseInt64(s, v) ? v : def;
}

bool TryStrToBool(const std::string& s, bool& value) {
  if (SameText(s, "True")) {
    value = true;
    return true;
  }
  if (SameText(s, "False")) {
    value = false;
    return true;
  }
  double d;
  // Numeric text counts as true when it is not zero, so the "-1" and "0" from BoolToStr read back
  // correctly.
  if (TryStrToFloat(s, d)) {
    value = d != 0;
    return true;
  }
  return false;
}

bool StrToBool(const std::string& s) {
  bool b;
  if (!TryStrToBool(s, b)) throw EConvertError("'" + s + "' is not a valid boolean value");
  return b;
}

std::string BoolToStr(bool b, bool useBoolStrs) {
  if (useBoolStrs) return b ? "True" : "False";
  return b ? "-1" : "0";
}

// ---- Format ----

std::string Format(const std::string& fmt, std::initializer_list<TVarRec> args) {
  return Format(fmt, args.begin(), args.size());
}

std::string Format(const std::string& fmt, const TVarRec* args, size_t count) {
  std::string out;
  size_t argIndex = 0;
  size_t i = 0;
  // Arguments are taken in order through one shared index, which an explicit index in the format
  // can move. Running past the last one is an error.
  auto next = [&]() -> const TVarRec& {
    if (argIndex >= count) FormatError(fmt);
    return args[argIndex++];
  };
  auto intArg = [&](const TVarRec& a) -> int64_t {
    if (a.VType == TVarRec::vtInteger) return a.VInteger;
    if (a.VType == TVarRec::vtInt64) return a.VInt64;
    FormatError(fmt);
  };
  // Reads digits or takes the value of '*' from the next argument, and returns whether either was
  // found. `target` keeps its value otherwise, which is how -1 comes to mean "not given".
  auto number = [&](int& target) {
    if (i < fmt.size() && fmt[i] == '*') {
      target = static_cast<int>(intArg(next()));
      ++i;
      return true;
    }
    bool any = false;
    int v = 0;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
      v = v * 10 + (fmt[i] - '0');
      // Checked after each digit, so the int cannot overflow however long the run is.
      if (v > 100000) FormatError(fmt);
      ++i;
      any = true;
    }
    if (any) target = v;
    return any;
  };
  while (i < fmt.size()) {
    char c = fmt[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i >= fmt.size()) FormatError(fmt);
    if (fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    bool left = false;
    int width = -1, prec = -1;
    // [index:] — a number or '*' followed by ':'.
    {
      // A number not followed by ':' is the width, so both positions are put back and it is read
      // again; the argument index is included because '*' may have used one up. After "%1:s" the
      // next plain specifier takes argument 2.
      size_t save = i;
      size_t saveArg = argIndex;
      int n = -1;
      if (number(n) && i < fmt.size() && fmt[i] == ':') {
        if (n < 0) FormatError(fmt);
        argIndex = static_cast<size_t>(n);
        ++i;
      } else {
        i = save;
        argIndex = saveArg;
      }
    }
    if (i < fmt.size() && fmt[i] == '-') {
      left = true;
      ++i;
    }
    if (number(width) && width < 0) {
      // A negative width from '*' left-justifies.
      left = true;
      width = -width;
    }
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      // A point without digits means a precision of zero, not the default.
      prec = 0;
      number(prec);
    }
    if (i >= fmt.size()) FormatError(fmt);
    // Setting this bit turns an upper-case letter into lower case, so %D and %d are the same.
    char type = static_cast<char>(fmt[i++] | 0x20);
    const TVarRec& a = next();
    std::string s;
    switch (type) {
      case 'd':
      case 'u': {
        int64_t v = intArg(a);
        bool neg;
        uint64_t mag;
        if (type == 'u' && v < 0) {
          neg = false;
          // A negative value is shown as its unsigned bit pattern at the argument's own width: -1
          // gives 4294967295 from a 32-bit argument.
          mag = a.VType == TVarRec::vtInteger ? static_cast<uint32_t>(v) : static_cast<uint64_t>(v);
        } else if (a.VUnsigned) {
          neg = false;
          mag = static_cast<uint64_t>(v);
        } else {
          neg = v < 0;
          mag = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        }
        std::string d = std::to_string(mag);
        while (prec > 0 && static_cast<int>(d.size()) < prec) d.insert(d.begin(), '0');
        // The sign is added after the zero padding and does not count towards the precision: -42
        // with "%.5d" gives -00042.
        s = (neg ? "-" : "") + d;
        break;
      }
      case 'x': {
        int64_t v = intArg(a);
        uint64_t bits = a.VType == TVarRec::vtInteger ? static_cast<uint32_t>(v) : static_cast<uint64_t>(v);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(bits));
        s = buf;
        while (prec > 0 && static_cast<int>(s.size()) < prec) s.insert(s.begin(), '0');
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        if (a.VType != TVarRec::vtExtended) FormatError(fmt);
        double v = a.VExtended;
        if (type == 'e') s = FloatToStrF(v, ffExponent, prec < 0 ? 15 : prec, 3);
        if (type == 'g') s = FloatToStrF(v, ffGeneral, prec < 0 ? 15 : prec, 3);
        // For f, n and m the precision of the specifier is the number of decimal places; the
        // significant digits stay at the maximum of 18.
        if (type == 'f') s = FloatToStrF(v, ffFixed, 18, prec < 0 ? 2 : prec);
        if (type == 'n') s = FloatToStrF(v, ffNumber, 18, prec < 0 ? 2 : prec);
        if (type == 'm') s = FloatToStrF(v, ffCurrency, 18, prec < 0 ? CurrencyDecimals : prec);
        break;
      }
      case 'p': {
        if (a.VType != TVarRec::vtPointer && a.VType != TVarRec::vtObject && a.VType != TVarRec::vtPChar)
          FormatError(fmt);
        char buf[32];
        // Two hexadecimal digits for each byte of a pointer, padded with zeros, give every address
        // the same length.
        std::snprintf(buf, sizeof buf, "%0*llX", static_cast<int>(sizeof(void*) * 2),
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a.VPointer)));
        s = buf;
        break;
      }
      case 's': {
        switch (a.VType) {
          case TVarRec::vtAnsiString: s = *a.VAnsiString; break;
          case TVarRec::vtPChar: s = a.VPChar ? a.VPChar : ""; break;
          case TVarRec::vtChar: s = std::string(1, a.VChar); break;
          case TVarRec::vtWideString: s = WideToAnsi(*a.VWideString); break;
          default: FormatError(fmt);
        }
        // For strings the precision is a maximum length: "%.3s" cuts "abcdef" to "abc".
        if (prec >= 0 && static_cast<int>(s.size()) > prec) s.resize(static_cast<size_t>(prec));
        break;
      }
      default: FormatError(fmt);
    }
    // The width is a minimum; longer text is kept whole.
    if (width > 0 && static_cast<int>(s.size()) < width) {
      std::string pad(static_cast<size_t>(width) - s.size(), ' ');
      s = left ? s + pad : pad + s;
    }
    out += s;
  }
  return out;
}

}  // namespace vcl
