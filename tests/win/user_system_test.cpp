// The clipboard, global memory, monitors, metrics, parameters, cursor and caret.
#include <cstring>

#include "user_test_util.h"

using namespace win;
using namespace usertest;

namespace {

// Calls the system services that stand beside the message flow and compares their answers with the
// simulated desktop: one 1024 x 768 screen whose work area ends at 738. Where a test needs another
// desktop it changes it through settings:: and reads it back through the ordinary calls. Such
// changes are not undone here; the tests count on the ResetWindowManager calls of the base
// fixture. Popup menus have no user to click them, so an answer is set before TrackPopupMenu runs.
// Clipboard contents travel as global memory handles, which must be locked before they are read.
class SystemTest : public UserTest {};

// Makes a moveable block in the form that CF_TEXT needs: the extra byte holds the terminating
// zero, so "x" takes 2 bytes. The block is unlocked before it is handed out, and it passes to the
// clipboard once SetClipboardData accepts it.
HGLOBAL Text(const char* s) {
  size_t n = std::strlen(s) + 1;
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(g), s, n);
  GlobalUnlock(g);
  return g;
}

TEST_F(SystemTest, ClipboardRoundTripWithTextForms) {
  HWND h = Top("t", 0, 0, 10, 10, WS_POPUP);
  EXPECT_EQ(SetClipboardData(CF_TEXT, Text("x")), nullptr);  // not open
  DWORD seq = GetClipboardSequenceNumber();
  ASSERT_TRUE(OpenClipboard(h));
  EXPECT_FALSE(OpenClipboard(reinterpret_cast<HWND>(0x77)));  // someone else while it is open
  // Emptying is what makes the window that opened the clipboard its owner, which GetClipboardOwner
  // still reports after the close.
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL g = Text("Caf\xE9 1");
  EXPECT_EQ(SetClipboardData(CF_TEXT, g), g);
  UINT custom = RegisterClipboardFormatA("CadBridge Data");
  // Format names ignore case, so both spellings give one id. The name read back later is the
  // spelling registered first.
  EXPECT_EQ(RegisterClipboardFormatA("cadbridge data"), custom);
  EXPECT_GE(custom, 0xC000u);
  SetClipboardData(custom, Text("raw"));
  EXPECT_TRUE(CloseClipboard());
  EXPECT_GT(GetClipboardSequenceNumber(), seq);
  EXPECT_EQ(GetClipboardOwner(), h);

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));  // made from the text on demand
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // closed
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto* u = static_cast<const char16_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(std::u16string(u), u"Caf\u00E9 1");
  GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
  std::vector<UINT> formats;
  // Enumeration starts from 0, and each call takes the format returned before, until 0 ends it.
  // Formats that were set come first, in the order they were set; the derived CF_UNICODETEXT is in
  // the list as well.
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) formats.push_back(f);
  ASSERT_GE(formats.size(), 3u);
  EXPECT_EQ(formats[0], CF_TEXT);
  EXPECT_EQ(formats[1], custom);
  EXPECT_TRUE(Has(formats, CF_UNICODETEXT));
  char name[32];
  // The count leaves out the terminating zero.
  EXPECT_EQ(GetClipboardFormatNameA(custom, name, sizeof name), 14);
  EXPECT_STREQ(name, "CadBridge Data");

  // wide text in, 8-bit text out
  EmptyClipboard();
  // Seven characters and the zero make 16 bytes. The euro sign U+20AC must become the single byte
  // 0x80, so the conversion needs the code page's table and can't just cut off the high byte.
  const char16_t wide[] = u"\u00C4pfel \u20AC";
  HGLOBAL w = GlobalAlloc(GMEM_MOVEABLE, sizeof wide);
  std::memcpy(GlobalLock(w), wide, sizeof wide);
  GlobalUnlock(w);
  SetClipboardData(CF_UNICODETEXT, w);
  auto* a = static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT)));
  EXPECT_STREQ(a, "\xC4pfel \x80");
  GlobalUnlock(GetClipboardData(CF_TEXT));
  // The custom format went with EmptyClipboard and was not set again.
  EXPECT_FALSE(IsClipboardFormatAvailable(custom));

  // metafile handles are kept as given
  HENHMETAFILE emf = reinterpret_cast<HENHMETAFILE>(0xE0F);
  SetClipboardData(CF_ENHMETAFILE, emf);
  EXPECT_EQ(GetClipboardData(CF_ENHMETAFILE), emf);
  CloseClipboard();
}

