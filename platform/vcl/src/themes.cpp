// Theme services: a switch, a record, and the stand-in's own visual style for the parts the
// controls draw (push buttons, radio buttons, check boxes, group boxes, the tab pane, scroll bars).
#include "vcl/themes.h"

#include <win/gdi.h>
#include <win/user32.h>
#include <win/user_settings.h>

namespace vcl {

// One shared object, built on the first call and not deleted here, so it can still be used while
// other static objects are being destroyed.
TThemeServices* ThemeServices() {
  static TThemeServices* t = new TThemeServices;
  return t;
}

void TThemeServices::SetThemesEnabled(bool Value) {
  // Recorded before the early return, so a call that changes nothing still shows in FCalls.
  FCalls.push_back(Value ? "SetThemesEnabled 1" : "SetThemesEnabled 0");
  if (FEnabled == Value) return;
  FEnabled = Value;
  // Switching off leaves FAvailable as it is: it tells that themes were once enabled, not that
  // they are on now.
  if (Value) FAvailable = true;
  // The system setting is changed before ApplyThemeChange, so an OnThemeChange handler already
  // sees the new state.
  win::settings::SetVisualStyles(Value);
  ApplyThemeChange();
}

// Can also be called directly to announce a change without touching the switch. An unset
// OnThemeChange is skipped.
void TThemeServices::ApplyThemeChange() {
  FCalls.push_back("ApplyThemeChange");
  if (OnThemeChange) OnThemeChange(this);
}

// Turns the running number of the enumeration into a part and that part's own state, which counts
// from 1. The offsets 1, 6, 14 and 26 depend on the order of TThemedButton, so moving or adding
// members there means adjusting them here. The drawing functions below rely on the resulting
// states, for instance when they divide them into groups of four.
TThemedElementDetails TThemeServices::GetElementDetails(TThemedButton Detail) const {
  int v = int(Detail);
  if (v >= tbPushButtonNormal && v <= tbPushButtonDefaulted) return {teButton, BP_PUSHBUTTON, v - 1};
  if (v >= tbRadioButtonUncheckedNormal && v <= tbRadioButtonCheckedDisabled) return {teButton, BP_RADIOBUTTON, v - 6};
  if (v >= tbCheckBoxUncheckedNormal && v <= tbCheckBoxMixedDisabled) return {teButton, BP_CHECKBOX, v - 14};
  if (v >= tbGroupBoxNormal && v <= tbGroupBoxDisabled) return {teButton, BP_GROUPBOX, v - 26};
  if (v == tbUserButton) return {teButton, 5, 0};
  // Part 0 has no drawing of its own; DrawElement gives it the classic push button.
  return {teButton, 0, 0};
}

namespace {

using win::RGB;

// Colours of one state: the frame, and the two ends of the vertical gradient inside it.
// RadioButton fills with bottom alone.
struct Style {
  win::COLORREF border, top, bottom;
};

// Push button faces by state 1 normal, 2 hot, 3 pressed, 4 disabled, 5 defaulted.
Style PushStyle(int state) {
  // Any other state gets the normal look. ScrollArrow and ScrollThumb take their hot and pressed
  // colours from here as well, so a change shows on scroll bars too.
  switch (state) {
    case 2: return {RGB(60, 127, 177), RGB(234, 246, 253), RGB(190, 230, 253)};
    case 3: return {RGB(44, 98, 139), RGB(204, 232, 248), RGB(152, 209, 239)};
    case 4: return {RGB(173, 178, 181), RGB(244, 244, 244), RGB(244, 244, 244)};
    case 5: return {RGB(51, 153, 255), RGB(242, 242, 242), RGB(221, 221, 221)};
    default: return {RGB(112, 112, 112), RGB(242, 242, 242), RGB(221, 221, 221)};
  }
}

// Boxes of check boxes and radio buttons by the state within a group of four.
Style BoxStyle(int sub) {
  // Sub-states count from 0, unlike the states of PushStyle: 0 normal, 1 hot, 2 pressed, 3
  // disabled.
  switch (sub) {
    case 1: return {RGB(60, 127, 177), RGB(222, 241, 252), RGB(248, 252, 255)};
    case 2: return {RGB(44, 98, 139), RGB(182, 220, 242), RGB(226, 242, 251)};
    case 3: return {RGB(188, 188, 188), RGB(244, 244, 244), RGB(244, 244, 244)};
    default: return {RGB(112, 112, 112), RGB(226, 226, 226), RGB(255, 255, 255)};
  }
}

// Fills r from top to bottom; right and bottom are exclusive. An empty or inverted rectangle, as
// left when a very small part is inset, draws nothing.
void VerticalGradient(win::HDC dc, const TRect& r, win::COLORREF top, win::COLORREF bottom) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  win::TRIVERTEX v[2];
  v[0].x = r.left;
  v[0].y = r.top;
  // GradientFill takes 16-bit channels, so the 8-bit value moves to the high byte: 221 (0xDD)
  // becomes 0xDD00.
  v[0].Red = win::COLOR16(win::GetRValue(top) << 8);
  v[0].Green = win::COLOR16(win::GetGValue(top) << 8);
  v[0].Blue = win::COLOR16(win::GetBValue(top) << 8);
  v[0].Alpha = 0xFF00;
  v[1].x = r.right;
  v[1].y = r.bottom;
  v[1].Red = win::COLOR16(win::GetRValue(bottom) << 8);
  v[1].Green = win::COLOR16(win::GetGValue(bottom) << 8);
  v[1].Blue = win::COLOR16(win::GetBValue(bottom) << 8);
  v[1].Alpha = 0xFF00;
  // Names the two vertices by index: 0 is the upper left corner, 1 the lower right.
  win::GRADIENT_RECT g{0, 1};
  win::GradientFill(dc, v, 2, &g, 1, win::GRADIENT_FILL_RECT_V);
}

// LineTo leaves out its end point, so x1 and y1 are one past the last pixel drawn. The callers
// count on this when they pass right or bottom values.
void Line(win::HDC dc, int x0, int y0, int x1, int y1) {
  win::MoveToEx(dc, x0, y0, nullptr);
  win::LineTo(dc, x1, y1);
}

// A one-pixel frame whose corner pixels are left out (the parent shows there).
void CutFrame(win::HDC dc, const TRect& r, win::COLORREF c) {
  win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, c);
  win::HGDIOBJ old = win::SelectObject(dc, pen);
  // For a rectangle from 0 to 10 this draws x 1 to 8, since the end at 9 is left out. The four
  // sides therefore miss the corner pixels at 0 and 9.
  Line(dc, r.left + 1, r.top, r.right - 1, r.top);
  Line(dc, r.left + 1, r.bottom - 1, r.right - 1, r.bottom - 1);
  Line(dc, r.left, r.top + 1, r.left, r.bottom - 1);
  Line(dc, r.right - 1, r.top + 1, r.right - 1, r.bottom - 1);
  // The pen must leave the DC before it is deleted, because GDI does not free an object that is
  // still selected. The other functions here keep the same order.
  win::SelectObject(dc, old);
  win::DeleteObject(pen);
}

