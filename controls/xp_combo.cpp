// The library's combo box and its floating list.
#include "xp_combo.h"

#include <algorithm>

#include "rt_utils.h"
#include "vcl/forms.h"
#include "vcl/themes.h"
#include "win/gdi_user.h"
#include "win/input.h"
#include "xp_control_utils.h"
#include "xp_registry.h"

namespace ctl {

using namespace vcl;
using win::HDC;

namespace {

// One open list for the whole process, and the mouse hook it installed.
TXPPopupListBox* gOpenPopup = nullptr;
win::HHOOK gMouseHook = nullptr;

// A null window gives an empty rectangle, and PtInRect finds no point inside an empty one.
win::RECT WindowRectOf(win::HWND h) {
  win::RECT r{0, 0, 0, 0};
  if (h) win::GetWindowRect(h, &r);
  return r;
}

// Folds only A to Z, independent of the locale. Other letters, accented ones included, have to
// match exactly in the search of AutoCompleteText.
char16_t LowerAZ(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

}  // namespace

TXPPopupListBox* OpenComboPopup() { return gOpenPopup; }
win::HHOOK ComboPopupHookHandle() { return gMouseHook; }

// A click outside the open list closes it; every message goes on to the next hook.
win::LRESULT ComboPopupMouseHook(int Code, win::WPARAM WParam, win::LPARAM LParam) {
  // The next hook is called first, because closing the list below removes this hook and clears
  // gMouseHook.
  win::LRESULT next = win::CallNextHookEx(gMouseHook, Code, WParam, LParam);
  // A negative code must only be passed on. HC_NOREMOVE means the message was merely peeked at and
  // will come again, so acting on it would handle one click twice.
  if (Code < 0 || Code == win::HC_NOREMOVE || !gOpenPopup) return next;
  auto* mh = reinterpret_cast<win::MOUSEHOOKSTRUCT*>(LParam);
  TXPPopupListBox* list = gOpenPopup;
  if (!mh || !list->HandleAllocated()) return next;
  // The hook reports the mouse in screen coordinates, so the list is measured in screen
  // coordinates too.
  win::RECT lr = WindowRectOf(list->Handle());
  bool inside = win::PtInRect(&lr, mh->pt) != 0;
  switch (WParam) {
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONUP:
    case win::WM_LBUTTONDBLCLK:
    case win::WM_NCLBUTTONDOWN:
    case win::WM_NCLBUTTONUP:
    case win::WM_NCLBUTTONDBLCLK:
      if (!inside) {
        TXPCustomComboBox* combo = list->Combo();
        list->ClosePopup(false);
        if (combo) {
          // only a press where a click opens the list again is one to swallow: the drop button,
          // or anywhere in the list styles (there the click opens the list)
          win::RECT area = WindowRectOf(combo->HandleAllocated() ? combo->Handle() : nullptr);
          if (!combo->ListStyle() && combo->Button()) {
            TPoint tl = combo->Button()->ClientToScreen(Point(0, 0));
            area = win::RECT{tl.x, tl.y, tl.x + combo->Button()->Width(), tl.y + combo->Button()->Height()};
          }
          // and only for this press: the combo forgets it when the press is released
          combo->FCloseClickOnCombo = (WParam == win::WM_LBUTTONDOWN || WParam == win::WM_LBUTTONDBLCLK) &&
                                      win::PtInRect(&area, mh->pt) != 0;
          // Clears a leftover request, so that only FCloseClickOnCombo decides what the coming
          // click does.
          combo->FSuppressDrop = false;
        }
      }
      break;
    default: break;
  }
  return next;
}

// ---- TXPPopupListBox ----

bool TXPPopupListBox::registered_ = [] {
  using P = TXPPopupListBox;
  XPRegisterMessage<P>(CM_FONTCHANGED, &P::CMFontChangedPopup);
  XPRegisterMessage<P>(CM_WANTSPECIALKEY, &P::CMWantSpecialKey);
  XPRegisterMessage<P>(win::WM_LBUTTONDOWN, &P::WMLButtonDownPopup);
  XPRegisterMessage<P>(win::WM_MOUSEMOVE, &P::WMMouseMovePopup);
  XPRegisterMessage<P>(win::WM_SYSKEYDOWN, &P::WMSysKeyDown);
  XPRegisterMessage<P>(win::WM_CHAR, &P::WMChar);
  return true;
}();

// The list starts hidden and outside the tab order. It becomes visible only through
// ShowComboPopup.
TXPPopupListBox::TXPPopupListBox(TComponent* AOwner) : TCustomXPListBox(AOwner) {
  ControlStyle.Include(csNoDesignVisible);
  SetVisible(false);
  SetTabStop(false);
  FrameColor = clWindowFrame;
}

// The order matters: closing removes the hook and the global pointer to this list, and the combo
// gets its own window procedure back before the stub it was pointing to is freed.
TXPPopupListBox::~TXPPopupListBox() {
  if (gOpenPopup == this) ClosePopup(false);
  RestoreComboProc();
  if (FOwnerProc) FreeObjectInstance(FOwnerProc);
}

// Null when the owner is missing or is not a combo, so the callers test the result.
TXPCustomComboBox* TXPPopupListBox::Combo() const {
  return Owner() && Owner()->InheritsFrom(TXPCustomComboBox::StaticClass()) ? static_cast<TXPCustomComboBox*>(Owner())
                                                                            : nullptr;
}

void TXPPopupListBox::CreateParams(TCreateParams& Params) {
  TCustomXPListBox::CreateParams(Params);
  // The inherited style is replaced, not extended. It lacks WS_VISIBLE, so the window is created
  // hidden.
  Params.Style = win::WS_CHILD | win::WS_CLIPCHILDREN | win::WS_BORDER;
  Params.ExStyle = win::WS_EX_TOOLWINDOW;
  // Lets Windows keep the screen content under the list and put it back when the list disappears.
  Params.WindowClass.style |= win::CS_SAVEBITS;
}

void TXPPopupListBox::CreateHandle() {
  TCustomXPListBox::CreateHandle();
  win::SetParent(Handle(), nullptr);  // floats on the desktop, above the form
}

void TXPPopupListBox::DestroyWnd() {
  // Before the list's window goes, the combo stops sending its keys here.
  RestoreComboProc();
  TCustomXPListBox::DestroyWnd();
}

void TXPPopupListBox::CMFontChangedPopup(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  UpdateItemHeight();
  if (HandleAllocated()) RecreateWnd();
}

void TXPPopupListBox::CMWantSpecialKey(TMessage& Message) {
  // Claims Enter and Escape for the list, so the form's default and cancel buttons do not take
  // them.
  if (Message.WParam == win::VK_RETURN || Message.WParam == win::VK_ESCAPE) Message.Result = 1;
  else InheritedMessage(StaticClass(), this, Message);
}

// Undoes the redirection set up at the end of ShowComboPopup. If the combo's window is already
// gone there is nothing to put back, and only the flag is cleared. A second call has no effect.
void TXPPopupListBox::RestoreComboProc() {
  TXPCustomComboBox* combo = Combo();
  if (FProcReplaced && combo && combo->HandleAllocated())
    win::SetWindowLongPtrA(combo->Handle(), win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(FPrevComboProc));
  FProcReplaced = false;
}

// The combo's window procedure while the list is open: its keys go to the list.
void TXPPopupListBox::PopupOwnerWndProc(TMessage& Message) {
  TXPCustomComboBox* combo = Combo();
  if (Message.Msg >= win::WM_KEYFIRST && Message.Msg <= win::WM_KEYLAST) {
    // The combo keeps the keyboard focus while the list is open. Its key messages are performed
    // directly on the list, and the combo's own procedure does not see them.
    Message.Result = Perform(Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  if (!combo || !FPrevComboProc) return;
  Message.Result =
      win::CallWindowProcA(FPrevComboProc, combo->Handle(), Message.Msg, Message.WParam, Message.LParam);
}

// Takes the wanted top left corner in screen coordinates. SetDroppedDown calls it after setting
// FDroppedDown. It measures the list, fits it to the monitor, shows it without activation, and
// then installs the hooks and the key redirection that ClosePopup removes.
void TXPPopupListBox::ShowComboPopup(int X, int Y) {
  TXPCustomComboBox* combo = Combo();
  if (!combo) return;
  // one open list at a time: another one closes first, so its hook is not lost
  if (gOpenPopup && gOpenPopup != this) gOpenPopup->ClosePopup(false);
  if (!combo->FDroppedDown) return;  // closed again on the way (the focus moved)
  // Remembered here and restored by ClosePopup. ParentShowHint is saved as well, since setting
  // ShowHint on a control switches it off.
  FHintsOff = combo->HidesHintsWhileOpen();
  if (FHintsOff) {
    FSavedShowHint = combo->ShowHint();
    FSavedParentShowHint = combo->ParentShowHint();
    combo->SetShowHint(false);
  }
  SetFont(combo->Font());
  // The combo's font may carry the hover underline, which the list's rows should not inherit.
  if (combo->HotTrack()) Font()->SetStyle(Font()->Style() - TFontStyles{fsUnderline});
  if (HandleAllocated()) UpdateItemHeight();
  else HandleNeeded();

  TXPLookMode mode = combo->LookMode();
  int w = combo->Width();
  // The widest item decides, plus the vertical scroll bar when not all items fit, plus the frame.
  // This sum is capped at 400, but the list is never narrower than the combo: a combo of 450 keeps
  // 450. DropWidthExtra comes on top, after the cap.
  if (combo->AutoDropWidth) {
    int widest = 0;
    for (int i = 0; i < Count(); i++) widest = std::max(widest, combo->GetItemWidth(i));
    if (Count() > combo->DropDownCount()) widest += XPScrollBarSize;
    widest += 2 * (win::GetSystemMetrics(win::SM_CXBORDER) + (mode == xlmClassic ? 2 : 3));
    if (widest >= 400) widest = 400;
    w = std::max(widest, combo->Width()) + combo->DropWidthExtra();
  }
  // An empty list still gets the height of one row.
  int rows = std::max(std::min(Count(), combo->DropDownCount()), 1);
  // the list's frame is the list's own, in its own look (an in-place combo measures its width
  // classically, but its list still draws the look's frame)
  int frame = 2 * (win::GetSystemMetrics(win::SM_CYBORDER) + (GetXPLookMode() == xlmClassic ? 0 : 1));
  // With a border of 1 and a look other than classic the frame takes 4 pixels, so 8 rows of 16
  // give a height of 132.
  int h = frame + ActualItemHeight() * rows;
  // the horizontal bar is needed or not at the list's new size
  win::SetWindowPos(Handle(), nullptr, 0, 0, w, h + HorzScrollBar()->Height(),
                    win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  if (HorzScrollBar()->Visible()) h += HorzScrollBar()->Height();

  win::MONITORINFO mi;
  rt::GetMonitorInfoForPoint(win::POINT{X, Y}, mi);
  // This is the whole monitor and not its work area, so the list may cover the taskbar.
  const win::RECT& m = mi.rcMonitor;
  if (m.right > m.left && m.bottom > m.top) {
    // At X = 1800 with a width of 200 on a monitor ending at 1920, X becomes 1720.
    if (X + w > m.right) X -= X + w - m.right;
    // A list too low is pushed up just far enough; it is not flipped to the other side of the
    // combo.
    if (Y + h > m.bottom) Y -= Y + h - m.bottom;
    // a list larger than the monitor stays on it: it starts at its edge and is cut to its size
    if (X < m.left) {
      X = m.left;
      w = std::min<int>(w, m.right - m.left);
    }
    if (Y < m.top) {
      Y = m.top;
      // Only whole rows are kept: a monitor 600 high, a frame of 4 and rows of 16 leave room for
      // 37 rows, which makes a height of 596.
      int fit = std::max<int>((m.bottom - m.top - frame) / std::max(ActualItemHeight(), 1), 1);
      h = std::min<int>(h, frame + ActualItemHeight() * fit);
    }
  }
  // SWP_NOACTIVATE leaves the form active and the focus in the combo, which the key redirection
  // depends on.
  win::SetWindowPos(Handle(), win::HWND_TOPMOST, X, Y, w, h, win::SWP_SHOWWINDOW | win::SWP_NOACTIVATE);
  SetTopIndex(ItemIndex());
  SetVisible(true);
  // the list shows what the edit holds, without telling the combo back
  FChangeLock++;
  std::string text = combo->Text();
  win::SendMessageA(Handle(), win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>(text.c_str()));
  FChangeLock--;
  // Repeated because setting the text may have changed the current item.
  SetTopIndex(ItemIndex());

  gOpenPopup = this;
  if (gMouseHook) win::UnhookWindowsHookEx(gMouseHook);
  // The hook is limited to the current thread, which is why no module handle is needed. An earlier
  // handle is released first, as only one can be remembered.
  gMouseHook = win::SetWindowsHookExA(win::WH_MOUSE, ComboPopupMouseHook, nullptr, win::GetCurrentThreadId());
  if (FAppHook) Application->UnhookMainWindow(FAppHook);
  FAppHook = Application->HookMainWindow([this](TMessage& msg) {
    // Switching to or from another application closes the list. Returning false lets the message
    // continue on its normal way.
    if (msg.Msg == win::WM_ACTIVATEAPP) ClosePopup(false);
    return false;
  });
  // The stub is made once, reused each time the list opens, and freed in the destructor.
  if (!FOwnerProc) FOwnerProc = MakeObjectInstance([this](TMessage& msg) { PopupOwnerWndProc(msg); });
  // Replacing the procedure twice would store the stub as its own predecessor, and
  // PopupOwnerWndProc would then call itself without end.
  if (!FProcReplaced && combo->HandleAllocated()) {
    FPrevComboProc = reinterpret_cast<win::WNDPROC>(win::SetWindowLongPtrA(
        combo->Handle(), win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(FOwnerProc)));
    FProcReplaced = true;
  }
}

// Closes the list, and with Accepted puts the current item into the edit. It can start here or in
// SetDroppedDown, and each calls the other: FClosing stops the way back into this method, and
// FDroppedDown the way back into that one.
void TXPPopupListBox::ClosePopup(bool Accepted) {
  if (FClosing) return;
  TXPCustomComboBox* combo = Combo();
  FClosing = true;
  bool had = ItemIndex() >= 0;
  // Copied before closing starts, because closing raises OnCloseUp, whose handler may change the
  // items.
  std::u16string chosen = had ? AnsiToWide(Items()->Strings(ItemIndex())) : std::u16string();
  try {
    RestoreComboProc();
    if (FAppHook) Application->UnhookMainWindow(FAppHook);
    FAppHook = 0;
    if (gOpenPopup == this) {
      // Makes whichever window holds the mouse capture end its operation, such as a drag, before
      // the list is hidden.
      if (win::HWND cap = win::GetCapture()) win::SendMessageA(cap, win::WM_CANCELMODE, 0, 0);
      if (gMouseHook) win::UnhookWindowsHookEx(gMouseHook);
      gMouseHook = nullptr;
      gOpenPopup = nullptr;
    }
    if (HandleAllocated())
      win::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                        win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE |
                            win::SWP_HIDEWINDOW);
    SetVisible(false);
    if (combo && combo->FDroppedDown) combo->SetDroppedDown(false);
  } catch (...) {
    // Without this reset a failed attempt would leave the list unable to close again.
    FClosing = false;
    throw;
  }
  FClosing = false;
  if (!combo) return;
  if (Accepted) {
    // Accepting with no current item leaves the text as it was.
    if (had) combo->SetWideText(chosen);
    combo->CreateEditCaret();
    if (combo->FStyle == csDropDown) combo->SelectAll();
  } else {
    // Hovering may have moved the current item, so a cancelled list goes back to the item matching
    // the edit's text, or to none. The two locks keep list and combo from reporting this change to
    // each other.
    combo->UpdateCount++;
    FChangeLock++;
    SetItemIndex(Items()->IndexOf(combo->Text()));
    FChangeLock--;
    combo->UpdateCount--;
  }
  if (FHintsOff) {
    combo->SetShowHint(FSavedShowHint);
    // Comes after SetShowHint, which would switch it off again.
    combo->SetParentShowHint(FSavedParentShowHint);
  }
}

void TXPPopupListBox::KeyDown(win::WORD& Key, TShiftState Shift) {
  TShiftState mods = Shift * TShiftState{ssShift, ssCtrl, ssAlt};
  if ((Key == win::VK_RETURN || Key == win::VK_ESCAPE) && mods.Empty()) {
    // Enter accepts and Escape cancels, both only without modifiers. The key is cleared before
    // closing so that no later code acts on it.
    bool accept = Key == win::VK_RETURN;
    Key = 0;
    ClosePopup(accept);
    return;
  }
  switch (Key) {
    // Enter and Escape get this far only with Shift, Ctrl or Alt held. The navigation keys stay
    // with the list, and every other key is handled by the combo as if the list were closed.
    case win::VK_RETURN:
    case win::VK_ESCAPE:
    case win::VK_PRIOR:
    case win::VK_NEXT:
    case win::VK_END:
    case win::VK_HOME:
    case win::VK_UP:
    case win::VK_DOWN: TCustomXPListBox::KeyDown(Key, Shift); break;
    default:
      if (TXPCustomComboBox* combo = Combo()) combo->KeyDown(Key, Shift);
      break;
  }
}

void TXPPopupListBox::WMSysKeyDown(TMessage& Message) {
  if (Message.WParam == win::VK_UP || Message.WParam == win::VK_DOWN) {
    // Alt with Up or Down, which opens the list from the combo, closes it here and accepts the
    // current item.
    ClosePopup(true);
    return;
  }
  InheritedMessage(StaticClass(), this, Message);
}

void TXPPopupListBox::WMChar(TMessage& Message) {
  TXPCustomComboBox* combo = Combo();
  if (!combo) return InheritedMessage(StaticClass(), this, Message);
  char c = char(Message.WParam);
  // Typed characters go to the combo, whose KeyPress completes the text and moves the list's
  // current item.
  combo->KeyPress(c);
}

void TXPPopupListBox::WMLButtonDownPopup(TMessage& Message) {
  // The halves of LParam are read as signed numbers, since a point left of or above the window has
  // negative coordinates.
  TPoint p{short(win::LOWORD(win::DWORD(Message.LParam))), short(win::HIWORD(win::DWORD(Message.LParam)))};
  if (IsOverScrollBars(p)) return;
  InheritedMessage(StaticClass(), this, Message);
  int i = ItemAtPos(p, false);
  // The range test leaves the current item alone when the point is not on an item, such as below
  // the last one.
  if (i >= 0 && i < Count()) SetItemIndex(i);
}

void TXPPopupListBox::WMMouseMovePopup(TMessage& Message) {
  TPoint p{short(win::LOWORD(win::DWORD(Message.LParam))), short(win::HIWORD(win::DWORD(Message.LParam)))};
  if (IsOverScrollBars(p)) return;
  int i = ItemAtPos(p, false);
  // Mouse moves within the current item change nothing, which avoids selecting it again for each
  // message.
  if (i >= 0 && i < Count() && i != ItemIndex()) {
    FMouseSelecting = true;  // the hover makes it current: no OnClick, no scrolling
    SetItemIndex(i);
  }
  InheritedMessage(StaticClass(), this, Message);
}

void TXPPopupListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomXPListBox::MouseUp(Button, Shift, X, Y);
  // Releasing the left button accepts the current item. The global pointer is tested after the
  // inherited call, because a handler there may already have closed the list.
  if (Button == mbLeft && gOpenPopup == this) ClosePopup(true);
}

void TXPPopupListBox::Click() {
  TCustomXPListBox::Click();
  // Navigating in the open list updates the edit at once, before anything is accepted.
  if (TXPCustomComboBox* combo = Combo()) combo->ListChangedText();
}

void TXPPopupListBox::FirstItemAdded() {
  TXPCustomComboBox* combo = Combo();
  if (!combo) return;
  // While UpdateCount is not zero, WMSetTextCombo leaves the list's current item alone. The text
  // is set from the list here, so it must not drive the list in turn.
  combo->UpdateCount++;
  combo->SetWideText(AnsiToWide(Items()->Strings(ItemIndex())));
  combo->UpdateCount--;
}

// ---- TXPCustomComboBox ----

bool TXPCustomComboBox::registered_ = [] {
  using C = TXPCustomComboBox;
  XPRegisterMessage<C>(win::WM_SETTEXT, &C::WMSetTextCombo);
  XPRegisterMessage<C>(win::WM_SETFOCUS, &C::WMSetFocusCombo);
  XPRegisterMessage<C>(win::WM_KILLFOCUS, &C::WMKillFocusCombo);
  XPRegisterMessage<C>(win::WM_MOUSEWHEEL, &C::WMMouseWheel);
  XPRegisterMessage<C>(CM_ENABLEDCHANGED, &C::CMEnabledChangedCombo);
  XPRegisterMessage<C>(CM_MOUSEENTER, &C::CMMouseEnterCombo);
  XPRegisterMessage<C>(CM_MOUSELEAVE, &C::CMMouseLeaveCombo);
  XPRegisterMessage<C>(CM_WANTSPECIALKEY, &C::CMWantSpecialKeyCombo);
  return true;
}();

TXPCustomComboBox::TXPCustomComboBox(TComponent* AOwner) : TXPCustomButtonEdit(AOwner) {
  FPopup = MakePopupList();
  FButton2 = new TXPEditButton(this);
  // Controls aligned to the right are ordered by their Left, so starting at the full width puts
  // this button outside the drop button.
  FButton2->SetLeft(Width());
  FButton2->SetAlign(alRight);
  FButton2->SetParent(this);
  FButton2->OnClick = [this](TObject* s) { Button2Click(s); };
  UpdateButtonVisible();
  FPopup->SetItemIndex(-1);
  FPopup->SetVisible(false);
  FPopup->SetParent(this);
  FPopup->ItemList()->SetCaseSensitive(false);
}

// The list is an owned component and is freed only by the base destructors. By then the combo part
// is gone, so the list has to be closed and detached here.
TXPCustomComboBox::~TXPCustomComboBox() {
  if (FPopup && FDroppedDown) FPopup->ClosePopup(false);
  if (FPopup) FPopup->RestoreComboProc();
}

void TXPCustomComboBox::WndProc(TMessage& Message) {
  TXPCustomButtonEdit::WndProc(Message);
  // the release of the press that closed the list ends it: a press that brought no click (a
  // double click on the text) cannot swallow a later one
  if (Message.Msg == win::WM_LBUTTONUP) FCloseClickOnCombo = false;
}

void TXPCustomComboBox::SetStyle(TXPComboBoxStyle Value) {
  // The always open style is not offered and becomes the ordinary drop-down.
  if (Value == csSimple) Value = csDropDown;
  if (FStyle == Value) return;
  FStyle = Value;
  FPopup->SetStyle(Value == csOwnerDrawFixed ? lbOwnerDrawFixed : lbStandard);
  if (Value != csDropDown) {
    // The list styles can hold only the text of an item, so a text without a matching item is
    // emptied.
    SetItemIndex(Items()->IndexOf(Text()));
    if (ItemIndex() < 0) SetWideText(u"");
  }
  Invalidate();
}

void TXPCustomComboBox::SetItemIndex(int Index) {
  FPopup->SetItemIndex(Index);
  // The index is read back because the list decides what it takes. The text then follows the real
  // current item and becomes empty when there is none.
  int i = FPopup->ItemIndex();
  SetWideText(i >= 0 ? AnsiToWide(Items()->Strings(i)) : std::u16string());
}

void TXPCustomComboBox::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  FCaseSensitive = Value;
  FPopup->ItemList()->SetCaseSensitive(Value);
}

void TXPCustomComboBox::SetShowButton2(bool Value) {
  if (FShowButton2 == Value) return;
  FShowButton2 = Value;
  UpdateButtonVisible();
  Invalidate();
}

void TXPCustomComboBox::ListChangedText() {
  // The text comes from the list, so the list is not synchronized back. The count drops before
  // Change and Select, so their handlers work with normal synchronization.
  UpdateCount++;
  SetWideText(FPopup->ItemIndex() >= 0 ? AnsiToWide(Items()->Strings(FPopup->ItemIndex())) : std::u16string());
  UpdateCount--;
  Change();
  Select();
}

void TXPCustomComboBox::SetText(const std::string& Value) {
  // In this style a text is only a way to name an item.
  if (FStyle == csDropDownList) SetItemIndex(Items()->IndexOf(Value));
  else TXPCustomButtonEdit::SetText(Value);
}

void TXPCustomComboBox::Clear() {
  TXPCustomButtonEdit::Clear();
  Items()->Clear();
}

void TXPCustomComboBox::PasteFromClipboard() {
  // Dropping the current item empties the text, so the pasted text replaces the old one as a
  // whole.
  SetItemIndex(-1);
  TXPCustomButtonEdit::PasteFromClipboard();
}

void TXPCustomComboBox::SelectAll() {
  if (FStyle == csDropDown) TXPCustomButtonEdit::SelectAll();
}

void TXPCustomComboBox::MoveCaret(int Position) { TXPCustomButtonEdit::MoveCaret(FStyle == csDropDownList ? 0 : Position); }

// The list styles have no editable text. That is why this method and its neighbours for caret,
// cursor and selection pass on only in the csDropDown style.
void TXPCustomComboBox::CreateEditCaret() {
  if (FStyle == csDropDown) TXPCustomButtonEdit::CreateEditCaret();
}

void TXPCustomComboBox::DestroyEditCaret() {
  if (FStyle == csDropDown) TXPCustomButtonEdit::DestroyEditCaret();
}

void TXPCustomComboBox::UpdateCursor() {
  if (FStyle == csDropDown) TXPCustomButtonEdit::UpdateCursor();
}

void TXPCustomComboBox::SetHotUnderline(bool Value) {
  // Ignored while the list is open. SetDroppedDown therefore removes the underline before it sets
  // FDroppedDown.
  if (!FDroppedDown) TXPCustomButtonEdit::SetHotUnderline(Value);
}

void TXPCustomComboBox::DblClick() {
  if (FStyle == csDropDown) TXPCustomButtonEdit::DblClick();
}

TPopupMenu* TXPCustomComboBox::GetPopupMenu() {
  // The inherited menu is meant for editing, so the list styles offer just the menu assigned to
  // the combo.
  if (ListStyle()) return PopupMenu;
  return TXPCustomButtonEdit::GetPopupMenu();
}

void TXPCustomComboBox::GetButtonRect(TRect& R) {
  TXPCustomButtonEdit::GetButtonRect(R);
  if (FShowButton2 && FButton2 && FButton2->Visible()) {
    TRect b = Bounds(FButton2->Left(), FButton2->Top(), FButton2->Width(), FButton2->Height());
    win::UnionRect(&R, &R, &b);
  }
}

void TXPCustomComboBox::GetTextRect(TRect& R) {
  TXPCustomButtonEdit::GetTextRect(R);
  // Room is kept whenever the second button is switched on, even while a transparent combo hides
  // it, so the text does not jump.
  if (FShowButton2 && FButton2) R.right -= FButton2->Width();
}

int TXPCustomComboBox::GetAutoWidth() {
  int w = TXPCustomButtonEdit::GetAutoWidth();
  if (FButton2 && FButton2->Visible()) w += FButton2->Width();
  return w;
}

int TXPCustomComboBox::GetItemWidth(int Index) {
  // Without a window there is no canvas to measure on, so the width is 0 as for an invalid index.
  if (Index < 0 || Index >= Items()->Count() || !HandleAllocated()) return 0;
  std::u16string s = AnsiToWide(Items()->Strings(Index));
  if (s.empty()) return 0;
  Canvas()->SetFont(Font());
  win::RECT r{0, 0, 0, 0};
  // DT_NOPREFIX measures an ampersand as an ordinary character.
  win::DrawTextW(Canvas()->Handle(), s.c_str(), int(s.size()), &r, win::DT_CALCRECT | win::DT_SINGLELINE | win::DT_NOPREFIX);
  return r.right - r.left;
}

vcl::TBitmap* TXPCustomComboBox::GetButtonGlyph(TXPEditButton* Btn) {
  return Btn == FButton2 ? GetEllipsisGlyph() : GetDropDownGlyph();
}

void TXPCustomComboBox::UpdateButtonVisible() {
  if (FButton2) {
    bool show = ButtonVisible(FButton2, FShowButton2);
    if (show != FButton2->Visible()) {
      // Moved to the far right before it changes, so that the alignment puts it outside the drop
      // button again.
      FButton2->SetLeft(Width());
      FButton2->SetVisible(show);
    }
  }
  TXPCustomButtonEdit::UpdateButtonVisible();
}

void TXPCustomComboBox::Invalidate() {
  // A transparent combo's buttons depend on focus and hover, so each request to repaint also
  // checks whether they should be seen.
  if (Transparent()) UpdateButtonVisible();
  TXPCustomButtonEdit::Invalidate();
}

void TXPCustomComboBox::ButtonClick() {
  if (ComponentState().Contains(csLoading) || ReadOnly()) return;
  // The press that closed the list also brings this click. The mouse hook marked it, and the mark
  // becomes FSuppressDrop here, so the call below does not open the list again.
  if (FCloseClickOnCombo) {
    FCloseClickOnCombo = false;
    FSuppressDrop = true;
  }
  SetDroppedDown(true);
}

// The keyboard shortcut goes to the second button and not to the drop button.
void TXPCustomComboBox::PressButton() {
  if (FButton2) FButton2->Click();
}

void TXPCustomComboBox::Button2Click(TObject*) {
  if (OnButton2Click) OnButton2Click(this);
  else DefaultButton2Click();
}

void TXPCustomComboBox::Click() {
  TXPCustomButtonEdit::Click();
  if (ListStyle()) ButtonClick();
}

// Chooses an item through simulated input: a click on the middle of the drop button, Home, one
// Down per index, then Enter. For index 2 that is Home, Down, Down, Enter. A value that is not an
// item can only be typed, which the list styles do not allow.
void TXPCustomComboBox::AnswerInput(const std::string& Value) {
  int index = Items()->IndexOf(Value);
  if (index < 0 || !Button()) {
    if (FStyle == csDropDown) TXPCustomButtonEdit::AnswerInput(Value);
    return;
  }
  TPoint b = Button()->ClientToScreen(Point(Button()->Width() / 2, Button()->Height() / 2));
  win::input::Click(b.x, b.y);
  win::input::Key(win::VK_HOME);
  for (int i = 0; i < index; i++) win::input::Key(win::VK_DOWN);
  win::input::Key(win::VK_RETURN);
}

void TXPCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}
void TXPCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}
void TXPCustomComboBox::Select() {
  if (OnSelect) OnSelect(this);
}

