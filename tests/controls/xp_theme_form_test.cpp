// The themed dialog frame: attached in look mode 1 only, drawn from the skins, caption buttons
// driven by injected mouse input.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "test_dib.h"
#include "vcl/forms.h"
#include "win/input.h"
#include "win/internal/surface.h"
#include "win/user32.h"
#include "xp_theme_form.h"

using namespace ctl;
using ctltest::LookScope;

namespace {

std::string PicturePath(const std::string& name) {
  // The folder may already exist, since create_directories then does nothing, so the tests can ask
  // for paths in any order.
  std::filesystem::path dir = std::filesystem::path(CB_BIN_DIR) / "pictures";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// A dialog with a caption, close and help buttons; its system commands are recorded, not run.
struct ThemedDialog {
  explicit ThemedDialog(vcl::TFormBorderStyle style = vcl::bsDialog,
                        vcl::TBorderIcons icons = vcl::TBorderIcons{vcl::biSystemMenu, vcl::biHelp}) {
    form.reset(vcl::CreateFormNew<vcl::TForm>(nullptr));
    form->SetCaption("Import setup");
    form->SetBorderStyle(style);
    form->SetBorderIcons(icons);
    form->SetBounds(40, 30, 240, 150);
    // The old procedure is copied into the handler so that all messages but WM_SYSCOMMAND still
    // reach the form. The handler also holds this, so the object has to stay at the address where
    // it was built.
    vcl::TWndMethod old = form->WindowProc;
    form->WindowProc = [this, old](vcl::TMessage& m) {
      if (m.Msg == win::WM_SYSCOMMAND) {
        // The system uses the low four bits of this WParam for itself. They are masked off so that
        // the value can be compared with the SC_ constants.
        commands.push_back(int(m.WParam & 0xFFF0));
        return;
      }
      old(m);
    };
    // The colour is read before attaching because the themed frame replaces it in look mode 1.
    // Read afterwards, it could not show whether modes 0 and 2 leave the form alone.
    designedColor = form->Color();
    frame = AttachThemeForm(form.get());
  }
  // The body runs before the members are destroyed, so a command arriving while the form hides
  // still finds the commands vector alive.
  ~ThemedDialog() {
    if (form->Visible()) form->Hide();
  }
  // The rectangle counts from the window's outer corner, not from the client area, so adding Left
  // and Top is enough. With the form at 40, a button ending at 234 ends at 274 on the screen. The
  // result is the centre of the rectangle, ready for injected clicks.
  win::POINT Screen(const win::RECT& r) const { return {form->Left() + (r.left + r.right) / 2, form->Top() + (r.top + r.bottom) / 2}; }
  std::unique_ptr<vcl::TForm> form;
  // Null unless look mode 1 is on when the dialog is built. This struct never deletes it.
  TThemeForm* frame = nullptr;
  vcl::TColor designedColor = 0;
  std::vector<int> commands;
};

TEST(ThemedFrame, OnlyInLookModeOne) {
  // Indexed by look mode, so only slots 0 and 2 are filled and slot 1 stays unused.
  uint32_t caption[3] = {};
  for (int look : {0, 2}) {
    LookScope scope(look);
    ThemedDialog d;
    EXPECT_EQ(d.frame, nullptr) << look;
    EXPECT_EQ(d.form->Color(), d.designedColor);
    d.form->Show();
    win::input::Pump();
    EXPECT_TRUE(win::SaveWindowPNG(d.form->Handle(), PicturePath("frame_look" + std::to_string(look) + ".png")));
    auto s = win::GetWindowSurface(d.form->Handle());
    caption[look] = s->pixels[size_t(8) * size_t(s->width) + 60] & 0xFFFFFF;
  }
  // the system frame: classic in mode 0, the visual style's in mode 2
  EXPECT_NE(caption[0], caption[2]);
  LookScope scope(1);
  ThemedDialog d;
  ASSERT_NE(d.frame, nullptr);
  // A TColor keeps red in its low byte, so this is red 236, green 233, blue 216. The same colour
  // reads 0xECE9D8 in the surface pixels, which keep blue in the low byte.
  EXPECT_EQ(d.form->Color(), 0xD8E9ECu);
}

TEST(ThemedFrame, DrawnFromTheSkinsActiveAndInactive) {
  LookScope scope(1);
  ThemedDialog d;
  // Fatal on purpose: the lines below go through the frame pointer.
  ASSERT_NE(d.frame, nullptr);
  TFormThemeData* p = TFormThemeData::SharedFormThemeData();
  // C is the inset at the top of the window and B the one at the sides and the bottom. The client
  // area therefore loses 2 * B in width and C + B in height.
  const int C = p->GetFrameMetric(1), B = p->GetFrameMetric(0);
  EXPECT_EQ(C, p->GetFrameMetric(2) + 12);
  d.form->Show();
  win::input::Pump();
  win::RECT wr, cr;
  win::GetWindowRect(d.form->Handle(), &wr);
  win::GetClientRect(d.form->Handle(), &cr);
  EXPECT_EQ(cr.right, (wr.right - wr.left) - 2 * B);
  EXPECT_EQ(cr.bottom, (wr.bottom - wr.top) - C - B);
  // bsDialog: close and help, no icon, the text from 8 to 4 before the help button
  EXPECT_TRUE(d.frame->ButtonVisible(tfbClose));
  EXPECT_TRUE(d.frame->ButtonVisible(tfbHelp));
  EXPECT_FALSE(d.frame->ButtonVisible(tfbMinimize));
  EXPECT_FALSE(d.frame->IconVisible());
  EXPECT_EQ(d.frame->CaptionTextRect().left, 8);
  EXPECT_EQ(d.frame->CaptionTextRect().right, d.frame->ButtonRect(tfbHelp).left - 4);
  EXPECT_EQ(d.frame->ButtonRect(tfbClose).right, 240 - 6);
  EXPECT_EQ(d.frame->ButtonRect(tfbClose).bottom - d.frame->ButtonRect(tfbClose).top, C - 9);

  // The checks in here are EXPECT and not ASSERT, because a fatal assertion returns without a
  // value and cannot stand in a lambda that returns a pointer.
  auto shot = [&](const char* name) {
    auto live = win::GetWindowSurface(d.form->Handle());
    EXPECT_TRUE(win::SaveWindowPNG(d.form->Handle(), PicturePath(name)));
    return live ? std::make_shared<win::detail::Surface>(*live) : nullptr;  // a copy: the surface lives on
  };
  win::SetForegroundWindow(d.form->Handle());
  win::input::Pump();
  ASSERT_TRUE(d.form->Active());
  auto active = shot("frame_look1_active.png");
  ASSERT_TRUE(active);
  // A second window has to take the foreground so that the dialog becomes inactive while it stays
  // visible.
  std::unique_ptr<vcl::TForm> other(vcl::CreateFormNew<vcl::TForm>(nullptr));
  other->SetBounds(400, 300, 100, 80);
  other->Show();
  win::SetForegroundWindow(other->Handle());
  win::input::Pump();
  ASSERT_FALSE(d.form->Active());
  auto inactive = shot("frame_look1_inactive.png");
  other->Hide();
  // the caption's blue: deep when active, paler when not; the client keeps the dialog colour
  auto at = [](const std::shared_ptr<win::detail::Surface>& s, int x, int y) {
    return s->pixels[size_t(y) * size_t(s->width) + size_t(x)] & 0xFFFFFF;
  };
  const int W = wr.right - wr.left, H = wr.bottom - wr.top;
  ASSERT_EQ(active->width, W);
  uint32_t a = at(active, W / 2, C / 2), i = at(inactive, W / 2, C / 2);
  EXPECT_GT(a & 0xFF, 180u) << std::hex << a;          // blue
  EXPECT_LT((a >> 16) & 0xFF, 60u) << std::hex << a;   // little red
  EXPECT_GT((i >> 16) & 0xFF, 90u) << std::hex << i;   // paler
  EXPECT_EQ(at(active, W / 2, C + 40), 0xECE9D8u);    // client: the dialog colour (236, 233, 216)
  EXPECT_NE(at(active, 1, H / 2), at(inactive, 1, H / 2));  // the side border follows the state
}

TEST(ThemedFrame, CaptionButtonsSendTheirCommands) {
  LookScope scope(1);
  ThemedDialog d;
  ASSERT_NE(d.frame, nullptr);
  d.form->Show();
  win::input::Pump();
  // Taken after Show and Pump, when the form is in place. The points are in screen coordinates, as
  // both WM_NCHITTEST and the injected mouse expect.
  const win::POINT close = d.Screen(d.frame->ButtonRect(tfbClose)), help = d.Screen(d.frame->ButtonRect(tfbHelp));
  EXPECT_EQ(win::SendMessageA(d.form->Handle(), win::WM_NCHITTEST, 0, win::MAKELPARAM(close.x, close.y)), win::HTCLOSE);
  EXPECT_EQ(win::SendMessageA(d.form->Handle(), win::WM_NCHITTEST, 0, win::MAKELPARAM(help.x, help.y)), win::HTHELP);
  EXPECT_EQ(win::SendMessageA(d.form->Handle(), win::WM_NCHITTEST, 0, win::MAKELPARAM(d.form->Left() + 60, d.form->Top() + 10)),
            win::HTCAPTION);

  win::input::Click(help.x, help.y);
  win::input::Pump();
  EXPECT_EQ(d.commands, (std::vector<int>{int(win::SC_CONTEXTHELP)}));
  // Cleared after each step so that the next comparison sees only its own commands.
  d.commands.clear();
  win::input::Click(close.x, close.y);
  win::input::Pump();
  EXPECT_EQ(d.commands, (std::vector<int>{int(win::SC_CLOSE)}));
  d.commands.clear();

  // pressed on close, released over help: nothing
  win::input::MoveTo(close.x, close.y);
  win::input::ButtonDown();
  win::input::Pump();
  EXPECT_EQ(d.frame->PressedButton(), int(tfbClose));
  win::input::MoveTo(help.x, help.y);
  win::input::Pump();
  // Still held down, yet nothing counts as pressed while the mouse is off the button where the
  // press began. The help button under it does not take over the press.
  EXPECT_EQ(d.frame->PressedButton(), int(tfbNone));
  win::input::ButtonUp();
  win::input::Pump();
  EXPECT_TRUE(d.commands.empty());
  // pressed, moved off and back, released: close
  win::input::MoveTo(close.x, close.y);
  win::input::ButtonDown();
  win::input::MoveTo(close.x - 60, close.y + 40);
  win::input::Pump();
  win::input::MoveTo(close.x, close.y);
  win::input::Pump();
  // No new press was made, so the frame has remembered the button through the trip outside. Only
  // the release ends that, as the CapturedButton check below shows.
  EXPECT_EQ(d.frame->PressedButton(), int(tfbClose));
  win::input::ButtonUp();
  win::input::Pump();
  EXPECT_EQ(d.commands, (std::vector<int>{int(win::SC_CLOSE)}));
  EXPECT_EQ(d.frame->CapturedButton(), int(tfbNone));
}

TEST(ThemedFrame, MinimizeWithoutMaximizeAndTheTrackingHeight) {
  LookScope scope(1);
  ThemedDialog d(vcl::bsSizeable, vcl::TBorderIcons{vcl::biSystemMenu, vcl::biMinimize});
  ASSERT_NE(d.frame, nullptr);
  d.form->Show();
  win::input::Pump();
  EXPECT_TRUE(d.frame->IconVisible());
  EXPECT_TRUE(d.frame->ButtonVisible(tfbMinimize));
  // With only biMinimize set, the maximize button is still shown, but disabled. The click on it
  // further down must send no command.
  EXPECT_TRUE(d.frame->ButtonVisible(tfbMaximize));
  EXPECT_FALSE(d.frame->ButtonVisible(tfbHelp));
  EXPECT_EQ(d.frame->ButtonState(tfbMaximize), int(tbsDisabled));
  EXPECT_EQ(d.frame->CaptionTextRect().left, d.frame->IconRect().right + 4);
  EXPECT_EQ(d.frame->CaptionTextRect().right, d.frame->ButtonRect(tfbMinimize).left - 4);
  const win::POINT max = d.Screen(d.frame->ButtonRect(tfbMaximize)), min = d.Screen(d.frame->ButtonRect(tfbMinimize));
  win::input::Click(max.x, max.y);
  win::input::Pump();
  EXPECT_TRUE(d.commands.empty());
  win::input::Click(min.x, min.y);
  win::input::Pump();
  EXPECT_EQ(d.commands, (std::vector<int>{int(win::SC_MINIMIZE)}));
  // Zeroed first, so a height found afterwards was written while the message was handled.
  win::MINMAXINFO mm{};
  win::SendMessageA(d.form->Handle(), win::WM_GETMINMAXINFO, 0, reinterpret_cast<win::LPARAM>(&mm));
  TFormThemeData* p = TFormThemeData::SharedFormThemeData();
  // Caption plus bottom border: at this height the client area has shrunk to nothing and the frame
  // is still whole.
  EXPECT_EQ(mm.ptMinTrackSize.y, p->GetFrameMetric(1) + p->GetFrameMetric(0));
  EXPECT_TRUE(win::SaveWindowPNG(d.form->Handle(), PicturePath("frame_look1_sizeable.png")));
}

}  // namespace

namespace {

win::RECT RegionBox(win::HWND h) {
  // GetWindowRgn copies into a region that must already exist, hence the empty one made here. The
  // copy belongs to the caller and is deleted below. A window without a region gives an all-zero
  // box.
  win::HRGN r = win::CreateRectRgn(0, 0, 0, 0);
  win::RECT box{};
  if (win::GetWindowRgn(h, r) != win::ERROR) win::GetRgnBox(r, &box);
  win::DeleteObject(r);
  return box;
}

TEST(ThemedFrame, RegionFollowsTheSize) {
  LookScope scope(1);
  ThemedDialog d(vcl::bsSizeable);
  ASSERT_NE(d.frame, nullptr);
  d.form->Show();
  win::input::Pump();
  win::HWND h = d.form->Handle();
  // Region coordinates start at the window's own corner, so the right and bottom of the box equal
  // the window's width and height.
  EXPECT_EQ(RegionBox(h).right, 240);
  win::HRGN r = win::CreateRectRgn(0, 0, 0, 0);
  win::GetWindowRgn(h, r);
  EXPECT_FALSE(win::PtInRegion(r, 0, 0));    // rounded top corners
  EXPECT_FALSE(win::PtInRegion(r, 239, 1));
  EXPECT_TRUE(win::PtInRegion(r, 5, 0));
  EXPECT_TRUE(win::PtInRegion(r, 0, 149));   // square bottom corners
  win::DeleteObject(r);
  // growing: the region is set before the move
  d.form->SetBounds(d.form->Left(), d.form->Top(), 300, 180);
  // Checked with no pump or paint in between. A region clips its window, so one still 240 wide
  // would cut off the newly gained part.
  EXPECT_EQ(RegionBox(h).right, 300);
  EXPECT_EQ(RegionBox(h).bottom, 180);
  // shrinking: at the next non-client paint
  d.form->SetBounds(d.form->Left(), d.form->Top(), 200, 120);
  // Called for its effect, not its result: fetching the surface brings on the pending non-client
  // paint, which fits the region to 200 x 120.
  win::GetWindowSurface(h);
  EXPECT_EQ(RegionBox(h).right, 200);
  EXPECT_EQ(RegionBox(h).bottom, 120);
}

}  // namespace
