// The host's call record: every call a plug-in makes on a host interface or export is logged as
// one line, "IClient.GetDocumentByPath("a.SchDoc")", and any method can be made to fail.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "win/com.h"

namespace host {

// Lines recorded in memory since the last ClearCallLog (oldest first).
std::vector<std::string> CallLog();
// The recorded lines that start with prefix ("IClient.", "ClientAPI_GetPref").
std::vector<std::string> CallsTo(const std::string& prefix);
void ClearCallLog();
// Memory recording is on by default and keeps at most this many lines (older ones are dropped).
void SetMemoryLog(bool on, size_t maxLines = 1000000);
// Also append every line to a file ("" stops). False when the file cannot be opened.
bool SetLogFile(const std::string& path);

// Makes "Interface.Method" answer code instead of working; S_OK removes the failure. The name
// "IClient.QueryInterface(IProcessLauncher)" makes the client refuse that cast. A whole call line,
// "IOptionsWriter.ClearSection("A")", fails only the calls with those arguments.
void FailOn(const std::string& method, win::HRESULT code);
void ClearFailures();
// The failure set for the method, S_OK when none.
win::HRESULT FailureFor(const std::string& method);

// Builds one line: the method, then its arguments. Commit writes it and answers the failure set
// for the method (S_OK normally).
class CallRecord {
 public:
  explicit CallRecord(const char* method);
  CallRecord& Arg(const char* text);
  CallRecord& Arg(const char16_t* text);
  CallRecord& Arg(const std::string& text);
  CallRecord& Arg(const std::u16string& text);
  CallRecord& Arg(bool value);
  CallRecord& Arg(int32_t value);
  CallRecord& Arg(uint32_t value);
  CallRecord& Arg(int64_t value);
  CallRecord& Arg(double value);
  CallRecord& Arg(const win::GUID& value);
  CallRecord& Arg(const void* pointer);  // "nil" or "ptr"
  win::HRESULT Commit();

 private:
  void Sep();
  std::string method_;
  std::string line_;
  int count_ = 0;
};

// A caller's text buffer of `size` characters (0: unknown), read up to its terminating 0 but
// never past its end.
std::string BoundedText(const char* text, int32_t size);

// One call of an interface method with its arguments: records it and answers the injected
// failure, so a method starts with `if (HRESULT hr = host::Record("IClient.X", a)) return hr;`.
// True while calls are logged (in memory or to a file) or failures are set; otherwise Record only
// answers S_OK, without building the line.
extern std::atomic<bool> gRecordingActive;
inline bool RecordingActive() { return gRecordingActive.load(std::memory_order_relaxed); }

template <class... A>
win::HRESULT Record(const char* method, const A&... args) {
  if (!RecordingActive()) return win::S_OK;
  CallRecord r(method);
  (r.Arg(args), ...);
  return r.Commit();
}

}  // namespace host
