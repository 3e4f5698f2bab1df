/*
 * Paints a captioned frame around child controls and, built on that, keeps radio buttons in step
 * with a list of strings. A change of the items runs UpdateButtons, which makes or deletes
 * buttons, sets captions and checks the current one, then ArrangeButtons, which needs a window
 * handle and so runs again once the handle exists. A button's click travels the other way, through
 * ButtonClick into FItemIndex. FReading holds back layout while a form loads, and FUpdating keeps
 * the group's own checking from counting as a click.
 */
#include "xp_groups.h"

#include <algorithm>

#include "common_graphics.h"
#include "vcl/sysutils.h"
#include "vcl/themes.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/user32.h"
#include "xp_control_utils.h"
#include "xp_graphics.h"
#include "xp_registry.h"
#include "xp_str_utils.h"
#include "xp_utils.h"

namespace ctl {

using namespace vcl;

namespace {

// The extent of a text in a font, measured on a screen context (the control may have no window yet).
win::SIZE FontTextExtent(TFont* Font, const std::string& Text) {
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, Font->Handle());
  win::SIZE s{0, 0};
  win::GetTextExtentPoint32A(dc, Text.c_str(), int(Text.size()), &s);
  // The font handle belongs to the TFont, so it is taken out of the context before the context is
  // deleted.
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  return s;
}

int FontMetricsHeight(TFont* Font) {
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, Font->Handle());
  win::TEXTMETRICA tm{};
  win::GetTextMetricsA(dc, &tm);
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  return tm.tmHeight;
}

bool IsDesigning(const TComponent* c) { return c->ComponentState().Contains(csDesigning); }

}  // namespace

// ---- TXPCustomGroupBox ----

TXPCustomGroupBox::TXPCustomGroupBox(TComponent* AOwner) : TXPCustomControl(AOwner) {
  // The frame is a container, so controls can be dropped into it; the radio group takes this style
  // away again.
  ControlStyle.Include(csAcceptsControls);
  ControlStyle.Include(csDisplayDragImage);
  ControlStyle.Exclude(csParentBackground);
  DoubleBuffered = true;
  SetParentColor(true);
  FWidth = 185;
  FHeight = 105;
}

void TXPCustomGroupBox::AdjustClientRect(TRect& Rect) {
  TXPCustomControl::AdjustClientRect(Rect);
  // The height of "0" stands for one line of text, so an empty caption reserves the same strip.
  // With a line of 13 pixels and Ctl3D on, children start at 13 + 1 + 1 = 15.
  Rect.top += FontTextExtent(Font(), "0").cy;
  win::InflateRect(&Rect, -1, -1);
  if (Ctl3D()) win::InflateRect(&Rect, -1, -1);
}

void TXPCustomGroupBox::CreateParams(TCreateParams& Params) {
  TXPCustomControl::CreateParams(Params);
  Params.Style |= win::WS_CLIPCHILDREN;
  // With these class styles Windows would redraw the whole window at every resize, and the pixels
  // kept by WMNCCalcSize would be lost.
  Params.WindowClass.style &= ~(win::CS_HREDRAW | win::CS_VREDRAW);
}

TRect TXPCustomGroupBox::CaptionRect() {
  // Measured without the "&" markers because they are not drawn as characters; otherwise the gap
  // in the frame would be too wide.
  win::SIZE s = FontTextExtent(Font(), StripHotkey(Caption()));
  return TRect(8, 0, 8 + s.cx, s.cy);
}

