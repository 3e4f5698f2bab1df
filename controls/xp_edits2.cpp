/*
 * Implements a text edit that keeps its own text, selection, caret, scrolling, undo and number
 * formatting. Keys, mouse, menu and IME input that change the text end in InsertText or a delete
 * method, which build the new text in a copy, hand it to StoreText, measure the visible part again
 * and call Change. StoreText also keeps the undo text and FDisplayText, which is what gets
 * measured. Text set by the program comes through SetWideText and CM_TEXTCHANGED instead, which
 * puts the caret at the end. Positions are character indexes and can be set before there is a
 * window; CreateWnd then measures them.
 */
#include "xp_edits2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common_graphics.h"
#include "rt_utils.h"
#include "vcl/clipbrd.h"
#include "vcl/forms.h"
#include "vcl/sysutils.h"
#include "vcl/themes.h"
#include "win/user_imm.h"
#include "win/winnls.h"
#include "xp_control_utils.h"

namespace ctl {

using vcl::TColor;
using vcl::TMessage;
using vcl::TRect;

vcl::TPopupMenu* EditPopupMenu = nullptr;
std::vector<TCustomXPEdit*>* TransparentEditList = nullptr;
win::HHOOK TransparentEditHook = nullptr;

namespace {

constexpr int kChunk = 32;

// The edit whose context menu is open: the menu's handlers act on it.
TCustomXPEdit* gMenuEdit = nullptr;
vcl::TMenuItem* gUndoItem = nullptr;
vcl::TMenuItem* gCutItem = nullptr;
vcl::TMenuItem* gCopyItem = nullptr;
vcl::TMenuItem* gPasteItem = nullptr;
vcl::TMenuItem* gDeleteItem = nullptr;
vcl::TMenuItem* gSelectAllItem = nullptr;

void CreateEditPopupMenu() {
  EditPopupMenu = new vcl::TPopupMenu(nullptr);
  auto add = [](const char* caption, void (*action)(TCustomXPEdit*)) {
    auto* item = new vcl::TMenuItem(EditPopupMenu);
    item->Caption = caption;
    if (action)
      item->OnClick = [action](vcl::TObject*) {
        // The edit may have been destroyed since the menu opened; its destructor has then cleared
        // gMenuEdit.
        if (gMenuEdit) action(gMenuEdit);
      };
    EditPopupMenu->Items()->Add(item);
    return item;
  };
  gUndoItem = add("&Undo", [](TCustomXPEdit* e) { e->Undo(); });
  add("-", nullptr);
  gCutItem = add("Cu&t", [](TCustomXPEdit* e) { e->CutToClipboard(); });
  gCopyItem = add("&Copy", [](TCustomXPEdit* e) { e->CopyToClipboard(); });
  gPasteItem = add("&Paste", [](TCustomXPEdit* e) { e->PasteClipboardText(); });
  gDeleteItem = add("&Delete", [](TCustomXPEdit* e) { e->DeleteSelection(); });
  add("-", nullptr);
  gSelectAllItem = add("Select &All", [](TCustomXPEdit* e) { e->SelectAll(); });
}

struct TEditResources {
  ~TEditResources() {
    delete EditPopupMenu;
    EditPopupMenu = nullptr;
    if (TransparentEditHook) win::UnhookWindowsHookEx(TransparentEditHook);
    TransparentEditHook = nullptr;
    delete TransparentEditList;
    TransparentEditList = nullptr;
  }
};
TEditResources gResources;

bool IsLoading(const vcl::TComponent* c) {
  return c->ComponentState().Contains(vcl::csLoading) || c->ComponentState().Contains(vcl::csReading);
}

// The run-time's decimal separator is '.' while a number is read or written.
struct TPointSeparator {
  char saved = vcl::DecimalSeparator;
  TPointSeparator() { vcl::DecimalSeparator = '.'; }
  ~TPointSeparator() { vcl::DecimalSeparator = saved; }
};

const char kDigits[] = "0123456789ABCDEF";
int RadixValue(TRadix r) {
  switch (r) {
    case rdxBinary: return 2;
    case rdxOctal: return 8;
    case rdxHexadecimal: return 16;
    default: return 10;
  }
}

bool Allowed(char16_t c, TNumberTypeEx type, TRadix radix) {
  if (c > 0xFF) return false;
  if ((type == ntSignedInt || type == ntFloat) && c == u'-') return true;
  if (type == ntFloat && c == u'.') return true;
  switch (radix) {
    case rdxBinary: return c == u'0' || c == u'1';
    case rdxOctal: return c >= u'0' && c <= u'7';
    case rdxHexadecimal:
      return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    default: return c >= u'0' && c <= u'9';
  }
}

bool IsDbcsLead(char c) { return win::IsDBCSLeadByte(win::BYTE(c)) != 0; }

}  // namespace

bool XPEditShiftPressed() { return win::GetAsyncKeyState(win::VK_SHIFT) < 0; }

void InitXPEditResources() {
  if (EditPopupMenu) return;
  if (!TransparentEditList) TransparentEditList = new std::vector<TCustomXPEdit*>();
  CreateEditPopupMenu();
  LoadXPEditGlyphs();
}

bool TCustomXPEdit::registered_ = [] {
  using E = TCustomXPEdit;
  RegisterXPInputClasses();
  XPRegisterMessage<E>(win::WM_SETFOCUS, &E::WMSetFocus);
  XPRegisterMessage<E>(win::WM_KILLFOCUS, &E::WMKillFocus);
  XPRegisterMessage<E>(win::WM_CANCELMODE, &E::WMCancelMode);
  XPRegisterMessage<E>(win::WM_GETDLGCODE, &E::WMGetDlgCode);
  XPRegisterMessage<E>(win::WM_SETCURSOR, &E::WMSetCursor);
  XPRegisterMessage<E>(win::WM_SIZE, &E::WMSize);
  XPRegisterMessage<E>(win::WM_GETTEXT, &E::WMGetText);
  XPRegisterMessage<E>(win::WM_GETTEXTLENGTH, &E::WMGetTextLength);
  XPRegisterMessage<E>(win::WM_SETTEXT, &E::WMSetText);
  XPRegisterMessage<E>(win::WM_IME_NOTIFY, &E::WMImeNotify);
  XPRegisterMessage<E>(win::WM_IME_COMPOSITION, &E::WMImeComposition);
  XPRegisterMessage<E>(win::WM_ERASEBKGND, &E::WMEraseBkgnd);
  XPRegisterMessage<E>(vcl::CM_ENTER, &E::CMEnter);
  XPRegisterMessage<E>(vcl::CM_ENABLEDCHANGED, &E::CMEnabledChanged);
  XPRegisterMessage<E>(vcl::CM_FONTCHANGED, &E::CMFontChanged);
  XPRegisterMessage<E>(vcl::CM_CTL3DCHANGED, &E::CMCtl3DChanged);
  XPRegisterMessage<E>(vcl::CM_TEXTCHANGED, &E::CMTextChanged);
  XPRegisterMessage<E>(vcl::CM_MOUSEENTER, &E::CMMouseEnter);
  XPRegisterMessage<E>(vcl::CM_MOUSELEAVE, &E::CMMouseLeave);
  return true;
}();

// The comma expression makes the shared menu and glyphs before the base class constructor runs,
// and passes AOwner on.
TCustomXPEdit::TCustomXPEdit(vcl::TComponent* AOwner) : TXPCustomControl((InitXPEditResources(), AOwner)) {
  ControlStyle.Include(vcl::csClickEvents);
  ControlStyle.Include(vcl::csDoubleClicks);
  ControlStyle.Exclude(vcl::csOpaque);
  SetBounds(Left(), Top(), 121, 21);
  SetParentColor(false);
  SetColor(vcl::clWindow);
  Cursor = vcl::crDefault;
  SetTabStop(true);
  FTransparent = true;  // so that SetTransparent(false) below takes effect
  SetTransparent(false);
  UpdateMetrics();
  ClearUndo();
}

TCustomXPEdit::~TCustomXPEdit() {
  if (gMenuEdit == this) gMenuEdit = nullptr;
  UnregisterTransparentEdit(this);
}

// ---- text ----

std::string TCustomXPEdit::GetText() { return vcl::WideToAnsi(GetWideText()); }

void TCustomXPEdit::SetText(const std::string& Value) {
  SetWideText(vcl::AnsiToWide(Value));
  ClearUndo();
}

std::u16string TCustomXPEdit::GetWideText() {
  if (!OEMConvert) return FWideText;
  std::string a = rt::WideToAnsiThreadCP(FWideText);
  std::string c(a.size(), '\0');
  if (!a.empty()) win::OemToCharBuffA(a.data(), c.data(), win::DWORD(a.size()));
  return vcl::AnsiToWide(c);
}

void TCustomXPEdit::SetWideText(const std::u16string& Value) {
  std::u16string before = FWideText;
  StoreText(Value);
  if (FWideText != before) {
    Perform(vcl::CM_TEXTCHANGED);
    Invalidate();
  }
}

void TCustomXPEdit::StoreText(const std::u16string& Value) {
  // The copy is needed: Undo passes FUndoText itself, which is overwritten below before the new
  // text is stored.
  std::u16string s = Value;
  if (OEMConvert) {
    std::string a = vcl::WideToAnsi(s);
    std::string o(a.size(), '\0');
    if (!a.empty()) win::CharToOemBuffA(a.data(), o.data(), win::DWORD(a.size()));
    s = vcl::AnsiToWide(o);
  }
  if (s == FWideText) return;
  // Only the first change after arming saves the old text, so a run of edits is undone as one.
  // Starting at "ab", typing "c" and "d" stores "abc" and "abcd" while FUndoText stays "ab".
  if (FUndoArmed) {
    FUndoText = FWideText;
    FUndoArmed = false;
  }
  FWideText = s;
  FUndoAvailable = true;
  UpdateDisplayText();
}

// Both texts have the same length, so caret, selection and scroll positions are valid in either.
// The password character replaces the characters on display only.
void TCustomXPEdit::UpdateDisplayText() {
  FDisplayText = FPasswordChar ? std::u16string(FWideText.size(), FPasswordChar) : FWideText;
}

void TCustomXPEdit::Clear() { StoreText(u""); }

// Compares with the text of the last StoreModified, so typing a character and deleting it again
// leaves the control unmodified. The Modified flag that Change sets is separate.
bool TCustomXPEdit::GetModified() { return FWideText != FStoredText; }
void TCustomXPEdit::StoreModified() { FStoredText = FWideText; }

void TCustomXPEdit::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  Invalidate();
}

