// Painting: update regions, WM_PAINT into the top-level surface, clipping of children, the frame,
// WM_PRINT and saving windows as pictures.
#include "user_test_util.h"
#include "win_test_support.h"

#include <sys/mman.h>

#include <cstring>

using namespace win;
using namespace usertest;

namespace {

// Checks what windows draw by reading pixels back, from the top-level window's surface, a memory
// DC or a saved picture. Children paint into the surface of their top-level window, so positions
// are counted from the outer corner of that window: border, child offset and point inside the
// child are added up. A typical test installs a handler with PaintsWith, invalidates something,
// calls input::Pump() to get WM_PAINT delivered, and compares colours. Others follow the update
// region, the frame, WM_PRINT and the caret, and one redirects GetWindowDC at its entry.
class PaintTest : public UserTest {};

// Reads one pixel as 0xRRGGBB, with (0, 0) at the outer corner of the frame. The top byte is
// masked off, so the value for a missing surface or a point outside it, 0xDEADBEEF, can't equal a
// real colour and makes a comparison fail.
uint32_t Pixel(HWND h, int x, int y) {
  auto s = GetWindowSurface(h);
  if (!s || x < 0 || y < 0 || x >= s->width || y >= s->height) return 0xDEADBEEF;
  return s->pixels[size_t(y) * size_t(s->width) + size_t(x)] & 0x00FFFFFF;
}
// COLORREF keeps red in the low byte, the surface keeps blue there, so the two ends are swapped:
// RGB(255, 0, 0) is 0x0000FF as a COLORREF and 0xFF0000 in the surface.
uint32_t Px(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }

// A window that fills what it is asked to paint with a colour.
void PaintsWith(HWND h, COLORREF* color, int* count = nullptr) {
  // The handler keeps the pointers, not the values. A test can change the colour between paints
  // without installing a new handler, but both variables must live as long as the window may be
  // painted.
  Handlers()[h] = [color, count](HWND w, UINT m, WPARAM wp, LPARAM, LRESULT& r) {
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT all;
      GetClientRect(w, &all);
      HBRUSH b = CreateSolidBrush(*color);
      FillRect(dc, &all, b);  // the whole client: the DC clips to the update region
      DeleteObject(b);
      // BeginPaint and EndPaint take the area out of the update region; a handler that returned
      // true without them would be asked to paint again and again.
      EndPaint(w, &ps);
      if (count) ++*count;
      return true;
    }
    if (m == WM_PRINTCLIENT) {
      RECT all;
      GetClientRect(w, &all);
      HBRUSH b = CreateSolidBrush(*color);
      // For WM_PRINTCLIENT the caller's DC comes in wp, so BeginPaint has no place here, and the
      // paint count stays as it is.
      FillRect(reinterpret_cast<HDC>(wp), &all, b);
      DeleteObject(b);
      r = 0;
      return true;
    }
    return false;
  };
}

