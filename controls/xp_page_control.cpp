/*
 * Draws a strip of tabs above or below a framed pane, and builds on it a page control whose tabs
 * stand for sheet windows. Changes to captions, sheets or visibility meet in TabsChanged, which
 * lays out the strip, places the scroller and applies the selection again; CalcRects keeps the
 * resulting strip and pane rectangles that painting, hit testing and child alignment read. A
 * selection goes through SelectTab, which asks for permission, stores the raw index and calls
 * SetTabIndex; the page control overrides that to swap the shown sheet. Raw indices count hidden
 * tabs too, while GetTabIndex and SetVisibleTabIndex count just the visible ones. Tab updates can
 * be bracketed so that a group of changes ends in one layout.
 */
#include "xp_page_control.h"

#include <algorithm>

#include "common_graphics.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "vcl/themes.h"
#include "win/input.h"
#include "xp_control_utils.h"
#include "xp_edits2.h"
#include "xp_graphics.h"
#include "xp_str_utils.h"
#include "smooth_text.h"

namespace ctl {

using vcl::TMessage;
using vcl::TRect;

namespace {

// Theme parts by position: a tab with visible neighbours on both sides, the first, the last, and
// one that stands alone. DrawTab chooses among them.
constexpr int TABP_TABITEM = 1, TABP_TABITEMLEFTEDGE = 2, TABP_TABITEMRIGHTEDGE = 3, TABP_TABITEMBOTHEDGES = 4;

// The cast to short keeps the sign of the 16-bit half, so a point left of the client area reads as
// -1 and not as 65535.
int MouseX(const TMessage& m) { return short(win::LOWORD(win::DWORD(m.LParam))); }
int MouseY(const TMessage& m) { return short(win::HIWORD(win::DWORD(m.LParam))); }
// Right and bottom are exclusive, so an empty rectangle contains no point; TabRect relies on this
// for tabs that are scrolled out.
bool Inside(const TRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A static inside a function is built on first use, so it does not depend on the order in which
// the program's other statics are set up.
std::unique_ptr<TThemePageControlData>& ThemeData() {
  static std::unique_ptr<TThemePageControlData> d;
  return d;
}

}  // namespace

// One tab picture for each position in the row: between others, alone, first and last.
TThemePageControlData::TThemePageControlData()
    : PaneEdge("TABPANEEDGE"), ItemTop("TABITEMTOP"), ItemTopBoth("TABITEMTOPBOTH"), ItemTopLeft("TABITEMTOPLEFT"),
      ItemTopRight("TABITEMTOPRIGHT") {}

// The pictures are made on the first request and shared by the controls; the holder above owns
// them, so a caller must not delete the result.
TThemePageControlData* GetThemePageControlData() {
  if (!ThemeData()) ThemeData() = std::make_unique<TThemePageControlData>();
  return ThemeData().get();
}

// Inside an update bracket of the list the control hears nothing; it is told once the count is
// back at 0.
void TTabControlStrings::Changed() {
  vcl::TStringList::Changed();
  if (UpdateCount() == 0 && FControl) FControl->TabsChanged();
}

// ---- the tab control ----

bool TWinXPCustomTabControl::registered_ = [] {
  using T = TWinXPCustomTabControl;
  RegisterXPInputClasses();
  XPRegisterMessage<T>(win::WM_LBUTTONDOWN, &T::WMLButtonDown);
  // With csDoubleClicks set, the second of two quick clicks arrives as a double click. Sending it
  // to the same handler keeps fast clicking along the tabs from losing clicks.
  XPRegisterMessage<T>(win::WM_LBUTTONDBLCLK, &T::WMLButtonDown);
  XPRegisterMessage<T>(win::WM_MOUSEMOVE, &T::WMMouseMove);
  XPRegisterMessage<T>(vcl::CM_MOUSELEAVE, &T::CMMouseLeave);
  XPRegisterMessage<T>(win::WM_GETDLGCODE, &T::WMGetDlgCode);
  XPRegisterMessage<T>(vcl::CM_DIALOGKEY, &T::CMDialogKey);
  XPRegisterMessage<T>(vcl::CM_DIALOGCHAR, &T::CMDialogChar);
  XPRegisterMessage<T>(vcl::CM_DESIGNHITTEST, &T::CMDesignHitTest);
  XPRegisterMessage<T>(win::WM_ERASEBKGND, &T::WMEraseBkgnd);
  XPRegisterMessage<T>(win::WM_SIZE, &T::WMSize);
  XPRegisterMessage<T>(vcl::CM_ENABLEDCHANGED, &T::CMEnabledChanged);
  XPRegisterMessage<T>(vcl::CM_FONTCHANGED, &T::CMFontChanged);
  XPRegisterMessage<T>(win::WM_SETFOCUS, &T::WMFocusChanged);
  XPRegisterMessage<T>(win::WM_KILLFOCUS, &T::WMFocusChanged);
  return true;
}();

TWinXPCustomTabControl::TWinXPCustomTabControl(vcl::TComponent* AOwner) : TXPCustomControl(AOwner) {
  ControlStyle.Include(vcl::csAcceptsControls);
  ControlStyle.Include(vcl::csDoubleClicks);
  SetParentColor(true);
  // The SetBounds override runs here before the scroller exists, which is why it tests FScroller.
  SetBounds(Left(), Top(), 289, 193);
  SetTabStop(true);
  // The scroller is owned by this control as a component and is freed with it, so the destructor
  // does not delete it.
  FScroller = new TXPUpDown(this);
  FScroller->SetKind(udkHorizontal);
  FScroller->SetVisible(false);
  // Without this style the designer would show the scroller even while it is set invisible.
  FScroller->ControlStyle.Include(vcl::csNoDesignVisible);
  // Each click moves the first shown tab by one; ScrollTabsTo clamps the value, so no end test is
  // needed here.
  FScroller->OnUpClick = [this](vcl::TObject*) { ScrollTabsTo(FFirstVisible - 1); };
  FScroller->OnDownClick = [this](vcl::TObject*) { ScrollTabsTo(FFirstVisible + 1); };
  FScroller->SetParent(this);
}

TWinXPCustomTabControl::~TWinXPCustomTabControl() {
  delete FTabs;
  FTabs = nullptr;
}

// The list is made on first use because its type comes from CreateTabStrings: called from this
// class's constructor, that would not yet reach the page control's version.
vcl::TStrings* TWinXPCustomTabControl::Tabs() {
  if (!FTabs) FTabs = CreateTabStrings();
  return FTabs;
}

int TWinXPCustomTabControl::TabCount() { return Tabs()->Count(); }

vcl::TStrings* TWinXPCustomTabControl::CreateTabStrings() { return new TTabControlStrings(this); }

bool TWinXPCustomTabControl::CanSelectTab(int Index) { return Index >= 0 && Index < TabCount(); }
bool TWinXPCustomTabControl::IsTabVisible(int Index) { return Index >= 0 && Index < TabCount(); }
bool TWinXPCustomTabControl::TabHasNoImage(int Index) { return Index >= 0 && Index < TabCount(); }
// SelectTab and SetTabIndex call each other; FSelecting in SelectTab ends the circle. An override
// of SetTabIndex does the extra work of a change, as the page control does with its sheets.
void TWinXPCustomTabControl::SetTabIndex(int Index) { SelectTab(Index); }
// Feeding the current index back corrects it after the tabs changed: with FSelected 4 and three
// tabs left, SelectTab clamps to 2.
void TWinXPCustomTabControl::ReapplyTabIndex() { SetTabIndex(FSelected); }
void TWinXPCustomTabControl::FocusAfterChange() {
  if (CanFocus()) SetFocus();
}

// Gives the position among the visible tabs by counting them up to the selected one. With four
// tabs, tab 1 hidden and FSelected 3, tabs 0, 2 and 3 are counted, so the result is 2.
int TWinXPCustomTabControl::GetTabIndex() {
  if (FSelected < 0) return -1;
  int n = 0;
  for (int i = 0; i <= FSelected && i < TabCount(); ++i)
    if (IsTabVisible(i)) ++n;
  return n - 1;
}

// The reverse of GetTabIndex. The counter advances on visible tabs alone, so with tab 1 hidden the
// visible index 1 selects raw tab 2. A position that does not exist clears the selection.
void TWinXPCustomTabControl::SetVisibleTabIndex(int VisibleIndex) {
  int n = -1;
  for (int i = 0; i < TabCount(); ++i)
    if (IsTabVisible(i) && ++n == VisibleIndex) {
      SelectTab(i);
      return;
    }
  SelectTab(-1);
}

// Without a handler the change is allowed; a handler refuses it by setting the flag to false.
bool TWinXPCustomTabControl::Changing() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}
bool TWinXPCustomTabControl::CanChange() { return Changing(); }

// Selections made while a form description is being read are not reported.
void TWinXPCustomTabControl::Change() {
  if (ComponentState().Contains(vcl::csLoading)) return;
  if (OnChange) OnChange(this);
}

void TWinXPCustomTabControl::SetImages(vcl::TCustomImageList* Value) {
  if (FImages == Value) return;
  // The former list must stop calling this control before it is let go.
  if (FImages) FImages->OnChange = nullptr;
  FImages = Value;
  if (FImages) {
    FImages->OnChange = [this](vcl::TObject* s) { ImagesChanged(s); };
    // Asks the list to announce its destruction, so that Notification can drop the pointer.
    FImages->FreeNotification(this);
  }
  ImagesChanged(FImages);
}

void TWinXPCustomTabControl::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TXPCustomControl::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == FImages) {
    // FImages is cleared before the call because ImagesChanged ignores a sender other than
    // FImages; in the reverse order the null sender would be turned away and the tabs would keep
    // the old sizes.
    FImages = nullptr;
    ImagesChanged(nullptr);
  }
}

