// Controls unit of the class library: TControl, TWinControl, TCustomControl, TGraphicControl,
// message handlers by message id and the component messages.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <win/user32.h>

#include "vcl/classes.h"
#include "vcl/filer.h"
#include "vcl/graphics.h"

namespace vcl {

// ---- Component messages ----

inline constexpr win::UINT CM_BASE = 0xB000;
inline constexpr win::UINT CM_ACTIVATE = CM_BASE + 0;
inline constexpr win::UINT CM_DEACTIVATE = CM_BASE + 1;
inline constexpr win::UINT CM_GOTFOCUS = CM_BASE + 2;
inline constexpr win::UINT CM_LOSTFOCUS = CM_BASE + 3;
inline constexpr win::UINT CM_CANCELMODE = CM_BASE + 4;
inline constexpr win::UINT CM_DIALOGKEY = CM_BASE + 5;
inline constexpr win::UINT CM_DIALOGCHAR = CM_BASE + 6;
inline constexpr win::UINT CM_FOCUSCHANGED = CM_BASE + 7;
inline constexpr win::UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
inline constexpr win::UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
inline constexpr win::UINT CM_HITTEST = CM_BASE + 10;
inline constexpr win::UINT CM_VISIBLECHANGED = CM_BASE + 11;
inline constexpr win::UINT CM_ENABLEDCHANGED = CM_BASE + 12;
inline constexpr win::UINT CM_COLORCHANGED = CM_BASE + 13;
inline constexpr win::UINT CM_FONTCHANGED = CM_BASE + 14;
inline constexpr win::UINT CM_CURSORCHANGED = CM_BASE + 15;
inline constexpr win::UINT CM_CTL3DCHANGED = CM_BASE + 16;
inline constexpr win::UINT CM_PARENTCTL3DCHANGED = CM_BASE + 17;
inline constexpr win::UINT CM_TEXTCHANGED = CM_BASE + 18;
inline constexpr win::UINT CM_MOUSEENTER = CM_BASE + 19;
inline constexpr win::UINT CM_MOUSELEAVE = CM_BASE + 20;
inline constexpr win::UINT CM_MENUCHANGED = CM_BASE + 21;
inline constexpr win::UINT CM_APPKEYDOWN = CM_BASE + 22;
inline constexpr win::UINT CM_APPSYSCOMMAND = CM_BASE + 23;
inline constexpr win::UINT CM_BUTTONPRESSED = CM_BASE + 24;
inline constexpr win::UINT CM_SHOWINGCHANGED = CM_BASE + 25;
inline constexpr win::UINT CM_ENTER = CM_BASE + 26;
inline constexpr win::UINT CM_EXIT = CM_BASE + 27;
inline constexpr win::UINT CM_DESIGNHITTEST = CM_BASE + 28;
inline constexpr win::UINT CM_ICONCHANGED = CM_BASE + 29;
inline constexpr win::UINT CM_WANTSPECIALKEY = CM_BASE + 30;
inline constexpr win::UINT CM_INVOKEHELP = CM_BASE + 31;
inline constexpr win::UINT CM_WINDOWHOOK = CM_BASE + 32;
inline constexpr win::UINT CM_RELEASE = CM_BASE + 33;
inline constexpr win::UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
inline constexpr win::UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
inline constexpr win::UINT CM_SYSCOLORCHANGE = CM_BASE + 36;
inline constexpr win::UINT CM_WININICHANGE = CM_BASE + 37;
inline constexpr win::UINT CM_FONTCHANGE = CM_BASE + 38;
inline constexpr win::UINT CM_TIMECHANGE = CM_BASE + 39;
inline constexpr win::UINT CM_TABSTOPCHANGED = CM_BASE + 40;
inline constexpr win::UINT CM_UIACTIVATE = CM_BASE + 41;
inline constexpr win::UINT CM_UIDEACTIVATE = CM_BASE + 42;
inline constexpr win::UINT CM_DOCWINDOWACTIVATE = CM_BASE + 43;
inline constexpr win::UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
inline constexpr win::UINT CM_GETDATALINK = CM_BASE + 45;
inline constexpr win::UINT CM_CHILDKEY = CM_BASE + 46;
inline constexpr win::UINT CM_DRAG = CM_BASE + 47;
inline constexpr win::UINT CM_HINTSHOW = CM_BASE + 48;
inline constexpr win::UINT CM_DIALOGHANDLE = CM_BASE + 49;
inline constexpr win::UINT CM_ISTOOLCONTROL = CM_BASE + 50;
inline constexpr win::UINT CM_RECREATEWND = CM_BASE + 51;
inline constexpr win::UINT CM_INVALIDATE = CM_BASE + 52;
inline constexpr win::UINT CM_SYSFONTCHANGED = CM_BASE + 53;
inline constexpr win::UINT CM_CONTROLCHANGE = CM_BASE + 54;
inline constexpr win::UINT CM_CHANGED = CM_BASE + 55;
inline constexpr win::UINT CM_DOCKCLIENT = CM_BASE + 56;
inline constexpr win::UINT CM_UNDOCKCLIENT = CM_BASE + 57;
inline constexpr win::UINT CM_FLOAT = CM_BASE + 58;
inline constexpr win::UINT CM_BORDERCHANGED = CM_BASE + 59;
inline constexpr win::UINT CM_BIDIMODECHANGED = CM_BASE + 60;
inline constexpr win::UINT CM_PARENTBIDIMODECHANGED = CM_BASE + 61;
inline constexpr win::UINT CM_ALLCHILDRENFLIPPED = CM_BASE + 62;
inline constexpr win::UINT CM_ACTIONUPDATE = CM_BASE + 63;
inline constexpr win::UINT CM_ACTIONEXECUTE = CM_BASE + 64;
inline constexpr win::UINT CM_HINTSHOWPAUSE = CM_BASE + 65;
inline constexpr win::UINT CM_DOCKNOTIFICATION = CM_BASE + 66;
inline constexpr win::UINT CM_MOUSEWHEEL = CM_BASE + 67;

// Notifications reflected to the control that caused them.
inline constexpr win::UINT CN_BASE = 0xBC00;
inline constexpr win::UINT CN_COMMAND = CN_BASE + win::WM_COMMAND;
inline constexpr win::UINT CN_KEYDOWN = CN_BASE + win::WM_KEYDOWN;
inline constexpr win::UINT CN_KEYUP = CN_BASE + win::WM_KEYUP;
inline constexpr win::UINT CN_CHAR = CN_BASE + win::WM_CHAR;
inline constexpr win::UINT CN_SYSKEYDOWN = CN_BASE + win::WM_SYSKEYDOWN;
inline constexpr win::UINT CN_SYSCHAR = CN_BASE + win::WM_SYSCHAR;

// ---- Types ----

class TControl;
class TWinControl;
class TCustomForm;
class TPopupMenu;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };

