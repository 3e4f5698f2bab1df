// Forms, the modal loop, the application, the screen and dialog answers.
#include "vcl/forms.h"

#include <algorithm>
#include <utility>
#include <cstdio>
#include <map>

#include <win/input.h>
#include <win/shell32.h>

#include "vcl/dialogs.h"

namespace vcl {

// Both objects are made during static initialisation and are used without a null check by form
// constructors and destructors, so no form may be built before them. Application keeps the hooks,
// hints and hidden main window; Screen keeps the list of forms and which form and control are
// active.
TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);

namespace {

// Runs a function when the scope ends (the class library's try/finally).
template <class F>
struct Finally {
  F f;
  // Runs on normal exit and while an exception unwinds. A destructor must not throw, so a function
  // given here has to catch what its own handlers may raise, as the hiding step in ShowModal does.
  ~Finally() { f(); }
};
template <class F>
Finally(F) -> Finally<F>;

// The innermost running dialog is at the back. Being a local static, the list is created on first
// use.
std::vector<TCustomForm*>& ModalStack() {
  static std::vector<TCustomForm*> s;
  return s;
}

template <class E>
E IdentValue(TReader& r, std::initializer_list<const char*> names) {
  // The position of the matching name is cast to the enum, so each list must follow the enum's
  // declared order: "bsDialog" is the fourth name and gives 3. A name not in the list raises
  // EReadError.
  std::string v = r.ReadIdent();
  int i = 0;
  for (const char* n : names) {
    if (SameText(v, n)) return E(i);
    ++i;
  }
  throw EReadError("Invalid property value");
}

}  // namespace