void TCustomXPEdit::SetHideSelection(bool Value) {
  if (FHideSelection == Value) return;
  FHideSelection = Value;
  Invalidate();
}

void TCustomXPEdit::SetPasswordChar(char16_t Value) {
  if (FPasswordChar == Value) return;
  FPasswordChar = Value;
  UpdateDisplayText();
  Invalidate();
}

void TCustomXPEdit::ApplyCharCase(std::u16string& S) {
  if (FCharCase == vcl::ecNormal) return;
  std::string a = vcl::WideToAnsi(S);
  for (char& c : a) {
    if (FCharCase == vcl::ecUpperCase && c >= 'a' && c <= 'z') c = char(c - 32);
    if (FCharCase == vcl::ecLowerCase && c >= 'A' && c <= 'Z') c = char(c + 32);
  }
  S = vcl::AnsiToWide(a);
}

void TCustomXPEdit::SetCharCase(vcl::TEditCharCase Value) {
  if (FCharCase == Value) return;
  FCharCase = Value;
  std::u16string s = FWideText;
  ApplyCharCase(s);
  StoreText(s);
}

void TCustomXPEdit::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  RecreateWnd();
}

void TCustomXPEdit::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  if (Value) Perform(vcl::CM_FONTCHANGED);
}

void TCustomXPEdit::SetHotTrack(bool Value) {
  if (FHotTrack == Value) return;
  FHotTrack = Value;
  SetHotUnderline(false);
}

