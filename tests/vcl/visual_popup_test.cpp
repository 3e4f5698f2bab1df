// What a drop-down list rests on: a control whose window floats on the desktop while it stays a
// child of its owner, replaced window procedures, application hooks that come and go while they
// run, and the mouse wheel.
#include <gtest/gtest.h>

#include <memory>

#include <win/input.h>
#include <win/kernel32.h>

#include "vcl/forms.h"
#include "vcl/stdctrls.h"

using namespace vcl;

namespace {

// A control whose window is first made as a child of the form and then moved to the desktop.
// Keeping the child style is what lets it float above other windows and take clicks without
// becoming the active window.
class TFloatingBox : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  int downs = 0;
  int paints = 0;
  TPoint lastDown{-1, -1};

 protected:
  void CreateParams(TCreateParams& Params) override {
    TCustomControl::CreateParams(Params);
    // Both style words are replaced outright after the base class has filled in the rest, so none
    // of its own style bits survive.
    Params.Style = win::WS_CHILD | win::WS_CLIPCHILDREN | win::WS_BORDER;
    Params.ExStyle = win::WS_EX_TOOLWINDOW;
  }
  void CreateHandle() override {
    TCustomControl::CreateHandle();
    // The move comes after the base call, which sets FHandle. Since it is part of creating the
    // handle, a window created again later floats as well.
    win::SetParent(FHandle, nullptr);
  }
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    ++downs;
    lastDown = Point(x, y);
    // Calling the base keeps its own mouse handling working; this class merely notes the point
    // first.
    TCustomControl::MouseDown(b, s, x, y);
  }
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(ClientRect());
  }
};

TEST(VisualPopup, ChildWindowOnTheDesktopFloatsWithoutTakingActivation) {
  std::unique_ptr<TForm> f(CreateFormNew<TForm>(nullptr));
  f->SetBounds(100, 100, 200, 120);
  auto* edit = new TEdit(f.get());
  edit->SetParent(f.get());
  edit->SetBounds(10, 10, 100, 21);
  f->Show();
  edit->SetFocus();
  auto* box = new TFloatingBox(f.get());
  // Hidden before it gets a parent, so the box does not appear inside the form before it has been
  // placed.
  box->SetVisible(false);
  box->SetParent(f.get());
  // A hidden control may not have a window yet, and the calls below need the handle.
  box->HandleNeeded();
  EXPECT_EQ(win::GetParent(box->Handle()), nullptr);
  // below the form's bottom edge: outside the dialog
  win::SetWindowPos(box->Handle(), win::HWND_TOPMOST, 150, 200, 80, 60, win::SWP_SHOWWINDOW | win::SWP_NOACTIVATE);
  // The window is already on screen; this brings the control's own property into line with it.
  box->SetVisible(true);
  win::input::Pump();
  EXPECT_TRUE(win::IsWindowVisible(box->Handle()));
  // The form ends at y = 220 and the box reaches from 200 to 260, so a point at y = 230 belongs to
  // the box alone.
  EXPECT_EQ(win::WindowFromPoint(win::POINT{170, 230}), box->Handle());
  // The one-pixel border moves the client area from 150 to 151, so the click at 170 arrives as x =
  // 19.
  EXPECT_EQ(box->ClientToScreen(Point(0, 0)).x, 151);
  win::input::Click(170, 230);
  win::input::Pump();
  EXPECT_EQ(box->downs, 1);
  EXPECT_EQ(box->lastDown.x, 170 - 151);
  EXPECT_EQ(win::GetActiveWindow(), f->Handle());
  EXPECT_GT(box->paints, 0);
  // the screen shows the box over the desktop, outside the form's own picture
  auto screen = win::CaptureScreen(win::RECT{0, 0, 400, 300});
  ASSERT_EQ(screen->width, 400);
  auto at = [&](int x, int y) { return screen->pixels[size_t(y) * 400 + size_t(x)] & 0xFFFFFF; };
  EXPECT_EQ(at(170, 230), 0xFF0000u);
  EXPECT_EQ(at(150, 200), 0x000000u);  // the border
  EXPECT_EQ(at(5, 5), 0x3A6EA5u);      // the desktop
  EXPECT_EQ(at(120, 190), 0xD4D0C8u);  // the form's face
  f->Hide();
}