void TXPCustomGroupBox::Paint() {
  TCanvas* c = Canvas();
  win::HDC dc = c->Handle();
  TXPLookMode mode = GetXPLookMode();
  if (mode == xlmThemed) {
    PaintThemed(dc);
    return;
  }
  PaintParentBackground(this, dc, nullptr);
  std::string caption = Caption();
  TRect cap = CaptionRect();
  bool hasCaption = !caption.empty();
  win::HRGN saved = nullptr;
  if (hasCaption) {
    TRect gap = cap;
    // The gap is wider than the text by 4 pixels on each side: a caption from 8 to 48 gives 4 to
    // 52. The clip lasts until the frame is drawn and ends before the text is.
    win::InflateRect(&gap, 4, 0);
    BeginClipRect(dc, gap, saved, true);
  }
  TRect r = ClientRect();
  if (mode == xlmClassic) {
    // The frame's top edge runs through the middle of the caption: a height of 13 puts the dark
    // line at 6 and the light one at 7. Without a caption it sits at the top.
    int d = hasCaption ? cap.Height() / 2 : 0;
    TRect light(r.left + 1, r.top + d + 1, r.right, r.bottom);
    TRect dark(r.left, r.top + d, r.right - 1, r.bottom - 1);
    win::HBRUSH hb = win::CreateSolidBrush(ColorToRGB(clBtnHighlight));
    win::FrameRect(dc, &light, hb);
    win::DeleteObject(hb);
    win::HBRUSH sb = win::CreateSolidBrush(ColorToRGB(clBtnShadow));
    // The dark frame is drawn second, one pixel up and left of the light one, so it wins where the
    // two cross and the border looks etched.
    win::FrameRect(dc, &dark, sb);
    win::DeleteObject(sb);
  } else {
    int t = FontTextExtent(Font(), "0").cy / 2 - 1;
    int L = 0, T = t, R = FWidth, B = FHeight;
    // Walks the outline clockwise, stepping one pixel at a time round each corner. Polyline leaves
    // out the end point of its last segment, so the path returns to its start to close the frame.
    win::POINT pts[] = {{L + 2, T},     {R - 3, T},     {R - 3, T + 1}, {R - 2, T + 1}, {R - 2, T + 2},
                        {R - 1, T + 2}, {R - 1, B - 3}, {R - 2, B - 3}, {R - 2, B - 2}, {R - 3, B - 2},
                        {R - 3, B - 1}, {L + 2, B - 1}, {L + 2, B - 2}, {L + 1, B - 2}, {L + 1, B - 3},
                        {L, B - 3},     {L, T + 2},     {L + 1, T + 2}, {L + 1, T + 1}, {L + 2, T + 1},
                        {L + 2, T}};
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, ColorToRGB(XPColorBorder));
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    win::Polyline(dc, pts, int(std::size(pts)));
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
  }
  if (hasCaption) {
    EndClipRect(dc, saved);
    // Only the classic look uses the font's colour; the skinned look has a fixed caption colour,
    // and the border's colour when disabled.
    TColor color = mode == xlmClassic ? FFont.Color() : FEnabled ? TColor(0xD54600) : XPColorBorder;
    XPDrawText(c, cap, AnsiToWide(caption), 0, FSmoothDraw ? 0x10 : 0, 1, 0, color, Font());
  }
}

void TXPCustomGroupBox::PaintThemed(win::HDC DC) {
  // The theme measures text with the font selected in the context, so this comes before
  // GetTextExtent; the old font goes back at the end.
  win::HGDIOBJ oldFont = win::SelectObject(DC, Font()->Handle());
  TThemeServices* t = ThemeServices();
  TThemedElementDetails d = t->GetElementDetails(FEnabled ? tbGroupBoxNormal : tbGroupBoxDisabled);
  t->DrawParentBackground(Handle(), DC, &d, true);
  std::string caption = Caption();
  TRect client = ClientRect();
  TRect ext;
  t->GetTextExtent(DC, d, caption, win::DT_SINGLELINE, &client, ext);
  TRect frame = client;
  // Half the caption's height moves the frame's top to the middle of the text; 13 gives 6. An
  // empty caption goes through the same step with the extent the theme returned.
  frame.top += ext.Height() / 2;
  if (!caption.empty()) {
    TRect cap(8, 0, 8 + ext.Width(), ext.Height());
    win::InflateRect(&cap, 4, 0);
    win::HRGN saved = nullptr;
    BeginClipRect(DC, cap, saved, true);
    t->DrawElement(DC, d, frame);
    EndClipRect(DC, saved);
    // Takes back the 4 pixels added for the gap, so the text starts at 8 again.
    win::InflateRect(&cap, -4, 0);
    t->DrawText(DC, d, caption, cap, 0, FEnabled ? 0 : DTT_GRAYED);
  } else {
    t->DrawElement(DC, d, frame);
  }
  win::SelectObject(DC, oldFont);
}

