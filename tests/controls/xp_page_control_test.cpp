// The page control: tabs chosen by mouse, keys and accelerators with the veto, tab metrics and
// scrolling, hidden and removed pages, sheets placed elsewhere, and the tab items' skin cells.
#include <gtest/gtest.h>

#include <memory>

#include "alpha_image.h"
#include "test_dib.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "win/input.h"
#include "xp_edits2.h"
#include "xp_page_control.h"

using namespace ctl;
using ctltest::Dib;
using ctltest::LookScope;

namespace {

struct PageTest : ::testing::Test {
  std::unique_ptr<vcl::TForm> form;
  TWinXPPageControl* pages = nullptr;
  std::vector<TWinXPTabSheet*> sheet;
  std::vector<TXPEdit*> edits;
  int changes = 0, changings = 0;
  bool veto = false;

  void SetUp() override { Build({"&First", "&Second", "&Third"}); }
  void Build(const std::vector<std::string>& captions, int width = 280) {
    sheet.clear();
    edits.clear();
    form.reset(vcl::CreateFormNew<vcl::TForm>(nullptr));
    form->SetName("PagedForm");
    form->SetBounds(100, 100, width + 20, 200);
    form->Font()->SetName("CB Test Fixed");
    form->Font()->SetHeight(-12);  // 6 pixels a character, tmHeight 12
    pages = new TWinXPPageControl(form.get());
    pages->SetName("Pages");
    pages->SetParent(form.get());
    pages->SetBounds(5, 5, width, 150);
    for (size_t i = 0; i < captions.size(); ++i) {
      auto* s = new TWinXPTabSheet(form.get());
      s->SetName("Sheet" + std::to_string(i + 1));
      s->SetCaption(captions[i]);
      s->SetPageControl(pages);
      auto* e = new TXPEdit(form.get());
      e->SetName("Edit" + std::to_string(i + 1));
      e->SetParent(s);
      e->SetBounds(10, 10, 100, 21);
      sheet.push_back(s);
      edits.push_back(e);
    }
    pages->OnChange = [this](vcl::TObject*) { ++changes; };
    pages->OnChanging = [this](vcl::TObject*, bool& allow) {
      ++changings;
      if (veto) allow = false;
    };
    pages->SetActivePage(sheet[0]);
    form->Show();
    win::input::Pump();
    changes = changings = 0;
  }
  void ClickTab(int i) {
    vcl::TRect r = pages->TabRect(i);
    win::input::ClickClient(pages->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    win::input::Pump();
  }
  void Press(std::initializer_list<win::BYTE> chord) {
    win::input::Keys(chord);
    win::input::Pump();
  }
  uint32_t Pixel(int x, int y) {
    auto s = win::GetWindowPicture(form->Handle());
    win::POINT p{x, y};
    win::ClientToScreen(pages->Handle(), &p);
    win::RECT r;
    win::GetWindowRect(form->Handle(), &r);
    return s->pixels[size_t(p.y - r.top) * size_t(s->width) + size_t(p.x - r.left)] & 0xFFFFFF;
  }
};

TEST_F(PageTest, MouseKeysAndAcceleratorsChooseThePage) {
  EXPECT_EQ(pages->ActivePage(), sheet[0]);
  EXPECT_TRUE(sheet[0]->Visible());
  EXPECT_FALSE(sheet[1]->Visible());
  ClickTab(1);
  EXPECT_EQ(pages->ActivePage(), sheet[1]);
  EXPECT_TRUE(sheet[1]->Visible());
  EXPECT_FALSE(sheet[0]->Visible());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(changings, 1);  // a mouse change asks once
  EXPECT_TRUE(pages->Focused());
  Press({win::VK_RIGHT});
  EXPECT_EQ(pages->GetActivePageIndex(), 2);
  EXPECT_EQ(changings, 3);  // a keyboard change asks twice
  Press({win::VK_RIGHT});   // the last tab: Right stops
  EXPECT_EQ(pages->GetActivePageIndex(), 2);
  edits[2]->SetFocus();
  Press({win::VK_CONTROL, win::VK_TAB});  // from a control on the page, wrapping
  EXPECT_EQ(pages->GetActivePageIndex(), 0);
  Press({win::VK_CONTROL, win::VK_SHIFT, win::VK_TAB});
  EXPECT_EQ(pages->GetActivePageIndex(), 2);
  Press({win::VK_MENU, 'S'});
  EXPECT_EQ(pages->GetActivePageIndex(), 1);
  // a veto keeps the page and fires no OnChange
  changes = 0;
  veto = true;
  ClickTab(0);
  Press({win::VK_CONTROL, win::VK_TAB});
  EXPECT_EQ(pages->GetActivePageIndex(), 1);
  EXPECT_EQ(changes, 0);
  // an accelerator of a disabled page does nothing
  veto = false;
  sheet[2]->SetEnabled(false);
  Press({win::VK_MENU, 'T'});
  EXPECT_EQ(pages->GetActivePageIndex(), 1);
}

TEST_F(PageTest, TabMetricsAndRectangles) {
  Build({"", "abc"});
  // an empty caption: 12 + 0, at least 42; the selected tab 6 wider and 2 higher
  EXPECT_EQ(pages->TabWidth(0), 42);
  EXPECT_EQ(pages->TabWidth(1), 42);  // "abc": 18 + 12, still the least width
  vcl::TRect sel = pages->TabRect(0), other = pages->TabRect(1);
  EXPECT_EQ(sel.right - sel.left, 48);
  EXPECT_EQ(sel.top, 0);
  EXPECT_EQ(other.top, 2);
  EXPECT_EQ(other.left, 42 + 2);
  EXPECT_EQ(pages->TabHeight(0), 12 + 6 + 2);
  EXPECT_EQ(pages->StripRect().bottom, 20);
  EXPECT_EQ(other.bottom, pages->PaneRect().top);
  EXPECT_EQ(pages->PaneRect().top, 20 - 2);  // the classic look's top overlap
}

TEST_F(PageTest, HiddenTabsAreSkippedByTabIndexAndKeys) {
  sheet[1]->SetTabVisible(false);
  pages->SetTabIndexValue(1);
  EXPECT_EQ(pages->ActivePage(), sheet[2]);
  EXPECT_EQ(pages->TabIndex(), 1);
  pages->SetFocus();
  Press({win::VK_RIGHT});  // the last visible tab: no wrap to the first
  EXPECT_EQ(pages->ActivePage(), sheet[2]);
  Press({win::VK_LEFT});
  EXPECT_EQ(pages->ActivePage(), sheet[0]);
  // hiding the active page's tab keeps a valid page
  sheet[1]->SetTabVisible(true);
  pages->SetActivePage(sheet[1]);
  sheet[1]->SetTabVisible(false);
  ASSERT_NE(pages->ActivePage(), nullptr);
  EXPECT_NE(pages->ActivePage(), sheet[1]);
  EXPECT_TRUE(pages->ActivePage()->Visible());
  EXPECT_EQ(pages->Selected(), pages->GetActivePageIndex());
}

TEST_F(PageTest, RemovingPagesAndForeignSheets) {
  pages->SetActivePage(sheet[1]);
  delete sheet[2];  // not the active one: the page stays
  EXPECT_EQ(pages->ActivePage(), sheet[1]);
  EXPECT_EQ(pages->GetPageCount(), 2);
  EXPECT_EQ(pages->Selected(), 1);
  delete sheet[1];  // the active one: the next page takes over
  EXPECT_EQ(pages->ActivePage(), sheet[0]);
  EXPECT_TRUE(sheet[0]->Visible());

  auto* other = new TWinXPPageControl(form.get());
  other->SetParent(form.get());
  auto* foreign = new TWinXPTabSheet(form.get());
  foreign->SetPageControl(other);
  pages->SetActivePage(foreign);
  EXPECT_EQ(pages->ActivePage(), sheet[0]);

  auto* panel = new vcl::TPanel(form.get());
  panel->SetParent(form.get());
  auto* lost = new TWinXPTabSheet(form.get());
  try {
    lost->SetParent(panel);
    FAIL() << "a sheet went onto a panel";
  } catch (const vcl::Exception& e) {
    EXPECT_STREQ(e.what(), "TWinXPTabSheet can be inserted only in TWinXPPageControl.");
  }
  EXPECT_EQ(lost->Parent(), nullptr);
}

TEST_F(PageTest, TooManyTabsScrollAndTheSelectedTabStaysInView) {
  Build({"Alpha one", "Beta two", "Gamma three", "Delta four", "Epsilon five"}, 200);
  TXPUpDown* s = pages->Scroller();
  ASSERT_TRUE(s->Visible());
  EXPECT_EQ(s->Left() + s->Width(), pages->ClientWidth());
  // the scroller's left half never goes below 0
  win::input::ClickClient(s->Handle(), 2, 4);
  win::input::Pump();
  EXPECT_EQ(pages->FirstVisible(), 0);
  for (int i = 0; i < 10; ++i) {
    win::input::ClickClient(s->Handle(), s->Width() - 2, 4);
    win::input::Pump();
  }
  // its right half stops once the last tab ends within the scroller's left edge
  EXPECT_LE(pages->TabRect(4).right, s->Left());
  EXPECT_GT(pages->FirstVisible(), 0);
  int first = pages->FirstVisible();
  // a tab left of the view, once selected, is the first visible one
  ASSERT_GT(first, 1);
  pages->SetActivePage(sheet[1]);
  EXPECT_EQ(pages->FirstVisible(), 1);
  // one cut off at the right scrolls into view, and the view never passes it
  pages->SetActivePage(sheet[4]);
  EXPECT_LE(pages->TabRect(4).right, s->Left());
  EXPECT_LE(pages->FirstVisible(), 4);
  EXPECT_GT(pages->FirstVisible(), 1);
}

TEST_F(PageTest, ImagesAreDrawnOnlyWhereTheListHasThem) {
  vcl::TImageList images(nullptr, 8, 8);
  vcl::TBitmap b;
  b.SetSize(8, 8);
  images.AddMasked(&b, vcl::clFuchsia);  // one image for three tabs
  pages->SetImages(&images);
  sheet[0]->SetImageIndex(0);
  win::input::Pump();  // the tabs with raw index 1 and 2 have no image in the list: no failure
  // the caption's width as the canvas measures it ("&First": 6 characters), its image, 12
  EXPECT_EQ(pages->TabWidth(0), 6 * 6 + 8 + 2 + 12);
  EXPECT_EQ(pages->TabWidth(1), 6 * 7 + 12);
  pages->SetImages(nullptr);
}

TEST_F(PageTest, SkinnedTabsShowTheCellOfTheirState) {
  LookScope look(1);
  Build({"&First", "&Second", "&Third"});
  // what cell N of a tab image looks like at the tab's own size, drawn on its own
  auto cell = [](const char* name, int index, vcl::TRect r, bool selected, int x = 2) {
    TAlphaImage img(name);
    int h = r.Height() + (selected ? 1 : 0);
    Dib d(r.Width(), h);
    img.DrawCell(d.dc, win::RECT{0, 0, r.Width(), h}, index, 18, win::RECT{5, 5, 12, 12}, false);
    win::COLORREF c = d.At(x, 9);
    return (uint32_t(win::GetRValue(c)) << 16) | (uint32_t(win::GetGValue(c)) << 8) | win::GetBValue(c);
  };
  // the selected tab lies over the left 4 pixels of its neighbour
  vcl::TRect first = pages->TabRect(0), middle = pages->TabRect(1), last = pages->TabRect(2);
  EXPECT_EQ(Pixel(first.left + 2, first.top + 9), cell("TABITEMTOPLEFT", 2, first, true));  // selected
  EXPECT_EQ(Pixel(middle.left + 4, middle.top + 9), cell("TABITEMTOP", 0, middle, false, 4));
  EXPECT_EQ(Pixel(last.left + 2, last.top + 9), cell("TABITEMTOPRIGHT", 0, last, false));
  win::POINT p{(middle.left + middle.right) / 2, middle.top + 4};
  win::ClientToScreen(pages->Handle(), &p);
  win::input::MoveTo(p.x, p.y);
  win::input::Pump();
  EXPECT_EQ(pages->HotTab(), 1);
  EXPECT_EQ(Pixel(middle.left + 4, middle.top + 9), cell("TABITEMTOP", 1, middle, false, 4));  // hot
  pages->SetEnabled(false);
  win::input::Pump();
  EXPECT_EQ(Pixel(last.left + 2, last.top + 9), cell("TABITEMTOPRIGHT", 3, last, false));  // disabled
}

TEST_F(PageTest, DialogAnswersChoosePagesAndFillEditsOnHiddenPages) {
  auto* ok = new vcl::TButton(form.get());
  ok->SetName("Ok");
  ok->SetParent(form.get());
  ok->SetBounds(5, 160, 75, 25);
  ok->ModalResult = vcl::mrOk;
  form->Hide();
  vcl::dialog_answers::Clear();
  vcl::dialog_answers::Set("PagedForm.Edit3", "on the third");  // its page is brought forward first
  vcl::dialog_answers::Set("PagedForm.Pages", "Second");          // by caption, without the marker
  vcl::dialog_answers::Press("PagedForm.Ok");
  EXPECT_EQ(form->ShowModal(), vcl::mrOk);
  vcl::dialog_answers::Clear();
  EXPECT_EQ(edits[2]->GetText(), "on the third");
  EXPECT_EQ(pages->ActivePage(), sheet[1]);
}

}  // namespace

namespace {

vcl::TPropertyDesc P(const std::string& name, vcl::TPropValue v) { return {name, std::move(v)}; }
vcl::TPropValue I(int64_t v) { return vcl::TPropValue::Integer(v); }
vcl::TPropValue S(const std::string& v) { return vcl::TPropValue::String(v); }
vcl::TPropValue Id(const std::string& v) { return vcl::TPropValue::Ident(v); }

class TDescribedForm : public vcl::TForm {
  VCL_CLASS(TDescribedForm, vcl::TForm)
 public:
  using vcl::TForm::TForm;
  const vcl::TComponentDesc* FormDescription() const override {
    static const vcl::TComponentDesc d{
        "TDescribedForm",
        "DescribedForm",
        {P("Left", I(50)), P("Top", I(50)), P("ClientWidth", I(300)), P("ClientHeight", I(200))},
        {{"TWinXPPageControl",
          "Pages",
          {P("Left", I(5)), P("Top", I(5)), P("Width", I(290)), P("Height", I(190)), P("ActivePage", Id("Second"))},
          {{"TWinXPTabSheet", "First", {P("Caption", S("&First"))}, {}},
           {"TWinXPTabSheet",
            "Second",
            {P("Caption", S("Se&cond"))},
            {{"TXPEdit",
              "Amount",
              {P("Left", I(10)), P("Top", I(10)), P("Text", S("12")), P("NumberType", Id("ntSignedInt")),
               P("MaxLength", I(4)), P("PasswordChar", S("*"))},
              {}},
             {"TXPUpDown", "Spin", {P("Left", I(120)), P("Top", I(10)), P("Kind", Id("udkVertical"))}, {}}}}}}}};
    return &d;
  }
};

TEST(PageDescription, FormsDescribePageControlsSheetsEditsAndSpinButtons) {
  std::unique_ptr<TDescribedForm> f(vcl::CreateForm<TDescribedForm>(nullptr));
  auto* pages = dynamic_cast<TWinXPPageControl*>(f->FindComponent("Pages"));
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->GetPageCount(), 2);
  EXPECT_EQ(pages->ActivePage()->Name(), "Second");
  auto* amount = dynamic_cast<TXPEdit*>(f->FindComponent("Amount"));
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->GetText(), "12");
  EXPECT_EQ(amount->NumberType(), ntSignedInt);
  EXPECT_EQ(amount->MaxLength(), 4);
  EXPECT_EQ(amount->PasswordChar(), u'*');
  EXPECT_FALSE(amount->CanUndo());
  auto* spin = dynamic_cast<TXPUpDown*>(f->FindComponent("Spin"));
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->Height(), 32);
}

}  // namespace

namespace {

TEST(TabControl, PlainTabsFromTheirListSelectAndRefresh) {
  std::unique_ptr<vcl::TForm> form(vcl::CreateFormNew<vcl::TForm>(nullptr));
  form->SetBounds(100, 100, 300, 150);
  form->Font()->SetName("CB Test Fixed");
  form->Font()->SetHeight(-12);
  auto* tabs = new TWinXPCustomTabControl(form.get());
  tabs->SetParent(form.get());
  tabs->SetBounds(5, 5, 280, 100);
  form->Show();
  win::input::Pump();
  EXPECT_EQ(tabs->TabIndex(), -1);
  tabs->Tabs()->Add("One");  // the first tab is taken when the list changes
  tabs->Tabs()->Add("Two");
  EXPECT_EQ(tabs->TabIndex(), 0);
  int changes = 0;
  tabs->OnChange = [&](vcl::TObject*) { ++changes; };
  vcl::TRect r = tabs->TabRect(1);
  win::input::ClickClient(tabs->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  win::input::Pump();
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_EQ(changes, 1);
  tabs->Tabs()->Delete(1);  // the selection stays within the list
  EXPECT_LT(tabs->Selected(), tabs->Tabs()->Count());
}

}  // namespace