void RegisterFormProperties() {
  RegisterComponentClass<TForm>();
  RegisterProperty<TCustomForm>("BorderStyle", [](TCustomForm& f, TReader& r) {
    f.SetBorderStyle(IdentValue<TFormBorderStyle>(
        r, {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}));
  });
  RegisterProperty<TCustomForm>("BorderIcons", [](TCustomForm& f, TReader& r) {
    static const char* names[] = {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"};
    TBorderIcons s;
    // Unlike IdentValue, a name in the set that is not known here is skipped without an error.
    for (const auto& e : r.ReadSet())
      for (int i = 0; i < 4; ++i)
        if (SameText(e, names[i])) s.Include(TBorderIcon(i));
    f.SetBorderIcons(s);
  });
  RegisterProperty<TCustomForm>("Position", [](TCustomForm& f, TReader& r) {
    f.Position = IdentValue<TPosition>(r, {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                                           "poScreenCenter", "poDesktopCenter", "poMainFormCenter",
                                           "poOwnerFormCenter"});
  });
  RegisterProperty<TCustomForm>("WindowState", [](TCustomForm& f, TReader& r) {
    f.WindowState = IdentValue<TWindowState>(r, {"wsNormal", "wsMinimized", "wsMaximized"});
  });
  RegisterProperty<TCustomForm>("FormStyle", [](TCustomForm& f, TReader& r) {
    f.FormStyle = IdentValue<TFormStyle>(r, {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"});
  });
  RegisterProperty<TCustomForm>("KeyPreview", [](TCustomForm& f, TReader& r) { f.KeyPreview = r.ReadBoolean(); });
  // Only the name is kept at this point because the control may not have been read yet; Loaded
  // looks it up.
  RegisterProperty<TCustomForm>("ActiveControl",
                                [](TCustomForm& f, TReader& r) { f.FActiveControlName = r.ReadIdent(); });
  // Held back like the height, so that Loaded can apply both in one resize after all properties
  // are read.
  RegisterProperty<TCustomForm>("ClientWidth",
                                [](TCustomForm& f, TReader& r) { f.FPendingClientWidth = int(r.ReadInteger()); });
  RegisterProperty<TCustomForm>("ClientHeight",
                                [](TCustomForm& f, TReader& r) { f.FPendingClientHeight = int(r.ReadInteger()); });
  // kept by form files, without meaning here
  for (const char* name : {"OldCreateOrder", "PixelsPerInch", "TextHeight", "Scaled", "AutoScroll"})
    RegisterProperty<TCustomForm>(name, [](TCustomForm&, TReader& r) {
      // The value has to be read even though it is dropped, or the reader would stand in the
      // middle of this property when the next one begins.
      if (r.NextValue() == vaInt) r.ReadInteger();
      else r.ReadBoolean();
    });
}

// ---- TCustomForm ----

namespace {
// The using declarations make inherited handlers nameable outside the class. The pointers formed
// through it are still pointers to members of TCustomForm, so they can be called on any form.
struct FormAccess : TCustomForm {
  using TCustomForm::CMActivate;
  using TCustomForm::CMDeactivate;
  using TCustomForm::CMDialogKey;
  using TCustomForm::CMRelease;
  using TCustomForm::CMShowingChanged;
  using TCustomForm::WMActivate;
  using TCustomForm::WMClose;
  using TCustomForm::WMNCCreate;
  using TCustomForm::WMSysCommand;
};
// Wraps a member function for the message table, which passes a plain TObject; the cast relies on
// the handler being registered for the form class.
void Bind(win::UINT msg, void (TCustomForm::*m)(TMessage&)) {
  RegisterMessageHandler(TCustomForm::StaticClass(), msg,
                         [m](TObject* self, TMessage& message) { (static_cast<TCustomForm*>(self)->*m)(message); });
}
// The form's showing step is a routine of its own in the message table, where a library may patch it.
__attribute__((noinline, used)) void FormShowingChanged(TObject* self, TMessage& message) {
  (static_cast<TCustomForm*>(self)->*(&FormAccess::CMShowingChanged))(message);
}
// Initialising this constant runs the registrations as the program starts, before a form can be
// read or receive a message.
const bool formHandlers = [] {
  RegisterFormProperties();
  RegisterMessageRoutine(TCustomForm::StaticClass(), CM_SHOWINGCHANGED, &FormShowingChanged);
  Bind(CM_DIALOGKEY, &FormAccess::CMDialogKey);
  Bind(CM_ACTIVATE, &FormAccess::CMActivate);
  Bind(CM_DEACTIVATE, &FormAccess::CMDeactivate);
  Bind(CM_RELEASE, &FormAccess::CMRelease);
  Bind(win::WM_CLOSE, &FormAccess::WMClose);
  Bind(win::WM_ACTIVATE, &FormAccess::WMActivate);
  Bind(win::WM_NCCREATE, &FormAccess::WMNCCreate);
  Bind(win::WM_SYSCOMMAND, &FormAccess::WMSysCommand);
  return true;
}();
}  // namespace

TCustomForm::TCustomForm(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  // A form starts hidden, unlike what it inherits; ShowModal depends on this, since it refuses a
  // form that is already visible.
  FVisible = false;
  FColor = clBtnFace;
  FParentColor = false;
  FParentFont = false;
  FWidth = 320;
  FHeight = 240;
  FCanvas.Control = this;
  Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
  // The handler runs first, while the children and the form's entries in Screen and the modal
  // stack still exist. Its exceptions are reported here because none may leave a destructor.
  if (OnDestroy) {
    try {
      OnDestroy(this);
    } catch (...) {
      Application->HandleException(this);
    }
  }
  auto& stack = ModalStack();
  // Keeps NoteModalLoopStuck from reaching a form that is gone, even if it is destroyed while its
  // modal loop is still listed.
  stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
  FActiveControl = nullptr;
  FFocusedControl = nullptr;
  if (Application->MainForm == this) Application->MainForm = nullptr;
  Screen->RemoveForm(this);
  FCanvas.FreeHandle();
  // children go while this is still a form (their removal asks the form to defocus them)
  while (!FWinControls.empty()) delete FWinControls.back();
  while (!FControls.empty()) delete FControls.back();
  // a focused child's removal made this form the screen's active one again
  Screen->RemoveForm(this);
}

void TCustomForm::CreateNew(TComponent*) {}

void TCustomForm::Create(TComponent* AOwner) {
  // Marks the time in which components are being built from the description. The flag is cleared
  // on both the normal and the failing path.
  FormState.Include(fsCreating);
  try {
    CreateNew(AOwner);
    if (const TComponentDesc* desc = FormDescription()) {
      TReader reader;
      reader.ReadRootComponent(this, *desc);
    }
  } catch (...) {
    FormState.Exclude(fsCreating);
    throw;
  }
  FormState.Exclude(fsCreating);
  // Comes last, so the handler finds all described components read and the creating flag already
  // off.
  if (OnCreate) OnCreate(this);
}

void TCustomForm::Loaded() {
  TScrollingWinControl::Loaded();
  // A negative pending size means the description gave none. If only one is given, the other keeps
  // its current client value.
  if (FPendingClientWidth >= 0 || FPendingClientHeight >= 0) {
    int w = FPendingClientWidth >= 0 ? FPendingClientWidth : ClientWidth();
    int h = FPendingClientHeight >= 0 ? FPendingClientHeight : ClientHeight();
    // Reset before the resize, so the stored sizes are applied once and a later call leaves the
    // form's size alone.
    FPendingClientWidth = FPendingClientHeight = -1;
    SetClientSize(w, h);
  }
  if (!FActiveControlName.empty()) {
    // By now the named control exists. A name that matches nothing, or something that is not a
    // windowed control, is dropped silently. The field is set directly, so no focus moves during
    // loading.
    auto* c = dynamic_cast<TWinControl*>(FindComponent(FActiveControlName));
    FActiveControlName.clear();
    if (c) FActiveControl = c;
  }
  Realign();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The border is part of the window style that CreateParams computes, so a change takes effect
  // only through a new window.
  RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
  if (FBorderIcons == Value) return;
  FBorderIcons = Value;
  RecreateWnd();
}

void TCustomForm::CreateParams(TCreateParams& Params) {
  TScrollingWinControl::CreateParams(Params);
  // The base class prepares a child control. A form is a top-level window instead, owned by the
  // application's window, unless a parent window was given, in which case the child style is put
  // back.
  Params.Style &= ~(win::WS_CHILD | win::WS_TABSTOP);
  Params.Style |= win::WS_CLIPCHILDREN;
  Params.WndParent = FParentWindow ? FParentWindow : Application->Handle();
  if (FParentWindow) Params.Style |= win::WS_CHILD;
  switch (FBorderStyle) {
    case bsNone: Params.Style |= win::WS_POPUP; break;
    case bsSingle:
    case bsToolWindow: Params.Style |= win::WS_CAPTION | win::WS_BORDER; break;
    case bsSizeable:
    case bsSizeToolWin: Params.Style |= win::WS_CAPTION | win::WS_THICKFRAME; break;
    case bsDialog:
      Params.Style |= win::WS_POPUP | win::WS_CAPTION;
      Params.ExStyle |= win::WS_EX_DLGMODALFRAME | win::WS_EX_WINDOWEDGE;
      break;
  }
  if (FBorderStyle != bsNone) {
    if (FBorderIcons.Contains(biSystemMenu)) Params.Style |= win::WS_SYSMENU;
    // Dialogs and both tool window styles get no minimise or maximise box, whatever the icon set
    // says.
    if (FBorderStyle != bsDialog && FBorderStyle != bsToolWindow && FBorderStyle != bsSizeToolWin) {
      if (FBorderIcons.Contains(biMinimize)) Params.Style |= win::WS_MINIMIZEBOX;
      if (FBorderIcons.Contains(biMaximize)) Params.Style |= win::WS_MAXIMIZEBOX;
    }
    // Windows does not combine the help button with a minimise or maximise box. A dialog has
    // neither, so it may show help even when the icon set contains them.
    if (FBorderIcons.Contains(biHelp) &&
        (FBorderStyle == bsDialog || !(FBorderIcons.Contains(biMinimize) || FBorderIcons.Contains(biMaximize))))
      Params.ExStyle |= win::WS_EX_CONTEXTHELP;
  }
  if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) Params.ExStyle |= win::WS_EX_TOOLWINDOW;
  if (FormStyle == fsStayOnTop) Params.ExStyle |= win::WS_EX_TOPMOST;
  Params.WindowClass.style |= win::CS_DBLCLKS;
}

void TCustomForm::CreateWnd() {
  TScrollingWinControl::CreateWnd();
  // The icon belongs to the window and not to the form, so it is sent again each time a handle is
  // created, for example after a border change.
  if (FHandle && !FIcon.Empty()) win::SendMessageA(FHandle, win::WM_SETICON, 1, reinterpret_cast<win::LPARAM>(FIcon.Handle()));
}

void TCustomForm::PaintWindow(win::HDC DC) {
  FCanvas.Lock();
  // The canvas borrows the device context for this one paint. The handle is taken away again
  // before the lock is released, also when Paint throws, so nobody draws on a context that is no
  // longer valid.
  FCanvas.SetHandle(DC);
  try {
    Paint();
  } catch (...) {
    FCanvas.SetHandle(nullptr);
    FCanvas.Unlock();
    throw;
  }
  FCanvas.SetHandle(nullptr);
  FCanvas.Unlock();
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}
void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}
void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TScrollingWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove) {
    // Drops the references to a component that is being removed, so focus changes do not use a
    // dead pointer.
    if (AComponent == FActiveControl) FActiveControl = nullptr;
    if (AComponent == FFocusedControl) FFocusedControl = nullptr;
  }
}

void TCustomForm::PositionForm() {
  TRect area;
  switch (Position) {
    case poScreenCenter:
    case poDesktopCenter: {
      // the monitor of this library's active form (a window of another program is not one), else the primary
      TCustomForm* active = Screen->ActiveForm();
      TMonitor* m = Position == poDesktopCenter                     ? nullptr
                    : active && active != this && active->HandleAllocated() ? Screen->MonitorFromWindow(active->Handle())
                    : Screen->MonitorCount() > 0                    ? Screen->Monitors(0)
                                                                    : nullptr;
      area = m ? m->BoundsRect() : Screen->DesktopRect();
      break;
    }
    case poMainFormCenter:
    case poOwnerFormCenter: {
      TCustomForm* center = Position == poOwnerFormCenter ? dynamic_cast<TCustomForm*>(Owner()) : nullptr;
      // Without a form as owner, the main form is used; with no main form, or when this is the
      // main form, the whole desktop is the area to centre in.
      if (!center) center = Application->MainForm;
      if (!center || center == this) {
        area = Screen->DesktopRect();
      } else {
        area = center->BoundsRect();
      }
      break;
    }
    // The other positions keep the bounds the form already has.
    default: return;
  }
  // Half the spare room goes on each side: a form 320 wide in an area 1920 wide starts 800 from
  // its left edge. A form larger than the area starts outside it, since nothing is clamped.
  SetBounds(area.left + (area.Width() - FWidth) / 2, area.top + (area.Height() - FHeight) / 2, FWidth, FHeight);
}