// ---- numbers ----

long double TCustomXPEdit::GetNumberValue() {
  TPointSeparator point;
  std::string text = GetText();
  switch (FNumberType) {
    case ntUnsignedInt: {
      // Reads digit by digit: hexadecimal "1F" gives 1, then 1 * 16 + 15 = 31. Empty text gives 0,
      // and a character that is no digit of the radix counts as 0.
      int radix = RadixValue(FNumberRadix);
      uint64_t v = 0;  // wraps on overflow, as 64-bit two's complement would
      for (char c : text) {
        int digit = 0;
        for (int d = 0; d < radix; ++d)
          if (std::toupper(static_cast<unsigned char>(c)) == kDigits[d]) digit = d;
        v = v * uint64_t(radix) + uint64_t(digit);
      }
      return static_cast<long double>(static_cast<int64_t>(v));
    }
    case ntSignedInt: return static_cast<long double>(vcl::StrToInt64Def(text, 0));
    case ntFloat: return vcl::StrToFloatDef(text, 0);
    default: return 0;
  }
}

void TCustomXPEdit::SetNumberValue(double Value) {
  TPointSeparator point;
  switch (FNumberType) {
    case ntUnsignedInt: {
      // Rounds to a whole number; in the default rounding mode a half goes to the even neighbour,
      // 2.5 to 2 and 3.5 to 4. The test r == r below fails for NaN alone, which is written as 0.
      double r = std::nearbyint(Value);
      // out of the 64-bit range: the nearest end of it
      int64_t n = !(r == r) ? 0 : r >= 9.2233720368547758e18 ? INT64_MAX : r <= -9.2233720368547758e18 ? INT64_MIN : int64_t(r);
      uint64_t u = uint64_t(n);  // a negative value is written in two's complement
      int radix = RadixValue(FNumberRadix);
      std::string digits;
      if (u == 0) digits = "0";
      for (; u; u /= uint64_t(radix)) digits.insert(digits.begin(), kDigits[u % uint64_t(radix)]);
      SetText(digits);
      break;
    }
    case ntSignedInt: {
      double r = std::nearbyint(Value);
      int64_t n = !(r == r) ? 0 : r >= 9.2233720368547758e18 ? INT64_MAX : r <= -9.2233720368547758e18 ? INT64_MIN : int64_t(r);
      SetText(std::to_string(n));
      break;
    }
    case ntFloat: {
      // The largest double has 309 digits before the point, so with sign, point and terminator 88
      // decimals still fit; snprintf cuts off what goes beyond.
      char buf[400];
      std::snprintf(buf, sizeof buf, "%.*f", int(FNumberPrecision), Value);
      SetText(buf);
      break;
    }
    default: break;
  }
}

void TCustomXPEdit::SetNumberType(TNumberTypeEx Value) {
  if (FNumberType == Value) return;
  bool loading = IsLoading(this);
  // The value is read under the old type and written back under the new one. During loading the
  // text is left alone, since the properties arrive one by one and the text may not match the type
  // yet.
  long double v = loading ? 0 : GetNumberValue();
  FNumberType = Value;
  if (Value == ntSignedInt || Value == ntFloat) FNumberRadix = rdxDecimal;
  if (!loading) SetNumberValue(double(v));
  NumberTypeChanged();
}

void TCustomXPEdit::SetNumberRadix(TRadix Value) {
  if (FNumberRadix == Value) return;
  bool loading = IsLoading(this);
  long double v = loading ? 0 : GetNumberValue();
  FNumberRadix = Value;
  // With type ntSignedInt and text "255", choosing rdxHexadecimal reads 255, switches the type to
  // ntUnsignedInt and writes "FF".
  if (Value != rdxDecimal && FNumberType != ntNone) FNumberType = ntUnsignedInt;
  if (!loading) SetNumberValue(double(v));
}

void TCustomXPEdit::SetNumberPrecision(TPrecision Value) {
  if (FNumberPrecision == Value) return;
  if (IsLoading(this)) {
    FNumberPrecision = Value;
    return;
  }
  // The text itself is rounded: in a float edit "3.14159" becomes "3.14" at a precision of 2, and
  // raising the precision later adds zeros, not the lost digits.
  long double v = GetNumberValue();
  FNumberPrecision = Value;
  SetNumberValue(double(v));
}

// ---- selection, caret and scrolling ----

std::u16string TCustomXPEdit::SelText() const {
  int s = std::min<int>(SelStart(), int(FWideText.size()));
  return FWideText.substr(size_t(s), size_t(SelLength()));
}

void TCustomXPEdit::SetSelStart(int Value) {
  Value = std::clamp(Value, 0, int(FWideText.size()));
  if (Value == SelStart()) return;
  // The caret must move before the selection collapses: SetSelLength takes the anchor from the
  // caret when the selection end lies before the anchor. Going from 2 to 5 sets caret and anchor
  // to 5, and the end, still at 2, then follows to 5.
  SetCaretPosition(Value);
  FSelAnchor = Value;
  SetSelLength(0);
}

