// Window manager of the Windows API stand-in: classes, windows, messages, hooks, timers, focus,
// painting, input state, metrics, monitors, cursor, caret, clipboard and the clock.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win/internal/surface.h"
#include "win/types.h"

namespace win {

// ---------------------------------------------------------------------------------------------
// Procedures

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using HOOKPROC = LRESULT (*)(int, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
using MONITORENUMPROC = BOOL (*)(HMONITOR, HDC, RECT*, LPARAM);
using PROPENUMPROCA = BOOL (*)(HWND, LPCSTR, HANDLE);

// ---------------------------------------------------------------------------------------------
// Messages

constexpr UINT WM_NULL = 0x0000;
// Windows sends WM_NCCREATE before WM_CREATE and WM_NCDESTROY after WM_DESTROY. Per-window data is
// therefore best freed in WM_NCDESTROY, since messages can still arrive after WM_DESTROY.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
// A zero wParam stops the window from drawing changes and a nonzero one allows it again. Turning
// drawing back on does not by itself repaint what changed in between, so callers follow it with an
// invalidation.
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
// In Windows this message is not stored in the queue. It is produced while the window has a
// nonempty update region and nothing more urgent is waiting, so a handler that does not validate
// the region gets it over and over.
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
// WM_QUIT belongs to the message loop and not to a window: it makes GetMessage answer 0 and does
// not reach a window procedure through dispatch.
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_QUERYOPEN = 0x0013;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_WININICHANGE = 0x001A;
// Same value as WM_WININICHANGE, so one switch cannot have a case for both names.
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr UINT WM_DEVMODECHANGE = 0x001B;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_FONTCHANGE = 0x001D;
constexpr UINT WM_TIMECHANGE = 0x001E;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_QUEUESYNC = 0x0023;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_PAINTICON = 0x0026;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_SPOOLERSTATUS = 0x002A;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DELETEITEM = 0x002D;
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_CHARTOITEM = 0x002F;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_SETHOTKEY = 0x0032;
constexpr UINT WM_GETHOTKEY = 0x0033;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_COMPAREITEM = 0x0039;
constexpr UINT WM_GETOBJECT = 0x003D;
constexpr UINT WM_COMPACTING = 0x0041;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
// The lParam points to a WINDOWPOS. In Windows, WM_SIZE and WM_MOVE come from the default handling
// of this message, so a window procedure that does not pass it on no longer receives them.
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_POWER = 0x0048;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_CANCELJOURNAL = 0x004B;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_INPUTLANGCHANGEREQUEST = 0x0050;
constexpr UINT WM_INPUTLANGCHANGE = 0x0051;
constexpr UINT WM_TCARD = 0x0052;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_USERCHANGED = 0x0054;
constexpr UINT WM_NOTIFYFORMAT = 0x0055;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_STYLECHANGING = 0x007C;
constexpr UINT WM_STYLECHANGED = 0x007D;
constexpr UINT WM_DISPLAYCHANGE = 0x007E;
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
// The wParam decides what lParam points to: NCCALCSIZE_PARAMS when it is nonzero, a single RECT
// when it is zero. Either way the first rectangle comes in as the window rectangle and goes out as
// the client rectangle.
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_SYNCPAINT = 0x0088;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
constexpr UINT WM_UNICHAR = 0x0109;
// WM_KEYFIRST to WM_KEYLAST is 0x0100 to 0x0109 and serves as a filter range for GetMessage and
// PeekMessage. The input-method messages from 0x010D on lie outside it.
constexpr UINT WM_KEYLAST = 0x0109;
constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
constexpr UINT WM_IME_COMPOSITION = 0x010F;
constexpr UINT WM_IME_KEYLAST = 0x010F;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_CHANGEUISTATE = 0x0127;
constexpr UINT WM_UPDATEUISTATE = 0x0128;
constexpr UINT WM_QUERYUISTATE = 0x0129;
// The wParam of the WM_CTLCOLOR messages is the control's HDC, and the returned LRESULT is the
// background brush as a number. The brush stays the handler's to free, so one created anew for
// each message leaks.
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;
// The range from WM_MOUSEFIRST covers client-area mouse messages and both wheels. The non-client
// ones start at 0x00A0 and need a test of their own. The values 0x020B to 0x020D lie inside the
// range without having a constant here.
constexpr UINT WM_MOUSELAST = 0x020E;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_NEXTMENU = 0x0213;
constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOVING = 0x0216;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_IME_SETCONTEXT = 0x0281;
constexpr UINT WM_IME_NOTIFY = 0x0282;
constexpr UINT WM_IME_CONTROL = 0x0283;
constexpr UINT WM_IME_COMPOSITIONFULL = 0x0284;
constexpr UINT WM_IME_SELECT = 0x0285;
constexpr UINT WM_IME_CHAR = 0x0286;
constexpr UINT WM_IME_REQUEST = 0x0288;
constexpr UINT WM_IME_KEYDOWN = 0x0290;
constexpr UINT WM_IME_KEYUP = 0x0291;
constexpr UINT WM_NCMOUSEHOVER = 0x02A0;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_NCMOUSELEAVE = 0x02A2;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
constexpr UINT WM_RENDERFORMAT = 0x0305;
constexpr UINT WM_RENDERALLFORMATS = 0x0306;
constexpr UINT WM_DESTROYCLIPBOARD = 0x0307;
constexpr UINT WM_DRAWCLIPBOARD = 0x0308;
constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
constexpr UINT WM_PALETTECHANGED = 0x0311;
constexpr UINT WM_HOTKEY = 0x0312;
constexpr UINT WM_PRINT = 0x0317;
constexpr UINT WM_PRINTCLIENT = 0x0318;
constexpr UINT WM_APPCOMMAND = 0x0319;
constexpr UINT WM_THEMECHANGED = 0x031A;
constexpr UINT WM_CLIPBOARDUPDATE = 0x031D;
constexpr UINT WM_USER = 0x0400;
// Numbers from WM_USER to 0x7FFF are private to a window class, so the same number means different
// things to different classes: DM_GETDEFID below is 0x0400, the same as WM_USER itself. WM_APP to
// 0xBFFF is for the application's own use across its windows.
constexpr UINT WM_APP = 0x8000;

// WM_ACTIVATE
constexpr WORD WA_INACTIVE = 0;
// These values arrive in the low word of wParam. The high word tells whether the window is
// minimized, so compare LOWORD(wParam) and not the whole value.
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;
// WM_MOUSEACTIVATE results
constexpr int MA_ACTIVATE = 1;
// The "eat" results also discard the mouse message that caused the question, so the click
// activates the window, or leaves it inactive, without reaching it as a button message.
constexpr int MA_ACTIVATEANDEAT = 2;
constexpr int MA_NOACTIVATE = 3;
constexpr int MA_NOACTIVATEANDEAT = 4;
// WM_SIZE
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
constexpr WPARAM SIZE_MAXSHOW = 3;
constexpr WPARAM SIZE_MAXHIDE = 4;
// WM_SHOWWINDOW status
constexpr LPARAM SW_PARENTCLOSING = 1;
// These share the SW_ prefix with the ShowWindow commands and also overlap them in value:
// SW_OTHERZOOM and SW_SHOWMINIMIZED are both 2. They are meant for the lParam of WM_SHOWWINDOW
// only.
constexpr LPARAM SW_OTHERZOOM = 2;
constexpr LPARAM SW_PARENTOPENING = 3;
constexpr LPARAM SW_OTHERUNZOOM = 4;
// WM_PRINT flags
constexpr LPARAM PRF_CHECKVISIBLE = 0x01;
constexpr LPARAM PRF_NONCLIENT = 0x02;
constexpr LPARAM PRF_CLIENT = 0x04;
constexpr LPARAM PRF_ERASEBKGND = 0x08;
constexpr LPARAM PRF_CHILDREN = 0x10;
constexpr LPARAM PRF_OWNED = 0x20;
// WM_GETICON / WM_SETICON
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;
constexpr WPARAM ICON_SMALL2 = 2;
// WM_NCCALCSIZE results
constexpr LRESULT WVR_ALIGNTOP = 0x0010;
constexpr LRESULT WVR_VALIDRECTS = 0x0400;
// WM_GETDLGCODE results
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// Same bit as DLGC_WANTALLKEYS. Windows passes the key message in lParam with the query, which
// lets a control claim one particular key instead of all of them.
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;
// Mouse-key flags in wParam of mouse messages
constexpr WPARAM MK_LBUTTON = 0x0001;
// For the wheel messages these flags fill only the low word of wParam, with the rotation in the
// high word. Take LOWORD before comparing for equality.
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;
// The rotation is signed, so the high word goes through short: 0xFF88 becomes -120, one notch
// toward the user. Fine-grained wheels can report less than WHEEL_DELTA, so handlers add up the
// amounts until a full 120 is reached.
inline constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<short>(HIWORD(w)); }

// WM_SIZING edges
constexpr WPARAM WMSZ_LEFT = 1;
// The corner codes are sums of their edges: top is 3 and bottom is 6, plus 1 for left or 2 for
// right. Bottom right is therefore 6 + 2 = 8. Codes 1 and 2 are the plain sides.
constexpr WPARAM WMSZ_RIGHT = 2;
constexpr WPARAM WMSZ_TOP = 3;
constexpr WPARAM WMSZ_TOPLEFT = 4;
constexpr WPARAM WMSZ_TOPRIGHT = 5;
constexpr WPARAM WMSZ_BOTTOM = 6;
constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;

// WM_SYSCOMMAND
constexpr WPARAM SC_SIZE = 0xF000;
// Windows uses the low four bits of wParam in WM_SYSCOMMAND itself, so mask with 0xFFF0 before
// comparing. A drag that arrives as 0xF012 is SC_MOVE only after the mask. All codes here have
// those bits clear.
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_NEXTWINDOW = 0xF040;
constexpr WPARAM SC_PREVWINDOW = 0xF050;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_VSCROLL = 0xF070;
constexpr WPARAM SC_HSCROLL = 0xF080;
constexpr WPARAM SC_MOUSEMENU = 0xF090;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_TASKLIST = 0xF130;
constexpr WPARAM SC_DEFAULT = 0xF160;
constexpr WPARAM SC_CONTEXTHELP = 0xF180;

// Hit-test codes
constexpr LRESULT HTERROR = -2;
// Windows then looks for another window of the same thread under this point. The value is
// negative, so a hit-test result has to stay signed: held in an unsigned type, it no longer tests
// as below zero.
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTGROWBOX = 4;
// HTSIZE is a second name for HTGROWBOX, as HTREDUCE and HTZOOM are for the minimize and maximize
// buttons. A switch can list only one name of each pair.
constexpr LRESULT HTSIZE = 4;
constexpr LRESULT HTMENU = 5;
constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTREDUCE = 8;
constexpr LRESULT HTMAXBUTTON = 9;
constexpr LRESULT HTZOOM = 9;
// From here to HTBOTTOMRIGHT each code is the matching WMSZ_ edge plus 9: HTLEFT is 1 + 9 and
// HTBOTTOMRIGHT is 8 + 9. Keep the order of both lists, since code may convert between them by
// that offset.
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTBORDER = 18;
constexpr LRESULT HTOBJECT = 19;
constexpr LRESULT HTCLOSE = 20;
constexpr LRESULT HTHELP = 21;

// ---------------------------------------------------------------------------------------------
// Styles

constexpr DWORD WS_OVERLAPPED = 0x00000000;
// WS_OVERLAPPED is zero and cannot be tested with a mask: a window is overlapped when neither
// WS_POPUP nor WS_CHILD is set. WS_POPUP is the top bit, so a style held in a signed LONG is
// negative for popups.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// This is WS_BORDER and WS_DLGFRAME together, so style & WS_CAPTION is also nonzero for a window
// with just a thin border. Test (style & WS_CAPTION) == WS_CAPTION to find a title bar.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
// WS_MINIMIZEBOX and WS_MAXIMIZEBOX reuse the bits of WS_GROUP and WS_TABSTOP. The meaning depends
// on the window: title bar buttons on a top-level window, keyboard navigation on a control in a
// dialog.
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_TILED = WS_OVERLAPPED;
constexpr DWORD WS_ICONIC = WS_MINIMIZE;
constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;
// The parts add up to 0x00CF0000. WS_VISIBLE is not among them, so a window created with this
// style alone stays hidden until it is shown.
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_TILEDWINDOW = WS_OVERLAPPEDWINDOW;
// The WS_SYSMENU bit has no visible effect without a title bar. WS_CAPTION must be added before
// Windows shows the system menu.
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_CHILDWINDOW = WS_CHILD;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
// Windows expects this bit to be changed through SetWindowPos with HWND_TOPMOST or HWND_NOTOPMOST,
// because the z-order has to move with it. Writing it with SetWindowLong does not reorder the
// window.
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_MDICHILD = 0x00000040;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
constexpr DWORD WS_EX_RIGHT = 0x00001000;
// Zero, the default alignment, so it cannot be tested as a bit. Left-aligned means that
// WS_EX_RIGHT is absent.
constexpr DWORD WS_EX_LEFT = 0x00000000;
constexpr DWORD WS_EX_RTLREADING = 0x00002000;
constexpr DWORD WS_EX_LEFTSCROLLBAR = 0x00004000;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_OVERLAPPEDWINDOW = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;
constexpr DWORD WS_EX_PALETTEWINDOW = WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
constexpr DWORD WS_EX_LAYERED = 0x00080000;
constexpr DWORD WS_EX_NOINHERITLAYOUT = 0x00100000;
constexpr DWORD WS_EX_LAYOUTRTL = 0x00400000;
constexpr DWORD WS_EX_COMPOSITED = 0x02000000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
// Each window of the class keeps one device context for its lifetime. Pen, font and other
// selections then survive from one GetDC to the next, while a cached context comes back with
// default settings.
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;
constexpr UINT CS_BYTEALIGNWINDOW = 0x2000;
constexpr UINT CS_GLOBALCLASS = 0x4000;
constexpr UINT CS_DROPSHADOW = 0x00020000;

// The cast gives the smallest int, which no ordinary coordinate uses. Windows honours it for
// overlapped windows only and takes y from the same default when x has this value. For popup and
// child windows it counts as 0.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Dialog styles and the dialog class's window words
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr int DWLP_MSGRESULT = 0;
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
// The answer to DM_GETDEFID carries this mark in its high word and the button id in the low word.
// A result of zero means there is no default button, so check the high word before using the id.
constexpr WORD DC_HASDEFID = 0x534B;
constexpr int IDOK = 1;
// Windows dialogs also report the Esc key as a WM_COMMAND with this id, even if no button carries
// it. Renumbering it would break closing by keyboard.
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;

// ---------------------------------------------------------------------------------------------
// Window words, relations, show and position

constexpr int GWL_WNDPROC = -4;
// Negative indexes name the system's own fields. Indexes from 0 up are byte offsets into the extra
// bytes reserved by cbWndExtra, so they must stay within that size.
constexpr int GWL_HINSTANCE = -6;
// For a top-level window this field holds the owner and not the parent. SetParent is the call that
// changes the parent of a child window.
constexpr int GWL_HWNDPARENT = -8;
constexpr int GWL_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;
// The GWLP_ names have the same numbers as the GWL_ ones. They mark fields as wide as a pointer,
// which on a 64-bit build need the LongPtr calls: the 32-bit ones would cut the value.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWLP_USERDATA = -21;

constexpr int GCLP_MENUNAME = -8;
constexpr int GCLP_HBRBACKGROUND = -10;
constexpr int GCLP_HCURSOR = -12;
constexpr int GCLP_HICON = -14;
constexpr int GCLP_HMODULE = -16;
constexpr int GCL_CBWNDEXTRA = -18;
constexpr int GCL_CBCLSEXTRA = -20;
constexpr int GCLP_WNDPROC = -24;
constexpr int GCL_STYLE = -26;
constexpr int GCW_ATOM = -32;
constexpr int GCLP_HICONSM = -34;

constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
// GW_OWNER and GW_CHILD leave the sibling chain that the codes 0 to 3 walk. The owner is a
// relation between top-level windows, and GW_CHILD gives the first child, the topmost in z-order.
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
constexpr UINT GW_ENABLEDPOPUP = 6;
// GA_PARENT gives the real parent only, whereas GetParent can also answer with an owner.
// GA_ROOTOWNER follows both relations, so it leads from an owned popup to the main window.
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;

constexpr UINT CWP_ALL = 0x0000;
constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
constexpr UINT CWP_SKIPDISABLED = 0x0002;
constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;
constexpr int SW_FORCEMINIMIZE = 11;

// The flags switch things off: a call with no flags moves, resizes, reorders and activates the
// window. To change one aspect, exclude the others, for example SWP_NOMOVE | SWP_NOSIZE |
// SWP_NOACTIVATE for the z-order alone.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
// Needed after a change of the frame styles. Windows keeps the computed client area, and this flag
// makes it send WM_NCCALCSIZE even though the size is the same.
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_DRAWFRAME = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOREPOSITION = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
constexpr UINT SWP_DEFERERASE = 0x2000;
constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;

inline HWND const HWND_TOP = nullptr;
// Equal to HWND_TOP, both null. The parameter decides the meaning: the top of the z-order as an
// insert-after argument, the screen as a window whose coordinates are converted.
inline HWND const HWND_DESKTOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<intptr_t>(1));
// These special values are small integers in the form of a handle. They are valid only for the
// parameters that document them and must not be dereferenced. HWND_TOPMOST also keeps the window
// above the others later, while HWND_TOP raises it just once.
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));
inline HWND const HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<intptr_t>(-3));
inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(static_cast<intptr_t>(0xFFFF));