void TWinXPCustomTabControl::ImagesChanged(vcl::TObject* Sender) {
  // Without a window there is nothing to measure or repaint; CreateWnd catches up on the layout.
  if (!HandleAllocated() || Sender != FImages) return;
  CalcRects();
  KeepSelectedVisible();
  Invalidate();
}

void TWinXPCustomTabControl::SetTabPosition(TWinXPTabPosition Value) {
  if (FTabPosition == Value) return;
  FTabPosition = Value;
  // UpdateScroller also recalculates the strip, and Realign needs that to place the children on
  // the other side.
  UpdateScroller();
  Realign();
  Invalidate();
}

void TWinXPCustomTabControl::SmoothDrawChanged() {
  // Smooth text is measured by another routine, so the tab widths can change with it.
  CalcRects();
  KeepSelectedVisible();
  Invalidate();
}

// ---- metrics ----

int TWinXPCustomTabControl::TopOverlap() {
  // How many pixels the pane reaches up behind the strip, so that no gap shows between them. In
  // the themed look a 20 by 20 box is probed: a content top of 3 gives 2.
  switch (GetXPLookMode()) {
    case xlmThemed: {
      auto* ts = vcl::ThemeServices();
      auto d = ts->GetElementDetails(vcl::teTab, vcl::TABP_PANE, 0);
      TRect r{0, 0, 20, 20};
      return ts->ContentRect(nullptr, d, r).top - 1;
    }
    case xlmLuna: return 1;
    default: return 2;
  }
}

int TWinXPCustomTabControl::BottomOverlap() {
  // The same for tabs at the bottom, measured from the lower edge of the box: a content bottom of
  // 17 gives 20 - 17 - 1 = 2.
  switch (GetXPLookMode()) {
    case xlmThemed: {
      auto* ts = vcl::ThemeServices();
      auto d = ts->GetElementDetails(vcl::teTab, vcl::TABP_PANE, 0);
      TRect r{0, 0, 20, 20};
      return 20 - ts->ContentRect(nullptr, d, r).bottom - 1;
    }
    case xlmLuna: return 3;
    default: return 2;
  }
}

// The taller of font and images plus 6, and 2 more for the selected tab: a 13 pixel font with 16
// pixel images gives 22, or 24 when selected. A hidden tab has height 0 and so cannot raise the
// strip.
int TWinXPCustomTabControl::TabHeight(int Index) {
  if (Index < 0 || Index >= TabCount() || !IsTabVisible(Index)) return 0;
  win::HDC dc = win::GetDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, Font()->Handle());
  win::TEXTMETRICA tm{};
  win::GetTextMetricsA(dc, &tm);
  // The old font goes back before the screen DC is released, since a shared DC must not keep this
  // control's font selected.
  win::SelectObject(dc, old);
  win::ReleaseDC(nullptr, dc);
  int h = tm.tmHeight;
  if (FImages) h = std::max(h, FImages->Height());
  return h + 6 + (Index == FSelected ? 2 : 0);
}

// With the tabs on top the others begin 2 pixels lower, which makes the selected tab stand out.
int TWinXPCustomTabControl::TabTop(int Index) {
  if (Index < 0 || Index >= TabCount()) return 0;
  int top = FStrip.top;
  if (Index != FSelected && IsTabVisible(Index) && FTabPosition == tpTop) top += 2;
  return top;
}

// Text, an optional image with a gap of 2, and 12 of margin, but at least 42: a text of 50 gives
// 62, a text of 20 gives 42. Hidden tabs give 0, so sums over raw indices pass over them.
int TWinXPCustomTabControl::TabWidth(int Index) {
  if (Index < 0 || Index >= TabCount() || !IsTabVisible(Index)) return 0;
  std::string caption = Tabs()->Strings(Index);
  Canvas()->SetFont(Font());
  int w = SmoothDraw() ? SmoothTabTextWidth(Canvas(), vcl::AnsiToWide(caption)) : Canvas()->TextWidth(caption);
  if (FImages && !TabHasNoImage(Index)) w += FImages->Width() + 2;
  return std::max(w + 12, 42);
}

// The unscrolled left edge, summed from the widths at each call. An index equal to the count gives
// 0 and not the total, so the full width is the last tab's left plus its width.
int TWinXPCustomTabControl::TabLeft(int Index) {
  if (Index < 0 || Index >= TabCount()) return 0;
  int x = 0;
  for (int i = 0; i < Index; ++i) x += TabWidth(i);
  return x;
}