void TCustomXPEdit::SetSelLength(int Value) {
  Value = std::clamp(Value, 0, std::max(0, int(FWideText.size()) - SelStart()));
  if (Value == SelLength()) return;
  // A selection made towards the left has its caret at the left end; taking that as the anchor
  // lets the new length count rightwards.
  if (FSelEnd < FSelAnchor) FSelAnchor = FCaretPos;
  FSelEnd = FSelAnchor + Value;
  Invalidate();
}

void TCustomXPEdit::SelectAll() {
  SetSelStart(0);
  SetSelLength(int(FWideText.size()));
  SetCaretPosition(SelLength());
}

// Needed after the text became shorter, since positions may then point past its end. The visible
// counts are not measured again here; callers do that by way of SetScrollOffset.
void TCustomXPEdit::ClampPositions() {
  int n = int(FWideText.size());
  FSelAnchor = std::clamp(FSelAnchor, 0, n);
  FSelEnd = std::clamp(FSelEnd, 0, n);
  FCaretPos = std::clamp(FCaretPos, 0, n);
  FScrollOffset = std::clamp(FScrollOffset, 0, n);
}

// Moves the caret as a key or the mouse would. With Shift down or a drag under way FSelAnchor
// stays and FSelEnd follows: from 3, Shift+Right selects the character at index 3. Otherwise the
// selection collapses at the new place.
void TCustomXPEdit::MoveCaret(int Position) {
  int p = std::clamp(Position, 0, int(FDisplayText.size()));
  bool shift = XPEditShiftPressed();
  if (!shift && !FMouseSelecting) {
    // Goes first because it repaints only if something was selected, which the two assignments
    // below would hide.
    SetSelLength(0);
    FSelAnchor = p;
    FSelEnd = p;
  }
  if (FCaretPos == p) {
    UpdateCaretPos();
    return;
  }
  if (shift || FMouseSelecting) {
    FSelEnd = p;
    Invalidate();
  }
  SetCaretPosition(p);
}

void TCustomXPEdit::SetCaretPosition(int Position) {
  FCaretPos = Position;
  if (!HandleAllocated()) return;
  // Scrolls only when the caret would leave the view. With offset 4 and 10 whole characters
  // visible, positions 4 to 14 keep the offset; 3 makes it 3, and 15 brings the caret near the
  // right edge.
  if (Position < FScrollOffset)
    SetScrollOffset(Position);
  else if (Position > FScrollOffset + FFullVisibleCount)
    SetScrollOffset(FirstVisibleForCaret(Position));
  UpdateCaretPos();
}

// Also called with the offset unchanged after an edit, to measure the visible counts again and
// repaint.
void TCustomXPEdit::SetScrollOffset(int Index) {
  FScrollOffset = Index;
  if (!HandleAllocated()) return;
  FVisibleCount = VisibleCountFrom(FScrollOffset, true);
  FFullVisibleCount = VisibleCountFrom(FScrollOffset, false);
  Invalidate();
}

void TCustomXPEdit::ScrollToCaret() {
  if (!HandleAllocated()) return;  // measuring needs the window; it is not made for it
  SetScrollOffset(FirstVisibleForCaret(FCaretPos));
  UpdateCaretPos();
}

void TCustomXPEdit::UpdateCaretPos() {
  if (!HandleAllocated()) return;
  int first = std::clamp(FScrollOffset, 0, int(FDisplayText.size()));
  int caret = std::clamp(FCaretPos, first, int(FDisplayText.size()));
  int x = TextExtent(first, caret - first);
  int inset = FBorderWidth + FMargin;
  if (Focused()) win::SetCaretPos(inset + x, inset);
  // The IME's composition window is kept at the caret, so that text being composed appears where
  // it will go. Release gives the context back on every way out of this block.
  if (win::HIMC imc = win::ImmGetContext(Handle())) {
    win::COMPOSITIONFORM form;
    form.dwStyle = win::CFS_POINT;
    form.ptCurrentPos = win::POINT{inset + x, inset};
    struct Release {
      win::HWND h;
      win::HIMC c;
      ~Release() { win::ImmReleaseContext(h, c); }
    } release{Handle(), imc};
    win::ImmSetCompositionWindow(imc, &form);
  }
}

// Windows has one caret per message queue, so it is made on gaining the focus and destroyed on
// losing it. It is placed before being shown, to avoid a flash at another position.
void TCustomXPEdit::CreateEditCaret() {
  TRect r;
  GetTextRect(r);
  win::CreateCaret(Handle(), nullptr, 1, r.Height());
  UpdateCaretPos();
  win::ShowCaret(Handle());
}

void TCustomXPEdit::DestroyEditCaret() {
  win::HideCaret(Handle());
  win::DestroyCaret();
}

void TCustomXPEdit::EndMouseSelect() { FMouseSelecting = false; }

bool TCustomXPEdit::PtInTextRect(int X, int Y) {
  TRect r;
  GetTextRect(r);
  return X >= r.left && X < r.right && Y >= r.top && Y < r.bottom;
}

void TCustomXPEdit::UpdateCursor() {
  win::POINT p;
  win::GetCursorPos(&p);
  vcl::TPoint c = ScreenToClient(vcl::TPoint{p.x, p.y});
  Cursor = PtInTextRect(c.x, c.y) ? vcl::crIBeam : vcl::crDefault;
}

int TCustomXPEdit::GetTextHeight() {
  win::TEXTMETRICA tm{};
  win::GetTextMetricsA(Canvas()->Handle(), &tm);
  return tm.tmHeight;
}

// ---- measuring ----

