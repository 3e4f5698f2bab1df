// Timers on the manual clock, mouse hooks ahead of the window, hints and application hooks.
#include <gtest/gtest.h>

#include <memory>

#include <win/input.h>
#include <win/kernel32.h>

#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

using namespace vcl;

namespace {

// Keeps the clock manual for one test and puts the mode back.
struct ManualClock {
  // The initialiser runs before the constructor body, so it records the mode as it was before the
  // switch to manual.
  bool was = win::clock::IsManual();
  ManualClock() { win::clock::SetManual(true); }
  ~ManualClock() { win::clock::SetManual(was); }
};

// Both controls are owned by the form and are freed with it, so callers keep plain pointers no
// longer than the form. The names matter: tests look the controls up with FindComponent and
// address the button as SmallForm.Ok.
std::unique_ptr<TForm> SmallForm() {
  std::unique_ptr<TForm> f(CreateFormNew<TForm>(nullptr));
  f->SetName("SmallForm");
  f->SetBounds(50, 50, 200, 120);
  auto* edit = new TEdit(f.get());
  edit->SetName("Edit");
  edit->SetParent(f.get());
  edit->SetBounds(10, 10, 100, 21);
  auto* ok = new TButton(f.get());
  ok->SetName("Ok");
  ok->SetParent(f.get());
  ok->SetBounds(10, 50, 75, 25);
  // A click on this button gives the form its modal result, which ends ShowModal with mrOk.
  ok->ModalResult = mrOk;
  return f;
}

TEST(VisualTimer, FiresOnManualClockAtTheAskedTimes) {
  ManualClock manual;
  TTimer timer(nullptr);
  timer.SetInterval(100);
  // The tick count need not start at zero, so times are measured from here.
  win::DWORD start = win::GetTickCount();
  std::vector<win::DWORD> at;
  timer.SetOnTimer([&](TObject*) { at.push_back(win::GetTickCount() - start); });
  // 350 ms hold three full intervals. The 50 ms left over do not count towards the next tick once
  // the timer is disabled.
  win::input::PumpFor(350);
  EXPECT_EQ(at, (std::vector<win::DWORD>{100, 200, 300}));
  timer.SetEnabled(false);
  win::input::PumpFor(300);
  EXPECT_EQ(at.size(), 3u);
  timer.SetInterval(50);
  // The clock now stands at 350 + 300 = 650 and the new interval starts here, giving ticks at 700
  // and 750. Pumping ends at 770, before the one due at 800.
  timer.SetEnabled(true);
  win::input::PumpFor(120);
  EXPECT_EQ(at, (std::vector<win::DWORD>{100, 200, 300, 700, 750}));
}

// Nothing is clicked or typed, so the timer is the sole way out of ShowModal. The modal loop has
// to move the manual clock on to the due time itself, or it would wait for ever.
TEST(VisualTimer, EndsModalLoopAtItsTimeWithoutInput) {
  ManualClock manual;
  auto f = SmallForm();
  // The timer is a local object owned by the form. Being declared after f it is destroyed first,
  // so the form does not try to free it.
  TTimer timer(f.get());
  timer.SetInterval(2000);
  win::DWORD start = win::GetTickCount();
  win::DWORD closedAt = 0;
  timer.SetOnTimer([&](TObject*) {
    closedAt = win::GetTickCount() - start;
    // Setting the result inside the handler is enough to end the loop, which looks at it after the
    // message is handled.
    f->ModalResult = mrAbort;
  });
  EXPECT_EQ(f->ShowModal(), mrAbort);
  EXPECT_EQ(closedAt, 2000u);
}

TEST(VisualTimer, ExceptionInTimerGoesToApplication) {
  ManualClock manual;
  TTimer timer(nullptr);
  timer.SetInterval(10);
  std::string seen;
  // The exception must be caught around the timer handler and passed on here with the timer as
  // sender; otherwise it would leave PumpFor. The handler refers to locals and is therefore
  // removed once pumping is done.
  Application->OnException = [&](TObject* sender, const std::exception& e) {
    seen = e.what();
    EXPECT_EQ(sender, &timer);
  };
  timer.SetOnTimer([&](TObject*) {
    // The timer is stopped before the throw, since 20 ms of pumping would otherwise fire the 10 ms
    // timer a second time.
    timer.SetEnabled(false);
    throw EConvertError("'x' is not a valid integer value");
  });
  win::input::PumpFor(20);
  Application->OnException = nullptr;
  EXPECT_EQ(seen, "'x' is not a valid integer value");
}

// A hook procedure is a plain function pointer and cannot capture, so the test hands it the log
// and the mode through these globals.
std::vector<std::string>* gLog = nullptr;
bool gSwallow = false;

// A negative code must be passed straight on, as the hook rules demand. For a button press a
// nonzero return keeps the message from the window; other messages go on to the next hook.
win::LRESULT MouseHook(int code, win::WPARAM w, win::LPARAM l) {
  if (code >= 0 && w == win::WM_LBUTTONDOWN) {
    gLog->push_back("hook");
    if (gSwallow) return 1;
  }
  return win::CallNextHookEx(nullptr, code, w, l);
}

// The same click runs twice. With the hook passing it on, the log reads hook, edit; with the hook
// swallowing it, the edit's entry is missing.
TEST(VisualInput, MouseHookSeesClickBeforeTheControl) {
  for (bool swallow : {false, true}) {
    std::vector<std::string> log;
    gLog = &log;
    gSwallow = swallow;
    auto f = SmallForm();
    auto* edit = static_cast<TEdit*>(f->FindComponent("Edit"));
    edit->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("edit"); };
    f->Show();
    win::HHOOK h = win::SetWindowsHookExA(win::WH_MOUSE, MouseHook, nullptr, win::GetCurrentThreadId());
    TPoint c = edit->ScreenCenter();
    win::input::Click(c.x, c.y);
    win::input::Pump();
    // The hook writes through gLog, so it is removed before the log of this round goes out of
    // scope.
    win::UnhookWindowsHookEx(h);
    f->Hide();
    std::vector<std::string> want = swallow ? std::vector<std::string>{"hook"}
                                            : std::vector<std::string>{"hook", "edit"};
    EXPECT_EQ(log, want);
  }
  gLog = nullptr;
}