TEST_F(SystemTest, GlobalMemoryLocksAndSizes) {
  HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 10);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GlobalSize(m), 10u);
  auto* p = static_cast<unsigned char*>(GlobalLock(m));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[9], 0);
  EXPECT_NE(static_cast<void*>(p), m);  // moveable: the handle is not the pointer
  EXPECT_EQ(GlobalHandle(p), m);
  // The second lock raises the count to 2. The first unlock leaves 1 and returns TRUE; the second
  // reaches 0 and returns FALSE, which here means unlocked and not failed.
  EXPECT_TRUE(GlobalLock(m) != nullptr);
  EXPECT_TRUE(GlobalUnlock(m));   // still locked once
  EXPECT_FALSE(GlobalUnlock(m));  // now unlocked
  p[0] = 7;
  // The block may move when it grows, so the handle is taken from the result and the contents are
  // checked through a new lock.
  m = GlobalReAlloc(m, 100, GMEM_MOVEABLE);
  EXPECT_EQ(GlobalSize(m), 100u);
  EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(m))[0], 7);
  GlobalUnlock(m);
  // GlobalFree returns null on success and the handle itself on failure.
  EXPECT_EQ(GlobalFree(m), nullptr);
  EXPECT_EQ(GlobalFree(m), m);  // twice fails
  EXPECT_EQ(GlobalLock(m), nullptr);
  HGLOBAL f = GlobalAlloc(GMEM_FIXED, 4);
  EXPECT_EQ(GlobalLock(f), f);
  GlobalFree(f);
}

TEST_F(SystemTest, MonitorsWorkAreasAndNearestMonitor) {
  MONITORINFO mi;
  HMONITOR m = MonitorFromPoint(POINT{100, 100}, MONITOR_DEFAULTTONULL);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(GetMonitorInfoA(m, &mi));
  EXPECT_EQ(mi.rcMonitor.right, 1024);
  EXPECT_EQ(mi.rcWork.bottom, 738);
  EXPECT_EQ(mi.dwFlags, MONITORINFOF_PRIMARY);
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work.bottom, 738);
  EXPECT_EQ(MonitorFromPoint(POINT{5000, 5000}, MONITOR_DEFAULTTONULL), nullptr);

  // The second monitor starts at the right edge of the first and is 1280 wide, so the virtual
  // screen spans 1024 + 1280 = 2304. SM_CXSCREEN still measures the primary monitor alone.
  settings::SetMonitors({{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 738}},
                         {RECT{1024, 0, 2304, 1024}, RECT{1024, 0, 2304, 1024}}});
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 2304);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  HMONITOR second = MonitorFromPoint(POINT{9000, 500}, MONITOR_DEFAULTTONEAREST);  // far to the right
  ASSERT_TRUE(GetMonitorInfoA(second, &mi));
  EXPECT_EQ(mi.rcMonitor.left, 1024);
  EXPECT_EQ(mi.dwFlags, 0u);
  HWND w = Top("w", 1500, 100, 300, 200, WS_POPUP);
  ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi));
  EXPECT_EQ(mi.rcMonitor.left, 1024);
  int count = 0;
  // The callback can't capture, so the counter travels through the LPARAM. Returning TRUE keeps
  // the enumeration going.
  EnumDisplayMonitors(
      nullptr, nullptr, [](HMONITOR, HDC, RECT*, LPARAM l) { ++*reinterpret_cast<int*>(l); return TRUE; },
      reinterpret_cast<LPARAM>(&count));
  EXPECT_EQ(count, 2);
  // Too small for the structure, so the call must refuse it and not write past the size that was
  // stated.
  mi.cbSize = 12;
  EXPECT_FALSE(GetMonitorInfoA(second, &mi));
}

TEST_F(SystemTest, ClassicMetricsAndParameters) {
  struct Case {
    int index, value;
  };
  // SM_CYFULLSCREEN follows from two other values: a work area 738 high less a caption of 19 gives
  // 719.
  const Case cases[] = {{SM_CXSCREEN, 1024}, {SM_CYSCREEN, 768}, {SM_CYCAPTION, 19}, {SM_CXBORDER, 1},
                        {SM_CXEDGE, 2},      {SM_CXFRAME, 4},    {SM_CXDLGFRAME, 3}, {SM_CXVSCROLL, 16},
                        {SM_CYSMCAPTION, 15}, {SM_CXDOUBLECLK, 4}, {SM_CYFULLSCREEN, 719}, {SM_CMOUSEBUTTONS, 3}};
  for (auto& c : cases) EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
  settings::SetSystemMetric(SM_CYCAPTION, 23);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 23);

  NONCLIENTMETRICSA ncm;
  ncm.cbSize = 340;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 340, &ncm, 0));
  EXPECT_STREQ(ncm.lfCaptionFont.lfFaceName, "Tahoma");
  EXPECT_EQ(ncm.lfCaptionFont.lfWeight, 700);
  ncm.cbSize = 100;
  // The size parameter is 0 here, so the refusal comes from the structure's own cbSize.
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &ncm, 0));
  BOOL full = FALSE;
  EXPECT_TRUE(SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &full, 0));
  EXPECT_TRUE(full);
  settings::SetSystemParameter(SPI_GETDRAGFULLWINDOWS, 0);
  SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
  EXPECT_FALSE(full);
  UINT lines = 0;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  EXPECT_EQ(lines, 3u);
}

