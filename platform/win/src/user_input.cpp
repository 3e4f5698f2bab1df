// Mouse and keyboard input: injection, delivery from the queue, and the keyboard state.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "user_internal.h"

namespace win::user {

// Bit 0x80 means the key is down and bit 0x01 is its toggle. From 0x00 a press gives 0x81, the
// release 0x01, the next press 0x80 and its release 0x00. A repeated press finds 0x80 set and
// leaves the toggle alone.
void UpdateKeyState(BYTE* keys, BYTE vk, bool down) {
  auto set = [&](BYTE k) {
    if (down) {
      if (!(keys[k] & 0x80)) keys[k] ^= 0x01;  // toggle on each press
      keys[k] |= 0x80;
    } else {
      keys[k] &= BYTE(~0x80);
    }
  };
  set(vk);
  // A left or right modifier also drives its generic key, and a generic modifier drives its left
  // key, so code that tests either form agrees after one event.
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      set(VK_SHIFT);
      break;
    case VK_LCONTROL:
    case VK_RCONTROL:
      set(VK_CONTROL);
      break;
    case VK_LMENU:
    case VK_RMENU:
      set(VK_MENU);
      break;
    case VK_SHIFT:
      set(VK_LSHIFT);
      break;
    case VK_CONTROL:
      set(VK_LCONTROL);
      break;
    case VK_MENU:
      set(VK_LMENU);
      break;
  }
}

static bool Extended(BYTE vk) {
  switch (vk) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT: case VK_UP: case VK_RIGHT:
    case VK_DOWN: case VK_INSERT: case VK_DELETE: case VK_DIVIDE: case VK_NUMLOCK: case VK_RCONTROL:
    case VK_RMENU: case VK_LWIN: case VK_RWIN: case VK_APPS:
      return true;
  }
  return false;
}

// Packs the key-message lParam from the state before the event, so call it before UpdateKeyState
// changes that array. With 'A' (scan 30) and no Alt, the press gives 0x001E0001 and the release
// 0xC01E0001. VK_PACKET has no scan code and carries its character in the high word instead.
LPARAM KeyLParam(const InputEvent& e, bool down, const BYTE* before) {
  if (e.vk == VK_PACKET) return LPARAM(DWORD(1) | (DWORD(e.ch) << 16));
  DWORD l = 1 | (DWORD(e.scan & 0xFF) << 16);
  if (e.extended) l |= 1u << 24;
  if ((before[VK_MENU] & 0x80) && e.vk != VK_MENU) l |= 1u << 29;
  if (!down && e.vk == VK_MENU) l |= 1u << 29;
  // Bit 30 is the previous state: set on a repeated press, and on the release of a key that was
  // down.
  if (before[e.vk] & 0x80) l |= 1u << 30;
  if (!down) l |= 1u << 31;
  return LPARAM(l);
}

// Expects a state that already includes the event, so a left press reports MK_LBUTTON and the
// matching release does not.
static WPARAM MouseKeys(const BYTE* k) {
  WPARAM w = 0;
  if (k[VK_LBUTTON] & 0x80) w |= MK_LBUTTON;
  if (k[VK_RBUTTON] & 0x80) w |= MK_RBUTTON;
  if (k[VK_MBUTTON] & 0x80) w |= MK_MBUTTON;
  if (k[VK_SHIFT] & 0x80) w |= MK_SHIFT;
  if (k[VK_CONTROL] & 0x80) w |= MK_CONTROL;
  return w;
}

static BYTE ButtonKey(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: return VK_LBUTTON;
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: return VK_RBUTTON;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: return VK_MBUTTON;
  }
  // Zero stands for moves and the wheel; callers test for it and leave the key state untouched.
  return 0;
}
static bool IsDown(UINT msg) { return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN; }

// Advances the physical state to this event. PhysicalCursor and GetAsyncKeyState read it while
// input is still waiting; once the queue is empty they use the injected state instead.
void TakePhysical(const InputEvent& e) {
  auto& s = S();
  if (e.kind == InputEvent::Key) {
    if (e.vk != VK_PACKET) UpdateKeyState(s.takenKeys, e.vk, e.message == WM_KEYDOWN);
  } else {
    s.takenCursor = e.pt;
    if (BYTE k = ButtonKey(e.message)) UpdateKeyState(s.takenKeys, k, IsDown(e.message));
  }
}

POINT PhysicalCursor() { return S().input.empty() ? S().cursor : S().takenCursor; }

