// The button edit: its button by mouse and Ctrl+Enter, visibility when transparent, the glyph's
// halves and offsets, and the text area beside the button.
#include <gtest/gtest.h>

#include <memory>

#include "test_dib.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "win/input.h"
#include "xp_edits2.h"

using namespace ctl;
using ctltest::LookScope;

namespace {

// Supplies the glyph the base edit asks for. The override ignores which button is asking and
// returns the shared ellipsis bitmap, whose black and grey pixels the glyph test searches for.
class TEllipsisEdit : public TXPCustomButtonEdit {
  VCL_CLASS(TEllipsisEdit, TXPCustomButtonEdit)
 public:
  using TXPCustomButtonEdit::TXPCustomButtonEdit;
  vcl::TBitmap* GetButtonGlyph(TXPEditButton*) override { return GetEllipsisGlyph(); }
};

// The form owns both controls, so edit and ok stay valid until the form is replaced or the fixture
// ends. clicks collects the sender of each OnButtonClick, which lets a test check who was pressed
// as well as how often.
struct ButtonEditTest : ::testing::Test {
  std::unique_ptr<vcl::TForm> form;
  TEllipsisEdit* edit = nullptr;
  vcl::TButton* ok = nullptr;
  std::vector<vcl::TObject*> clicks;
  void SetUp() override { Build(); }
  // SetUp runs this once, and tests that need a given look run it again after their LookScope, so
  // that the controls are created under that look. The second call frees the first form and its
  // controls; pointers taken before it dangle.
  void Build() {
    form.reset(vcl::CreateFormNew<vcl::TForm>(nullptr));
    form->SetBounds(100, 100, 300, 120);
    form->Font()->SetName("CB Test Fixed");
    form->Font()->SetHeight(-13);
    edit = new TEllipsisEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 145, 21);
    edit->OnButtonClick = [this](vcl::TObject* s) { clicks.push_back(s); };
    ok = new vcl::TButton(form.get());
    ok->SetParent(form.get());
    ok->SetBounds(10, 60, 75, 25);
    // The default button with a modal result is the control sample: an Enter that slipped past the
    // edit would set form->ModalResult to mrOk.
    ok->SetDefault(true);
    ok->ModalResult = vcl::mrOk;
    form->Show();
    edit->SetFocus();
    win::input::Pump();
  }
};

TEST_F(ButtonEditTest, CtrlEnterAndClicksPressTheButtonNotTheDialogDefault) {
  win::input::Keys({win::VK_CONTROL, win::VK_RETURN});
  win::input::Pump();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], edit->Button());
  EXPECT_EQ(form->ModalResult, vcl::mrNone);
  vcl::TPoint c = edit->Button()->ScreenCenter();
  win::input::Click(c.x, c.y);
  win::input::Pump();
  EXPECT_EQ(clicks.size(), 2u);
  // The click must not take the focus away from the text.
  EXPECT_TRUE(edit->Focused());
  edit->SetShowButton(false);
  EXPECT_FALSE(edit->Button()->Visible());
  // With the button hidden the shortcut has nothing to press, so the count stays at 2.
  win::input::Keys({win::VK_CONTROL, win::VK_RETURN});
  win::input::Pump();
  EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(ButtonEditTest, TextEndsBesideTheButtonAndAutoWidthCountsItWhenShown) {
  LookScope look(1);
  Build();
  vcl::TRect r;
  edit->GetTextRect(r);
  // client width - BorderWidth - button width - 1
  EXPECT_EQ(r.right, edit->ClientWidth() - edit->BorderWidth() - edit->Button()->Width() - 1);
  // The button sits flush against the border. Together with the check above, this puts the end of
  // the text one pixel to the left of the button's Left.
  EXPECT_EQ(edit->Button()->Left() + edit->Button()->Width(), edit->ClientWidth() - edit->BorderWidth());
  edit->SetText("abc");
  int with = edit->GetAutoWidth();
  edit->SetTransparent(true);
  // A transparent edit hides its button once it has neither the focus nor the pointer, so both are
  // moved away. The screen point 0,0 lies outside the form, which starts at 100,100.
  ok->SetFocus();
  win::input::MoveTo(0, 0);
  win::input::Pump();
  EXPECT_FALSE(edit->Button()->Visible());
  EXPECT_EQ(edit->GetAutoWidth(), with - edit->Button()->Width());
  edit->SetFocus();
  win::input::Pump();
  EXPECT_TRUE(edit->Button()->Visible());
}

