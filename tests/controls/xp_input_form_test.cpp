// A form of the input controls (a page control of three sheets with edits, a button edit and a
// spin button) shown modally and driven only by injected input; and its pictures in the three looks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "test_dib.h"
#include "test_input.h"
#include "vcl/clipbrd.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "win/input.h"
#include "win/user_imm.h"
#include "xp_edits2.h"
#include "xp_ext_ctrls.h"
#include "xp_page_control.h"

using namespace ctl;
using ctltest::LookScope;
using ctltest::ManualClock;
namespace in = win::input;

namespace {

class TEllipsisEdit : public TXPCustomButtonEdit {
  VCL_CLASS(TEllipsisEdit, TXPCustomButtonEdit)
 public:
  using TXPCustomButtonEdit::TXPCustomButtonEdit;
  vcl::TBitmap* GetButtonGlyph(TXPEditButton*) override { return GetEllipsisGlyph(); }
};

// The form: page "Text" with a plain, a password, a read-only and a transparent edit; page
// "Numbers" with a signed number edit (-5 to 20) and a vertical spin button that steps it; page
// "More" with a button edit and a disabled edit.
struct TInputForm {
  std::unique_ptr<vcl::TForm> form;
  TWinXPPageControl* pages;
  TWinXPTabSheet *text, *numbers, *more;
  TXPEdit *plain, *password, *readOnly, *transparent, *number, *disabled;
  TEllipsisEdit* picker;
  TXPUpDown* spin;
  vcl::TButton* ok;

