// cadhost: the command-line host. Parses the shared options and runs one subcommand.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "host/text.h"

namespace {

// The command list comes from the registration table, so a new subcommand shows up here without an
// edit. Help goes to stdout, usage errors to stderr.
void Usage(std::FILE* out) {
  std::fprintf(out, "usage: cadhost [options] COMMAND ...\ncommands:\n");
  for (auto& [name, command] : cadhost::Subcommands()) std::fprintf(out, "  cadhost %s\n", command.usage.c_str());
  std::fprintf(out,
               "options:\n"
               "  --open DOC                 open a document first (repeatable; the first sheet is current)\n"
               "  --project PATH             add a project to the workspace: a .PrjSch file or a folder\n"
               "  --settings DIR             the user's settings folder\n"
               "  --set SECTION.KEY=VALUE    an options file value for this run\n"
               "  --answer DIALOG.CONTROL=VALUE, --press DIALOG.BUTTON   dialog answers\n"
               "  --dialog-png DIR           save every dialog shown\n"
               "  --look N                   0 classic, 1 the library's skinned look, 2 themed\n"
               "  --language NAME|FILE       show the plug-in's dialogs in a language: Languages/NAME.lng\n"
               "                             beside cadhost, or a translation file\n"
               "  --language-hints           with --language: dialogs keep their texts, translations as hints\n"
               "  --plugin PATH              the plug-in (default: CadBridge.so beside cadhost)\n"
               "  --log FILE                 write the host's call log\n"
               "  --quiet                    no progress display\n");
  cadhost::PrintOptionKeys(out);
}

// "A.B=C" into ("A.B", "C"); the part before '=' must hold a '.' with text on both sides.
bool SplitAssignment(const std::string& text, std::pair<std::string, std::string>& out) {
  // Splitting at the first '=' lets the value hold more of them: "A.B=C=D" gives "A.B" and "C=D".
  // An empty value is accepted, and a '.' found only in the value does not count.
  size_t eq = text.find('=');
  if (eq == std::string::npos) return false;
  std::string left = text.substr(0, eq);
  size_t dot = left.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 >= left.size()) return false;
  out = {left, text.substr(eq + 1)};
  return true;
}

// Paths reach the plug-in and the host's documents as UTF-8; bytes that are not UTF-8 cannot be
// carried, so such a name is refused before anything is opened.
void CheckPathText(const std::string& path) {
  // Converting to wide text and back changes bytes that are not valid UTF-8, so a difference means
  // the name would not arrive intact.
  if (host::WideToUtf8(host::Utf8ToWide(path)) != path)
    throw cadhost::UsageError{"the file name '" + path + "' is not valid UTF-8 and cannot be carried; rename it", false};
}

}  // namespace

int main(int argc, char** argv) {
  cadhost::Options options;
  std::vector<std::string> positional;
  try {
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      // Moves i onto the value, so the loop does not read it again as an option. The next argument
      // is taken whatever it looks like, even one that starts with "--".
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw cadhost::UsageError{a + " needs a value"};
        return argv[++i];
      };
      // Positional arguments do not end option parsing, so options may also follow the command
      // name. After a bare "--" everything is positional, which lets an argument begin with two
      // dashes.
      if (optionsDone || a.size() < 2 || a.compare(0, 2, "--") != 0) {
        positional.push_back(a);
      } else if (a == "--") {
        optionsDone = true;
      } else if (a == "--open") {
        options.open.push_back(value());
      } else if (a == "--project") {
        options.projects.push_back(value());
      } else if (a == "--settings") {
        options.settings = value();
      } else if (a == "--set" || a == "--answer") {
        std::string v = value();
        std::pair<std::string, std::string> kv;
        if (!SplitAssignment(v, kv)) throw cadhost::UsageError{a + " takes NAME.NAME=VALUE, not '" + v + "'"};
        // Checked while parsing, so a bad key or value stops the run before a session exists.
        // Dialog answers get only the split above.
        if (a == "--set") cadhost::CheckSetOption(kv.first, kv.second);
        (a == "--set" ? options.set : options.answers).push_back(kv);
      } else if (a == "--press") {
        std::string v = value();
        size_t dot = v.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 >= v.size())
          throw cadhost::UsageError{"--press takes DIALOG.BUTTON, not '" + v + "'"};
        options.presses.push_back(v);
      } else if (a == "--look") {
        std::string v = value();
        // Only these single digits pass, which is what makes the subtraction below valid; without
        // --look the field stays -1.
        if (v != "0" && v != "1" && v != "2") throw cadhost::UsageError{"--look takes 0, 1 or 2, not '" + v + "'"};
        options.look = v[0] - '0';
      } else if (a == "--language") {
        options.language = value();
      } else if (a == "--language-hints") {
        options.languageHints = true;
      } else if (a == "--dialog-png") {
        options.dialogPng = value();
      } else if (a == "--log") {
        options.log = value();
      } else if (a == "--plugin") {
        options.plugin = value();
      } else if (a == "--quiet") {
        options.quiet = true;
      } else if (a == "--help") {
        // Acts as soon as it is reached: later arguments are not looked at, but an error in an
        // earlier one is reported instead.
        Usage(stdout);
        return cadhost::kExitOk;
      } else {
        throw cadhost::UsageError{"unknown option " + a};
      }
    }
    if (positional.empty()) throw cadhost::UsageError{"no command given"};
    // The table is already filled here, because the Registrar objects in the command files are
    // static and register themselves during start-up.
    auto& table = cadhost::Subcommands();
    auto it = table.find(positional[0]);
    if (it == table.end()) throw cadhost::UsageError{"unknown command " + positional[0]};
    // The arguments of "run" are a command name and a free parameter string, so they are not held
    // to the rule for paths. Those of the other commands are all checked.
    if (positional[0] != "run")
      for (size_t i = 1; i < positional.size(); ++i) CheckPathText(positional[i]);
    for (const auto& path : options.open) CheckPathText(path);
    // The command receives its arguments without its own name, so args[0] is the first one after
    // it. Its return value becomes the exit code.
    return it->second.run(options, std::vector<std::string>(positional.begin() + 1, positional.end()));
  } catch (const cadhost::UsageError& e) {
    std::fprintf(stderr, "cadhost: %s\n", e.message.c_str());
    if (e.withUsage) Usage(stderr);
    return cadhost::kExitUsage;
  } catch (const cadhost::SettingsError& e) {
    std::fprintf(stderr, "cadhost: %s\n", e.message.c_str());
    return cadhost::kExitUsage;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cadhost: %s\n", e.what());
    return cadhost::kExitFailed;
  }
}