TEST_F(SystemTest, CursorCaretAndMenus) {
  HWND h = Top("t", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW), beam = LoadCursorA(nullptr, IDC_IBEAM);
  ASSERT_NE(arrow, nullptr);
  EXPECT_NE(arrow, beam);
  EXPECT_EQ(SystemCursorId(beam), 32513);
  SetCursor(beam);
  EXPECT_EQ(GetCursor(), beam);
  // The move replaces the beam set by hand with the arrow that the fixture gave the "Rec" class.
  input::MoveTo(50, 50);  // the default WM_SETCURSOR sets the class cursor
  input::Pump();
  EXPECT_EQ(GetCursor(), arrow);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 50);

  EXPECT_TRUE(CreateCaret(h, nullptr, 1, 14));
  // A new caret starts hidden with a count of 1, and ShowCaret brings the count down to 0.
  EXPECT_EQ(GetCaretState().hideCount, 1);
  EXPECT_TRUE(ShowCaret(h));
  SetCaretPos(7, 3);
  CaretState c = GetCaretState();
  EXPECT_EQ(c.hwnd, h);
  EXPECT_EQ(c.hideCount, 0);
  EXPECT_EQ(c.pos.x, 7);
  EXPECT_EQ(c.height, 14);
  EXPECT_FALSE(ShowCaret(h));  // already shown
  EXPECT_TRUE(DestroyCaret());
  EXPECT_EQ(GetCaretState().hwnd, nullptr);

  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, 101, "&Copy");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  SetPopupMenuAnswer(101);
  // TPM_RETURNCMD makes the chosen command the return value. Without the flag, as in the second
  // call, the result is only TRUE and the command arrives as WM_COMMAND, so the queue is pumped
  // before the log is searched.
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 10, 20, 0, h, nullptr), 101);
  ASSERT_EQ(RecordedMenus().size(), 1u);
  EXPECT_EQ(RecordedMenus()[0].items, (std::vector<std::string>{"&Copy", ""}));
  Log().clear();
  EXPECT_TRUE(TrackPopupMenu(m, 0, 10, 20, 0, h, nullptr));
  input::Pump();
  bool command = false;
  for (auto& e : Log())
    if (e.hwnd == h && e.msg == WM_COMMAND && LOWORD(e.wp) == 101) command = true;
  EXPECT_TRUE(command);
  EXPECT_TRUE(DestroyMenu(m));

  // items by command or position, submenus, states, and an answer chosen by its text
  HMENU bar = CreatePopupMenu(), sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 201, "&Paste");
  AppendMenuA(sub, MF_STRING | MF_GRAYED, 202, "&Delete");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&Edit");
  // Inserting at position 0 moves the submenu to position 1, where the calls below expect it.
  InsertMenuA(bar, 0, MF_BYPOSITION | MF_STRING, 100, "&File");
  EXPECT_EQ(GetMenuItemID(bar, 0), 100u);
  EXPECT_EQ(GetSubMenu(bar, 1), sub);
  EXPECT_EQ(GetMenuItemID(bar, 1), UINT(-1));
  // EnableMenuItem and CheckMenuItem return the state before the change: grayed for 202, and 0 for
  // the unchecked 201.
  EXPECT_EQ(EnableMenuItem(bar, 202, MF_ENABLED), DWORD(MF_GRAYED));  // found inside the submenu
  EXPECT_EQ(CheckMenuItem(bar, 201, MF_CHECKED), 0u);
  EXPECT_TRUE(GetMenuState(bar, 201, MF_BYCOMMAND) & MF_CHECKED);
  char text[16];
  EXPECT_EQ(GetMenuStringA(bar, 1, text, sizeof text, MF_BYPOSITION), 5);
  EXPECT_STREQ(text, "&Edit");
  // The text matches "&Delete" without its ampersand. An answer that no item carries gives 0, as
  // when the user dismisses the menu.
  SetPopupMenuAnswerText("Delete");
  EXPECT_EQ(TrackPopupMenu(bar, TPM_RETURNCMD, 0, 0, 0, h, nullptr), 202);
  SetPopupMenuAnswerText("Nothing");
  EXPECT_EQ(TrackPopupMenu(bar, TPM_RETURNCMD, 0, 0, 0, h, nullptr), 0);
  // Deleting an item that opens a submenu destroys the submenu too, so only the bar is left to
  // destroy.
  EXPECT_TRUE(DeleteMenu(bar, 1, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub));
  EXPECT_EQ(GetMenuItemCount(bar), 1);
  DestroyMenu(bar);

  // The window keeps one system menu of its own, so a second call returns the same handle. A
  // missing item reads as UINT(-1), and the menu dies with its window.
  HMENU sys = GetSystemMenu(h, FALSE);
  EXPECT_EQ(GetSystemMenu(h, FALSE), sys);
  EXPECT_TRUE(DeleteMenu(sys, SC_MAXIMIZE, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(sys, SC_MAXIMIZE, MF_BYCOMMAND), UINT(-1));
  DestroyWindow(h);
  EXPECT_FALSE(IsMenu(sys));

  HICON app = LoadIconA(nullptr, IDI_APPLICATION);
  EXPECT_NE(app, nullptr);
  EXPECT_EQ(LoadIconA(nullptr, IDI_APPLICATION), app);
  EXPECT_EQ(LoadIconA(nullptr, "NOSUCHICON"), nullptr);
}

}  // namespace