void PushButton(win::HDC dc, const TRect& r, int state) {
  Style s = PushStyle(state);
  // The face is inset by one pixel so that the gradient does not touch the corners CutFrame leaves
  // open.
  TRect face(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
  VerticalGradient(dc, face, s.top, s.bottom);
  CutFrame(dc, r, s.border);
  // The defaulted button gets a second, lighter ring just inside its border, if there is room for
  // it.
  if (state == 5 && r.Width() > 4 && r.Height() > 4) {
    TRect inner(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    win::HBRUSH b = win::CreateSolidBrush(RGB(170, 214, 255));
    win::FrameRect(dc, &inner, b);
    win::DeleteObject(b);
  }
}

// The 13 x 13 box of a glyph, centred in R.
TRect GlyphBox(const TRect& r) {
  // The margin is split evenly and rounded: in a 20 pixel wide area it is 7 / 2 = 3 on the left
  // and 4 on the right. An area smaller than the box is overlapped on its sides.
  int x = r.left + (r.Width() - 13) / 2, y = r.top + (r.Height() - 13) / 2;
  return TRect(x, y, x + 13, y + 13);
}

void CheckBox(win::HDC dc, const TRect& r, int state) {
  // States 1 to 12 are three groups of four: unchecked, checked, mixed. State 7 gives group 1 and
  // sub 2, a checked box being pressed.
  int group = (state - 1) / 4, sub = (state - 1) % 4;
  Style s = BoxStyle(sub);
  TRect b = GlyphBox(r);
  TRect in(b.left + 1, b.top + 1, b.right - 1, b.bottom - 1);
  VerticalGradient(dc, in, s.top, s.bottom);
  win::HBRUSH frame = win::CreateSolidBrush(s.border);
  win::FrameRect(dc, &b, frame);
  win::DeleteObject(frame);
  win::COLORREF mark = sub == 3 ? RGB(141, 141, 141) : RGB(33, 33, 33);
  if (group == 1) {
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, mark);
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    // The tick is drawn twice, the second time one pixel lower, which makes it two pixels thick
    // with a one-pixel pen.
    for (int d = 0; d < 2; ++d) {
      win::POINT pts[3] = {{b.left + 3, b.top + 6 + d}, {b.left + 5, b.top + 8 + d}, {b.left + 10, b.top + 3 + d}};
      win::Polyline(dc, pts, 3);
    }
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
  } else if (group == 2) {
    // The mixed mark is a square three pixels in from each side, so 7 x 7 in the 13 pixel box.
    TRect m(b.left + 3, b.top + 3, b.right - 3, b.bottom - 3);
    win::HBRUSH br = win::CreateSolidBrush(sub == 3 ? RGB(141, 141, 141) : RGB(62, 102, 158));
    win::FillRect(dc, &m, br);
    win::DeleteObject(br);
  }
}

void RadioButton(win::HDC dc, const TRect& r, int state) {
  // States 1 to 4 are unchecked and 5 to 8 checked; the remainder picks the look as in CheckBox.
  bool checked = state > 4;
  int sub = (state - 1) % 4;
  Style s = BoxStyle(sub);
  TRect b = GlyphBox(r);
  win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, s.border);
  win::HBRUSH br = win::CreateSolidBrush(s.bottom);
  // Ellipse draws its outline with the pen and its inside with the brush, so both are selected,
  // and both old objects are kept to be put back.
  win::HGDIOBJ op = win::SelectObject(dc, pen), ob = win::SelectObject(dc, br);
  win::Ellipse(dc, b.left, b.top, b.right, b.bottom);
  win::SelectObject(dc, op);
  win::SelectObject(dc, ob);
  win::DeleteObject(pen);
  win::DeleteObject(br);
  if (checked) {
    win::COLORREF dot = sub == 3 ? RGB(141, 141, 141) : RGB(33, 33, 33);
    win::HPEN dp = win::CreatePen(win::PS_SOLID, 1, dot);
    win::HBRUSH db = win::CreateSolidBrush(dot);
    op = win::SelectObject(dc, dp);
    ob = win::SelectObject(dc, db);
    // Inset by four, which leaves a dot in a 5 x 5 square. Pen and brush have the same colour, so
    // it has no visible outline.
    win::Ellipse(dc, b.left + 4, b.top + 4, b.right - 4, b.bottom - 4);
    win::SelectObject(dc, op);
    win::SelectObject(dc, ob);
    win::DeleteObject(dp);
    win::DeleteObject(db);
  }
}

