/*
 * Text from a drawing is reduced to one byte per character, and control characters are put back
 * into caret form on the way out. The decoder splits a value at its escapes and passes the bytes
 * between them to one of three conversions: UTF-8 when that flag is set, else an open iconv
 * handle, else a plain copy. Characters from the first two, and from \U+ escapes, meet in one
 * function that narrows them to a byte or '?'. The code page and UTF-8 flag must be set before
 * decoding.
 */
#include "text.h"

#include <iconv.h>

#include <cctype>
#include <cstring>

namespace eng {

// Indexed by byte minus 0x80. The five bytes without a character (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to themselves, so every byte survives a trip through both functions below.
static const uint16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint32_t cp1252ToUnicode(uint8_t b) {
  if (b >= 0x80 && b < 0xA0) return k1252High[b - 0x80];
  return b;
}

char unicodeTo1252(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  // Code point 0x20AC is found at index 0 and gives byte 0x80; 0x80 itself is not in the table and
  // gives '?'.
  for (int i = 0; i < 32; ++i)
    if (k1252High[i] == cp) return static_cast<char>(0x80 + i);
  return '?';
}

TextDecoder::TextDecoder() = default;

TextDecoder::~TextDecoder() {
  if (iconv_) iconv_close(static_cast<iconv_t>(iconv_));
}

// The old handle is closed first, so each early return leaves none open and bytes are then copied
// as Windows-1252. "ansi_936" becomes "936" and opens GBK; "dos437" opens CP437.
void TextDecoder::setCodePage(std::string_view name) {
  if (iconv_) {
    iconv_close(static_cast<iconv_t>(iconv_));
    iconv_ = nullptr;
  }
  std::string n;
  for (char c : name) n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (!n.empty() && (n.back() == ' ' || n.back() == '\r')) n.pop_back();
  std::string digits;
  if (n.rfind("ANSI_", 0) == 0) digits = n.substr(5);
  else if (n.rfind("DOS", 0) == 0) digits = n.substr(3);
  else return;
  if (digits.empty() || digits == "1252") return;
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return;
  std::string from = "CP" + digits;
  if (digits == "936") from = "GBK";
  if (digits == "950") from = "BIG5";
  // The byte order is named because plain UTF-32 may put a byte order mark in front of the output.
  iconv_t cd = iconv_open("UTF-32LE", from.c_str());
  if (cd != (iconv_t)-1) iconv_ = cd;
}

void TextDecoder::appendUnicode(uint32_t cp, std::string& out) {
  if (cp == 0) cp = ' ';
  out += unicodeTo1252(cp);
}

void TextDecoder::decodeForeign(std::string_view in, std::string& out) {
  // convert a run of bytes in the file's code page
  iconv_t cd = static_cast<iconv_t>(iconv_);
  // Clears any shift state left by the previous run; the handle is shared by all of them.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  uint32_t buf[256];
  while (left > 0) {
    char* dst = reinterpret_cast<char*>(buf);
    size_t room = sizeof buf;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    size_t got = (sizeof buf - room) / 4;
    for (size_t i = 0; i < got; ++i) appendUnicode(buf[i], out);
    // A failure with some output means the buffer filled or a bad byte follows good ones. The next
    // pass goes on from there, and only a pass that yields nothing skips a byte, so the loop
    // always advances.
    if (r == (size_t)-1 && got == 0) {
      // an undecodable byte
      out += '?';
      ++src;
      --left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

static int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The input must not be a view of the output string, which is cleared before the input is read.
void TextDecoder::decode(std::string_view in, std::string& out) {
  out.clear();
  // fast path: plain ASCII without escapes
  bool plain = true;
  for (char c : in) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80 || c == '\\' || c == '^' || u < 0x20) {
      plain = false;
      break;
    }
  }
  if (plain) {
    out.assign(in.data(), in.size());
    return;
  }
  size_t i = 0, n = in.size();
  size_t runStart = 0;
  // Converts the bytes from runStart up to end. It does not move runStart, so each caller sets it
  // past the escape it has just handled.
  auto flushRun = [&](size_t end) {
    if (end <= runStart) return;
    std::string_view run = in.substr(runStart, end - runStart);
    if (utf8_) {
      size_t k = 0;
      while (k < run.size()) {
        unsigned char c = run[k];
        uint32_t cp;
        int extra;
        if (c < 0x80) { cp = c; extra = 0; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
        else { out += '?'; ++k; continue; }
        bool bad = false;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC. A broken sequence
        // costs only its first byte, so C3 41 gives "?A".
        for (int e = 1; e <= extra; ++e) {
          if (k + e >= run.size() || (static_cast<unsigned char>(run[k + e]) & 0xC0) != 0x80) {
            bad = true;
            break;
          }
          cp = (cp << 6) | (static_cast<unsigned char>(run[k + e]) & 0x3F);
        }
        if (bad) { out += '?'; ++k; continue; }
        appendUnicode(cp, out);
        k += extra + 1;
      }
    } else if (iconv_) {
      decodeForeign(run, out);
    } else {
      for (char c : run) out += (c == 0 ? ' ' : c);
    }
  };
  while (i < n) {
    char c = in[i];
    // The escape takes seven characters, so i + 6 must still be inside the input. With a bad hex
    // digit it stays in the run as ordinary text.
    if (c == '\\' && i + 6 < n && (in[i + 1] == 'U' || in[i + 1] == 'u') && in[i + 2] == '+') {
      uint32_t cp = 0;
      bool ok = true;
      for (int k = 0; k < 4; ++k) {
        int h = hexValue(in[i + 3 + k]);
        if (h < 0) { ok = false; break; }
        cp = cp * 16 + h;
      }
      if (ok) {
        flushRun(i);
        appendUnicode(cp, out);
        i += 7;
        runStart = i;
        continue;
      }
    }
    if (c == '\\' && i + 7 < n && (in[i + 1] == 'M' || in[i + 1] == 'm') && in[i + 2] == '+') {
      // multibyte character of an Asian code page: not representable
      bool ok = true;
      for (int k = 0; k < 5; ++k)
        if (hexValue(in[i + 3 + k]) < 0) ok = false;
      if (ok) {
        flushRun(i);
        out += '?';
        i += 8;
        runStart = i;
        continue;
      }
    }
    if (c == '^' && i + 1 < n) {
      char d = in[i + 1];
      flushRun(i);
      if (d == ' ') out += '^';
      else if (d >= '@' && d <= '_') {
        // '@' to '_' stand for codes 0 to 31, so ^J gives 10, and ^@ gives a space instead of a
        // null.
        char ctl = static_cast<char>(d - '@');
        out += ctl == 0 ? ' ' : ctl;
      } else {
        out += '^';
        out += d;
      }
      i += 2;
      runStart = i;
      continue;
    }
    ++i;
  }
  flushRun(n);
}

void encodeText(std::string_view in, std::string& out) {
  out.clear();
  for (char c : in) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20) {
      out += '^';
      out += static_cast<char>(u + '@');
    } else if (c == '^') {
      // The space keeps a literal caret from being read as an escape with the character after it.
      out += "^ ";
    } else {
      out += c;
    }
  }
}

}  // namespace eng