// Must run after anything that alters the font, images, captions, selection or size. With a 13
// pixel font and tabs on top, both the others (2 + 19) and the selected one (21) give a strip of
// 21; in the skinned look the pane then starts at 21 - 1 = 20.
void TWinXPCustomTabControl::CalcRects() {
  if (!HandleAllocated()) return;
  int w = ClientWidth(), hgt = ClientHeight();
  FPane = TRect{0, 0, w, hgt};
  Canvas()->SetFont(Font());
  int h = 0;
  for (int i = 0; i < TabCount(); ++i) {
    int top = i != FSelected && IsTabVisible(i) && FTabPosition == tpTop ? 2 : 0;
    h = std::max(h, top + TabHeight(i));
  }
  // An empty control keeps a strip of 2 pixels.
  if (TabCount() == 0) h = 2;
  if (FTabPosition == tpBottom) {
    // For a client height of 100 and h of 21 the strip starts at 78; with the skinned overlap of 3
    // the pane ends at 81, behind the tabs.
    FStrip = TRect{0, FPane.bottom - h - 1, w, FPane.bottom};
    FPane.bottom = FStrip.top + BottomOverlap();
  } else {
    FStrip = TRect{0, 0, w, h};
    FPane.top = h - TopOverlap();
  }
}

// Positions count from the first shown tab; tabs before it and bad indices get an empty rectangle.
// The selected tab is 6 wider and the others start 2 further right. With widths 42 and 50 and tab
// 0 selected, the rectangles span 0 to 48 and 44 to 94, so the selected one overlaps its
// neighbour.
TRect TWinXPCustomTabControl::TabRect(int Index) {
  if (Index < FFirstVisible || Index < 0 || Index >= TabCount()) return TRect{0, 0, 0, 0};
  int x = TabLeft(Index) - TabLeft(FFirstVisible) + (Index == FSelected ? 0 : 2);
  TRect r{x, TabTop(Index), x + TabWidth(Index), FStrip.bottom};
  if (Index == FSelected) {
    r.right += 6;
  } else if (FTabPosition == tpTop) {
    r.bottom = FPane.top;
  } else {
    // At the bottom the other tabs begin where the pane ends and stop 2 pixels short of the
    // strip's edge, the mirror image of the top layout.
    r.top = FPane.bottom;
    r.bottom = FStrip.bottom - 2;
  }
  return r;
}

int TWinXPCustomTabControl::TabAtPoint(int X, int Y) {
  for (int i = 0; i < TabCount(); ++i)
    if (IsTabVisible(i) && Inside(TabRect(i), X, Y)) return i;
  return -1;
}

// The x at which the room for tabs ends: the scroller's left edge while it shows, else the client
// width.
int TWinXPCustomTabControl::ScrollLimit() { return FScroller && FScroller->Visible() ? FScroller->Left() : ClientWidth(); }

void TWinXPCustomTabControl::UpdateScroller() {
  if (!HandleAllocated()) return;
  CalcRects();
  // Two square buttons side by side: a strip of 21 gives buttons of 17 and a scroller 34 wide at
  // the right edge.
  int s = FStrip.Height() - 4;
  FScroller->SetBounds(ClientWidth() - 2 * s, FStrip.top + 1, 2 * s, s);
  // During an update the scroller is still placed, but whether it shows waits for the closing
  // TabsChanged.
  if (FUpdateCount > 0) return;
  int total = TabLeft(TabCount() - 1) + TabWidth(TabCount() - 1);
  // The 6 pixels are the extra width of a selected tab, which could be the last one. In a client
  // width of 289 the scroller appears once the tabs need more than 283.
  bool show = TabCount() > 0 && total > ClientWidth() - 6;
  FScroller->SetVisible(show);
  // Once the scroller hides, the user could not bring scrolled-out tabs back, so the row returns
  // to its start.
  if (!show) ScrollTabsTo(0);
}

void TWinXPCustomTabControl::ScrollTabsTo(int First) {
  if (!HandleAllocated()) return;
  int count = TabCount();
  int before = FFirstVisible;
  // The inner max keeps the upper bound at 0 for an empty control; std::clamp needs bounds in
  // order.
  int a = std::clamp(First, 0, std::max(0, count - 1));
  int limit = ScrollLimit();
  // A selected tab left of the view becomes the first shown one, whatever First asks for.
  if (FKeepSelectedVisible && FSelected >= 0 && FSelected < FFirstVisible) {
    FFirstVisible = FSelected;
  } else {
    FFirstVisible = a;
    int remembered = a;
    // Steps back while the last tab still fits, so that no free room is left at the end. TabRect
    // reads FFirstVisible, hence the member itself is stepped. With five tabs of 60, a limit of
    // 200 and First 4, the last tab ends at 62, 122 and 182 for first tabs 4, 3 and 2, but at 242
    // for 1, so 2 is kept.
    while (FFirstVisible > 0 && TabRect(count - 1).right <= limit) {
      remembered = FFirstVisible;
      --FFirstVisible;
    }
    // the last value at which the last tab still ended within the limit
    FFirstVisible = TabRect(count - 1).right <= limit ? FFirstVisible : remembered;
    if (FKeepSelectedVisible && FSelected >= 0) {
      // scrolling on never goes past the selected tab itself
      while (FFirstVisible < FSelected && TabRect(FSelected).right > limit && TabWidth(FSelected) < limit)
        ++FFirstVisible;
    }
  }
  if (FFirstVisible != before) Invalidate();
}

void TWinXPCustomTabControl::KeepSelectedVisible() {
  FKeepSelectedVisible = true;
  // The flag holds for this one scroll; the destructor clears it even if measuring throws, so the
  // scroller's clicks stay free to move the selected tab out of view.
  struct Reset {
    bool& f;
    ~Reset() { f = false; }
  } reset{FKeepSelectedVisible};
  ScrollTabsTo(FFirstVisible);
}

// ---- selection ----

void TWinXPCustomTabControl::SelectTab(int Index) {
  // While loading, the tabs may not exist yet, so the index is just remembered, the first one
  // winning; -2 means that none was given. Loaded applies it.
  if (ComponentState().Contains(vcl::csLoading)) {
    if (FLoadedTabIndex == -2) FLoadedTabIndex = Index;
    return;
  }
  // SetTabIndex below leads back here, directly or through SetActivePage; the nested call ends at
  // this test.
  if (FSelecting) return;
  FSelecting = true;
  struct Reset {
    bool& f;
    ~Reset() { f = false; }
  } reset{FSelecting};
  // Anything below -1 becomes -1, meaning no selection, and an index past the end becomes the last
  // tab: 7 with three tabs gives 2.
  int a = std::max(Index, -1);
  if (a >= TabCount()) a = TabCount() - 1;
  if (a == FSelected) return;
  // Applying the index from the description neither asks for permission nor fires OnChange. Later
  // no index can match, as FLoadedTabIndex is then -2 and a is at least -1.
  bool fromLoad = a == FLoadedTabIndex;
  if (!fromLoad && !CanChange()) return;
  FSelected = a;
  SetTabIndex(a);
  // The selected tab is taller and wider than the others, so the layout is made again before
  // scrolling to it.
  CalcRects();
  KeepSelectedVisible();
  if (!fromLoad) Change();
  Invalidate();
}

void TWinXPCustomTabControl::Loaded() {
  // The inherited call ends the loading state; before it SelectTab would merely store the index
  // again.
  TXPCustomControl::Loaded();
  if (FLoadedTabIndex != -2) {
    int i = FLoadedTabIndex;
    SelectTab(i);
    // Reset after the selection, because SelectTab compares with it to recognise the loaded index.
    FLoadedTabIndex = -2;
  }
}

// Goes round at the ends and passes over hidden tabs: with four tabs and tab 3 hidden, forward
// from 2 leads to 0. The loop takes at most n steps, so it also ends when no tab is visible.
void TWinXPCustomTabControl::SelectNextTab(bool Forward) {
  int n = TabCount();
  if (n == 0) return;
  int i = FSelected;
  for (int step = 0; step < n; ++step) {
    i = Forward ? (i + 1) % n : (i - 1 + n) % n;
    if (i < 0) i += n;
    if (IsTabVisible(i)) break;
  }
  if (!IsTabVisible(i) || i == FSelected) return;
  if (Changing()) SelectTab(i);
}

