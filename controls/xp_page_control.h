// The owner-drawn tab strip with its page area, and the page control that binds a tab sheet to
// each tab; the shared skin images of tabs and pane.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "alpha_image.h"
#include "vcl/imglist.h"
#include "xp_controls.h"
#include "xp_ext_ctrls.h"

namespace ctl {

enum TWinXPTabPosition : uint8_t { tpTop = 0, tpBottom = 1 };
using TTabChangingEvent = std::function<void(vcl::TObject* Sender, bool& AllowChange)>;

class TWinXPCustomTabControl;
class TWinXPPageControl;
class TWinXPTabSheet;

// The skin images of tabs and pane, shared by every tab control.
class TThemePageControlData : public vcl::TObject {
  VCL_CLASS(TThemePageControlData, vcl::TObject)
 public:
  TThemePageControlData();
  TAlphaImage PaneEdge, ItemTop, ItemTopBoth, ItemTopLeft, ItemTopRight;
};
TThemePageControlData* GetThemePageControlData();

// The tab list of a plain tab control: a string list that refreshes the control when it changes.
class TTabControlStrings : public vcl::TStringList {
  VCL_CLASS(TTabControlStrings, vcl::TStringList)
 public:
  // The control is kept as a plain pointer that nothing in this class clears, so the list must not
  // be changed once the control is gone.
  explicit TTabControlStrings(TWinXPCustomTabControl* Control) : FControl(Control) {}

 protected:
  // The VCL's string list calls this after its contents have changed, which makes it the one hook
  // that additions, deletions and edits share.
  void Changed() override;
  TWinXPCustomTabControl* FControl;
};

// Base of the tab controls: it holds the strip, the selection, the scrolling and the drawing, and
// asks virtual methods wherever the source of the tabs matters. TWinXPPageControl replaces those
// that depend on its sheets, such as CreateTabStrings, IsTabVisible and SetTabIndex, and inherits
// the rest.
class TWinXPCustomTabControl : public TXPCustomControl {
  VCL_CLASS(TWinXPCustomTabControl, TXPCustomControl)
 public:
  explicit TWinXPCustomTabControl(vcl::TComponent* AOwner);
  ~TWinXPCustomTabControl() override;

  vcl::TStrings* Tabs();
  vcl::TCustomImageList* Images() const { return FImages; }
  void SetImages(vcl::TCustomImageList* Value);
  TWinXPTabPosition TabPosition() const { return FTabPosition; }
  void SetTabPosition(TWinXPTabPosition Value);
  bool PassFocusOnChange = false;
  vcl::TNotifyEvent OnChange;
  // The handler gets AllowChange by reference and answers by writing to it.
  TTabChangingEvent OnChanging;

  // TabIndex counts visible tabs; raw indexes count every entry of the tab list.
  int TabIndex() { return GetTabIndex(); }
  // Forwards to SetVisibleTabIndex, so the number skips hidden tabs: with three entries of which
  // the second is hidden, the third is 1 here but 2 as a raw index.
  void SetTabIndexValue(int VisibleIndex) { SetVisibleTabIndex(VisibleIndex); }
  void SetVisibleTabIndex(int VisibleIndex);
  // Starts at -1, which is no valid position in the list, so check it before using it as an index.
  int Selected() const { return FSelected; }
  int FirstVisible() const { return FFirstVisible; }
  int HotTab() const { return FHot; }
  // Null at first, so callers have to test it before use.
  TXPUpDown* Scroller() const { return FScroller; }
  vcl::TRect PaneRect() const { return FPane; }
  vcl::TRect StripRect() const { return FStrip; }

  void SelectTab(int Index);
  void SelectNextTab(bool Forward);
  void ScrollTabsTo(int First);
  void KeepSelectedVisible();
  void TabsChanged();
  // Has the shape of a TNotifyEvent handler, so it can be attached to an object that reports its
  // changes that way.
  void ImagesChanged(vcl::TObject* Sender);
  vcl::TRect TabRect(int Index);
  int TabAtPoint(int X, int Y);
  int TabWidth(int Index);
  int TabHeight(int Index);
  int TabTop(int Index);
  int TabLeft(int Index);
  int TopOverlap();
  int BottomOverlap();
  void CalcRects();
  void UpdateScroller();
  int ScrollLimit();

