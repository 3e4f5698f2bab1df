/*
 * Keeps the host's shared state: typed preferences, the current error and the list of reported
 * ones, the codes of handled exceptions and one exception listener. It all sits in a single State
 * object reached through S(). SetErrorInfo has to run before HandleException if the listener is to
 * receive that error, since the listener is passed whatever is current at that moment. ResetHost
 * returns all of it to empty.
 */
#include <cstring>
#include <map>

#include "host/client.h"
#include "host/record.h"

namespace host {

namespace {

struct State {
  std::map<std::string, bool> bools;
  std::map<std::string, int32_t> ints;
  std::map<std::string, std::string> strings;
  std::optional<ErrorInfo> current;
  std::vector<ErrorInfo> reported;
  std::vector<int32_t> handled;
  std::function<void(const std::optional<ErrorInfo>&)> exceptionListener;
};

// Built on first use and never deleted, so it also works while other statics are being constructed
// or destroyed.
State& S() {
  static State* s = new State;
  return *s;
}

}  // namespace

bool PrefBool(const std::string& key) {
  // find() rather than operator[], so that asking for a missing key gives the default without
  // adding an entry.
  auto it = S().bools.find(key);
  return it != S().bools.end() && it->second;
}
int32_t PrefInt(const std::string& key) {
  auto it = S().ints.find(key);
  return it == S().ints.end() ? 0 : it->second;
}
std::string PrefString(const std::string& key) {
  auto it = S().strings.find(key);
  return it == S().strings.end() ? std::string() : it->second;
}
void SetPrefBool(const std::string& key, bool value) { S().bools[key] = value; }
void SetPrefInt(const std::string& key, int32_t value) { S().ints[key] = value; }
void SetPrefString(const std::string& key, const std::string& value) { S().strings[key] = value; }

std::optional<ErrorInfo> CurrentErrorInfo() { return S().current; }
std::vector<ErrorInfo> ReportedErrors() { return S().reported; }
std::vector<int32_t> HandledExceptions() { return S().handled; }

void SetExceptionListener(std::function<void(const std::optional<ErrorInfo>&)> listener) {
  S().exceptionListener = std::move(listener);
}

namespace detail {
void SetErrorInfo(const ErrorInfo& info) {
  S().current = info;
  S().reported.push_back(info);
}
void ClearErrorInfo() { S().current.reset(); }
void HandleException(int32_t code) {
  S().handled.push_back(code);
  // The code is already in the list when the listener runs, so a listener that reads
  // HandledExceptions() sees it.
  if (S().exceptionListener) S().exceptionListener(S().current);
}
}  // namespace detail

void CopyOut(const std::string& text, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return;
  // size counts the terminating zero: with size 4, "hello" is cut to n = 3 and the buffer holds
  // "hel" and a 0.
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

void ResetHost() {
  TheClient().Reset();
  auto& s = S();
  // Assigning a fresh State also drops the exception listener; a test or caller that needs one
  // must set it again.
  s = State();
  ClearFailures();
  ClearCallLog();
}

}  // namespace host
