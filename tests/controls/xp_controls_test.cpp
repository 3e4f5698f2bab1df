// The base control: smooth switch, modified protocol, erasing and printing with its frame.
#include <gtest/gtest.h>

#include <memory>

#include "test_dib.h"
#include "vcl/forms.h"
#include "xp_controls.h"

using namespace ctl;
using ctltest::Dib;

namespace {

// A control that fills its client area green and draws its frame red through GetWindowDC.
class TFramed : public TXPCustomControl {
  VCL_CLASS(TFramed, TXPCustomControl)
 public:
  using TXPCustomControl::TXPCustomControl;
  // smoothChanges counts notifications, not calls to SetSmoothDraw; stores counts requests to
  // store the state. The tests read both to see which calls got through.
  int smoothChanges = 0, stores = 0;
  bool modified = false;
  // Counts first and then hands on to the base, so the base still reacts to the switch as it does
  // in a plain control.
  void SmoothDrawChanged() override {
    ++smoothChanges;
    TXPCustomControl::SmoothDrawChanged();
  }
  bool GetModified() override { return modified; }
  void StoreModified() override { ++stores; }

 protected:
  void CreateParams(vcl::TCreateParams& p) override {
    TXPCustomControl::CreateParams(p);
    // The border gives the window a non-client area, so client and window coordinates differ and
    // the print test can tell the two apart.
    p.Style |= win::WS_BORDER;
  }
  void Paint() override {
    Canvas()->Brush()->SetColor(0x00FF00);
    Canvas()->FillRect(ClientRect());
  }
  void WMNCPaint(vcl::TMessage&) {
    // This is the call the hook redirects: while printing it yields the print context, so the same
    // painting code reaches the print instead of the window.
    win::HDC dc = win::GetWindowDC(Handle());
    win::HBRUSH red = win::CreateSolidBrush(0x0000FF);
    // Only the top row of the window turns red. The print tests rely on this: (20, 0) shows the
    // frame and (20, 15) the client.
    win::RECT r{0, 0, Width(), 1};
    win::FillRect(dc, &r, red);
    win::DeleteObject(red);
    win::ReleaseDC(Handle(), dc);
  }

