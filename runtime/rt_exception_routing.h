// Routing of exceptions to the host's error information.
#pragma once
#include <cstdint>
#include <exception>
#include <string>

#include <vcl/exceptions.h>
#include <win/com.h>

namespace rt {

bool IsReportedExceptionClass(const vcl::TObject& e);
// Name of a Windows exception code ("Access Violation", ..., or "Error (XXXXXXXX)").
std::string ExceptionCodeName(uint32_t code);
// The crash-report text handed to the host with an exception.
std::u16string CrashReportText(const std::exception* e, const void* address, bool outsideTestMode);

// Reports the exception in flight (call inside a catch block) to the host's error information.
void ReportCurrentExceptionToHost();
// The application's exception event: reported classes go to the host, others to an error box.
void ApplicationExceptionHandler(const std::exception& e);
// The end of an exception block: clears the host's error information.
void EndExceptionHandling();

// Runs `body` as a method the host called: every exception is reported and becomes E_UNEXPECTED.
template <class F>
win::HRESULT HostCall(F&& body) noexcept {
  try {
    body();
    return win::S_OK;
  } catch (...) {
    try {
      ReportCurrentExceptionToHost();
    } catch (...) {
    }
    return win::E_UNEXPECTED;
  }
}

}  // namespace rt