void TXPCustomGroupBox::CMEnabledChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  Invalidate();
  // The children's own Enabled values stay as they are; the message only tells them that their
  // parent changed.
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->Perform(CM_ENABLEDCHANGED);
}

void TXPCustomGroupBox::CMDialogChar(TMessage& Message) {
  if (IsAccel(win::WORD(Message.WParam), Caption()) && CanFocus()) {
    // The group has nothing to edit itself, so its hot key moves on to the first tab stop inside.
    // The key counts as handled even when there is none.
    if (TWinControl* first = FindNextControl(nullptr, true, true, false)) first->SetFocus();
    Message.Result = 1;
    return;
  }
  InheritedMessage(StaticClass(), this, Message);
}

void TXPCustomGroupBox::CMTextChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  Invalidate();
  // The caption change may alter the layout of the children, so they are aligned again.
  Realign();
}

void TXPCustomGroupBox::WMEraseBkgnd(TMessage& Message) {
  // Tells Windows that the background is done. When double buffered outside the designer, Paint
  // fills it, and painting here as well would be wasted work.
  Message.Result = 1;
  if (DoubleBuffered && !IsDesigning(this)) return;
  win::HDC dc = reinterpret_cast<win::HDC>(Message.WParam);
  if (GetXPLookMode() == xlmThemed) PaintThemed(dc);
  else PaintParentBackground(this, dc, nullptr);
}

void TXPCustomGroupBox::WMNCCalcSize(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // Windows passes the three-rectangle structure only when WParam is nonzero; otherwise LParam
  // points to a single rectangle and there is nothing to keep.
  if (!Message.WParam || !Message.LParam) return;
  // only the part that moves is redrawn: keep the old pixels but a band at the right and bottom
  auto* p = reinterpret_cast<win::NCCALCSIZE_PARAMS*>(Message.LParam);
  win::RECT& r0 = p->rgrc[0];
  win::RECT& r1 = p->rgrc[1];
  win::RECT& r2 = p->rgrc[2];
  r2 = r1;
  win::OffsetRect(&r2, r1.left - r0.left, r1.top - r0.top);
  // The smaller of the two right edges, less 5 pixels, limits what is kept. Growing from 200 to
  // 300 with the same origin keeps up to 195, so the old right border is repainted. Equal edges
  // are left alone, and the bottom follows the same rule.
  if (r2.right != r0.right) r2.right = r2.right < r0.right ? r2.right - 5 : r0.right - 5;
  if (r2.bottom != r0.bottom) r2.bottom = r2.bottom < r0.bottom ? r2.bottom - 5 : r0.bottom - 5;
  // With this result Windows reads the second and third rectangles as the target and source of the
  // pixels to keep.
  Message.Result = win::WVR_VALIDRECTS;
}

bool TXPCustomGroupBox::registered_ = [] {
  using C = TXPCustomGroupBox;
  XPRegisterComponentClass<TXPGroupBox>();
  XPRegisterMessage<C>(CM_ENABLEDCHANGED, &C::CMEnabledChanged);
  XPRegisterMessage<C>(CM_DIALOGCHAR, &C::CMDialogChar);
  XPRegisterMessage<C>(CM_TEXTCHANGED, &C::CMTextChanged);
  // Ctl3D changes the inset made in AdjustClientRect, so it needs the same repaint and realignment
  // as a new caption.
  XPRegisterMessage<C>(CM_CTL3DCHANGED, &C::CMTextChanged);
  XPRegisterMessage<C>(win::WM_ERASEBKGND, &C::WMEraseBkgnd);
  XPRegisterMessage<C>(win::WM_NCCALCSIZE, &C::WMNCCalcSize);
  XPRegisterProperty<C>("SmoothDraw", [](C& c, TReader& r) { c.SetSmoothDraw(r.ReadBoolean()); });
  return true;
}();