// Records which key and wheel methods run, in order. The wheel methods return true, which marks
// the turn as handled, so it does not travel on to the form.
class TWheelBox : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::vector<std::string> log;
  std::vector<std::string> keys;

 protected:
  void KeyDown(win::WORD& Key, TShiftState Shift) override {
    keys.push_back("down " + std::to_string(Key));
    if (Key == win::VK_ESCAPE) Key = 0;  // cleared: OnKeyDown and the default handling never see it
    else TCustomControl::KeyDown(Key, Shift);
  }
  void KeyPress(char& Key) override {
    keys.push_back(std::string("press ") + Key);
    TCustomControl::KeyPress(Key);
  }
  bool DoMouseWheelDown(TShiftState, TPoint) override {
    log.push_back("down");
    return true;
  }
  bool DoMouseWheelUp(TShiftState, TPoint) override {
    log.push_back("up");
    return true;
  }
};

// The form is declared first because members are built in that order and both controls need it as
// their owner. It also frees them, so box and plain are not deleted here.
struct WheelForm {
  std::unique_ptr<TForm> form{CreateFormNew<TForm>(nullptr)};
  TWheelBox* box = new TWheelBox(form.get());
  TCustomControl* plain = new TCustomControl(form.get());
  WheelForm() {
    form->SetBounds(100, 100, 200, 120);
    box->SetParent(form.get());
    box->SetBounds(10, 10, 100, 50);
    plain->SetParent(form.get());
    plain->SetBounds(120, 10, 50, 50);
    plain->SetTabStop(true);
    box->SetTabStop(true);
    form->Show();
    // Focus can be given only once the form is visible. Wheel and key input then goes to the box
    // unless a test moves the focus.
    box->SetFocus();
  }
  ~WheelForm() { form->Hide(); }
};

TEST(VisualPopup, WheelTurnsBelowOneNotchAddUp) {
  WheelForm w;
  // A notch is 120. 60 + 60 gives one up, -120 one down, three times -40 another down, and 240 two
  // ups in a single message.
  for (int delta : {60, 60, -120, -40, -40, -40, 240}) win::input::Wheel(delta);
  win::input::Pump();
  EXPECT_EQ(w.box->log, (std::vector<std::string>{"up", "down", "down", "up", "up"}));
}

TEST(VisualPopup, WheelNobodyHandlesGoesToTheParentWindow) {
  WheelForm w;
  w.plain->SetFocus();
  int atForm = 0, atBox = 0;
  w.plain->OnMouseWheel = [&](TObject*, TShiftState, int delta, TPoint, bool& handled) {
    ++atBox;
    // Turning up is handled here and stops. Turning down is refused, so the plain control sees
    // both turns while the form sees just the second.
    handled = delta > 0;
  };
  w.form->OnMouseWheel = [&](TObject*, TShiftState, int, TPoint, bool& handled) {
    ++atForm;
    handled = true;
  };
  win::input::Wheel(120);
  win::input::Wheel(-120);
  win::input::Pump();
  EXPECT_EQ(atBox, 2);
  EXPECT_EQ(atForm, 1);
}

TEST(VisualPopup, KeyMethodsRunBeforeTheEventsAndMayClearTheKey) {
  WheelForm w;
  std::vector<std::string> events;
  w.box->OnKeyDown = [&](TObject*, win::WORD& key, TShiftState) { events.push_back(std::to_string(key)); };
  win::input::Key(win::VK_ESCAPE);
  win::input::Type("a");
  win::input::Pump();
  // Clearing the key in KeyDown keeps it from OnKeyDown, but the Escape character still reaches
  // KeyPress. Key codes name the key and not the letter, so a lower-case a is key 65.
  EXPECT_EQ(w.box->keys, (std::vector<std::string>{"down 27", "press \x1B", "down 65", "press a"}));
  EXPECT_EQ(events, (std::vector<std::string>{"65"}));
}