int TCustomXPEdit::TextExtent(int Start, int Count) {
  Start = std::clamp(Start, 0, int(FDisplayText.size()));
  Count = std::clamp(Count, 0, int(FDisplayText.size()) - Start);
  if (Count == 0) return 0;
  win::SIZE sz{};
  win::GetTextExtentPoint32W(Canvas()->Handle(), reinterpret_cast<win::LPCWSTR>(FDisplayText.data() + Start), Count,
                             &sz);
  return sz.cx;
}

std::vector<int> TCustomXPEdit::CharWidths(int Start, int Count) {
  std::vector<int> widths;
  Start = std::clamp(Start, 0, int(FDisplayText.size()));
  Count = std::clamp(Count, 0, int(FDisplayText.size()) - Start);
  win::HDC dc = Canvas()->Handle();
  for (int at = Start; at < Start + Count; at += kChunk) {
    int n = std::min(kChunk, Start + Count - at);
    int fit = 0;
    win::INT dx[kChunk] = {};
    win::SIZE sz{};
    win::GetTextExtentExPointW(dc, reinterpret_cast<win::LPCWSTR>(FDisplayText.data() + at), n, 0x7FFFFFFF, &fit, dx,
                               &sz);
    // dx holds running totals from the start of the block: 7, 15, 20 stand for the widths 7, 8 and
    // 5. Each block starts again from 0, so its first entry is a width already.
    for (int i = 0; i < n; ++i) widths.push_back(dx[i] - (i ? dx[i - 1] : 0));
  }
  return widths;
}

int TCustomXPEdit::AvailableWidth(bool Partial) {
  TRect r;
  GetTextRect(r);
  int w = r.Width();
  if (!Partial) {
    win::TEXTMETRICA tm{};
    win::GetTextMetricsA(Canvas()->Handle(), &tm);
    w -= tm.tmOverhang;
  }
  return w;
}

// Counts the characters that fit from Start on; Partial adds the one cut off by the right edge.
// With a width of 25 and characters 10 wide, two fit whole and the partial count is 3.
int TCustomXPEdit::VisibleCountFrom(int Start, bool Partial) {
  Start = std::clamp(Start, 0, int(FDisplayText.size()));
  int left = AvailableWidth(Partial);
  std::vector<int> widths = CharWidths(Start, int(FDisplayText.size()) - Start);
  int count = 0;
  for (int w : widths) {
    if (w > left) {
      if (Partial) ++count;
      break;
    }
    left -= w;
    ++count;
  }
  return count;
}

// Finds the smallest offset at which the text up to P still fits, walking left from P. With 25
// free and characters 10 wide, P = 8 gives 6. P itself is returned when not even one character
// fits.
int TCustomXPEdit::FirstVisibleForCaret(int P) {
  P = std::clamp(P, 0, int(FDisplayText.size()));
  int left = AvailableWidth(false);
  std::vector<int> widths = CharWidths(0, P);
  int i = P;
  while (i > 0 && widths[size_t(i - 1)] <= left) {
    left -= widths[size_t(i - 1)];
    --i;
  }
  return i;
}

int TCustomXPEdit::CharIndexAt(vcl::TPoint P) {
  TRect r;
  GetTextRect(r);
  int d = P.x - r.left;
  int result = std::clamp(FScrollOffset, 0, int(FDisplayText.size()));
  if (d >= 0) {
    std::vector<int> widths = CharWidths(result, FVisibleCount);
    for (int w : widths) {
      // The nearer side of the character counts: in one 10 wide, a distance of 5 gives the
      // position before it and 6 the one after.
      if (w / 2 >= d) return result;
      d -= w;
      ++result;
    }
    return result;
  }
  // A point left of the text looks at the hidden character before the offset, so dragging there
  // scrolls back one character at a time.
  if (result == 0) return 0;
  int w = CharWidths(result - 1, 1).front();
  return w / 2 >= -d ? result : result - 1;
}

// ---- words ----

int TCustomXPEdit::PrevWordStart() {
  // Skips spaces to the left, then the word before them: in "ab cd " with the caret at 6 it passes
  // 5 and stops at 3. Only the space separates words, so punctuation belongs to them.
  int i = std::clamp(FCaretPos, 0, int(FWideText.size()));
  while (i > 0 && FWideText[size_t(i - 1)] == u' ') --i;
  while (i > 0 && FWideText[size_t(i - 1)] != u' ') --i;
  return i;
}

int TCustomXPEdit::NextWordStart() {
  int n = int(FWideText.size());
  int i = std::clamp(FCaretPos, 0, n);
  while (i < n && FWideText[size_t(i)] != u' ') ++i;
  while (i < n && FWideText[size_t(i)] == u' ') ++i;
  return i;
}

void TCustomXPEdit::SelectWordAt(int P) {
  const std::u16string& t = FWideText;
  int n = int(t.size());
  P = std::clamp(P, 0, n);
  int start = -1, end = -1;
  auto wordEndFrom = [&](int i) {
    while (i < n && t[size_t(i)] != u' ') ++i;
    return i;
  };
  auto wordStartBefore = [&](int i) {
    while (i > 0 && t[size_t(i - 1)] != u' ') --i;
    return i;
  };
  // On a word, that word is taken; on a space or at the end, the word before it, failing that the
  // first one after. In "ab  cd", P = 3 selects "ab".
  if (P < n && t[size_t(P)] != u' ') {
    start = wordStartBefore(P);
    end = wordEndFrom(P);
  } else {
    int i = P;
    while (i > 0 && t[size_t(i - 1)] == u' ') --i;
    if (i > 0) {
      end = i;
      start = wordStartBefore(i);
    } else {
      int j = P;
      while (j < n && t[size_t(j)] == u' ') ++j;
      if (j < n) {
        start = j;
        end = wordEndFrom(j);
      }
    }
  }
  if (start < 0) return;
  FSelAnchor = start;
  FSelEnd = end;
  Invalidate();
  SetCaretPosition(end);
}