void GroupBox(win::HDC dc, const TRect& r, int state) {
  win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, state == 2 ? RGB(200, 200, 200) : RGB(213, 223, 229));
  // RoundRect would fill its inside with the current brush; the null brush leaves what is already
  // painted there. It is a stock object and needs no deletion.
  win::HGDIOBJ op = win::SelectObject(dc, pen), ob = win::SelectObject(dc, win::GetStockObject(win::NULL_BRUSH));
  win::RoundRect(dc, r.left, r.top, r.right, r.bottom, 5, 5);
  win::SelectObject(dc, op);
  win::SelectObject(dc, ob);
  win::DeleteObject(pen);
}

void TabPane(win::HDC dc, const TRect& r) {
  win::HBRUSH fill = win::CreateSolidBrush(RGB(252, 252, 252));
  // The fill covers the whole area, so the frame has to come after it.
  win::FillRect(dc, &r, fill);
  win::DeleteObject(fill);
  win::HBRUSH frame = win::CreateSolidBrush(RGB(137, 140, 149));
  TRect f = r;
  win::FrameRect(dc, &f, frame);
  win::DeleteObject(frame);
}

// Scroll-bar parts: arrow buttons (states by direction: up, down, left, right, each normal, hot,
// pressed, disabled), the track halves, the thumbs and their grippers.
void ScrollArrow(win::HDC dc, const TRect& r, int state) {
  // States 1 to 16 are four directions of four: state 7 gives dir 1 and sub 2, the down arrow
  // pressed.
  int dir = (state - 1) / 4, sub = (state - 1) % 4;
  // A normal or disabled arrow is flat in the track's colour, so it has no button outline.
  if (sub == 0 || sub == 3) {
    win::HBRUSH b = win::CreateSolidBrush(RGB(240, 240, 240));
    win::FillRect(dc, &r, b);
    win::DeleteObject(b);
  } else {
    // sub counts from 0 and PushStyle from 1, so hot (1) becomes 2 and pressed (2) becomes 3.
    Style st = PushStyle(sub + 1);
    VerticalGradient(dc, TRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), st.top, st.bottom);
    CutFrame(dc, r, st.border);
  }
  // a filled triangle, 7 wide and 4 deep, pointing the arrow's way
  win::COLORREF c = sub == 3 ? RGB(191, 191, 191) : sub == 0 ? RGB(96, 96, 96) : RGB(33, 33, 33);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, c);
  win::HGDIOBJ old = win::SelectObject(dc, pen);
  // Each step draws one line of the triangle, 2 * i + 1 pixels long: 1, 3, 5, 7. The + 1 on the
  // end makes up for the pixel LineTo leaves out. Up starts with its tip at cy - 2 and grows
  // downwards; down starts at cy + 1 and grows upwards. Left and right do the same along x.
  for (int i = 0; i < 4; i++) {
    switch (dir) {
      case 0: Line(dc, cx - i, cy - 2 + i, cx + i + 1, cy - 2 + i); break;
      case 1: Line(dc, cx - i, cy + 1 - i, cx + i + 1, cy + 1 - i); break;
      case 2: Line(dc, cx - 2 + i, cy - i, cx - 2 + i, cy + i + 1); break;
      default: Line(dc, cx + 1 - i, cy - i, cx + 1 - i, cy + i + 1); break;
    }
  }
  win::SelectObject(dc, old);
  win::DeleteObject(pen);
}

