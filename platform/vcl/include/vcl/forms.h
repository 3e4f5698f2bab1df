// Forms unit of the class library: TCustomForm and TForm with the modal loop, TApplication,
// TScreen, and dialog answers for runs without a person at the display.
#pragma once
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "vcl/controls.h"

namespace vcl {

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
  poMainFormCenter, poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TFormStateItem { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = TSet<TFormStateItem>;
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;

// A modal result of a form description: a number or its name (mrOk, ...); an unknown name is mrNone.
TModalResult ReadModalResult(TReader& Reader);

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TCustomForm : public TScrollingWinControl {
  VCL_CLASS(TCustomForm, TScrollingWinControl)
 public:
  // The first phase: fields only. Create (or CreateNew alone) finishes the construction; the
  // helpers CreateForm / CreateFormNew below do both.
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  // A form without a description.
  virtual void CreateNew(TComponent* AOwner);
  // CreateNew, then the form description (FormDescription) read by a TReader, then OnCreate.
  virtual void Create(TComponent* AOwner);
  // The description the form is read from; none by default.
  virtual const TComponentDesc* FormDescription() const { return nullptr; }

  virtual TModalResult ShowModal();
  void Close();
  virtual bool CloseQuery();
  void Release();
  void SetFocus() override;
  bool SetFocusedControl(TWinControl* Control);
  void FocusControl(TWinControl* Control);
  void DefocusControl(TWinControl* Control, bool Removing);

  TModalResult ModalResult = mrNone;
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* Control);
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons Value);
  TPosition Position = poDesigned;
  TWindowState WindowState = wsNormal;
  TFormStyle FormStyle = fsNormal;
  TFormState FormState;
  bool KeyPreview = false;
  bool Active() const { return FActive; }
  TIcon* Icon() { return &FIcon; }
  TCanvas* Canvas() { return &FCanvas; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  bool DoKeyDown(TMessage& Message) override;
  bool DoKeyUp(TMessage& Message) override;
  bool DoKeyPress(TMessage& Message) override;
  void Loaded() override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  bool ShowsWithoutParent() const override { return true; }
  void PaintWindow(win::HDC DC) override;
  virtual void Paint();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  virtual void Activate();
  virtual void Deactivate();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Places the form as Position says, before it is shown.
  void PositionForm();
  void CloseModal();
  void ModalLoop();

  void CMShowingChanged(TMessage& Message);
  void CMDialogKey(TMessage& Message);
  void CMActivate(TMessage& Message);
  void CMDeactivate(TMessage& Message);
  void CMRelease(TMessage& Message);
  void WMClose(TMessage& Message);
  void WMActivate(TMessage& Message);
  void WMNCCreate(TMessage& Message);
  void WMSysCommand(TMessage& Message);

  TWinControl* FActiveControl = nullptr;
  TWinControl* FFocusedControl = nullptr;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  bool FActive = false;
  TIcon FIcon;
  TControlCanvas FCanvas;
  std::string FActiveControlName;  // ActiveControl from the description, resolved in Loaded
  int FPendingClientWidth = -1;
  int FPendingClientHeight = -1;
  bool FStuck = false;
  friend void NoteModalLoopStuck();
  friend void RegisterFormProperties();
  friend class TApplication;
};

class TForm : public TCustomForm {
  VCL_CLASS(TForm, TCustomForm)
 public:
  using TCustomForm::TCustomForm;
};

// Both phases of construction: new T(args...), then Create(owner); the form is freed again when
// Create raises.
template <class T, class... Args>
T* CreateForm(TComponent* AOwner, Args&&... args) {
  T* f = new T(AOwner, std::forward<Args>(args)...);
  try {
    f->Create(AOwner);
  } catch (...) {
    delete f;
    throw;
  }
  return f;
}
template <class T, class... Args>
T* CreateFormNew(TComponent* AOwner, Args&&... args) {
  T* f = new T(AOwner, std::forward<Args>(args)...);
  try {
    f->CreateNew(AOwner);
  } catch (...) {
    delete f;
    throw;
  }
  return f;
}

// ---- Screen ----

class TMonitor : public TObject {
  VCL_CLASS(TMonitor, TObject)
 public:
  win::HMONITOR Handle = nullptr;
  int MonitorNum = 0;
  bool Primary() const;
  TRect BoundsRect() const;
  TRect WorkareaRect() const;
  int Left() const { return BoundsRect().left; }
  int Top() const { return BoundsRect().top; }
  int Width() const { return BoundsRect().Width(); }
  int Height() const { return BoundsRect().Height(); }
};

enum TMonitorDefaultTo { mdNearest, mdNull, mdPrimary };

class TScreen : public TComponent {
  VCL_CLASS(TScreen, TComponent)
 public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  int FormCount() const { return int(FForms.size()); }
  TCustomForm* Forms(int Index) const { return FForms.at(size_t(Index)); }
  int CustomFormCount() const { return FormCount(); }
  TCustomForm* CustomForms(int Index) const { return Forms(Index); }
  TCustomForm* ActiveForm() const { return FActiveForm; }
  TCustomForm* ActiveCustomForm() const { return FActiveForm; }
  TWinControl* ActiveControl() const { return FActiveControl; }
  int Width() const;
  int Height() const;
  int PixelsPerInch = 96;
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  win::HCURSOR Cursors(TCursor Index) const;
  TFont* HintFont() { return &FHintFont; }
  TFont* IconFont() { return &FIconFont; }
  TFont* MenuFont() { return &FMenuFont; }
  TStrings* Fonts();

