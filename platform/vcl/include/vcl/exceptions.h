// The class library's exception classes, each with its class name and parent.
#pragma once
#include <cstdint>
#include <exception>
#include <string>

#include "vcl/object.h"

namespace vcl {

// The raise procedure: called for every exception of the class library as it is raised, with the
// class library's exception code 0x0EEDFADE, flags 1 (not continuable) and two arguments, the
// raising address and the exception object. A hook keeps the previous value and calls it.
using TRaiseExceptionProc = void (*)(uint32_t code, uint32_t flags, uint32_t argCount, const uintptr_t* args);
extern TRaiseExceptionProc RaiseExceptionProc;
inline constexpr uint32_t cDelphiException = 0x0EEDFADE;

class Exception : public TObject, public std::exception {
 public:
  // Records the address of the code that raised it (the constructor's caller).
  __attribute__((noinline)) explicit Exception(std::string msg = {})
      : Message(std::move(msg)), ExceptAddr(__builtin_extract_return_addr(__builtin_return_address(0))) {
    if (RaiseExceptionProc) {
      const uintptr_t args[2] = {reinterpret_cast<uintptr_t>(ExceptAddr), reinterpret_cast<uintptr_t>(this)};
      RaiseExceptionProc(cDelphiException, 1, 2, args);
    }
  }
  static const TClass* StaticClass() {
    static const TClass c{"Exception", TObject::StaticClass()};
    return &c;
  }
  const TClass* ClassType() const override { return StaticClass(); }
  const char* what() const noexcept override { return Message.c_str(); }

  std::string Message;
  int HelpContext = 0;
  void* ExceptAddr = nullptr;
};

// Declares an exception class with the constructors of its parent.
#define VCL_EXCEPTION(Name, Parent) \
  class Name : public Parent {      \
   public:                          \
    using Parent::Parent;           \
    VCL_CLASS(Name, Parent)         \
  }

VCL_EXCEPTION(EAbort, Exception);
VCL_EXCEPTION(EConvertError, Exception);
VCL_EXCEPTION(EListError, Exception);
VCL_EXCEPTION(EStringListError, Exception);
VCL_EXCEPTION(EAssertionFailed, Exception);
VCL_EXCEPTION(EInvalidOperation, Exception);
VCL_EXCEPTION(EInvalidPointer, Exception);
VCL_EXCEPTION(EInvalidCast, Exception);
VCL_EXCEPTION(EHeapException, Exception);
VCL_EXCEPTION(EOutOfMemory, EHeapException);
VCL_EXCEPTION(EResNotFound, Exception);
VCL_EXCEPTION(EThread, Exception);
VCL_EXCEPTION(EOutOfResources, Exception);
VCL_EXCEPTION(EInvalidGraphic, Exception);
VCL_EXCEPTION(EInvalidGraphicOperation, Exception);
VCL_EXCEPTION(EStreamError, Exception);
VCL_EXCEPTION(EFCreateError, EStreamError);
VCL_EXCEPTION(EFOpenError, EStreamError);
VCL_EXCEPTION(EFilerError, EStreamError);
VCL_EXCEPTION(EReadError, EFilerError);
VCL_EXCEPTION(EWriteError, EFilerError);
VCL_EXCEPTION(EClassNotFound, EFilerError);
VCL_EXCEPTION(EPropertyError, Exception);
VCL_EXCEPTION(EComponentError, Exception);
VCL_EXCEPTION(ERegistryException, Exception);
VCL_EXCEPTION(EIniFileException, Exception);
VCL_EXCEPTION(EVariantError, Exception);
VCL_EXCEPTION(EIntError, Exception);
VCL_EXCEPTION(EDivByZero, EIntError);
VCL_EXCEPTION(ERangeError, EIntError);
VCL_EXCEPTION(EIntOverflow, EIntError);
VCL_EXCEPTION(EMathError, Exception);
VCL_EXCEPTION(EInvalidOp, EMathError);
VCL_EXCEPTION(EZeroDivide, EMathError);
VCL_EXCEPTION(EOverflow, EMathError);
VCL_EXCEPTION(EUnderflow, EMathError);
VCL_EXCEPTION(EPrivilege, Exception);
VCL_EXCEPTION(EZlibError, Exception);
VCL_EXCEPTION(ECompressionError, EZlibError);
VCL_EXCEPTION(EDecompressionError, EZlibError);
VCL_EXCEPTION(EOleError, Exception);

// A processor fault (access violation, stack overflow, ...) reported as an exception.
class EExternal : public Exception {
 public:
  using Exception::Exception;
  VCL_CLASS(EExternal, Exception)
  uint32_t ExceptionCode = 0;
};
VCL_EXCEPTION(EAccessViolation, EExternal);
VCL_EXCEPTION(EStackOverflow, EExternal);
VCL_EXCEPTION(EExternalException, EExternal);

class EInOutError : public Exception {
 public:
  using Exception::Exception;
  VCL_CLASS(EInOutError, Exception)
  int ErrorCode = 0;
};

class EOSError : public Exception {
 public:
  using Exception::Exception;
  VCL_CLASS(EOSError, Exception)
  uint32_t ErrorCode = 0;
};

class EOleSysError : public EOleError {
 public:
  EOleSysError(std::string msg, int32_t code, int help = 0) : EOleError(std::move(msg)), ErrorCode(code) {
    HelpContext = help;
  }
  VCL_CLASS(EOleSysError, EOleError)
  int32_t ErrorCode;
};

class EOleException : public EOleSysError {
 public:
  EOleException(std::string msg, int32_t code, std::string source, std::string helpFile = {}, int help = 0)
      : EOleSysError(std::move(msg), code, help), Source(std::move(source)), HelpFile(std::move(helpFile)) {}
  VCL_CLASS(EOleException, EOleSysError)
  std::string Source;
  std::string HelpFile;
};

}  // namespace vcl