void ScrollTrack(win::HDC dc, const TRect& r, int state) {
  // Only the pressed state is darker; every other one uses the colour of the flat arrow buttons,
  // so track and arrows join without a seam.
  win::HBRUSH b = win::CreateSolidBrush(state == 3 ? RGB(206, 206, 206) : RGB(240, 240, 240));
  win::FillRect(dc, &r, b);
  win::DeleteObject(b);
}

void ScrollThumb(win::HDC dc, const TRect& r, int state, bool vertical) {
  if (state == 4) return ScrollTrack(dc, r, 1);  // a disabled bar shows no thumb
  // The normal thumb has a lighter border than a normal push button, hence its own colours; the
  // other states share PushStyle.
  Style st = state == 1 ? Style{RGB(155, 155, 155), RGB(242, 242, 242), RGB(221, 221, 221)} : PushStyle(state);
  TRect face(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
  if (vertical) VerticalGradient(dc, face, st.top, st.bottom);
  else VerticalGradient(dc, face, st.bottom, st.top);
  CutFrame(dc, r, st.border);
}

void ScrollGripper(win::HDC dc, const TRect& r, int state, bool vertical) {
  // A disabled bar shows no thumb, so there is nothing for a gripper to sit on.
  if (state == 4) return;
  win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, RGB(130, 130, 130));
  win::HGDIOBJ old = win::SelectObject(dc, pen);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // Three lines two pixels apart around the centre, at -2, 0 and +2. They run across the bar's
  // direction and over the full rectangle, so the caller sets their length by the size of R.
  for (int k = -1; k <= 1; k++) {
    if (vertical) Line(dc, r.left, cy + 2 * k, r.right, cy + 2 * k);
    else Line(dc, cx + 2 * k, r.top, cx + 2 * k, r.bottom);
  }
  win::SelectObject(dc, old);
  win::DeleteObject(pen);
}

void ScrollPart(win::HDC dc, const TRect& r, int part, int state) {
  switch (part) {
    case SBP_ARROWBTN: ScrollArrow(dc, r, state); break;
    case SBP_THUMBBTNHORZ: ScrollThumb(dc, r, state, false); break;
    case SBP_THUMBBTNVERT: ScrollThumb(dc, r, state, true); break;
    case SBP_GRIPPERHORZ: ScrollGripper(dc, r, state, false); break;
    case SBP_GRIPPERVERT: ScrollGripper(dc, r, state, true); break;
    // The track halves come here, and so does any part number not listed above.
    default: ScrollTrack(dc, r, state); break;
  }
}