void TCustomForm::CMShowingChanged(TMessage&) {
  FormState.Include(fsShowing);
  // Clears the showing flag on every way out, including an exception from the calls below.
  Finally clear{[this] { FormState.Exclude(fsShowing); }};
  if (FShowing) {
    try {
      // An exception from the handler is reported and the form is still shown, so its state and
      // the window agree.
      DoShow();
    } catch (...) {
      Application->HandleException(this);
    }
    // After OnShow, so a size set by the handler is counted, and before ShowWindow, so the window
    // does not appear and then jump.
    PositionForm();
    int cmd = WindowState == wsMaximized ? win::SW_SHOWMAXIMIZED
              : WindowState == wsMinimized ? win::SW_SHOWMINNOACTIVE
                                           : win::SW_SHOWNORMAL;
    win::ShowWindow(FHandle, cmd);
    // A minimised form is shown without being activated and does not take the focus.
    if (cmd != win::SW_SHOWMINNOACTIVE) {
      if (win::GetActiveWindow() != FHandle) win::SetActiveWindow(FHandle);
      win::HWND focus = win::GetFocus();
      // Focus that already lies inside the form is left alone, so a control focused by a handler
      // or by the activation keeps it.
      if (!focus || !win::IsChild(FHandle, focus)) SetFocus();
    }
  } else {
    try {
      DoHide();
    } catch (...) {
      Application->HandleException(this);
    }
    win::ShowWindow(FHandle, win::SW_HIDE);
  }
}

void TCustomForm::CMDialogKey(TMessage& Message) {
  // GetKeyState is negative while a key is down, so this branch is for keys pressed without Alt;
  // the tests below read the same way.
  if (win::GetKeyState(win::VK_MENU) >= 0) {
    win::WORD key = win::WORD(Message.WParam);
    if (key == win::VK_TAB) {
      // Only Tab without Ctrl moves the focus here; Ctrl+Tab goes on to the base class.
      if (win::GetKeyState(win::VK_CONTROL) >= 0) {
        SelectNext(FActiveControl, win::GetKeyState(win::VK_SHIFT) >= 0, true);
        Message.Result = 1;
        return;
      }
    } else if (key == win::VK_LEFT || key == win::VK_RIGHT || key == win::VK_UP || key == win::VK_DOWN) {
      if (FActiveControl && FActiveControl->Parent()) {
        // The arrows move within the active control's own parent, while Tab starts from the form.
        FActiveControl->Parent()->SelectNext(FActiveControl, key == win::VK_RIGHT || key == win::VK_DOWN, false);
        Message.Result = 1;
      }
      // An arrow key does not reach the base class, even when there was no active control to move
      // from.
      return;
    }
  }
  TScrollingWinControl::CMDialogKey(Message);
}

void TCustomForm::CMActivate(TMessage&) { Activate(); }
void TCustomForm::CMDeactivate(TMessage&) { Deactivate(); }
// Release posts this message, so the deletion runs from the message loop after the code that asked
// for it has returned. Nothing may touch the form after this statement.
void TCustomForm::CMRelease(TMessage&) { delete this; }

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::WMActivate(TMessage& Message) {
  bool active = win::LOWORD(Message.WParam) != win::WA_INACTIVE;
  // Repeated notices of the same state are dropped, so the activation events fire once for each
  // change.
  if (active == FActive) return;
  FActive = active;
  if (active) {
    Screen->SetActive(this, FActiveControl);
    // While modal, ShowModal sends the activate and deactivate messages itself; sending them here
    // as well would run the handlers twice.
    if (!FormState.Contains(fsModal)) Perform(CM_ACTIVATE);
    if (FShowing) {
      win::HWND focus = win::GetFocus();
      if (!focus || !win::IsChild(FHandle, focus)) SetFocus();
    }
  } else if (!FormState.Contains(fsModal)) {
    Perform(CM_DEACTIVATE);
  }
}

void TCustomForm::WMNCCreate(TMessage& Message) {
  // The default handling goes first, so the menu is adjusted after the system has done its own
  // creation work.
  DefaultHandler(Message);
  if (FBorderStyle == bsNone || !FBorderIcons.Contains(biSystemMenu) || FormStyle == fsMDIChild) return;
  // the system menu offers what the border allows: a dialog only moves and closes
  win::HMENU menu = win::GetSystemMenu(FHandle, win::FALSE);
  if (!menu) return;
  if (FBorderStyle == bsDialog) {
    for (win::WPARAM cmd : {win::SC_TASKLIST, win::SC_MAXIMIZE, win::SC_MINIMIZE, win::SC_SIZE, win::SC_RESTORE})
      win::DeleteMenu(menu, win::UINT(cmd), win::MF_BYCOMMAND);
    return;
  }
  // Other borders keep the entries but grey out those whose icon is absent.
  if (!FBorderIcons.Contains(biMinimize)) win::EnableMenuItem(menu, win::UINT(win::SC_MINIMIZE), win::MF_GRAYED);
  if (!FBorderIcons.Contains(biMaximize)) win::EnableMenuItem(menu, win::UINT(win::SC_MAXIMIZE), win::MF_GRAYED);
}

void TCustomForm::WMSysCommand(TMessage& Message) {
  // Windows uses the low four bits of this parameter itself, so they are masked off before
  // comparing. Closing from the menu thus takes the same path as Close.
  if ((Message.WParam & 0xFFF0) == win::SC_CLOSE) {
    Close();
    return;
  }
  DefaultHandler(Message);
}

void TCustomForm::SetFocus() {
  if (!FVisible || !FEnabled) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  if (!FActiveControl) {
    // With no active control yet, the first one found becomes it and is remembered for later
    // activations.
    if (TWinControl* first = FindNextControl(nullptr, true, true, false)) FActiveControl = first;
  }
  // Falls back to the form's own window when the active control cannot take the focus at this
  // moment.
  win::HWND target = FActiveControl && FActiveControl->CanFocus() ? FActiveControl->Handle() : Handle();
  win::SetFocus(target);
}