  template <class T>
  T* Add(vcl::TWinControl* parent, const char* name, int x, int y, int w, int h) {
    auto* c = new T(form.get());
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(x, y, w, h);
    return c;
  }
  TWinXPTabSheet* Sheet(const char* name, const char* caption) {
    auto* s = new TWinXPTabSheet(form.get());
    s->SetName(name);
    s->SetCaption(caption);
    s->SetPageControl(pages);
    return s;
  }
  TInputForm() {
    form.reset(vcl::CreateFormNew<vcl::TForm>(nullptr));
    form->SetName("InputForm");
    form->SetCaption("Input controls");
    form->SetBounds(60, 60, 320, 250);
    form->Font()->SetName("MS Sans Serif");
    form->Font()->SetHeight(-11);
    pages = Add<TWinXPPageControl>(form.get(), "Pages", 8, 8, 296, 170);
    text = Sheet("TextSheet", "&Text");
    numbers = Sheet("NumberSheet", "&Numbers");
    more = Sheet("MoreSheet", "&More");
    plain = Add<TXPEdit>(text, "Plain", 10, 10, 160, 21);
    password = Add<TXPEdit>(text, "Password", 10, 40, 160, 21);
    password->SetPasswordChar(u'*');
    readOnly = Add<TXPEdit>(text, "ReadOnly", 10, 70, 160, 21);
    readOnly->SetText("read only");
    readOnly->SetReadOnly(true);
    transparent = Add<TXPEdit>(text, "Transparent", 10, 100, 160, 21);
    transparent->SetTransparent(true);
    transparent->SetText("transparent");
    number = Add<TXPEdit>(numbers, "Number", 10, 10, 80, 21);
    number->SetNumberType(ntSignedInt);
    number->SetMaxLength(3);
    spin = Add<TXPUpDown>(numbers, "Spin", 92, 8, 16, 32);
    spin->SetKind(udkVertical);
    spin->OnUpClick = [this](vcl::TObject*) { Step(+1); };
    spin->OnDownClick = [this](vcl::TObject*) { Step(-1); };
    picker = Add<TEllipsisEdit>(more, "Picker", 10, 10, 160, 21);
    picker->OnButtonClick = [this](vcl::TObject*) { picker->SetText("picked"); };
    disabled = Add<TXPEdit>(more, "Disabled", 10, 40, 160, 21);
    disabled->SetText("disabled");
    disabled->SetEnabled(false);
    ok = Add<vcl::TButton>(form.get(), "Ok", 229, 186, 75, 25);
    ok->SetCaption("OK");
    ok->ModalResult = vcl::mrOk;
    pages->SetActivePage(text);
  }
  // The number edit's limits: -5 to 20.
  void Step(int by) {
    double v = double(number->GetNumberValue()) + by;
    number->SetNumberValue(std::clamp(v, -5.0, 20.0));
  }
};

// Injected input, one step at a time from a timer, while the dialog's modal loop runs.
struct TScript {
  struct TStep {
    unsigned delay;
    std::function<void()> act;
  };
  std::vector<TStep> steps;
  size_t next = 0;
  vcl::TTimer timer{nullptr};
  void Then(unsigned delay, std::function<void()> act) { steps.push_back({delay, std::move(act)}); }
  void Start() {
    timer.SetEnabled(false);
    timer.SetInterval(steps.empty() ? 1 : std::max(1u, steps[0].delay));
    timer.SetOnTimer([this](vcl::TObject*) {
      if (next >= steps.size()) {
        timer.SetEnabled(false);
        return;
      }
      steps[next++].act();
      if (next < steps.size()) timer.SetInterval(std::max(1u, steps[next].delay));
    });
    timer.SetEnabled(true);
  }
};

win::POINT Center(vcl::TControl* c, int dx = 0, int dy = 0) {
  vcl::TPoint p = c->ScreenCenter();
  return win::POINT{p.x + dx, p.y + dy};
}
void ClickOn(vcl::TControl* c, int dx = 0, int dy = 0) {
  win::POINT p = Center(c, dx, dy);
  in::Click(p.x, p.y);
}
void ClickTabOf(TWinXPPageControl* pc, int i) {
  vcl::TRect r = pc->TabRect(i);
  in::ClickClient(pc->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}
void ClickAtChar(TXPEdit* e, int index) {
  in::ClickClient(e->Handle(), e->BorderWidth() + e->Margin() + e->TextExtent(0, index), e->Height() / 2);
}

TEST(InputForm, ModalDialogDrivenOnlyByInjectedInput) {
  ManualClock clock;
  win::imm::SetEnabled(true);
  TInputForm f;
  TScript s;
  int spinClicks = 0;
  f.spin->OnUpClick = [&](vcl::TObject*) {
    ++spinClicks;
    f.Step(+1);
  };
  // typing, selection by keys and mouse, the clipboard and undo on the first page
  s.Then(10, [&] { ClickOn(f.plain); });
  s.Then(10, [&] { in::Type("Hello world"); });
  s.Then(10, [&] { in::ImeResult(u"\u00FC\u4E16\u754C"); });  // wide characters through the input method
  s.Then(10, [&] {
    in::Key(win::VK_HOME);
    in::Keys({win::VK_SHIFT, win::VK_CONTROL, win::VK_RIGHT});  // "Hello "
  });
  s.Then(10, [&] { in::Keys({win::VK_CONTROL, 'C'}); });
  s.Then(10, [&] { in::Key(win::VK_END); });
  s.Then(10, [&] { in::Keys({win::VK_CONTROL, 'V'}); });
  s.Then(10, [&] { in::Keys({win::VK_CONTROL, 'Z'}); });  // back to before the paste... (toggles to the text before the first change)
  s.Then(10, [&] { in::Keys({win::VK_CONTROL, 'Z'}); });  // and again: the text with the paste
  s.Then(10, [&] { ClickAtChar(f.plain, 5); });            // mouse: the caret after "Hello"
  s.Then(10, [&] { in::Keys({win::VK_SHIFT, win::VK_HOME}); });
  s.Then(10, [&] { in::Keys({win::VK_CONTROL, 'X'}); });
  s.Then(10, [&] { ClickOn(f.password); });
  s.Then(10, [&] { in::Type("secret"); });
  s.Then(10, [&] {
    in::Keys({win::VK_SHIFT, win::VK_HOME});
    in::Keys({win::VK_CONTROL, 'C'});  // a password is not copied
  });
  s.Then(10, [&] { ClickOn(f.readOnly); });
  s.Then(10, [&] { in::Type("zzz"); });
  // the second page by Ctrl+Tab, numbers and the spin button's auto-repeat
  s.Then(10, [&] { in::Keys({win::VK_CONTROL, win::VK_TAB}); });
  s.Then(10, [&] { ClickOn(f.number); });
  s.Then(10, [&] { in::Type("1x2345"); });  // the filter drops x, MaxLength keeps "123"
  s.Then(10, [&] {
    in::Keys({win::VK_CONTROL, 'A'});
    in::Key(win::VK_HOME);
    in::Keys({win::VK_SHIFT, win::VK_END});
    in::Type("18");
  });
  s.Then(10, [&] {
    win::POINT p = Center(f.spin, 0, -8);  // the upper half
    in::MoveTo(p.x, p.y);
    in::ButtonDown();
  });
  s.Then(750, [&] { in::ButtonUp(); });  // repeats at 500 and 600, 700: then the click
  // the third page by mouse, its button edit by Ctrl+Enter and by its button
  s.Then(10, [&] { ClickTabOf(f.pages, 2); });
  s.Then(10, [&] { ClickOn(f.picker); });
  s.Then(10, [&] { in::Keys({win::VK_CONTROL, win::VK_RETURN}); });
  s.Then(10, [&] { in::Type("!"); });
  s.Then(10, [&] { ClickOn(f.ok); });
  s.Start();
  EXPECT_EQ(f.form->ShowModal(), vcl::mrOk);
  win::imm::SetEnabled(false);

  EXPECT_EQ(f.plain->GetWideText(), u" world\u00FC\u4E16\u754CHello ");
  vcl::Clipboard()->Open();
  EXPECT_EQ(vcl::Clipboard()->AsText(), "Hello");  // the cut; the password copy left it alone
  vcl::Clipboard()->Close();
  EXPECT_EQ(f.password->GetText(), "secret");
  EXPECT_EQ(f.readOnly->GetText(), "read only");
  EXPECT_EQ(spinClicks, 4);                 // three repeats and the click, stopped at the limit
  EXPECT_EQ(f.number->GetText(), "20");
  EXPECT_EQ(f.pages->ActivePage(), f.more);
  EXPECT_EQ(f.picker->GetText(), "picked!");
}

TEST(InputForm, PicturesInTheThreeLooksWithTheirStates) {
  ManualClock clock;
  for (int look = 0; look < 3; ++look) {
    LookScope scope(look);
    TInputForm f;
    f.form->Show();
    in::Pump();
    // page one: the plain edit focused with a selection, the mouse over the third tab (hot)
    f.plain->SetFocus();
    f.plain->SetText("Selected text");
    f.plain->SetSelStart(0);
    f.plain->SetSelLength(8);
    vcl::TRect r = f.pages->TabRect(2);
    win::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    win::ClientToScreen(f.pages->Handle(), &p);
    in::MoveTo(p.x, p.y);
    in::Pump();
    EXPECT_EQ(f.pages->HotTab(), 2);
    std::string base = ctltest::PictureDir() + "/input_form_look" + std::to_string(look);
    ASSERT_TRUE(win::SaveWindowPNG(f.form->Handle(), base + "_text.png"));
    // page two: the spin button's upper half held (pressed)
    f.pages->SetActivePage(f.numbers);
    f.number->SetText("7");
    in::Pump();
    win::POINT q = Center(f.spin, 0, -8);
    in::MoveTo(q.x, q.y);
    in::ButtonDown();
    in::Pump();
    EXPECT_TRUE(f.spin->FirstPressed());
    ASSERT_TRUE(win::SaveWindowPNG(f.form->Handle(), base + "_numbers.png"));
    in::ButtonUp();
    in::Pump();
    // page three: the button edit's button hot, a disabled edit
    f.pages->SetActivePage(f.more);
    in::Pump();
    win::POINT b = Center(f.picker->Button());
    in::MoveTo(b.x, b.y);
    in::Pump();
    EXPECT_TRUE(f.picker->Button()->Hot());
    ASSERT_TRUE(win::SaveWindowPNG(f.form->Handle(), base + "_more.png"));
  }
}

}  // namespace