// ---- TXPGroupButton ----

TXPGroupButton::TXPGroupButton(TXPCustomRadioGroup* Group) : TXPRadioButton(Group), FGroup(Group) {
  // The button enters itself in the group's list, so its place there is its item index, and the
  // loop in SetButtonCount ends because of it.
  Group->FButtons.push_back(this);
  // Hidden until ArrangeButtons has given it a place.
  SetVisible(false);
  SetEnabled(Group->Enabled());
  SetParentShowHint(false);
  OnClick = [Group](TObject* Sender) { Group->ButtonClick(Sender); };
  SetParent(Group);
  SetColor(Group->Color());
  SetSmoothDraw(Group->SmoothDraw());
  SetBounds(8, Top(), Group->Width() - 16, Height());
}

TXPGroupButton::~TXPGroupButton() {
  // Taking itself out keeps the list free of dangling pointers, whoever deletes the button. The
  // group's list must still be alive at this point.
  auto& b = FGroup->FButtons;
  b.erase(std::remove(b.begin(), b.end(), this), b.end());
}

void TXPGroupButton::CNCommandGroup(TMessage& Message) {
  // A click handled here can send a further command to the same button; the flag drops it, so one
  // click is not reported twice.
  if (FInClick) return;
  FInClick = true;
  try {
    int code = win::HIWORD(win::DWORD(Message.WParam));
    // The high word is the notification code: 0 is a click and 5 a double click. Other codes are
    // dropped.
    if (code == 0 || code == 5) InheritedMessage(StaticClass(), this, Message);
  } catch (...) {
    FInClick = false;
    throw;
  }
  FInClick = false;
}

void TXPGroupButton::WMKeyDownGroup(TMessage& Message) {
  // The button handles the key first, so nothing the group does with it changes the button's
  // reaction.
  InheritedMessage(StaticClass(), this, Message);
  win::WORD key = win::WORD(Message.WParam);
  FGroup->KeyDown(key, KeyDataToShiftState(Message.LParam));
}

void TXPGroupButton::WMCharGroup(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  char ch = char(Message.WParam);
  FGroup->KeyPress(ch);
}

bool TXPGroupButton::registered_ = [] {
  using C = TXPGroupButton;
  XPRegisterMessage<C>(CN_COMMAND, &C::CNCommandGroup);
  XPRegisterMessage<C>(win::WM_KEYDOWN, &C::WMKeyDownGroup);
  XPRegisterMessage<C>(win::WM_CHAR, &C::WMCharGroup);
  return true;
}();

// ---- TXPCustomRadioGroup ----

TXPCustomRadioGroup::TXPCustomRadioGroup(TComponent* AOwner) : TXPCustomGroupBox(AOwner), FItems(new TStringList) {
  // The children are made from the items, so other controls may not be dropped in.
  ControlStyle.Exclude(csAcceptsControls);
  FItems->OnChange = [this](TObject* Sender) { ItemsChange(Sender); };
}

TXPCustomRadioGroup::~TXPCustomRadioGroup() {
  // The buttons must go while FButtons still exists, since each destructor erases itself from it.
  // Left to the owner's cleanup in the base class, they would touch a destroyed vector.
  SetButtonCount(0);
  // Cut off first, so nothing the list does while being deleted can call back into the group.
  FItems->OnChange = nullptr;
  delete FItems;
}

void TXPCustomRadioGroup::SetItems(TStrings* Value) {
  FItems->Assign(Value);
  // While a form is loading ItemsChange returns at once, so this call is what makes the buttons
  // then.
  UpdateButtons();
}

