/*
 * Gathers small routines shared by the runtime, mostly independent of one another. Natural
 * comparison cuts both strings into runs and compares them pair by pair; hidden windows find their
 * object through the window's user data; form bounds are read and written under one cached
 * registry key. The code patches build on each other: InstallFarCodeHook asks NearJumpTarget for
 * an address within reach, which may be a stub in a page mapped near the code, and InstallCodeHook
 * then writes the jump and keeps the replaced bytes in the TCodeHook for RemoveCodeHook.
 */
#include "rt_utils.h"

#include <sys/mman.h>
#include <unistd.h>

#include <vcl/registry.h>
#include <vcl/sysutils.h>
#include <win/kernel32.h>
#include <win/user32.h>
#include <win/winnls.h>

#include <cstring>
#include <memory>
#include <vector>

#include "rt_settings.h"

namespace rt {

std::string AddTrailingBackslash(const std::string& text) {
  if (text.empty() || text.back() == '\\') return text;
  return text + '\\';
}

std::string RemoveTrailingBackslash(const std::string& text) {
  if (!text.empty() && text.back() == '\\') return text.substr(0, text.size() - 1);
  return text;
}

namespace {
// With no match, or an empty separator, the whole text moves to head and text becomes empty.
// Splitting "a,b,c" at "," leaves head "a" and text "b,c", so repeated calls walk a list until
// text is empty.
template <class S>
void Split(S& text, const S& separator, S& head) {
  size_t p = separator.empty() ? S::npos : text.find(separator);
  if (p == S::npos) {
    head = text;
    text.clear();
  } else {
    head = text.substr(0, p);
    text = text.substr(p + separator.size());
  }
}
}  // namespace

void SplitAtSeparator(std::string& text, const std::string& separator, std::string& head) {
  Split(text, separator, head);
}
void SplitAtSeparator2(std::string& text, const std::string& separator, std::string& head) {
  Split(text, separator, head);
}
void SplitAtSeparatorW(std::u16string& text, const std::u16string& separator, std::u16string& head) {
  Split(text, separator, head);
}

// A plain char may be signed; without the cast a byte above 127 could become a huge index, for
// which test throws.
bool CharInSetA(char c, const TCharSet& set) { return set.test(static_cast<unsigned char>(c)); }

std::string WideToAnsiThreadCP(const std::u16string& text) {
  if (text.empty()) return {};
  int n = win::WideCharToMultiByte(win::CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  win::WideCharToMultiByte(win::CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                           nullptr, nullptr);
  return out;
}

// ---- natural comparison ----

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Run {
  size_t begin = 0, end = 0;
  bool digits = false;
};

// The run starting at `pos`: digits or text, spaces belonging to the run they stand in.
Run NextNaturalChunk(const std::string& s, size_t& pos) {
  Run r;
  r.begin = pos;
  if (pos >= s.size()) {
    // At the end pos does not move, which is how CompareNaturalRuns knows that a string is used
    // up.
    r.end = pos;
    return r;
  }
  size_t p = pos;
  while (p < s.size() && s[p] == ' ') ++p;
  // The first character after leading spaces decides the kind: "img 12b" gives the runs "img ",
  // "12" and "b".
  r.digits = p < s.size() && IsDigit(s[p]);
  while (p < s.size() && (s[p] == ' ' || IsDigit(s[p]) == r.digits)) ++p;
  r.end = pos = p;
  return r;
}

std::string Stripped(const std::string& s, const Run& r) {
  std::string out;
  for (size_t i = r.begin; i < r.end; ++i)
    if (s[i] != ' ') out += s[i];
  return out;
}

// Digit runs are padded with zeros to equal length and compared as text, so long numbers cannot
// overflow: 9 against 10 becomes "09" against "10" and is smaller. In text runs a missing
// character counts as 0, which puts a prefix first. The swap makes y the longer one, and the sign
// of the result is turned back at the end.
int CompareNaturalChunk(std::string x, std::string y, bool digits, bool caseSensitive) {
  bool swapped = false;
  if (x.size() > y.size()) {
    std::swap(x, y);
    swapped = true;
  }
  if (digits) x.insert(0, y.size() - x.size(), '0');
  int result = 0;
  for (size_t i = 0; i < y.size() && result == 0; ++i) {
    unsigned char a = i < x.size() ? static_cast<unsigned char>(x[i]) : 0;
    unsigned char b = static_cast<unsigned char>(y[i]);
    if (!digits && !caseSensitive) {
      if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
      if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
    }
    result = int(a) - int(b);
  }
  return swapped ? -result : result;
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

int CompareNaturalRuns(const std::string& a, const std::string& b, bool caseSensitive) {
  if (a.empty() || b.empty()) return static_cast<int>(a.size()) - static_cast<int>(b.size());
  size_t pa = 0, pb = 0;
  while (pa < a.size() && a[pa] == ' ') ++pa;
  while (pb < b.size() && b[pb] == ' ') ++pb;
  for (;;) {
    size_t oa = pa, ob = pb;
    Run ra = NextNaturalChunk(a, pa), rb = NextNaturalChunk(b, pb);
    if (pa == oa && pb == ob) return 0;
    // If one string has ended, its empty run is compared as text and sorts first. A digit run
    // against a text run is also compared character by character.
    int r = CompareNaturalChunk(Stripped(a, ra), Stripped(b, rb), ra.digits && rb.digits, caseSensitive);
    if (r != 0) return r;
  }
}

int CompareNatural(const std::string& a, const std::string& b, bool caseSensitive) {
  int plain = caseSensitive ? vcl::CompareStr(a, b) : vcl::CompareText(a, b);
  if (plain == 0) return 0;
  int natural = CompareNaturalRuns(a, b, caseSensitive);
  // Strings equal as runs, such as "a01" and "a1", fall back on the plain order, so that they
  // still sort in a fixed order.
  return Sign(natural != 0 ? natural : plain);
}

// ---- hidden message windows ----

namespace {

// A class of its own: the class library's utility windows keep a different pointer in their data.
const char* const kUtilClass = "TRtMessageWindow";

win::LRESULT WINAPI_UtilProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  auto* self = reinterpret_cast<TCustomWndProcObject*>(win::GetWindowLongPtrA(hwnd, win::GWLP_USERDATA));
  // Messages sent during CreateWindowExA arrive before the pointer is stored and take the default
  // route.
  if (self) return self->WindowProc(msg, wParam, lParam);
  return win::DefWindowProcA(hwnd, msg, wParam, lParam);
}

void RegisterUtilClass() {
  win::WNDCLASSA wc{};
  if (win::GetClassInfoA(nullptr, kUtilClass, &wc)) return;
  wc.lpfnWndProc = &WINAPI_UtilProc;
  wc.lpszClassName = kUtilClass;
  win::RegisterClassA(&wc);
}

}  // namespace

TCustomWndProcObject::TCustomWndProcObject() {
  RegisterUtilClass();
  handle_ = win::CreateWindowExA(0, kUtilClass, "", win::WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (handle_) win::SetWindowLongPtrA(handle_, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
}

TCustomWndProcObject::~TCustomWndProcObject() {
  if (handle_) {
    // DestroyWindow sends messages to the window; with the pointer cleared they no longer reach an
    // object already being destroyed.
    win::SetWindowLongPtrA(handle_, win::GWLP_USERDATA, 0);
    win::DestroyWindow(handle_);
  }
}

void TCustomWndProcObject::HandleMessage(win::MSG& message, win::LRESULT& result, bool& handled) {
  if (handler_) handler_(message, result, handled);
}

win::LRESULT TCustomWndProcObject::WindowProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  win::MSG m{};
  m.hwnd = handle_;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  win::LRESULT result = 0;
  bool handled = false;
  HandleMessage(m, result, handled);
  return handled ? result : win::DefWindowProcA(handle_, msg, wParam, lParam);
}

// ---- monitors ----

void GetMonitorInfoForPoint(win::POINT point, win::MONITORINFO& info) {
  info = win::MONITORINFO{};
  info.cbSize = 0;
  win::HMONITOR m = win::MonitorFromPoint(point, win::MONITOR_DEFAULTTONEAREST);
  if (!m) return;
  // GetMonitorInfoA requires the size on input; a caller can read 0 here as no monitor found.
  info.cbSize = sizeof info;
  win::GetMonitorInfoA(m, &info);
}

// ---- form bounds ----

namespace {
std::string& FormsKey() {
  static std::string key;
  return key;
}
}  // namespace

std::string GetFormsRegistryKey() {
  // Kept after first use, so a changed preference location shows only after both
  // ResetSettingsCaches and ClearFormsRegistryKey.
  if (FormsKey().empty()) FormsKey() = GetSettingsRegistryKey() + "\\Forms";
  return FormsKey();
}

void ClearFormsRegistryKey() { FormsKey().clear(); }

TFormBounds RestoreFormBounds(const std::string& formClassName, const TFormBounds& current, bool size,
                              bool position) {
  TFormBounds b = current;
  try {
    vcl::TRegistryIniFile ini(GetFormsRegistryKey());
    if (size) {
      b.Width = ini.ReadInteger(formClassName, "Width", b.Width);
      b.Height = ini.ReadInteger(formClassName, "Height", b.Height);
    }
    if (position) {
      b.Left = ini.ReadInteger(formClassName, "Left", b.Left);
      b.Top = ini.ReadInteger(formClassName, "Top", b.Top);
    }
  } catch (const vcl::Exception&) {
    // A failure partway drops the values already read, so the caller gets its own bounds back
    // whole and not a mixture.
    return current;
  }
  return b;
}

void SaveFormBounds(const std::string& formClassName, const TFormBounds& bounds, bool size, bool position) {
  vcl::TRegistryIniFile ini(GetFormsRegistryKey());
  if (size) {
    ini.WriteInteger(formClassName, "Width", bounds.Width);
    ini.WriteInteger(formClassName, "Height", bounds.Height);
  }
  if (position) {
    ini.WriteInteger(formClassName, "Left", bounds.Left);
    ini.WriteInteger(formClassName, "Top", bounds.Top);
  }
}

// ---- code patches ----

int32_t RelativeJumpOffset(const void* source, const void* target) {
  // The processor counts the offset from the end of the 5-byte jump: from 0x1000 to 0x1100 it is
  // 0x100 - 5 = 0xFB.
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(source) - 5);
}

bool WriteOwnCode(void* address, const void* bytes, size_t count) {
  size_t written = 0;
  if (!win::WriteProcessMemory(win::GetCurrentProcess(), address, bytes, count, &written)) return false;
  if (written != count) return false;
  win::FlushInstructionCache(win::GetCurrentProcess(), address, count);
  return true;
}

bool InstallCodeHook(void* code, const void* replacement, TCodeHook& hook) {
  if (!code) return false;
  // Checked at pointer width first, because RelativeJumpOffset narrows to 32 bits and would cut a
  // longer distance.
  const intptr_t distance = reinterpret_cast<intptr_t>(replacement) - reinterpret_cast<intptr_t>(code) - 5;
  if (distance < INT32_MIN || distance > INT32_MAX) {
    hook.Address = nullptr;
    return false;
  }
  uint8_t saved[5];
  if (hook.Address == code) {
    std::memcpy(saved, hook.Saved, 5);  // already patched: keep the original bytes
  } else {
    std::memcpy(saved, code, 5);
  }
  uint8_t jump[5] = {0xE9};
  int32_t offset = RelativeJumpOffset(code, replacement);
  std::memcpy(jump + 1, &offset, 4);
  if (!WriteOwnCode(code, jump, 5)) {
    // When the write fails over a hook already held for this address, the record stays, as it has
    // the only copy of the original bytes.
    if (hook.Address != code) hook.Address = nullptr;
    return false;
  }
  std::memcpy(hook.Saved, saved, 5);
  hook.Address = code;
  return true;
}

void RemoveCodeHook(TCodeHook& hook) {
  // Address stays set, so installing at the same place again reuses Saved instead of reading the
  // code.
  if (hook.Address) WriteOwnCode(hook.Address, hook.Saved, 5);
}

namespace {

bool InJumpRange(const void* from, const void* to) {
  const intptr_t d = reinterpret_cast<intptr_t>(to) - reinterpret_cast<intptr_t>(from) - 5;
  return d >= INT32_MIN && d <= INT32_MAX;
}

// Pages of 16-byte stubs "jmp [rip+0]; dq target", each placed near the code it serves; they stay
// for the life of the process.
struct StubPages {
  struct Page {
    uint8_t* base;
    size_t used;
  };
  std::vector<Page> pages;
  std::vector<std::pair<const void*, uint8_t*>> stubs;  // (target, stub)
  size_t pageSize = size_t(sysconf(_SC_PAGESIZE));

  uint8_t* PageNear(const void* code) {
    // A page qualifies with 16 bytes left and both its ends in range, which puts the stubs inside
    // it in range too. The returned slot is the one at the old value of used.
    for (Page& p : pages)
      if (p.used + 16 <= pageSize && InJumpRange(code, p.base) && InJumpRange(code, p.base + pageSize)) return p.base + (p.used += 16) - 16;
    const uintptr_t base = reinterpret_cast<uintptr_t>(code) & ~uintptr_t(pageSize - 1);
    // Tries addresses below and above the code at doubling distances; with 4096-byte pages that is
    // 64 KB, 128 KB and so on up to 1 GB.
    for (uintptr_t step = uintptr_t(pageSize) * 16; step < (uintptr_t(1) << 31); step *= 2)
      for (int dir : {-1, 1}) {
        uintptr_t want = dir < 0 ? base - step : base + step;
        void* m = mmap(reinterpret_cast<void*>(want), pageSize, PROT_READ | PROT_WRITE | PROT_EXEC,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) continue;
        auto* p = static_cast<uint8_t*>(m);
        // Without MAP_FIXED the address is only a hint, and the kernel may place the page out of
        // reach.
        if (!InJumpRange(code, p) || !InJumpRange(code, p + pageSize)) {
          munmap(m, pageSize);
          continue;
        }
        pages.push_back({p, 16});
        return p;
      }
    return nullptr;
  }
};

StubPages& Stubs() {
  static StubPages* s = new StubPages;
  return *s;
}

}  // namespace

const void* NearJumpTarget(const void* code, const void* replacement) {
  if (InJumpRange(code, replacement)) return replacement;
  StubPages& s = Stubs();
  for (auto& [target, stub] : s.stubs)
    if (target == replacement && InJumpRange(code, stub)) return stub;
  uint8_t* stub = s.PageNear(code);
  if (!stub) return nullptr;
  const uint8_t jmp[6] = {0xFF, 0x25, 0, 0, 0, 0};  // jmp [rip+0]
  std::memcpy(stub, jmp, 6);
  // The jump reads its target from the bytes right after its own 6, so the address must start at
  // offset 6; 14 of the stub's 16 bytes are used.
  std::memcpy(stub + 6, &replacement, 8);
  s.stubs.emplace_back(replacement, stub);
  return stub;
}

bool InstallFarCodeHook(void* code, const void* replacement, TCodeHook& hook) {
  const void* target = code ? NearJumpTarget(code, replacement) : nullptr;
  if (!target) {
    if (hook.Address != code) hook.Address = nullptr;
    return false;
  }
  return InstallCodeHook(code, target, hook);
}

}  // namespace rt