// ---------------------------------------------------------------------------------------------
// Structures

struct WNDCLASSA {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  // Bytes added to each window, while cbClsExtra is added once to the class. Windows sets both
  // areas to zero, and GetWindowLong and SetWindowLong reach the window's own with indexes from 0.
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  // Besides a real brush this may be a system colour number plus 1, cast to HBRUSH. The 1 keeps
  // colour 0 apart from null, which means that the window erases its own background.
  HBRUSH hbrBackground = nullptr;
  LPCSTR lpszMenuName = nullptr;
  // May be an atom from MAKEINTATOM instead of text, so check with IS_INTRESOURCE before reading
  // it as a string.
  LPCSTR lpszClassName = nullptr;
};
struct WNDCLASSW {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;
  LPCWSTR lpszMenuName = nullptr;
  LPCWSTR lpszClassName = nullptr;
};
struct WNDCLASSEXA {
  // Windows tells versions of a structure apart by this field, so it must keep its initial value.
  // Clearing the struct with memset would set it to 0, and a positional initializer list has to
  // supply it first.
  UINT cbSize = sizeof(WNDCLASSEXA);
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;
  LPCSTR lpszMenuName = nullptr;
  LPCSTR lpszClassName = nullptr;
  HICON hIconSm = nullptr;
};