// The style's text colour of a button part.
win::COLORREF TextColor(const TThemedElementDetails& d) {
  // The colours below are for button parts; text on any other element is black, even when
  // disabled, unless the caller of DrawText asks for DTT_GRAYED.
  if (d.Element != teButton) return RGB(0, 0, 0);
  // Check boxes and radio buttons have their disabled look at the end of each group of four, so
  // states 4, 8 and 12 all leave no remainder.
  bool disabled = (d.Part == BP_PUSHBUTTON && d.State == 4) ||
                  ((d.Part == BP_CHECKBOX || d.Part == BP_RADIOBUTTON) && d.State % 4 == 0) ||
                  (d.Part == BP_GROUPBOX && d.State == 2);
  if (disabled) return RGB(131, 131, 131);
  return d.Part == BP_GROUPBOX ? RGB(0, 70, 153) : RGB(0, 0, 0);
}

}  // namespace

// Records the call, then picks the drawing routine by element and part. Push, radio, check and
// group boxes, the tab pane and scroll bars use this style's own drawing; the rest falls back on
// classic system drawing.
void TThemeServices::DrawElement(win::HDC DC, const TThemedElementDetails& Details, const TRect& R) {
  FCalls.push_back(Format("DrawElement %d %d %d", int(Details.Element), Details.Part, Details.State));
  TRect r = R;
  // Saved state is restored at the end, so whatever a branch leaves changed in the DC does not
  // reach the caller. A new branch must therefore leave the switch by break and not return.
  int saved = win::SaveDC(DC);
  switch (Details.Element) {
    case teButton:
      switch (Details.Part) {
        case BP_PUSHBUTTON: PushButton(DC, r, Details.State); break;
        case BP_RADIOBUTTON: RadioButton(DC, r, Details.State); break;
        case BP_CHECKBOX: CheckBox(DC, r, Details.State); break;
        case BP_GROUPBOX: GroupBox(DC, r, Details.State); break;
        // Parts without a style of their own, such as the user button (part 5) and part 0, look
        // like a classic push button.
        default: win::DrawFrameControl(DC, &r, win::DFC_BUTTON, win::DFCS_BUTTONPUSH); break;
      }
      break;
    case teEdit: win::DrawEdge(DC, &r, win::EDGE_SUNKEN, win::BF_RECT); break;
    case teScrollBar: ScrollPart(DC, r, Details.Part, Details.State); break;
    case teTab:
      if (Details.Part == TABP_PANE) {
        TabPane(DC, r);
        break;
      }
      // tab items: a raised tab open towards the pane
      win::DrawEdge(DC, &r, win::EDGE_RAISED, win::BF_LEFT | win::BF_TOP | win::BF_RIGHT | win::BF_MIDDLE | win::BF_SOFT);
      break;
    case teComboBox: {
      // part 1 the drop-down button; states 1 normal, 2 hot, 3 pressed, 4 disabled
      win::UINT st = win::DFCS_SCROLLCOMBOBOX | (Details.State == 3 ? win::DFCS_PUSHED : 0) |
                     (Details.State == 4 ? win::DFCS_INACTIVE : 0);
      win::DrawFrameControl(DC, &r, win::DFC_SCROLL, st);
      break;
    }
    case teSpin: {
      // parts 1 up, 2 down, 3 right (horizontal up), 4 left (horizontal down); states 1 to 4
      static const win::UINT kinds[] = {win::DFCS_SCROLLUP, win::DFCS_SCROLLUP, win::DFCS_SCROLLDOWN,
                                        win::DFCS_SCROLLRIGHT, win::DFCS_SCROLLLEFT};
      // An unknown part becomes 0, whose entry in kinds is the up arrow. This keeps the index
      // inside the table of five.
      int part = Details.Part >= 1 && Details.Part <= 4 ? Details.Part : 0;
      win::UINT st = kinds[part] | (Details.State == 3 ? win::DFCS_PUSHED : 0) | (Details.State == 4 ? win::DFCS_INACTIVE : 0);
      win::DrawFrameControl(DC, &r, win::DFC_SCROLL, st);
      break;
    }
    // An element with no case above is filled with the button face colour.
    default: win::FillRect(DC, &r, win::GetSysColorBrush(win::COLOR_BTNFACE)); break;
  }
  win::RestoreDC(DC, saved);
}

