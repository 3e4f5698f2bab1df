// The stand-in's record of calls that have no effect here (shell, WinExec, WinHelp, DDE, file
// versions): each call is logged with its arguments as text so tests can read what was asked.
#pragma once
#include <string>
#include <vector>

namespace win::calllog {

struct Call {
  std::string function;            // "ShellExecuteA", "DdeClientTransaction", ...
  std::vector<std::string> args;   // arguments as text; a null text is "(null)"
};

void Record(const std::string& function, std::vector<std::string> args);
std::vector<Call> Calls();                              // oldest first
std::vector<Call> CallsOf(const std::string& function);
void Clear();

}  // namespace win::calllog
