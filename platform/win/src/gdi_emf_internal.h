// Enhanced metafiles inside the stand-in: the handle table and the checks shared by the reader,
// the recorder and the player.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win/emf.h"

namespace win::detail {

// Checks a metafile's header and that its records tile the data up to the end record (or the
// header's size); `used` is the length of what was checked. False with a reason otherwise.
bool CheckEmfBytes(const uint8_t* data, size_t size, size_t& used, std::string* why);
// A new metafile handle for checked bytes.
HENHMETAFILE AddMetafile(std::vector<uint8_t> bytes);
// A further handle of bytes that another handle holds (metafiles never change).
HENHMETAFILE AddMetafile(std::shared_ptr<const std::vector<uint8_t>> bytes);
// The bytes of a metafile; null for a handle that is not one.
std::shared_ptr<const std::vector<uint8_t>> MetafileBytes(HENHMETAFILE h);
bool WriteBytesFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace win::detail