// The text has 11 characters and the limit is 12. The first typed character replaces the four
// selected ones, giving 8, and four more fit: drawing_v2.d. The last two are dropped, Home and
// Delete then take the leading d, and Backspace at position 0 does nothing.
TEST(VisualInput, EditKeysSelectAndReplace) {
  auto f = SmallForm();
  auto* edit = static_cast<TEdit*>(f->FindComponent("Edit"));
  edit->SetText("drawing.dxf");
  edit->MaxLength = 12;
  f->Show();
  edit->SetFocus();
  edit->SetSelStart(int(edit->Text().size()));
  // Shift+Left four times selects ".dxf"; typing replaces it, up to MaxLength
  win::input::KeyDown(win::VK_SHIFT);
  for (int i = 0; i < 4; ++i) win::input::Key(win::VK_LEFT);
  // Shift is released before typing, or the text would change case and Home would extend a
  // selection.
  win::input::KeyUp(win::VK_SHIFT);
  win::input::Type("_v2.dwg");
  win::input::Key(win::VK_HOME);
  win::input::Key(win::VK_DELETE);
  win::input::Key(win::VK_BACK);  // nothing before the caret
  win::input::Pump();
  EXPECT_EQ(edit->Text(), "rawing_v2.d");
  EXPECT_EQ(edit->SelStart(), 0);
  f->Hide();
}

// The part of the hint before the bar is the short text offered to the handler. The handler may
// rewrite it or refuse it through canShow, and ActivateHint reports whether a hint was shown.
TEST(VisualInput, HintGoesThroughOnShowHint) {
  auto f = SmallForm();
  auto* ok = static_cast<TButton*>(f->FindComponent("Ok"));
  ok->SetHint("Start the import|Long text for the status bar");
  ok->SetShowHint(true);
  std::string asked;
  Application->OnShowHint = [&](std::string& hint, bool& canShow, THintInfo& info) {
    asked = hint;
    EXPECT_EQ(info.HintControl, ok);
    hint = "Changed";
    canShow = true;
  };
  EXPECT_TRUE(Application->ActivateHint(ok, Point(0, 0)));
  EXPECT_EQ(asked, "Start the import");
  EXPECT_EQ(Application->LastHint(), "Changed");
  // This handler refuses, so ActivateHint returns false and no text is left behind as the last
  // hint.
  Application->OnShowHint = [](std::string&, bool& canShow, THintInfo&) { canShow = false; };
  Application->CancelHint();
  EXPECT_FALSE(Application->ActivateHint(ok, Point(0, 0)));
  EXPECT_EQ(Application->LastHint(), "");
  // Application outlives the test, so its handler is cleared for whatever runs next.
  Application->OnShowHint = nullptr;
}

TEST(VisualInput, MouseOverControlShowsItsHintWindow) {
  auto f = SmallForm();
  auto* ok = static_cast<TButton*>(f->FindComponent("Ok"));
  ok->SetHint("Start the import");
  ok->SetShowHint(true);
  f->Show();
  TPoint c = ok->ScreenCenter();
  win::input::MoveTo(c.x, c.y);
  win::input::Pump();
  // The window has to exist before the checks below use its handle, hence the assertion that stops
  // the test.
  ASSERT_NE(Application->HintWindow(), nullptr);
  EXPECT_TRUE(win::IsWindowVisible(Application->HintWindow()->Handle()));
  EXPECT_EQ(Application->HintWindow()->Caption(), "Start the import");
  // The drop shadow is a style of the window class, not of the single window, so it is read from
  // the class.
  EXPECT_TRUE(win::GetClassLongA(Application->HintWindow()->Handle(), win::GCL_STYLE) & win::CS_DROPSHADOW);
  TPoint e = static_cast<TEdit*>(f->FindComponent("Edit"))->ScreenCenter();
  // The edit has no hint, so moving there hides the hint window. The object itself stays and can
  // still be asked for its handle.
  win::input::MoveTo(e.x, e.y);
  win::input::Pump();
  EXPECT_FALSE(win::IsWindowVisible(Application->HintWindow()->Handle()));
  f->Hide();
}