// The fields run in the opposite order to the CreateWindowEx arguments: cy before cx and y before
// x. Assign them by name, because a positional list in argument order would compile for the
// integers and swap them.
struct CREATESTRUCTA {
  // The lpParam of the creation call, untouched. It is the usual way to hand an object pointer to
  // the window procedure, which stores it in WM_NCCREATE or WM_CREATE before later messages need
  // it.
  LPVOID lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  LONG style = 0;
  LPCSTR lpszName = nullptr;
  LPCSTR lpszClass = nullptr;
  DWORD dwExStyle = 0;
};
struct CREATESTRUCTW {
  LPVOID lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  LONG style = 0;
  LPCWSTR lpszName = nullptr;
  LPCWSTR lpszClass = nullptr;
  DWORD dwExStyle = 0;
};

// In WM_WINDOWPOSCHANGING the receiver may edit these values and Windows applies the result. In
// WM_WINDOWPOSCHANGED they only report. The position and size count only when flags lacks
// SWP_NOMOVE and SWP_NOSIZE.
struct WINDOWPOS {
  HWND hwnd = nullptr;
  HWND hwndInsertAfter = nullptr;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
};

struct NCCALCSIZE_PARAMS {
  // On entry these are the new window rectangle, the old window rectangle and the old client
  // rectangle. On return the first one must be the new client rectangle. The other two matter only
  // when the result includes WVR_VALIDRECTS.
  RECT rgrc[3];
  WINDOWPOS* lppos = nullptr;
};

// Windows fills in defaults before it sends WM_GETMINMAXINFO, so a handler changes just the limits
// it cares about. The message can arrive before WM_NCCREATE, when the procedure has no per-window
// data yet.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// During WM_STYLECHANGING a handler may alter styleNew to veto or adjust the change. In
// WM_STYLECHANGED both values are informational.
struct STYLESTRUCT {
  DWORD styleOld = 0;
  DWORD styleNew = 0;
};

// BeginPaint fills this and EndPaint needs the same contents to give the device context back. Keep
// it unchanged between the two calls. A nonzero fErase means that the background was not erased
// and the painter has to do it.
struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = FALSE;
  RECT rcPaint;
  BOOL fRestore = FALSE;
  BOOL fIncUpdate = FALSE;
  BYTE rgbReserved[32] = {};
};

struct WINDOWPLACEMENT {
  UINT length = sizeof(WINDOWPLACEMENT);
  UINT flags = 0;
  UINT showCmd = 0;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  // For ordinary top-level windows Windows counts this in work-area coordinates, which differ from
  // screen coordinates when a taskbar sits at the top or left. Pass it back to SetWindowPlacement,
  // not to SetWindowPos.
  RECT rcNormalPosition;
};

// A request works once: after WM_MOUSELEAVE or WM_MOUSEHOVER has been delivered it must be made
// again, normally from the next WM_MOUSEMOVE.
struct TRACKMOUSEEVENT {
  DWORD cbSize = sizeof(TRACKMOUSEEVENT);
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
  DWORD dwHoverTime = 0;
};
constexpr DWORD TME_HOVER = 0x00000001;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_NONCLIENT = 0x00000010;
constexpr DWORD TME_QUERY = 0x40000000;
// Combined with the flags of the request to be withdrawn, for example TME_CANCEL | TME_LEAVE.
// TME_QUERY works the other way round and fills the struct with the current request instead of
// starting one.
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;

struct HELPINFO {
  UINT cbSize = sizeof(HELPINFO);
  int iContextType = 0;
  int iCtrlId = 0;
  HANDLE hItemHandle = nullptr;
  DWORD_PTR dwContextId = 0;
  POINT MousePos;
};

// ---------------------------------------------------------------------------------------------
// Hooks

constexpr int WH_MSGFILTER = -1;
constexpr int WH_JOURNALRECORD = 0;
constexpr int WH_JOURNALPLAYBACK = 1;
constexpr int WH_KEYBOARD = 2;
constexpr int WH_GETMESSAGE = 3;
constexpr int WH_CALLWNDPROC = 4;
constexpr int WH_CBT = 5;
constexpr int WH_SYSMSGFILTER = 6;
constexpr int WH_MOUSE = 7;
constexpr int WH_DEBUG = 9;
constexpr int WH_SHELL = 10;
constexpr int WH_FOREGROUNDIDLE = 11;
// WH_CALLWNDPROC runs before the window procedure and this one after it, which is why only
// CWPRETSTRUCT has an lResult.
constexpr int WH_CALLWNDPROCRET = 12;
constexpr int WH_KEYBOARD_LL = 13;
constexpr int WH_MOUSE_LL = 14;

// Hook procedures act on codes from 0 up. With a negative code they must pass the call straight to
// CallNextHookEx and return its result.
constexpr int HC_ACTION = 0;
constexpr int HC_GETNEXT = 1;
constexpr int HC_SKIP = 2;
constexpr int HC_NOREMOVE = 3;

constexpr int HCBT_MOVESIZE = 0;
constexpr int HCBT_MINMAX = 1;
constexpr int HCBT_QS = 2;
// A nonzero result from a WH_CBT hook refuses the operation, so here the creation fails and the
// caller gets a null window. Hooks that only watch must return 0 or the result of CallNextHookEx.
constexpr int HCBT_CREATEWND = 3;
constexpr int HCBT_DESTROYWND = 4;
constexpr int HCBT_ACTIVATE = 5;
constexpr int HCBT_CLICKSKIPPED = 6;
constexpr int HCBT_KEYSKIPPED = 7;
constexpr int HCBT_SYSCOMMAND = 8;
constexpr int HCBT_SETFOCUS = 9;

constexpr int MSGF_DIALOGBOX = 0;
constexpr int MSGF_MESSAGEBOX = 1;
constexpr int MSGF_MENU = 2;
constexpr int MSGF_SCROLLBAR = 5;
constexpr int MSGF_NEXTWINDOW = 6;
constexpr int MSGF_USER = 4096;

