// COM error information of the Windows API stand-in: one error object per thread. Texts follow
// the project's COM convention (wide text as std::u16string).
#pragma once
#include <string>

#include "win/com.h"

namespace win {

struct IErrorInfo : IUnknown {
  virtual HRESULT GetGUID(GUID* guid) = 0;
  virtual HRESULT GetSource(std::u16string& source) = 0;
  virtual HRESULT GetDescription(std::u16string& description) = 0;
  virtual HRESULT GetHelpFile(std::u16string& helpFile) = 0;
  virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;

 protected:
  ~IErrorInfo() = default;
};
template <>
inline constexpr GUID IID_of<IErrorInfo> = MakeGUID("{1CF2B120-547D-101B-8E65-08002B2BD119}");

struct ICreateErrorInfo : IUnknown {
  virtual HRESULT SetGUID(const GUID& guid) = 0;
  virtual HRESULT SetSource(const std::u16string& source) = 0;
  virtual HRESULT SetDescription(const std::u16string& description) = 0;
  virtual HRESULT SetHelpFile(const std::u16string& helpFile) = 0;
  virtual HRESULT SetHelpContext(DWORD helpContext) = 0;

 protected:
  ~ICreateErrorInfo() = default;
};
template <>
inline constexpr GUID IID_of<ICreateErrorInfo> = MakeGUID("{22F03340-547D-101B-8E65-08002B2BD119}");

// A new error object; QueryInterface gives its IErrorInfo.
HRESULT CreateErrorInfo(ICreateErrorInfo** ppcerrinfo);
// Makes the object the current thread's error information (nullptr clears it).
HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
// Hands the thread's error information over and clears it; S_FALSE when there is none.
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);

}  // namespace win
