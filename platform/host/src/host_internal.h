// What the exports reach inside the host.
#pragma once
#include "host/client.h"

namespace host::detail {
void SetErrorInfo(const ErrorInfo& info);
void ClearErrorInfo();
void HandleException(int32_t code);
}  // namespace host::detail
