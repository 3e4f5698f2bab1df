/*
 * Turns exceptions into a message and a crash report for the host. ReportCurrentExceptionToHost
 * does it for the exception being handled; ApplicationExceptionHandler does it for an exception
 * passed to it, where only certain classes go to the host and the rest end in an error dialog.
 * Both send through ClientSetErrorInfo, and EndExceptionHandling clears what was sent.
 */
#include "rt_exception_routing.h"

#include <cstdio>
#include <thread>
#include <typeinfo>

#include "rt_client_api.h"
#include "rt_settings.h"
#include "rt_strings.h"

namespace rt {

bool IsReportedExceptionClass(const vcl::TObject& e) {
  if (e.Is<vcl::EExternal>() || e.Is<vcl::EHeapException>() || e.Is<vcl::EOSError>() || e.Is<vcl::EResNotFound>() ||
      e.Is<vcl::EListError>() || e.Is<vcl::EStringListError>() || e.Is<vcl::EInvalidOperation>() ||
      e.Is<vcl::EThread>())
    return true;
  // These two are matched by class name, so their declarations are not needed here.
  return e.ClassType()->InheritsFromName("EOleError") || e.ClassType()->InheritsFromName("EKMStgException");
}

std::string ExceptionCodeName(uint32_t code) {
  switch (code) {
    case 0xC0000005: return "Access Violation";
    case 0xC0000006: return "In Page Error";
    case 0xC0000008: return "Invalid Handle";
    case 0xC0000017: return "No Memory";
    case 0xC000001D: return "Illegal Instruction";
    case 0xC0000025: return "Noncontinuable Exception";
    case 0xC0000026: return "Invalid Disposition";
    case 0xC000008C: return "Array Bounds Exceeded";
    case 0xC000008D: return "Float Denormal Operand";
    case 0xC000008E: return "Float Divide By Zero";
    case 0xC000008F: return "Float Inexact Result";
    case 0xC0000090: return "Float Invalid Operation";
    case 0xC0000091: return "Float Overflow";
    case 0xC0000092: return "Float Stack Check";
    case 0xC0000093: return "Float Underflow";
    case 0xC0000094: return "Integer Divide By Zero";
    case 0xC0000095: return "Integer Overflow";
    case 0xC0000096: return "Privileged Instruction";
    case 0xC00000FD: return "Stack Overflow";
    default: {
      char buf[32];
      // Eight digits, padded with zeros: 0x0EEDFADE gives "Error (0EEDFADE)", 16 characters, which
      // fits the buffer.
      std::snprintf(buf, sizeof buf, "Error (%08X)", code);
      return buf;
    }
  }
}

// A null e is allowed and gives the class "(none)" with an empty message. The thread id printed is
// a hash of the C++ thread id, not the system's thread number.
std::u16string CrashReportText(const std::exception* e, const void* address, bool outsideTestMode) {
  std::string text = "exception class   : ";
  if (auto* v = dynamic_cast<const vcl::Exception*>(e))
    text += v->ClassName();
  else
    text += e ? typeid(*e).name() : "(none)";
  text += "\r\nexception message : ";
  text += e ? e->what() : "";
  char buf[64];
  std::snprintf(buf, sizeof buf, "\r\nexception address : %p", address);
  text += buf;
  std::snprintf(buf, sizeof buf, "\r\nthread id         : %zu",
                std::hash<std::thread::id>{}(std::this_thread::get_id()));
  text += buf;
  if (!outsideTestMode) text += "\r\ntest mode         : yes";
  return AnsiToWide(text);
}

void ReportCurrentExceptionToHost() {
  std::u16string message, report;
  const void* address = nullptr;
  try {
    // Throws the current exception again to learn its type, so the call belongs inside a catch
    // block; with no exception being handled, a bare throw ends the program. vcl::Exception is
    // caught before its base std::exception, or its address and the EAbort case would be lost.
    throw;
  } catch (const vcl::Exception& e) {
    message = AnsiToWide(e.Message);
    address = e.ExceptAddr;
    // the silent exception ends a command on purpose: its message is all there is to say
    if (!e.Is<vcl::EAbort>()) report = CrashReportText(&e, address, !IsTestMode());
  } catch (const std::exception& e) {
    message = AnsiToWide(e.what());
    report = CrashReportText(&e, nullptr, !IsTestMode());
  } catch (...) {
    message = AnsiToWide(ExceptionCodeName(0x0EEDFADE));
    report = CrashReportText(nullptr, nullptr, !IsTestMode());
  }
  ClientSetErrorInfo(message, report, address);
}

void ApplicationExceptionHandler(const std::exception& e) {
  auto* v = dynamic_cast<const vcl::Exception*>(&e);
  if (v && IsReportedExceptionClass(*v)) {
    // The details are set before ClientHandleException runs and cleared only after it returns, so
    // they are in place while the host handles the exception.
    ClientSetErrorInfo(AnsiToWide(v->Message), CrashReportText(v, v->ExceptAddr, !IsTestMode()), v->ExceptAddr);
    ClientHandleException(0);
  } else {
    ShowErrorDialog(v ? v->Message : std::string(e.what()));
  }
  // The host has had the information; the handling of this exception ends here.
  EndExceptionHandling();
}

void EndExceptionHandling() { ClientClearErrorInfo(); }

}  // namespace rt
