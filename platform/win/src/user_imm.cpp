// Input method contexts and composition results.
#include <cstring>
#include <map>

#include "user_internal.h"
#include "win/user_imm.h"

namespace win {
using namespace win::user;

namespace {
// Keeps an input context for each window that asks for one and delivers composed text. ImeResult
// stores the text in the focused window's context and posts the composition messages; the default
// handling later reads it from there and sends it on as characters. Handles are looked up on each
// call, and a context whose window is gone counts as missing. Windows get a context only while the
// feature is enabled, which it is not at first or after a reset.
struct Context {
  HWND hwnd = nullptr;
  COMPOSITIONFORM form;
  LOGFONTA font;
  bool open = true;
  std::u16string result;
};
struct ImeState {
  bool enabled = false;
  std::map<HWND, HIMC> byWindow;
  std::map<HIMC, Context> contexts;
  // Handles are made-up numbers, 8 apart, and not pointers. The reset leaves this counter alone,
  // so a handle from before it cannot match a newer context.
  uintptr_t next = 0x70010;
};
ImeState& I() {
  static ImeState* s = new ImeState();
  return *s;
}
// Returns null for an unknown handle or a destroyed window. The pointer stays good while other
// contexts are added, since map nodes do not move, but not past ResetImm.
Context* Ctx(HIMC h) {
  auto it = I().contexts.find(h);
  if (it == I().contexts.end() || !Find(it->second.hwnd)) return nullptr;
  return &it->second;
}
}  // namespace

namespace imm {
void SetEnabled(bool enabled) { I().enabled = enabled; }
bool IsEnabled() { return I().enabled; }
}  // namespace imm

HIMC ImmGetContext(HWND h) {
  auto& s = I();
  if (!s.enabled || !Find(h)) return nullptr;
  auto it = s.byWindow.find(h);
  // Asking again gives the same handle, so font, form and open state last between calls.
  if (it != s.byWindow.end() && Ctx(it->second)) return it->second;
  HIMC c = reinterpret_cast<HIMC>(s.next);
  s.next += 8;
  s.byWindow[h] = c;
  s.contexts[c] = Context{};
  s.contexts[c].hwnd = h;
  return c;
}
// Frees nothing: the context stays with its window, and the result only tells whether the handle
// is valid.
BOOL ImmReleaseContext(HWND, HIMC h) { return Ctx(h) ? TRUE : FALSE; }

BOOL ImmSetCompositionWindow(HIMC h, const COMPOSITIONFORM* f) {
  Context* c = Ctx(h);
  if (!c || !f) return FALSE;
  // Stored before the notification, so that its handler already reads the new form.
  c->form = *f;
  SendMessageA(c->hwnd, WM_IME_NOTIFY, IMN_SETCOMPOSITIONWINDOW, 0);
  return TRUE;
}
BOOL ImmGetCompositionWindow(HIMC h, COMPOSITIONFORM* f) {
  Context* c = Ctx(h);
  if (!c || !f) return FALSE;
  *f = c->form;
  return TRUE;
}
BOOL ImmSetCompositionFontA(HIMC h, const LOGFONTA* lf) {
  Context* c = Ctx(h);
  if (!c || !lf) return FALSE;
  c->font = *lf;
  SendMessageA(c->hwnd, WM_IME_NOTIFY, IMN_SETCOMPOSITIONFONT, 0);
  return TRUE;
}
BOOL ImmGetCompositionFontA(HIMC h, LOGFONTA* lf) {
  Context* c = Ctx(h);
  if (!c || !lf) return FALSE;
  *lf = c->font;
  return TRUE;
}

// A zero length asks for the size in bytes. Otherwise the data is cut to fit, without a
// terminator: 6 bytes into a buffer of 4 copies and returns 4.
static LONG CopyOut(const void* data, size_t bytes, LPVOID buf, DWORD len) {
  if (len == 0) return LONG(bytes);
  if (!buf) return IMM_ERROR_GENERAL;
  size_t n = std::min<size_t>(bytes, len);
  std::memcpy(buf, data, n);
  return LONG(n);
}

LONG ImmGetCompositionStringW(HIMC h, DWORD index, LPVOID buf, DWORD len) {
  Context* c = Ctx(h);
  if (!c) return IMM_ERROR_GENERAL;
  if (index != GCS_RESULTSTR && index != GCS_RESULTREADSTR) return index == GCS_COMPSTR ? 0 : IMM_ERROR_NODATA;
  return CopyOut(c->result.data(), c->result.size() * 2, buf, len);
}
LONG ImmGetCompositionStringA(HIMC h, DWORD index, LPVOID buf, DWORD len) {
  Context* c = Ctx(h);
  if (!c) return IMM_ERROR_GENERAL;
  if (index != GCS_RESULTSTR && index != GCS_RESULTREADSTR) return index == GCS_COMPSTR ? 0 : IMM_ERROR_NODATA;
  // Converted before measuring, since the narrow byte count can differ from the number of UTF-16
  // units.
  std::string a = Narrow(c->result);
  return CopyOut(a.data(), a.size(), buf, len);
}
BOOL ImmGetOpenStatus(HIMC h) {
  Context* c = Ctx(h);
  return c && c->open;
}
BOOL ImmSetOpenStatus(HIMC h, BOOL open) {
  Context* c = Ctx(h);
  if (!c) return FALSE;
  c->open = open != 0;
  SendMessageA(c->hwnd, WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
  return TRUE;
}

namespace user {
void ResetImm();
// The default handling of WM_IME_COMPOSITION with a result: one WM_IME_CHAR per character.
void DefImeComposition(HWND h, LPARAM lp, bool wide) {
  if (!(lp & GCS_RESULTSTR)) return;
  HIMC c = ImmGetContext(h);
  Context* ctx = Ctx(c);
  if (!ctx) return;
  // A copy, because the handlers called in the loop may replace the stored result or reset the
  // contexts.
  std::u16string text = ctx->result;
  for (char16_t ch : text) {
    WPARAM w = ch;
    if (!wide) {
      std::string a = Narrow(std::u16string(1, ch));
      w = a.empty() ? '?' : BYTE(a[0]);
    }
    // Handling one character may destroy the window; the rest is then dropped.
    if (!Find(h)) return;
    (wide ? SendMessageW : SendMessageA)(h, WM_IME_CHAR, w, 1);
  }
}
}  // namespace user

void user::ResetImm() {
  auto& s = I();
  s.enabled = false;
  s.byWindow.clear();
  s.contexts.clear();
}

namespace input {
void ImeResult(const std::u16string& text) {
  EnsureInit();
  HWND f = GetFocus();
  HIMC c = ImmGetContext(f);
  Context* ctx = Ctx(c);
  if (!ctx || text.empty()) return;
  // The posted messages do not carry the whole text, so it must be in the context before they are
  // handled, and it stays there until the next result.
  ctx->result = text;
  PostMessageA(f, WM_IME_STARTCOMPOSITION, 0, 0);
  PostMessageA(f, WM_IME_COMPOSITION, text.back(), LPARAM(GCS_RESULTSTR | GCS_RESULTREADSTR));
  PostMessageA(f, WM_IME_ENDCOMPOSITION, 0, 0);
}
}  // namespace input

}  // namespace win