enum TControlStateItem {
  csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing, csCreating,
  csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking
};
using TControlState = TSet<TControlStateItem>;

enum TControlStyleItem {
  csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption, csOpaque,
  csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable, csNoStdEvents,
  csDisplayDragImage, csReflector, csActionClient, csMenuEvents, csNeedsBorderPaint, csParentBackground
};
using TControlStyle = TSet<TControlStyleItem>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, win::WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
// The wheel turned by WheelDelta (multiples of WHEEL_DELTA, positive away from the user) with the
// pointer at MousePos (screen); Handled stops the default handling.
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;

using TCursor = int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

enum THelpType { htKeyword, htContext };
using TCaption = std::string;

TShiftState KeysToShiftState(win::WORD Keys);
TShiftState KeyDataToShiftState(win::LPARAM KeyData);
// The shift keys held now (GetKeyState).
TShiftState ShiftStateNow();

struct TCreateParams {
  std::string Caption;
  win::DWORD Style = 0;
  win::DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  win::HWND WndParent = nullptr;
  void* Param = nullptr;
  win::WNDCLASSA WindowClass{};
  std::string WinClassName;
};

// ---- Message handlers by message id ----

// A handler of one message for a class; it receives the instance and the message.
using TMessageHandler = std::function<void(TObject* Self, TMessage& Message)>;

// Registers (or replaces) the handler of a message for exactly that class.
void RegisterMessageHandler(const TClass* cls, win::UINT msg, TMessageHandler handler);
// The handler the class itself declares for the message (not an ancestor's); nullptr when none.
// Replacing it (SetMessageHandler) returns the previous one, so a hook can call through.
const TMessageHandler* GetMessageHandler(const TClass* cls, win::UINT msg);
TMessageHandler SetMessageHandler(const TClass* cls, win::UINT msg, TMessageHandler handler);
// The handler that dispatching finds for the class: its own or the nearest ancestor's.
const TMessageHandler* FindMessageHandler(const TClass* cls, win::UINT msg);
// A handler that is a plain routine of its own: dispatching calls the routine at its address, so
// a library may patch it there. GetMessageRoutine answers the routine the class itself registered
// this way (nullptr when none, or when the handler was replaced since).
using TMessageRoutine = void (*)(TObject* Self, TMessage& Message);
void RegisterMessageRoutine(const TClass* cls, win::UINT msg, TMessageRoutine routine);
TMessageRoutine GetMessageRoutine(const TClass* cls, win::UINT msg);