void TWinXPCustomTabControl::SetHotTab(int Index) {
  // Called on each mouse move, so an unchanged tab must not cause a repaint. The designer shows no
  // hot tab.
  if (Index == FHot || ComponentState().Contains(vcl::csDesigning)) return;
  FHot = Index;
  Invalidate();
  if (FScroller->Visible()) FScroller->Invalidate();
}

void TWinXPCustomTabControl::TabsChanged() {
  // Changes made before the window exists or inside an update are not lost: CreateWnd and the end
  // of the update call this again.
  if (!HandleAllocated() || FUpdateCount > 0) return;
  // If no visible tab counts as selected, the first visible one is taken; with none at all
  // SetVisibleTabIndex clears the selection.
  if (GetTabIndex() < 0 && TabCount() > 0) SetVisibleTabIndex(0);
  CalcRects();
  UpdateScroller();
  ReapplyTabIndex();
  Realign();
  Invalidate();
}

void TWinXPCustomTabControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TXPCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (FScroller) UpdateScroller();
}

void TWinXPCustomTabControl::CreateParams(vcl::TCreateParams& Params) {
  TXPCustomControl::CreateParams(Params);
  // Keeps the strip's painting out of the windows of the sheets and the scroller.
  Params.Style |= win::WS_CLIPCHILDREN;
}

void TWinXPCustomTabControl::CreateWnd() {
  TXPCustomControl::CreateWnd();
  // Calls made earlier returned for want of a handle, so this is the first real layout.
  TabsChanged();
  // TabsChanged does nothing during an update, but the scroller and the rectangles are needed for
  // the new window even then.
  UpdateScroller();
}

// ---- input ----

void TWinXPCustomTabControl::WMLButtonDown(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  int x = MouseX(Message), y = MouseY(Message);
  int tab = TabAtPoint(x, y);
  // An unselected first tab starts at x = 2, so the column at 0 hits no tab; a click there while
  // scrolled selects the tab just out of view on the left.
  if (tab < 0 && x == 0 && y >= FStrip.top && y < FStrip.bottom && FFirstVisible > 0) tab = FFirstVisible - 1;
  if (tab >= 0) SelectTab(tab);
  // Focus follows the selection, so that the page control passes it into the new page. Clicks
  // outside the strip leave focus alone.
  if (!ComponentState().Contains(vcl::csDesigning) && TabStop() && Inside(FStrip, x, y)) FocusAfterChange();
}

void TWinXPCustomTabControl::WMMouseMove(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  SetHotTab(TabAtPoint(MouseX(Message), MouseY(Message)));
}

void TWinXPCustomTabControl::CMMouseLeave(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  SetHotTab(-1);
}

// SelectNextTab would go round at the ends, so the arrow keys test the position first.
void TWinXPCustomTabControl::KeyDown(win::WORD& Key, vcl::TShiftState Shift) {
  if (Key == win::VK_LEFT && GetTabIndex() > 0) {
    SelectNextTab(false);
  } else if (Key == win::VK_RIGHT) {
    // Right stops at the last visible tab as Left stops at the first (hidden tabs do not count)
    int visible = 0;
    for (int i = 0; i < TabCount(); ++i)
      if (IsTabVisible(i)) ++visible;
    if (GetTabIndex() < visible - 1) SelectNextTab(true);
  }
  TXPCustomControl::KeyDown(Key, Shift);
}

void TWinXPCustomTabControl::WMGetDlgCode(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // Without this flag a dialog takes the arrow keys for moving between controls and KeyDown never
  // gets them.
  Message.Result |= win::DLGC_WANTARROWS;
}

void TWinXPCustomTabControl::CMDialogKey(TMessage& Message) {
  // Ctrl+Tab works while focus is on this control or in a window inside it; with Shift it goes
  // backwards. A negative key state means the key is down.
  if (Message.WParam == win::VK_TAB && win::GetKeyState(win::VK_CONTROL) < 0) {
    win::HWND f = win::GetFocus();
    if (HandleAllocated() && f && (f == Handle() || win::IsChild(Handle(), f))) {
      SelectNextTab(win::GetKeyState(win::VK_SHIFT) >= 0);
      Message.Result = 1;
      return;
    }
  }
  InheritedMessage(StaticClass(), this, Message);
}

void TWinXPCustomTabControl::CMDialogChar(TMessage& Message) {
  for (int i = 0; i < TabCount(); ++i) {
    if (vcl::IsAccel(win::WORD(Message.WParam), Tabs()->Strings(i)) && CanSelectTab(i) && CanFocus()) {
      // The key counts as handled even if the change is then refused, so no other control reacts
      // to the same accelerator.
      Message.Result = 1;
      if (Changing()) SelectTab(i);
      return;
    }
  }
  InheritedMessage(StaticClass(), this, Message);
}

void TWinXPCustomTabControl::CMDesignHitTest(TMessage& Message) {
  int x = MouseX(Message), y = MouseY(Message);
  // A result of 1 makes the designer pass the click on to the control, so tabs can be switched at
  // design time; elsewhere the click selects the control.
  Message.Result = TabAtPoint(x, y) >= 0 ? 1 : 0;
}

void TWinXPCustomTabControl::WMSize(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  CalcRects();
  // A wider control may have room for earlier tabs, a narrower one may cut off the selected tab.
  KeepSelectedVisible();
}

void TWinXPCustomTabControl::CMEnabledChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  Invalidate();
  // The children are told as well, so that they can redraw in the new state although their own
  // flag is unchanged.
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->Perform(vcl::CM_ENABLEDCHANGED);
}

void TWinXPCustomTabControl::CMFontChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  CalcRects();
  KeepSelectedVisible();
  Invalidate();
}

void TWinXPCustomTabControl::WMFocusChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // The focus rectangle of the selected tab appears or goes.
  Invalidate();
}

// ---- painting ----

void TWinXPCustomTabControl::DrawPane(win::HDC DC, const TRect& R, const TRect& Clip) {
  TXPLookMode look = GetXPLookMode();
  // Save and restore confine the clipping to this call. Clip selects a part of the pane while R
  // keeps its full size: WMEraseBkgnd draws the part beside the strip and Paint the part behind
  // the tabs, and the two must join.
  int saved = win::SaveDC(DC);
  win::IntersectClipRect(DC, Clip.left, Clip.top, Clip.right, Clip.bottom);
  if (look == xlmThemed) {
    auto* ts = vcl::ThemeServices();
    ts->DrawElement(DC, ts->GetElementDetails(vcl::teTab, vcl::TABP_PANE, 0), R);
  } else if (look == xlmClassic) {
    win::RECT r = R;
    win::DrawEdge(DC, &r, win::EDGE_RAISED, win::BF_RECT | win::BF_MIDDLE | win::BF_SOFT);
  } else {
    GetThemePageControlData()->PaneEdge.DrawCell(DC, R, 0, 48, win::RECT{2, 2, 43, 43}, false);
  }
  win::RestoreDC(DC, saved);
}

