// State of the window manager, shared by the user_*.cpp files.
#pragma once
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "win/input.h"
#include "win/internal/surface.h"
#include "win/user32.h"

namespace win::user {

// Windows' internal flags of WM_WINDOWPOSCHANGED (client area kept its size / place).
constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
constexpr UINT SWP_NOCLIENTMOVE = 0x1000;

// A set of non-overlapping rectangles.
struct Rgn {
  std::vector<RECT> rects;

  bool empty() const { return rects.empty(); }
  void clear() { rects.clear(); }
  void add(const RECT& r);
  void add(const Rgn& r) {
    for (auto& x : r.rects) add(x);
  }
  void sub(const RECT& r);
  void sub(const Rgn& r) {
    for (auto& x : r.rects) sub(x);
  }
  void intersect(const RECT& r);
  void intersect(const Rgn& r);
  void offset(int dx, int dy);
  bool contains(POINT p) const;
  RECT box() const;
};

bool RectEmpty(const RECT& r);
bool RectContains(const RECT& r, POINT p);
RECT RectIntersect(const RECT& a, const RECT& b);
RECT RectOffset(RECT r, int dx, int dy);

struct WndClass {
  std::string name;  // empty for an atom-only class
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE inst = nullptr;
  HICON icon = nullptr;
  HICON iconSm = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  bool unicode = false;
  bool system = false;
  std::vector<BYTE> extra;
};

struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<WndClass> cls;
  std::string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  WNDPROC proc = nullptr;
  bool unicode = false;
  HWND parent = nullptr;  // the desktop for top-level windows
  HWND owner = nullptr;
  std::vector<HWND> children;  // z-order, top first
  UINT_PTR id = 0;
  LONG_PTR userdata = 0;
  HINSTANCE inst = nullptr;
  RECT rect;    // window rectangle in the parent's client coordinates
  RECT client;  // client rectangle, same coordinates
  RECT normal;  // restored rectangle while minimized or maximized
  std::vector<std::pair<std::string, HANDLE>> props;
  std::vector<BYTE> extra;
  Rgn update;  // client coordinates
  bool erase = false;
  bool ncDirty = false;
  bool internalPaint = false;
  bool hasRgn = false;
  Rgn windowRgn;  // window coordinates
  HRGN rgnHandle = nullptr;
  std::shared_ptr<detail::Surface> surface;  // top-level windows
  bool destroying = false;
  bool dead = false;
  bool messageOnly = false;
  bool redrawOff = false;  // WM_SETREDRAW FALSE
  HICON iconSmall = nullptr;
  HICON iconBig = nullptr;
  HFONT font = nullptr;
  bool ncActive = false;   // caption drawn active
  LRESULT ncPressed = 0;   // caption button pressed, waiting for the release
  struct {
    LRESULT ht = 0;  // HTCAPTION while moving, the border's code while sizing
    POINT start;
    RECT rect;
  } drag;
};

struct Hook {
  HHOOK handle;
  int type;
  HOOKPROC proc;
  bool removed = false;
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  ULONGLONG due;
  TIMERPROC proc;
  uint64_t order;
};

// Raw input waiting in the queue, turned into a message when a loop takes it.
struct InputEvent {
  enum Kind { Mouse, Key } kind = Mouse;
  UINT message = 0;  // WM_MOUSEMOVE, WM_LBUTTONDOWN ..., WM_MOUSEWHEEL; WM_KEYDOWN / WM_KEYUP
  POINT pt;
  DWORD mouseData = 0;
  BYTE vk = 0;
  WORD scan = 0;
  bool extended = false;
  bool repeat = false;
  WCHAR ch = 0;  // VK_PACKET
  DWORD time = 0;
  uint64_t seq = 0;
};

struct ClipEntry {
  UINT format;
  HANDLE data;
  bool synthesized = false;
};

struct Monitor {
  RECT rc;
  RECT work;
  std::string name;
};

struct Menu {
  struct Item {
    UINT flags;
    UINT_PTR id;  // the submenu's handle with MF_POPUP
    std::string text;
  };
  std::vector<Item> items;
  UINT defaultItem = UINT(-1);
};

struct State {
  std::unordered_map<HWND, std::shared_ptr<Window>> windows;
  uintptr_t nextHandle = 0x10010;
  std::vector<std::shared_ptr<WndClass>> classes;
  ATOM nextAtom = 0xC100;
  HWND desktop = nullptr;
  HWND messageRoot = nullptr;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  bool appActive = false;
  int cascade = 0;

  std::deque<MSG> posted;
  std::deque<InputEvent> input;
  uint64_t nextInputSeq = 1;
  bool quit = false;
  int quitCode = 0;
  int sendDepth = 0;
  MSG last;  // the last message taken (GetMessagePos / GetMessageTime)
  ULONGLONG idleSince = 0;
  bool idleCounting = false;

  std::vector<Timer> timers;
  UINT_PTR nextThreadTimer = 0x7FF0;
  uint64_t timerOrder = 0;

  std::vector<Hook> hooks;  // newest first
  std::vector<HHOOK> hookStack;  // hooks running now
  uintptr_t nextHook = 0x20010;
  int hookDepth = 0;