// ---- editing ----

void TCustomXPEdit::InsertText(const std::u16string& Text) {
  if (FReadOnly || Text.empty()) return;
  std::u16string t = Text;
  {
    // While this is set, CMTextChanged returns before it moves the caret to the end and calls
    // Change; Reset clears it on every way out.
    FInternalChange = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{FInternalChange};
    int n = int(FWideText.size());
    int selStart = std::clamp(SelStart(), 0, n);
    int selLen = std::clamp(SelLength(), 0, n - selStart);
    std::u16string s = FWideText;
    s.erase(size_t(selStart), size_t(selLen));
    MoveCaret(selStart);
    // Runs backwards so that erasing a character does not shift those still to be looked at.
    for (size_t i = t.size(); i-- > 0;) {
      if (t[i] < u' ')
        t[i] = u' ';
      else if (FNumberType != ntNone && !Allowed(t[i], FNumberType, FNumberRadix))
        t.erase(i, 1);
    }
    // Cuts the new text to the room left: with a limit of 10 and 8 characters remaining once the
    // selection is removed, 2 get in.
    if (FMaxLength > 0 && int(s.size() + t.size()) > FMaxLength)
      t.resize(size_t(std::max(0, FMaxLength - int(s.size()))));
    ApplyCharCase(t);
    int at = std::clamp(FCaretPos, 0, int(s.size()));
    s.insert(size_t(at), t);
    StoreText(s);
    ClampPositions();
  }
  // With the caret at both the left edge and the end of the text nothing would be visible, so the
  // view moves back to show what precedes it. Otherwise the counts are measured anew, which
  // SetCaretPosition below relies on.
  if (FCaretPos == FScrollOffset && FCaretPos == int(FDisplayText.size()))
    ScrollToCaret();
  else
    SetScrollOffset(FScrollOffset);
  SetCaretPosition(FCaretPos + int(t.size()));
  SetSelStart(FCaretPos);
  Change();
}

// Removes characters to the right of the caret, at most those that exist. It neither scrolls nor
// calls Change; DeleteForward and DeleteBackward do that.
void TCustomXPEdit::DeleteAtCaret(int Count) {
  FInternalChange = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{FInternalChange};
  std::u16string s = FWideText;
  int at = std::clamp(FCaretPos, 0, int(s.size()));
  s.erase(size_t(at), size_t(std::clamp(Count, 0, int(s.size()) - at)));
  StoreText(s);
  // with Shift held a caret move extended the selection: it must not reach past the end
  ClampPositions();
}

void TCustomXPEdit::DeleteForward(int Count) {
  if (FReadOnly) return;
  DeleteAtCaret(Count);
  if (FCaretPos == FScrollOffset && FScrollOffset == int(FDisplayText.size()))
    ScrollToCaret();
  else
    SetScrollOffset(FScrollOffset);
  Change();
}

void TCustomXPEdit::DeleteBackward(int Count) {
  if (FReadOnly || FCaretPos == 0) return;
  // The caret steps back first and the deletion then runs forwards: in "abcd" with the caret at 3,
  // it moves to 2 and "c" goes.
  MoveCaret(FCaretPos - Count);
  DeleteAtCaret(Count);
  if (FScrollOffset == FCaretPos)
    ScrollToCaret();
  else
    SetScrollOffset(FScrollOffset);
  Change();
}

void TCustomXPEdit::DeleteSelection() {
  if (FReadOnly) return;
  // Read before MoveCaret, which collapses the selection unless Shift is down.
  int n = SelLength();
  MoveCaret(SelStart());
  DeleteForward(n);
}

void TCustomXPEdit::CopyToClipboard() {
  if (FPasswordChar) return;
  std::u16string t = SelText();
  // One unit more than the text, for the terminating zero that CF_UNICODETEXT needs, at two bytes
  // a unit. The clipboard requires a moveable block.
  win::HGLOBAL mem = win::GlobalAlloc(win::GMEM_MOVEABLE, (t.size() + 1) * 2);
  if (!mem) return;
  auto* p = static_cast<char16_t*>(win::GlobalLock(mem));
  std::memcpy(p, t.c_str(), (t.size() + 1) * 2);
  win::GlobalUnlock(mem);
  vcl::Clipboard()->Open();
  struct Close {
    ~Close() { vcl::Clipboard()->Close(); }
  } close;
  vcl::Clipboard()->Clear();
  // The block belongs to the clipboard from here on and must not be freed here.
  vcl::Clipboard()->SetAsHandle(win::CF_UNICODETEXT, mem);
}

void TCustomXPEdit::CutToClipboard() {
  CopyToClipboard();
  DeleteSelection();
}

void TCustomXPEdit::PasteClipboardText() {
  std::u16string text;
  // The inner block closes the clipboard before InsertText runs, so an OnChange handler can open
  // it itself. If there is no Unicode text, nothing is inserted.
  vcl::Clipboard()->Open();
  {
    struct Close {
      ~Close() { vcl::Clipboard()->Close(); }
    } close;
    if (win::HANDLE h = vcl::Clipboard()->GetAsHandle(win::CF_UNICODETEXT)) {
      size_t bytes = win::GlobalSize(h);
      if (auto* p = static_cast<const char16_t*>(win::GlobalLock(h))) {
        size_t n = 0;
        while (n < bytes / 2 && p[n]) ++n;  // never past the block
        text.assign(p, n);
        win::GlobalUnlock(h);
      }
    }
  }
  InsertText(text);
}

void TCustomXPEdit::PasteFromClipboard() { PasteClipboardText(); }