TEST_F(PaintTest, InvalidatedChildPaintsIntoTheTopLevelSurface) {
  HWND top = Top("t", 50, 50, 200, 150, WS_POPUP | WS_BORDER | WS_VISIBLE);
  HWND child = Child(top, 20, 30, 40, 20);
  COLORREF childColor = RGB(255, 0, 0);
  int parentPaints = 0, childPaints = 0;
  PaintsWith(child, &childColor, &childPaints);
  Handlers()[top] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m == WM_PAINT) parentPaints++;
    return false;  // the default paints nothing but erases with the class brush
  };
  auto s = GetWindowSurface(top);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 200);
  EXPECT_EQ(s->height, 150);
  EXPECT_EQ(Pixel(top, 0, 0), Px(GetSysColor(COLOR_WINDOWFRAME)));  // the border
  EXPECT_EQ(Pixel(top, 5, 5), 0xFFFFFFu);                           // the class brush
  // The border is 1 pixel wide and the child starts at (20, 30), so its point (5, 5) is (26, 36)
  // on the surface. It covers x from 21 to 60, which makes 61, tested next, the first column
  // beside it.
  EXPECT_EQ(Pixel(top, 1 + 20 + 5, 1 + 30 + 5), 0xFF0000u);         // the child
  EXPECT_EQ(Pixel(top, 1 + 20 + 40, 1 + 30), 0xFFFFFFu);            // just right of it

  childColor = RGB(0, 0, 255);
  // The windows have painted before, so the counts start afresh for the one invalidation that
  // follows.
  parentPaints = childPaints = 0;
  InvalidateRect(child, nullptr, FALSE);
  input::Pump();
  EXPECT_EQ(childPaints, 1);
  EXPECT_EQ(parentPaints, 0);
  EXPECT_EQ(Pixel(top, 1 + 20 + 39, 1 + 30 + 19), 0x0000FFu);

  // a part of the child only: the rest keeps its pixels
  childColor = RGB(0, 255, 0);
  RECT part{0, 0, 10, 10};
  InvalidateRect(child, &part, FALSE);
  input::Pump();
  EXPECT_EQ(Pixel(top, 1 + 20 + 5, 1 + 30 + 5), 0x00FF00u);
  // The handler fills the whole client area with green, so blue at (15, 15) shows that the DC was
  // clipped to the 10 by 10 update rectangle.
  EXPECT_EQ(Pixel(top, 1 + 20 + 15, 1 + 30 + 15), 0x0000FFu);

  // hidden, the child leaves its place to the parent
  ShowWindow(child, SW_HIDE);
  EXPECT_EQ(Pixel(top, 1 + 20 + 5, 1 + 30 + 5), 0xFFFFFFu);
}