// In context-help mode a press ends the mode and is eaten (its release too): a left press in the
// client area of a window of the mode's top-level window sends that window WM_HELP.
static bool ContextHelpClick(InputEvent& e, int mode, bool& discard) {
  auto& s = S();
  if (s.contextHelp.eatUp && e.message == s.contextHelp.eatUp) {
    if (mode != 0) {
      s.contextHelp.eatUp = 0;
      discard = true;
    }
    return true;
  }
  if (!s.contextHelp.root || !IsDown(e.message)) return false;
  if (mode == 0) return true;
  discard = true;
  HWND root = s.contextHelp.root;
  s.contextHelp.root = nullptr;
  // Each button's release message is its press message plus one, for example 0x0201 and 0x0202.
  s.contextHelp.eatUp = e.message + 1;
  // Forgetting the last click keeps the eaten press from pairing with the next one as a double
  // click.
  s.lastClick.valid = false;
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  LRESULT ht = HTNOWHERE;
  HWND target = WindowAt(e.pt, &ht);
  // The press is already eaten here, so any failed test just means that no help request is sent.
  // The root is looked up again because it may be gone by now.
  if (e.message != WM_LBUTTONDOWN || !target || ht != HTCLIENT || !Find(root) || Root(target) != root) return true;
  Window* w = Find(target);
  HELPINFO hi;
  hi.iContextType = 1;  // HELPINFO_WINDOW
  hi.iCtrlId = w ? int(w->id) : 0;
  hi.hItemHandle = target;
  hi.MousePos = e.pt;
  Send(target, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
  return true;
}

// Picks the target window, fills *out, then runs hooks and side effects according to mode. Returns
// false if no window can take the event; discard means *out is filled but must not be delivered.
static bool TranslateMouse(InputEvent& e, MSG* out, int mode, bool& discard) {
  auto& s = S();
  if ((s.contextHelp.root || s.contextHelp.eatUp) && ContextHelpClick(e, mode, discard)) {
    if (mode == 0 || !discard) {
      // seen but not taken yet: it stands for its window until it is taken and eaten
      *out = MSG{s.active, e.message, 0, MAKELPARAM(WORD(SHORT(e.pt.x)), WORD(SHORT(e.pt.y))), e.time, e.pt};
      return s.active != nullptr;
    }
    *out = MSG{s.active, e.message, 0, 0, e.time, e.pt};
    return true;
  }
  HWND target = nullptr;
  LRESULT ht = HTCLIENT;
  // The button change goes into a copy, so that a probe or a peek can build the right wParam
  // without touching s.keys. Removal copies it back.
  BYTE keys[256];
  std::copy(std::begin(s.keys), std::end(s.keys), keys);
  if (BYTE k = ButtonKey(e.message)) UpdateKeyState(keys, k, IsDown(e.message));

  // The wheel goes to the focus window, or else the active one, whatever lies under the cursor. It
  // keeps screen coordinates, and the signed delta fills the high word: -120 becomes 0xFF88.
  if (e.message == WM_MOUSEWHEEL) {
    target = s.focus ? s.focus : s.active;
    if (!target) return false;
    *out = MSG{target, WM_MOUSEWHEEL, MAKEWPARAM(WORD(MouseKeys(keys)), WORD(SHORT(e.mouseData))),
               MAKELPARAM(WORD(SHORT(e.pt.x)), WORD(SHORT(e.pt.y))), e.time, e.pt};
    if (mode == 0) return true;
    if (HasHooks(WH_MOUSE)) {
      MOUSEHOOKSTRUCTEX mh;
      mh.pt = e.pt;
      mh.hwnd = target;
      mh.wHitTestCode = UINT(HTCLIENT);
      mh.mouseData = DWORD(e.mouseData << 16);
      if (CallHooks(WH_MOUSE, mode == 2 ? HC_ACTION : HC_NOREMOVE, WM_MOUSEWHEEL, reinterpret_cast<LPARAM>(&mh)))
        discard = true;
    }
    return true;
  }

  // With capture no hit test is made and ht keeps its initial HTCLIENT, so the captured window
  // gets client messages even for points outside it.
  if (s.capture) {
    target = s.capture;
  } else {
    target = WindowAt(e.pt, &ht);
    if (!target) {
      if (mode == 2) {
        // The event has no window, but the button change still counts; otherwise a button released
        // off every window would stay down in GetKeyState.
        std::copy(std::begin(keys), std::end(keys), s.keys);
        // off every window: a tracked window hears that the mouse left it
        if (s.track.hwnd) {
          bool nc = (s.track.flags & TME_NONCLIENT) != 0;
          HWND t = s.track.hwnd;
          // Tracking is one-shot: the request is cleared as its leave message is posted, and the
          // window has to ask again.
          s.track = {};
          PostMessageA(t, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
        }
      }
      return false;
    }
  }
  UINT msg = e.message;
  bool client = s.capture || ht == HTCLIENT;
  // A press on a disabled window (HTERROR) neither completes a double click nor starts one.
  if (IsDown(msg) && ht != HTERROR) {
    Window* w = Find(target);
    auto& lc = s.lastClick;
    // The unsigned subtraction still works when the tick count wraps: 5 - 0xFFFFFFFB is 10 ms.
    bool dbl = lc.valid && lc.button == msg && lc.hwnd == target && e.time - lc.time <= s.doubleClickTime &&
               std::abs(e.pt.x - lc.pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(e.pt.y - lc.pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    // Client double clicks need CS_DBLCLKS on the class, while non-client ones do not. A refused
    // double click is recorded below as a new first press.
    if (dbl && client && !(w && (w->cls->style & CS_DBLCLKS))) dbl = false;
    if (mode == 2) {
      // A completed double click is forgotten, so a third quick press is a plain press again.
      if (dbl) lc.valid = false;
      else lc = {msg, target, e.time, e.pt, true};
    }
    if (dbl) msg += 2;  // WM_xBUTTONDBLCLK
  }
  MSG m;
  m.hwnd = target;
  m.time = e.time;
  m.pt = e.pt;
  if (client) {
    POINT c = e.pt;
    ScreenToClient(target, &c);
    m.message = msg;
    // Client messages carry the held buttons and client coordinates. The coordinates can be
    // negative under capture, hence the SHORT cast before WORD.
    m.wParam = MouseKeys(keys);
    m.lParam = MAKELPARAM(WORD(SHORT(c.x)), WORD(SHORT(c.y)));
  } else {
    // The non-client messages run in the same order as the client ones, so one offset converts
    // them: 0x0201 - 0x0200 + 0x00A0 = 0x00A1, WM_NCLBUTTONDOWN. They carry the hit code and
    // screen coordinates.
    m.message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    m.wParam = WPARAM(ht);
    m.lParam = MAKELPARAM(WORD(SHORT(e.pt.x)), WORD(SHORT(e.pt.y)));
  }
  *out = m;
  if (mode == 0) return true;

  if (ht == HTERROR) {
    // a click on a disabled window: only the cursor message (which beeps for a press)
    if (mode == 2) {
      std::copy(std::begin(keys), std::end(keys), s.keys);
      Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(WORD(SHORT(HTERROR)), WORD(msg)));
    }
    discard = true;
    return true;
  }
  // Stored before the hooks run, so a hook that calls GetKeyState sees this press or release. The
  // change stays even if the hook swallows the message.
  if (mode == 2) std::copy(std::begin(keys), std::end(keys), s.keys);
  if (HasHooks(WH_MOUSE)) {
    MOUSEHOOKSTRUCTEX mh;
    mh.pt = e.pt;
    mh.hwnd = target;
    mh.wHitTestCode = UINT(ht);
    if (CallHooks(WH_MOUSE, mode == 2 ? HC_ACTION : HC_NOREMOVE, m.message, reinterpret_cast<LPARAM>(&mh))) {
      discard = true;
      return true;
    }
  }
  // Activation, parent notification, leave messages and WM_SETCURSOR belong to removal; a peek
  // must not cause them, or they would happen again when the message is taken.
  if (mode != 2) return true;
  // The hook may have destroyed the target.
  if (!Find(target)) {
    discard = true;
    return true;
  }
  if (IsDown(e.message)) {
    HWND top = Root(target);
    Window* tw = Find(top);
    // A press in an inactive top-level window asks the target whether to activate it. The answer
    // decides two separate things: whether the window becomes active and whether the press is
    // eaten.
    if (tw && top != s.active && !tw->messageOnly) {
      LRESULT r = Send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(WORD(SHORT(ht)), WORD(msg)));
      // The handler may have destroyed the top window, so it is looked up again before its style
      // is read.
      if ((r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) && (tw = Find(top)) && !(tw->exStyle & WS_EX_NOACTIVATE))
        SetActive(top, true);
      if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) discard = true;
    }
  }
  if (IsDown(e.message) && client && !discard) {
    // the parents hear of a press on a child, each in its own client coordinates
    for (HWND c = target;;) {
      Window* cw = Find(c);
      // Climbs until a window is gone, is not a child, is top-level or has WS_EX_NOPARENTNOTIFY.
      // Looking each one up again matters because the previous WM_PARENTNOTIFY handler can destroy
      // windows.
      if (!cw || !(cw->style & WS_CHILD) || IsTopLevel(cw) || (cw->exStyle & WS_EX_NOPARENTNOTIFY)) break;
      HWND p = cw->parent;
      POINT pp = e.pt;
      ScreenToClient(p, &pp);
      Send(p, WM_PARENTNOTIFY, MAKEWPARAM(WORD(e.message), 0), MAKELPARAM(WORD(SHORT(pp.x)), WORD(SHORT(pp.y))));
      c = p;
    }
  }
  if (s.track.hwnd) {
    bool nc = (s.track.flags & TME_NONCLIENT) != 0;
    // The mouse has left if it is over another window, or has crossed between the client and
    // non-client area of the tracked one (client == nc).
    if (s.track.hwnd != target || client == nc) {
      HWND t = s.track.hwnd;
      s.track = {};
      PostMessageA(t, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    }
  }
  if (!s.capture && Find(target))
    Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(WORD(SHORT(ht)), WORD(msg)));
  // Any handler called above may have destroyed the target, and then nothing is left to deliver
  // to.
  if (!Find(target)) discard = true;
  return true;
}

// Keys go to the focus window, or else to the active one. As with the mouse, s.keys changes only
// on removal.
static bool TranslateKey(InputEvent& e, MSG* out, int mode, bool& discard) {
  auto& s = S();
  if (s.contextHelp.root && e.vk == VK_ESCAPE && s.active) {
    // Escape leaves context-help mode and goes no further
    *out = MSG{s.active, e.message == WM_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, e.vk, 0, e.time, e.pt};
    if (mode == 0) return true;
    if (mode == 2) UpdateKeyState(s.keys, e.vk, e.message == WM_KEYDOWN);
    if (e.message == WM_KEYDOWN) s.contextHelp.root = nullptr;
    discard = true;
    return true;
  }
  bool down = e.message == WM_KEYDOWN;
  HWND target = s.focus;
  bool sys = false;
  // Without a focus window the active window gets the key as a system message.
  if (!target) {
    target = s.active;
    sys = true;
  }
  if (!target) {
    // No window takes the key, but its state is still tracked.
    if (mode == 2) UpdateKeyState(s.keys, e.vk, down);
    return false;
  }
  bool alt = (s.keys[VK_MENU] & 0x80) != 0;
  bool ctrl = (s.keys[VK_CONTROL] & 0x80) != 0;
  // Alt+F is a system key, but Ctrl+Alt+F is not. On the release of Alt s.keys still shows Alt
  // down, so without Ctrl this gives WM_SYSKEYUP.
  if ((alt && !ctrl) || e.vk == VK_F10 || (e.vk == VK_MENU && !ctrl)) sys = true;
  if (e.vk == VK_MENU && down) sys = true;
  // Must come before UpdateKeyState, because bit 30 reports the previous state.
  LPARAM lp = KeyLParam(e, down, s.keys);
  *out = MSG{target, down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP), e.vk, lp, e.time, e.pt};
  if (mode == 0) return true;
  if (mode == 2) UpdateKeyState(s.keys, e.vk, down);
  if (HasHooks(WH_KEYBOARD) && CallHooks(WH_KEYBOARD, mode == 2 ? HC_ACTION : HC_NOREMOVE, e.vk, lp))
    discard = true;
  return true;
}