// Opens or closes the list and does nothing when it is already in the wanted state. The event
// order is OnDropDown before the list is measured and OnCloseUp after everything is closed and
// invalidated.
void TXPCustomComboBox::SetDroppedDown(bool Open) {
  SetHotUnderline(false);
  // Serves one call only: the request to open turns into a request to close, which ends at the
  // next test because the list is already closed.
  if (FSuppressDrop) {
    FSuppressDrop = false;
    Open = false;
  }
  if (Open == FDroppedDown) return;
  // another open list closes before this combo takes the focus (its close gives the focus back
  // to its own combo)
  if (Open && gOpenPopup && gOpenPopup != FPopup) gOpenPopup->ClosePopup(false);
  // Must be set before either branch. ShowComboPopup gives up when it is false, and ClosePopup
  // would call back here if it were still true.
  FDroppedDown = Open;
  if (Open) {
    // The handler may still fill or change Items, since widths and rows are counted only in
    // ShowComboPopup.
    DropDown();
    // Taking the focus can run handlers that close the list again; ShowComboPopup checks for that
    // before it shows anything.
    if (CanFocus()) SetFocus();
    TPoint p = DropDownOrigin();
    FPopup->ShowComboPopup(p.x, p.y);
  } else {
    try {
      FPopup->ClosePopup(false);
      if (CanFocus()) SetFocus();
    } catch (...) {
      FPopup->SetTabStop(false);
      throw;
    }
    FPopup->SetTabStop(false);
  }
  Invalidate();
  if (!Open) CloseUp();
}