void TThemeServices::DrawParentBackground(win::HWND Window, win::HDC Target, const TThemedElementDetails* Details,
                                          bool OnlyIfTransparent) {
  FCalls.push_back("DrawParentBackground");
  // The question is asked only when Details is given; with null the parent is painted in any case.
  // HasTransparentParts adds its own entry to FCalls.
  if (OnlyIfTransparent && Details && !HasTransparentParts(*Details)) return;
  win::HWND parent = win::GetParent(Window);
  win::RECT r;
  if (!win::GetClientRect(Window, &r)) return;
  // A window without a parent has nobody to ask, so the plain face colour stands in.
  if (!parent) {
    win::FillRect(Target, &r, win::GetSysColorBrush(win::COLOR_BTNFACE));
    return;
  }
  // the parent paints in its own coordinates, moved so that they fall on the window
  win::POINT p{0, 0};
  // p starts as the window's client origin and becomes the same point in the parent's client
  // coordinates.
  win::MapWindowPoints(Window, parent, &p, 1);
  int saved = win::SaveDC(Target);
  // Clipping comes before the origin is moved, because the rectangle is in the window's
  // coordinates; afterwards the same numbers would mean another place. It keeps the parent from
  // painting outside the window.
  win::IntersectClipRect(Target, r.left, r.top, r.right, r.bottom);
  win::POINT org;
  win::GetWindowOrgEx(Target, &org);
  // For a window at (10, 20) in its parent the origin moves by (10, 20), so what the parent paints
  // at (10, 20) lands on the window's (0, 0). Adding to org keeps an offset the DC already had.
  win::SetWindowOrgEx(Target, org.x + p.x, org.y + p.y, nullptr);
  // Background first, then the client contents over it; the other way round the erase would cover
  // them.
  win::SendMessageA(parent, win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(Target), 0);
  win::SendMessageA(parent, win::WM_PRINTCLIENT, reinterpret_cast<win::WPARAM>(Target), win::PRF_CLIENT);
  // Undoes both the clipping and the moved origin.
  win::RestoreDC(Target, saved);
}

// Finds only colours stored by SetThemeColor under exactly the same element, part, state and
// property; no other state is tried. When it returns false, Color keeps the caller's value.
bool TThemeServices::GetThemeColor(const TThemedElementDetails& Details, int PropId, TColor& Color) {
  FCalls.push_back(Format("GetThemeColor %d %d %d %d", int(Details.Element), Details.Part, Details.State, PropId));
  auto it = FColors.find({int(Details.Element), Details.Part, Details.State, PropId});
  if (it == FColors.end()) return false;
  Color = it->second;
  return true;
}

void TThemeServices::SetThemeColor(const TThemedElementDetails& Details, int PropId, TColor Color) {
  // A second call with the same key replaces the earlier colour.
  FColors[{int(Details.Element), Details.Part, Details.State, PropId}] = Color;
}

// Decided by the element alone, so all button parts count as transparent whatever their part or
// state.
bool TThemeServices::HasTransparentParts(const TThemedElementDetails& Details) {
  FCalls.push_back(Format("HasTransparentParts %d", int(Details.Element)));
  // the style's buttons have cut corners, boxes and frames leave the area around them
  return Details.Element == teButton;
}

// Finds the settings of an element and part, adding an empty entry if Create is set. An entry is
// added only after the search fails, so a pair has one at most. Without Create the result can be
// null and must be tested. Callers use the pointer at once and do not keep it across a call that
// may add an entry.
TThemeServices::PartSetting* TThemeServices::Setting(TThemedElement Element, int Part, bool Create) {
  for (auto& s : FSettings)
    if (s.Element == Element && s.Part == Part) return &s;
  if (!Create) return nullptr;
  // Both flags start false, so a new entry overrides nothing until its size or margins are set.
  FSettings.push_back({Element, Part, {0, 0}, TRect(), false, false});
  return &FSettings.back();
}