void TCustomXPEdit::Undo() {
  if (!CanUndo()) return;
  // Arming makes StoreText save the present text as the new undo text, so a second Undo restores
  // it: "abcd" goes back to "ab", then to "abcd" again.
  FUndoArmed = true;
  StoreText(FUndoText);
  FUndoArmed = true;
  Perform(vcl::CM_TEXTCHANGED);
  SelectAll();
}

void TCustomXPEdit::ClearUndo() {
  FUndoText.clear();
  FUndoAvailable = false;
  FUndoArmed = true;
}

void TCustomXPEdit::Change() {
  if (ComponentState().Contains(vcl::csLoading) || UpdateCount > 0) return;
  Modified = true;
  if (OnChange) OnChange(this);
}

// ---- keys and mouse ----

void TCustomXPEdit::KeyDown(win::WORD& Key, vcl::TShiftState Shift) {
  TXPCustomControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  using vcl::ssAlt;
  using vcl::ssCtrl;
  using vcl::ssShift;
  // The product is the intersection of the sets: mouse buttons in Shift drop out, so the
  // comparisons below see the three modifiers only.
  vcl::TShiftState mods = Shift * vcl::TShiftState{ssShift, ssAlt, ssCtrl};
  bool none = mods.Empty();
  bool shiftOnly = mods == vcl::TShiftState{ssShift};
  bool ctrlOnly = mods == vcl::TShiftState{ssCtrl};
  switch (Key) {
    case win::VK_BACK:
      if (mods == vcl::TShiftState{ssAlt}) Undo();
      break;
    case win::VK_END: MoveCaret(int(FDisplayText.size())); break;
    case win::VK_HOME: MoveCaret(0); break;
    case win::VK_LEFT: MoveCaret(mods.Contains(ssCtrl) ? PrevWordStart() : FCaretPos - 1); break;
    case win::VK_RIGHT: MoveCaret(mods.Contains(ssCtrl) ? NextWordStart() : FCaretPos + 1); break;
    case win::VK_INSERT:
      if (shiftOnly)
        PasteClipboardText();
      else if (ctrlOnly)
        CopyToClipboard();
      break;
    case win::VK_DELETE:
      if (none) {
        if (SelLength() > 0)
          DeleteSelection();
        else
          DeleteForward(1);
      } else if (shiftOnly) {
        CutToClipboard();
      }
      break;
    default: break;
  }
}

void TCustomXPEdit::KeyPress(char& Key) {
  TXPCustomControl::KeyPress(Key);
  if (Key == 0 || KeyPressLock > 0) return;
  HandleChar(Key);
}

void TCustomXPEdit::HandleChar(char& Key) {
  // After an IME result its characters arrive once more as single bytes. FImeResultBytes counts
  // two for each UTF-16 unit, so a single byte or a completed lead and trail pair takes off 2. For
  // two double-byte characters it starts at 4: the first pair brings it to 2, the second to 0, and
  // only then is the whole FImeResultText inserted.
  if (FImeResultBytes > 0) {
    if (FImeLeadPending) {
      FImeLeadPending = false;
      FImeResultBytes -= 2;
    } else if (IsDbcsLead(Key)) {
      FImeLeadPending = true;
    } else {
      FImeResultBytes -= 2;
    }
    if (FImeResultBytes > 0) return;  // an echo of the result, swallowed
  }
  FImeLeadPending = false;
  if (!FImeResultText.empty()) {
    std::u16string t;
    t.swap(FImeResultText);
    InsertText(t);
    Key = 0;
    return;
  }
  if (IsDbcsLead(Key)) {
    Key = 0;
    return;
  }
  // As a signed char a byte above 127 would be negative and pass for a control code.
  unsigned char c = static_cast<unsigned char>(Key);
  if (c > 31) {
    InsertText(vcl::AnsiToWide(std::string(1, Key)));
    return;
  }
  switch (c) {
    case 3: CopyToClipboard(); break;
    case 8:
      if (SelLength() > 0)
        DeleteSelection();
      else
        DeleteBackward(1);
      break;
    case 22: PasteClipboardText(); break;
    case 24: CutToClipboard(); break;
    case 26: Undo(); break;
    default: break;
  }
}

void TCustomXPEdit::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  TXPCustomControl::MouseDown(Button, Shift, X, Y);
  if ((Button == vcl::mbLeft || Button == vcl::mbRight) && !Focused() && CanFocus()) SetFocus();
  if (Button != vcl::mbLeft || Shift.Contains(vcl::ssDouble) || !PtInTextRect(X, Y)) return;
  // Runs while FMouseSelecting is still false, so that without Shift the old selection collapses
  // and the anchor lands under the mouse. Set earlier, the flag would make the click extend the
  // old selection.
  MoveCaret(CharIndexAt(vcl::TPoint{X, Y}));
  win::SetCapture(Handle());
  FMouseSelecting = true;
}

void TCustomXPEdit::MouseMove(vcl::TShiftState Shift, int X, int Y) {
  TXPCustomControl::MouseMove(Shift, X, Y);
  if (FMouseSelecting) MoveCaret(CharIndexAt(vcl::TPoint{X, Y}));
}

void TCustomXPEdit::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  // FHandle is used rather than Handle(), which would create a window where there is none. The
  // second test matters because GetCapture returns null when nothing is captured, which equals a
  // null FHandle.
  if (win::GetCapture() == FHandle && FHandle) win::ReleaseCapture();
  FMouseSelecting = false;
  TXPCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomXPEdit::DblClick() {
  win::POINT p;
  win::GetCursorPos(&p);
  vcl::TPoint c = ScreenToClient(vcl::TPoint{p.x, p.y});
  if (PtInTextRect(c.x, c.y)) SelectWordAt(CharIndexAt(c));
}