TPoint TXPCustomComboBox::DropDownOrigin() {
  TPoint p = ClientToScreen(Point(0, Height()));
  if (LookMode() == xlmClassic) {
    // The classic look moves the list left and up by the width of a sunken edge.
    p.x -= win::GetSystemMetrics(win::SM_CXEDGE);
    p.y -= win::GetSystemMetrics(win::SM_CYEDGE);
  }
  return p;
}

void TXPCustomComboBox::CreateHandle() {
  TXPCustomButtonEdit::CreateHandle();
  // The buttons are as wide as a scroll bar. In the themed look the theme is asked for the arrow's
  // real size, and the constant remains when it gives no answer or a width of 0.
  int w = XPScrollBarSize;
  if (LookMode() == xlmThemed) {
    TThemeServices* ts = ThemeServices();
    win::SIZE s{0, 0};
    if (ts->GetPartSize(Canvas()->Handle(), ts->GetElementDetails(teScrollBar, SBP_ARROWBTN, ABS_UPNORMAL), nullptr,
                        TS_TRUE, s) &&
        s.cx > 0)
      w = s.cx;
  }
  if (Button()) Button()->SetWidth(w);
  if (FButton2) FButton2->SetWidth(w);
}

// ---- keys ----

void TXPCustomComboBox::KeyDown(win::WORD& Key, TShiftState Shift) {
  bool alt = Shift.Contains(ssAlt);
  // A read-only combo lets through just the keys that move the caret, and those only where there
  // is a caret. All others are cleared.
  if (ReadOnly()) {
    if (FStyle == csDropDown &&
        (Key == win::VK_END || Key == win::VK_HOME || Key == win::VK_LEFT || Key == win::VK_RIGHT || Key == win::VK_INSERT))
      TXPCustomButtonEdit::KeyDown(Key, Shift);
    else
      Key = 0;
    return;
  }
  if (FStyle == csDropDown) {
    // The edit and its OnKeyDown see the key first. If they clear it, the current item does not
    // move.
    TXPCustomButtonEdit::KeyDown(Key, Shift);
    if ((Key == win::VK_UP || Key == win::VK_DOWN) && alt) {
      if (Button()) Button()->Click();
    } else if (Key == win::VK_UP) {
      // Stops at the first item; with no current item, -1, Up also chooses item 0.
      SetItemIndex(std::max(ItemIndex() - 1, 0));
      SelectAll();
    } else if (Key == win::VK_DOWN) {
      SetItemIndex(ItemIndex() + 1);
      SelectAll();
    }
    return;
  }
  // In the list styles there is no caret to move, so Left and Right step through the items like Up
  // and Down.
  switch (Key) {
    case win::VK_END: SetItemIndex(Items()->Count() - 1); break;
    case win::VK_HOME: SetItemIndex(0); break;
    case win::VK_LEFT:
    case win::VK_UP:
      if (alt && Key == win::VK_UP) {
        if (Button()) Button()->Click();
      } else {
        SetItemIndex(std::max(ItemIndex() - 1, 0));
      }
      break;
    case win::VK_RIGHT:
    case win::VK_DOWN:
      if (alt && Key == win::VK_DOWN) {
        if (Button()) Button()->Click();
      } else {
        SetItemIndex(ItemIndex() + 1);
      }
      break;
    default: break;
  }
}