// The fields are in the reverse order of the window procedure's parameters, lParam first. Fill and
// read them by name.
struct CWPSTRUCT {
  LPARAM lParam = 0;
  WPARAM wParam = 0;
  UINT message = 0;
  HWND hwnd = nullptr;
};
struct CWPRETSTRUCT {
  LRESULT lResult = 0;
  LPARAM lParam = 0;
  WPARAM wParam = 0;
  UINT message = 0;
  HWND hwnd = nullptr;
};
struct MOUSEHOOKSTRUCT {
  POINT pt;
  HWND hwnd = nullptr;
  UINT wHitTestCode = 0;
  ULONG_PTR dwExtraInfo = 0;
};
// The base part comes first, so a pointer to this struct can be read as a MOUSEHOOKSTRUCT. For
// wheel messages the high word of mouseData carries the signed rotation.
struct MOUSEHOOKSTRUCTEX : MOUSEHOOKSTRUCT {
  DWORD mouseData = 0;
};
struct MSLLHOOKSTRUCT {
  POINT pt;
  DWORD mouseData = 0;
  DWORD flags = 0;
  DWORD time = 0;
  ULONG_PTR dwExtraInfo = 0;
};
struct KBDLLHOOKSTRUCT {
  DWORD vkCode = 0;
  DWORD scanCode = 0;
  DWORD flags = 0;
  DWORD time = 0;
  ULONG_PTR dwExtraInfo = 0;
};
constexpr DWORD LLKHF_EXTENDED = 0x01;
constexpr DWORD LLKHF_INJECTED = 0x10;
constexpr DWORD LLKHF_ALTDOWN = 0x20;
constexpr DWORD LLKHF_UP = 0x80;
// The mouse bit for injected input is 0x01, but the keyboard bit is 0x10. In a keyboard hook 0x01
// means an extended key, so the two sets must not be mixed.
constexpr DWORD LLMHF_INJECTED = 0x01;
struct CBT_CREATEWNDA {
  CREATESTRUCTA* lpcs = nullptr;
  HWND hwndInsertAfter = nullptr;
};
struct CBTACTIVATESTRUCT {
  BOOL fMouse = FALSE;
  HWND hWndActive = nullptr;
};

// Hooks are of the thread (the only one). WH_FOREGROUNDIDLE runs when a loop is about to wait
// for messages, before the wait (a place to act inside modal loops).
HHOOK SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
HHOOK SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
BOOL UnhookWindowsHookEx(HHOOK hhk);
// Gives the remaining hooks in the chain their turn. A hook that leaves this call out hides the
// event from them, and its own return value then decides.
LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);
// Modal loops call this before they dispatch a message. A nonzero answer means that a filter hook
// has dealt with the message and the loop must skip it.
BOOL CallMsgFilterA(MSG* lpMsg, int nCode);
BOOL CallMsgFilterW(MSG* lpMsg, int nCode);

// ---------------------------------------------------------------------------------------------
// Classes and windows

ATOM RegisterClassA(const WNDCLASSA* lpWndClass);
ATOM RegisterClassW(const WNDCLASSW* lpWndClass);
ATOM RegisterClassExA(const WNDCLASSEXA* lpWndClass);
// Windows refuses to remove a class while a window of it still exists, so destroy the windows
// first.
BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);
BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
BOOL GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, WNDCLASSA* lpWndClass);
BOOL GetClassInfoExA(HINSTANCE hInstance, LPCSTR lpClassName, WNDCLASSEXA* lpWndClass);
// nMaxCount includes the terminating null, so a buffer of 16 holds at most 15 characters. The
// result is the number copied without the null, and 0 means failure.
int GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount);
ULONG_PTR GetClassLongPtrA(HWND hWnd, int nIndex);
ULONG_PTR SetClassLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
// The result has 32 bits. On a 64-bit build read the GCLP_ fields, which are handles and pointers,
// with GetClassLongPtrA.
DWORD GetClassLongA(HWND hWnd, int nIndex);
DWORD SetClassLongA(HWND hWnd, int nIndex, LONG dwNewLong);

// A class name given as an atom (MAKEINTATOM) instead of a string.
inline LPCSTR MAKEINTATOM(ATOM a) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(a)); }

// For a child window hMenu is not a menu but the control id, cast to a handle. Window procedures
// already receive messages before this call returns, so a variable that takes the result is not
// yet set while WM_CREATE is handled.
HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                     int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                     LPVOID lpParam);
HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X,
                     int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                     LPVOID lpParam);
// CreateWindowExA without extended styles: the 0 is its first argument and the others follow in
// the same order.
inline HWND CreateWindowA(LPCSTR cls, LPCSTR name, DWORD style, int x, int y, int w, int h, HWND parent,
                          HMENU menu, HINSTANCE inst, LPVOID param) {
  return CreateWindowExA(0, cls, name, style, x, y, w, h, parent, menu, inst, param);
}
// Windows destroys the children and the owned windows too, and the procedures run during the call.
// Their handles are invalid afterwards, so do not touch them again.
BOOL DestroyWindow(HWND hWnd);

LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// A subclass calls the replaced procedure through this function and not directly, since Windows
// may give out a special handle instead of an address when the ANSI and wide sides differ.
LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

LONG GetWindowLongA(HWND hWnd, int nIndex);
// Returns the previous value, and 0 is a legal previous value. To tell it from a failure, clear
// the thread's last error before the call and check it afterwards. The 32-bit value cannot hold a
// pointer on a 64-bit build.
LONG SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong);
LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex);
LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
LONG GetWindowLongW(HWND hWnd, int nIndex);
LONG SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);
LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex);
LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
BOOL IsWindowUnicode(HWND hWnd);

BOOL SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData);
HANDLE GetPropA(HWND hWnd, LPCSTR lpString);
// Returns the stored handle without freeing what it refers to. The caller that set the property
// should remove it and release the data before the window is gone.
HANDLE RemovePropA(HWND hWnd, LPCSTR lpString);
int EnumPropsA(HWND hWnd, PROPENUMPROCA lpEnumFunc);

int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
// An upper bound for the text length, without the terminating null. Allocate one more than this
// for GetWindowTextA and use the count that call returns.
int GetWindowTextLengthA(HWND hWnd);
int GetWindowTextLengthW(HWND hWnd);
BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString);
BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString);

BOOL IsWindow(HWND hWnd);
// True only when the window and all its ancestors have WS_VISIBLE. It says nothing about being
// covered by other windows. To learn the window's own setting, test the style bit.
BOOL IsWindowVisible(HWND hWnd);
BOOL IsWindowEnabled(HWND hWnd);
BOOL IsChild(HWND hWndParent, HWND hWnd);
BOOL IsIconic(HWND hWnd);
BOOL IsZoomed(HWND hWnd);
// The result is the earlier state and not success: nonzero if the window was disabled before.
// ShowWindow likewise answers whether the window was visible before the call.
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL ShowOwnedPopups(HWND hWnd, BOOL fShow);
BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl);
BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl);

// Gives the parent of a child window but the owner of a popup. Use GetAncestor with GA_PARENT or
// GetWindow with GW_OWNER when it matters which of the two is meant.
HWND GetParent(HWND hWnd);
HWND SetParent(HWND hWndChild, HWND hWndNewParent);
HWND GetAncestor(HWND hwnd, UINT gaFlags);
HWND GetWindow(HWND hWnd, UINT uCmd);
HWND GetTopWindow(HWND hWnd);
HWND GetNextWindow(HWND hWnd, UINT wCmd);
HWND GetLastActivePopup(HWND hWnd);
// The callback returns TRUE to go on and FALSE to stop, and stopping also makes the call itself
// answer FALSE. A FALSE result therefore does not prove an error.
BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam);
HWND FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName);
HWND FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow);
HWND GetDesktopWindow();
DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* lpdwProcessId);
int GetDlgCtrlID(HWND hWnd);
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);

// Left and top come back as 0, so right and bottom are the width and height. GetWindowRect uses
// screen coordinates and includes the frame. Convert with ClientToScreen before mixing the two.
BOOL GetClientRect(HWND hWnd, RECT* lpRect);
BOOL GetWindowRect(HWND hWnd, RECT* lpRect);
BOOL ClientToScreen(HWND hWnd, POINT* lpPoint);
BOOL ScreenToClient(HWND hWnd, POINT* lpPoint);
// A null window stands for the screen. A RECT can be passed as two points with cPoints 2. The
// offsets that were added come back packed into the result, so 0 can also mean that nothing had to
// move.
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, POINT* lpPoints, UINT cPoints);
BOOL AdjustWindowRect(RECT* lpRect, DWORD dwStyle, BOOL bMenu);
// Turns a wanted client rectangle into the window rectangle around it, so left and top normally
// become smaller, even negative. Use the differences as width and height for the creation call.
BOOL AdjustWindowRectEx(RECT* lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
HDWP BeginDeferWindowPos(int nNumWindows);
// The returned handle may differ from the one passed in and replaces it for the next call. Null
// means that the batch has failed: stop there and do not call EndDeferWindowPos.
HDWP DeferWindowPos(HDWP hWinPosInfo, HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy,
                    UINT uFlags);
BOOL EndDeferWindowPos(HDWP hWinPosInfo);
BOOL BringWindowToTop(HWND hWnd);

// The region belongs to the window afterwards (it frees it); window coordinates.
int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw);
// Copies the window region into hRgn; ERROR (0) without one, else the region's complexity.
int GetWindowRgn(HWND hWnd, HRGN hRgn);

HWND WindowFromPoint(POINT Point);
// The point is in client coordinates of the parent, while WindowFromPoint expects screen
// coordinates.
HWND ChildWindowFromPoint(HWND hWndParent, POINT Point);
HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags);
HWND RealChildWindowFromPoint(HWND hwndParent, POINT ptParentClientCoords);

