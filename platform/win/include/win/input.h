// Input injection: mouse and keyboard events enter the message queue as a user's would, and are
// delivered (hooks, capture, hit testing, activation, WM_SETCURSOR, the messages) when a loop takes
// them from the queue.
#pragma once
#include <initializer_list>
#include <string>

#include "win/types.h"

namespace win::input {

enum class Button { Left, Right, Middle };

// Mouse, at screen points. Events before the low-level mouse hooks (WH_MOUSE_LL) see them; a hook
// that answers non-zero drops the event.
void MoveTo(int x, int y);
void ButtonDown(Button b = Button::Left);
void ButtonUp(Button b = Button::Left);
void Click(int x, int y, Button b = Button::Left);
// Two clicks in a row: a double click for classes with CS_DBLCLKS.
void DoubleClick(int x, int y, Button b = Button::Left);
void Wheel(int delta);  // multiples of WHEEL_DELTA (120); positive is away from the user
// A click at a point in the client area of a window (client coordinates).
void ClickClient(HWND hwnd, int x, int y, Button b = Button::Left);

// Keyboard: virtual-key codes. Alt (VK_MENU) held turns key messages into WM_SYSKEY*.
// GetKeyState follows the messages taken; GetAsyncKeyState, while injected input still waits in
// the queue, the input taken so far (as if the user acted while the loop ran), else all of it.
void KeyDown(BYTE vk);
void KeyUp(BYTE vk);
void Key(BYTE vk);                              // down and up
void Keys(std::initializer_list<BYTE> chord);   // pressed in order, released in reverse (Ctrl+C ...)
// Types the text (Windows-1252) with the keys of a US keyboard (Shift where needed); characters no
// key types are sent as VK_PACKET, which TranslateMessage turns into their WM_CHAR.
void Type(const std::string& text);
void TypeW(const std::u16string& text);

// Another application takes the activation: the active window is deactivated (WM_ACTIVATEAPP FALSE).
void SwitchToOtherApplication();

// Takes, translates and dispatches messages until the queue holds nothing more (posted, input,
// paint, due timers); the clock does not move. Returns the number of messages dispatched.
int Pump();
// A filter that sees each message Pump takes before it is translated and dispatched, as a program's
// own message loop would; true means the filter handled it (the class library's dialog keys).
using PumpFilter = bool (*)(MSG& m);
void SetPumpFilter(PumpFilter filter);
// Advances the manual clock by `ms` in steps that stop at each due timer, pumping after each step.
int PumpFor(DWORD ms);

}  // namespace win::input