  int MonitorCount();
  TMonitor* Monitors(int Index);
  TMonitor* MonitorFromPoint(TPoint P, TMonitorDefaultTo Default = mdNearest);
  TMonitor* MonitorFromRect(const TRect& R, TMonitorDefaultTo Default = mdNearest);
  TMonitor* MonitorFromWindow(win::HWND Handle, TMonitorDefaultTo Default = mdNearest);
  TRect DesktopRect();
  TRect WorkAreaRect();

  TNotifyEvent OnActiveFormChange;
  TNotifyEvent OnActiveControlChange;

 private:
  friend class TCustomForm;
  void AddForm(TCustomForm* f);
  void RemoveForm(TCustomForm* f);
  void SetActive(TCustomForm* form, TWinControl* control);
  TMonitor* MonitorFor(win::HMONITOR h);
  std::vector<TCustomForm*> FForms;
  TCustomForm* FActiveForm = nullptr;
  TWinControl* FActiveControl = nullptr;
  TCursor FCursor = crDefault;
  TFont FHintFont, FIconFont, FMenuFont;
  std::vector<TMonitor*> FMonitors;
  TStringList* FFonts = nullptr;
};

// ---- Hints ----

// The window that shows a hint: a bordered popup in the info colours, with a drop shadow.
class THintWindow : public TCustomControl {
  VCL_CLASS(THintWindow, TCustomControl)
 public:
  explicit THintWindow(TComponent* AOwner);
  // The size the text needs, at most MaxWidth wide (0: no limit), at the origin.
  virtual TRect CalcHintRect(int MaxWidth, const std::string& AHint);
  // Shows the text in the rectangle (screen coordinates) without taking the activation.
  virtual void ActivateHint(TRect Rect, const std::string& AHint);
  void ReleaseHint();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  bool ShowsWithoutParent() const override { return true; }
};

using THintWindowClass = std::function<THintWindow*(TComponent* Owner)>;

// ---- Application ----

// The exception event: the exception is the one in flight (E), its Sender the control whose
// message handler raised it.
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;
// A hook of the application window's messages: true when it handled the message.
using TWindowHook = std::function<bool(TMessage& Message)>;

struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint HintPos{0, 0};
  int HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TRect CursorRect;
  TPoint CursorPos{0, 0};
  int ReshowTimeout = 0;
  int HideTimeout = 0;
  std::string HintStr;
};
using TShowHintEvent = std::function<void(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)>;
using TMessageEvent = std::function<void(win::MSG& Msg, bool& Handled)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
// The help event: true when it handled the request; CallHelp false keeps the help file out of it.
using THelpEvent = std::function<bool(win::WORD Command, win::LPARAM Data, bool& CallHelp)>;

