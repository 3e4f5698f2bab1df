// The command-line host: options shared by every subcommand, the session that sets up the host
// around a plug-in, and the table of subcommands (each in its own file, registered at start-up).
#pragma once
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "hostapi/interfaces.h"

namespace cadhost {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the plug-in (or the host on its behalf) reported a failure
constexpr int kExitUsage = 2;

struct Options {
  std::vector<std::string> open;                      // --open DOC, in order
  std::vector<std::string> projects;                  // --project PATH, in order
  std::string settings;                               // --settings DIR
  std::vector<std::pair<std::string, std::string>> set;  // --set SECTION.KEY=VALUE
  std::vector<std::pair<std::string, std::string>> answers;  // --answer DIALOG.CONTROL=VALUE
  std::vector<std::string> presses;                   // --press DIALOG.BUTTON
  std::string dialogPng;                              // --dialog-png DIR
  int look = -1;                                      // --look N: 0 classic, 1 skinned, 2 themed
  std::string language;                               // --language NAME|FILE
  bool languageHints = false;                         // --language-hints
  std::string log;                                    // --log FILE
  std::string plugin;                                 // --plugin PATH
  std::vector<std::string> writes;                    // documents the command writes (locked for the run)
  bool quiet = false;                                 // --quiet
};

// The options of the running command (dialog answers are read from here).
const Options& CurrentOptions();

// Thrown for bad usage; main prints the message (with the usage text when asked) and exits 2.
struct UsageError {
  std::string message;
  bool withUsage = true;
};

// The keys of the plug-in's options file, with defaults and meanings, for --help.
void PrintOptionKeys(std::FILE* out);
// Throws UsageError (naming the key and what it allows) for a --set the options file cannot take.
void CheckSetOption(const std::string& sectionKey, const std::string& value);

// Thrown when the settings folder cannot be made or written; main prints it and exits 2.
struct SettingsError {
  std::string message;
};

// Exclusive locks on paths (documents a run writes, the settings folder), held until destroyed.
// Taking them waits for another run that holds one, saying so unless quiet.
class RunLocks {
 public:
  RunLocks() = default;
  ~RunLocks();
  RunLocks(const RunLocks&) = delete;
  RunLocks& operator=(const RunLocks&) = delete;
  void Take(std::vector<std::string> paths, bool quiet);

 private:
  std::vector<int> fds_;
};

// The host set up for one command: settings folder, registry and options files, the call log,
// the status-bar display, the built-in servers and the plug-in. Teardown (in the destructor)
// releases the plug-in and unloads it. --set values live in memory for this run only.
class Session {
 public:
  explicit Session(const Options& options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Loads the plug-in; false with a message on stderr.
  bool LoadPlugin();
  // Adds the --project projects to the workspace, opens the --open documents and makes the first
  // sheet current; false with a message.
  bool OpenDocuments();
  hostapi::IServerModule* Plugin() const { return plugin_.get(); }
  // The plug-in's settings folder: the settings folder and the preference location.
  std::string PluginSettingsFolder() const;
  // Status-bar texts are kept rather than printed; the last one a command set, and all held.
  void HoldStatusTexts(bool hold);
  std::string LastStatusText() const;
  std::vector<std::string> HeldStatusTexts() const;
  // Prints the failure code and the host's error information for a failed call.
  void ReportFailure(const std::string& what, win::HRESULT hr) const;

 private:
  std::string OptionsFilePath() const;
  void ApplySetOptions();
  void ApplyLanguage();
  Options options_;
  RunLocks locks_;
  win::ComPtr<hostapi::IServerModule> plugin_;
  size_t errorsBefore_ = 0;
};

using SubcommandFn = std::function<int(const Options& options, const std::vector<std::string>& args)>;
struct Subcommand {
  std::string usage;  // "run NAME [PARAMETERS]"
  SubcommandFn run;
};
// Adds a subcommand; a file defines `static cadhost::Registrar r("name", "usage", fn);`.
void RegisterSubcommand(const std::string& name, Subcommand command);
const std::map<std::string, Subcommand>& Subcommands();
struct Registrar {
  Registrar(const std::string& name, const std::string& usage, SubcommandFn run) {
    RegisterSubcommand(name, {usage, std::move(run)});
  }
};

}  // namespace cadhost