// ---------------------------------------------------------------------------------------------
// Messages and the queue

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Runs the window procedure and waits for its result, so pointers to local data are fine in the
// parameters. The procedure may destroy windows or send further messages before this returns.
LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
// The procedure's answer goes to lpdwResult. The return value only tells whether the message was
// handled in time, with 0 for failure or timeout.
LRESULT SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                            DWORD_PTR* lpdwResult);
BOOL SendNotifyMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so a pointer in the parameters must outlive the caller's
// frame. The message order is kept, but by delivery time the window may be gone.
BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
// Only asks the loop to end. Code after the call still runs, and the exit code arrives as the
// wParam of WM_QUIT. Usually called from the WM_DESTROY of the main window.
void PostQuitMessage(int nExitCode);
BOOL GetMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// Despite the BOOL type the Windows contract has three answers: nonzero for a message, 0 for
// WM_QUIT and -1 for an error. A loop that only tests for nonzero keeps running on -1.
BOOL GetMessageW(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;
// Unlike GetMessage this returns TRUE for WM_QUIT too, so the loop has to look at the message
// itself. A WM_PAINT stays pending even with PM_REMOVE until the update region is validated.
BOOL PeekMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
BOOL PeekMessageW(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
LRESULT DispatchMessageA(const MSG* lpMsg);
LRESULT DispatchMessageW(const MSG* lpMsg);
// Makes WM_CHAR from key messages by posting it, and leaves the key message as it was. Call it
// before dispatching: the character then follows its WM_KEYDOWN.
BOOL TranslateMessage(const MSG* lpMsg);
// Windows wakes this only for input that is new since the queue was last examined. Empty the queue
// with PeekMessage first, or it may sleep while an older message is still waiting.
BOOL WaitMessage();
constexpr DWORD QS_KEY = 0x0001;
constexpr DWORD QS_MOUSEMOVE = 0x0002;
constexpr DWORD QS_MOUSEBUTTON = 0x0004;
constexpr DWORD QS_POSTMESSAGE = 0x0008;
constexpr DWORD QS_TIMER = 0x0010;
constexpr DWORD QS_PAINT = 0x0020;
constexpr DWORD QS_SENDMESSAGE = 0x0040;
constexpr DWORD QS_HOTKEY = 0x0080;
constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;
constexpr DWORD QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
constexpr DWORD QS_INPUT = QS_MOUSE | QS_KEY;
// The groups build on each other: QS_MOUSE is 0x06, QS_INPUT 0x07, QS_ALLEVENTS 0xBF, and
// QS_ALLINPUT adds QS_SENDMESSAGE to make 0xFF. QS_ALLPOSTMESSAGE, 0x0100, is in none of them.
constexpr DWORD QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
constexpr DWORD QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;
// Only nCount 0 is supported (no kernel objects to wait on in one thread): waits for queue input
// (WAIT_OBJECT_0 + nCount) or the timeout (WAIT_TIMEOUT).
DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask);
// The high word tells what is in the queue now, the low word what has arrived since the last
// check. Reading it clears the low word's news, so a second call can answer differently.
DWORD GetQueueStatus(UINT flags);
BOOL GetInputState();
BOOL InSendMessage();
DWORD InSendMessageEx(LPVOID lpReserved);
BOOL ReplyMessage(LRESULT lResult);
// The same string gives the same number, from 0xC000 to 0xFFFF, for the whole session. The number
// is known only at run time, so it must be compared with an if and cannot be a case label.
UINT RegisterWindowMessageA(LPCSTR lpString);
UINT RegisterWindowMessageW(LPCWSTR lpString);
// Screen position as two signed 16-bit halves. Take them apart with GET_X_LPARAM and GET_Y_LPARAM,
// because LOWORD would lose the sign.
DWORD GetMessagePos();
LONG GetMessageTime();
LPARAM GetMessageExtraInfo();
// Handles Tab, arrows, Enter and Esc for a dialog. A nonzero result means that the message has
// already been processed, so it must not be translated or dispatched again.
BOOL IsDialogMessageA(HWND hDlg, MSG* lpMsg);
BOOL IsDialogMessageW(HWND hDlg, MSG* lpMsg);
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);

// ---------------------------------------------------------------------------------------------
// Focus, activation, capture

HWND SetFocus(HWND hWnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hWnd);
HWND GetActiveWindow();
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hWnd);
// Returns the window that had the capture before, which receives WM_CAPTURECHANGED. Code that
// tracks a drag should end it in that message, because the capture can be lost without a button
// being released.
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL TrackMouseEvent(TRACKMOUSEEVENT* lpEventTrack);
// Only one window can be locked at a time, and a null argument releases it. This is meant for drag
// feedback, while WM_SETREDRAW suits bulk updates.
BOOL LockWindowUpdate(HWND hWndLock);

// ---------------------------------------------------------------------------------------------
// Painting

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
// The flags come in opposing pairs: invalidate and validate, erase and no erase, frame and no
// frame. RDW_UPDATENOW and RDW_ERASENOW act before the call returns, whereas the others only
// change what is pending.
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
// Takes effect only together with RDW_INVALIDATE and adds the non-client area to the repaint,
// which a plain invalidation leaves alone.
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_NORESETATTRS = 0x00000004;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
constexpr DWORD DCX_PARENTCLIP = 0x00000020;
constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
constexpr DWORD DCX_EXCLUDEUPDATE = 0x00000100;
constexpr DWORD DCX_INTERSECTUPDATE = 0x00000200;
constexpr DWORD DCX_LOCKWINDOWUPDATE = 0x00000400;
constexpr DWORD DCX_VALIDATE = 0x00200000;

constexpr UINT SW_SCROLLCHILDREN = 0x0001;
// These are flags for ScrollWindowEx and not ShowWindow commands, although they share the prefix:
// SW_INVALIDATE and SW_SHOWMINIMIZED are both 2.
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
BOOL ValidateRgn(HWND hWnd, HRGN hRgn);
// Sends WM_PAINT straight to the procedure, past the queue, and does nothing when the update
// region is empty. Invalidate first, then call this, if the picture must be current at once.
BOOL UpdateWindow(HWND hWnd);
BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);
// Call this before BeginPaint, which validates the region: afterwards the answer is empty. Inside
// the pair use rcPaint.
BOOL GetUpdateRect(HWND hWnd, RECT* lpRect, BOOL bErase);
int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint);
// Must follow each BeginPaint, and only inside WM_PAINT handling. BeginPaint hides the caret if it
// lies in the painted area, and this call brings it back.
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
HDC GetDC(HWND hWnd);
HDC GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags);
HDC GetWindowDC(HWND hWnd);
// Pairs with GetDC, GetDCEx and GetWindowDC, but not with BeginPaint. Select the old pen, font and
// bitmap back first, so that the caller's own objects can be deleted.
int ReleaseDC(HWND hWnd, HDC hDC);
HWND WindowFromDC(HDC hDC);
int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip, HRGN hrgnUpdate,
                   RECT* prcUpdate, UINT flags);
BOOL ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect);

// Paints every pending update of the window's top-level window and returns its surface (the whole
// window, non-client area included); nullptr for an unknown window.
std::shared_ptr<detail::Surface> GetWindowSurface(HWND hWnd);
// A copy of that surface as a picture shows it: a shown caret inverts the pixels it covers.
std::shared_ptr<detail::Surface> GetWindowPicture(HWND hWnd);
// The picture written as a PNG file; false when the window is unknown or the file fails.
bool SaveWindowPNG(HWND hWnd, const std::string& path);
// The screen as a person would see it within `area` (screen coordinates): every visible top-level
// window, floating lists and hints included, in z-order over the desktop.
std::shared_ptr<detail::Surface> CaptureScreen(const RECT& area);
bool SaveScreenPNG(const RECT& area, const std::string& path);

// ---------------------------------------------------------------------------------------------
// Timers

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
// With a null window Windows ignores nIDEvent and returns a new id, which KillTimer then needs.
// With a window, an id already in use restarts that timer with the new interval instead of adding
// another.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
// Windows brings intervals outside the two limits into range, so a 1 ms request runs at 10 ms.
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// The clock: GetTickCount, timers and message times. Real by default; tests switch it to manual and
// advance it. A modal loop that waits on the manual clock jumps to the next timer's due time.
DWORD GetTickCount();
// GetTickCount has 32 bits and wraps after about 49.7 days. Unsigned subtraction still gives the
// right span: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms. Comparing the two values directly would
// fail there.
ULONGLONG GetTickCount64();
DWORD timeGetTime();
void Sleep(DWORD dwMilliseconds);
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
// Counts per second. Elapsed seconds are the difference of two counter readings divided by this
// value; multiply before dividing to keep fractions in integer arithmetic.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);