// Gives the room for aligned children, and so for the sheets. In the skinned look a 289 by 193
// control with a strip of 21 on top leaves 2, 21, 285, 189.
void TWinXPCustomTabControl::AdjustClientRect(TRect& R) {
  CalcRects();
  int bx = 3, by = 3;  // the pane's frame: 3 in the classic look, 4 in the skinned one
  TXPLookMode look = GetXPLookMode();
  if (look == xlmLuna) bx = by = 4;
  if (look == xlmThemed) {
    auto* ts = vcl::ThemeServices();
    TRect box{0, 0, 20, 20};
    TRect content = ts->ContentRect(nullptr, ts->GetElementDetails(vcl::teTab, vcl::TABP_PANE, 0), box);
    bx = 20 - content.right;
    by = 20 - content.bottom;
  }
  if (FTabPosition == tpTop)
    R = TRect{R.left + 2, FStrip.bottom, R.right - bx, R.bottom - by};
  else
    R = TRect{R.left + 2, R.top + 2, R.right - bx, FStrip.top};
  // A control smaller than its frame gives an empty area, not an inverted one.
  if (R.right < R.left) R.right = R.left;
  if (R.bottom < R.top) R.bottom = R.top;
}

void TWinXPCustomTabControl::WMEraseBkgnd(TMessage& Message) {
  win::HDC dc = reinterpret_cast<win::HDC>(Message.WParam);
  TRect clip = FPane;
  // The overlap is left out here because Paint draws it from its bitmap with the tabs; drawing it
  // twice would flicker.
  if (FTabPosition == tpTop)
    clip.top += TopOverlap();
  else
    clip.bottom -= BottomOverlap();
  DrawPane(dc, FPane, clip);
  // Tells Windows that the background is done.
  Message.Result = 1;
}

void TWinXPCustomTabControl::Paint() {
  vcl::TCanvas* c = Canvas();
  win::HDC paintDC = c->Handle();
  int w = ClientWidth(), h = FStrip.Height();
  if (w <= 0 || h <= 0) return;
  // The strip is composed in memory and copied in one step, so its layers do not flicker on the
  // screen.
  win::HDC mem = win::CreateCompatibleDC(paintDC);
  win::HBITMAP bmp = win::CreateCompatibleBitmap(paintDC, w, h);
  win::HGDIOBJ oldBmp = win::SelectObject(mem, bmp);
  // The bitmap is just as large as the strip; moving the origin lets the drawing below go on using
  // client coordinates.
  win::SetWindowOrgEx(mem, FStrip.left, FStrip.top, nullptr);
  // DrawTab draws on the canvas, so the canvas is pointed at the bitmap. Each way out must give it
  // the paint DC back.
  c->SetHandle(mem);
  try {
    // the parent under the strip, the part of the pane under it, then the tabs
    win::RECT outside = FStrip;
    PaintParentBackground(this, mem, &outside);
    DrawPane(mem, FPane, FStrip);
    win::HRGN saved = nullptr;
    bool scroller = FScroller->Visible();
    if (scroller) {
      win::RECT col{FScroller->Left(), FStrip.top, FScroller->Left() + FScroller->Width(), FStrip.bottom};
      BeginClipRect(mem, col, saved, true);
    }
    for (int i = 0; i < TabCount(); ++i)
      if (i != FSelected && i >= FFirstVisible && IsTabVisible(i)) DrawTab(i, TabRect(i));
    // The selected tab comes last because its rectangle overlaps its neighbours.
    if (FSelected >= FFirstVisible && IsTabVisible(FSelected)) DrawTab(FSelected, TabRect(FSelected));
    if (scroller) EndClipRect(mem, saved);
  } catch (...) {
    c->SetHandle(paintDC);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    win::SelectObject(mem, oldBmp);
    win::DeleteObject(bmp);
    win::DeleteDC(mem);
    throw;
  }
  // BitBlt reads its source in logical coordinates; with the origin still moved, tabs at the
  // bottom would be copied from outside the bitmap.
  win::SetWindowOrgEx(mem, 0, 0, nullptr);
  c->SetHandle(paintDC);
  win::BitBlt(paintDC, FStrip.left, FStrip.top, w, h, mem, 0, 0, win::SRCCOPY);
  win::SelectObject(mem, oldBmp);
  win::DeleteObject(bmp);
  win::DeleteDC(mem);
  if (FScroller->Visible()) FScroller->Invalidate();
}