bool TCustomForm::SetFocusedControl(TWinControl* Control) {
  if (Control == FFocusedControl) return true;
  TWinControl* old = FFocusedControl;
  // The new state is stored before any message goes out, so an exit or focus handler already sees
  // the control that is gaining the focus.
  FFocusedControl = Control;
  // Focus on the form itself does not erase the active control, which is returned to later.
  if (Control != this) FActiveControl = Control;
  Screen->SetActive(this, Control == this ? nullptr : Control);
  if (old && old != this && old != Control) old->Perform(CM_EXIT);
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<win::LPARAM>(Control));
  // An exit handler may have moved the focus again; the enter message goes out only if this
  // control still has it.
  if (Control && Control != this && FFocusedControl == Control) Control->Perform(CM_ENTER);
  return true;
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (FActiveControl == Control) return;
  // The control must be a child of this form and able to take the focus. During loading the second
  // test is skipped, since the form is not ready to be focused.
  if (Control && (Control == this || GetParentForm(Control) != this ||
                  (!ComponentState().Contains(csLoading) && !Control->CanFocus())))
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  FActiveControl = Control;
  // The window focus moves only on an active form; otherwise the stored control receives it when
  // the form is next activated.
  if (!ComponentState().Contains(csLoading) && FActive && Control) win::SetFocus(Control->Handle());
}

void TCustomForm::FocusControl(TWinControl* Control) {
  // Read before the control is changed, because the decision below depends on the state the call
  // started with.
  bool wasActive = FActive;
  SetActiveControl(Control);
  // SetActiveControl moves no focus on an inactive form or when the control is already the active
  // one, so the focus is then set explicitly.
  if (!wasActive || (Control && !Control->Focused())) {
    if (FVisible && FEnabled)
      SetFocus();
    else if (Control)
      win::SetFocus(Control->Handle());
  }
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
  if (Removing && FFocusedControl && Control->ContainsControl(FFocusedControl)) {
    // The record passes to the removed control's parent, or to nothing when that parent is the
    // form itself.
    FFocusedControl = Control->Parent() == this ? nullptr : Control->Parent();
    // If the window focus lies in the control being removed, it goes to the form's window and is
    // not lost with the control.
    if (Control->HandleAllocated() &&
        (win::GetFocus() == Control->Handle() || win::IsChild(Control->Handle(), win::GetFocus())))
      if (FHandle) win::SetFocus(FHandle);
  }
  // Done also when the control is not being removed. ContainsControl makes this cover an active
  // control nested somewhere inside it.
  if (FActiveControl && Control->ContainsControl(FActiveControl)) FActiveControl = nullptr;
  if (Screen->FActiveControl && Control->ContainsControl(Screen->FActiveControl)) Screen->FActiveControl = nullptr;
}

bool TCustomForm::DoKeyDown(TMessage& Message) { return TScrollingWinControl::DoKeyDown(Message); }
bool TCustomForm::DoKeyUp(TMessage& Message) { return TScrollingWinControl::DoKeyUp(Message); }
bool TCustomForm::DoKeyPress(TMessage& Message) { return TScrollingWinControl::DoKeyPress(Message); }

bool TCustomForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TCustomForm::Close() {
  if (FormState.Contains(fsModal)) {
    // A modal form is not closed here. Setting the result makes ModalLoop call CloseModal, which
    // asks CloseQuery and runs the close event, so asking here too would do it twice.
    ModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  // Hiding is the default; the handler may change it, and caNone leaves the form open.
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caHide) Hide();
  else if (action == caMinimize) WindowState = wsMinimized;
  else if (action == caFree) Release();
}

void TCustomForm::Release() { win::PostMessageA(Handle(), CM_RELEASE, 0, 0); }

void TCustomForm::CloseModal() {
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  // A refusal, from either the query or the handler, clears the result again, and that is what
  // keeps ModalLoop running.
  if (action == caNone) ModalResult = mrNone;
  else if (action == caFree) Release();
}

TModalResult ReadModalResult(TReader& r) {
  if (r.NextValue() == vaInt) return TModalResult(r.ReadInteger());
  static const char* names[] = {"mrNone", "mrOk", "mrCancel", "mrAbort",   "mrRetry",   "mrIgnore",
                                "mrYes",  "mrNo", "mrAll",    "mrNoToAll", "mrYesToAll"};
  std::string v = r.ReadIdent();
  // The index of the name is the result itself, so the table must keep its order: "mrCancel" gives
  // 2. An unknown name reads as mrNone.
  for (int i = 0; i < 11; ++i)
    if (SameText(v, names[i])) return i;
  return mrNone;
}

// ModalLoop installs this as the clock's stuck handler. It flags only the innermost dialog, then
// posts an empty message so that a loop waiting for input wakes up and sees the flag.
void NoteModalLoopStuck() {
  auto& stack = ModalStack();
  if (stack.empty()) return;
  TCustomForm* f = stack.back();
  f->FStuck = true;
  win::PostMessageA(f->HandleAllocated() ? f->FHandle : Application->Handle(), win::WM_NULL, 0, 0);
}

namespace {

// Dialog answers state.
struct Answers {
  // Keys have the form dialog.control. Entries stay in the order they were added, which is the
  // order in which ModalLoop enters them.
  std::vector<std::pair<std::string, std::string>> sets;
  std::vector<std::string> presses;
  std::string folder;
  std::vector<std::string> shown;
  std::map<std::string, int> pictures;  // pictures saved so far, by dialog name (any case)
};
Answers& A() {
  static Answers a;
  return a;
}

bool SplitKey(const std::string& key, std::string& dialog, std::string& control) {
  // Splits at the first dot, so any further dots belong to the control part. Callers pass over a
  // key without a dot.
  size_t dot = key.find('.');
  if (dot == std::string::npos) return false;
  dialog = key.substr(0, dot);
  control = key.substr(dot + 1);
  return true;
}

// A component owned by the root or, at any depth, by a component it owns.
TComponent* FindNamed(TComponent* root, const std::string& name) {
  // Direct components are tried before nested ones, so the name nearest the root wins within each
  // branch.
  if (TComponent* c = root->FindComponent(name)) return c;
  for (int i = 0; i < root->ComponentCount(); ++i)
    if (TComponent* c = FindNamed(root->Components(i), name)) return c;
  return nullptr;
}

// A control on a hidden page is brought forward first, as a user would: the outermost hidden
// ancestor's parent is asked to show it. True when that input was given.
bool RevealForInput(TControl* c) {
  std::vector<TControl*> chain;
  // Stops at the object without a parent, so the form itself is not in the list.
  for (TControl* x = c; x && x->Parent(); x = x->Parent()) chain.push_back(x);
  // Walks from the outside in and handles one hidden level for each call; ModalLoop calls again
  // for a page nested in another.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (!(*it)->Visible()) return (*it)->Parent()->ShowChildForInput(*it);
  return false;
}

}  // namespace

namespace dialog_answers {

void Set(const std::string& key, const std::string& value) { A().sets.emplace_back(key, value); }
void Press(const std::string& key) { A().presses.push_back(key); }
void SetPngFolder(const std::string& dir) { A().folder = dir; }
const std::string& PngFolder() { return A().folder; }
// Besides the answers, this forgets the picture folder, the list of shown dialogs and the picture
// counts.
void Clear() { A() = Answers{}; }
const std::vector<std::string>& Shown() { return A().shown; }
void NoteShown(const std::string& name) { A().shown.push_back(name); }

std::string DialogName(TComponent* form) {
  if (!form->Name().empty()) return form->Name();
  std::string n = form->ClassName();
  // An unnamed form goes by its class name without the first letter, so TForm1 is answered as
  // Form1.
  return n.size() > 1 ? n.substr(1) : n;
}

bool Find(const std::string& dialog, const std::string& control, std::string& value) {
  for (const auto& [key, v] : A().sets) {
    std::string d, c;
    // Each match overwrites the one before, so the answer set last wins. The second pass only
    // tells whether there was a match, and `value` is unchanged if there was none.
    if (SplitKey(key, d, c) && SameText(d, dialog) && SameText(c, control)) value = v;
  }
  for (const auto& [key, v] : A().sets) {
    std::string d, c;
    if (SplitKey(key, d, c) && SameText(d, dialog) && SameText(c, control)) return true;
  }
  return false;
}

}  // namespace dialog_answers