vcl::TPopupMenu* TCustomXPEdit::GetPopupMenu() {
  if (PopupMenu) return PopupMenu;
  if (!EditPopupMenu) return nullptr;
  gMenuEdit = this;
  gUndoItem->Enabled = CanUndo();
  gCutItem->Enabled = SelLength() > 0;
  gCopyItem->Enabled = SelLength() > 0;
  // Windows converts between CF_TEXT and CF_UNICODETEXT, so the one tested here also announces the
  // one that is pasted.
  gPasteItem->Enabled = win::IsClipboardFormatAvailable(win::CF_TEXT) != 0;
  gDeleteItem->Enabled = SelLength() > 0;
  gSelectAllItem->Enabled = SelLength() != int(FWideText.size());
  return EditPopupMenu;
}

// ---- messages ----

void TCustomXPEdit::WMSetFocus(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  Invalidate();
  CreateEditCaret();
}

void TCustomXPEdit::WMKillFocus(TMessage& Message) {
  DestroyEditCaret();
  InheritedMessage(StaticClass(), this, Message);
  Invalidate();
}

void TCustomXPEdit::WMCancelMode(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  EndMouseSelect();
}

void TCustomXPEdit::WMGetDlgCode(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // Without these flags a dialog's keyboard navigation would keep the arrow keys to itself. They
  // are added to what the inherited handler answered.
  Message.Result |= win::DLGC_WANTARROWS | win::DLGC_WANTCHARS;
}

void TCustomXPEdit::WMSetCursor(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  if (!ComponentState().Contains(vcl::csDesigning)) UpdateCursor();
}

void TCustomXPEdit::WMSize(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // A new width changes how many characters are visible, so the offset and the counts are worked
  // out again.
  ScrollToCaret();
}

void TCustomXPEdit::WMGetText(TMessage& Message) {
  // a zero-sized buffer gets nothing written; a password edit hands out no text, as the
  // system's password edits answer other windows
  auto* out = reinterpret_cast<char*>(Message.LParam);
  if (Message.WParam == 0 || !out) {
    Message.Result = 0;
    return;
  }
  std::string t = FPasswordChar ? std::string() : GetText();
  // One byte is kept for the terminator: a buffer of 4 takes "hel" from "hello" and the result is
  // 3.
  size_t n = std::min(t.size(), size_t(Message.WParam) - 1);
  std::memcpy(out, t.data(), n);
  out[n] = '\0';
  Message.Result = win::LRESULT(n);
}

void TCustomXPEdit::WMGetTextLength(TMessage& Message) {
  Message.Result = win::LRESULT(vcl::WideToAnsi(FWideText).size());
}

void TCustomXPEdit::WMSetText(TMessage& Message) {
  const char* p = reinterpret_cast<const char*>(Message.LParam);
  SetText(p ? p : "");
  Message.Result = 1;
}

void TCustomXPEdit::WMImeNotify(TMessage& Message) {
  if (Message.WParam == win::IMN_SETOPENSTATUS || Message.WParam == win::IMN_SETCOMPOSITIONWINDOW) {
    if (win::HIMC imc = win::ImmGetContext(Handle())) {
      win::LOGFONTA lf{};
      win::GetObjectA(Font()->Handle(), sizeof lf, &lf);
      win::ImmSetCompositionFontA(imc, &lf);
      win::ImmReleaseContext(Handle(), imc);
    }
  }
  InheritedMessage(StaticClass(), this, Message);
}

void TCustomXPEdit::WMImeComposition(TMessage& Message) {
  if (Message.LParam & win::LPARAM(win::GCS_RESULTSTR)) {
    if (win::HIMC imc = win::ImmGetContext(Handle())) {
      win::LONG bytes = win::ImmGetCompositionStringW(imc, win::GCS_RESULTSTR, nullptr, 0);
      // The call without a buffer returns the size in bytes, or a negative error code, which is
      // treated here as an empty result.
      FImeResultBytes = std::max<win::LONG>(bytes, 0);
      FImeResultText.assign(size_t(FImeResultBytes / 2), u'\0');
      if (FImeResultBytes > 0)
        win::ImmGetCompositionStringW(imc, win::GCS_RESULTSTR, FImeResultText.data(), win::DWORD(FImeResultText.size() * 2));
      win::ImmReleaseContext(Handle(), imc);
    }
  }
  // The default handling now sends the result as characters, which HandleChar swallows; both
  // fields must be filled by then.
  InheritedMessage(StaticClass(), this, Message);
}

void TCustomXPEdit::CMEnter(TMessage& Message) {
  // Entering by a mouse click does not select everything, so the click can place the caret.
  if (!AutoSelect || ControlState.Contains(vcl::csLButtonDown))
    ScrollToCaret();
  else
    SelectAll();
  InheritedMessage(StaticClass(), this, Message);
}

void TCustomXPEdit::CMEnabledChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  Invalidate();
}

void TCustomXPEdit::CMTextChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  if (FInternalChange) return;
  ClampPositions();
  SetScrollOffset(0);
  MoveCaret(int(FDisplayText.size()));
  Change();
}

void TCustomXPEdit::CMMouseEnter(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  FHot = true;
  SetHotUnderline(true);
}

void TCustomXPEdit::CMMouseLeave(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  FHot = false;
  SetHotUnderline(false);
}

void TCustomXPEdit::Loaded() {
  TXPCustomControl::Loaded();
  // Text read from the form is the starting state: it cannot be undone and does not count as
  // modified.
  ClearUndo();
  Modified = false;
}

void TCustomXPEdit::CreateWnd() {
  TXPCustomControl::CreateWnd();
  // Without a window these calls only stored the positions; now the text can be measured for them.
  SetCaretPosition(FCaretPos);
  SetScrollOffset(FScrollOffset);
  UpdateCaretPos();
  Perform(vcl::CM_FONTCHANGED);
}

}  // namespace ctl