TEST_F(PaintTest, ClipChildrenKeepsTheParentOffItsChildren) {
  HWND top = Top("t", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = Child(top, 10, 10, 20, 20);
  COLORREF parentColor = RGB(0, 128, 0), childColor = RGB(255, 0, 0);
  int childPaints = 0;
  PaintsWith(top, &parentColor);
  PaintsWith(child, &childColor, &childPaints);
  EXPECT_EQ(Pixel(top, 15, 15), 0xFF0000u);
  EXPECT_EQ(Pixel(top, 5, 5), 0x008000u);
  parentColor = RGB(0, 0, 128);
  childPaints = 0;
  InvalidateRect(top, nullptr, TRUE);
  input::Pump();
  EXPECT_EQ(childPaints, 0);  // WS_CLIPCHILDREN: children are not invalidated with the parent
  EXPECT_EQ(Pixel(top, 5, 5), 0x000080u);
  // The parent filled its whole client area with blue, including the child's place. As the child
  // did not repaint, its red is still there only because the parent's DC left the child out.
  EXPECT_EQ(Pixel(top, 15, 15), 0xFF0000u);

  // without it, invalidating the parent repaints the child too
  SetWindowLongA(top, GWL_STYLE, GetWindowLongA(top, GWL_STYLE) & ~WS_CLIPCHILDREN);
  InvalidateRect(top, nullptr, TRUE);
  input::Pump();
  EXPECT_EQ(childPaints, 1);
  // Now the parent's fill may cover the child's place, so the red here comes from the child's own
  // new paint.
  EXPECT_EQ(Pixel(top, 15, 15), 0xFF0000u);
}

TEST_F(PaintTest, WindowRegionClipsPaintingAndRecalculatesTheFrame) {
  HWND top = Top("t", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND child = Child(top, 10, 10, 40, 20);
  COLORREF red = RGB(255, 0, 0);
  PaintsWith(child, &red);
  Log().clear();
  // The window takes over the region with this call, so the test must neither use nor delete it
  // afterwards.
  SetWindowRgn(child, CreateRectRgn(0, 0, 10, 10), TRUE);
  EXPECT_TRUE(InOrder(MessagesOf(child), {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED}));
  // The child fills its whole 40 by 20 client area, but the region lets through the first 10 by 10
  // pixels: (5, 5) is inside and (15, 15) outside.
  EXPECT_EQ(Pixel(top, 10 + 5, 10 + 5), 0xFF0000u);
  EXPECT_EQ(Pixel(top, 10 + 15, 10 + 15), 0xFFFFFFu);  // outside the region: the parent shows
}

TEST_F(PaintTest, BeginPaintErasesAndReportsTheUpdateArea) {
  HWND top = Top("t", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  input::Pump();
  RECT r{10, 10, 30, 40};
  InvalidateRect(top, &r, TRUE);
  RECT upd;
  // FALSE asks for the rectangle without erasing, so the erase is still due when BeginPaint runs.
  EXPECT_TRUE(GetUpdateRect(top, &upd, FALSE));
  EXPECT_EQ(upd.left, 10);
  EXPECT_EQ(upd.bottom, 40);
  PAINTSTRUCT seen{};
  std::vector<UINT> order;
  Handlers()[top] = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT&) {
    // The erase is noted but not answered, so the default still fills the area with the class
    // brush. That is why fErase is false further down.
    if (m == WM_ERASEBKGND) order.push_back(m);
    if (m == WM_PAINT) {
      order.push_back(m);
      BeginPaint(w, &seen);
      EndPaint(w, &seen);
      return true;
    }
    return false;
  };
  input::Pump();
  EXPECT_EQ(order, (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));  // the erase comes from BeginPaint
  EXPECT_EQ(seen.rcPaint.left, 10);
  EXPECT_EQ(seen.rcPaint.top, 10);
  EXPECT_EQ(seen.rcPaint.right, 30);
  EXPECT_EQ(seen.rcPaint.bottom, 40);
  EXPECT_FALSE(seen.fErase);  // the class brush erased it
  // The paint has emptied the update region, so a second query finds nothing.
  EXPECT_FALSE(GetUpdateRect(top, &upd, FALSE));

  order.clear();
  InvalidateRect(top, nullptr, FALSE);
  // Takes the area back before the loop runs; with nothing left to paint, no WM_PAINT may come.
  ValidateRect(top, nullptr);
  input::Pump();
  EXPECT_TRUE(order.empty());
  HWND hidden = Top("h", 0, 0, 10, 10, WS_POPUP);
  InvalidateRect(hidden, nullptr, TRUE);
  EXPECT_FALSE(GetUpdateRect(hidden, &upd, FALSE));  // nothing to paint while hidden
}

TEST_F(PaintTest, FrameAndCaptionFollowTheActivation) {
  HWND a = Top("Active", 0, 0, 200, 100);
  EXPECT_EQ(Pixel(a, 100, 10), Px(GetSysColor(COLOR_ACTIVECAPTION)));
  // Creating a second visible window moves the activation to it, so the first one's caption must
  // be redrawn in the inactive colour without further help.
  HWND b = Top("Other", 300, 0, 200, 100);
  ASSERT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(Pixel(a, 100, 10), Px(GetSysColor(COLOR_INACTIVECAPTION)));
  EXPECT_EQ(Pixel(b, 100, 10), Px(GetSysColor(COLOR_ACTIVECAPTION)));
  // the outer edge of the raised frame, then the client area with the class brush
  EXPECT_EQ(Pixel(b, 0, 50), Px(GetSysColor(COLOR_3DLIGHT)));
  EXPECT_EQ(Pixel(b, 100, 60), 0xFFFFFFu);

  wintest::TempDir dir;
  std::string png = dir / "window.png";
  ASSERT_TRUE(SaveWindowPNG(b, png));
  std::string bytes = wintest::ReadAll(png);
  ASSERT_GT(bytes.size(), 8u);
  // A PNG file starts with an 8-byte signature whose second to fourth bytes are the letters; the
  // size check above asks for more than the signature.
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  EXPECT_FALSE(SaveWindowPNG(reinterpret_cast<HWND>(0x4321), png));
}

TEST_F(PaintTest, PrintDrawsFrameClientAndChildrenIntoAnyDC) {
  HWND top = Top("t", 0, 0, 60, 40, WS_POPUP | WS_BORDER);
  HWND child = Child(top, 10, 10, 20, 10);
  COLORREF red = RGB(255, 0, 0);
  PaintsWith(child, &red);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 60, 40);
  ReleaseDC(nullptr, screen);
  // The old bitmap is kept so that it can be put back at the end: a bitmap can't be deleted while
  // it is selected into a DC.
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT all{0, 0, 60, 40};
  // A colour that none of the windows draws, so an untouched pixel can be told from a printed one.
  HBRUSH gray = CreateSolidBrush(RGB(1, 2, 3));
  FillRect(mem, &all, gray);
  DeleteObject(gray);

  // hidden with PRF_CHECKVISIBLE: nothing
  SendMessageA(top, WM_PRINT, reinterpret_cast<WPARAM>(mem), PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT);
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(1, 2, 3));
  // The window is still hidden. Without PRF_CHECKVISIBLE that doesn't matter, and frame,
  // background and child are drawn into the DC.
  SendMessageA(top, WM_PRINT, reinterpret_cast<WPARAM>(mem),
               PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
  EXPECT_EQ(GetPixel(mem, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(GetPixel(mem, 5, 5), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mem, 1 + 10 + 2, 1 + 10 + 2), RGB(255, 0, 0));
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
}

TEST_F(PaintTest, WindowDCsReachTheFrameAndClientDCsDoNot) {
  HWND top = Top("t", 0, 0, 60, 40, WS_POPUP | WS_BORDER | WS_VISIBLE);
  input::Pump();
  HDC dc = GetDC(top);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(WindowFromDC(dc), top);
  HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
  // Reaches past the client area on each side, so where the colour ends is decided by the DC's
  // clipping and not by the rectangle.
  RECT big{-5, -5, 100, 100};
  FillRect(dc, &big, b);
  EXPECT_EQ(ReleaseDC(top, dc), 1);
  EXPECT_EQ(Pixel(top, 0, 0), Px(GetSysColor(COLOR_WINDOWFRAME)));  // outside the client: untouched
  EXPECT_EQ(Pixel(top, 1, 1), 0x0000FFu);
  // The same fill through a window DC, which counts from the outer corner and takes in the frame,
  // now reaches the border pixel.
  dc = GetWindowDC(top);
  FillRect(dc, &big, b);
  ReleaseDC(top, dc);
  EXPECT_EQ(Pixel(top, 0, 0), 0x0000FFu);
  DeleteObject(b);
  EXPECT_EQ(ReleaseDC(top, reinterpret_cast<HDC>(0x999)), 0);
}

HDC gRedirected = reinterpret_cast<HDC>(0x5151);
// Stands in for GetWindowDC and so has its signature. The handle it returns is a mere marker to
// compare with and must not be drawn on.
HDC Redirect(HWND) { return gRedirected; }

// A page within reach of a 32-bit jump from `from` that jumps on to `target` (as hook code does
// when its own code lies far away).
unsigned char* NearTrampoline(unsigned char* from, void* target) {
  uintptr_t base = reinterpret_cast<uintptr_t>(from) & ~uintptr_t(0xFFFF);
  // Tries addresses in steps of 1 MB on both sides, up to 1 GB away, which stays well within the 2
  // GB that a signed 32-bit displacement can span.
  for (uintptr_t off = 0x100000; off < (uintptr_t(1) << 30); off += 0x100000)
    for (int sign : {1, -1}) {
      // For the sign -1 the unsigned product wraps round, and adding it to the base gives base -
      // off.
      void* hint = reinterpret_cast<void*>(base + uintptr_t(sign) * off);
      // MAP_FIXED_NOREPLACE makes the call fail where something is already mapped, instead of
      // replacing it; the loop then goes on to the next address.
      void* p = mmap(hint, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE,
                     -1, 0);
      if (p == MAP_FAILED) continue;
      auto* code = static_cast<unsigned char*>(p);
      const unsigned char jmp[6] = {0xFF, 0x25, 0, 0, 0, 0};  // jmp [rip+0]
      std::memcpy(code, jmp, 6);
      // The jump reads its destination from the 8 bytes right behind its own 6, so the address
      // must start at offset 6. The page belongs to the caller, who has to unmap it.
      std::memcpy(code + 6, &target, 8);
      return code;
    }
  return nullptr;
}

TEST_F(PaintTest, GetWindowDCEntryCanBeRedirected) {
  HWND top = Top("t", 0, 0, 60, 40, WS_POPUP | WS_VISIBLE);
  unsigned char* entry = detail::GetWindowDCEntry();
  unsigned char* tramp = NearTrampoline(entry, reinterpret_cast<void*>(&Redirect));
  if (!tramp) GTEST_SKIP() << "no executable page within reach of the entry";
  unsigned char saved[5];
  // The patch is 5 bytes long, the opcode 0xE9 and a 4-byte displacement, so this is as much as
  // must be saved and put back. The bytes are written directly, so the entry must lie in writable
  // memory.
  std::copy(entry, entry + 5, saved);
  // The displacement counts from the end of the jump, not from its start: a trampoline 0x1000
  // bytes after the entry would need 0xFFB.
  int32_t rel = int32_t(tramp - (entry + 5));
  entry[0] = 0xE9;
  std::memcpy(entry + 1, &rel, 4);
  EXPECT_EQ(GetWindowDC(top), gRedirected);
  // The entry is put back before the real call below and before the page is unmapped; a jump left
  // in place would lead into freed memory.
  std::copy(saved, saved + 5, entry);
  HDC real = GetWindowDC(top);
  EXPECT_NE(real, gRedirected);
  EXPECT_EQ(WindowFromDC(real), top);
  ReleaseDC(top, real);
  munmap(tramp, 4096);
}

}  // namespace

TEST_F(PaintTest, SavedPictureShowsTheCaretInverted) {
  HWND top = Top("t", 0, 0, 100, 60, WS_POPUP | WS_VISIBLE);
  HWND child = Child(top, 10, 10, 50, 30);
  COLORREF white = RGB(255, 255, 255);
  PaintsWith(child, &white);
  ASSERT_TRUE(CreateCaret(child, nullptr, 2, 8));
  // The child sits at (10, 10) without a border, so the caret covers x 15 to 16 and y 14 to 21 of
  // the picture. The indexes below are row * 100 + column, 100 being the picture's width.
  SetCaretPos(5, 4);
  auto hidden = GetWindowPicture(top);
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->pixels[size_t(16) * 100 + 15] & 0xFFFFFF, 0xFFFFFFu);  // created hidden
  ShowCaret(child);
  auto shown = GetWindowPicture(top);
  // Inverting the white background gives black. The tested points are the caret's first and last
  // pixels and the nearest ones below and to the right, so a caret one pixel too large would show.
  EXPECT_EQ(shown->pixels[size_t(14) * 100 + 15] & 0xFFFFFF, 0u);  // (15, 14): inside the caret
  EXPECT_EQ(shown->pixels[size_t(21) * 100 + 16] & 0xFFFFFF, 0u);
  EXPECT_EQ(shown->pixels[size_t(22) * 100 + 16] & 0xFFFFFF, 0xFFFFFFu);  // below it
  EXPECT_EQ(shown->pixels[size_t(14) * 100 + 17] & 0xFFFFFF, 0xFFFFFFu);  // right of it
  // the window's own surface is untouched
  EXPECT_EQ(GetWindowSurface(top)->pixels[size_t(14) * 100 + 15] & 0xFFFFFF, 0xFFFFFFu);
  DestroyCaret();
}