template <class T>
void RegisterMessage(win::UINT msg, void (T::*method)(TMessage&)) {
  RegisterMessageHandler(T::StaticClass(), msg,
                         [method](TObject* self, TMessage& m) { (static_cast<T*>(self)->*method)(m); });
}

// ---- TControl ----

namespace hooks {
void InsertControl(TWinControl* self, TControl* control);
}  // namespace hooks

class TControl : public TComponent {
  VCL_CLASS(TControl, TComponent)
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  TPersistent* GetParentComponent() const override;
  bool HasParent() const override { return true; }

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.left, R.top, R.Width(), R.Height()); }
  virtual TRect ClientRect();
  int ClientWidth() { return ClientRect().Width(); }
  int ClientHeight() { return ClientRect().Height(); }
  void SetClientWidth(int Value) { SetClientSize(Value, ClientHeight()); }
  void SetClientHeight(int Value) { SetClientSize(ClientWidth(), Value); }
  virtual void SetClientSize(int W, int H);
  TPoint ClientOrigin();
  TPoint ClientToScreen(TPoint P);
  TPoint ScreenToClient(TPoint P);

  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  void Show();
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);
  // Visible with every parent (the window of a windowed control may be hidden anyway).
  bool IsVisibleInTree() const;

  // The caption or text (controls keep it in their window when they have one).
  std::string Caption() { return GetText(); }
  void SetCaption(const std::string& Value) { SetText(Value); }
  std::string Text() { return GetText(); }
  void SetTextValue(const std::string& Value) { SetText(Value); }
  virtual std::string GetText();
  virtual void SetText(const std::string& Value);

  TFont* Font() { return &FFont; }
  void SetFont(TFont* Value) { FFont.Assign(Value); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value);
  // Three-dimensional frames; a change sends CM_CTL3DCHANGED.
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  TAnchors Anchors = {akLeft, akTop};
  TCursor Cursor = crDefault;
  int HelpContext = 0;
  std::string HelpKeyword;
  THelpType HelpType = htContext;
  // Shown on WM_CONTEXTMENU when its AutoPopup is set (not owned).
  TPopupMenu* PopupMenu = nullptr;

  TControlStyle ControlStyle;
  TControlState ControlState;

  // Messages: WindowProc (WndProc unless replaced) handles every message the control receives.
  TWndMethod WindowProc;
  virtual void WndProc(TMessage& Message);
  win::LRESULT Perform(win::UINT Msg, win::WPARAM WParam = 0, win::LPARAM LParam = 0);
  // Runs the handler registered for the message by the class or an ancestor, else DefaultHandler.
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);

  virtual void Invalidate();
  virtual void Update();
  void Repaint();
  void Refresh() { Repaint(); }
  void BringToFront();
  void SendToBack();

  virtual void Click();
  virtual void DblClick();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;

  // How a dialog answer fills this control: through the input a user would give (the base: a
  // click at the centre, then the keys that select the text and the value typed).
  virtual void AnswerInput(const std::string& Value);
  // The centre of the control on the screen.
  TPoint ScreenCenter();
  // The menu WM_CONTEXTMENU shows: PopupMenu unless a control offers its own.
  virtual TPopupMenu* GetPopupMenu() { return PopupMenu; }

 protected:
  friend class TWinControl;
  friend void hooks::InsertControl(TWinControl*, TControl*);
  void ReadState(TReader& Reader) override;
  void Loaded() override;
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  // OnMouseWheel; unless it handles the turn, whole notches of the turns so far (smaller turns add
  // up) go to OnMouseWheelDown or OnMouseWheelUp. True when handled.
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  virtual void Changed();
  // Parent's font and colour taken over.
  virtual void ParentFontChanged();
  void InvalidateControl(bool IsVisible, bool IsOpaque);
  void SetMouseCapture(bool Value);
  bool MouseCapture() const;
  virtual void VisibleChanging() {}
  virtual void RequestAlign();

  void CMFontChanged(TMessage& Message);
  void CMParentFontChanged(TMessage& Message);
  void CMParentColorChanged(TMessage& Message);
  void CMParentShowHintChanged(TMessage& Message);
  void CMEnabledChanged(TMessage& Message);
  void CMVisibleChanged(TMessage& Message);
  void CMTextChanged(TMessage& Message);
  void CMMouseEnter(TMessage& Message);
  void CMMouseLeave(TMessage& Message);
  void WMLButtonDown(TMessage& Message);
  void WMLButtonUp(TMessage& Message);
  void WMLButtonDblClk(TMessage& Message);
  void WMRButtonDown(TMessage& Message);
  void WMRButtonUp(TMessage& Message);
  void WMMouseMove(TMessage& Message);
  // DoMouseWheel; an unhandled turn goes to the default handling (the parent window).
  void WMMouseWheel(TMessage& Message);
  void WMContextMenu(TMessage& Message);

  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  std::string FText;
  TFont FFont;
  bool FParentFont = true;
  TColor FColor = clWindow;
  bool FParentColor = true;
  std::string FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  bool FCtl3D = true;
  TAlign FAlign = alNone;
  bool FTakingParentFont = false;
  int FWheelAccumulator = 0;

 private:
  static bool registered_;
};

