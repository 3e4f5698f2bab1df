// DrawText: lines, word breaks, tabs, hot-key prefixes, ellipses, alignment and measuring.
#include <algorithm>
#include <cstring>

#include "win/gdi.h"
#include "win/gdi_user.h"
#include "win/internal/gdi_dc.h"

namespace win {
namespace detail {

namespace {

// Lays out a string inside a rectangle and either measures it or draws it. DrawTextW cuts the text
// into paragraphs, and each one passes through StripPrefix, ExpandTabs, WordBreak and an ellipsis
// step in that order, ending as Line entries. The order matters: markers must be gone and tabs
// widened before a width means anything. Widths come from the DC, so the font has to be selected
// before the call. DrawTextA converts its text and forwards.
struct Line {
  std::u16string text;
  int prefix = -1;  // index of the underlined character in text
};

int Width(HDC hdc, const std::u16string& s) {
  if (s.empty()) return 0;
  SIZE sz{};
  GetTextExtentPoint32W(hdc, s.c_str(), int(s.size()), &sz);
  return sz.cx;
}

// Removes the prefix markers: "&&" is "&", "&x" underlines x.
std::u16string StripPrefix(const std::u16string& s, int& pos) {
  // The last marker wins: "&a&b" becomes "ab" with pos 1. A lone "&" at the very end is dropped
  // and leaves pos as it was.
  std::u16string out;
  pos = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'&') {
      if (i + 1 < s.size() && s[i + 1] == u'&') {
        out += u'&';
        ++i;
        continue;
      }
      // The next character has not been appended yet, so the present length of out is the index it
      // will get.
      if (i + 1 < s.size()) pos = int(out.size());
      continue;
    }
    out += s[i];
  }
  return out;
}

// Stops are counted from the start of the string, with earlier tabs already expanded in out.
std::u16string ExpandTabs(HDC hdc, const std::u16string& s, int tabWidth) {
  if (tabWidth <= 0) tabWidth = 1;
  std::u16string out;
  for (char16_t c : s) {
    if (c != u'\t') {
      out += c;
      continue;
    }
    int w = Width(hdc, out);
    // A tab moves on even from exactly on a stop: with stops every 40, a width of 50 goes to 80,
    // and 40 also goes to 80.
    int next = (w / tabWidth + 1) * tabWidth;
    // fill with spaces up to the stop
    SIZE sp{};
    GetTextExtentPoint32W(hdc, u" ", 1, &sp);
    int spaceW = std::max<int>(1, sp.cx);
    while (Width(hdc, out) + spaceW <= next) out += u' ';
    // One more blank covers a remainder smaller than a blank. With 7-pixel blanks and a stop at
    // 80, text 50 wide grows to 78 and then to 85, so the text after a tab may start slightly past
    // the stop.
    if (Width(hdc, out) < next) out += u' ';
  }
  return out;
}

// Breaks one paragraph into lines no wider than width, at blanks; a word wider than the line
// stays whole on a line of its own.
std::vector<std::u16string> WordBreak(HDC hdc, const std::u16string& para, int width) {
  std::vector<std::u16string> lines;
  std::u16string cur;
  size_t i = 0;
  while (i < para.size()) {
    size_t j = i;
    while (j < para.size() && para[j] != u' ') ++j;
    std::u16string word = para.substr(i, j - i);
    size_t k = j;
    while (k < para.size() && para[k] == u' ') ++k;
    std::u16string blanks = para.substr(j, k - j);
    std::u16string trial = cur + word;
    // The word is measured without the blanks after it, so they cannot force a break. An empty cur
    // accepts a word of any width.
    if (!cur.empty() && Width(hdc, trial) > width) {
      // trailing blanks do not count
      while (!cur.empty() && cur.back() == u' ') cur.pop_back();
      lines.push_back(cur);
      cur = word + blanks;
    } else {
      cur = trial + blanks;
    }
    i = k;
  }
  while (!cur.empty() && cur.back() == u' ') cur.pop_back();
  // Pushed even when empty, so an empty paragraph still yields one line and keeps its height.
  lines.push_back(cur);
  return lines;
}

std::u16string EndEllipsis(HDC hdc, const std::u16string& s, int width, bool words) {
  if (Width(hdc, s) <= width) return s;
  // Tries ever shorter heads and takes the first that fits with its dots. At n = 0 the dots are
  // returned even if they are wider than the line.
  for (size_t n = s.size(); n-- > 0;) {
    // In word mode a cut between two non-blanks would split a word, so it is passed over. "hello
    // world" can be cut at 6 or 5, and both give "hello...".
    if (words && n > 0 && n < s.size() && s[n] != u' ' && s[n - 1] != u' ') continue;
    std::u16string head = s.substr(0, n);
    if (words)
      while (!head.empty() && head.back() == u' ') head.pop_back();
    std::u16string t = head + u"...";
    if (Width(hdc, t) <= width || n == 0) return t;
  }
  return u"...";
}

std::u16string PathEllipsis(HDC hdc, const std::u16string& s, int width) {
  if (Width(hdc, s) <= width) return s;
  size_t slash = s.find_last_of(u"\\/");
  if (slash == std::u16string::npos) return EndEllipsis(hdc, s, width, false);
  // The tail keeps its slash and is never shortened; only the head loses characters from its end.
  // "C:\dir\file.txt" may become "C:\d...\file.txt".
  std::u16string tail = s.substr(slash), head = s.substr(0, slash);
  while (!head.empty()) {
    head.pop_back();
    std::u16string t = head + u"..." + tail;
    if (Width(hdc, t) <= width) return t;
  }
  return u"..." + tail;
}

}  // namespace
}  // namespace detail

