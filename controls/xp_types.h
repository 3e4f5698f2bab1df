// Enumerations shared by the edits: the numeric modes and their radix and precision.
#pragma once
#include <cstdint>

namespace ctl {

enum TNumberTypeEx : uint8_t { ntNone = 0, ntUnsignedInt = 1, ntSignedInt = 2, ntFloat = 3 };
enum TRadix : uint8_t { rdxBinary = 0, rdxOctal = 1, rdxDecimal = 2, rdxHexadecimal = 3 };
using TPrecision = uint8_t;  // 0..15

}  // namespace ctl