 public:
  // The initialiser runs once during static initialisation, so no test has to register the handler
  // itself.
  static inline bool registered = [] {
    XPRegisterMessage<TFramed>(win::WM_NCPAINT, &TFramed::WMNCPaint);
    return true;
  }();
};

struct BaseControl : ::testing::Test {
  void SetUp() override {
    // Installed again for each test, so a test that removes the hook cannot spoil the next one.
    InstallGetWindowDCHook();
    form.reset(vcl::CreateFormNew<vcl::TForm>(nullptr));
    form->SetBounds(0, 0, 200, 120);
    // The form owns the control and frees it, so the fixture keeps only a plain pointer.
    c = new TFramed(form.get());
    c->SetParent(form.get());
    c->SetBounds(10, 10, 40, 30);
    form->Show();
  }
  void TearDown() override { form->Hide(); }
  std::unique_ptr<vcl::TForm> form;
  TFramed* c = nullptr;
};

TEST_F(BaseControl, SmoothSwitchAndStyle) {
  EXPECT_FALSE(c->SmoothDraw());
  EXPECT_TRUE(c->ControlStyle.Contains(vcl::csDisplayDragImage));
  c->SetSmoothDraw(true);
  c->SetSmoothDraw(true);
  c->SetSmoothDraw(false);
  // Three calls give two changes: the second true equals the current value and must not notify.
  EXPECT_EQ(c->smoothChanges, 2);
}

TEST_F(BaseControl, ModifiedProtocol) {
  TXPCustomControl plain(nullptr);
  // The base control has no notion of a changed value and answers 0.
  EXPECT_EQ(plain.Perform(XPM_MODIFIED, 1), 0);
  EXPECT_EQ(c->Perform(XPM_MODIFIED, 1), 0);
  c->modified = true;
  EXPECT_EQ(c->Perform(XPM_MODIFIED, 1), 1);
  // The first parameter picks the action: 1 asks whether the value changed, 2 stores it and 3 is
  // ignored.
  EXPECT_EQ(c->Perform(XPM_MODIFIED, 2), 0);
  EXPECT_EQ(c->stores, 1);
  EXPECT_EQ(c->Perform(XPM_MODIFIED, 3), 0);  // nothing
  EXPECT_EQ(c->stores, 1);
  // through the window, as a container sends it
  EXPECT_EQ(win::SendMessageA(c->Handle(), XPM_MODIFIED, 1, 0), 1);
}

TEST_F(BaseControl, EraseBackgroundErasesNothing) {
  Dib d(40, 30);
  d.Fill(0x123456);
  // The answer 1 tells Windows that the background is done, so it does not erase either; the fill
  // colour must survive.
  EXPECT_EQ(c->Perform(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(d.dc)), 1);
  EXPECT_EQ(d.At(5, 5), 0x123456u);
}

TEST_F(BaseControl, PrintDrawsTheFrameIntoThePrintContext) {
  ASSERT_NE(GetWindowDCHook.Address, nullptr);
  Dib d(40, 30);
  d.Fill(0xFFFFFF);
  EXPECT_EQ(c->Perform(win::WM_PRINT, reinterpret_cast<win::WPARAM>(d.dc), win::PRF_CLIENT), 1);
  EXPECT_EQ(d.At(20, 15), 0x00FF00u);  // the client at the origin (PRF_CLIENT alone)
  EXPECT_EQ(d.At(20, 0), 0x0000FFu);   // then the frame, drawn by the control's non-client painting
  // Both printing marks must be gone afterwards, or ordinary painting would still be treated as
  // printing.
  EXPECT_FALSE(XPPrintingNonClient);
  EXPECT_FALSE(c->ControlState.Contains(vcl::csPaintCopy));
  // outside printing GetWindowDC is the real one again
  win::HDC real = win::GetWindowDC(c->Handle());
  EXPECT_EQ(win::WindowFromDC(real), c->Handle());
  win::ReleaseDC(c->Handle(), real);
  Dib d2(40, 30);
  d2.Fill(0xFFFFFF);
  c->Perform(win::WM_PRINT, reinterpret_cast<win::WPARAM>(d2.dc), win::PRF_CLIENT | win::PRF_NONCLIENT);
  EXPECT_EQ(d2.At(20, 15), 0x00FF00u);  // the client, placed inside the frame
  EXPECT_EQ(d2.At(20, 0), 0x0000FFu);
  // without the redirection the frame goes to the window, not into the print
  RemoveGetWindowDCHook();
  d.Fill(0xFFFFFF);
  c->Perform(win::WM_PRINT, reinterpret_cast<win::WPARAM>(d.dc), win::PRF_CLIENT);
  // Row 0 keeps the green of the client, because the red line went to the window's own context.
  EXPECT_EQ(d.At(20, 0), 0x00FF00u);
  InstallGetWindowDCHook();
}

TEST_F(BaseControl, PrintClientPaintsUnlessHiddenAndChecked) {
  Dib d(40, 30);
  d.Fill(0xFFFFFF);
  c->Perform(win::WM_PRINTCLIENT, reinterpret_cast<win::WPARAM>(d.dc), win::PRF_CLIENT | win::PRF_CHECKVISIBLE);
  EXPECT_EQ(d.At(5, 5), 0x00FF00u);
  d.Fill(0xFFFFFF);
  c->Hide();
  // PRF_CHECKVISIBLE makes a hidden control skip painting; the last call shows that without the
  // flag it paints even while hidden.
  c->Perform(win::WM_PRINTCLIENT, reinterpret_cast<win::WPARAM>(d.dc), win::PRF_CLIENT | win::PRF_CHECKVISIBLE);
  EXPECT_EQ(d.At(5, 5), 0xFFFFFFu);
  c->Perform(win::WM_PRINTCLIENT, reinterpret_cast<win::WPARAM>(d.dc), win::PRF_CLIENT);
  EXPECT_EQ(d.At(5, 5), 0x00FF00u);
}

}  // namespace