TEST_F(ButtonEditTest, GlyphHalvesAndThePressedOffsetOfTheClassicLook) {
  LookScope look(0);
  Build();
  vcl::TBitmap* g = GetEllipsisGlyph();
  // The 20 pixels hold two pictures side by side, 10 for the enabled state and 10 for the disabled
  // one.
  ASSERT_EQ(g->Width(), 20);
  ASSERT_EQ(g->Height(), 4);
  EXPECT_EQ(GetDropDownGlyph()->Width(), 18);  // "STDCOMBO" in the classic look
  TXPEditButton* b = edit->Button();
  // finds the first ink pixel of the glyph on the button's face
  auto firstInk = [&](win::COLORREF ink) {
    // The picture is in window coordinates, frame included. The edit's client origin is therefore
    // taken to the screen and the window's corner subtracted, before the button's own offset is
    // added.
    auto s = win::GetWindowPicture(form->Handle());
    win::POINT o{0, 0};
    win::ClientToScreen(edit->Handle(), &o);
    win::RECT wr;
    win::GetWindowRect(form->Handle(), &wr);
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) {
        uint32_t v = s->pixels[size_t(o.y - wr.top + b->Top() + y) * size_t(s->width) + size_t(o.x - wr.left + b->Left() + x)];
        // A COLORREF keeps red in its low byte, while the picture keeps it in bits 16 to 23.
        // RGB(0x12, 0x34, 0x56) is thus compared as 0x123456, with the top byte masked off.
        if ((v & 0xFFFFFF) == ((uint32_t(win::GetRValue(ink)) << 16) | (uint32_t(win::GetGValue(ink)) << 8) | win::GetBValue(ink)))
          return win::POINT{x, y};
      }
    return win::POINT{-1, -1};
  };
  win::POINT up = firstInk(win::RGB(0, 0, 0));
  // Without this guard a glyph that is missing would leave -1 as the base for the comparisons
  // below.
  ASSERT_GE(up.x, 0);
  vcl::TPoint c = b->ScreenCenter();
  win::input::MoveTo(c.x, c.y);
  // The button stays down while the second picture is taken; the release comes after the
  // comparison.
  win::input::ButtonDown();
  win::input::Pump();
  win::POINT down = firstInk(win::RGB(0, 0, 0));
  EXPECT_EQ(down.x, up.x + 1);
  EXPECT_EQ(down.y, up.y + 1);
  win::input::ButtonUp();
  win::input::Pump();
  edit->SetEnabled(false);
  win::input::Pump();
  EXPECT_EQ(firstInk(win::RGB(0, 0, 0)).x, -1);  // the disabled half is grey
  // The grey half starts in the same column as the black one did, so the disabled state has no
  // pressed offset.
  EXPECT_EQ(firstInk(win::RGB(0x99, 0x99, 0x99)).x, up.x);
}

TEST_F(ButtonEditTest, SkinnedButtonShowsTheCellOfItsState) {
  LookScope look(1);
  Build();
  TXPEditButton* b = edit->Button();
  auto leftEdge = [&] {
    auto s = win::GetWindowPicture(form->Handle());
    // Samples the button's leftmost column, six pixels below its top.
    win::POINT o{b->Left(), b->Top() + 6};
    win::ClientToScreen(edit->Handle(), &o);
    win::RECT wr;
    win::GetWindowRect(form->Handle(), &wr);
    return s->pixels[size_t(o.y - wr.top) * size_t(s->width) + size_t(o.x - wr.left)] & 0xFFFFFF;
  };
  win::input::MoveTo(0, 0);
  win::input::Pump();
  EXPECT_EQ(leftEdge(), 0x7B9EBDu);  // cell 1, normal
  vcl::TPoint c = b->ScreenCenter();
  win::input::MoveTo(c.x, c.y);
  win::input::Pump();
  EXPECT_EQ(leftEdge(), 0x5D86C9u);  // cell 2, hot
  win::input::ButtonDown();
  win::input::Pump();
  EXPECT_EQ(leftEdge(), 0x4970B0u);  // cell 3, pressed
  win::input::ButtonUp();
  win::input::Pump();
  // The pointer is still over the button here, so the disabled cell has to win over the hot one.
  edit->SetEnabled(false);
  win::input::Pump();
  EXPECT_EQ(leftEdge(), 0xC9CFD6u);  // cell 4, disabled
}

}  // namespace

namespace {

TEST(ThemeArrow, RunsThatDifferFromTheirSurroundingsBecomeGradients) {
  EXPECT_TRUE(SimilarColors(0xC0C0C0, 0xD0D0D0));    // two greys close in lightness
  EXPECT_FALSE(SimilarColors(0xC0C0C0, 0x202020));   // a dark arrow on a grey face
  EXPECT_TRUE(SimilarColors(0x000001, 0x010000));    // both nearly black
  EXPECT_FALSE(SimilarColors(0x0000FF, 0xFF0000));   // red and blue
  vcl::TBitmap b;
  b.SetSize(12, 3);
  vcl::TCanvas* c = b.Canvas();
  c->Brush()->SetColor(0xC8C8C8);
  c->FillRect(vcl::TRect{0, 0, 12, 3});
  for (int x = 4; x < 7; ++x) win::SetPixel(c->Handle(), x, 1, win::RGB(20, 20, 20));  // the arrow's run
  win::SetPixel(c->Handle(), 7, 1, win::RGB(0xF0, 0xF0, 0xF0));                        // the pixel after it
  EraseThemeArrow(c, vcl::TRect{0, 0, 12, 3});
  // the run from 4 to 6 now rises from the pixel before it (grey C8) towards the one after it (F0)
  int last = 0xC8;
  // The run must not fall from one pixel to the next nor pass F0. The check after the loop then
  // rules out a flat fill with C8.
  for (int x = 4; x < 7; ++x) {
    int v = win::GetRValue(win::GetPixel(c->Handle(), x, 1));
    EXPECT_GE(v, last) << x;
    EXPECT_LE(v, 0xF0) << x;
    last = v;
  }
  EXPECT_GT(last, 0xC8);
  EXPECT_EQ(win::GetPixel(c->Handle(), 3, 1), win::RGB(0xC8, 0xC8, 0xC8));
  EXPECT_EQ(win::GetPixel(c->Handle(), 5, 0), win::RGB(0xC8, 0xC8, 0xC8));  // a uniform row stays
}

}  // namespace