// Looks for an item beginning with Text and makes it current. Returns true when one was found, in
// which case the text is already set and the typed character must not be inserted as well.
bool TXPCustomComboBox::AutoCompleteText(const std::u16string& Text) {
  if (Text.empty()) {
    SetItemIndex(-1);
    Change();
    return false;
  }
  int start = ItemIndex();
  // The edit shows something other than item 0, so item 0 has not been offered yet and the search
  // must include it first.
  if (start == 0 && GetWideText() != AnsiToWide(Items()->Strings(0))) start = -1;
  int n = Items()->Count(), match = -1;
  for (int k = 1; k <= n && match < 0; k++) {
    // The search begins after the current item, wraps around and tries the current one last. With
    // 4 items and start 2 the order is 3, 0, 1, 2; with start -1 it is 0, 1, 2, 3. Typing the same
    // letter again thus moves to the next match.
    int i = ((start < 0 ? -1 : start) + k) % n;
    std::u16string item = AnsiToWide(Items()->Strings(i));
    if (item.size() < Text.size()) continue;
    bool same = true;
    for (size_t c = 0; c < Text.size() && same; c++) same = LowerAZ(item[c]) == LowerAZ(Text[c]);
    if (same) match = i;
  }
  if (match < 0) return false;
  int former = ItemIndex();
  SetItemIndex(match);
  if (ListStyle()) {
    SetItemIndex(match);
    FSearchText = Text;
  } else {
    std::u16string item = AnsiToWide(Items()->Strings(match));
    // The typed letters keep their case and the rest of the item is appended as a selection.
    // Typing "ap" with an item "Apple" gives "apple" with "ple" selected, so the next letter
    // replaces the proposal.
    SetWideText(Text + item.substr(Text.size()));
    SetSelStart(int(Text.size()));
    SetSelLength(int(item.size() - Text.size()));
  }
  // Reported only when the item changed. In the list styles Click also opens the list.
  if (match != former) Click();
  return true;
}

