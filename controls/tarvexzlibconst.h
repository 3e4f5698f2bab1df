// Messages of the compression streams.
#pragma once

namespace ctl {

inline constexpr const char* sTargetBufferTooSmall = "ZLib error: target buffer may be too small";
inline constexpr const char* sInvalidStreamOp = "Invalid stream operation";
inline constexpr const char* sError = "error";

}  // namespace ctl