// Neither loop touches the list itself: the constructor and destructor of TXPGroupButton add and
// remove the entry. Surplus buttons go from the end, so the remaining ones keep their index.
void TXPCustomRadioGroup::SetButtonCount(int Value) {
  while (int(FButtons.size()) < Value) new TXPGroupButton(this);
  while (int(FButtons.size()) > Value) delete FButtons.back();
}

void TXPCustomRadioGroup::UpdateButtons() {
  SetButtonCount(FItems->Count());
  for (int i = 0; i < int(FButtons.size()); ++i) FButtons[size_t(i)]->SetCaption(FItems->Strings(i));
  if (FItemIndex >= 0 && FItemIndex < int(FButtons.size())) {
    // Checking a button may raise its click event; with the flag set ButtonClick ignores it, and
    // the user's handlers stay quiet.
    FUpdating = true;
    try {
      FButtons[size_t(FItemIndex)]->SetChecked(true);
    } catch (...) {
      FUpdating = false;
      throw;
    }
    FUpdating = false;
  }
  ArrangeButtons();
  Invalidate();
}

void TXPCustomRadioGroup::ItemsChange(TObject*) {
  if (FReading) return;
  // Keeps the index inside a shortened list: 4 with three items left becomes 2, and an emptied
  // list gives -1.
  if (FItemIndex >= FItems->Count()) FItemIndex = FItems->Count() - 1;
  UpdateButtons();
}

void TXPCustomRadioGroup::SetItemIndex(int Value) {
  // The index may be read before the items, so it is stored unchecked; ReadState later calls
  // UpdateButtons, which tests the range.
  if (FReading) {
    FItemIndex = Value;
    return;
  }
  // -1 means no selection. With three buttons 7 becomes 2; with none the value can only be -1.
  Value = std::clamp(Value, -1, int(FButtons.size()) - 1);
  if (Value == FItemIndex) return;
  if (FItemIndex >= 0 && FItemIndex < int(FButtons.size())) FButtons[size_t(FItemIndex)]->SetChecked(false);
  // Set before the new button is checked, so a click raised by that already finds the new index.
  FItemIndex = Value;
  if (FItemIndex >= 0) FButtons[size_t(FItemIndex)]->SetChecked(true);
}

void TXPCustomRadioGroup::SetColumns(int Value) {
  // At least 1, because ArrangeButtons divides by the column count.
  Value = std::clamp(Value, 1, 16);
  if (FColumns == Value) return;
  FColumns = Value;
  ArrangeButtons();
  Invalidate();
}

void TXPCustomRadioGroup::ButtonClick(TObject* Sender) {
  if (FUpdating) return;
  auto it = std::find(FButtons.begin(), FButtons.end(), Sender);
  if (it == FButtons.end()) return;
  FItemIndex = int(it - FButtons.begin());
  // FItemIndex is already up to date here, so handlers that read it see the new choice.
  Changed();
  Click();
}