// Text can arrive before the window exists, by a message to the window, or by the property while
// the window exists. Each way must raise OnChange once, which makes three; a property write that
// also reacted to its own window message would be counted twice.
TEST(VisualInput, TextThroughWindowOrPropertyIsOneChange) {
  auto f = SmallForm();
  auto* edit = static_cast<TEdit*>(f->FindComponent("Edit"));
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  edit->SetText("a");  // before the window exists
  f->Show();
  win::SendMessageA(edit->Handle(), win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>("from window"));
  EXPECT_EQ(edit->Text(), "from window");
  edit->SetText("from property");
  char buf[32] = {};
  win::GetWindowTextA(edit->Handle(), buf, sizeof(buf));
  EXPECT_STREQ(buf, "from property");
  EXPECT_EQ(changes, 3);
  // the client area printed into a memory DC shows the edit's white field
  TBitmap b;
  b.SetSize(edit->Width(), edit->Height());
  // The bitmap is black first, so a white pixel can only come from the edit's own painting. The
  // sample at x = 95 lies near the right end, away from the start of the text.
  b.Canvas()->Brush()->SetColor(clBlack);
  b.Canvas()->FillRect(Rect(0, 0, b.Width(), b.Height()));
  win::SendMessageA(edit->Handle(), win::WM_PRINTCLIENT, reinterpret_cast<win::WPARAM>(b.Canvas()->Handle()), 0);
  EXPECT_EQ(b.Canvas()->Pixels(b.Width() - 5, 4), clWhite);
  f->Hide();
}

TEST(VisualInput, HookMainWindowSeesApplicationMessages) {
  std::vector<win::UINT> seen;
  // Returning true ends the handling and sends m.Result back to the sender; returning false lets
  // the message go on to the default handling. The filter matters, because the hook sees other
  // application messages too.
  Application->HookMainWindow([&](TMessage& m) {
    if (m.Msg == win::WM_USER + 7) {
      seen.push_back(m.Msg);
      m.Result = 42;
      return true;
    }
    return false;
  });
  EXPECT_EQ(win::SendMessageA(Application->Handle(), win::WM_USER + 7, 0, 0), 42);
  Application->UnhookMainWindow();
  // Without the hook the message gets the default result 0, and the count of seen messages stays
  // at one.
  EXPECT_EQ(win::SendMessageA(Application->Handle(), win::WM_USER + 7, 0, 0), 0);
  EXPECT_EQ(seen.size(), 1u);
}

TEST(VisualInput, FormsSurviveWindowManagerReset) {
  auto old = SmallForm();
  old->Show();
  // The windows are gone after this, but the old form object still holds their handles. Freeing it
  // later must not act on these numbers, which may by then belong to the new form.
  win::ResetWindowManager();
  auto fresh = SmallForm();  // may get the numbers the old windows had
  fresh->Show();
  old.reset();  // destroys none of the new windows
  auto* edit = static_cast<TEdit*>(fresh->FindComponent("Edit"));
  ASSERT_TRUE(win::IsWindow(fresh->Handle()));
  EXPECT_TRUE(win::IsWindowVisible(edit->Handle()));
  // A form that is already visible cannot be shown modally, so it is hidden first.
  fresh->Hide();
  // The answer is set up beforehand because ShowModal does not return until something closes the
  // form.
  dialog_answers::Press("SmallForm.Ok");
  EXPECT_EQ(fresh->ShowModal(), mrOk);
  // Answers are kept outside the form, so any leftovers are cleared before the next test.
  dialog_answers::Clear();
}

}  // namespace

namespace {

// Enter in the edit is claimed by the form for its default button. The key press must then produce
// no character message, or the edit would receive a carriage return on top of the click.
TEST(VisualInput, ADialogKeyTakenByTheFormIsNotTypedAsWell) {
  std::unique_ptr<TForm> f = SmallForm();
  auto* edit = static_cast<TEdit*>(f->FindComponent("Edit"));
  auto* ok = static_cast<TButton*>(f->FindComponent("Ok"));
  ok->SetDefault(true);
  int clicks = 0;
  std::string typed;
  ok->OnClick = [&](TObject*) { ++clicks; };
  edit->OnKeyPress = [&](TObject*, char& c) { typed += c; };
  f->Show();
  edit->SetFocus();
  win::input::Pump();
  win::input::Type("a");
  win::input::Key(win::VK_RETURN);
  win::input::Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(typed, "a");  // no carriage return after the click
  f->Hide();
}

}  // namespace