void TXPCustomComboBox::KeyPress(char& Key) {
  if (ReadOnly()) {
    Key = 0;
    return;
  }
  if (!AutoComplete) {
    TXPCustomButtonEdit::KeyPress(Key);
    return;
  }
  // A counter the inherited KeyPress meets while the event runs. It has to go down on both ways
  // out, or later typing would stay blocked.
  KeyPressLock++;
  try {
    TXPCustomButtonEdit::KeyPress(Key);  // OnKeyPress; the edit inserts nothing
  } catch (...) {
    KeyPressLock--;
    throw;
  }
  KeyPressLock--;
  // The event handler swallowed the character.
  if (Key == 0) return;
  std::u16string text = GetWideText();
  if (ListStyle()) {
    win::DWORD now = win::GetTickCount();
    // Letters typed quickly form one search text. With a delay of 500, "b" and then "e" after 200
    // ms looks for "be", after 700 ms only for "e". The unsigned difference stays right when the
    // tick counter wraps.
    if (now - FLastKeyTick >= AutoCompleteDelay) FSearchText.clear();
    FLastKeyTick = now;
  } else {
    FSearchText = text;
  }
  // Text remains behind the caret or selection, so this is editing in the middle and the character
  // is inserted without completion. A selected proposal reaches to the end and does not stop here.
  if (FStyle != csDropDownList && SelStart() + SelLength() < int(text.size())) {
    HandleChar(Key);
    return;
  }
  if (Key == '\b') {
    Key = 0;
    // Backspace on a selection, which may be the proposed rest, removes just that. UpdateCount
    // keeps the remaining text from picking an item again.
    if (SelLength() > 0) {
      int s = SelStart();
      UpdateCount++;
      FPopup->SetItemIndex(-1);
      SetWideText(text.substr(0, size_t(s)) + text.substr(size_t(s + SelLength())));
      SetSelStart(s);
      SetSelLength(0);
      UpdateCount--;
      Change();
    } else if (ListStyle() || text.empty()) {
      // No text is deleted here; only the search text loses its last letter.
      if (!FSearchText.empty()) FSearchText.pop_back();
    } else {
      // The caret stands at the end of the text here, as the test above sorted out the other
      // positions. For "abc" with the caret at 3, s is 2 and "ab" remains.
      int s = std::max(SelStart() - 1, 0);
      UpdateCount++;
      SetWideText(text.substr(0, size_t(s)) + text.substr(size_t(s + 1)));
      FPopup->SetItemIndex(-1);
      SetSelStart(s);
      SetSelLength(0);
      FSearchText = GetWideText();
      UpdateCount--;
      Change();
    }
    return;
  }
  // The key is not cleared, so the move to the next control still takes place.
  if (Key == '\t') {
    if (AutoDropDown && FDroppedDown) SetDroppedDown(false);
    return;
  }
  if (Key == 27) return;
  if (AutoDropDown && !FDroppedDown) ButtonClick();
  std::u16string ch = AnsiToWide(std::string(1, Key));
  // With a selected proposal the search text is cut at the start of the selection: "apple" with
  // "ple" selected and a typed "p" gives "app". The length is limited because the search text of a
  // list style can be shorter than SelStart.
  std::u16string candidate =
      SelLength() > 0 ? FSearchText.substr(0, std::min<size_t>(size_t(SelStart()), FSearchText.size())) + ch
                      : FSearchText + ch;
  // On a match the text is already complete. Without one, an editable combo inserts the character
  // and csDropDownList drops it.
  if (AutoCompleteText(candidate)) {
    Key = 0;
  } else if (FStyle != csDropDownList) {
    HandleChar(Key);
  } else {
    Key = 0;
  }
}