bool TThemeServices::GetPartSize(win::HDC, const TThemedElementDetails& Details, const TRect* R, THEMESIZE Size,
                                 win::SIZE& Result) {
  FCalls.push_back(Format("GetPartSize %d %d %d %d", int(Details.Element), Details.Part, Details.State, int(Size)));
  // A size given through SetPartSize wins over the built-in ones, whatever state or kind of size
  // is asked for.
  if (PartSetting* s = Setting(Details.Element, Details.Part, false); s && s->HasSize) {
    Result = s->Size;
    return true;
  }
  if (Details.Element == teButton && (Details.Part == BP_CHECKBOX || Details.Part == BP_RADIOBUTTON)) {
    // Must agree with the 13 pixel box that GlyphBox lays out, or callers would reserve the wrong
    // room for the glyph.
    Result = {13, 13};
    return true;
  }
  if (Details.Element == teScrollBar && Details.Part == SBP_ARROWBTN) {
    Result = {17, 17};
    return true;
  }
  // Parts without a fixed size fill the rectangle they are drawn in. R may be null, and then, as
  // for other kinds of size, the answer is 0 x 0 and still true.
  if (Size == TS_DRAW && R) {
    Result = {R->Width(), R->Height()};
    return true;
  }
  Result = {0, 0};
  return true;
}

void TThemeServices::SetPartSize(TThemedElement Element, int Part, win::SIZE Size) {
  // With Create set the result is not null, so it is used untested.
  PartSetting* s = Setting(Element, Part, true);
  s->Size = Size;
  // Setting 0 x 0 takes the override away again and GetPartSize returns to its built-in sizes. One
  // non-zero dimension is enough to count as a size.
  s->HasSize = Size.cx != 0 || Size.cy != 0;
}

TRect TThemeServices::ContentRect(win::HDC, const TThemedElementDetails& Details, const TRect& R) {
  FCalls.push_back(Format("ContentRect %d %d %d", int(Details.Element), Details.Part, Details.State));
  // m holds four widths, one for each side, not a position. A push button of 75 x 25 at the origin
  // has its content in (3, 3, 72, 22).
  TRect m(1, 1, 1, 1);
  if (Details.Element == teButton && Details.Part == BP_PUSHBUTTON) m = TRect(3, 3, 3, 3);
  if (PartSetting* s = Setting(Details.Element, Details.Part, false); s && s->HasMargins) m = s->Margins;
  return TRect(R.left + m.left, R.top + m.top, R.right - m.right, R.bottom - m.bottom);
}

void TThemeServices::SetContentMargins(TThemedElement Element, int Part, const TRect& Margins) {
  PartSetting* s = Setting(Element, Part, true);
  s->Margins = Margins;
  // Unlike a size, margins of zero count as set, so a part can be given its whole rectangle as
  // content.
  s->HasMargins = true;
}

bool TThemeServices::GetTextExtent(win::HDC DC, const TThemedElementDetails& Details, const std::string& S,
                                   win::DWORD Flags, const TRect* Bounding, TRect& Extent) {
  FCalls.push_back(Format("GetTextExtent %d %d %d", int(Details.Element), Details.Part, Details.State));
  // Measuring starts with Bounding's left, top and width but no height, as DT_CALCRECT works out
  // the bottom itself. The width matters when Flags ask for word breaks.
  TRect r = Bounding ? TRect(Bounding->left, Bounding->top, Bounding->right, Bounding->top) : TRect();
  // DT_CALCRECT only measures and draws nothing. The font is the one selected in DC, so the caller
  // must select it first.
  win::DrawTextA(DC, S.c_str(), int(S.size()), &r, win::UINT(Flags) | win::DT_CALCRECT);
  Extent = r;
  return true;
}

void TThemeServices::DrawText(win::HDC DC, const TThemedElementDetails& Details, const std::string& S, TRect R,
                              win::DWORD Flags, win::DWORD Flags2) {
  FCalls.push_back(Format("DrawText %d %d %d %u", int(Details.Element), Details.Part, Details.State, unsigned(Flags2)));
  win::COLORREF c = TextColor(Details);
  // The grey flag overrides the colour of the state, so text can look disabled on a part that is
  // not.
  if (Flags2 & DTT_GRAYED) c = RGB(131, 131, 131);
  int saved = win::SaveDC(DC);
  // Leaves the background between the letters as drawn, where opaque mode would fill it. RestoreDC
  // then puts back the caller's mode and text colour.
  win::SetBkMode(DC, win::TRANSPARENT);
  win::SetTextColor(DC, c);
  win::DrawTextA(DC, S.c_str(), int(S.size()), &R, win::UINT(Flags));
  win::RestoreDC(DC, saved);
}

}  // namespace vcl
