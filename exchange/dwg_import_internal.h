// Helpers shared by the import's units.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include <hostapi/interfaces.h>
#include <win/com.h>

#include "dwg_engine.h"
#include "dwg_records.h"

namespace ex {
class TSchObjects;
}

namespace ex::detail {

// Makes a builder the current one for its lifetime, then restores the one before.
class TBuilderScope {
 public:
  explicit TBuilderScope(std::unique_ptr<TSchObjects> builder);
  ~TBuilderScope();
  TBuilderScope(const TBuilderScope&) = delete;
  TBuilderScope& operator=(const TBuilderScope&) = delete;
  TSchObjects* Builder() const { return builder_.get(); }

 private:
  std::unique_ptr<TSchObjects> builder_;
  TSchObjects* previous_;
};

// Walks an entity list: each entity read is handed on; the walk ends after the end-of-block entity.
void WalkEntities(uint32_t list, const std::function<void(const dwg::EntityHeader&, const uint8_t*)>& visit);

// std::nearbyint under the default rounding mode (nearest, halves to even), without the library
// call: below 2^52 adding and taking away 2^52 leaves the nearest whole number (exact floating-point
// rules, which the compiler keeps without -ffast-math); larger values, and
// those that are not finite, are already what they round to. The sign stays (-0.4 gives -0.0).
inline double NearestEven(double v) {
  constexpr double kTwo52 = 4503599627370496.0;
  const double a = std::fabs(v);
  if (!(a < kTwo52)) return v;
  return std::copysign((a + kTwo52) - kTwo52, v);
}

// Nearest integer, halves to even; false when the value is not finite or does not fit 32 bits.
inline bool RoundToInt32(double v, int32_t& out) {
  if (!std::isfinite(v)) return false;
  double r = NearestEven(v);
  if (r < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
      r > static_cast<double>(std::numeric_limits<int32_t>::max()))
    return false;
  out = static_cast<int32_t>(r);
  return true;
}

// Nearest integer, saturated to 32 bits (NaN gives 0).
inline int32_t RoundSaturated(double v) {
  if (std::isnan(v)) return 0;
  double r = NearestEven(v);
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r);
}

// Runs a host process through the client's process launcher (nothing without a client).
void RunHostProcess(const std::string& process, char* parameters, int32_t size, win::IUnknown* context);
// The host's workspace, or none.
win::ComPtr<hostapi::IWorkspace> GetWorkspaceFromHost();

// Base point of a block definition (drawing units); the engine keeps it beside the flags.
inline void BlockBasePoint(const dwg::BlockHeaderRecord& header, double& x, double& y) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&header);
  std::memcpy(&x, bytes + 0x04, sizeof x);
  std::memcpy(&y, bytes + 0x0C, sizeof y);
  if (!std::isfinite(x)) x = 0;
  if (!std::isfinite(y)) y = 0;
}

// The block's name field as text (at most 512 characters, even without a terminator).
inline std::string BlockHeaderName(const dwg::BlockHeaderRecord& header) {
  return std::string(header.Name, strnlen(header.Name, sizeof header.Name));
}

// A blob read that is ended when it goes out of scope; reader 0 when the blob cannot be read.
class TBlobRead {
 public:
  explicit TBlobRead(uint32_t blob) : reader_(eda::edaStartBlobRead(blob)) {}
  ~TBlobRead() {
    if (!reader_) return;
    try {
      eda::edaEndBlobRead(reader_);
    } catch (...) {
    }
  }
  TBlobRead(const TBlobRead&) = delete;
  TBlobRead& operator=(const TBlobRead&) = delete;
  uint32_t Reader() const { return reader_; }

 private:
  uint32_t reader_;
};

}  // namespace ex::detail