void TWinXPCustomTabControl::DrawTab(int Index, const TRect& Rect) {
  vcl::TCanvas* c = Canvas();
  win::HDC dc = c->Handle();
  TXPLookMode look = GetXPLookMode();
  bool selected = Index == FSelected;
  // Only visible neighbours count: if the tabs before this one are hidden, it is drawn as the
  // first.
  bool before = false, after = false;
  for (int i = 0; i < Index; ++i) before = before || IsTabVisible(i);
  for (int i = Index + 1; i < TabCount(); ++i) after = after || IsTabVisible(i);
  int part = before && after ? TABP_TABITEM : !before && after ? TABP_TABITEMLEFTEDGE
                                          : before && !after   ? TABP_TABITEMRIGHTEDGE
                                                               : TABP_TABITEMBOTHEDGES;
  // cell of the group: 0 normal, 1 hot, 2 selected, 3 disabled (the control is disabled)
  int cell = !Enabled() ? 3 : selected ? 2 : Index == FHot ? 1 : 0;
  // R is the area of the picture, C the clip and F the focus rectangle; they start equal and are
  // adjusted apart.
  TRect R = Rect, C = Rect, F = Rect;
  if (selected && !after && before) {
    F.right -= 2;
    if (C.right < ClientWidth() - 2) C.right -= 2;
  }
  // The picture grows by one pixel towards the pane but the clip C does not, so its closing edge
  // is cut off and the tab runs into the pane.
  if (selected) {
    if (FTabPosition == tpTop)
      R.bottom += 1;
    else
      R.top -= 1;
  }
  // Draws a tab that points upwards; for tabs at the bottom the result is turned over below.
  auto drawTop = [&](win::HDC target, const TRect& r) {
    if (look == xlmThemed) {
      auto* ts = vcl::ThemeServices();
      // Theme states count from 1, the picture cells from 0.
      ts->DrawElement(target, ts->GetElementDetails(vcl::teTab, part, cell + 1), r);
    } else {
      TThemePageControlData* d = GetThemePageControlData();
      TAlphaImage& img = part == TABP_TABITEM          ? d->ItemTop
                         : part == TABP_TABITEMLEFTEDGE ? d->ItemTopLeft
                         : part == TABP_TABITEMRIGHTEDGE ? d->ItemTopRight
                                                         : d->ItemTopBoth;
      img.DrawCell(target, r, cell, 18, win::RECT{5, 5, 12, 12}, false);
    }
  };
  int saved = win::SaveDC(dc);
  win::IntersectClipRect(dc, C.left, C.top, C.right, C.bottom);
  if (look == xlmClassic) {
    win::RECT e{R.left, R.top, C.right, R.bottom};
    // The side facing the pane gets no edge, so the tab looks joined to it.
    win::UINT flags = win::BF_SOFT | win::BF_MIDDLE | win::BF_LEFT | win::BF_RIGHT |
                      (FTabPosition == tpTop ? win::BF_TOP : win::BF_BOTTOM);
    win::DrawEdge(dc, &e, win::EDGE_RAISED, flags);
    int L = e.left, T = e.top, Rr = e.right, B = e.bottom;
    // y0 is the outermost row and y1 the one inside it: 0 and 1 for a top tab at 0, 19 and 18 for
    // a bottom tab that ends at 20. The corner pixels are painted over in the face colour to round
    // the corners.
    int y0 = FTabPosition == tpTop ? T : B - 1, y1 = FTabPosition == tpTop ? T + 1 : B - 2;
    win::COLORREF face = vcl::ColorToRGB(vcl::clBtnFace);
    for (auto p : {win::POINT{L, y0}, win::POINT{L, y1}, win::POINT{L + 1, y0}, win::POINT{Rr - 1, y0},
                   win::POINT{Rr - 1, y1}, win::POINT{Rr - 2, y0}})
      win::SetPixel(dc, p.x, p.y, face);
    win::SetPixel(dc, L + 1, y1, vcl::ColorToRGB(vcl::clBtnHighlight));
    win::SetPixel(dc, Rr - 2, y1, vcl::ColorToRGB(vcl::cl3DDkShadow));
  } else if (FTabPosition == tpBottom) {
    // the top tab's picture, mirrored top to bottom
    win::HDC m = win::CreateCompatibleDC(dc);
    win::HBITMAP b = win::CreateCompatibleBitmap(dc, R.Width(), R.Height());
    win::HGDIOBJ old = win::SelectObject(m, b);
    drawTop(m, TRect{0, 0, R.Width(), R.Height()});
    win::SetGraphicsMode(m, win::GM_ADVANCED);
    // The negative height turns the picture over. With R from 80 to 100, the source's first row
    // lands on 99 and its last on 80.
    win::StretchBlt(dc, R.left, R.bottom - 1, R.Width(), -R.Height(), m, 0, 0, R.Width(), R.Height(), win::SRCCOPY);
    win::SelectObject(m, old);
    win::DeleteObject(b);
    win::DeleteDC(m);
  } else {
    drawTop(dc, R);
  }
  win::RestoreDC(dc, saved);

  // The caption keeps its place when the selection changes: an unselected tab starts 2 further
  // right and adds 6, the selected one adds 8.
  TRect text{R.left + 6, R.top, R.right, R.bottom};
  if (selected) {
    F = TRect{F.left + 3, F.top + (FTabPosition == tpTop ? 3 : 2), F.right - 3, F.bottom - (FTabPosition == tpTop ? 2 : 3)};
    text = TRect{R.left + 8, R.top, R.right, R.bottom - 2};
  }
  c->SetFont(Font());
  uint8_t flags = SmoothDraw() ? 0x10 : 0;
  std::u16string caption = vcl::AnsiToWide(Tabs()->Strings(Index));
  XPDrawText(c, text, caption, 0, flags, 1, 0, vcl::clBtnText, Font());
  if (selected && Focused()) {
    win::RECT f = F;
    win::DrawFocusRect(c->Handle(), &f);
  }
  // an image of the list only when the list has one at the tab's raw index
  if (FImages && FImages->Count() > 0 && Index < FImages->Count()) {
    win::SIZE sz{};
    // Measured with the same flags as the text was drawn, so the image stands 2 pixels after the
    // caption's real end.
    XPMeasureText(c, text, caption, sz, 0, flags, Font());
    int x = text.left + sz.cx + 2, y = (selected ? F.top : text.top) + 2;
    FImages->Draw(c, x, y, Index, true);
  }
}

// ---- the page control ----

TWinXPPageControl::TWinXPPageControl(vcl::TComponent* AOwner) : TWinXPCustomTabControl(AOwner) {
  // Controls belong on the sheets, not directly on the page control.
  ControlStyle.Exclude(vcl::csAcceptsControls);
}

TWinXPPageControl::~TWinXPPageControl() {
  // The sheets can outlive this body; without the cleared pointer their destructors would call
  // RemovePage on a control that is being destroyed.
  for (TWinXPTabSheet* p : FPages) p->FPageControl = nullptr;
  FPages.clear();
  FActivePage = nullptr;
}

void TWinXPPageControl::Loaded() {
  TWinXPCustomTabControl::Loaded();
  // sheets read from a description were inserted while aligning waited for the load
  Realign();
  if (FActivePageName.empty()) return;
  std::string name;
  // The swap empties the stored name, so it is used once. It runs after the inherited Loaded, so a
  // named page wins over a loaded index.
  name.swap(FActivePageName);
  for (TWinXPTabSheet* p : FPages)
    if (vcl::SameText(p->Name(), name)) SetActivePage(p);
}

vcl::TStrings* TWinXPPageControl::CreateTabStrings() { return new TPageControlStrings(this); }

// A null or foreign sheet is simply not found and gives -1.
int TWinXPPageControl::IndexOfPage(const TWinXPTabSheet* Page) const {
  auto it = std::find(FPages.begin(), FPages.end(), Page);
  return it == FPages.end() ? -1 : int(it - FPages.begin());
}

TWinXPTabSheet* TWinXPPageControl::GetPage(int Index) {
  return Index >= 0 && Index < int(FPages.size()) ? FPages[size_t(Index)] : nullptr;
}

int TWinXPPageControl::GetActivePageIndex() { return FActivePage ? IndexOfPage(FActivePage) : -1; }

bool TWinXPPageControl::CanSelectTab(int Index) {
  // The inherited range test has to come first, as GetPage returns null outside the list.
  return TWinXPCustomTabControl::CanSelectTab(Index) && GetPage(Index)->Enabled();
}

bool TWinXPPageControl::IsTabVisible(int Index) {
  return TWinXPCustomTabControl::IsTabVisible(Index) && GetPage(Index)->TabVisible();
}

// True when the sheet's image index names no picture: with three images, -1 and 3 both count as
// none. TabWidth then reserves no room.
bool TWinXPPageControl::TabHasNoImage(int Index) {
  if (!TWinXPCustomTabControl::TabHasNoImage(Index)) return false;
  int image = GetPage(Index)->ImageIndex();
  return !(FImages && image >= 0 && image < FImages->Count());
}

// An index outside the list gives a null page, which shows no sheet at all.
void TWinXPPageControl::SetTabIndex(int Index) { SetActivePage(GetPage(Index)); }

void TWinXPPageControl::FocusAfterChange() {
  if (!PassFocusOnChange) {
    TWinXPCustomTabControl::FocusAfterChange();
    return;
  }
  if (!FActivePage) return;
  // Takes the first direct child that can have focus, or else the sheet itself.
  for (int i = 0; i < FActivePage->ControlCount(); ++i)
    if (auto* w = dynamic_cast<vcl::TWinControl*>(FActivePage->Controls(i)); w && w->CanFocus()) {
      w->SetFocus();
      return;
    }
  if (FActivePage->CanFocus()) FActivePage->SetFocus();
}

void TWinXPPageControl::EndTabsUpdate() {
  // Brackets may nest; the outermost end triggers the single layout. A surplus call does nothing.
  if (FUpdateCount > 0 && --FUpdateCount == 0) TabsChanged();
}

void TWinXPPageControl::SetActivePage(TWinXPTabSheet* Page) {
  if (Page && Page->PageControl() != this) return;
  ChangeActivePage(Page);
  // ChangeActivePage can refuse, so the tab moves only if the page really became active. When
  // SelectTab started the change, this call returns at its guard.
  if (Page && Page == FActivePage)
    SelectTab(Page->GetPageIndex());
  else if (!Page && !ComponentState().Contains(vcl::csLoading))
    SelectTab(-1);
}

