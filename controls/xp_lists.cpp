// The library's owner-drawn list box and its item list.
#include "xp_lists.h"

#include <algorithm>

#include "common_graphics.h"
#include "rt_utils.h"
#include "vcl/themes.h"
#include "win/gdi_user.h"
#include "xp_control_utils.h"
#include "xp_list_paint.h"
#include "xp_registry.h"

namespace ctl {

using namespace vcl;
using win::HDC;

namespace {

// Folds the letters A to Z and leaves other bytes alone, so the prefix search does not depend on
// the locale.
char LowerAZ(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// An empty text would match any item; FindItemByPrefix stops before its text gets that short.
bool StartsWithAZ(const std::string& item, const std::string& text) {
  if (item.size() < text.size()) return false;
  for (size_t i = 0; i < text.size(); i++)
    if (LowerAZ(item[i]) != LowerAZ(text[i])) return false;
  return true;
}

// The casts to short keep the sign: during a drag the pointer can be left of or above the client
// area, and a low word of 0xFFFF must become -1, not 65535.
TPoint PointOf(const TMessage& m) {
  return TPoint{short(win::LOWORD(win::DWORD(m.LParam))), short(win::HIWORD(win::DWORD(m.LParam)))};
}

}  // namespace

// ---- TXPListItem ----

TXPListItem::~TXPListItem() {
  // Frees the attached object if there still is one. The string list sets StdObject to null before
  // it deletes an item, which keeps the caller's objects alive.
  if (StdObject) StdObject->Free();
}

// A real change is reported through the owning string list, whose OnChange ends in the list box's
// OnSelectionChanged. Setting the same value again reports nothing.
void TXPListItem::SetSelected(bool Value) {
  if (FSelected == Value) return;
  FSelected = Value;
  if (FStrings) FStrings->Changed();
}

// ---- TXPListBoxStrings ----

TXPListBoxStrings::TXPListBoxStrings(TCustomXPListBox* ListBox) : FListBox(ListBox) {
  // Equal texts must be accepted in a sorted list too, as two rows may well show the same string.
  SetDuplicates(dupAccept);
  // Changes of the strings and of the selection share this one path, so OnSelectionChanged also
  // fires when texts change.
  OnChange = [this](TObject*) { FListBox->SelectionChanged(); };
}

TXPListBoxStrings::~TXPListBoxStrings() {
  // Cut first: emptying the object slots below may report a change, and the list box is being
  // destroyed by then.
  OnChange = nullptr;
  for (int i = 0; i < Count(); i++) FreeItem(i);
}

// Gives the wrapper kept in the object slot of a row, or null for an index out of range, so
// callers may pass -1 for "no current item". It calls the base GetObject by name because the
// override hands out the caller's object instead. The cast relies on the slots holding nothing but
// TXPListItem.
TXPListItem* TXPListBoxStrings::Item(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return static_cast<TXPListItem*>(TStringList::GetObject(Index));
}

void TXPListBoxStrings::FreeItem(int Index) {
  TXPListItem* item = Item(Index);
  if (!item) return;
  item->StdObject = nullptr;  // the caller's object is not ours to free
  TStringList::PutObject(Index, nullptr);
  delete item;
}

// Used by sorting and searching in a sorted list, so a change of AlphaNumericSorting needs a new
// sort; Resort does that.
int TXPListBoxStrings::CompareStrings(const std::string& S1, const std::string& S2) const {
  if (FListBox->AlphaNumericSorting()) return rt::CompareNatural(S1, S2, false);
  return TStringList::CompareStrings(S1, S2);
}

// Silent during an update. SetUpdateState clears FUpdating before it calls the base, so a
// notification made there at the end of the update gets through.
void TXPListBoxStrings::Changed() {
  if (!FUpdating) TStringList::Changed();
}

// Callers see the object they attached, not the wrapper around it that carries the selection and
// check state.
TObject* TXPListBoxStrings::GetObject(int Index) const {
  TXPListItem* item = Item(Index);
  if (!item && (Index < 0 || Index >= Count())) return TStringList::GetObject(Index);  // raises
  return item ? item->StdObject : nullptr;
}

// Replaces the attached object inside the wrapper, so selection and check state survive. A row
// without a wrapper gets one first. The former object is not freed.
void TXPListBoxStrings::PutObject(int Index, TObject* AObject) {
  TXPListItem* item = Item(Index);
  if (!item) {
    if (Index < 0 || Index >= Count()) TStringList::PutObject(Index, nullptr);  // raises
    item = new TXPListItem(this);
    TStringList::PutObject(Index, item);
  }
  item->StdObject = AObject;
}

void TXPListBoxStrings::Put(int Index, const std::string& S) {
  TStringList::Put(Index, S);
  if (FUpdating) return;
  FListBox->InvalidateItem(Index);
  // The changed text may have been the widest one, so the width is measured anew over the whole
  // list and can shrink.
  FListBox->UpdateContentWidth();
}

// Runs after an insertion outside an update. In a sorted list the final place of a row is not
// known beforehand, so the current item is found again by its wrapper pointer, not by arithmetic
// on the index.
void TXPListBoxStrings::AfterInsert(int Index, TXPListItem* current) {
  FListBox->ItemInserted(Index);
  FListBox->Invalidate();
  if (current) {
    // the same item stays current wherever the insertion put it
    for (int i = 0; i < Count(); i++)
      if (Item(i) == current) {
        FListBox->FItemIndex = i;
        break;
      }
  }
}

// Gives a new row its wrapper before the base stores it. The current item is remembered first,
// because the insertion can shift it.
void TXPListBoxStrings::InsertItem(int Index, const std::string& S, TObject* AObject) {
  TXPListItem* current = Item(FListBox->FItemIndex);
  TXPListItem* item = FMovingItem;
  if (!item) {
    item = new TXPListItem(this);
    item->StdObject = AObject;
  }
  FMovingItem = nullptr;
  try {
    TStringList::InsertItem(Index, S, item);
  } catch (...) {
    // The wrapper was not stored, so it is deleted here; the caller's object is detached first and
    // stays with the caller.
    item->StdObject = nullptr;
    delete item;
    throw;
  }
  // During an update the search and the repainting are left out and the index is just moved: with
  // row 4 current, an insertion at 2 makes it 5, and one at 7 leaves it alone.
  if (!FUpdating) AfterInsert(Index, current);
  else if (current && Index <= FListBox->FItemIndex)
    FListBox->FItemIndex++;
}

int TXPListBoxStrings::AddObject(const std::string& S, TObject* AObject) {
  int r = TStringList::AddObject(S, AObject);
  if (FUpdating) return r;
  if (FListBox->FItemIndex < 0 && Count() > 0) {
    // The first item becomes current by itself. The lock keeps SetItemIndex from raising Click for
    // something the user did not do, and it is released on an exception too.
    FListBox->FChangeLock++;
    try {
      FListBox->SetItemIndex(0);
    } catch (...) {
      FListBox->FChangeLock--;
      throw;
    }
    FListBox->FChangeLock--;
    FListBox->FirstItemAdded();
  }
  return r;
}

void TXPListBoxStrings::Delete(int Index) {
  if (Index < 0 || Index >= Count()) return TStringList::Delete(Index);  // raises
  int current = FListBox->FItemIndex;
  // The wrapper must go while its index is still valid; after the base Delete the next row has
  // taken that index.
  FreeItem(Index);
  TStringList::Delete(Index);
  // the current item follows its own text: an item removed above it moves it up one
  if (current > Index) FListBox->FItemIndex = current - 1;
  if (FUpdating) return;
  FListBox->SetTopIndex(FListBox->FTopIndex);
  FListBox->FChangeLock++;
  // Brings the index back into range. If row 4 of five was current and is deleted, four rows
  // remain and the index becomes 3.
  FListBox->SetItemIndex(FListBox->FItemIndex);
  // When the row after the deleted one takes over its index, SetItemIndex sees no change and
  // selects nothing, so the new current row is selected here.
  if (!FListBox->MultiSelect())
    if (TXPListItem* cur = Item(FListBox->FItemIndex)) cur->SetSelected(true);
  FListBox->FChangeLock--;
  FListBox->UpdateScrollBars();
  FListBox->Invalidate();
}

void TXPListBoxStrings::Clear() {
  for (int i = 0; i < Count(); i++) FreeItem(i);
  TStringList::Clear();
  // The indexes are reset even during an update, since they would otherwise point at rows that no
  // longer exist.
  FListBox->StringsReset();
  if (FUpdating) return;
  FListBox->UpdateScrollBars();
  FListBox->Invalidate();
}

void TXPListBoxStrings::Exchange(int Index1, int Index2) {
  TStringList::Exchange(Index1, Index2);
  if (FUpdating) return;
  FListBox->InvalidateItem(Index1);
  FListBox->InvalidateItem(Index2);
}

// Moves a row together with its wrapper. The base methods are called by name, so the bookkeeping
// of Delete and InsertItem in this class does not run and the current index is corrected here.
void TXPListBoxStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (CurIndex < 0 || CurIndex >= Count() || NewIndex < 0 || NewIndex >= Count() || Sorted())
    return TStringList::Move(CurIndex, NewIndex);  // raises
  BeginUpdate();
  try {
    TXPListItem* item = Item(CurIndex);
    bool wasCurrent = FListBox->FItemIndex == CurIndex;
    std::string s = Get(CurIndex);
    TStringList::PutObject(CurIndex, nullptr);
    TStringList::Delete(CurIndex);
    // Removal and insertion are corrected one after the other. With row 2 current, moving row 1 to
    // 3 first gives 1 and then stays, as 1 lies before 3. With row 1 current, moving row 3 to 0
    // gives 2.
    if (FListBox->FItemIndex > CurIndex) FListBox->FItemIndex--;
    FMovingItem = item;  // inserted whole: selection and check state stay with it
    TStringList::InsertItem(NewIndex, s, item);
    FMovingItem = nullptr;
    if (wasCurrent) FListBox->FItemIndex = NewIndex;
    else if (FListBox->FItemIndex >= NewIndex && FListBox->FItemIndex >= 0) FListBox->FItemIndex++;
  } catch (...) {
    FMovingItem = nullptr;
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// The end of an update makes up for what the single changes left out: range checks of the indexes,
// scroll bars and repaint. FUpdating must be cleared before the base call, or Changed would stay
// silent.
void TXPListBoxStrings::SetUpdateState(bool Updating) {
  FUpdating = Updating;
  TStringList::SetUpdateState(Updating);
  if (Updating) return;
  TCustomXPListBox* lb = FListBox;
  if (Count() == 0) lb->FHotIndex = lb->FMouseIndex = lb->FPressedCheckIndex = -1;
  lb->SetTopIndex(lb->FTopIndex);
  lb->FChangeLock++;
  try {
    // If nothing is current the first row becomes so; on an empty list SetItemIndex turns the 0
    // into -1. The second call corrects an index past the end and brings the row into view.
    // Neither raises Click because of the lock.
    if (lb->FItemIndex < 0) lb->SetItemIndex(0);
    lb->SetItemIndex(lb->FItemIndex);
  } catch (...) {
    lb->FChangeLock--;
    throw;
  }
  lb->FChangeLock--;
  lb->UpdateScrollBars();
  lb->Invalidate();
}

// ---- TCustomXPListBox ----

bool TCustomXPListBox::registered_ = [] {
  // Runs once, when the static member is initialised. The handlers for the text messages and the
  // wheel do not pass their message on to the base class; the others do, WM_NCPAINT just when
  // PaintFrame has drawn nothing.
  XPRegisterMessage<TCustomXPListBox>(win::WM_SIZE, &TCustomXPListBox::WMSize);
  XPRegisterMessage<TCustomXPListBox>(win::WM_SETTEXT, &TCustomXPListBox::WMSetText);
  XPRegisterMessage<TCustomXPListBox>(win::WM_GETTEXT, &TCustomXPListBox::WMGetText);
  XPRegisterMessage<TCustomXPListBox>(win::WM_GETTEXTLENGTH, &TCustomXPListBox::WMGetTextLength);
  XPRegisterMessage<TCustomXPListBox>(win::WM_SETFOCUS, &TCustomXPListBox::WMSetFocus);
  XPRegisterMessage<TCustomXPListBox>(win::WM_KILLFOCUS, &TCustomXPListBox::WMKillFocus);
  XPRegisterMessage<TCustomXPListBox>(win::WM_NCCALCSIZE, &TCustomXPListBox::WMNCCalcSize);
  XPRegisterMessage<TCustomXPListBox>(win::WM_NCPAINT, &TCustomXPListBox::WMNCPaint);
  XPRegisterMessage<TCustomXPListBox>(win::WM_GETDLGCODE, &TCustomXPListBox::WMGetDlgCode);
  XPRegisterMessage<TCustomXPListBox>(win::WM_LBUTTONDOWN, &TCustomXPListBox::WMLButtonDown);
  // Windows sends this in place of the second WM_LBUTTONDOWN of a fast pair, so without it the
  // second click would neither select nor press a check box.
  XPRegisterMessage<TCustomXPListBox>(win::WM_LBUTTONDBLCLK, &TCustomXPListBox::WMLButtonDown);
  XPRegisterMessage<TCustomXPListBox>(win::WM_MOUSEMOVE, &TCustomXPListBox::WMMouseMove);
  XPRegisterMessage<TCustomXPListBox>(win::WM_LBUTTONUP, &TCustomXPListBox::WMLButtonUp);
  XPRegisterMessage<TCustomXPListBox>(win::WM_MOUSEWHEEL, &TCustomXPListBox::WMMouseWheel);
  XPRegisterMessage<TCustomXPListBox>(CM_FONTCHANGED, &TCustomXPListBox::CMFontChanged);
  XPRegisterMessage<TCustomXPListBox>(CM_ENABLEDCHANGED, &TCustomXPListBox::CMEnabledChanged);
  XPRegisterMessage<TCustomXPListBox>(CM_MOUSELEAVE, &TCustomXPListBox::CMMouseLeave);
  return true;
}();

TCustomXPListBox::TCustomXPListBox(TComponent* AOwner) : TXPCustomControl(AOwner) {
  // Created before anything else, because the layout methods read the rows through it.
  FItems = new TXPListBoxStrings(this);
  DoubleBuffered = true;
  SetBounds(Left(), Top(), 121, 97);
  SetTabStop(true);
  SetParentColor(false);
  ControlStyle.Include(csClickEvents);
  ControlStyle.Include(csDoubleClicks);

  FVertBar = MakeScrollBar();
  FVertBar->SetEmbedded(true);
  FVertBar->SetVertical(true);
  FVertBar->SetWidth(XPScrollBarSize);
  FVertBar->OnChange = [this](TObject* s) { VertScrollChanged(s); };
  FVertBar->SetTabStop(false);
  FVertBar->SmallChange = 1;
  FVertBar->SetVisible(false);
  FVertBar->SetAlign(alRight);
  FVertBar->SetParent(this);

  // The horizontal bar sits in a strip docked at the bottom. The corner at the right end of the
  // strip is as wide as the vertical bar and is shown together with it, so the two bars do not
  // overlap.
  FStrip = new TXPCustomControl(this);
  FStrip->ControlStyle.Exclude(csAcceptsControls);
  FStrip->ControlStyle.Include(csNoDesignVisible);
  FStrip->SetAlign(alBottom);
  FStrip->SetVisible(false);
  FStrip->SetParent(this);
  FCorner = new TWinControl(this);
  FCorner->ControlStyle = FStrip->ControlStyle;
  FCorner->SetAlign(alRight);
  FCorner->SetWidth(FVertBar->Width());
  FCorner->SetVisible(false);
  FCorner->SetParent(FStrip);
  FHorzBar = MakeScrollBar();
  FHorzBar->SetEmbedded(true);
  FHorzBar->SetVertical(false);
  FHorzBar->OnChange = [this](TObject* s) { HorzScrollChanged(s); };
  FHorzBar->SetTabStop(false);
  FHorzBar->SmallChange = 4;
  FHorzBar->SetLargeChange(40);
  FHorzBar->SetVisible(false);
  FHorzBar->SetAlign(alClient);
  FHorzBar->SetParent(FStrip);
  FStrip->SetHeight(FHorzBar->Height());

  // Stays off until a drag leaves the client area at the top or bottom; WMMouseMove starts it.
  FAutoScrollTimer = new TTimer(this);
  FAutoScrollTimer->SetEnabled(false);
  FAutoScrollTimer->SetOnTimer([this](TObject*) { AutoScrollTick(); });
}

TCustomXPListBox::~TCustomXPListBox() {
  // The timer goes before the items, since its tick ends in methods that read FItems.
  delete FAutoScrollTimer;
  FAutoScrollTimer = nullptr;
  delete FItems;
  FItems = nullptr;
}

// ---- properties ----

void TCustomXPListBox::SetItems(TStrings* Value) {
  // The contents are taken over into the list's own FItems; Value itself is not kept.
  FItems->Assign(Value);
  UpdateScrollBars();
}

void TCustomXPListBox::SetStyle(TXPListBoxStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  UpdateItemHeight();
  Invalidate();
}

// The value counts in the lbOwnerDrawFixed style; in the standard style UpdateItemHeight works
// from the font and the check box. Values below 1 are ignored, as the height is used as a divisor.
void TCustomXPListBox::SetItemHeight(int Value) {
  if (FItemHeight == Value || Value < 1) return;
  FItemHeight = Value;
  UpdateItemHeight();
  Invalidate();
}

void TCustomXPListBox::SetColumns(unsigned Value) {
  if (FColumns == Value) return;
  FColumns = Value;
  // With columns the list moves by whole columns through FTopIndex, so a pixel offset left from
  // the single-column layout must not remain.
  if (Value) FHorzOffset = 0;
  UpdateItemHeight();
  UpdateScrollBars();
  Invalidate();
}

void TCustomXPListBox::SetScrollBars(TXPScrollStyle Value) {
  if (FScrollBars == Value) return;
  FScrollBars = Value;
  UpdateVertVisible();
  UpdateVertScrollBar();
  UpdateHorzVisible();
  UpdateHorzScrollBar();
  if (FColumns) Invalidate();
}

void TCustomXPListBox::SetMultiSelect(bool Value) {
  if (FMultiSelect == Value) return;
  FMultiSelect = Value;
  // Without multiple selection at most the current row may stay selected, so the rest are dropped
  // here.
  if (!Value) SelectOnlyCurrent();
}

void TCustomXPListBox::SetUseCheckBoxes(bool Value) {
  if (FUseCheckBoxes == Value) return;
  FUseCheckBoxes = Value;
  UpdateItemHeight();
  UpdateScrollBars();
  Invalidate();
}

void TCustomXPListBox::Resort(bool Sorted) {
  // the current item stays current wherever the sorting puts it
  TXPListItem* current = FItems->Item(FItemIndex);
  // Sorting is switched off first because setting Sorted to the value it already has does nothing
  // in TStringList. This way a changed comparison really orders the rows again. With Sorted false
  // the rows keep the order they have.
  FItems->SetSorted(false);
  FItems->SetSorted(Sorted);
  for (int i = 0; current && i < Count(); i++)
    if (FItems->Item(i) == current) FItemIndex = i;
  Invalidate();
}

void TCustomXPListBox::SetSorted(bool Value) {
  if (FItems->Sorted() == Value) return;
  Resort(Value);
}

void TCustomXPListBox::SetAlphaNumericSorting(bool Value) {
  if (FAlphaNumericSorting == Value) return;
  FAlphaNumericSorting = Value;
  if (FItems->Sorted()) Resort(true);
  else Invalidate();
}

void TCustomXPListBox::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The border is a window style chosen in CreateParams, so it takes a new window to change it.
  RecreateWnd();
}

// ---- per item ----

bool TCustomXPListBox::IsSelected(int Index) const {
  TXPListItem* it = FItems->Item(Index);
  return it && it->Selected();
}

void TCustomXPListBox::SetSelected(int Index, bool Value) {
  TXPListItem* it = FItems->Item(Index);
  if (!it || it->Selected() == Value) return;
  it->SetSelected(Value);
  if (FMultiSelect) InvalidateItem(Index);
}

bool TCustomXPListBox::IsChecked(int Index) const {
  TXPListItem* it = FItems->Item(Index);
  return it && it->Checked();
}

TCheckBoxState TCustomXPListBox::GetState(int Index) const {
  TXPListItem* it = FItems->Item(Index);
  return it ? it->State : cbUnchecked;
}

void TCustomXPListBox::SetChecked(int Index, bool Value) { SetState(Index, Value ? cbChecked : cbUnchecked); }

// OnClickCheck follows any real change of state while check boxes are in use, whether it comes
// from the mouse, the space key or a call from the program. A handler that sets the same state
// again causes no loop.
void TCustomXPListBox::SetState(int Index, TCheckBoxState Value) {
  TXPListItem* it = FItems->Item(Index);
  if (!it || it->State == Value) return;
  it->State = Value;
  InvalidateItem(Index);
  if (FUseCheckBoxes) ClickCheck();
}

void TCustomXPListBox::ClickCheck() {
  if (OnClickCheck) OnClickCheck(this);
}

void TCustomXPListBox::SelectionChanged() {
  if (OnSelectionChanged) OnSelectionChanged(this);
}

// Relies on each row having its wrapper, which InsertItem provides. With no current row the index
// is -1, matches nothing, and the whole selection is cleared.
void TCustomXPListBox::SelectOnlyCurrent() {
  for (int i = 0; i < Count(); i++) FItems->Item(i)->SetSelected(i == FItemIndex);
  Invalidate();
}

void TCustomXPListBox::Clear() { FItems->Clear(); }

// With multiple selection the rows are deselected but the current row remains. Otherwise selected
// and current are the same thing, so the current index is given up.
void TCustomXPListBox::ClearSelection() {
  if (FMultiSelect) {
    for (int i = 0; i < Count(); i++) FItems->Item(i)->SetSelected(false);
    Invalidate();
  } else {
    SetItemIndex(-1);
  }
}

void TCustomXPListBox::StringsReset() {
  FItemIndex = -1;
  FTopIndex = 0;
  FHotIndex = FMouseIndex = FPressedCheckIndex = -1;
}

// The search starts after the current row and wraps round, so the current row is tried last: with
// row 3 of five current the order is 4, 0, 1, 2, 3. With Shorten a text that finds nothing loses
// its last character and is tried again, "smx", then "sm", then "s". An empty list skips the inner
// loop, so nothing is divided by zero.
int TCustomXPListBox::FindItemByPrefix(const std::string& Text, bool Shorten) {
  std::string t = Text;
  int n = Count();
  while (!t.empty()) {
    for (int k = 1; k <= n; k++) {
      int i = ((FItemIndex < 0 ? -1 : FItemIndex) + k) % n;
      if (i < 0) i += n;
      if (StartsWithAZ(FItems->Strings(i), t)) return i;
    }
    if (!Shorten) break;
    t.pop_back();
  }
  return -1;
}

// ---- geometry ----

int TCustomXPListBox::ColumnsNeeded() {
  if (Count() == 0) return 1;
  // Rounds up: ten rows at four per column need 9 / 4 + 1 = 3 columns.
  return (Count() - 1) / std::max(FRowsPerColumn, 1) + 1;
}

// In the single-column layout a row is at least as wide as the view, so the selection bar reaches
// the right edge even when the texts are short.
int TCustomXPListBox::ColumnWidth() {
  if (FColumns) return FViewWidth / int(FColumns);
  return std::max(FContentWidth, FViewWidth);
}

// Top left corner of a row in client coordinates, including its check box. Rows scrolled out of
// view get coordinates outside the content, which the callers can use as they are.
TPoint TCustomXPListBox::ItemOrigin(int Index) {
  TRect c = GetContentRect();
  int H = std::max(FActualItemHeight, 1);
  if (FColumns) {
    int r = std::max(FRowsPerColumn, 1);
    int k = Index - FTopIndex;
    // Division in C++ rounds toward zero, so rows before the top one need their own formula. With
    // four rows per column, k = -1 gives column -1 and row 3, the bottom of the column to the
    // left.
    int col = k >= 0 ? k / r : -((-k + r - 1) / r);
    int row = k - col * r;
    return TPoint{c.left + ColumnWidth() * col, c.top + row * H};
  }
  return TPoint{c.left - FHorzOffset, c.top + (Index - FTopIndex) * H};
}

// The two extra pixels are the gap before the text. The width is 0 without check boxes, so the
// other geometry can add it without asking.
int TCustomXPListBox::GetCheckWidth() {
  if (!FUseCheckBoxes) return 0;
  TRect r(0, 0, 13, 13);
  return GetCheckBoxPartSize(r, 1).cx + 2;
}

win::SIZE TCustomXPListBox::GetCheckBoxPartSize(const TRect& R, int ThemeState) {
  win::SIZE s{13, 13};
  // A theme can be asked just when there is a window to take a DC from. Until then, and when the
  // theme gives no usable size, 13 by 13 holds.
  if (GetXPLookMode() == xlmThemed && HandleAllocated()) {
    TThemeServices* ts = ThemeServices();
    win::SIZE t{0, 0};
    if (ts->GetPartSize(Canvas()->Handle(), ts->GetElementDetails(teButton, BP_CHECKBOX, ThemeState), &R, TS_DRAW, t) &&
        t.cx > 0 && t.cy > 0)
      s = t;
  }
  return s;
}

// Covers the text part of the row; CheckRect covers the part to its left, and together they are
// the area InvalidateItem repaints.
TRect TCustomXPListBox::ItemRect(int Index) {
  if (Index < 0 || Index >= Count()) return TRect();
  TPoint o = ItemOrigin(Index);
  return Rect(o.x + GetCheckWidth(), o.y, o.x + ColumnWidth(), o.y + FActualItemHeight);
}

TRect TCustomXPListBox::CheckRect(int Index) {
  if (Index < 0 || Index >= Count()) return TRect();
  TPoint o = ItemOrigin(Index);
  return Rect(o.x, o.y, o.x + GetCheckWidth(), o.y + FActualItemHeight);
}

void TCustomXPListBox::InvalidateItem(int Index) {
  // An index of -1 or past the end is ignored, so callers can pass an old hot or current index
  // without a check.
  if (!HandleAllocated() || Index < 0 || Index >= Count()) return;
  TPoint o = ItemOrigin(Index);
  TRect r = Rect(o.x, o.y, o.x + ColumnWidth(), o.y + FActualItemHeight);
  win::InvalidateRect(Handle(), &r, false);
}

// Turns a client position into a row index that is not limited to existing rows; callers check or
// clamp it. With AutoScroll, positions above or below the view give rows outside it, so a drag can
// go further.
int TCustomXPListBox::ItemAtPos(TPoint P, bool AutoScroll) {
  TRect c = GetContentRect();
  int x = P.x - c.left, y = P.y - c.top;
  int H = std::max(FActualItemHeight, 1);
  if (FColumns) {
    // Above the columns the result is the row before the top one, below them the first row after
    // the visible block, which makes a drag move on.
    if (y < 0) return FTopIndex - 1;
    if (!AutoScroll && y >= FRowsPerColumn * H) return FTopIndex + FRowsPerColumn * int(FColumns);
    int cw = std::max(ColumnWidth(), 1);
    // With columns 60 wide, four rows of 16 and top row 8, the point (70, 20) lies in column 1,
    // row 1 and gives 4 + 1 + 8 = 13.
    return (x / cw) * FRowsPerColumn + y / H + FTopIndex;
  }
  if (AutoScroll) return y / H + FTopIndex;
  if (y < 0) return FTopIndex - 1;
  // The extra row is the partly visible one at the bottom, which can be clicked too. Below the
  // last row there is nothing to hit.
  if (y >= std::min(Count() - FTopIndex, FVisibleRows + 1) * H) return -1;
  return y / H + FTopIndex;
}

bool TCustomXPListBox::IsOverScrollBars(TPoint P) {
  auto over = [&](TWinControl* c) {
    if (!c->Visible()) return false;
    TRect r = c->BoundsRect();
    return win::PtInRect(&r, P) != 0;
  };
  return over(FVertBar) || over(FStrip);
}

bool TCustomXPListBox::OnCheckBox(TPoint P) {
  if (!FUseCheckBoxes) return false;
  int cw = GetCheckWidth();
  // The box is at the left of each column, hence the remainder. In a single column it scrolls with
  // the text: a width of 15 and an offset of 10 leave 5 pixels to hit.
  if (FColumns) return P.x % std::max(ColumnWidth(), 1) < cw;
  return P.x < cw - FHorzOffset;
}

// ---- layout ----

int TCustomXPListBox::GetFontHeight() {
  win::TEXTMETRICA tm{};
  // Measures the font selected in the canvas, so the caller has to set the list's font there
  // first.
  win::GetTextMetricsA(Canvas()->Handle(), &tm);
  return tm.tmHeight;
}

// Finds the height that the rest of the geometry divides by and multiplies with, so it has to run
// before the visible rows are counted. In the standard style the row is as high as the larger of
// check box and font.
void TCustomXPListBox::UpdateItemHeight() {
  int h;
  if (FStyle == lbOwnerDrawFixed) {
    h = FItemHeight;
  } else if (!FUseCheckBoxes) {
    h = 1;
  } else if (GetXPLookMode() == xlmClassic) {
    h = GetCheckBoxSize().y;
  } else {
    TRect r(0, 0, 13, 13);
    h = GetCheckBoxPartSize(r, 1).cy + 3;
  }
  MeasureItemHeight(h);
  FActualItemHeight = std::max(h, 1);
  // Without a window there is no DC to measure the font with; CreateHandle calls this again.
  if (!HandleAllocated()) return;
  Canvas()->SetFont(Font());
  if (FStyle == lbOwnerDrawFixed) return;
  FActualItemHeight = std::max(FActualItemHeight, GetFontHeight());
  UpdateVisibleRows();
}

// Counts the rows that fit completely, and at least one. A view 97 high with rows of 16 holds 6,
// and with three columns 18 in all.
void TCustomXPListBox::UpdateVisibleRows() {
  int rows = std::max(FViewHeight / std::max(FActualItemHeight, 1), 1);
  if (FColumns) {
    FRowsPerColumn = rows;
    FVisibleRows = int(FColumns) * rows;
  } else {
    // Zero marks the single-column layout. The left and right keys add or subtract this number and
    // so do not move there, while divisions guard against it with a minimum of 1.
    FRowsPerColumn = 0;
    FVisibleRows = rows;
  }
  UpdateVertScrollBar();
}

int TCustomXPListBox::GetItemTextWidth(int Index) {
  std::string s = FItems->Strings(Index);
  if (s.empty()) return 0;
  win::RECT r{0, 0, 0, 0};
  win::DrawTextA(Canvas()->Handle(), s.c_str(), int(s.size()), &r, win::DT_CALCRECT | win::DT_SINGLELINE | win::DT_NOPREFIX);
  return r.right - r.left;
}

void TCustomXPListBox::UpdateContentWidth() {
  if (!HandleAllocated()) return;
  if (FColumns) {
    FContentWidth = ColumnWidth();
  } else {
    Canvas()->SetFont(Font());
    int w = 0;
    for (int i = 0; i < Count(); i++) w = std::max(w, GetItemTextWidth(i));
    // The 4 pixels hold the inset of 2 that DrawItem puts before the text and the same again
    // behind it.
    FContentWidth = w + 4 + GetCheckWidth();
  }
  UpdateHorzVisible();
  UpdateHorzScrollBar();
}

void TCustomXPListBox::UpdateViewWidth() {
  if (!HandleAllocated()) return;
  FViewWidth = ClientWidth() - (FVertBar->Visible() ? FVertBar->Width() : 0);
  UpdateHorzVisible();
  UpdateHorzScrollBar();
}

void TCustomXPListBox::UpdateViewHeight() {
  if (!HandleAllocated()) return;
  FViewHeight = ClientHeight() - (FStrip->Visible() ? FStrip->Height() : 0);
  UpdateVisibleRows();
  UpdateVertVisible();
  UpdateVertScrollBar();
}

// Showing or hiding a bar changes the room for the other one, so this method and UpdateHorzVisible
// call each other through UpdateViewWidth and UpdateViewHeight. The new visibility is set before
// going on; a nested call that finds nothing to change returns, which ends the chain.
void TCustomXPListBox::UpdateVertVisible() {
  bool show = false;
  if (!FColumns) {
    show = FScrollBars == pssVertical || FScrollBars == pssBoth ||
           ((FScrollBars == pssAuto || FScrollBars == pssAutoVertical) && Count() > FVisibleRows);
  }
  if (show == FVertBar->Visible()) return;
  FVertBar->SetVisible(show);
  FCorner->SetVisible(show);
  UpdateViewWidth();
}

void TCustomXPListBox::UpdateHorzVisible() {
  bool need = FColumns ? ColumnsNeeded() > int(FColumns) : FViewWidth < FContentWidth;
  bool show = FScrollBars == pssHorizontal || FScrollBars == pssBoth ||
              ((FScrollBars == pssAuto || FScrollBars == pssAutoHorizontal) && need);
  if (show == FHorzBar->Visible()) return;
  // Without a bar the user could not scroll back, so the texts return to the left edge.
  if (!show) FHorzOffset = 0;
  FHorzBar->SetVisible(show);
  FStrip->SetVisible(show);
  UpdateViewHeight();
}

void TCustomXPListBox::UpdateVertScrollBar() {
  if (FColumns) return;
  // The page goes to 0 first, so that the old page does not have to fit the new range.
  FVertBar->SetPageSize(0);
  if (Count() == 0) return;
  FVertBar->SetParams(FTopIndex, 0, Count() - 1);
  // With 20 rows and 6 visible the range is 0 to 19, the page 6 and the large step 5, which keeps
  // one row in sight as a link between pages.
  int page = std::min(FVisibleRows, Count() - 1);
  FVertBar->SetPageSize(page);
  FVertBar->SetLargeChange(page - 1);
}

void TCustomXPListBox::UpdateHorzScrollBar() {
  FHorzBar->SetPageSize(0);
  if (FContentWidth == 0) return;
  if (!FColumns) {
    FHorzBar->SetParams(FHorzOffset, 0, FContentWidth - 1);
    FHorzBar->SetPageSize(std::min(FViewWidth, FContentWidth - 1));
  } else if (Count() > 0) {
    // With columns this bar counts columns, not pixels: top row 8 at four rows per column is
    // position 2.
    FHorzBar->SetParams(FTopIndex / std::max(FRowsPerColumn, 1), 0, ColumnsNeeded() - 1);
    int page = std::max(0, std::min(int(FColumns), Count() - 1));
    FHorzBar->SetPageSize(page);
    FHorzBar->SetLargeChange(page - 1);
  }
}

void TCustomXPListBox::ItemInserted(int Index) {
  if (!HandleAllocated()) return;
  if (FColumns) return UpdateScrollBars();
  // only the new item can make the content wider: a list filled item by item is measured once
  Canvas()->SetFont(Font());
  // The width can just grow here. Shrinking needs the full measurement in UpdateContentWidth,
  // which Put and UpdateScrollBars call.
  FContentWidth = std::max(FContentWidth, GetItemTextWidth(Index) + 4 + GetCheckWidth());
  UpdateHorzVisible();
  UpdateHorzScrollBar();
  UpdateVertVisible();
  UpdateVertScrollBar();
}

// The full pass, which measures each text again in the single-column layout; ItemInserted avoids
// it there when one row is added.
void TCustomXPListBox::UpdateScrollBars() {
  if (!HandleAllocated()) return;
  UpdateContentWidth();
  UpdateVertVisible();
  UpdateVertScrollBar();
  if (FColumns) {
    UpdateHorzVisible();
    UpdateHorzScrollBar();
  }
}

// SetTopIndex and the bar set each other. SetTopIndex stores the new value before it moves the
// bar, so a change reported back finds the same index and stops.
void TCustomXPListBox::VertScrollChanged(TObject*) {
  if (!FColumns) SetTopIndex(FVertBar->Position());
}

void TCustomXPListBox::HorzScrollChanged(TObject*) {
  if (FColumns) SetTopIndex(FHorzBar->Position() * FRowsPerColumn);
  else SetHorzOffset(FHorzBar->Position());
}

void TCustomXPListBox::SyncScrollPositions() {
  if (FColumns) FHorzBar->SetPosition(FTopIndex / std::max(FRowsPerColumn, 1));
  else FVertBar->SetPosition(FTopIndex);
}

void TCustomXPListBox::SetHorzOffset(int X) {
  // Content 300 wide in a view of 120 allows offsets from 0 to 180. For content narrower than the
  // view the limit is negative, and the outer maximum makes it 0.
  int x = FColumns ? 0 : std::max(0, std::min(X, FContentWidth - FViewWidth));
  if (x == FHorzOffset) return;
  FHorzOffset = x;
  FHorzBar->SetPosition(x);
  Invalidate();
}

void TCustomXPListBox::SetTopIndex(int Index) {
  int t = Index;
  if (FColumns) {
    int r = std::max(FRowsPerColumn, 1);
    // The last column may come to stand at the right edge but no further: 30 rows at four per
    // column need 8 columns, and with three visible the top row is at most 32 - 12 = 20.
    t = std::min(t, std::max(ColumnsNeeded() * r - FVisibleRows, 0));
    // The top row must begin a column, so 9 becomes 8 at four rows per column.
    t = t >= 0 ? t - t % r : 0;
  } else {
    t = std::min(t, Count() - FVisibleRows);
  }
  t = std::max(t, 0);
  if (t == FTopIndex) return;
  FTopIndex = t;
  SyncScrollPositions();
  Invalidate();
}

// ---- current item ----

void TCustomXPListBox::SetItemIndex(int Index) {
  int i = Index;
  // A negative index means no current row, but while the mouse button is held it means the first
  // row, so a drag past the top ends there.
  if (i < 0) i = FButtonHeld ? 0 : -1;
  // Also covers the empty list, where the result is -1.
  if (i >= Count()) i = Count() - 1;
  int old = FItemIndex;
  bool changed = i != old;
  if (changed) {
    FItemIndex = i;
    // With multiple selection the current row and the selected rows are separate, and the caller
    // decides about the selection.
    if (!FMultiSelect) {
      if (TXPListItem* o = FItems->Item(old)) o->SetSelected(false);
      if (TXPListItem* n = FItems->Item(i)) n->SetSelected(true);
    }
  }
  if (i < 0) {
    InvalidateItem(old);
  } else if (i >= FTopIndex && i < FTopIndex + FVisibleRows) {
    InvalidateItem(old);
    InvalidateItem(i);
  } else if (FMouseSelecting) {
    Invalidate();
  } else if (!FColumns && i >= FTopIndex + FVisibleRows) {
    // Scrolls just far enough: row 10 with 6 visible rows puts row 5 at the top and row 10 at the
    // bottom. A row above the view becomes the top row instead.
    SetTopIndex(i + 1 - FVisibleRows);
  } else {
    SetTopIndex(i);
  }
  // Click is raised for a real change to an existing row, unless the change is locked or comes
  // from a mouse press. The flag is cleared before the call, so a handler that sets the index
  // again gets normal scrolling.
  bool click = changed && i >= 0 && FChangeLock == 0 && !FMouseSelecting;
  FMouseSelecting = false;
  if (click) Click();
}

// ---- window ----

void TCustomXPListBox::CreateParams(TCreateParams& Params) {
  TXPCustomControl::CreateParams(Params);
  // Keeps the painting of the rows off the scroll bars, which are child windows.
  Params.Style |= win::WS_CLIPCHILDREN;
  if (FBorderStyle == vcl::bsSingle) {
    // The classic look has the sunken edge drawn by Windows. The other looks take a thin border,
    // to which WMNCCalcSize adds a pixel and which PaintFrame draws.
    if (GetXPLookMode() == xlmClassic) Params.ExStyle |= win::WS_EX_CLIENTEDGE;
    else Params.Style |= win::WS_BORDER;
  }
}

void TCustomXPListBox::CreateHandle() {
  TXPCustomControl::CreateHandle();
  // The measuring methods return early without a window, so they are run here in the order of
  // their dependence: row height, view size with the row count, then the bars.
  UpdateItemHeight();
  UpdateViewWidth();
  UpdateViewHeight();
  UpdateScrollBars();
}

void TCustomXPListBox::WMSize(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  UpdateItemHeight();
  UpdateViewWidth();
  UpdateViewHeight();
  // the column bar's range depends on the rows the new height holds
  if (FColumns) UpdateHorzScrollBar();
}

void TCustomXPListBox::CMFontChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  UpdateItemHeight();
  Invalidate();
}

void TCustomXPListBox::CMEnabledChanged(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  Invalidate();
  FVertBar->SetEnabled(Enabled());
  FHorzBar->SetEnabled(Enabled());
}

void TCustomXPListBox::WMSetFocus(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // The focus rectangle is part of the painted rows, so it appears or goes with a repaint.
  Invalidate();
}

void TCustomXPListBox::WMKillFocus(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  Invalidate();
}

void TCustomXPListBox::WMGetTextLength(TMessage& Message) {
  // The window text of the list is the text of its current row, or empty without one. The length
  // does not count the closing null.
  FText = FItemIndex >= 0 && FItemIndex < Count() ? FItems->Strings(FItemIndex) : std::string();
  Message.Result = win::LRESULT(FText.size());
}

void TCustomXPListBox::WMGetText(TMessage& Message) {
  // the text of the item current now (not the one of the last length query)
  FText = FItemIndex >= 0 && FItemIndex < Count() ? FItems->Strings(FItemIndex) : std::string();
  auto* buf = reinterpret_cast<char*>(Message.LParam);
  size_t size = size_t(Message.WParam);
  if (!buf || size == 0) {
    Message.Result = 0;
    return;
  }
  // One place is kept for the closing null: a buffer of 5 receives "Oran" of "Orange", and the
  // result is 4.
  size_t n = std::min(FText.size(), size - 1);
  std::copy(FText.begin(), FText.begin() + long(n), buf);
  buf[n] = '\0';
  Message.Result = win::LRESULT(n);
}

void TCustomXPListBox::WMSetText(TMessage& Message) {
  const char* s = reinterpret_cast<const char*>(Message.LParam);
  // Setting the window text picks the row with that text. IndexOf gives -1 for an unknown text,
  // which leaves no current row unless the mouse button is held.
  SetItemIndex(FItems->IndexOf(s ? s : ""));
  Message.Result = 1;
}

void TCustomXPListBox::WMGetDlgCode(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  // Without these flags a dialog would take the arrow keys for moving between controls.
  Message.Result |= win::DLGC_WANTARROWS | win::DLGC_WANTCHARS;
}

void TCustomXPListBox::WMNCCalcSize(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  if (GetXPLookMode() == xlmClassic || FBorderStyle != vcl::bsSingle) return;
  auto* r = reinterpret_cast<win::RECT*>(Message.LParam);
  // Takes one pixel more on each side inside the thin border; PaintFrame fills this inner ring
  // with the background colour. The rectangle comes first in both forms the message's LParam can
  // have.
  if (r) win::InflateRect(r, -1, -1);
}

// Returns false when the base class has to draw the border. A missing DC still counts as handled,
// so the base does not draw a different frame in its place.
bool TCustomXPListBox::PaintFrame() {
  if (GetXPLookMode() == xlmClassic || FBorderStyle != vcl::bsSingle) return false;
  TColor fill = XPColorWindow, frame = FrameColor;
  if (GetXPLookMode() == xlmThemed) GetThemedEditColors(true, false, fill, frame);
  HDC dc = win::GetWindowDC(Handle());
  if (!dc) return true;
  win::RECT wr;
  win::GetWindowRect(Handle(), &wr);
  // A window DC has its origin at the corner of the window, so the screen rectangle is moved to 0,
  // 0.
  win::RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
  win::HBRUSH outer = win::CreateSolidBrush(ColorToRGB(frame));
  win::HBRUSH inner = win::CreateSolidBrush(ColorToRGB(fill));
  win::FrameRect(dc, &r, outer);
  win::InflateRect(&r, -1, -1);
  win::FrameRect(dc, &r, inner);
  win::DeleteObject(outer);
  win::DeleteObject(inner);
  win::ReleaseDC(Handle(), dc);
  return true;
}

void TCustomXPListBox::WMNCPaint(TMessage& Message) {
  if (!PaintFrame()) InheritedMessage(StaticClass(), this, Message);
}

// ---- mouse ----

void TCustomXPListBox::WMLButtonDown(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  FButtonHeld = true;
  if (CanFocus()) SetFocus();
  TPoint p = PointOf(Message);
  if (IsOverScrollBars(p)) return;
  if (OnCheckBox(p)) {
    // A press on a box is just remembered and drawn; WMLButtonUp changes the state. The selection
    // stays as it is, and moving the mouse does not select while a box is pressed.
    FPressedCheckIndex = ItemAtPos(p, false);
    InvalidateItem(FPressedCheckIndex);
    return;
  }
  TShiftState shift = KeysToShiftState(win::WORD(Message.WParam));
  bool shiftKey = shift.Contains(ssShift);
  // Shift wins when both keys are held, so the press extends the range and does not toggle.
  bool ctrl = shift.Contains(ssCtrl) && !shiftKey;
  FMouseSelecting = true;
  int i = ItemAtPos(p, false);
  if (i >= 0) SetItemIndex(i);
  FMouseSelecting = false;
  // The anchor is the fixed end of a range and stays put under Shift: a click on 3 and a
  // Shift-click on 6 select 3 to 6, and a further Shift-click on 1 selects 1 to 3.
  if (!FMultiSelect || !shiftKey) FAnchorIndex = FItemIndex;
  FLastIndex = FItemIndex;
  if (ctrl || (FMultiSelect && !ExtendedSelect)) {
    // The value given to the pressed row is kept for the drag that may follow: starting on a
    // selected row with Ctrl, the drag deselects the rows it passes.
    FSelectValue = FMultiSelect ? !IsSelected(FItemIndex) : true;
    SetSelected(FItemIndex, FSelectValue);
  } else {
    SelectOnlyCurrent();
    FSelectValue = true;
    if (shiftKey && FMultiSelect) {
      int a = std::min(FAnchorIndex, FItemIndex), b = std::max(FAnchorIndex, FItemIndex);
      for (int k = std::max(a, 0); k <= b; k++) SetSelected(k, true);
    }
  }
}

void TCustomXPListBox::WMMouseMove(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  TPoint p = PointOf(Message);
  TRect client = ClientRect();
  int hot = win::PtInRect(&client, p) ? ItemAtPos(p, false) : -1;
  // With columns, the free space after the last item gives indexes past the end, which must not
  // count as hot.
  if (hot >= Count()) hot = -1;
  if (hot != FHotIndex) {
    InvalidateItem(FHotIndex);
    FHotIndex = hot;
    InvalidateItem(FHotIndex);
  }
  if (!FButtonHeld || IsOverScrollBars(p) || FPressedCheckIndex >= 0) return;
  int d = 0;
  if (p.y <= client.top) d = client.top - p.y;
  else if (p.y >= client.bottom) d = p.y - client.bottom;
  if (d > 0) {
    // The further outside, the faster the ticks: up to 50 pixels every 300 ms, up to 100 every 75
    // ms, beyond that every 25 ms.
    FAutoScrollTimer->SetInterval(d > 100 ? 25 : d <= 50 ? 300 : 75);
    FAutoScrollTimer->SetEnabled(true);
  } else {
    FAutoScrollTimer->SetEnabled(false);
  }
  MoveSelectionTo(ItemAtPos(p, false));
}

void TCustomXPListBox::AutoScrollTick() {
  win::POINT p;
  // A pointer at rest outside the window sends no move messages, so its position is asked for on
  // each tick.
  win::GetCursorPos(&p);
  MoveSelectionTo(ItemAtPos(ScreenToClient(p), true));
}

// Shared by mouse moves and timer ticks. The selection is brought up to date when the pointer
// reaches another row; then SetItemIndex makes that row current and scrolls to it.
void TCustomXPListBox::MoveSelectionTo(int Index) {
  FMouseIndex = Index;
  if (Index < 0) return;
  int i = std::min(Index, Count() - 1);
  if (i < 0) return;
  if (i != FLastIndex) {
    if (!FMultiSelect) {
      SelectOnlyCurrent();
    } else if (ExtendedSelect) {
      // The rows passed since the last call are flipped, then the range from the anchor is set.
      // With anchor 2 and rows 2 to 6 selected, going back from 6 to 4 clears 4 to 6 and then
      // selects 2 to 4 again.
      int a = std::min(FLastIndex, i), b = std::max(FLastIndex, i);
      for (int k = std::max(a, 0); k <= b; k++) SetSelected(k, !IsSelected(k));
      a = std::min(FAnchorIndex, i);
      b = std::max(FAnchorIndex, i);
      for (int k = std::max(a, 0); k <= b; k++) SetSelected(k, FSelectValue);
    }
    FLastIndex = i;
  }
  SetItemIndex(Index);
}

void TCustomXPListBox::WMLButtonUp(TMessage& Message) {
  FButtonHeld = false;
  int pressed = FPressedCheckIndex;
  // Cleared before the state changes, so the box is painted released and a handler of OnClickCheck
  // finds no press pending.
  FPressedCheckIndex = -1;
  TPoint p = PointOf(Message);
  if (pressed >= 0) {
    InvalidateItem(pressed);
    // a check changes only when released over the box it was pressed on
    if (OnCheckBox(p) && ItemAtPos(p, false) == pressed) {
      TCheckBoxState s = GetState(pressed);
      // With AllowGrayed the order is unchecked, grayed, checked, unchecked; without it the state
      // changes between checked and unchecked, and a grayed box becomes checked.
      TCheckBoxState next = s == cbChecked ? cbUnchecked : s == cbGrayed ? cbChecked : AllowGrayed ? cbGrayed : cbChecked;
      SetState(pressed, next);
    }
  }
  FAutoScrollTimer->SetEnabled(false);
  InheritedMessage(StaticClass(), this, Message);
}

void TCustomXPListBox::CMMouseLeave(TMessage& Message) {
  InheritedMessage(StaticClass(), this, Message);
  InvalidateItem(FHotIndex);
  FHotIndex = FMouseIndex = -1;
}

void TCustomXPListBox::WMMouseWheel(TMessage& Message) {
  // turns below one notch add up until they make one
  FWheelRest += win::GET_WHEEL_DELTA_WPARAM(Message.WParam);
  // Two turns of 80 make 160: one notch of 120 is used and 40 remain. The division rounds toward
  // zero, so turns in the other direction add up in the same way.
  int n = FWheelRest / win::WHEEL_DELTA;
  FWheelRest -= n * win::WHEEL_DELTA;
  if (n != 0) {
    TShiftState shift = KeysToShiftState(win::LOWORD(win::DWORD(Message.WParam)));
    int lines;
    if (shift == TShiftState{ssCtrl}) {
      lines = FVisibleRows - 1;
    } else if (FColumns) {
      lines = 1;
    } else {
      // Three lines serve as the default if the system setting cannot be read.
      win::UINT sys = 3;
      win::SystemParametersInfoA(win::SPI_GETWHEELSCROLLLINES, 0, &sys, 0);
      lines = int(sys);
    }
    if (FColumns) lines *= FRowsPerColumn;
    // A positive count is a turn away from the user and scrolls up: one notch of 3 lines takes top
    // row 10 to 7.
    SetTopIndex(FTopIndex - n * lines);
    win::POINT p;
    win::GetCursorPos(&p);
    TPoint c = ScreenToClient(p);
    TRect client = ClientRect();
    // The rows have moved under a resting pointer, so the hot row is found again without waiting
    // for a mouse move.
    FMouseIndex = FHotIndex = win::PtInRect(&client, c) ? ItemAtPos(c, false) : -1;
    if (FHotIndex >= Count()) FMouseIndex = FHotIndex = -1;
  }
  Message.Result = 1;
}

// ---- keyboard ----

void TCustomXPListBox::KeyDown(win::WORD& Key, TShiftState Shift) {
  TXPCustomControl::KeyDown(Key, Shift);
  // A handler called by the base can set the key to 0 to keep the list from acting on it.
  if (Key == 0) return;
  // With multiple selection SetItemIndex must not raise Click yet, as the range is not set at that
  // moment. One Click follows at the end, for a handled key that did not move the current row as
  // well.
  if (FMultiSelect) FChangeLock++;
  bool handled = true;
  // A page keeps one row in common with the last one: six visible rows give a step of 5.
  int page = std::max(FVisibleRows - 1, 0);
  switch (Key) {
    case win::VK_SPACE:
      if (FUseCheckBoxes && FItemIndex >= 0) SetChecked(FItemIndex, !IsChecked(FItemIndex));
      if (!ExtendedSelect) SetSelected(FItemIndex, !IsSelected(FItemIndex));
      break;
    case win::VK_PRIOR: SetItemIndex(std::max(FItemIndex - page, 0)); break;
    // An index past the end is fine here, because SetItemIndex limits it to the last row; the keys
    // going up need their own limit, as a negative index would mean no row.
    case win::VK_NEXT: SetItemIndex(FItemIndex + page); break;
    case win::VK_END: SetItemIndex(Count() - 1); break;
    case win::VK_HOME: SetItemIndex(0); break;
    case win::VK_LEFT: SetItemIndex(std::max(FItemIndex - FRowsPerColumn, 0)); break;
    case win::VK_UP: SetItemIndex(std::max(FItemIndex - 1, 0)); break;
    case win::VK_RIGHT: SetItemIndex(FItemIndex + FRowsPerColumn); break;
    case win::VK_DOWN: SetItemIndex(FItemIndex + 1); break;
    default: handled = false; break;
  }
  if (handled) {
    if (FMultiSelect && Shift.Contains(ssShift)) {
      if (ExtendedSelect) {
        // The range of the last step is cleared before the new one is selected. With anchor 2 and
        // the current row going up from 5 to 4, rows 4 and 5 are cleared and then 2 to 4 selected.
        int a = std::min(FLastIndex, FItemIndex), b = std::max(FLastIndex, FItemIndex);
        for (int k = std::max(a, 0); k <= b; k++) SetSelected(k, false);
        a = std::min(FAnchorIndex, FItemIndex);
        b = std::max(FAnchorIndex, FItemIndex);
        for (int k = std::max(a, 0); k <= b; k++) SetSelected(k, true);
      }
    } else {
      if (ExtendedSelect) SelectOnlyCurrent();
      // Without Shift the current row becomes the fixed end for a range started later.
      FAnchorIndex = FItemIndex;
    }
    FLastIndex = FItemIndex;
  }
  if (FMultiSelect) {
    FChangeLock--;
    if (handled && FChangeLock == 0 && FItemIndex >= 0 && !FMouseSelecting) Click();
  }
}

void TCustomXPListBox::KeyPress(char& Key) {
  TXPCustomControl::KeyPress(Key);
  if (!AutoComplete || Key == 0) return;
  // control characters other than Backspace (Enter, Escape, Tab ...) are no search
  if (Key != '\b' && static_cast<unsigned char>(Key) < 32) return;
  win::DWORD now = win::GetTickCount();
  // Typed characters add up to one search text until a pause of AutoCompleteDelay milliseconds.
  // The unsigned difference stays right when the tick counter wraps to 0.
  if (now - FLastKeyTick >= AutoCompleteDelay) FSearchText.clear();
  FLastKeyTick = now;
  if (Key == '\b') {
    if (!FSearchText.empty()) FSearchText.pop_back();
  } else {
    FSearchText += Key;
  }
  if (FSearchText.empty()) {
    SetItemIndex(0);
    Click();
  } else {
    int m = FindItemByPrefix(FSearchText, true);
    if (m >= 0) {
      // With multiple selection SetItemIndex does not touch the selected rows, so the old
      // selection is cleared before and the found row selected after it.
      if (FMultiSelect) ClearSelection();
      SetItemIndex(m);
      FAnchorIndex = FItemIndex;
      if (FMultiSelect) SetSelected(FItemIndex, true);
      Click();
    }
  }
  // A typed character is used up by the search, even if nothing was found; Backspace is passed on.
  if (Key != '\b') Key = 0;
}

// ---- painting ----

void TCustomXPListBox::Paint() {
  PaintBackground();
  HDC dc = Canvas()->Handle();
  win::HRGN saved = nullptr;
  TRect content = GetContentRect();
  // The clip area leaves out the room of visible bars, so wide texts and the partly visible row do
  // not run beneath them.
  content.right = content.left + FViewWidth;
  content.bottom = content.top + FViewHeight;
  BeginClipRect(dc, content, saved, false);
  // The loop includes last, which is the partly visible row below the complete ones. At the end of
  // the list it is Count(), which DrawItemAt ignores.
  int last = FTopIndex + std::min(FVisibleRows, Count() - FTopIndex);
  for (int i = FTopIndex; i <= last; i++) DrawItemAt(i);
  EndClipRect(dc, saved);
}

// Fills the areas that no row covers, since DrawItem fills the background of its own row.
void TCustomXPListBox::PaintBackground() {
  HDC dc = Canvas()->Handle();
  win::HBRUSH b = win::CreateSolidBrush(ColorToRGB(Enabled() ? XPColorWindow : XPColorDisabled));
  TRect c = GetContentRect();
  int H = std::max(FActualItemHeight, 1);
  int rows = FColumns ? FRowsPerColumn : FVisibleRows;
  int n = std::max(0, std::min(rows, Count() - FTopIndex));
  auto fill = [&](int l, int t, int r, int bt) {
    TRect r2 = Rect(c.left + l, c.top + t, c.left + r, c.top + bt);
    if (r2.right > r2.left && r2.bottom > r2.top) win::FillRect(dc, &r2, b);
  };
  if (FColumns) {
    fill(0, n * H, FViewWidth, FViewHeight);
  } else {
    // below the rows drawn, the partly visible one included (a list that ends in that partial
    // row would otherwise keep what was painted there before)
    int drawn = std::max(0, std::min(FVisibleRows + 1, Count() - FTopIndex));
    fill(0, drawn * H, FViewWidth, FViewHeight);
  }
  if (FColumns) {
    int r = std::max(FRowsPerColumn, 1);
    int shown = std::max(0, std::min(Count() - FTopIndex, FVisibleRows));
    int cw = ColumnWidth();
    if (shown == 0) {
      fill(0, 0, FViewWidth, n * H);
    } else {
      // With ten rows shown at four per column, the last one is in column 2, row 1. The first fill
      // covers rows 2 and 3 of that column, the second the empty columns to its right.
      int lastCol = (shown - 1) / r, lastRow = (shown - 1) % r;
      fill(lastCol * cw, (lastRow + 1) * H, (lastCol + 1) * cw, n * H);
      fill((lastCol + 1) * cw, 0, FViewWidth, n * H);
    }
    // the few pixels right of the last column
    fill(int(FColumns) * cw, 0, FViewWidth, FViewHeight);
  }
  win::DeleteObject(b);
  // A focused list without a current row still shows where it would start, by a focus rectangle in
  // the first row's place.
  if (Focused() && FItemIndex < 0) DrawItemAt(-1);
}

void TCustomXPListBox::DrawItemAt(int Index) {
  if (Index >= 0 && Index < Count()) {
    // OnDrawItem is used for the single-column owner-drawn style in the running program. With
    // columns, and in the form designer, the list draws the rows itself.
    if (FColumns != 0 || FStyle == lbStandard || ComponentState().Contains(csDesigning)) DrawItem(Index);
    else DoDrawItem(Index);
    return;
  }
  // With the list scrolled down, the place of the first row is out of view and nothing is drawn.
  if (Index < 0 && FTopIndex == 0) {
    TPoint o = ItemOrigin(0);
    TRect r = Rect(o.x + GetCheckWidth(), o.y, o.x + ColumnWidth(), o.y + FActualItemHeight);
    r.right = std::min<int>(r.right, r.left + FViewWidth);
    win::DrawFocusRect(Canvas()->Handle(), &r);
  }
}

void TCustomXPListBox::DrawItem(int Index) {
  if (FUseCheckBoxes) DrawCheckBox(Index);
  HDC dc = Canvas()->Handle();
  TRect r = ItemRect(Index);
  bool sel = IsSelected(Index);
  TColor fill, text;
  if (Enabled()) {
    fill = sel ? XPColorSelection : XPColorWindow;
    text = sel ? XPColorSelectionText : Font()->Color();
  } else {
    // A disabled list shows its selection with the two disabled colours exchanged, so selected
    // rows can still be told apart.
    fill = sel ? XPColorBorder : XPColorDisabled;
    text = sel ? XPColorDisabled : XPColorBorder;
  }
  win::HBRUSH b = win::CreateSolidBrush(ColorToRGB(fill));
  win::FillRect(dc, &r, b);
  win::DeleteObject(b);
  TRect tr = r;
  tr.left += 2;
  if (FColumns) tr.right -= 2;
  DrawListItemText(Canvas(), AnsiToWide(FItems->Strings(Index)), tr, text, Font());
  if (Focused() && Index == FItemIndex) {
    TRect f = r;
    // Rows can be wider than the view; the limit on the width keeps the focus rectangle from
    // following the full length of the widest text.
    f.right = std::min<int>(f.right, f.left + FViewWidth);
    win::DrawFocusRect(dc, &f);
  }
}

void TCustomXPListBox::DoDrawItem(int Index) {
  if (!OnDrawItem) return;
  TPoint o = ItemOrigin(Index);
  // The handler gets the whole row with the check box area, and the check state as a flag, because
  // the list draws no box in this style.
  TRect r = Rect(o.x, o.y, o.x + ColumnWidth(), o.y + FActualItemHeight);
  TOwnerDrawState st;
  if (IsSelected(Index)) st.Include(odSelected);
  if (!Enabled()) st.Include(odDisabled);
  if (IsChecked(Index)) st.Include(odChecked);
  // Marks the current row whether or not the list has the focus.
  if (Index == FItemIndex) st.Include(odFocused);
  if (Index == FHotIndex) st.Include(odHotLight);
  OnDrawItem(this, Index, r, st);
}

void TCustomXPListBox::DrawCheckBox(int Index) {
  HDC dc = Canvas()->Handle();
  TRect cell = CheckRect(Index);
  win::HBRUSH b = win::CreateSolidBrush(ColorToRGB(Enabled() ? XPColorWindow : XPColorDisabled));
  win::FillRect(dc, &cell, b);
  win::DeleteObject(b);
  if (Index < 0 || Index >= Count()) return;
  TCheckBoxState st = GetState(Index);
  // Disabled comes before pressed, and pressed before hot. Each check state has a block of four
  // pictures: a checked box under the pointer has s = 1 and k = 4, which is skin cell 5, or theme
  // state 6 as theme states count from 1.
  int s = !Enabled() ? 3 : Index == FPressedCheckIndex ? 2 : Index == FHotIndex ? 1 : 0;
  int k = st == cbChecked ? 4 : st == cbGrayed ? 8 : 0;
  TXPLookMode mode = GetXPLookMode();
  if (mode == xlmClassic) {
    win::POINT sz = GetCheckBoxSize();
    int y = cell.top + (cell.Height() - sz.y) / 2;
    TRect box = Bounds(cell.left + 1, y, sz.x, sz.y);
    win::UINT flags = win::DFCS_BUTTONCHECK | win::DFCS_ADJUSTRECT;
    // DrawFrameControl gets the grayed state as a check mark drawn inactive.
    if (!Enabled() || st == cbGrayed) flags |= win::DFCS_INACTIVE;
    if (Index == FHotIndex) flags |= win::DFCS_HOT;
    if (Index == FPressedCheckIndex) flags |= win::DFCS_PUSHED;
    if (st != cbUnchecked) flags |= win::DFCS_CHECKED;
    win::DrawFrameControl(dc, &box, win::DFC_BUTTON, flags);
  } else if (mode == xlmLuna) {
    DrawSkinCheckBox(dc, cell.left, cell.top + (cell.Height() - 13) / 2, s + k);
  } else {
    TRect part(0, 0, 13, 13);
    win::SIZE sz = GetCheckBoxPartSize(part, 1 + s + k);
    int y = cell.top + (cell.Height() - int(sz.cy)) / 2;
    TRect box = Bounds(cell.left + 1, y, sz.cx, sz.cy);
    TThemeServices* ts = ThemeServices();
    ts->DrawElement(dc, ts->GetElementDetails(teButton, BP_CHECKBOX, 1 + s + k), box);
  }
}

// ---- TXPListBox: the published properties of form descriptions ----

bool TXPListBox::registered_ = [] {
  using L = TXPListBox;
  XPRegisterComponentClass<L>();
  XPRegisterProperty<L>("Items", [](L& l, TReader& r) {
    // Cleared first, so that reading the property replaces the rows and does not add to them.
    l.Items()->Clear();
    for (auto& s : r.ReadStringList()) l.Items()->Add(s);
  });
  XPRegisterProperty<L>("Style", [](L& l, TReader& r) {
    l.SetStyle(SameText(r.ReadIdent(), "lbOwnerDrawFixed") ? lbOwnerDrawFixed : lbStandard);
  });
  XPRegisterProperty<L>("ItemHeight", [](L& l, TReader& r) { l.SetItemHeight(int(r.ReadInteger())); });
  XPRegisterProperty<L>("Columns", [](L& l, TReader& r) { l.SetColumns(unsigned(r.ReadInteger())); });
  XPRegisterProperty<L>("ScrollBars", [](L& l, TReader& r) {
    // The order must match TXPScrollStyle, since the position becomes the value. An unknown name
    // leaves the setting as it is.
    static const char* const names[] = {"pssNone", "pssHorizontal", "pssVertical", "pssBoth",
                                        "pssAuto", "pssAutoHorizontal", "pssAutoVertical"};
    std::string v = r.ReadIdent();
    for (int i = 0; i < 7; i++)
      if (SameText(v, names[i])) l.SetScrollBars(TXPScrollStyle(i));
  });
  XPRegisterProperty<L>("MultiSelect", [](L& l, TReader& r) { l.SetMultiSelect(r.ReadBoolean()); });
  XPRegisterProperty<L>("ExtendedSelect", [](L& l, TReader& r) { l.ExtendedSelect = r.ReadBoolean(); });
  XPRegisterProperty<L>("UseCheckBoxes", [](L& l, TReader& r) { l.SetUseCheckBoxes(r.ReadBoolean()); });
  XPRegisterProperty<L>("AllowGrayed", [](L& l, TReader& r) { l.AllowGrayed = r.ReadBoolean(); });
  XPRegisterProperty<L>("Sorted", [](L& l, TReader& r) { l.SetSorted(r.ReadBoolean()); });
  // May be read before or after Sorted: a list already sorted is sorted again with the new
  // comparison.
  XPRegisterProperty<L>("AlphaNumericSorting", [](L& l, TReader& r) { l.SetAlphaNumericSorting(r.ReadBoolean()); });
  XPRegisterProperty<L>("AutoComplete", [](L& l, TReader& r) { l.AutoComplete = r.ReadBoolean(); });
  XPRegisterProperty<L>("AutoCompleteDelay", [](L& l, TReader& r) { l.AutoCompleteDelay = unsigned(r.ReadInteger()); });
  XPRegisterProperty<L>("BorderStyle", [](L& l, TReader& r) {
    // Any name other than bsNone gives the single border.
    l.SetBorderStyle(SameText(r.ReadIdent(), "bsNone") ? vcl::bsNone : vcl::bsSingle);
  });
  return true;
}();

}  // namespace ctl
