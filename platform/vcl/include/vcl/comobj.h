// ComObj of the class library: HRESULT checks and GUID text.
#pragma once
#include <string>

#include <win/com.h>

#include "vcl/exceptions.h"

namespace vcl {

// Raises EOleSysError (ErrorCode = hr) when hr is a failure code; the message is the system's text
// for the code, or "OLE error XXXXXXXX" when it has none.
void OleCheck(win::HRESULT hr);
[[noreturn]] void OleError(win::HRESULT hr);
// The system's text of an HRESULT (empty when unknown).
std::string OleErrorMessage(win::HRESULT hr);

// A new random GUID; S_OK.
win::HRESULT CreateGUID(win::GUID& guid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case (the Windows stand-in's).
using win::GUIDToString;
// Raises EConvertError "'%s' is not a valid GUID value" for malformed text.
win::GUID StringToGUID(const std::string& s);
bool TryStringToGUID(const std::string& s, win::GUID& guid);
bool IsEqualGUID(const win::GUID& a, const win::GUID& b);

}  // namespace vcl