namespace clock {
// Manual mode keeps the current time and starts counting from there only through Advance; Sleep
// advances it too. Back to real mode, the real clock goes on from the manual time.
void SetManual(bool manual);
bool IsManual();
void Advance(DWORD ms);
ULONGLONG Now();
// A wait that can never end: no messages and no timers (nothing else in the thread could post
// one), or only timers firing for longer than the budget without any other message (by default
// 600 s on the manual clock, 30 s on the real one). Then the handler runs; without a handler, or
// when it leaves the queue empty, the process stops with a message on standard error.
void SetStuckHandler(std::function<void()> handler);
void SetStuckBudget(DWORD budgetMs);  // both clocks
void ResetStuckBudget();
}  // namespace clock

// ---------------------------------------------------------------------------------------------
// Keyboard

constexpr BYTE VK_LBUTTON = 0x01;
// Letters and digits have no constant because their key codes equal the ASCII codes of '0' to '9'
// and 'A' to 'Z'. Lower-case codes belong to other keys: 'a' is 0x61, which is numpad 1.
constexpr BYTE VK_RBUTTON = 0x02;
constexpr BYTE VK_CANCEL = 0x03;
constexpr BYTE VK_MBUTTON = 0x04;
constexpr BYTE VK_BACK = 0x08;
constexpr BYTE VK_TAB = 0x09;
constexpr BYTE VK_CLEAR = 0x0C;
constexpr BYTE VK_RETURN = 0x0D;
constexpr BYTE VK_SHIFT = 0x10;
constexpr BYTE VK_CONTROL = 0x11;
constexpr BYTE VK_MENU = 0x12;
constexpr BYTE VK_PAUSE = 0x13;
constexpr BYTE VK_CAPITAL = 0x14;
constexpr BYTE VK_ESCAPE = 0x1B;
constexpr BYTE VK_SPACE = 0x20;
constexpr BYTE VK_PRIOR = 0x21;
constexpr BYTE VK_NEXT = 0x22;
constexpr BYTE VK_END = 0x23;
constexpr BYTE VK_HOME = 0x24;
constexpr BYTE VK_LEFT = 0x25;
constexpr BYTE VK_UP = 0x26;
constexpr BYTE VK_RIGHT = 0x27;
constexpr BYTE VK_DOWN = 0x28;
constexpr BYTE VK_SELECT = 0x29;
constexpr BYTE VK_PRINT = 0x2A;
constexpr BYTE VK_EXECUTE = 0x2B;
constexpr BYTE VK_SNAPSHOT = 0x2C;
constexpr BYTE VK_INSERT = 0x2D;
constexpr BYTE VK_DELETE = 0x2E;
constexpr BYTE VK_HELP = 0x2F;
constexpr BYTE VK_LWIN = 0x5B;
constexpr BYTE VK_RWIN = 0x5C;
constexpr BYTE VK_APPS = 0x5D;
constexpr BYTE VK_NUMPAD0 = 0x60;
// The numpad digits are consecutive, so the digit is the code minus VK_NUMPAD0: 0x69 - 0x60 = 9.
constexpr BYTE VK_NUMPAD9 = 0x69;
constexpr BYTE VK_MULTIPLY = 0x6A;
constexpr BYTE VK_ADD = 0x6B;
constexpr BYTE VK_SEPARATOR = 0x6C;
constexpr BYTE VK_SUBTRACT = 0x6D;
constexpr BYTE VK_DECIMAL = 0x6E;
constexpr BYTE VK_DIVIDE = 0x6F;
constexpr BYTE VK_F1 = 0x70;
constexpr BYTE VK_F2 = 0x71;
constexpr BYTE VK_F3 = 0x72;
constexpr BYTE VK_F4 = 0x73;
constexpr BYTE VK_F5 = 0x74;
constexpr BYTE VK_F6 = 0x75;
constexpr BYTE VK_F7 = 0x76;
constexpr BYTE VK_F8 = 0x77;
constexpr BYTE VK_F9 = 0x78;
constexpr BYTE VK_F10 = 0x79;
constexpr BYTE VK_F11 = 0x7A;
constexpr BYTE VK_F12 = 0x7B;
constexpr BYTE VK_NUMLOCK = 0x90;
constexpr BYTE VK_SCROLL = 0x91;
// Key messages in Windows carry the neutral VK_SHIFT, VK_CONTROL or VK_MENU. The left and right
// codes serve GetKeyState and GetAsyncKeyState, and the low-level keyboard hook reports them.
constexpr BYTE VK_LSHIFT = 0xA0;
constexpr BYTE VK_RSHIFT = 0xA1;
constexpr BYTE VK_LCONTROL = 0xA2;
constexpr BYTE VK_RCONTROL = 0xA3;
constexpr BYTE VK_LMENU = 0xA4;
constexpr BYTE VK_RMENU = 0xA5;
// The character on the VK_OEM_ keys depends on the keyboard layout. Match text through WM_CHAR and
// not through these codes.
constexpr BYTE VK_OEM_1 = 0xBA;
constexpr BYTE VK_OEM_PLUS = 0xBB;
constexpr BYTE VK_OEM_COMMA = 0xBC;
constexpr BYTE VK_OEM_MINUS = 0xBD;
constexpr BYTE VK_OEM_PERIOD = 0xBE;
constexpr BYTE VK_OEM_2 = 0xBF;
constexpr BYTE VK_OEM_3 = 0xC0;
constexpr BYTE VK_OEM_4 = 0xDB;
constexpr BYTE VK_OEM_5 = 0xDC;
constexpr BYTE VK_OEM_6 = 0xDD;
constexpr BYTE VK_OEM_7 = 0xDE;
constexpr BYTE VK_OEM_102 = 0xE2;
constexpr BYTE VK_PROCESSKEY = 0xE5;
// A key event that carries one character in its scan code (text typed without a key).
constexpr BYTE VK_PACKET = 0xE7;

// The top bit means down, so a pressed key makes the result negative. The lowest bit is the toggle
// state, as for Caps Lock. The state matches the last message taken from the queue, while
// GetAsyncKeyState gives the state at the moment of the call.
SHORT GetKeyState(int nVirtKey);
SHORT GetAsyncKeyState(int vKey);
// Writes 256 bytes, one for each key code, so a smaller buffer is overrun. In each byte 0x80 means
// down and 0x01 toggled.
BOOL GetKeyboardState(BYTE* lpKeyState);
BOOL SetKeyboardState(BYTE* lpKeyState);
constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;
constexpr UINT MAPVK_VK_TO_CHAR = 2;
constexpr UINT MAPVK_VSC_TO_VK_EX = 3;
UINT MapVirtualKeyA(UINT uCode, UINT uMapType);
// Low byte: the virtual key; high byte: 1 Shift, 2 Ctrl, 4 Alt. -1 when no key types the character.
SHORT VkKeyScanA(CHAR ch);
// The result is the number of characters stored: 0 when the key gives none, up to 2 after a dead
// key that does not combine, and negative for a dead key itself. lpChar needs room for two
// characters in all cases.
int ToAscii(UINT uVirtKey, UINT uScanCode, const BYTE* lpKeyState, WORD* lpChar, UINT uFlags);

// ---------------------------------------------------------------------------------------------
// System metrics, parameters and monitors

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYKANJIWINDOW = 18;
constexpr int SM_MOUSEPRESENT = 19;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_DEBUG = 22;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXSIZEFRAME = 32;
constexpr int SM_CYSIZEFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXICONSPACING = 38;
constexpr int SM_CYICONSPACING = 39;
constexpr int SM_MENUDROPALIGNMENT = 40;
constexpr int SM_DBCSENABLED = 42;
constexpr int SM_CMOUSEBUTTONS = 43;
// Second name for SM_CXDLGFRAME, the border of a window that cannot be resized. The resizable
// border is SM_CXSIZEFRAME, another index.
constexpr int SM_CXFIXEDFRAME = 7;
constexpr int SM_CYFIXEDFRAME = 8;
constexpr int SM_SECURE = 44;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXMINSPACING = 47;
constexpr int SM_CYMINSPACING = 48;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CYSMCAPTION = 51;
constexpr int SM_CXSMSIZE = 52;
constexpr int SM_CYSMSIZE = 53;
constexpr int SM_CXMENUSIZE = 54;
constexpr int SM_CYMENUSIZE = 55;
constexpr int SM_ARRANGE = 56;
constexpr int SM_CXMINIMIZED = 57;
constexpr int SM_CYMINIMIZED = 58;
constexpr int SM_CXMAXTRACK = 59;
constexpr int SM_CYMAXTRACK = 60;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_NETWORK = 63;
constexpr int SM_CLEANBOOT = 67;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr int SM_SHOWSOUNDS = 70;
constexpr int SM_CXMENUCHECK = 71;
constexpr int SM_CYMENUCHECK = 72;
constexpr int SM_SLOWMACHINE = 73;
constexpr int SM_MIDEASTENABLED = 74;
constexpr int SM_MOUSEWHEELPRESENT = 75;
// The origin of the rectangle around all monitors. It is negative when a monitor lies left of or
// above the primary one, so do not assume that screen coordinates start at 0.
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;
constexpr int SM_SAMEDISPLAYFORMAT = 81;
constexpr int SM_IMMENABLED = 82;
constexpr int SM_CXFOCUSBORDER = 83;
constexpr int SM_CYFOCUSBORDER = 84;
constexpr int SM_TABLETPC = 86;
constexpr int SM_MEDIACENTER = 87;
constexpr int SM_REMOTESESSION = 0x1000;

