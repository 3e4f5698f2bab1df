/*
 * Records calls as text lines and makes chosen calls fail. A CallRecord builds one line such as
 * M(1, "a") through its Arg overloads; Commit then adds it to the memory log and the log file, as
 * far as they are on, and returns the result that FailOn set for it. All of this shares one
 * Recorder guarded by its mutex, and gRecordingActive mirrors whether any part is in use.
 */
#include "host/record.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>

#include "host/text.h"

namespace host {
namespace {

struct Recorder {
  std::mutex mutex;
  std::deque<std::string> lines;
  bool memory = true;
  size_t maxLines = 1000000;
  std::ofstream file;
  std::map<std::string, win::HRESULT> failures;
};

Recorder& R() {
  static Recorder* r = new Recorder;  // outlives every static that might still call in
  return *r;
}

}  // namespace
// Starts true to match memory = true in Recorder.
std::atomic<bool> gRecordingActive{true};
namespace {

// Called with the mutex held after any change of what is recorded.
void UpdateActive() {
  gRecordingActive.store(R().memory || R().file.is_open() || !R().failures.empty(), std::memory_order_relaxed);
}


// Control bytes become \x codes so that an entry stays on one line: a newline turns into \x0A. The
// cast matters where char is signed, since UTF-8 bytes from 128 up would be negative and be
// escaped too.
void Quote(std::string& out, const std::string& utf8) {
  out += '"';
  for (char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 32) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

// size is a limit, not a length: "abcdef" with 3 gives "abc", and an earlier NUL ends it sooner.
// With zero or less, text must be NUL-terminated.
std::string BoundedText(const char* text, int32_t size) {
  if (!text) return {};
  if (size <= 0) return text;
  size_t n = 0;
  while (n < static_cast<size_t>(size) && text[n]) ++n;
  return std::string(text, n);
}

std::vector<std::string> CallLog() {
  std::lock_guard lock(R().mutex);
  return {R().lines.begin(), R().lines.end()};
}

// A prefix ending in "(" picks one method; without it, longer names that start the same match too.
std::vector<std::string> CallsTo(const std::string& prefix) {
  std::lock_guard lock(R().mutex);
  std::vector<std::string> out;
  for (const auto& l : R().lines)
    if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
  return out;
}

void ClearCallLog() {
  std::lock_guard lock(R().mutex);
  R().lines.clear();
}

void SetMemoryLog(bool on, size_t maxLines) {
  std::lock_guard lock(R().mutex);
  R().memory = on;
  // A lower limit takes effect at the next Commit, which drops the oldest lines.
  R().maxLines = maxLines ? maxLines : 1;
  if (!on) R().lines.clear();
  UpdateActive();
}

// Existing contents of the file are discarded. An empty path just closes the log and counts as
// success.
bool SetLogFile(const std::string& path) {
  std::lock_guard lock(R().mutex);
  if (R().file.is_open()) R().file.close();
  if (!path.empty()) R().file.open(path, std::ios::out | std::ios::trunc);
  UpdateActive();
  return path.empty() || R().file.is_open();
}

// method may be a bare name or a whole recorded line with its arguments; Commit tries the line
// first.
void FailOn(const std::string& method, win::HRESULT code) {
  std::lock_guard lock(R().mutex);
  if (code == win::S_OK)
    R().failures.erase(method);
  else
    R().failures[method] = code;
  UpdateActive();
}

void ClearFailures() {
  std::lock_guard lock(R().mutex);
  R().failures.clear();
  UpdateActive();
}



win::HRESULT FailureFor(const std::string& method) {
  std::lock_guard lock(R().mutex);
  auto it = R().failures.find(method);
  return it == R().failures.end() ? win::S_OK : it->second;
}

CallRecord::CallRecord(const char* method) : method_(method), line_(method) { line_ += '('; }

void CallRecord::Sep() {
  if (count_++) line_ += ", ";
}

CallRecord& CallRecord::Arg(const char* text) {
  Sep();
  if (!text)
    line_ += "nil";
  else
    Quote(line_, AnsiToUtf8(text));
  return *this;
}

CallRecord& CallRecord::Arg(const char16_t* text) {
  Sep();
  if (!text)
    line_ += "nil";
  else
    Quote(line_, WideToUtf8(text));
  return *this;
}

CallRecord& CallRecord::Arg(const std::string& text) {
  Sep();
  Quote(line_, AnsiToUtf8(text));
  return *this;
}

CallRecord& CallRecord::Arg(const std::u16string& text) {
  Sep();
  Quote(line_, WideToUtf8(text));
  return *this;
}

CallRecord& CallRecord::Arg(bool value) {
  Sep();
  line_ += value ? "true" : "false";
  return *this;
}

CallRecord& CallRecord::Arg(int32_t value) {
  Sep();
  line_ += std::to_string(value);
  return *this;
}

CallRecord& CallRecord::Arg(uint32_t value) {
  Sep();
  line_ += std::to_string(value);
  return *this;
}

CallRecord& CallRecord::Arg(int64_t value) {
  Sep();
  line_ += std::to_string(value);
  return *this;
}

CallRecord& CallRecord::Arg(double value) {
  Sep();
  char buf[32];
  // 15 digits print 0.1 as 0.1, where 17 would give 0.10000000000000001.
  std::snprintf(buf, sizeof buf, "%.15g", value);
  line_ += buf;
  return *this;
}

CallRecord& CallRecord::Arg(const win::GUID& value) {
  Sep();
  line_ += win::GUIDToString(value);
  return *this;
}

CallRecord& CallRecord::Arg(const void* pointer) {
  Sep();
  // Leaving out the address keeps lines equal from run to run, so FailOn can match them.
  line_ += pointer ? "ptr" : "nil";
  return *this;
}

// Closes the line for good, so call it once, after the last Arg.
win::HRESULT CallRecord::Commit() {
  line_ += ')';
  auto& r = R();
  std::lock_guard lock(r.mutex);
  if (r.memory) {
    r.lines.push_back(line_);
    while (r.lines.size() > r.maxLines) r.lines.pop_front();
  }
  if (r.file.is_open()) {
    r.file << line_ << '\n';
    // Flushed per line, so the log reaches the last call even if the process dies.
    r.file.flush();
  }
  auto it = r.failures.find(line_);  // one call with these arguments
  if (it == r.failures.end()) it = r.failures.find(method_);
  return it == r.failures.end() ? win::S_OK : it->second;
}

}  // namespace host