void TWinXPPageControl::ChangeActivePage(TWinXPTabSheet* Page) {
  if (Page == FActivePage) return;
  vcl::TCustomForm* form = vcl::GetParentForm(this);
  // If focus is inside the old page it is moved to the sheet first, so that the focused control is
  // left before its page hides. If the form does not accept that, the switch is dropped and the
  // old tab selected.
  if (form && FActivePage && form->ActiveControl() && FActivePage->ContainsControl(form->ActiveControl())) {
    form->SetActiveControl(FActivePage);
    if (form->ActiveControl() != FActivePage) {
      SelectTab(FActivePage->GetPageIndex());
      return;
    }
  }
  // The new sheet is shown before the old one is hidden, so the bare pane does not flash between
  // them, and focus moves while the old sheet can still give it up.
  if (Page) {
    Page->BringToFront();
    Page->SetVisible(true);
    if (form && FActivePage && form->ActiveControl() == FActivePage)
      form->SetActiveControl(Page->CanFocus() ? static_cast<vcl::TWinControl*>(Page) : this);
  }
  if (FActivePage) FActivePage->SetVisible(false);
  FActivePage = Page;
  // Passes focus from the sheet to its first control in tab order.
  if (form && Page && form->ActiveControl() == Page) Page->SelectNext(nullptr, true, true);
}

void TWinXPPageControl::InsertPage(TWinXPTabSheet* Page) { InsertPageAt(Page, int(FPages.size())); }

void TWinXPPageControl::InsertPageAt(TWinXPTabSheet* Page, int Index) {
  // An index too high appends: 9 with three pages becomes 3.
  Index = std::clamp(Index, 0, int(FPages.size()));
  FPages.insert(FPages.begin() + Index, Page);
  // Set before the parent, and the parent set through TWinControl, because the sheet's own
  // SetParent would otherwise come back to insert it again.
  Page->FPageControl = this;
  if (Page->Parent() != this) Page->vcl::TWinControl::SetParent(this);
  Page->SetAlign(vcl::alClient);
  // A sheet stays hidden until ChangeActivePage shows it.
  Page->SetVisible(false);
  Page->UpdateTabShowing();
  if (ComponentState().Contains(vcl::csLoading)) HandleNeeded();
}

void TWinXPPageControl::RemovePage(TWinXPTabSheet* Page) {
  int at = IndexOfPage(Page);
  if (at < 0) return;
  // the next page after it, cyclic, among the pages with visible tabs
  TWinXPTabSheet* next = nullptr;
  // The successor is sought before the page is taken out, while the positions still hold: after
  // page 2 of three, (2 + 1) % 3 gives page 0. The designer also accepts pages with hidden tabs.
  int n = int(FPages.size());
  bool designing = ComponentState().Contains(vcl::csDesigning);
  for (int k = 1; k < n && !next; ++k) {
    TWinXPTabSheet* p = FPages[size_t((at + k) % n)];
    if (designing || p->TabVisible()) next = p;
  }
  bool wasActive = Page == FActivePage;
  FPages.erase(FPages.begin() + at);
  Page->FTabShowing = false;
  Page->FPageControl = nullptr;
  if (wasActive) {
    FActivePage = nullptr;  // the sheet is leaving: nothing of it to hide
    SetActivePage(next);
  } else {
    // removing an inactive page keeps the page that is shown
    FSelected = FActivePage ? IndexOfPage(FActivePage) : -1;
    TabsChanged();
  }
}

// To is the position after the move: A B C D with From 0 and To 2 becomes B C A D. Both must be
// valid indices. The selection follows the active page, while the layout is left to the caller's
// update bracket.
void TWinXPPageControl::MovePage(int From, int To) {
  if (From == To) return;
  TWinXPTabSheet* p = FPages.at(size_t(From));
  FPages.erase(FPages.begin() + From);
  FPages.insert(FPages.begin() + To, p);
  FSelected = FActivePage ? IndexOfPage(FActivePage) : -1;
}

// Sends a real mouse click to the middle of the tab, so the change takes the same path as one by
// the user. A tab from 44 to 94 is clicked at 69.
void TWinXPPageControl::ClickTab(int Index) {
  if (!HandleAllocated() || Index < 0 || Index >= TabCount()) return;
  // a tab out of view is scrolled into it, as the scroller's clicks would
  if (Index < FFirstVisible || TabRect(Index).right > ScrollLimit()) {
    // With the flag set ScrollTabsTo would favour the selected tab over the wanted one.
    FKeepSelectedVisible = false;
    ScrollTabsTo(Index);
  }
  TRect r = TabRect(Index);
  win::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  win::ClientToScreen(Handle(), &p);
  win::input::Click(p.x, p.y);
}

void TWinXPPageControl::AnswerInput(const std::string& Value) {
  for (size_t i = 0; i < FPages.size(); ++i) {
    TWinXPTabSheet* p = FPages[i];
    // Matches the sheet's name or its caption without the accelerator mark, ignoring case; the
    // first match wins.
    if (vcl::SameText(p->Name(), Value) || vcl::SameText(StripHotkey(p->Caption()), Value)) {
      ClickTab(int(i));
      return;
    }
  }
  std::fprintf(stderr, "%s has no page %s\n", Name().c_str(), Value.c_str());
}

bool TWinXPPageControl::ShowChildForInput(vcl::TControl* Child) {
  // A child that is no tab sheet casts to null, gets -1 and is declined.
  int i = IndexOfPage(dynamic_cast<TWinXPTabSheet*>(Child));
  if (i < 0 || !IsTabVisible(i) || !CanSelectTab(i)) return false;
  ClickTab(i);
  return true;
}

// ---- the page list as strings ----

int TPageControlStrings::GetCount() const { return FControl->GetPageCount(); }
// The list stores nothing itself: captions and objects live in the sheets, so both views agree.
// Index must be in range, as the page is used directly.
std::string TPageControlStrings::Get(int Index) const { return FControl->GetPage(Index)->Caption(); }
vcl::TObject* TPageControlStrings::GetObject(int Index) const { return FControl->GetPage(Index)->TabObject; }

void TPageControlStrings::Put(int Index, const std::string& S) {
  FControl->BeginTabsUpdate();
  FControl->GetPage(Index)->SetCaption(S);
  FControl->EndTabsUpdate();
}

void TPageControlStrings::PutObject(int Index, vcl::TObject* AObject) {
  FControl->BeginTabsUpdate();
  FControl->GetPage(Index)->TabObject = AObject;
  FControl->EndTabsUpdate();
}

void TPageControlStrings::Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TPageControlStrings::InsertObject(int Index, const std::string& S, vcl::TObject* AObject) {
  FControl->BeginTabsUpdate();
  // The sheet belongs to the page control's owner, like a sheet placed in the designer, and not to
  // the page control.
  auto* sheet = new TWinXPTabSheet(FControl->Owner());
  sheet->SetCaption(S);
  sheet->TabObject = AObject;
  FControl->InsertPageAt(sheet, Index);
  FControl->EndTabsUpdate();
}

void TPageControlStrings::Delete(int Index) {
  FControl->BeginTabsUpdate();
  // The sheet's destructor takes it out of the page list through RemovePage.
  delete FControl->GetPage(Index);
  FControl->EndTabsUpdate();
}

void TPageControlStrings::Clear() {
  FControl->BeginTabsUpdate();
  // Goes backwards because each delete shortens the page list; the lower indices stay valid.
  for (int i = GetCount() - 1; i >= 0; --i) delete FControl->GetPage(i);
  FControl->EndTabsUpdate();
}