class TApplication : public TComponent {
  VCL_CLASS(TApplication, TComponent)
 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  // The hidden application window (made again when the window manager was reset).
  win::HWND Handle();
  TCustomForm* MainForm = nullptr;
  std::string Title = "CadBridge";
  bool ShowHint = true;
  TColor HintColor = clInfoBk;
  int HintPause = 500;
  int HintHidePause = 2500;
  bool Terminated() const { return FTerminated; }
  void Terminate() { FTerminated = true; }
  void ResetTerminated() { FTerminated = false; }

  // Dispatches every waiting message, without waiting.
  void ProcessMessages();
  // Dispatches one message, or waits for one (running OnIdle first).
  void HandleMessage();
  bool ProcessMessage(win::MSG& Msg);
  // For the exception in flight (call inside a catch block): OnException when set, else
  // ShowException; EAbort is dropped.
  void HandleException(TObject* Sender);
  // An error box with the message.
  void ShowException(const std::exception& E);
  int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags);
  // Hooks run newest first; a hook may add or remove hooks while it runs. HookMainWindow returns
  // the hook's number for UnhookMainWindow(number); UnhookMainWindow() removes the newest hook.
  int HookMainWindow(TWindowHook Hook);
  // Shows a help topic: OnHelp first, then (unless it said no) the help file through WinHelp.
  bool HelpContext(int Context);
  std::string HelpFile;
  THelpEvent OnHelp;
  void UnhookMainWindow();
  void UnhookMainWindow(int Hook);
  // Shows the hint for a control now: OnShowHint may change the text or cancel it; the shown
  // text is recorded (LastHint).
  bool ActivateHint(TControl* Control, TPoint CursorPos);
  const std::string& LastHint() const { return FLastHint; }
  void CancelHint();
  // Makes the hint window (a THintWindow unless set); the window made last is HintWindow.
  // The next hint makes its window with this class (a window made already stays until freed).
  THintWindowClass HintWindowClass;
  THintWindow* HintWindow() const { return FHintWindow; }
  void FreeHintWindow();
  void BringToFront();

  TExceptionEvent OnException;
  TShowHintEvent OnShowHint;
  TMessageEvent OnMessage;
  TIdleEvent OnIdle;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnHint;

 private:
  void Idle();
  static win::LRESULT AppWndProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
  void WndProc(TMessage& Message);
  win::HWND FHandle = nullptr;
  bool FTerminated = false;
  std::vector<std::pair<int, std::shared_ptr<TWindowHook>>> FHooks;
  int FLastHook = 0;
  std::string FLastHint;
  THintWindow* FHintWindow = nullptr;
};

extern TApplication* Application;
extern TScreen* Screen;

// ---- Dialog answers ----

// With no person at a display, a modal dialog is answered from here: inside its modal loop the
// answers for it fill the named controls and the pressed button is clicked, through the same input
// a person gives (win::input). A dialog is named by its form's name, else its class name without
// the first letter ("MessageForm"); keys are "Dialog.Control", compared without case.
namespace dialog_answers {
void Set(const std::string& key, const std::string& value);
void Press(const std::string& key);
// Every dialog shown is saved as DIR/NAME.png (empty: none).
void SetPngFolder(const std::string& dir);
const std::string& PngFolder();
void Clear();  // answers, presses, the folder and the record below
// The names of the dialogs shown so far, in order (NoteShown adds one, for dialogs without a form).
const std::vector<std::string>& Shown();
void NoteShown(const std::string& name);
// The dialog's name as answers use it.
std::string DialogName(TComponent* form);
// The answer for Dialog.Control, if any.
bool Find(const std::string& dialog, const std::string& control, std::string& value);
}  // namespace dialog_answers

}  // namespace vcl