// The form a control sits on (the top of its parent chain when that is a form); nullptr when none.
TCustomForm* GetParentForm(TControl* Control);
// The library control whose window this is; nullptr for other windows.
TWinControl* FindControl(win::HWND Handle);

namespace hooks {
// TWinControl::InsertControl as a patchable entry.
void InsertControl(TWinControl* self, TControl* control);
}  // namespace hooks

// ---- TWinControl ----

// A control with a window. As in the class library, a windowed control frees the controls it is
// the parent of: give a parent only to controls made with new.
class TWinControl : public TControl {
  VCL_CLASS(TWinControl, TControl)
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // The window, made on first use.
  win::HWND Handle();
  // False as well for a window the window manager forgot (reset): the control makes a new one.
  bool HandleAllocated() const;
  void HandleNeeded() { Handle(); }
  void RecreateWnd();
  void DestroyHandle();
  win::HWND ParentWindow() const { return FParentWindow; }
  void SetParentWindow(win::HWND Value) { FParentWindow = Value; }

  // Every child control: those without a window first, then the windowed ones.
  int ControlCount() const { return int(FControls.size() + FWinControls.size()); }
  TControl* Controls(int Index) const {
    size_t i = size_t(Index);
    return i < FControls.size() ? FControls.at(i) : FWinControls.at(i - FControls.size());
  }
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  bool ContainsControl(TControl* Control) const;
  TControl* ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls = false);
  // Sends the message to every child control until one sets a result.
  void Broadcast(TMessage& Message);
  void NotifyControls(win::UINT Msg);

  int TabOrder() const;
  void SetTabOrder(int Value);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value);
  void GetTabOrderList(std::vector<TWinControl*>& List);
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

  virtual bool CanFocus();
  bool Focused();
  virtual void SetFocus();
  bool Showing() const { return FShowing; }

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  TRect ClientRect() override;
  void SetText(const std::string& Value) override;
  void Invalidate() override;
  void Update() override;
  void SetEnabled(bool Value) override;
  void Realign() { AlignControls(nullptr); }
  void DisableAlign() { ++FAlignLevel; }
  void EnableAlign();
  void PaintTo(win::HDC DC, int X, int Y);
  // Brings a hidden child forward the way a user would (a page control clicks the child's tab),
  // so that a dialog answer can reach the controls on it; false when this control cannot.
  virtual bool ShowChildForInput(TControl* Child);

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  // Painting through an off-screen bitmap (kept as a setting: the surfaces do not flicker).
  bool DoubleBuffered = false;

  void WndProc(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

 protected:
  friend class TControl;
  friend win::LRESULT VclWindowProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
  friend void hooks::InsertControl(TWinControl*, TControl*);
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& Params);
  virtual void DestroyWnd();
  virtual void CreateHandle();
  virtual void PaintWindow(win::HDC DC);
  void PaintControls(win::HDC DC, TControl* First);
  void PaintHandler(TMessage& Message);
  virtual void AlignControls(TControl* AControl);
  // The area aligned children share: the client rectangle unless a control keeps a frame.
  virtual void AdjustClientRect(TRect& Rect) { (void)Rect; }
  virtual void UpdateShowing();
  void UpdateControlState();
  // The form's key preview, then (unless csNoStdEvents) KeyDown, KeyPress or KeyUp; true when the
  // key was cleared (handled).
  virtual bool DoKeyDown(TMessage& Message);
  virtual bool DoKeyPress(TMessage& Message);
  virtual bool DoKeyUp(TMessage& Message);
  // The key events (OnKeyDown, OnKeyPress, OnKeyUp); an override may change or clear the key.
  virtual void KeyDown(win::WORD& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  virtual void KeyUp(win::WORD& Key, TShiftState Shift);
  virtual void DoEnter();
  virtual void DoExit();
  bool IsControlMouseMsg(TMessage& Message);

  void WMPaint(TMessage& Message);
  void WMPrintClient(TMessage& Message);
  void WMSetText(TMessage& Message);
  void WMEraseBkgnd(TMessage& Message);
  void WMSetFocus(TMessage& Message);
  void WMKillFocus(TMessage& Message);
  void WMSize(TMessage& Message);
  void WMMove(TMessage& Message);
  void WMWindowPosChanged(TMessage& Message);
  void WMKeyDown(TMessage& Message);
  void WMSysKeyDown(TMessage& Message);
  void WMKeyUp(TMessage& Message);
  void WMChar(TMessage& Message);
  void WMSysChar(TMessage& Message);
  void WMNCDestroy(TMessage& Message);
  void WMSetCursor(TMessage& Message);
  void CMDialogKey(TMessage& Message);
  void CMDialogChar(TMessage& Message);
  void CMChildKey(TMessage& Message);
  void CMEnter(TMessage& Message);
  void CMExit(TMessage& Message);
  void CMFocusChanged(TMessage& Message);
  void CMShowingChanged(TMessage& Message);
  void CMVisibleChangedWin(TMessage& Message);
  void CMEnabledChangedWin(TMessage& Message);
  void CMFontChangedWin(TMessage& Message);
  void CMColorChanged(TMessage& Message);
  void CMShowHintChanged(TMessage& Message);
  void CMInvalidate(TMessage& Message);
  void CMRecreateWnd(TMessage& Message);

  win::HWND FHandle = nullptr;
  win::HWND FParentWindow = nullptr;
  TBrush FBrush;
  std::vector<TControl*> FControls;      // graphic controls
  std::vector<TWinControl*> FWinControls;  // windowed controls
  std::vector<TWinControl*> FTabList;
  bool FTabStop = false;
  bool FShowing = false;
  int FAlignLevel = 0;
  win::WNDPROC FDefWndProc = nullptr;
  // Whether the control shows without a parent control (forms; controls with a parent window).
  virtual bool ShowsWithoutParent() const { return FParentWindow != nullptr; }
  void UpdateBounds();

 private:
  void DoAlign(TAlign AAlign, TRect& Rect);
  static bool registered_;
};