// Key messages end in the replacement and the rest are passed to the previous procedure, so the
// control keeps working apart from the keyboard.
TEST(VisualPopup, ReplacedWindowProcedureSeesMessagesUntilRestored) {
  WheelForm w;
  win::HWND h = w.box->Handle();
  std::vector<win::UINT> seen;
  // Captured by reference, because its value is known only when SetWindowLongPtrA returns, after
  // the replacement has been made.
  win::WNDPROC previous = nullptr;
  win::WNDPROC mine = MakeObjectInstance([&](TMessage& m) {
    if (m.Msg >= win::WM_KEYFIRST && m.Msg <= win::WM_KEYLAST) {
      seen.push_back(m.Msg);
      return;
    }
    m.Result = win::CallWindowProcA(previous, h, m.Msg, m.WParam, m.LParam);
  });
  previous = reinterpret_cast<win::WNDPROC>(
      win::SetWindowLongPtrA(h, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(mine)));
  win::input::Key('Q');
  win::input::Pump();
  EXPECT_EQ(seen, (std::vector<win::UINT>{win::WM_KEYDOWN, win::WM_CHAR, win::WM_KEYUP}));
  EXPECT_TRUE(w.box->keys.empty());
  char text[16] = {};
  win::SetWindowTextA(h, "still mine");
  win::GetWindowTextA(h, text, sizeof(text));
  EXPECT_STREQ(text, "still mine");  // other messages reach the control as before
  // The old procedure goes back before the instance is freed; the other way round the window would
  // still call a freed entry.
  win::SetWindowLongPtrA(h, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(previous));
  FreeObjectInstance(mine);
  win::input::Key('Q');
  win::input::Pump();
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(w.box->keys, (std::vector<std::string>{"down 81", "press q"}));
}

TEST(VisualPopup, ObjectInstancesAreReusedAndBounded) {
  std::vector<win::WNDPROC> made;
  // The loop has no end of its own: it stops when no instance is left and the exception is thrown.
  // The failed call adds nothing to the vector, so it holds just the instances that were made.
  EXPECT_THROW(
      for (;;) made.push_back(MakeObjectInstance([](TMessage&) {})), EOutOfResources);
  EXPECT_GE(made.size(), 64u);
  FreeObjectInstance(made[3]);
  // The freed place is handed out again at the same address. It is still listed as made[3], so the
  // loop below frees it once with the others.
  EXPECT_EQ(MakeObjectInstance([](TMessage&) {}), made[3]);
  for (auto p : made) FreeObjectInstance(p);
}

// The hook added last runs first. It removes both hooks on its first activation message, so the
// other one, still waiting for its turn in that round, must be skipped and its count stays 0.
TEST(VisualPopup, ApplicationHookMayRemoveItselfWhileItRuns) {
  int first = 0, second = 0;
  int secondHook = Application->HookMainWindow([&](TMessage& m) {
    if (m.Msg == win::WM_ACTIVATEAPP) ++second;
    return false;
  });
  // Declared before the hook is added, since the lambda needs its own number, which is known only
  // afterwards.
  int firstHook = 0;
  firstHook = Application->HookMainWindow([&](TMessage& m) {
    if (m.Msg == win::WM_ACTIVATEAPP) {
      ++first;
      // The lambda goes on to read its captures after removing itself, so the running hook must be
      // kept alive until it returns.
      Application->UnhookMainWindow(firstHook);
      Application->UnhookMainWindow(secondHook);  // not run any more, even in this round
    }
    return false;
  });
  std::unique_ptr<TForm> f(CreateFormNew<TForm>(nullptr));
  f->Show();
  win::input::SwitchToOtherApplication();
  win::input::Pump();
  f->Show();
  win::SetActiveWindow(f->Handle());
  // A second switch away shows that the removal lasts: with both hooks gone the counts do not
  // change.
  win::input::SwitchToOtherApplication();
  win::input::Pump();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  f->Hide();
}

}  // namespace