// ---- messages ----

void TXPCustomComboBox::WMSetTextCombo(TMessage& Message) {
  // Choosing the item below can send a text back to this window; the guard ends that round at
  // once.
  if (FSetTextGuard > 0) return;
  const char* s = reinterpret_cast<const char*>(Message.LParam);
  std::string text = s ? s : "";
  // Every text is taken while the form loads, since the items may not have been read yet. Later
  // the list styles accept only an item's text or an empty one.
  if (ComponentState().Contains(csLoading) || FStyle == csDropDown || text.empty()) {
    InheritedMessage(StaticClass(), this, Message);
  } else if (Items()->IndexOf(text) < 0) {
    Message.Result = 1;  // not an item: refused
    return;
  } else {
    InheritedMessage(StaticClass(), this, Message);
  }
  if (UpdateCount == 0) {
    FSetTextGuard++;
    FPopup->FChangeLock++;
    // Keeps the list's current item in step with the text, or sets none when no item matches. Code
    // that sets the text on behalf of the list raises UpdateCount to skip this.
    FPopup->SetItemIndex(Items()->IndexOf(Text()));
    FPopup->FChangeLock--;
    FSetTextGuard--;
  }
}

void TXPCustomComboBox::WMSetFocusCombo(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // The list styles draw their highlight and focus frame only with the focus, so both changes of
  // focus need a repaint.
  if (ListStyle()) Invalidate();
}