void TCustomForm::ModalLoop() {
  std::string name = dialog_answers::DialogName(this);
  A().shown.push_back(name);
  // The answers for this dialog are copied at the start, so adding or clearing answers while it
  // runs does not affect it. All matching values are kept, but only the last matching press.
  std::vector<std::pair<std::string, std::string>> sets;
  std::string press;
  for (const auto& [key, v] : A().sets) {
    std::string d, c;
    if (SplitKey(key, d, c) && SameText(d, name)) sets.emplace_back(c, v);
  }
  for (const auto& key : A().presses) {
    std::string d, c;
    if (SplitKey(key, d, c) && SameText(d, name)) press = c;
  }
  bool answered = !sets.empty() || !press.empty();
  size_t step = 0;
  // Counts the attempts to bring the current answer's control forward. The limit of eight ends the
  // attempts when a page does not become visible, and the answer is then reported as impossible.
  int reveals = 0;
  // Both flags start as done when there is nothing to press or no folder to save to, so that step
  // is skipped.
  bool pressed = press.empty();
  bool saved = A().folder.empty();

  ModalStack().push_back(this);
  win::clock::SetStuckHandler(NoteModalLoopStuck);
  // Also runs when the loop is left by an exception. With nested dialogs, the stuck handler stays
  // installed until the outermost loop has ended.
  Finally pop{[this] {
    auto& stack = ModalStack();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
    if (stack.empty()) win::clock::SetStuckHandler(nullptr);
  }};
  FStuck = false;
  while (true) {
    win::MSG m;
    // Waiting messages come first: an answer, the picture and the press each go in only when the
    // queue is empty, so the effects of the previous step are finished.
    if (win::PeekMessageA(&m, nullptr, 0, 0, win::PM_REMOVE)) {
      if (m.message == win::WM_QUIT) {
        // The quit message is posted again because the loops outside this one must see it too.
        // Terminate makes the check further down cancel this dialog.
        win::PostQuitMessage(int(m.wParam));
        Application->Terminate();
      } else {
        try {
          // An exception from a handler is reported and the dialog stays open, instead of
          // unwinding through ShowModal.
          Application->ProcessMessage(m);
        } catch (...) {
          Application->HandleException(this);
        }
      }
    } else if (step < sets.size()) {
      // idle: the dialog has painted; the next answer goes in as input
      auto [control, value] = sets[step];
      auto* c = dynamic_cast<TControl*>(FindNamed(this, control));
      // a hidden page is brought forward first (the input runs through the loop, then the
      // answer is tried again)
      if (c && reveals < 8 && RevealForInput(c)) {
        ++reveals;
        continue;
      }
      // Advances only once no reveal was needed, so an answer whose page had to be shown is tried
      // again on the next pass.
      ++step;
      reveals = 0;
      if (!c) {
        std::fprintf(stderr, "dialog %s has no control %s\n", name.c_str(), control.c_str());
      } else if (!c->IsVisibleInTree() || !c->Enabled()) {
        // a person could not fill it either
        std::fprintf(stderr, "dialog %s: control %s cannot take input\n", name.c_str(), control.c_str());
      } else {
        c->AnswerInput(value);
      }
      continue;
    } else if (!saved || !pressed) {
      if (!saved) {
        // The picture comes after the last answer and before the press, so it shows the dialog
        // filled in and still open.
        saved = true;
        ForceDirectories(A().folder);
        // a second dialog of the same name is kept beside the first: NAME.png, NAME-2.png, ...
        const int n = ++A().pictures[UpperCase(name)];
        std::string path = IncludeTrailingPathDelimiter(A().folder) + name + (n > 1 ? "-" + std::to_string(n) : "") + ".png";
        if (!win::SaveWindowPNG(Handle(), path)) std::fprintf(stderr, "cannot save %s\n", path.c_str());
      }
      if (!pressed) {
        pressed = true;
        auto* c = dynamic_cast<TControl*>(FindNamed(this, press));
        if (!c) {
          std::fprintf(stderr, "dialog %s has no button %s\n", name.c_str(), press.c_str());
        } else if (!c->IsVisibleInTree() || !c->Enabled()) {
          std::fprintf(stderr, "dialog %s: button %s cannot be pressed\n", name.c_str(), press.c_str());
        } else {
          TPoint p = c->ScreenCenter();
          // The press is a real click in the middle of the button; the messages it causes are
          // handled by later passes of this loop.
          win::input::Click(p.x, p.y);
        }
      }
      continue;
    } else {
      bool done = true;
      // An idle handler may clear `done` to be called again at once, without waiting for a
      // message.
      if (Application->OnIdle) Application->OnIdle(Application, done);
      // With the stuck flag already set, waiting could sleep before the flag is looked at below.
      if (done && !FStuck) win::WaitMessage();
    }
    if (Application->Terminated()) ModalResult = mrCancel;
    if (ModalResult != mrNone) {
      CloseModal();
      // CloseModal may have turned the result back to mrNone, so it is tested again before
      // leaving.
      if (ModalResult != mrNone) break;
    }
    if (FStuck) {
      FStuck = false;
      if (answered)
        std::fprintf(stderr, "the answers for dialog %s did not close it\n", name.c_str());
      else
        std::fprintf(stderr, "no answer for dialog %s\n", name.c_str());
      std::fflush(stderr);
      // A dialog that nobody answers is cancelled directly, without CloseModal, so neither the
      // close query nor the close event can keep it open.
      ModalResult = mrCancel;
      break;
    }
  }
}

namespace {

std::vector<win::HWND> DisableTaskWindows(win::HWND except) {
  struct Ctx {
    win::HWND except;
    std::vector<win::HWND> list;
  } ctx{except, {}};
  win::EnumWindows(
      [](win::HWND h, win::LPARAM lp) -> win::BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        // Only windows that are visible and enabled now are listed. One disabled earlier by an
        // outer dialog is left out, so closing the inner dialog does not enable it too soon.
        if (h != c->except && win::IsWindowVisible(h) && win::IsWindowEnabled(h)) c->list.push_back(h);
        return win::TRUE;
      },
      reinterpret_cast<win::LPARAM>(&ctx));
  // The windows are disabled after the enumeration is complete, and the returned list is what the
  // caller must enable again.
  for (win::HWND h : ctx.list) win::EnableWindow(h, win::FALSE);
  return ctx.list;
}

}  // namespace