// A windowed control that paints itself on its canvas.
class TControlCanvas : public TCanvas {
  VCL_CLASS(TControlCanvas, TCanvas)
 public:
  ~TControlCanvas() override;
  TControl* Control = nullptr;
  void FreeHandle();

 protected:
  void CreateHandle() override;

 private:
  win::HDC FDC = nullptr;
  win::HWND FWindow = nullptr;
};

class TCustomControl : public TWinControl {
  VCL_CLASS(TCustomControl, TWinControl)
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* Canvas() { return &FCanvas; }

 protected:
  virtual void Paint() {}
  void PaintWindow(win::HDC DC) override;
  TControlCanvas FCanvas;
};

// A control without a window, painted by its parent.
class TGraphicControl : public TControl {
  VCL_CLASS(TGraphicControl, TControl)
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* Canvas() { return &FCanvas; }

 protected:
  virtual void Paint() {}
  void WMPaint(TMessage& Message);
  TControlCanvas FCanvas;

 private:
  static bool registered_;
};

// A control of its own painting that only needs a window to hold children (the scrolling base of forms).
class TScrollingWinControl : public TWinControl {
  VCL_CLASS(TScrollingWinControl, TWinControl)
 public:
  using TWinControl::TWinControl;
};

// The window procedure of every library window.
win::LRESULT VclWindowProc(win::HWND hWnd, win::UINT Msg, win::WPARAM wParam, win::LPARAM lParam);

// Mouse capture among library controls (a graphic control included).
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);

}  // namespace vcl
