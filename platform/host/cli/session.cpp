/*
 * Sets up the host for one cadhost run and takes it down again. The Session constructor settles on
 * a writable settings folder, takes the locks, attaches the files kept in that folder, installs
 * the listeners and then makes the window and the servers; the destructor undoes this. In between,
 * commands load the plug-in and open documents through the session. Status texts reach one
 * progress display through a listener, and it prints, draws or holds them. That display and the
 * current options are reached through process-wide pointers, so sessions must not overlap.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/relative_path.h"
#include "cli.h"
#include "host/client.h"
#include "host/record.h"
#include "host/text.h"
#include "vcl/forms.h"
#include "vcl/themes.h"
#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/shell32.h"

namespace fs = std::filesystem;

namespace cadhost {
namespace {

// Points at the live session's options and is null outside a session, when CurrentOptions answers
// defaults.
const Options* g_current = nullptr;

// The link names the running program, so the folder is found whatever the working directory is; if
// it cannot be read, the working directory serves instead.
std::string ExeFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

// The host's preference location: the registry's "Application" entry, else "Tarvex2004".
std::string PreferenceLocation() {
  std::string location = "Tarvex2004";
  win::HKEY key = nullptr;
  if (win::RegOpenKeyExA(win::HKEY_CURRENT_USER, "Software\\Tarvex2004\\Preference Location", 0, win::KEY_READ,
                         &key) == 0) {
    char value[256] = {};
    // One byte less than the buffer is offered, so the zeroed last byte ends the string even when
    // the stored value has no terminator.
    win::DWORD size = sizeof value - 1, type = 0;
    // PluginSettingsFolder appends the value to the application data folder, and appending an
    // absolute path would replace that folder. A value that fails any of these tests leaves the
    // default in force.
    if (win::RegQueryValueExA(key, "Application", nullptr, &type, reinterpret_cast<win::BYTE*>(value), &size) == 0 &&
        type == win::REG_SZ && cb::StaysInside(value))
      location = value;
    win::RegCloseKey(key);
  }
  return location;
}

// Draws the status bar's progress: a bar on a terminal, plain lines otherwise.
class ProgressDisplay {
 public:
  explicit ProgressDisplay(bool quiet) : quiet_(quiet), tty_(isatty(fileno(stderr)) != 0) {}
  void HoldStatusTexts(bool hold) { hold_ = hold; }
  const std::string& LastStatusText() const { return last_; }
  const std::vector<std::string>& HeldStatusTexts() const { return held_; }

  // Codes from 0 up carry ordinary texts, negative ones drive the progress. The last text is noted
  // before holding and quiet are considered, so LastStatusText works in both cases.
  void Status(int32_t code, const std::u16string& text) {
    if (code >= 0 && !text.empty()) last_ = host::WideToUtf8(text);
    // Comes before the quiet test, so a quiet run still collects texts for the command. Progress
    // codes are not held and go on to the drawing below.
    if (hold_ && code >= 0) {
      if (!text.empty()) held_.push_back(host::WideToUtf8(text));
      return;
    }
    if (quiet_) return;
    const auto& p = host::TheClient().GUI().CurrentProgress();
    switch (code) {
      case -5:
        caption_ = host::WideToUtf8(text);
        // Makes the next plain line print even at 0 percent.
        shown_ = -1;
        Draw(p.percent);
        break;
      case -7:
        Draw(p.percent);
        break;
      case -4:
        // a finished bar is wiped, so what stays on the terminal is what the commands said
        if (tty_ && open_) std::fprintf(stderr, "\r\033[K");
        else if (!tty_ && !caption_.empty() && shown_ < 100) std::fprintf(stderr, "%s: done\n", caption_.c_str());
        open_ = false;
        caption_.clear();
        break;
      default:
        if (code >= 0 && !text.empty()) {
          // The bar's line has no newline yet; ending it keeps the text from being written onto
          // the bar.
          if (tty_ && open_) std::fprintf(stderr, "\n");
          open_ = false;
          std::fprintf(stderr, "%s\n", host::WideToUtf8(text).c_str());
        }
        break;
    }
    std::fflush(stderr);
  }

 private:
  void Draw(int percent) {
    if (tty_) {
      const int width = 30;
      // Rounds down: 50 percent fills 15 of the 30 cells and 99 percent 29, so the bar is full
      // only at 100. percent has to lie within 0 to 100, as both string lengths are computed from
      // it.
      int filled = percent * width / 100;
      std::fprintf(stderr, "\r%s [%s%s] %3d%%", caption_.c_str(), std::string(filled, '#').c_str(),
                   std::string(width - filled, '.').c_str(), percent);
      open_ = true;
    } else if (shown_ < 0 || percent / 10 > shown_ / 10) {
      // One line for each new ten: after 10% the steps 11 to 19 stay silent and 20% prints.
      std::fprintf(stderr, "%s: %d%%\n", caption_.c_str(), percent);
      shown_ = percent;
    }
  }

  bool quiet_;
  bool hold_ = false;  // status texts are kept for the command to print, not printed
  std::string last_;
  std::vector<std::string> held_;
  bool tty_;
  // True while a bar stands on the terminal's current line.
  bool open_ = false;
  // The percentage last printed when stderr is no terminal; -1 when none was printed for this
  // caption.
  int shown_ = -1;
  std::string caption_;
};

ProgressDisplay* g_progress = nullptr;

// The look the plug-in's controls take: classic on this XP-like system with the host's look
// preference off, the library's skins with the preference on and a system older than XP, or the
// visual style with themes on.
void ApplyLook(int look) {
  // A negative look leaves the preference, the themes and the system version as they are.
  if (look < 0) return;
  host::SetPrefBool("PrefUseLuna", look == 1);
  vcl::ThemeServices()->SetThemesEnabled(look == 2);
  if (look == 1) win::settings::SetVersion(5, 0, 2195);
}

}  // namespace

const Options& CurrentOptions() {
  static const Options none;
  return g_current ? *g_current : none;
}

Session::Session(const Options& options) : options_(options) {
  std::string dir = options_.settings;
  if (!dir.empty()) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec))
      throw SettingsError{"cannot make the settings folder " + dir + ": " + (ec ? ec.message() : "not a folder")};
    // From here on SHGetSpecialFolderPathA answers this folder, and PluginSettingsFolder relies on
    // that.
    win::settings::SetSpecialFolder(win::CSIDL_APPDATA, dir);
  } else {
    char path[win::MAX_PATH * 4] = {};
    if (win::SHGetSpecialFolderPathA(nullptr, path, win::CSIDL_APPDATA, win::TRUE)) dir = path;
  }
  if (dir.empty() || ::access(dir.c_str(), W_OK) != 0)
    throw SettingsError{"cannot write the settings folder " + (dir.empty() ? std::string("(none)") : dir) + ": " +
                        std::strerror(dir.empty() ? ENOENT : errno)};
  // Another run on these documents or this settings folder finishes first.
  std::vector<std::string> locked = options_.writes;
  // The registry and options files below live in this folder, so it is locked like a document, and
  // before they are attached; otherwise this run could load what another is about to change.
  locked.push_back(dir);
  locks_.Take(locked, options_.quiet);
  // Set after the checks that throw: a constructor that throws gets no destructor call, and the
  // pointer would be left dangling.
  g_current = &options_;
  {
    std::string error;
    if (!win::registry::SetBackingFile((fs::path(dir) / "cadhost-registry.txt").string(), &error))
      std::fprintf(stderr, "cadhost: registry: %s\n", error.c_str());
    if (!host::TheClient().Options().SetBackingFile((fs::path(dir) / "cadhost-options.json").string(), &error))
      std::fprintf(stderr, "cadhost: options: %s\n", error.c_str());
  }
  // Nothing in cadhost reads the call log back, so it is only kept in the --log file.
  host::SetMemoryLog(false);
  if (!options_.log.empty() && !host::SetLogFile(options_.log))
    std::fprintf(stderr, "cadhost: cannot write the log %s\n", options_.log.c_str());
  // The static is built once per process, so the assignment after it is what gives a later session
  // a fresh display without the earlier one's held texts.
  static ProgressDisplay display(options_.quiet);
  display = ProgressDisplay(options_.quiet);
  g_progress = &display;
  host::TheClient().GUI().SetListener([](int32_t code, const std::u16string& text) { g_progress->Status(code, text); });
  host::SetExceptionListener([](const std::optional<host::ErrorInfo>& info) {
    std::fprintf(stderr, "cadhost: the plug-in reported an error: %s\n",
                 info ? host::WideToUtf8(info->message).c_str() : "(no information)");
  });
  ApplyLook(options_.look);
  ApplyLanguage();
  host::TheClient().CreateMainWindow();
  host::StartBuiltInServers();
  // Errors from the start-up are counted here, so ReportFailure can leave them out.
  errorsBefore_ = host::ReportedErrors().size();
  // Has to follow the registry's SetBackingFile, because OptionsFilePath takes the preference
  // location from the registry.
  ApplySetOptions();
  // dialogs shown by the plug-in are answered from the command line
  vcl::dialog_answers::Clear();
  for (const auto& [key, value] : options_.answers) vcl::dialog_answers::Set(key, value);
  for (const auto& key : options_.presses) vcl::dialog_answers::Press(key);
  vcl::dialog_answers::SetPngFolder(options_.dialogPng);
}

Session::~Session() {
  host::TheClient().SetShuttingDown(true);
  // The session's own reference must go first: releasing a module runs code of the library that
  // UnloadPlugins is about to unload.
  plugin_ = nullptr;
  host::TheClient().UnloadPlugins();
  win::profile_overrides::Clear();
  host::TheClient().DestroyMainWindow();
  host::TheClient().GUI().SetListener(nullptr);
  host::SetExceptionListener(nullptr);
  // Detached after the plug-ins are gone, so that options they change while closing still reach
  // the file. The locks_ member is destroyed after this body, which keeps other runs waiting until
  // then.
  host::TheClient().Options().SetBackingFile("");
  win::registry::SetBackingFile("");
  host::SetLogFile("");
  vcl::dialog_answers::Clear();
  g_current = nullptr;
}

void Session::HoldStatusTexts(bool hold) { g_progress->HoldStatusTexts(hold); }
std::string Session::LastStatusText() const { return g_progress->LastStatusText(); }
std::vector<std::string> Session::HeldStatusTexts() const { return g_progress->HeldStatusTexts(); }

std::string Session::PluginSettingsFolder() const {
  char path[win::MAX_PATH * 4] = {};
  // FALSE asks for the path without creating the folder. No path gives an empty result.
  if (!win::SHGetSpecialFolderPathA(nullptr, path, win::CSIDL_APPDATA, win::FALSE)) return {};
  return (fs::path(path) / PreferenceLocation()).string();
}

std::string Session::OptionsFilePath() const {
  return win::ResolvePathCase((fs::path(PluginSettingsFolder()) / "CadBridgeK4LX.ini").string());
}

// A language by name is a file of the Languages folder beside cadhost; a bad file leaves the
// dialogs as they are designed.
void Session::ApplyLanguage() {
  if (options_.language.empty()) return;
  std::string path = options_.language;
  std::error_code ec;
  // A value with a slash, or one naming an existing file, is used as it stands; a bare German
  // becomes Languages/German.lng beside the program.
  if (path.find('/') == std::string::npos && !fs::is_regular_file(path, ec))
    path = (fs::path(ExeFolder()) / "Languages" / (path + ".lng")).string();
  std::string error;
  if (!host::TheClient().UseLanguage(path, options_.languageHints, &error))
    std::fprintf(stderr, "cadhost: language: %s; the dialogs keep their own texts\n", error.c_str());
}

// --set values are this run's only: they stand over the file in memory and never reach it.
void Session::ApplySetOptions() {
  if (options_.set.empty()) return;
  const std::string ini = OptionsFilePath();
  for (auto& [sectionKey, value] : options_.set) {
    size_t dot = sectionKey.find('.');
    win::profile_overrides::Set(ini, sectionKey.substr(0, dot), sectionKey.substr(dot + 1), value);
  }
}

// Without a given path the library is CadBridge.so beside the program. A failure is reported here,
// so the caller only has to act on the false.
bool Session::LoadPlugin() {
  std::string path = options_.plugin.empty() ? (fs::path(ExeFolder()) / "CadBridge.so").string() : options_.plugin;
  std::string error;
  win::HRESULT hr = host::TheClient().LoadPlugin(path, &plugin_, &error);
  if (win::FAILED(hr)) {
    ReportFailure(error.empty() ? "loading " + path : error, hr);
    return false;
  }
  return true;
}

// Projects are loaded before documents. The first failure ends the call and leaves what was
// already opened to the host.
bool Session::OpenDocuments() {
  for (auto& path : options_.projects) {
    std::string error;
    if (!host::TheClient().TheWorkspace().LoadProject(host::Utf8ToWide(path), &error)) {
      std::fprintf(stderr, "cadhost: cannot open the project %s: %s\n", path.c_str(), error.c_str());
      return false;
    }
  }
  // The first schematic sheet is shown even when other documents were opened before it; without a
  // sheet the first document is, and with an empty list nothing.
  host::Document* sheet = nullptr;
  host::Document* first = nullptr;
  for (auto& path : options_.open) {
    std::string error;
    std::string full = fs::absolute(path).lexically_normal().string();
    auto doc = host::TheClient().OpenDocumentFile(host::Utf8ToWide(full), u"", &error);
    if (!doc) {
      std::fprintf(stderr, "cadhost: cannot open %s: %s\n", path.c_str(), error.c_str());
      return false;
    }
    if (!first) first = doc.get();
    if (!sheet && host::SameTextW(doc->Kind(), u"SCH")) sheet = doc.get();
  }
  if (sheet || first) host::TheClient().Show(sheet ? sheet : first);
  return true;
}

void Session::ReportFailure(const std::string& what, win::HRESULT hr) const {
  auto errors = host::ReportedErrors();
  // An ordinary failure (a message and no crash report) is one line for the user.
  if (errors.size() == errorsBefore_ + 1 && errors.back().report.empty() && !errors.back().message.empty()) {
    std::fprintf(stderr, "cadhost: %s failed: %s\n", what.c_str(), host::WideToUtf8(errors.back().message).c_str());
    return;
  }
  std::fprintf(stderr, "cadhost: %s failed: HRESULT 0x%08X\n", what.c_str(), static_cast<unsigned>(hr));
  for (size_t i = errorsBefore_; i < errors.size(); ++i) {
    std::fprintf(stderr, "error: %s\n", host::WideToUtf8(errors[i].message).c_str());
    if (!errors[i].report.empty()) std::fprintf(stderr, "%s\n", host::WideToUtf8(errors[i].report).c_str());
  }
}

std::map<std::string, Subcommand>& Table() {
  // Registrars run during static initialisation, whose order across source files is not fixed, so
  // the table is made on first use. It is never deleted and stays valid until the process ends.
  static auto* table = new std::map<std::string, Subcommand>;
  return *table;
}

// A name registered again replaces the earlier command.
void RegisterSubcommand(const std::string& name, Subcommand command) { Table()[name] = std::move(command); }
const std::map<std::string, Subcommand>& Subcommands() { return Table(); }

}  // namespace cadhost