  virtual bool CanSelectTab(int Index);
  // Returns the base type TStrings so that the stored list of a plain control and the page view of
  // a page control both fit. A call from this class's constructor would reach this version and not
  // the override, because C++ dispatches on the part of the object built so far.
  virtual vcl::TStrings* CreateTabStrings();
  virtual void DrawTab(int Index, const vcl::TRect& R);
  virtual int GetTabIndex();
  // Takes a raw index; the answer for each entry is what separates raw from visible counting.
  virtual bool IsTabVisible(int Index);
  virtual bool TabHasNoImage(int Index);
  virtual void SetTabIndex(int Index);
  virtual void ReapplyTabIndex();
  virtual void FocusAfterChange();
  virtual bool Changing();
  virtual bool CanChange();
  virtual void Change();

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void SmoothDrawChanged() override;

 protected:
  void DrawPane(win::HDC DC, const vcl::TRect& R, const vcl::TRect& Clip);
  // Pages fill the pane inside its frame, below (or above) the strip.
  void AdjustClientRect(vcl::TRect& R) override;
  void SetHotTab(int Index);
  int TabCount();
  // The VCL calls this once the form description has been read in full, so properties that depend
  // on each other can be settled here whatever order they came in.
  void Loaded() override;
  void CreateParams(vcl::TCreateParams& Params) override;
  // The VCL may destroy and recreate the window of a living control, so this can run more than
  // once and must not count on a first-time state.
  void CreateWnd() override;
  void Paint() override;
  void KeyDown(win::WORD& Key, vcl::TShiftState Shift) override;
  // The VCL reports here when another component is being removed. FImages is a plain pointer to
  // such a component and would dangle if it were kept after that.
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

  void WMLButtonDown(vcl::TMessage& Message);
  void WMMouseMove(vcl::TMessage& Message);
  void CMMouseLeave(vcl::TMessage& Message);
  // The answer tells which keys the control wants for itself. Unless arrow keys are claimed,
  // dialog navigation uses them to move the focus and they don't reach KeyDown.
  void WMGetDlgCode(vcl::TMessage& Message);
  void CMDialogKey(vcl::TMessage& Message);
  void CMDialogChar(vcl::TMessage& Message);
  // In the form designer a nonzero result lets the mouse message through to the control; otherwise
  // the designer takes the click to select or drag it.
  void CMDesignHitTest(vcl::TMessage& Message);
  // A nonzero result tells Windows that the background is dealt with, which avoids the flicker of
  // an erase just before Paint.
  void WMEraseBkgnd(vcl::TMessage& Message);
  void WMSize(vcl::TMessage& Message);
  void CMEnabledChanged(vcl::TMessage& Message);
  void CMFontChanged(vcl::TMessage& Message);
  void WMFocusChanged(vcl::TMessage& Message);

  vcl::TCustomImageList* FImages = nullptr;
  // Null until a list is assigned; its real type depends on which CreateTabStrings made it.
  vcl::TStrings* FTabs = nullptr;
  int FSelected = -1;
  vcl::TRect FPane, FStrip;
  TXPUpDown* FScroller = nullptr;
  // A counter and not a flag, so that updates can nest: two calls of BeginTabsUpdate bring it to
  // 2.
  int FUpdateCount = 0;
  int FFirstVisible = 0;
  bool FKeepSelectedVisible = false;
  // Starts at -2, apart from the -1 of FSelected, so the two starting states can be told from each
  // other.
  int FLoadedTabIndex = -2;
  TWinXPTabPosition FTabPosition = tpTop;
  int FHot = -1;
  bool FSelecting = false;

 private:
  static bool registered_;
};

class TWinXPPageControl : public TWinXPCustomTabControl {
  VCL_CLASS(TWinXPPageControl, TWinXPCustomTabControl)
 public:
  explicit TWinXPPageControl(vcl::TComponent* AOwner);
  ~TWinXPPageControl() override;

  // Null while no sheet is active.
  TWinXPTabSheet* ActivePage() const { return FActivePage; }
  void SetActivePage(TWinXPTabSheet* Page);
  // The ActivePage of a form description, by name: taken once the form is loaded.
  void SetActivePageName(const std::string& Name) { FActivePageName = Name; }
  int GetActivePageIndex();
  TWinXPTabSheet* GetPage(int Index);
  // Converted to int because page indexes are signed throughout the class.
  int GetPageCount() const { return int(FPages.size()); }
  int IndexOfPage(const TWinXPTabSheet* Page) const;
  // Only raises the count and must be paired with EndTabsUpdate, also on early exits.
  void BeginTabsUpdate() { ++FUpdateCount; }
  void EndTabsUpdate();

