// Small shared routines: text and paths, natural comparison, hidden message windows, monitors,
// remembered form bounds, and 5-byte code patches.
#pragma once
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>

#include <win/types.h>

namespace win {
struct MONITORINFO;
}

namespace rt {

std::string AddTrailingBackslash(const std::string& text);
std::string RemoveTrailingBackslash(const std::string& text);
void SplitAtSeparator(std::string& text, const std::string& separator, std::string& head);
void SplitAtSeparator2(std::string& text, const std::string& separator, std::string& head);
void SplitAtSeparatorW(std::u16string& text, const std::u16string& separator, std::u16string& head);
using TCharSet = std::bitset<256>;
bool CharInSetA(char c, const TCharSet& set);
std::string WideToAnsiThreadCP(const std::u16string& text);

int CompareNatural(const std::string& a, const std::string& b, bool caseSensitive);
int CompareNaturalRuns(const std::string& a, const std::string& b, bool caseSensitive);

// An object owning a hidden message window and a handler for its messages.
class TCustomWndProcObject {
 public:
  using THandler = std::function<void(win::MSG& message, win::LRESULT& result, bool& handled)>;
  TCustomWndProcObject();
  virtual ~TCustomWndProcObject();
  TCustomWndProcObject(const TCustomWndProcObject&) = delete;
  TCustomWndProcObject& operator=(const TCustomWndProcObject&) = delete;

  win::HWND Handle() const { return handle_; }
  void SetHandler(THandler handler) { handler_ = std::move(handler); }
  win::LRESULT WindowProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);

 protected:
  virtual void HandleMessage(win::MSG& message, win::LRESULT& result, bool& handled);

 private:
  win::HWND handle_ = nullptr;
  THandler handler_;
};

// The nearest monitor's information (zeroed when there is no monitor).
void GetMonitorInfoForPoint(win::POINT point, win::MONITORINFO& info);

// The forms key: the settings key followed by "\Forms".
std::string GetFormsRegistryKey();
void ClearFormsRegistryKey();

struct TFormBounds {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};
// The bounds stored for the form class (current ones as defaults); `size` and `position` choose what is read.
TFormBounds RestoreFormBounds(const std::string& formClassName, const TFormBounds& current, bool size, bool position);
void SaveFormBounds(const std::string& formClassName, const TFormBounds& bounds, bool size, bool position);

// A 5-byte relative jump patch of own code.
struct TCodeHook {
  void* Address = nullptr;
  uint8_t Saved[5] = {};
};
int32_t RelativeJumpOffset(const void* source, const void* target);
// Writes all bytes or none.
bool WriteOwnCode(void* address, const void* bytes, size_t count);
// Installing again over a hook that holds the same address keeps the bytes saved the first time.
bool InstallCodeHook(void* code, const void* replacement, TCodeHook& hook);
void RemoveCodeHook(TCodeHook& hook);
// Where a patch at `code` should jump to reach `replacement`: the replacement itself when a relative
// jump reaches it, else a stub within 2 GB of the code that jumps on through an absolute address (a
// program that links the library statically lies farther from a shared library than that).
// nullptr when no stub can be placed.
const void* NearJumpTarget(const void* code, const void* replacement);
// InstallCodeHook through NearJumpTarget.
bool InstallFarCodeHook(void* code, const void* replacement, TCodeHook& hook);

}  // namespace rt