// Windows answers 0 for an unknown index and sets no last error, so 0 is ambiguous for metrics
// that can be zero.
int GetSystemMetrics(int nIndex);

constexpr UINT SPI_GETBEEP = 0x0001;
constexpr UINT SPI_GETMOUSE = 0x0003;
constexpr UINT SPI_GETBORDER = 0x0005;
constexpr UINT SPI_GETKEYBOARDSPEED = 0x000A;
constexpr UINT SPI_ICONHORIZONTALSPACING = 0x000D;
constexpr UINT SPI_GETSCREENSAVETIMEOUT = 0x000E;
constexpr UINT SPI_GETKEYBOARDDELAY = 0x0016;
constexpr UINT SPI_GETICONTITLEWRAP = 0x0019;
constexpr UINT SPI_GETMENUDROPALIGNMENT = 0x001B;
constexpr UINT SPI_GETICONTITLELOGFONT = 0x001F;
constexpr UINT SPI_SETWORKAREA = 0x002F;
// pvParam has to point to the type that belongs to the action, here a RECT. The compiler cannot
// check this through the void pointer, and a variable that is too small would be overwritten past
// its end.
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
constexpr UINT SPI_GETSHOWSOUNDS = 0x0038;
constexpr UINT SPI_GETKEYBOARDPREF = 0x0044;
constexpr UINT SPI_GETSCREENREADER = 0x0046;
constexpr UINT SPI_GETANIMATION = 0x0048;
constexpr UINT SPI_GETFONTSMOOTHING = 0x004A;
constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x0026;
constexpr UINT SPI_GETHIGHCONTRAST = 0x0042;
constexpr UINT SPI_GETSNAPTODEFBUTTON = 0x005F;
constexpr UINT SPI_GETMOUSEHOVERWIDTH = 0x0062;
constexpr UINT SPI_GETMOUSEHOVERHEIGHT = 0x0064;
constexpr UINT SPI_GETMOUSEHOVERTIME = 0x0066;
constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
constexpr UINT SPI_GETMENUSHOWDELAY = 0x006A;
constexpr UINT SPI_GETSHOWIMEUI = 0x006E;
constexpr UINT SPI_GETMOUSESPEED = 0x0070;
constexpr UINT SPI_GETSCREENSAVERRUNNING = 0x0072;
constexpr UINT SPI_GETACTIVEWINDOWTRACKING = 0x1000;
constexpr UINT SPI_GETMENUANIMATION = 0x1002;
constexpr UINT SPI_GETCOMBOBOXANIMATION = 0x1004;
constexpr UINT SPI_GETLISTBOXSMOOTHSCROLLING = 0x1006;
constexpr UINT SPI_GETGRADIENTCAPTIONS = 0x1008;
constexpr UINT SPI_GETKEYBOARDCUES = 0x100A;
constexpr UINT SPI_GETMENUUNDERLINES = 0x100A;
constexpr UINT SPI_GETHOTTRACKING = 0x100E;
constexpr UINT SPI_GETMENUFADE = 0x1012;
constexpr UINT SPI_GETSELECTIONFADE = 0x1014;
constexpr UINT SPI_GETTOOLTIPANIMATION = 0x1016;
constexpr UINT SPI_GETTOOLTIPFADE = 0x1018;
constexpr UINT SPI_GETCURSORSHADOW = 0x101A;
constexpr UINT SPI_GETUIEFFECTS = 0x103E;
constexpr UINT SPI_GETFOCUSBORDERWIDTH = 0x200E;
constexpr UINT SPI_GETFOCUSBORDERHEIGHT = 0x2010;
constexpr UINT SPI_GETFONTSMOOTHINGTYPE = 0x200A;
constexpr UINT SPIF_UPDATEINIFILE = 0x0001;
constexpr UINT SPIF_SENDCHANGE = 0x0002;

// SPI_GETNONCLIENTMETRICS (it needs LOGFONTA) is declared with the caption metrics in user_nonclient.h.
BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, LPVOID pvParam, UINT fWinIni);

constexpr DWORD MONITOR_DEFAULTTONULL = 0x00000000;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 0x00000001;
// The three values decide what a lookup answers when the point, rectangle or window touches no
// monitor. Only MONITOR_DEFAULTTONULL can then give null, so code that uses it must check.
constexpr DWORD MONITOR_DEFAULTTONEAREST = 0x00000002;
constexpr DWORD MONITORINFOF_PRIMARY = 0x00000001;
struct MONITORINFO {
  DWORD cbSize = sizeof(MONITORINFO);
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags = 0;
};
// 4 bytes for cbSize, 16 for each rectangle and 4 for dwFlags. A change in a member type or in the
// packing stops the build here.
static_assert(sizeof(MONITORINFO) == 40);
// The inherited initializer sets cbSize to 40, the size of the base part. Windows fills in
// szDevice only when cbSize is the full 40 + 32 = 72, so a caller who wants the device name
// assigns sizeof(MONITORINFOEXA) first.
struct MONITORINFOEXA : MONITORINFO {
  CHAR szDevice[32] = {};
};
// Turns window ghosting off for the process (also found by name in "user32.dll").
void DisableProcessWindowsGhosting();
HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags);
HMONITOR MonitorFromRect(const RECT* lprc, DWORD dwFlags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags);
BOOL GetMonitorInfoA(HMONITOR hMonitor, MONITORINFO* lpmi);
BOOL GetMonitorInfoW(HMONITOR hMonitor, MONITORINFO* lpmi);
BOOL EnumDisplayMonitors(HDC hdc, const RECT* lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData);

// ---------------------------------------------------------------------------------------------
// Cursor, caret, icons, sounds, menus

inline LPCSTR MAKEINTRESOURCEA(WORD i) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(i)); }
// Tells a 16-bit number in pointer form from a real address: 32512 >> 16 is 0. A null pointer
// passes as well, so code that treats null separately must test for it first.
inline bool IS_INTRESOURCE(const void* p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }
inline LPCSTR const IDC_ARROW = MAKEINTRESOURCEA(32512);
inline LPCSTR const IDC_IBEAM = MAKEINTRESOURCEA(32513);
inline LPCSTR const IDC_WAIT = MAKEINTRESOURCEA(32514);
inline LPCSTR const IDC_CROSS = MAKEINTRESOURCEA(32515);
inline LPCSTR const IDC_UPARROW = MAKEINTRESOURCEA(32516);
inline LPCSTR const IDC_SIZE = MAKEINTRESOURCEA(32640);
inline LPCSTR const IDC_ICON = MAKEINTRESOURCEA(32641);
inline LPCSTR const IDC_SIZENWSE = MAKEINTRESOURCEA(32642);
inline LPCSTR const IDC_SIZENESW = MAKEINTRESOURCEA(32643);
inline LPCSTR const IDC_SIZEWE = MAKEINTRESOURCEA(32644);
inline LPCSTR const IDC_SIZENS = MAKEINTRESOURCEA(32645);
inline LPCSTR const IDC_SIZEALL = MAKEINTRESOURCEA(32646);
inline LPCSTR const IDC_NO = MAKEINTRESOURCEA(32648);
inline LPCSTR const IDC_HAND = MAKEINTRESOURCEA(32649);
inline LPCSTR const IDC_APPSTARTING = MAKEINTRESOURCEA(32650);
inline LPCSTR const IDC_HELP = MAKEINTRESOURCEA(32651);
// Same number as IDC_ARROW. The loading function decides whether it means an icon or a cursor, so
// passing one to the other function gives a different picture and no compile error.
inline LPCSTR const IDI_APPLICATION = MAKEINTRESOURCEA(32512);
inline LPCSTR const IDI_HAND = MAKEINTRESOURCEA(32513);
inline LPCSTR const IDI_QUESTION = MAKEINTRESOURCEA(32514);
inline LPCSTR const IDI_EXCLAMATION = MAKEINTRESOURCEA(32515);
inline LPCSTR const IDI_ASTERISK = MAKEINTRESOURCEA(32516);
inline LPCSTR const IDI_WINLOGO = MAKEINTRESOURCEA(32517);
inline LPCSTR const IDI_WARNING = IDI_EXCLAMATION;
inline LPCSTR const IDI_ERROR = IDI_HAND;
inline LPCSTR const IDI_INFORMATION = IDI_ASTERISK;