void TXPCustomRadioGroup::ArrangeButtons() {
  // No buttons would mean a division by zero below, and without a window there is nothing to
  // place; CreateHandle calls again later.
  if (!HandleAllocated() || FButtons.empty() || FReading) return;
  int count = int(FButtons.size());
  int m = FontMetricsHeight(Font());
  // Rounded up, filling column by column: 5 items in 2 columns give 3 per column, so items 0 to 2
  // stand left, 3 and 4 right.
  int perColumn = (count + FColumns - 1) / FColumns;
  int columnWidth = (FWidth - 10) / FColumns;
  // a group too short for its items gives its buttons no height rather than a negative one
  int room = std::max(0, FHeight - m - 5);
  int buttonHeight = room / perColumn;
  // The pixels left over by the division are split above and below. A height of 105 and a font of
  // 13 leave 87; four rows get 21 each, and the rest of 3 moves the top from 14 to 15.
  int topMargin = m + 1 + (room % perColumn) / 2;
  win::HDWP dwp = win::BeginDeferWindowPos(count);
  for (int i = 0; i < count; ++i) {
    TXPGroupButton* b = FButtons[size_t(i)];
    int left = (i / perColumn) * columnWidth + 8;
    int top = (i % perColumn) * buttonHeight + topMargin;
    // Each call may return a new handle, which replaces the old one, or null on failure, after
    // which the remaining moves are skipped. All windows move together in EndDeferWindowPos.
    if (dwp) dwp = win::DeferWindowPos(dwp, b->Handle(), nullptr, left, top, columnWidth, buttonHeight,
                                       win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    b->SetVisible(true);
  }
  if (dwp) win::EndDeferWindowPos(dwp);
}

void TXPCustomRadioGroup::SmoothDrawChanged() {
  for (TXPGroupButton* b : FButtons) b->SetSmoothDraw(FSmoothDraw);
  TXPCustomGroupBox::SmoothDrawChanged();
}

void TXPCustomRadioGroup::ReadState(TReader& Reader) {
  FReading = true;
  try {
    TXPCustomGroupBox::ReadState(Reader);
  } catch (...) {
    FReading = false;
    throw;
  }
  // Cleared before UpdateButtons, or ArrangeButtons would return without placing anything.
  FReading = false;
  UpdateButtons();
  // what the form gave is the reference of the modified protocol
  for (TXPGroupButton* b : FButtons) b->StoreModified();
}

void TXPCustomRadioGroup::CreateHandle() {
  TXPCustomGroupBox::CreateHandle();
  ArrangeButtons();
}

void TXPCustomRadioGroup::CMEnabledChangedGroup(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // Unlike the plain group box, this sets the buttons' own Enabled, so they follow the group in
  // both directions.
  for (TXPGroupButton* b : FButtons) b->SetEnabled(Enabled());
}

void TXPCustomRadioGroup::CMFontChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // During creation the layout is left to CreateHandle.
  if (!ControlState.Contains(csCreating)) ArrangeButtons();
}

void TXPCustomRadioGroup::WMSize(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  ArrangeButtons();
}

// A caption match goes before a number, and with equal captions the last one wins. Numbers count
// from zero, so "2" clicks the third button unless some caption reads "2". No match does nothing.
void TXPCustomRadioGroup::AnswerInput(const std::string& Value) {
  int index = -1;
  for (int i = 0; i < FItems->Count(); ++i)
    if (SameText(StripHotkey(FItems->Strings(i)), StripHotkey(Value))) index = i;
  if (index < 0 && !Value.empty() && std::all_of(Value.begin(), Value.end(), ::isdigit)) index = std::stoi(Value);
  if (index < 0 || index >= int(FButtons.size())) return;
  TPoint c = FButtons[size_t(index)]->ScreenCenter();
  win::input::Click(c.x, c.y);
  win::input::Pump();
}

bool TXPCustomRadioGroup::registered_ = [] {
  using C = TXPCustomRadioGroup;
  XPRegisterComponentClass<TXPRadioGroup>();
  XPRegisterMessage<C>(CM_ENABLEDCHANGED, &C::CMEnabledChangedGroup);
  XPRegisterMessage<C>(CM_FONTCHANGED, &C::CMFontChanged);
  XPRegisterMessage<C>(win::WM_SIZE, &C::WMSize);
  XPRegisterProperty<C>("Items", [](C& c, TReader& r) {
    TStringList l;
    for (const std::string& s : r.ReadStringList()) l.Add(s);
    // SetItems copies the strings, so the local list may go out of scope.
    c.SetItems(&l);
  });
  XPRegisterProperty<C>("ItemIndex", [](C& c, TReader& r) { c.SetItemIndex(int(r.ReadInteger())); });
  XPRegisterProperty<C>("Columns", [](C& c, TReader& r) { c.SetColumns(int(r.ReadInteger())); });
  return true;
}();

}  // namespace ctl