TModalResult TCustomForm::ShowModal() {
  if (FVisible || !FEnabled || FormState.Contains(fsModal) || FormStyle == fsMDIChild)
    throw EInvalidOperation("Cannot make a visible window modal");
  // A mouse capture held elsewhere would keep taking the mouse from the dialog, so it is cancelled
  // and released first.
  if (win::HWND cap = win::GetCapture()) win::SendMessageA(cap, win::WM_CANCELMODE, 0, 0);
  win::ReleaseCapture();
  SetCaptureControl(nullptr);
  FormState.Include(fsModal);
  // Read before the other windows are disabled and the dialog is shown, because this is the window
  // to go back to.
  win::HWND activeWindow = win::GetActiveWindow();
  std::vector<win::HWND> disabled = DisableTaskWindows(Handle());
  // Undoes the modal state on every exit. The windows are enabled before the former one is
  // activated, and each is tested first because it may have been destroyed in the meantime.
  Finally restore{[&] {
    for (win::HWND h : disabled)
      if (win::IsWindow(h)) win::EnableWindow(h, win::TRUE);
    if (activeWindow && win::IsWindow(activeWindow)) win::SetActiveWindow(activeWindow);
    FormState.Exclude(fsModal);
  }};
  // Cleared before Show, so a result set by the show handler is kept for ModalLoop.
  ModalResult = mrNone;
  Show();
  {
    // This inner guard runs before `restore`, so the dialog is hidden while the other windows are
    // still disabled. Errors in hiding are caught because it runs in a destructor.
    Finally hide{[this] {
      if (FHandle) win::SendMessageA(FHandle, CM_DEACTIVATE, 0, 0);
      try {
        Hide();
      } catch (...) {
        Application->HandleException(this);
      }
    }};
    // Sent explicitly because WMActivate leaves the event out for a modal form.
    if (FHandle) win::SendMessageA(FHandle, CM_ACTIVATE, 0, 0);
    ModalLoop();
  }
  return ModalResult;
}

// ---- TScreen ----

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
  FHintFont.SetName("Tahoma");
  FIconFont.SetName("Tahoma");
  FMenuFont.SetName("Tahoma");
}

TScreen::~TScreen() {
  for (TMonitor* m : FMonitors) delete m;
  delete FFonts;
}

void TScreen::AddForm(TCustomForm* f) { FForms.push_back(f); }

void TScreen::RemoveForm(TCustomForm* f) {
  // Does nothing when the form is not listed, so the form destructor may call this twice.
  FForms.erase(std::remove(FForms.begin(), FForms.end(), f), FForms.end());
  if (FActiveForm == f) {
    FActiveForm = nullptr;
    FActiveControl = nullptr;
  }
}

void TScreen::SetActive(TCustomForm* form, TWinControl* control) {
  // Both comparisons are made and both fields stored before an event runs, so the handlers see the
  // new form and control together.
  bool formChanged = form != FActiveForm;
  bool controlChanged = control != FActiveControl;
  FActiveForm = form;
  FActiveControl = control;
  if (formChanged && OnActiveFormChange) OnActiveFormChange(this);
  if (controlChanged && OnActiveControlChange) OnActiveControlChange(this);
}

int TScreen::Width() const { return win::GetSystemMetrics(win::SM_CXSCREEN); }
int TScreen::Height() const { return win::GetSystemMetrics(win::SM_CYSCREEN); }

void TScreen::SetCursor(TCursor Value) {
  FCursor = Value;
  win::SetCursor(Cursors(Value));
}

// Indexes other than the hourglass and the text beam show the arrow.
win::HCURSOR TScreen::Cursors(TCursor Index) const {
  switch (Index) {
    case crHourGlass: return win::LoadCursorA(nullptr, win::IDC_WAIT);
    case crIBeam: return win::LoadCursorA(nullptr, win::IDC_IBEAM);
    default: return win::LoadCursorA(nullptr, win::IDC_ARROW);
  }
}

TStrings* TScreen::Fonts() {
  // The list is fixed and built on first use; the screen owns it and deletes it in its destructor.
  if (!FFonts) {
    FFonts = new TStringList;
    for (const char* n : {"Arial", "MS Sans Serif", "Tahoma", "Trebuchet MS", "Courier New", "CB Test Fixed"})
      FFonts->Add(n);
    FFonts->SetSorted(true);
  }
  return FFonts;
}

TMonitor* TScreen::MonitorFor(win::HMONITOR h) {
  if (!h) return nullptr;
  // There is one object for each monitor handle, kept until the screen is destroyed, so callers
  // can hold the pointer. The number given to a new object is its place in this cache; Monitors
  // replaces it with the system's enumeration index.
  for (TMonitor* m : FMonitors)
    if (m->Handle == h) return m;
  auto* m = new TMonitor;
  m->Handle = h;
  m->MonitorNum = int(FMonitors.size());
  FMonitors.push_back(m);
  return m;
}

int TScreen::MonitorCount() {
  int n = 0;
  win::EnumDisplayMonitors(
      nullptr, nullptr,
      [](win::HMONITOR, win::HDC, win::RECT*, win::LPARAM lp) -> win::BOOL {
        ++*reinterpret_cast<int*>(lp);
        return win::TRUE;
      },
      reinterpret_cast<win::LPARAM>(&n));
  return n;
}

TMonitor* TScreen::Monitors(int Index) {
  struct Ctx {
    int want, at;
    win::HMONITOR found;
  } ctx{Index, 0, nullptr};
  win::EnumDisplayMonitors(
      nullptr, nullptr,
      [](win::HMONITOR h, win::HDC, win::RECT*, win::LPARAM lp) -> win::BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        // Returning FALSE stops the enumeration at the wanted monitor. An index that is negative
        // or too large matches nothing, `found` stays null and EListError follows.
        if (c->at++ == c->want) {
          c->found = h;
          return win::FALSE;
        }
        return win::TRUE;
      },
      reinterpret_cast<win::LPARAM>(&ctx));
  if (!ctx.found) throw EListError(Format("List index out of bounds (%d)", Index));
  TMonitor* m = MonitorFor(ctx.found);
  m->MonitorNum = Index;
  return m;
}

namespace {
// The results 0, 1 and 2 are the Win32 flags for no monitor, the primary one and the nearest one.
win::DWORD MonitorFlag(TMonitorDefaultTo d) { return d == mdNull ? 0 : d == mdPrimary ? 1 : 2; }
}  // namespace

TMonitor* TScreen::MonitorFromPoint(TPoint P, TMonitorDefaultTo Default) {
  return MonitorFor(win::MonitorFromPoint(P, MonitorFlag(Default)));
}
TMonitor* TScreen::MonitorFromRect(const TRect& R, TMonitorDefaultTo Default) {
  return MonitorFor(win::MonitorFromRect(&R, MonitorFlag(Default)));
}
TMonitor* TScreen::MonitorFromWindow(win::HWND Handle, TMonitorDefaultTo Default) {
  // Without a window the primary monitor is the answer, unless the caller asked for null in that
  // case.
  if (!Handle) return Default == mdNull ? nullptr : MonitorFromPoint(Point(0, 0), mdPrimary);
  return MonitorFor(win::MonitorFromWindow(Handle, MonitorFlag(Default)));
}