  bool CanSelectTab(int Index) override;
  vcl::TStrings* CreateTabStrings() override;
  bool IsTabVisible(int Index) override;
  bool TabHasNoImage(int Index) override;
  void SetTabIndex(int Index) override;
  void FocusAfterChange() override;

  // A dialog answer chooses a page by its name or caption (hot-key markers left out) with a click
  // on its tab.
  void AnswerInput(const std::string& Value) override;
  bool ShowChildForInput(vcl::TControl* Child) override;
  // Clicks the page's tab, bringing it into view first.
  void ClickTab(int Index);

 protected:
  // Sheets and the tab list need the protected InsertPage, RemovePage and MovePage, but neither
  // class derives from the page control.
  friend class TWinXPTabSheet;
  friend class TPageControlStrings;
  void ChangeActivePage(TWinXPTabSheet* Page);
  void InsertPage(TWinXPTabSheet* Page);
  void InsertPageAt(TWinXPTabSheet* Page, int Index);
  void RemovePage(TWinXPTabSheet* Page);
  void MovePage(int From, int To);
  void Loaded() override;
  TWinXPTabSheet* FActivePage = nullptr;
  // Position here is the page index. The vector holds plain pointers and deletes nothing: erasing
  // an entry leaves the sheet alive, and a sheet that is destroyed must be taken out first.
  std::vector<TWinXPTabSheet*> FPages;
  std::string FActivePageName;
};

// The tab list of a page control: a view of its pages.
class TPageControlStrings : public vcl::TStrings {
  VCL_CLASS(TPageControlStrings, vcl::TStrings)
 public:
  explicit TPageControlStrings(TWinXPPageControl* Control) : FControl(Control) {}
  void Clear() override;
  void Delete(int Index) override;
  void Insert(int Index, const std::string& S) override;
  void InsertObject(int Index, const std::string& S, vcl::TObject* AObject) override;
  // The VCL's base class exchanges entries by swapping text and object, and moves one by deleting
  // and reinserting it. Here an entry stands for a whole page, so both operations are replaced.
  void Exchange(int Index1, int Index2) override;
  void Move(int CurIndex, int NewIndex) override;

 protected:
  // TStrings has no storage of its own, so the text, the count and the objects must all be worked
  // out from FControl, the only field.
  std::string Get(int Index) const override;
  int GetCount() const override;
  vcl::TObject* GetObject(int Index) const override;
  void Put(int Index, const std::string& S) override;
  void PutObject(int Index, vcl::TObject* AObject) override;
  TWinXPPageControl* FControl;
};

// One page of a page control, with the state of its tab. FTabVisible starts true but FTabShowing
// false: a new sheet has no page control yet, so there is no strip on which its tab could show.
class TWinXPTabSheet : public TXPCustomControl {
  VCL_CLASS(TWinXPTabSheet, TXPCustomControl)
 public:
  explicit TWinXPTabSheet(vcl::TComponent* AOwner);
  ~TWinXPTabSheet() override;

  TWinXPPageControl* PageControl() const { return FPageControl; }
  void SetPageControl(TWinXPPageControl* Value);
  int GetPageIndex();
  void SetPageIndex(int Value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool Value);
  bool TabShowing() const { return FTabShowing; }
  vcl::TObject* TabObject = nullptr;
  vcl::TNotifyEvent OnShow, OnHide;

  void SetParent(vcl::TWinControl* AParent) override;
  // Brings the sheet forward through its tab (a dialog answer for the sheet itself).
  void AnswerInput(const std::string& Value) override;

 protected:
  // Lets the page control reach the sheet's protected fields, such as the FPageControl link, which
  // has to agree with the control's page list.
  friend class TWinXPPageControl;
  void UpdateTabShowing();
  void ReadState(vcl::TReader& Reader) override;
  void CreateParams(vcl::TCreateParams& Params) override;
  void CMShowingChanged(vcl::TMessage& Message);
  void WMEraseBkgnd(vcl::TMessage& Message);
  void CMEnabledChanged(vcl::TMessage& Message);
  TWinXPPageControl* FPageControl = nullptr;
  // By VCL custom -1 means that no image is chosen; 0 is already the first image of the list.
  int FImageIndex = -1;
  bool FTabVisible = true;
  bool FTabShowing = false;
  bool FWasShowing = false;

 private:
  static bool registered_;
};

}  // namespace ctl
