// Reaching the host: failure codes as exceptions, the schematic server, the status bar.
#pragma once
#include <hostapi/interfaces.h>
#include <hostapi/sch.h>
#include <vcl/comobj.h>
#include <win/com.h>

namespace rt {

using vcl::OleCheck;

// The schematic server "SCH" of the host; empty outside a host, without such a module, or when the
// module lacks the schematic interface.
win::ComPtr<hostapi::ISch_ServerInterface> GetSchServer();

}  // namespace rt