TRect TScreen::DesktopRect() {
  // The origin of the virtual screen can be negative, when a monitor lies left of or above the
  // primary one.
  int x = win::GetSystemMetrics(win::SM_XVIRTUALSCREEN), y = win::GetSystemMetrics(win::SM_YVIRTUALSCREEN);
  return Bounds(x, y, win::GetSystemMetrics(win::SM_CXVIRTUALSCREEN), win::GetSystemMetrics(win::SM_CYVIRTUALSCREEN));
}

TRect TScreen::WorkAreaRect() {
  TRect r;
  win::SystemParametersInfoA(win::SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

bool TMonitor::Primary() const {
  win::MONITORINFO mi{};
  // The call fails unless the size is filled in first. The structure starts zeroed, so a failure
  // yields an empty rectangle, here and in the two methods below.
  mi.cbSize = sizeof(mi);
  return win::GetMonitorInfoA(Handle, &mi) && (mi.dwFlags & win::MONITORINFOF_PRIMARY);
}
TRect TMonitor::BoundsRect() const {
  win::MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  win::GetMonitorInfoA(Handle, &mi);
  return mi.rcMonitor;
}
TRect TMonitor::WorkareaRect() const {
  win::MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  win::GetMonitorInfoA(Handle, &mi);
  return mi.rcWork;
}

// ---- TApplication ----

namespace {

// A key the focused library control or its form takes as a dialog key (Tab, Enter, Escape, the
// arrows) is done with: it is neither translated into a character nor dispatched again.
bool IsKeyMsg(win::MSG& Msg) {
  // The pump filter is installed from the application's constructor, before this global has been
  // assigned.
  if (!Application) return false;
  if (Msg.message != win::WM_KEYDOWN && Msg.message != win::WM_SYSKEYDOWN) return false;
  TWinControl* c = nullptr;
  // The message may be for a window inside a control, so the search climbs the parents to the
  // first one that belongs to a library control.
  for (win::HWND h = Msg.hwnd; h && !c; h = win::GetParent(h)) c = FindControl(h);
  if (!c) return false;
  return c->Perform(CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

}  // namespace

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  // loops that pump input for a test take dialog keys as the application's loop does
  win::input::SetPumpFilter(IsKeyMsg);
}

TApplication::~TApplication() {
  if (FHandle && win::IsWindow(FHandle)) win::DestroyWindow(FHandle);
}

win::LRESULT TApplication::AppWndProc(win::HWND h, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  // Messages sent while the window is being created arrive before FHandle and the property are
  // set, and get the default handling. The property also tells this window from another that has
  // taken over the same handle number.
  if (!Application || Application->FHandle != h || win::GetPropA(h, "VclApplication") != Application)
    return win::DefWindowProcA(h, msg, wp, lp);
  TMessage m{msg, wp, lp, 0};
  // An exception must not travel through the system code that called this procedure, so it is
  // reported here.
  try {
    Application->WndProc(m);
  } catch (...) {
    Application->HandleException(Application);
  }
  return m.Result;
}

void TApplication::WndProc(TMessage& Message) {
  // a snapshot, so that a hook may unhook itself or others; a removed hook is not run
  auto hooks = FHooks;
  // The newest hook is asked first. One that returns true ends the processing, and the default
  // window procedure is not called.
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
    int id = it->first;
    if (std::none_of(FHooks.begin(), FHooks.end(), [id](const auto& h) { return h.first == id; })) continue;
    if ((*it->second)(Message)) return;
  }
  Message.Result = win::DefWindowProcA(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

win::HWND TApplication::Handle() {
  // after a window manager reset the number may name another window
  if (FHandle && win::IsWindow(FHandle) && win::GetPropA(FHandle, "VclApplication") == this) return FHandle;
  win::WNDCLASSA wc{};
  // The class is registered once for the process; when the window has to be created again, the
  // registration is found and kept.
  if (!win::GetClassInfoA(nullptr, "TApplication", &wc)) {
    wc.lpfnWndProc = AppWndProc;
    wc.lpszClassName = "TApplication";
    win::RegisterClassA(&wc);
  }
  FHandle = win::CreateWindowExA(0, "TApplication", Title.c_str(),
                                 win::WS_POPUP | win::WS_CAPTION | win::WS_CLIPSIBLINGS | win::WS_SYSMENU |
                                     win::WS_MINIMIZEBOX,
                                 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  // Marks the window as this object's; both the test above and AppWndProc depend on the property.
  if (FHandle) win::SetPropA(FHandle, "VclApplication", this);
  return FHandle;
}


bool TApplication::HelpContext(int Context) {
  bool callHelp = true;
  bool result = false;
  if (OnHelp) result = OnHelp(win::WORD(win::HELP_CONTEXT), win::LPARAM(Context), callHelp);
  // The help event can clear `callHelp` to keep the help file closed. If the file is opened, its
  // result replaces the event's.
  if (callHelp && !HelpFile.empty())
    result = win::WinHelpA(Handle(), HelpFile.c_str(), win::HELP_CONTEXT, win::ULONG_PTR(Context)) != 0;
  return result;
}

bool TApplication::ProcessMessage(win::MSG& Msg) {
  bool handled = false;
  // The message event goes first and can consume a message. Dialog keys come next, and only what
  // neither took is translated and dispatched.
  if (OnMessage) OnMessage(Msg, handled);
  if (!handled && IsKeyMsg(Msg)) handled = true;
  if (!handled) {
    win::TranslateMessage(&Msg);
    win::DispatchMessageA(&Msg);
  }
  return true;
}

void TApplication::ProcessMessages() {
  win::MSG m;
  while (win::PeekMessageA(&m, nullptr, 0, 0, win::PM_REMOVE)) {
    if (m.message == win::WM_QUIT) {
      // Stops at the quit message and leaves what follows in the queue.
      FTerminated = true;
      break;
    }
    ProcessMessage(m);
  }
}

void TApplication::Idle() {
  bool done = true;
  if (OnIdle) OnIdle(this, done);
  // Sleeps until the next message, unless the handler cleared `done` to ask for another turn.
  if (done) win::WaitMessage();
}

void TApplication::HandleMessage() {
  win::MSG m;
  if (win::PeekMessageA(&m, nullptr, 0, 0, win::PM_REMOVE)) {
    if (m.message == win::WM_QUIT)
      FTerminated = true;
    else
      ProcessMessage(m);
  } else {
    Idle();
  }
}

void TApplication::HandleException(TObject* Sender) {
  // Works only when called from within a catch block; elsewhere there is no current exception and
  // the call does nothing.
  std::exception_ptr ep = std::current_exception();
  if (!ep) return;
  auto report = [&](const std::exception& e) {
    // A failure in the handler or the error dialog is printed and swallowed, because callers such
    // as the form destructor and AppWndProc cannot let one pass.
    try {
      if (OnException)
        OnException(Sender, e);
      else
        ShowException(e);
    } catch (const std::exception& inner) {
      std::fprintf(stderr, "exception in the exception handler: %s\n", inner.what());
    } catch (...) {
      std::fprintf(stderr, "exception in the exception handler\n");
    }
  };
  try {
    // Thrown again to sort it by type: EAbort ends silently, standard exceptions are reported as
    // they are, and anything else under a general text.
    std::rethrow_exception(ep);
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    report(e);
  } catch (...) {
    Exception e("Unknown exception");
    report(e);
  }
}

void TApplication::ShowException(const std::exception& E) {
  std::string msg = E.what();
  // Ends the message as a sentence: "File not found" becomes "File not found."
  if (!msg.empty() && msg.back() != '.') msg += '.';
  // Written out and flushed before the dialog opens, so the text is on record even while the
  // dialog waits.
  std::fprintf(stderr, "%s\n", msg.c_str());
  std::fflush(stderr);
  MessageDlgWithCaption(Title, msg, mtError, {mbOK}, 0);
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  TMsgDlgButtons buttons;
  // The low four bits choose the buttons and the next four the icon. Flags of 0x24 ask a question
  // with Yes and No; an unknown button value gives OK alone.
  switch (Flags & 0xF) {
    case 1: buttons = {mbOK, mbCancel}; break;
    case 2: buttons = {mbAbort, mbRetry, mbIgnore}; break;
    case 3: buttons = {mbYes, mbNo, mbCancel}; break;
    case 4: buttons = {mbYes, mbNo}; break;
    case 5: buttons = {mbRetry, mbCancel}; break;
    default: buttons = {mbOK}; break;
  }
  TMsgDlgType type = mtCustom;
  switch (Flags & 0xF0) {
    case win::MB_ICONHAND: type = mtError; break;
    case win::MB_ICONQUESTION: type = mtConfirmation; break;
    case win::MB_ICONEXCLAMATION: type = mtWarning; break;
    case win::MB_ICONASTERISK: type = mtInformation; break;
    default: break;
  }
  return MessageDlgWithCaption(Caption.empty() ? Title : Caption, Text, type, buttons, 0);
}

int TApplication::HookMainWindow(TWindowHook Hook) {
  // Numbers only go up, so an old one does not remove a later hook. The shared pointer lets the
  // snapshot in WndProc keep a hook alive while it removes itself.
  FHooks.emplace_back(++FLastHook, std::make_shared<TWindowHook>(std::move(Hook)));
  return FLastHook;
}
void TApplication::UnhookMainWindow() {
  // Without a number, the hook added last is removed.
  if (!FHooks.empty()) FHooks.pop_back();
}
void TApplication::UnhookMainWindow(int Hook) {
  std::erase_if(FHooks, [Hook](const auto& h) { return h.first == Hook; });
}

bool TApplication::ActivateHint(TControl* Control, TPoint CursorPos) {
  if (!Control) return false;
  THintInfo info;
  info.HintControl = Control;
  info.CursorPos = CursorPos;
  info.HintPos = Point(CursorPos.x, CursorPos.y + 20);
  info.HintColor = HintColor;
  info.CursorRect = Control->ClientRect();
  info.HideTimeout = HintHidePause;
  std::string hint = Control->Hint();
  size_t bar = hint.find('|');
  // The text before the bar is the short hint: "Save|Saves the file" shows Save.
  if (bar != std::string::npos) hint.resize(bar);
  info.HintStr = hint;
  bool canShow = ShowHint && Control->ShowHint();
  // The control may change the hint data or refuse the hint with a nonzero result. The text is
  // read back afterwards, and OnShowHint then has the last word on both.
  if (canShow && Control->Perform(CM_HINTSHOW, 0, reinterpret_cast<win::LPARAM>(&info)) != 0) canShow = false;
  hint = info.HintStr;
  if (OnShowHint) OnShowHint(hint, canShow, info);
  if (canShow && !hint.empty()) {
    FLastHint = hint;
    // The window is made on first use and kept for later hints; a program can supply its own kind
    // through HintWindowClass.
    if (!FHintWindow) FHintWindow = HintWindowClass ? HintWindowClass(this) : new THintWindow(this);
    TRect r = FHintWindow->CalcHintRect(info.HintMaxWidth, hint);
    // The size is computed at the origin, then moved to the place the handlers agreed on.
    win::OffsetRect(&r, info.HintPos.x, info.HintPos.y);
    FHintWindow->ActivateHint(r, hint);
    if (OnHint) OnHint(this);
    return true;
  }
  // A refused or empty hint also takes down the one still on show.
  CancelHint();
  return false;
}

void TApplication::FreeHintWindow() {
  FLastHint.clear();
  // The member is cleared before the deletion, so code running during it does not find a
  // half-destroyed window.
  delete std::exchange(FHintWindow, nullptr);
}

void TApplication::CancelHint() {
  FLastHint.clear();
  if (FHintWindow) FHintWindow->ReleaseHint();
}

// ---- THintWindow ----

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  FVisible = false;
  FColor = clInfoBk;
  FParentColor = false;
  FParentFont = false;
  FFont.SetName("Tahoma");
  FFont.SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Assigned, not combined: the child style set up by the base class would not fit a window that
  // floats on its own.
  Params.Style = win::WS_POPUP | win::WS_BORDER;
  Params.ExStyle |= win::WS_EX_TOOLWINDOW | win::WS_EX_TOPMOST;
  Params.WndParent = Application->Handle();
  Params.WindowClass.style |= win::CS_SAVEBITS | win::CS_DROPSHADOW;
}

TRect THintWindow::CalcHintRect(int MaxWidth, const std::string& AHint) {
  // Measuring uses a memory device context, so the hint needs no window of its own yet.
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, FFont.Handle());
  // With no maximum width the text is not wrapped, and the calculation widens the rectangle as far
  // as the text needs.
  TRect r = Rect(0, 0, MaxWidth > 0 ? MaxWidth : 0, 0);
  win::DrawTextA(dc, AHint.c_str(), int(AHint.size()), &r,
                 win::DT_CALCRECT | win::DT_NOPREFIX | (MaxWidth > 0 ? win::DT_WORDBREAK : 0));
  // A font must not stay selected in a context that is being deleted.
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  // Leaves room for the inset that Paint applies, 2 on each side and 1 at top and bottom, with 2
  // more in each direction for the border.
  r.right += 6;
  r.bottom += 4;
  return r;
}

void THintWindow::ActivateHint(TRect R, const std::string& AHint) {
  FText = AHint;
  SetBounds(R.left, R.top, R.Width(), R.Height());
  // Shown without activation, so the focus stays in the control the hint is about.
  win::SetWindowPos(Handle(), win::HWND_TOPMOST, R.left, R.top, R.Width(), R.Height(),
                    win::SWP_NOACTIVATE | win::SWP_SHOWWINDOW);
  FVisible = true;
  Invalidate();
}

void THintWindow::ReleaseHint() {
  // Tests for a handle first, since asking for one could create a window only to hide it.
  if (HandleAllocated()) win::ShowWindow(FHandle, win::SW_HIDE);
  FVisible = false;
}

void THintWindow::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  c.Brush()->SetColor(FColor);
  c.FillRect(r);
  c.SetFont(&FFont);
  win::HDC dc = c.Handle();
  win::SetBkMode(dc, win::TRANSPARENT);
  win::InflateRect(&r, -2, -1);
  win::DrawTextA(dc, FText.c_str(), int(FText.size()), &r, win::DT_NOPREFIX | win::DT_WORDBREAK);
}

void TApplication::BringToFront() {
  if (MainForm && MainForm->HandleAllocated()) win::SetActiveWindow(MainForm->Handle());
}

}  // namespace vcl