// Clears discard first, so callers can trust it after any return.
bool TranslateInput(InputEvent& e, MSG* out, int mode, bool& discard) {
  discard = false;
  return e.kind == InputEvent::Mouse ? TranslateMouse(e, out, mode, discard) : TranslateKey(e, out, mode, discard);
}

}  // namespace win::user

namespace win {
using namespace win::user;

// ---------------------------------------------------------------------------------------------
// Keyboard state and layout (US)

SHORT GetKeyState(int vk) {
  // Reflects the last input taken, not the last injected. A key that is down and toggled (0x81)
  // gives 0x8001, which is negative as a SHORT.
  BYTE k = S().keys[vk & 0xFF];
  return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}
// Input injected ahead of the loop stands for a user acting while the loop runs: while events wait
// in the queue, the physical state is that of the events taken so far.
SHORT GetAsyncKeyState(int vk) {
  auto& s = S();
  const BYTE* k = s.input.empty() ? s.asyncKeys : s.takenKeys;
  return (k[vk & 0xFF] & 0x80) ? SHORT(0x8000) : SHORT(0);
}
BOOL GetKeyboardState(BYTE* k) {
  if (!k) return FALSE;
  std::copy(std::begin(S().keys), std::end(S().keys), k);
  return TRUE;
}
// Reads 256 bytes from k. It replaces only the message state; the arrays behind GetAsyncKeyState
// keep their values.
BOOL SetKeyboardState(BYTE* k) {
  if (!k) return FALSE;
  std::copy(k, k + 256, S().keys);
  return TRUE;
}

namespace {
struct OemKey {
  BYTE vk;
  char plain;
  char shifted;
};
// Read in both directions: ToAscii looks up the key, VkKeyScanA the character.
const OemKey kOem[] = {{VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'},
                       {VK_OEM_MINUS, '-', '_'},  {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
                       {VK_OEM_3, '`', '~'},      {VK_OEM_4, '[', '{'},   {VK_OEM_5, '\\', '|'},
                       {VK_OEM_6, ']', '}'},      {VK_OEM_7, '\'', '"'},  {VK_SPACE, ' ', ' '}};
// Indexed by digit, so entry 2 is '@', the shifted '2'.
const char kShiftedDigits[] = ")!@#$%^&*(";

struct ScanKey {
  BYTE vk;
  BYTE scan;
};
// Order matters, since a lookup by scan code takes the first match. Scan 53 must find VK_OEM_2
// before VK_DIVIDE, and 29 must find VK_CONTROL before its left and right forms.
const ScanKey kScan[] = {
    {VK_ESCAPE, 1},   {'1', 2},         {'2', 3},         {'3', 4},         {'4', 5},         {'5', 6},
    {'6', 7},         {'7', 8},         {'8', 9},         {'9', 10},        {'0', 11},        {VK_OEM_MINUS, 12},
    {VK_OEM_PLUS, 13}, {VK_BACK, 14},   {VK_TAB, 15},     {'Q', 16},        {'W', 17},        {'E', 18},
    {'R', 19},        {'T', 20},        {'Y', 21},        {'U', 22},        {'I', 23},        {'O', 24},
    {'P', 25},        {VK_OEM_4, 26},   {VK_OEM_6, 27},   {VK_RETURN, 28},  {VK_CONTROL, 29}, {VK_LCONTROL, 29},
    {'A', 30},        {'S', 31},        {'D', 32},        {'F', 33},        {'G', 34},        {'H', 35},
    {'J', 36},        {'K', 37},        {'L', 38},        {VK_OEM_1, 39},   {VK_OEM_7, 40},   {VK_OEM_3, 41},
    {VK_SHIFT, 42},   {VK_LSHIFT, 42},  {VK_OEM_5, 43},   {'Z', 44},        {'X', 45},        {'C', 46},
    {'V', 47},        {'B', 48},        {'N', 49},        {'M', 50},        {VK_OEM_COMMA, 51}, {VK_OEM_PERIOD, 52},
    {VK_OEM_2, 53},   {VK_RSHIFT, 54},  {VK_MULTIPLY, 55}, {VK_MENU, 56},   {VK_LMENU, 56},   {VK_SPACE, 57},
    {VK_CAPITAL, 58}, {VK_F1, 59},      {VK_F2, 60},      {VK_F3, 61},      {VK_F4, 62},      {VK_F5, 63},
    {VK_F6, 64},      {VK_F7, 65},      {VK_F8, 66},      {VK_F9, 67},      {VK_F10, 68},     {VK_NUMLOCK, 69},
    {VK_SCROLL, 70},  {VK_HOME, 71},    {VK_UP, 72},      {VK_PRIOR, 73},   {VK_SUBTRACT, 74}, {VK_LEFT, 75},
    {VK_NUMPAD0 + 5, 76}, {VK_RIGHT, 77}, {VK_ADD, 78},   {VK_END, 79},     {VK_DOWN, 80},    {VK_NEXT, 81},
    {VK_INSERT, 82},  {VK_DELETE, 83},  {VK_OEM_102, 86}, {VK_F11, 87},     {VK_F12, 88},     {VK_RCONTROL, 29},
    {VK_RMENU, 56},   {VK_DIVIDE, 53},  {VK_LWIN, 91},    {VK_RWIN, 92},    {VK_APPS, 93}};
}  // namespace

// Returns 1 with the character in *ch, or 0 if the key makes none. Ctrl+Alt together makes none.
int ToAscii(UINT vk, UINT, const BYTE* keys, WORD* ch, UINT) {
  if (!ch || !keys) return 0;
  bool shift = keys[VK_SHIFT] & 0x80, ctrl = keys[VK_CONTROL] & 0x80, alt = keys[VK_MENU] & 0x80;
  bool caps = keys[VK_CAPITAL] & 0x01;
  if (ctrl && alt) return 0;
  auto out = [&](int c) {
    *ch = WORD(c);
    return 1;
  };
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return out(int(vk - 'A' + 1));
    // Shift and Caps Lock cancel each other for letters: both on gives 'a', either alone 'A'.
    return out((shift != caps) ? int(vk) : int(vk + 32));
  }
  if (ctrl) {
    switch (vk) {
      case VK_OEM_4: return out(27);
      case VK_OEM_5: return out(28);
      case VK_OEM_6: return out(29);
      case VK_BACK: return out(127);
      case VK_RETURN: return out(10);
      case VK_SPACE: return out(32);
      case VK_CANCEL: return out(3);
      case VK_ESCAPE: return out(27);
      // Succeeds with character 0, so callers must test the return value and not the character.
      // Without Shift it falls to the return of 0 below.
      case '2': if (shift) return out(0); break;
      case '6': if (shift) return out(30); break;
      case VK_OEM_MINUS: if (shift) return out(31); break;
    }
    return 0;
  }
  if (vk >= '0' && vk <= '9') return out(shift ? kShiftedDigits[vk - '0'] : int(vk));
  switch (vk) {
    case VK_RETURN: return out('\r');
    case VK_BACK: return out(8);
    case VK_TAB: return out(9);
    case VK_ESCAPE: return out(27);
    case VK_MULTIPLY: return out('*');
    case VK_ADD: return out('+');
    case VK_SUBTRACT: return out('-');
    case VK_DECIMAL: return out('.');
    case VK_DIVIDE: return out('/');
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return out(int('0' + vk - VK_NUMPAD0));
  for (auto& o : kOem)
    if (o.vk == vk) return out(shift ? o.shifted : o.plain);
  return 0;
}

// The low byte is the key, the high byte the modifiers: 1 for Shift, 2 for Ctrl. 'a' gives 0x41,
// 'A' 0x141 and '@' 0x132; -1 means no key types it.
SHORT VkKeyScanA(CHAR c) {
  unsigned char ch = static_cast<unsigned char>(c);
  if (ch >= 'a' && ch <= 'z') return SHORT(ch - 32);
  if (ch >= 'A' && ch <= 'Z') return SHORT(0x100 | ch);
  if (ch >= '0' && ch <= '9') return SHORT(ch);
  for (int d = 0; d < 10; d++)
    if (kShiftedDigits[d] == ch) return SHORT(0x100 | ('0' + d));
  switch (ch) {
    case '\r': return VK_RETURN;
    case '\n': return SHORT(0x200 | VK_RETURN);
    case '\t': return VK_TAB;
    case '\b': return VK_BACK;
    case 27: return VK_ESCAPE;
    case ' ': return VK_SPACE;
  }
  for (auto& o : kOem) {
    if (o.vk == VK_SPACE) continue;
    if (o.plain == ch) return o.vk;
    if (o.shifted == ch) return SHORT(0x100 | o.vk);
  }
  // Comes last so that Tab, Backspace and Enter keep their own keys; the remaining control codes
  // become Ctrl plus a letter, such as 3 to 0x243 (Ctrl+C).
  if (ch >= 1 && ch <= 26) return SHORT(0x200 | ('A' + ch - 1));
  return -1;
}

UINT MapVirtualKeyA(UINT code, UINT type) {
  switch (type) {
    case MAPVK_VK_TO_VSC:
      for (auto& k : kScan)
        if (k.vk == code) return k.scan;
      return 0;
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX:
      for (auto& k : kScan)
        if (k.scan == code) {
          if (type == MAPVK_VSC_TO_VK) {
            if (k.vk == VK_LSHIFT || k.vk == VK_RSHIFT) return VK_SHIFT;
            if (k.vk == VK_LCONTROL || k.vk == VK_RCONTROL) return VK_CONTROL;
            if (k.vk == VK_LMENU || k.vk == VK_RMENU) return VK_MENU;
          }
          // The table finds the generic modifier first for scans 42, 29 and 56, and the extended
          // query wants the left key. Scan 54 already yields VK_RSHIFT.
          if (type == MAPVK_VSC_TO_VK_EX && k.vk == VK_SHIFT) return VK_LSHIFT;
          if (type == MAPVK_VSC_TO_VK_EX && k.vk == VK_CONTROL) return VK_LCONTROL;
          if (type == MAPVK_VSC_TO_VK_EX && k.vk == VK_MENU) return VK_LMENU;
          return k.vk;
        }
      return 0;
    case MAPVK_VK_TO_CHAR: {
      BYTE none[256] = {};
      WORD ch = 0;
      // With no modifiers ToAscii gives lowercase letters, but this query reports the uppercase
      // one, which equals the key code.
      if (ToAscii(code, 0, none, &ch, 0) == 1) return (code >= 'A' && code <= 'Z') ? code : ch;
      return 0;
    }
  }
  return 0;
}

}  // namespace win

namespace win::input {
using namespace win::user;

static InputEvent MouseEvent(UINT msg) {
  InputEvent e;
  e.kind = InputEvent::Mouse;
  e.message = msg;
  e.pt = S().cursor;
  e.time = GetTickCount();
  return e;
}

// True means a hook swallowed the event. Callers then return before changing the cursor, the key
// state or the queue.
static bool LowLevelMouse(const InputEvent& e) {
  if (!HasHooks(WH_MOUSE_LL)) return false;
  MSLLHOOKSTRUCT ll;
  ll.pt = e.pt;
  ll.mouseData = e.message == WM_MOUSEWHEEL ? DWORD(e.mouseData) << 16 : 0;
  ll.flags = LLMHF_INJECTED;
  ll.time = e.time;
  return CallHooks(WH_MOUSE_LL, HC_ACTION, e.message, reinterpret_cast<LPARAM>(&ll)) != 0;
}

void MoveTo(int x, int y) {
  EnsureInit();
  InputEvent e = MouseEvent(WM_MOUSEMOVE);
  e.pt = POINT{x, y};
  if (LowLevelMouse(e)) return;
  S().cursor = e.pt;
  PostInput(e);
}

static UINT DownMsg(Button b) {
  return b == Button::Left ? WM_LBUTTONDOWN : b == Button::Right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
}

void ButtonDown(Button b) {
  EnsureInit();
  InputEvent e = MouseEvent(DownMsg(b));
  if (LowLevelMouse(e)) return;
  // The injected state changes at once; s.keys follows when a loop takes the event.
  UpdateKeyState(S().asyncKeys, b == Button::Left ? VK_LBUTTON : b == Button::Right ? VK_RBUTTON : VK_MBUTTON, true);
  PostInput(e);
}
void ButtonUp(Button b) {
  EnsureInit();
  InputEvent e = MouseEvent(DownMsg(b) + 1);
  if (LowLevelMouse(e)) return;
  UpdateKeyState(S().asyncKeys, b == Button::Left ? VK_LBUTTON : b == Button::Right ? VK_RBUTTON : VK_MBUTTON, false);
  PostInput(e);
}
void Click(int x, int y, Button b) {
  MoveTo(x, y);
  ButtonDown(b);
  ButtonUp(b);
}
// The second press follows without a move, so it has the same point. TranslateMouse decides from
// time, distance and class style whether it becomes a double click.
void DoubleClick(int x, int y, Button b) {
  Click(x, y, b);
  ButtonDown(b);
  ButtonUp(b);
}
void Wheel(int delta) {
  EnsureInit();
  InputEvent e = MouseEvent(WM_MOUSEWHEEL);
  e.mouseData = DWORD(delta);
  if (LowLevelMouse(e)) return;
  PostInput(e);
}
void ClickClient(HWND h, int x, int y, Button b) {
  POINT p{x, y};
  ClientToScreen(h, &p);
  Click(p.x, p.y, b);
}

// Offers the key to the low-level hooks first; if one swallows it, neither the state nor the queue
// changes.
static void KeyEvent(BYTE vk, bool down, WCHAR ch = 0) {
  EnsureInit();
  auto& s = S();
  InputEvent e;
  e.kind = InputEvent::Key;
  e.message = down ? WM_KEYDOWN : WM_KEYUP;
  e.vk = vk;
  e.scan = WORD(vk == VK_PACKET ? 0 : MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
  e.extended = Extended(vk);
  e.ch = ch;
  e.pt = s.cursor;
  e.time = GetTickCount();
  if (HasHooks(WH_KEYBOARD_LL)) {
    KBDLLHOOKSTRUCT ll;
    ll.vkCode = vk;
    ll.scanCode = vk == VK_PACKET ? ch : e.scan;
    ll.flags = LLKHF_INJECTED | (e.extended ? LLKHF_EXTENDED : 0) | (down ? 0 : LLKHF_UP) |
               ((s.asyncKeys[VK_MENU] & 0x80) ? LLKHF_ALTDOWN : 0);
    ll.time = e.time;
    // Judged by the injected state, since events ahead of this one may still be waiting and s.keys
    // may lag behind.
    bool sys = (s.asyncKeys[VK_MENU] & 0x80) || vk == VK_MENU || vk == VK_F10;
    if (CallHooks(WH_KEYBOARD_LL, HC_ACTION, down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP),
                  reinterpret_cast<LPARAM>(&ll)))
      return;
  }
  if (vk != VK_PACKET) UpdateKeyState(s.asyncKeys, vk, down);
  PostInput(e);
}

void KeyDown(BYTE vk) { KeyEvent(vk, true); }
void KeyUp(BYTE vk) { KeyEvent(vk, false); }
void Key(BYTE vk) {
  KeyDown(vk);
  KeyUp(vk);
}
void Keys(std::initializer_list<BYTE> chord) {
  for (BYTE k : chord) KeyDown(k);
  // Releases in reverse order: Ctrl, C down, then C, Ctrl up.
  for (auto it = chord.end(); it != chord.begin();) KeyUp(*--it);
}

static void TypeChar(WCHAR wc) {
  auto& s = S();
  std::string a = wc < 0x80 ? std::string(1, char(wc)) : Narrow(std::u16string(1, wc));
  // The character must survive the trip to one byte and back; otherwise a substitute character
  // could be typed in its place.
  SHORT scan = (a.size() == 1 && Widen(a) == std::u16string(1, wc)) ? VkKeyScanA(a[0]) : SHORT(-1);
  // No key types this character, so it travels as itself in a VK_PACKET press and release.
  if (scan == -1) {
    KeyEvent(VK_PACKET, true, wc);
    KeyEvent(VK_PACKET, false, wc);
    return;
  }
  BYTE vk = BYTE(scan & 0xFF), mods = BYTE(scan >> 8);
  std::vector<BYTE> pressed;
  // Presses a modifier only if it is not already down, and remembers it. Those the caller was
  // holding therefore stay down afterwards.
  auto hold = [&](BYTE flag, BYTE key) {
    if ((mods & flag) && !(s.asyncKeys[key] & 0x80)) {
      KeyDown(key);
      pressed.push_back(key);
    }
  };
  hold(1, VK_SHIFT);
  hold(2, VK_CONTROL);
  hold(4, VK_MENU);
  Key(vk);
  for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) KeyUp(*it);
}

void Type(const std::string& text) {
  for (WCHAR c : Widen(text)) TypeChar(c);
}
// Works by UTF-16 unit, so a surrogate pair is sent as two characters.
void TypeW(const std::u16string& text) {
  for (WCHAR c : text) TypeChar(c);
}

void SwitchToOtherApplication() {
  EnsureInit();
  SetActive(nullptr, false);
}

namespace {
PumpFilter gPumpFilter = nullptr;
}  // namespace

void SetPumpFilter(PumpFilter filter) { gPumpFilter = filter; }

// Takes messages until the queue has none, and returns how many it handled, including those the
// filter consumed.
int Pump() {
  EnsureInit();
  int n = 0;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // Posts the quit again so that an outer loop also sees it.
      PostQuitMessage(int(m.wParam));
      break;
    }
    // A filter that returns true has dealt with the message, which is then neither translated nor
    // dispatched.
    if (!gPumpFilter || !gPumpFilter(m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (++n >= 100000) {
      std::fprintf(stderr, "win: input::Pump stopped after %d messages (a window that never validates?)\n", n);
      break;
    }
  }
  return n;
}

// Pumps once even for 0 ms, then moves from one timer due time to the next. With 100 ms and a
// timer due at 30, it waits for 30, pumps, and goes on to 100.
int PumpFor(DWORD ms) {
  EnsureInit();
  ULONGLONG end = Now() + ms;
  int n = Pump();
  while (Now() < end) {
    ULONGLONG now = Now(), next = end;
    for (auto& t : S().timers)
      if (t.due > now) next = std::min(next, t.due);
    // A manual clock jumps straight to the next due time, while a real one sleeps at most 20 ms at
    // a stretch so that new messages are not kept waiting.
    if (clock::IsManual()) clock::Advance(DWORD(next - now));
    else Sleep(DWORD(std::min<ULONGLONG>(next - now, 20)));
    n += Pump();
  }
  return n;
}

}  // namespace win::input