using namespace detail;

int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, RECT* lprc, UINT format) {
  DC* dc = LookupDC(hdc);
  if (!dc || !lprc || (!lpchText && cchText != 0)) return 0;
  std::u16string text;
  // A negative count means the text ends at its terminator; otherwise exactly cchText characters
  // are taken.
  if (lpchText) text = cchText < 0 ? std::u16string(lpchText) : std::u16string(lpchText, size_t(cchText));
  TEXTMETRICW tm;
  GetTextMetricsW(hdc, &tm);
  int lineH = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  RECT r = *lprc;
  int width = r.right - r.left;
  bool single = format & DT_SINGLELINE;
  bool prefix = !(format & DT_NOPREFIX);
  int tabChars = (format & DT_TABSTOP) ? int((format >> 8) & 0xFF) : 8;
  if (tabChars == 0) tabChars = 8;

  // paragraphs
  std::vector<std::u16string> paras;
  if (single) {
    paras.push_back(text);
  } else {
    std::u16string cur;
    for (size_t i = 0; i < text.size(); ++i) {
      // "\r\n" is one break, and a lone "\r" or "\n" is one too. "a\n" gives "a" and an empty
      // paragraph, so a final break adds a line of height.
      if (text[i] == u'\r' || text[i] == u'\n') {
        paras.push_back(cur);
        cur.clear();
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        continue;
      }
      cur += text[i];
    }
    paras.push_back(cur);
  }

  std::vector<Line> lines;
  for (const std::u16string& raw : paras) {
    int pos = -1;
    std::u16string p = prefix ? StripPrefix(raw, pos) : raw;
    if (format & DT_EXPANDTABS) p = ExpandTabs(hdc, p, tabChars * std::max<LONG>(1, tm.tmAveCharWidth));
    std::vector<std::u16string> parts;
    if ((format & DT_WORDBREAK) && !single)
      parts = WordBreak(hdc, p, width);
    else
      parts.push_back(p);
    size_t offset = 0;
    for (std::u16string& part : parts) {
      Line l;
      // WordBreak dropped blanks, so each part is located again in p to turn the paragraph index
      // into a line index. In "ab cd" with pos 3, the part "cd" is found at 3 and gets prefix 0.
      // Starting at offset keeps repeated words apart.
      size_t at = p.find(part, offset);
      if (at == std::u16string::npos) at = offset;
      if (pos >= 0 && size_t(pos) >= at && size_t(pos) < at + part.size()) l.prefix = pos - int(at);
      offset = at + part.size();
      if (format & DT_PATH_ELLIPSIS) {
        std::u16string e = PathEllipsis(hdc, part, width);
        if (e != part) l.prefix = -1;
        part = e;
      } else if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        std::u16string e = EndEllipsis(hdc, part, width, (format & DT_WORD_ELLIPSIS) && !(format & DT_END_ELLIPSIS));
        // The underline survives only while its character lies before the dots: "hello..." has 8
        // characters, so an index of 5 or more is dropped.
        if (e != part && l.prefix >= int(e.size()) - 3) l.prefix = -1;
        part = e;
      }
      l.text = part;
      lines.push_back(l);
    }
  }

  int maxW = 0;
  for (const Line& l : lines) maxW = std::max(maxW, Width(hdc, l.text));
  int totalH = int(lines.size()) * lineH;

  // Measuring moves only the right and bottom edges, and returns before any DC state is changed.
  // Empty text still counts as one line high.
  if (format & DT_CALCRECT) {
    lprc->right = lprc->left + maxW;
    lprc->bottom = lprc->top + totalH;
    if (text.empty()) lprc->right = lprc->left;
    return totalH;
  }

  int y = r.top;
  if (single) {
    if (format & DT_VCENTER)
      y = r.top + (r.bottom - r.top - lineH) / 2;
    else if (format & DT_BOTTOM)
      y = r.bottom - lineH;
  }
  // x and y below are the top left corner of each line, which holds only under this alignment; the
  // caller's own is put back after the loop.
  UINT oldAlign = SetTextAlign(hdc, TA_LEFT | TA_TOP);
  UINT eto = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
  for (const Line& l : lines) {
    int w = Width(hdc, l.text);
    int x = r.left;
    if (format & DT_CENTER)
      x = r.left + (width - w) / 2;
    else if (format & DT_RIGHT)
      x = r.right - w;
    if (!(format & DT_PREFIXONLY) && !l.text.empty())
      ExtTextOutW(hdc, x, y, eto, &r, l.text.c_str(), UINT(l.text.size()), nullptr);
    if (prefix && l.prefix >= 0 && !(format & DT_HIDEPREFIX)) {
      // The underline spans the difference between the widths before and after the character, and
      // is one unit high just below the baseline.
      int x0 = x + Width(hdc, l.text.substr(0, size_t(l.prefix)));
      int x1 = x + Width(hdc, l.text.substr(0, size_t(l.prefix) + 1));
      RECT u{x0, y + tm.tmAscent + 1, x1, y + tm.tmAscent + 2};
      // FillRect knows nothing of the text rectangle, so the underline is clipped to it by hand.
      if (!(format & DT_NOCLIP)) {
        u.left = std::max(u.left, r.left), u.right = std::min(u.right, r.right);
        u.top = std::max(u.top, r.top), u.bottom = std::min(u.bottom, r.bottom);
      }
      if (u.left < u.right && u.top < u.bottom) {
        HBRUSH b = CreateSolidBrush(GetTextColor(hdc));
        FillRect(hdc, &u, b);
        DeleteObject(b);
      }
    }
    y += lineH;
  }
  SetTextAlign(hdc, oldAlign);
  if (single && (format & (DT_VCENTER | DT_BOTTOM))) return y - r.top;
  return totalH;
}

int DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, RECT* lprc, UINT format) {
  if (!lpchText && cchText != 0) return 0;
  std::u16string w = AnsiToWide(lpchText, cchText);
  // The length passed on is that of the converted text, which may differ from the byte count
  // given.
  return DrawTextW(hdc, w.c_str(), int(w.size()), lprc, format);
}

}  // namespace win