void TPageControlStrings::Exchange(int Index1, int Index2) {
  FControl->BeginTabsUpdate();
  std::swap(FControl->FPages.at(size_t(Index1)), FControl->FPages.at(size_t(Index2)));
  // The selection follows the active page to its new position, so exchanging tabs does not change
  // the sheet shown.
  FControl->FSelected = FControl->GetActivePageIndex();
  FControl->EndTabsUpdate();
}

void TPageControlStrings::Move(int CurIndex, int NewIndex) {
  FControl->BeginTabsUpdate();
  FControl->MovePage(CurIndex, NewIndex);
  FControl->EndTabsUpdate();
}

// ---- tab sheets ----

bool TWinXPTabSheet::registered_ = [] {
  using S = TWinXPTabSheet;
  XPRegisterMessage<S>(vcl::CM_SHOWINGCHANGED, &S::CMShowingChanged);
  XPRegisterMessage<S>(win::WM_ERASEBKGND, &S::WMEraseBkgnd);
  XPRegisterMessage<S>(vcl::CM_ENABLEDCHANGED, &S::CMEnabledChanged);
  return true;
}();

TWinXPTabSheet::TWinXPTabSheet(vcl::TComponent* AOwner) : TXPCustomControl(AOwner) {
  SetAlign(vcl::alClient);
  ControlStyle.Include(vcl::csAcceptsControls);
  ControlStyle.Include(vcl::csDoubleClicks);
  // Keeps inactive sheets hidden in the designer too, where they would otherwise cover each other.
  ControlStyle.Include(vcl::csNoDesignVisible);
  SetVisible(false);
  SetTabStop(false);
  SetParentColor(true);
}

TWinXPTabSheet::~TWinXPTabSheet() {
  if (FPageControl) FPageControl->RemovePage(this);
}

void TWinXPTabSheet::SetParent(vcl::TWinControl* AParent) {
  // a sheet with an owner belongs on a page control only
  if (AParent && Owner() && !dynamic_cast<TWinXPPageControl*>(AParent))
    throw vcl::Exception(ClassName() + " can be inserted only in TWinXPPageControl.");
  TXPCustomControl::SetParent(AParent);
  auto* pc = dynamic_cast<TWinXPPageControl*>(AParent);
  // Setting the parent also inserts the sheet. SetPageControl finds the parent already in place
  // and does not set it twice.
  if (pc && pc != FPageControl) SetPageControl(pc);
}

void TWinXPTabSheet::SetPageControl(TWinXPPageControl* Value) {
  if (FPageControl == Value) return;
  // A sheet leaves its old page control first, so it is never listed in two.
  if (FPageControl) FPageControl->RemovePage(this);
  if (Value) {
    if (Parent() != Value) TXPCustomControl::SetParent(Value);
    Value->InsertPage(this);
  }
}

int TWinXPTabSheet::GetPageIndex() { return FPageControl ? FPageControl->IndexOfPage(this) : -1; }

void TWinXPTabSheet::SetPageIndex(int Value) {
  if (!FPageControl) return;
  // A negative index is an error, while one past the end means the last place.
  if (Value < 0) throw vcl::EListError(vcl::Format("List index out of bounds (%d)", Value));
  Value = std::min(Value, FPageControl->GetPageCount() - 1);
  int from = GetPageIndex();
  FPageControl->Tabs()->Move(from, Value);
  FPageControl->SelectTab(Value);
}

void TWinXPTabSheet::SetImageIndex(int Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  // The image can change the tab's width. Passing the control's own list satisfies the sender test
  // in ImagesChanged.
  if (FTabShowing && FPageControl) FPageControl->ImagesChanged(FPageControl->Images());
}

void TWinXPTabSheet::SetTabVisible(bool Value) {
  if (FTabVisible == Value) return;
  FTabVisible = Value;
  UpdateTabShowing();
}

// FTabShowing remembers what the page control was last told, so repeated calls do nothing. A tab
// shows when the sheet is on a page control and is marked visible.
void TWinXPTabSheet::UpdateTabShowing() {
  bool showing = FPageControl && FTabVisible;
  if (showing == FTabShowing) return;
  FTabShowing = showing;
  if (!FPageControl) return;
  if (showing) {
    FPageControl->TabsChanged();
    return;
  }
  // The bracket holds back the layout until a successor has been chosen.
  FPageControl->BeginTabsUpdate();
  FPageControl->Invalidate();
  if (FPageControl->ActivePage() == this) {
    int index = std::min(GetPageIndex(), FPageControl->GetPageCount() - 1);
    // the next visible page takes over, else the one before
    int n = FPageControl->GetPageCount(), pick = -1;
    for (int k = 0; k < n && pick < 0; ++k)
      if (FPageControl->IsTabVisible((index + k) % n)) pick = (index + k) % n;
    // Clears the selection, so SelectTab starts from none. If no tab is visible pick stays -1, and
    // ReapplyTabIndex then hides the sheet by making no page active.
    FPageControl->FSelected = -1;
    FPageControl->SelectTab(pick);
  }
  FPageControl->ReapplyTabIndex();
  FPageControl->EndTabsUpdate();
}

void TWinXPTabSheet::ReadState(vcl::TReader& Reader) {
  TXPCustomControl::ReadState(Reader);
  if (auto* pc = dynamic_cast<TWinXPPageControl*>(Reader.Parent())) SetPageControl(pc);
}

void TWinXPTabSheet::CreateParams(vcl::TCreateParams& Params) {
  TXPCustomControl::CreateParams(Params);
  Params.Style |= win::WS_CLIPCHILDREN;
  // Without these class styles a change of size does not repaint the whole sheet.
  Params.WindowClass.style &= ~(win::CS_HREDRAW | win::CS_VREDRAW);
}

void TWinXPTabSheet::CMShowingChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  bool now = Showing();
  // The message can arrive without a real change; the remembered state lets OnShow and OnHide fire
  // once for each.
  if (now == FWasShowing) return;
  FWasShowing = now;
  try {
    if (now && OnShow) OnShow(this);
    if (!now && OnHide) OnHide(this);
  } catch (...) {
    // An exception in a handler is reported here, so it does not break off the page change in
    // progress.
    vcl::Application->HandleException(this);
  }
}

void TWinXPTabSheet::WMEraseBkgnd(TMessage& Message) {
  win::HDC dc = reinterpret_cast<win::HDC>(Message.WParam);
  if (GetXPLookMode() == xlmThemed) {
    vcl::ThemeServices()->DrawParentBackground(Handle(), dc, nullptr, false);
  } else if (Parent()) {
    win::POINT old;
    // The parent draws in its own coordinates, so the origin moves by the sheet's position: on a
    // sheet at 2, 21 the corner shows the parent's pixel 2, 21 and the pane runs on without a
    // seam.
    win::OffsetWindowOrgEx(dc, Left(), Top(), &old);
    Parent()->Perform(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(dc), 0);
    win::SetWindowOrgEx(dc, old.x, old.y, nullptr);
  }
  Message.Result = 1;
}

void TWinXPTabSheet::CMEnabledChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->Perform(vcl::CM_ENABLEDCHANGED);
}

void TWinXPTabSheet::AnswerInput(const std::string&) {
  // The value is not used: a sheet answers by having its own tab clicked.
  if (FPageControl) FPageControl->ShowChildForInput(this);
}

}  // namespace ctl
