// Context-help tests: the host program in a fresh folder of its own (its Help folder beside it),
// the help requests the host and the WinHelp stand-in recorded, and input that presses the
// frame's help button.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <vcl/forms.h>
#include <win/calllog.h>
#include <win/input.h>
#include <win/kernel32.h>
#include <win/shell32.h>
#include <win/user32.h>

#include "host/client.h"
#include "rt_help.h"

namespace helptest {

namespace fs = std::filesystem;

// The executable's folder is a temporary folder for the fixture's life; the library's help
// module name is this test program's.
class HelpFolder {
 public:
  HelpFolder() {
    static int serial = 0;
    root_ = fs::temp_directory_path() / ("cb_help_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    fs::create_directories(root_ / "Help");
    exe_ = win::RegisterModule((root_ / "host.exe").string().c_str(), {});
    win::SetExecutableModule(exe_);
  }
  ~HelpFolder() {
    win::SetExecutableModule(nullptr);
    win::UnregisterModule(exe_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path Help() const { return root_ / "Help"; }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Help() / name, std::ios::binary) << text;
  }
  // The library's own topic maps, as shipped, under this program's module name.
  void ShipMaps() const {
    const fs::path shipped = fs::path(CB_SOURCE_DIR) / "exchange" / "help";
    fs::copy_file(shipped / "CadBridge.id", Help() / (rt::HelpModuleName() + ".id"));
    fs::copy_file(shipped / "CadBridgewth.id", Help() / (rt::HelpModuleName() + "wth.id"));
  }

 private:
  fs::path root_;
  win::HMODULE exe_ = nullptr;
};

// "NAME|PARAMETERS" of each host process launched.
inline std::vector<std::string> Processes() {
  std::vector<std::string> out;
  for (const auto& p : host::TheClient().LaunchedProcesses()) out.push_back(p.name + "|" + p.parameters);
  return out;
}

struct Popup {
  std::string file;
  unsigned long position = 0;
  long context = -1;
};
// The WinHelp popups asked for: a position, then a context, per popup.
inline std::vector<Popup> Popups() {
  std::vector<Popup> out;
  Popup p;
  for (const auto& c : win::calllog::CallsOf("WinHelpA")) {
    if (std::stoul(c.args[2]) == win::HELP_SETPOPUP_POS) p.position = std::stoul(c.args[3]);
    if (std::stoul(c.args[2]) == win::HELP_CONTEXTPOPUP) {
      p.file = c.args[1];
      p.context = std::stol(c.args[3]);
      out.push_back(p);
      p = {};
    }
  }
  return out;
}

inline unsigned long Packed(int x, int y) { return (unsigned long)(uint16_t(x)) | ((unsigned long)(uint16_t(y)) << 16); }

// The screen point of the caption's help button, found by hit testing the caption row.
inline bool HelpButtonPoint(win::HWND form, win::POINT& at) {
  win::RECT r{};
  win::GetWindowRect(form, &r);
  for (int y = r.top + 2; y < r.top + 40; ++y)
    for (int x = r.right - 2; x > r.left; --x)
      if (win::SendMessageA(form, win::WM_NCHITTEST, 0, win::MAKELPARAM(win::WORD(x), win::WORD(y))) == win::HTHELP) {
        at = {x, y};
        return true;
      }
  return false;
}

// The middle of a control, on the screen.
inline win::POINT Middle(vcl::TControl* c) {
  vcl::TPoint p = c->ClientToScreen(vcl::TPoint{c->Width() / 2, c->Height() / 2});
  return {p.x, p.y};
}

}  // namespace helptest