  std::map<std::string, UINT> windowMessages;
  UINT nextWindowMessage = 0xC000;

  // input state
  BYTE keys[256] = {};       // GetKeyState (as of the last message taken)
  BYTE asyncKeys[256] = {};  // every key event injected so far
  BYTE takenKeys[256] = {};  // key events taken from the queue so far
  POINT cursor{512, 384};       // as injected
  POINT takenCursor{512, 384};  // of the mouse input taken so far
  HCURSOR cursorHandle = nullptr;
  int cursorShow = 0;
  struct {
    UINT button = 0;
    HWND hwnd = nullptr;
    DWORD time = 0;
    POINT pt;
    bool valid = false;
  } lastClick;
  struct {
    HWND hwnd = nullptr;
    DWORD flags = 0;
  } track;
  // Context-help mode (SC_CONTEXTHELP): the next click in this top-level window asks for help.
  struct {
    HWND root = nullptr;
    UINT eatUp = 0;  // the release of the click that ended the mode
  } contextHelp;

  // settings
  std::vector<Monitor> monitors;
  std::map<int, int> metricOverrides;
  std::map<UINT, UINT> spiValues;
  UINT doubleClickTime = 500;
  UINT caretBlink = 530;

  CaretState caret;
  std::vector<UINT> beeps;
  std::vector<TrackedMenu> trackedMenus;
  UINT_PTR menuAnswer = 0;
  std::string menuAnswerText;
  bool menuAnswerByText = false;
  std::unordered_map<HWND, HMENU> systemMenus;
  std::unordered_map<HWND, HMENU> windowMenus;
  std::unordered_map<HMENU, Menu> menus;
  uintptr_t nextMenu = 0x30010;

  // clipboard
  bool clipOpen = false;
  HWND clipOpener = nullptr;
  HWND clipOwner = nullptr;
  std::vector<ClipEntry> clip;
  DWORD clipSeq = 1;
  std::map<std::string, UINT> clipFormats;
  UINT nextClipFormat = 0xC000;

  std::vector<std::pair<HWND, HRGN>> regionsToFree;
};

State& S();
void EnsureInit();

// Windows
Window* Find(HWND h);  // nullptr for unknown or destroyed windows
std::shared_ptr<Window> Keep(HWND h);
bool IsTopLevel(const Window* w);
HWND Root(HWND h);
POINT ClientOrigin(const Window* w);  // screen coordinates of the client's top-left
RECT ScreenWindowRect(const Window* w);
RECT ScreenClientRect(const Window* w);
bool ReallyVisible(const Window* w);  // the window and all its ancestors are visible
bool InTree(HWND root, HWND h);        // h is root or one of its descendants
LRESULT CallProc(Window* w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT Send(HWND h, UINT msg, WPARAM wp, LPARAM lp);
void ResizeSurface(Window* w);
void ActivateOther(HWND leaving);
void SetActive(HWND h, bool mouse);
void ChangeFocus(HWND h);
DWORD ActivationFlags(HWND h);
LRESULT HitTest(Window* w, POINT screen);  // the default WM_NCHITTEST
HWND WindowAt(POINT screen, LRESULT* ht);  // the window mouse input at a point goes to
void DefNonClientSize(const Window* w, RECT* r);

// Hooks
bool HasHooks(int type);
LRESULT CallHooks(int type, int code, WPARAM wp, LPARAM lp);

// Painting
void InvalidateTree(Window* w, const Rgn* clientRgn, UINT flags);
void InvalidateWindowArea(Window* w, bool erase);
bool NeedsPaint(const Window* w);
HWND FindPaintWindow(HWND filter);
void PaintNow(HWND h, bool children);
void PaintNonClient(Window* w, HDC hdc, bool active);
void DefNcPaint(Window* w);
LRESULT DefEraseBackground(Window* w, HDC dc);
void DefPrint(Window* w, HDC dc, LPARAM flags);
void DefImeComposition(HWND h, LPARAM lp, bool wide);
Rgn RegionFromHandle(HRGN h);
HRGN HandleFromRegion(const Rgn& r);
void FreeWindowRegion(Window* w);

// Queue
void PostInput(const InputEvent& e);
void DropMessagesFor(HWND h);
void KillTimersFor(HWND h);

// Input
// mode 0: probe (no hooks, no side effects), 1: peek (hooks told HC_NOREMOVE), 2: remove
bool TranslateInput(InputEvent& e, MSG* out, int mode, bool& discard);
void UpdateKeyState(BYTE* keys, BYTE vk, bool down);
void TakePhysical(const InputEvent& e);
POINT PhysicalCursor();
LPARAM KeyLParam(const InputEvent& e, bool down, const BYTE* before);

// Text
std::u16string Widen(const std::string& s);
std::string Narrow(const std::u16string& s);
std::u16string WideZ(LPCWSTR s);

// Clock
ULONGLONG Now();
void IdleWait(bool (*ready)());

// Clipboard, memory
void ResetClipboard();
void ResetGlobals();
void ResetImm();

}  // namespace win::user