void TXPCustomComboBox::WMKillFocusCombo(TMessage& Message) {
  // The list has no focus of its own to lose, so it is closed when the combo loses it.
  SetDroppedDown(false);
  InheritedMessage(StaticClass(), this, Message);
  if (ListStyle()) Invalidate();
}

void TXPCustomComboBox::WMMouseWheel(TMessage& Message) {
  if (ReadOnly()) return InheritedMessage(StaticClass(), this, Message);
  if (FDroppedDown) {
    // An open list scrolls itself and the combo's item stays.
    FPopup->Perform(Message.Msg, Message.WParam, Message.LParam);
  } else {
    int delta = win::GET_WHEEL_DELTA_WPARAM(Message.WParam);
    // Only the sign of the delta counts: one message moves one item, whether it carries 120 or
    // 240.
    if (delta > 0) SetItemIndex(std::max(ItemIndex() - 1, 0));
    else if (delta < 0) SetItemIndex(ItemIndex() + 1);
    if (FStyle == csDropDown) SelectAll();
  }
  Message.Result = 1;
}

void TXPCustomComboBox::CMEnabledChangedCombo(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  SetDroppedDown(false);
  // The inherited handler has already updated the first button, and the second one copies it.
  if (FButton2 && Button()) FButton2->SetEnabled(Button()->Enabled());
}

void TXPCustomComboBox::CMMouseEnterCombo(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // Posted and not called directly, so it is handled after the current message has finished and
  // the hover state is settled.
  if (Transparent() && HandleAllocated()) win::PostMessageA(Handle(), CM_INVALIDATE, 0, 0);
}

void TXPCustomComboBox::CMMouseLeaveCombo(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  if (Transparent() && HandleAllocated()) win::PostMessageA(Handle(), CM_INVALIDATE, 0, 0);
}

