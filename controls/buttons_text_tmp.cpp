/*
 * Draws and measures captions with GDI's DrawTextA and places a glyph and a caption in a client
 * rectangle. CalcGlyphCaptionLayout draws nothing and takes the caption size from XPMeasureText;
 * XPDrawText measures again, so font, width and flags must match for the same line breaks.
 */
#include "buttons_text_tmp.h"

#include "vcl/sysutils.h"
#include "win/user32.h"

namespace ctl {

namespace {
// Bit 0x04 wraps and 0x08 leaves ampersands as they are; h is 1 for right, 2 for centred, whereas
// VAlign below uses 1 for centred, 2 for bottom.
win::UINT Flags(uint8_t f, int h) {
  win::UINT r = (f & 0x04) ? win::DT_WORDBREAK : win::DT_SINGLELINE;
  if (f & 0x08) r |= win::DT_NOPREFIX;
  r |= h == 1 ? win::DT_RIGHT : h == 2 ? win::DT_CENTER : win::DT_LEFT;
  return r;
}
}  // namespace

void XPDrawText(vcl::TCanvas* Canvas, const win::RECT& R, const std::u16string& Text, int, uint8_t F, int VAlign,
                int HAlign, vcl::TColor Color, vcl::TFont* Font) {
  if (Text.empty()) return;
  Canvas->SetFont(Font);
  win::HDC dc = Canvas->Handle();
  std::string s = vcl::WideToAnsi(Text);
  win::RECT m = R;
  // DT_CALCRECT only sizes m; GDI can't align wrapped text vertically, so t is moved by hand from
  // this height.
  win::DrawTextA(dc, s.c_str(), int(s.size()), &m, Flags(F, 0) | win::DT_CALCRECT);
  int h = m.bottom - m.top, w = m.right - m.left;
  win::RECT t = R;
  if (VAlign == 1) t.top += (R.bottom - R.top - h) / 2;
  if (VAlign == 2) t.top = R.bottom - h;
  t.bottom = t.top + h;
  win::SetBkMode(dc, win::TRANSPARENT);
  // The highlight copy, one pixel down and right, goes first so that the shadow copy lies on top;
  // Color is ignored.
  if (F & 0x02) {
    win::RECT o = t;
    win::OffsetRect(&o, 1, 1);
    win::SetTextColor(dc, vcl::ColorToRGB(vcl::clBtnHighlight));
    win::DrawTextA(dc, s.c_str(), int(s.size()), &o, Flags(F, HAlign));
    win::SetTextColor(dc, vcl::ColorToRGB(vcl::clBtnShadow));
  } else {
    win::SetTextColor(dc, vcl::ColorToRGB(Color == vcl::clDefault ? Font->Color() : Color));
  }
  win::DrawTextA(dc, s.c_str(), int(s.size()), &t, Flags(F, HAlign));
  if (F & 0x01) {
    // t spans the full width of R, so the frame is placed from w: R from 0 to 100, w 40 and
    // centring give l = 30 and a frame from 29 to 71.
    int l = HAlign == 1 ? t.right - w : HAlign == 2 ? t.left + (t.right - t.left - w) / 2 : t.left;
    win::RECT fr{l - 1, t.top - 1, l + w + 1, t.bottom + 1};
    win::IntersectRect(&fr, &fr, &R);
    win::DrawFocusRect(dc, &fr);
  }
}

void XPMeasureText(vcl::TCanvas* Canvas, const win::RECT& R, const std::u16string& Text, win::SIZE& Size, int,
                   uint8_t F, vcl::TFont* Font) {
  Canvas->SetFont(Font);
  std::string s = vcl::WideToAnsi(Text);
  win::RECT m = R;
  win::DrawTextA(Canvas->Handle(), s.c_str(), int(s.size()), &m, Flags(F, 0) | win::DT_CALCRECT);
  Size = {m.right - m.left, m.bottom - m.top};
}

void CalcGlyphCaptionLayout(vcl::TCanvas* Canvas, const vcl::TRect& Client, vcl::TFont* Font,
                            const std::string& Caption, vcl::TPoint G, vcl::TButtonLayout Layout, int Margin,
                            int Spacing, vcl::TPoint& Total, vcl::TPoint& GlyphPos, vcl::TRect& TextBounds,
                            uint8_t Flags) {
  using namespace vcl;
  Canvas->SetFont(Font);
  int cw = Client.Width(), ch = Client.Height();
  bool horiz = Layout == blGlyphLeft || Layout == blGlyphRight;
  win::SIZE ts{0, 0};
  if (!Caption.empty()) {
    TRect r(0, 0, cw, ch);
    // Wrapped text must break in the room the glyph leaves; a Spacing of -1 is not known yet and
    // takes nothing off.
    if (G.x > 0 && G.y > 0) {
      if (horiz) r.right -= G.x;
      else r.bottom -= G.y;
      if (Spacing > 0) (horiz ? r.right : r.bottom) -= Spacing;
    }
    XPMeasureText(Canvas, r, AnsiToWide(Caption), ts, 0, Flags, Font);
  }
  TPoint tp{0, 0};
  if (horiz) {
    GlyphPos.y = (ch - G.y + 1) / 2;
    tp.y = (ch - ts.cy) / 2;
  } else {
    GlyphPos.x = (cw - G.x + 1) / 2;
    tp.x = (cw - ts.cx) / 2;
  }
  // With only one of the two parts there is no gap, so an automatic Spacing of -1 also becomes 0.
  if (ts.cx == 0 || G.x == 0) Spacing = 0;
  int client = horiz ? cw : ch, glyph = horiz ? G.x : G.y, text = horiz ? ts.cx : ts.cy;
  int total = horiz ? Total.x : Total.y;
  // Client 100, glyph 16, text 40: both -1 give 44 / 3 = 14 for margin and gap; Spacing 4 gives a
  // margin of (100 - 60) / 2 = 20. When neither is -1, total keeps the caller's value.
  if (Margin == -1 && Spacing == -1) {
    total = glyph + text;
    Margin = (client - total) / 3;
    Spacing = Margin;
  } else if (Margin == -1) {
    total = glyph + Spacing + text;
    Margin = (client - total) / 2;
  } else if (Spacing == -1) {
    total = client - (Margin + glyph);
    Spacing = (total - text) / 2;
  }
  if (horiz) Total = {total, std::max(G.y, int(ts.cy))};
  else Total = {std::max(G.x, int(ts.cx)), total};
  switch (Layout) {
    case blGlyphLeft: GlyphPos.x = Margin; tp.x = Margin + G.x + Spacing; break;
    case blGlyphRight: GlyphPos.x = cw - (Margin + G.x); tp.x = GlyphPos.x - (Spacing + ts.cx); break;
    case blGlyphTop: GlyphPos.y = Margin; tp.y = Margin + G.y + Spacing; break;
    case blGlyphBottom: GlyphPos.y = ch - (Margin + G.y); tp.y = GlyphPos.y - (Spacing + ts.cy); break;
  }
  GlyphPos.x += Client.left;
  GlyphPos.y += Client.top;
  TextBounds = TRect(tp.x + Client.left, tp.y + Client.top, tp.x + Client.left + ts.cx, tp.y + Client.top + ts.cy);
}

}  // namespace ctl