// System cursors: LoadCursorA(nullptr, IDC_x); other modules' cursors are not loaded (nullptr).
HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
// Returns the previous cursor. Windows asks for the shape again with WM_SETCURSOR at the next
// mouse move, so a lasting change has to be made in that message or in the class cursor.
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();
BOOL GetCursorPos(POINT* lpPoint);
BOOL SetCursorPos(int X, int Y);
// Moves a counter up or down and returns it; the cursor shows while it is 0 or more. Each hide
// needs a matching show, because two hides followed by one show leave it hidden.
int ShowCursor(BOOL bShow);
BOOL ClipCursor(const RECT* lpRect);
HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
BOOL DestroyCursor(HCURSOR hCursor);
// The resource id of a system cursor handle (32512 for IDC_ARROW ...), 0 for others.
WORD SystemCursorId(HCURSOR hCursor);

// A new caret starts hidden and needs ShowCaret. There is one caret for the whole queue, so a
// window creates it on WM_SETFOCUS and destroys it on WM_KILLFOCUS.
BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hWnd);
// Hiding adds up: after two calls it takes two ShowCaret calls before the caret is visible again.
BOOL HideCaret(HWND hWnd);
BOOL SetCaretPos(int X, int Y);
BOOL GetCaretPos(POINT* lpPoint);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT uMSeconds);
struct CaretState {
  HWND hwnd = nullptr;
  POINT pos;
  int width = 0;
  int height = 0;
  int hideCount = 1;  // shown when 0
};
CaretState GetCaretState();

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
// The icon values are numbers in a four-bit field and not separate flags: 0x30 is also MB_ICONHAND
// | MB_ICONQUESTION. Mask with 0xF0 and compare.
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
BOOL MessageBeep(UINT uType);
// Every MessageBeep so far, oldest first; cleared by ClearBeeps.
const std::vector<UINT>& RecordedBeeps();
void ClearBeeps();

UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT ms);

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_BYCOMMAND = 0x0000;
// Without this flag an item number is a command id, since MF_BYCOMMAND is 0. MF_STRING, MF_ENABLED
// and MF_UNCHECKED are 0 too, so each of them is recognized only by the absence of the opposing
// bits.
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RETURNCMD = 0x0100;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT MF_RIGHTJUSTIFY = 0x4000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_NONOTIFY = 0x0080;
HMENU CreatePopupMenu();
HMENU CreateMenu();
// With MF_POPUP the uIDNewItem argument is the submenu handle instead of a command id, which is
// why it is as wide as a pointer. The submenu then belongs to this menu.
BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
// uPosition is a command id, or a position with MF_BYPOSITION; -1 as a position appends.
BOOL InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
// Replaces the whole item, flags included, so a check mark or grey state must be given again in
// uFlags if it is to stay.
BOOL ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);  // destroys a submenu there
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);  // keeps it
// The previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED), -1 for no such item.
DWORD EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
// The result is unsigned, so the -1 for a missing item reads as 0xFFFFFFFF. Compare with that
// value and do not test for less than zero.
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
UINT GetMenuItemID(HMENU hMenu, int nPos);  // -1 (as UINT) for a submenu or no item
int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags);
HMENU GetSubMenu(HMENU hMenu, int nPos);
// uItem of -1 clears the default item. A nonzero fByPos makes uItem a position counted from 0, and
// otherwise it is a command id.
BOOL SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos);
// The window's own system menu (restore, move, size, minimize, maximize, close); bRevert makes it anew.
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);
BOOL SetMenu(HWND hWnd, HMENU hMenu);  // kept; the menu bar takes no room and is not drawn
HMENU GetMenu(HWND hWnd);
BOOL DrawMenuBar(HWND hWnd);
BOOL DestroyMenu(HMENU hMenu);
int GetMenuItemCount(HMENU hMenu);
BOOL IsMenu(HMENU hMenu);
// Recorded: the menu, its place and owner go into the record; the answer is the setting below
// (0 = nothing chosen). With TPM_RETURNCMD the answer is returned, otherwise posted as WM_COMMAND.
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect);
// The record holds its item texts as strings of its own, so they remain readable after the menu is
// destroyed. The menu and owner fields are bare handles and may be stale by then.
struct TrackedMenu {
  HMENU menu = nullptr;
  UINT flags = 0;
  POINT pt;
  HWND owner = nullptr;
  std::vector<std::string> items;
};
BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, const void* lptpm);
// This is a reference and not a snapshot. Copy an entry before another menu is tracked, because
// growth of the vector can move its elements.
const std::vector<TrackedMenu>& RecordedMenus();
// The command a tracked menu answers with (0: the user chooses nothing); or the item whose text,
// without its "&" markers, is `caption` (none: nothing chosen). Both stay until changed.
void SetPopupMenuAnswer(UINT_PTR command);
void SetPopupMenuAnswerText(const std::string& caption);

// ---------------------------------------------------------------------------------------------
// Clipboard and global memory

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
// Holds UTF-16 text with a terminating null. Windows converts between this, CF_TEXT and CF_OEMTEXT
// by itself, so a program supplies one of them and readers can ask for another.
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_ENHMETAFILE = 14;
constexpr UINT CF_HDROP = 15;
constexpr UINT CF_LOCALE = 16;
constexpr UINT CF_DIBV5 = 17;

BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard();
// Windows makes the window that opened the clipboard its owner here, and this must happen before
// SetClipboardData. The usual order is open, empty, set, close, and a clipboard left open blocks
// other programs.
BOOL EmptyClipboard();
// On success the memory belongs to the clipboard and the caller must not free or change it; on
// failure it is still the caller's. A null handle promises the data for later, and the owner then
// supplies it on WM_RENDERFORMAT.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// The handle stays with the clipboard. Lock it, copy the contents and unlock it before closing,
// and do not free it.
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);
// Start with 0 and pass each result back in. 0 ends the list but can also mean an error, for
// example when the clipboard is not open.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
DWORD GetClipboardSequenceNumber();
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
UINT RegisterClipboardFormatA(LPCSTR lpszFormat);
int GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount);

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
// GMEM_FIXED is 0, so GPTR is 0x40 and GHND is 0x42. With fixed memory the handle itself is the
// address, while movable memory must go through GlobalLock.
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
HGLOBAL GlobalAlloc(UINT uFlags, size_t dwBytes);
// A null result leaves the old block valid, so keep the old handle until the new one has been
// checked. Otherwise the block can no longer be freed.
HGLOBAL GlobalReAlloc(HGLOBAL hMem, size_t dwBytes, UINT uFlags);
LPVOID GlobalLock(HGLOBAL hMem);
// In Windows FALSE is the normal answer once the lock count has dropped to 0, so it does not by
// itself signal a failure.
BOOL GlobalUnlock(HGLOBAL hMem);
// The result runs against the usual sense: null means success, and a failed call gives the handle
// back.
HGLOBAL GlobalFree(HGLOBAL hMem);
// May be larger than the size asked for. Store the exact length in the data, or end text with a
// null, instead of deriving it from here.
size_t GlobalSize(HGLOBAL hMem);
HGLOBAL GlobalHandle(LPCVOID pMem);

// ---------------------------------------------------------------------------------------------
namespace detail {
// Frees a CF_ENHMETAFILE handle when the clipboard lets it go (set by the metafile code; until
// then such handles are left alone).
void SetClipboardMetafileDeleter(void (*del)(HENHMETAFILE));
// A function without parameters that returns a function pointer: the deleter set above. Code that
// releases a handle through it must allow for null, because a deleter need not have been set.
void (*ClipboardMetafileDeleter())(HENHMETAFILE);
// The call entry of GetWindowDC as five patchable bytes: a relative jump written there (E9 and the
// 32-bit offset from the end of the five bytes) sends every GetWindowDC call to its target, a
// function HDC(HWND); any other bytes mean no redirection.
unsigned char* GetWindowDCEntry();
}  // namespace detail

// Resets every window, class, hook, timer, queue, focus, clipboard and setting to the start state
// (for tests), with the stuck-loop handler and budget. The clock keeps its mode and time.
void ResetWindowManager();

}  // namespace win