void TXPCustomComboBox::CMWantSpecialKeyCombo(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // The focus stays in the combo while the list is open, so the combo has to claim Enter and
  // Escape before the form does.
  if (FDroppedDown && (Message.WParam == win::VK_RETURN || Message.WParam == win::VK_ESCAPE)) Message.Result = 1;
}

// ---- painting ----

void TXPCustomComboBox::DrawTextLine(const TRect& R, TColor Back, TColor Frame, TColor SelText, TColor SelBack,
                                     TColor Text) {
  // The highlight and the focus frame are only for a list style with the focus; everything else is
  // drawn as in a plain edit.
  if (!ListStyle() || !Focused()) {
    TXPCustomButtonEdit::DrawTextLine(R, Back, Frame, SelText, SelBack, Text);
    return;
  }
  TRect r = R;
  if (!FDroppedDown) {
    r.bottom += 2;
    if (!Transparent()) {
      // With the list closed the whole line takes the selection colours. With the list open the
      // highlight belongs to the current row there.
      TXPCustomButtonEdit::DrawTextLine(r, XPColorSelection, Frame, XPColorSelectionText, XPColorSelection,
                                        XPColorSelectionText);
    } else {
      TXPCustomButtonEdit::DrawTextLine(r, Back, Frame, SelText, SelBack, Text);
    }
  } else {
    TXPCustomButtonEdit::DrawTextLine(r, Back, Frame, SelText, SelBack, Text);
  }
  TRect f = r;
  win::InflateRect(&f, 1, 1);
  HDC dc = Canvas()->Handle();
  // The background mode is restored after the frame, as the canvas is used for further text.
  int mode = win::SetBkMode(dc, win::TRANSPARENT);
  win::DrawFocusRect(dc, &f);
  win::SetBkMode(dc, mode);
}

void TXPCustomComboBox::PaintButton(TXPEditButton* Btn) {
  // Only the drop button in the themed look is drawn here, as the down arrow of a scroll bar. The
  // second button keeps the inherited drawing.
  if (LookMode() != xlmThemed || Btn == FButton2) {
    TXPCustomButtonEdit::PaintButton(Btn);
    return;
  }
  bool show = ComponentState().Contains(csDesigning) || !Transparent() || Focused() || Hot() || Btn->Hot();
  if (!show) return;
  TCanvas* c = Btn->Canvas();
  TRect r = Btn->ClientRect();
  TThemeServices* ts = ThemeServices();
  int state = Btn->GetButtonState();  // 1 normal, 2 hot, 3 pressed, 4 disabled
  // The down arrow's theme states follow each other in the same order as the button states:
  // pressed, 3, gives ABS_DOWNNORMAL + 2.
  auto details = ts->GetElementDetails(teScrollBar, SBP_ARROWBTN, ABS_DOWNNORMAL + state - 1);
  // The parent's background goes first, as it may show through transparent parts of the arrow
  // button.
  ts->DrawParentBackground(Handle(), c->Handle(), &details, false);
  ts->DrawElement(c->Handle(), details, r);
  PaintButtonGlyph(Btn, r);
}

void TXPCustomComboBox::PaintButtonGlyph(TXPEditButton* Btn, const TRect& R) {
  if (LookMode() == xlmThemed && Btn != FButton2) return;  // the theme draws the arrow
  TXPCustomButtonEdit::PaintButtonGlyph(Btn, R);
}

// ---- TXPComboBox: the published properties of form descriptions ----

bool TXPComboBox::registered_ = [] {
  using C = TXPComboBox;
  XPRegisterComponentClass<C>();
  XPRegisterProperty<C>("Style", [](C& c, TReader& r) {
    std::string v = r.ReadIdent();
    // Names are compared without regard to case, and one that is not known gives csDropDown.
    c.SetStyle(SameText(v, "csDropDownList")     ? csDropDownList
               : SameText(v, "csOwnerDrawFixed") ? csOwnerDrawFixed
                                                 : csDropDown);
  });
  XPRegisterProperty<C>("Items", [](C& c, TReader& r) {
    // The list from the form description replaces the present items instead of being added to
    // them.
    c.Items()->Clear();
    for (auto& s : r.ReadStringList()) c.Items()->Add(s);
  });
  // The index is looked up in the items present at this moment, so a form description has to give
  // Items before ItemIndex.
  XPRegisterProperty<C>("ItemIndex", [](C& c, TReader& r) { c.SetItemIndex(int(r.ReadInteger())); });
  XPRegisterProperty<C>("ItemHeight", [](C& c, TReader& r) { c.SetItemHeight(int(r.ReadInteger())); });
  XPRegisterProperty<C>("Sorted", [](C& c, TReader& r) { c.SetSorted(r.ReadBoolean()); });
  XPRegisterProperty<C>("AlphaNumericSorting", [](C& c, TReader& r) { c.SetAlphaNumericSorting(r.ReadBoolean()); });
  XPRegisterProperty<C>("CaseSensitive", [](C& c, TReader& r) { c.SetCaseSensitive(r.ReadBoolean()); });
  XPRegisterProperty<C>("DropDownCount", [](C& c, TReader& r) { c.SetDropDownCount(int(r.ReadInteger())); });
  XPRegisterProperty<C>("AutoDropWidth", [](C& c, TReader& r) { c.AutoDropWidth = r.ReadBoolean(); });
  XPRegisterProperty<C>("AutoDropDown", [](C& c, TReader& r) { c.AutoDropDown = r.ReadBoolean(); });
  XPRegisterProperty<C>("AutoComplete", [](C& c, TReader& r) { c.AutoComplete = r.ReadBoolean(); });
  XPRegisterProperty<C>("AutoCompleteDelay", [](C& c, TReader& r) { c.AutoCompleteDelay = unsigned(r.ReadInteger()); });
  XPRegisterProperty<C>("ShowButton2", [](C& c, TReader& r) { c.SetShowButton2(r.ReadBoolean()); });
  XPRegisterProperty<C>("HotTrack", [](C& c, TReader& r) { c.SetHotTrack(r.ReadBoolean()); });
  XPRegisterProperty<C>("ReadOnly", [](C& c, TReader& r) { c.SetReadOnly(r.ReadBoolean()); });
  XPRegisterProperty<C>("Text", [](C& c, TReader& r) { c.SetText(r.ReadString()); });
  return true;
}();

}  // namespace ctl
