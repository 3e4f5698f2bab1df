// File-level entry points of the engine.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "drawing.h"

namespace eng {

// Loads DXF (ASCII or binary) from a file image; returns an EDA_ error code, and for a file that
// is not DXF the byte offset where reading gave up in `errorOffset`.
// `mapped`: data is a read-only private mapping of the file, whose pages the reader may drop
// behind it (they read back from the file when touched again).
// How the entities of a large DXF section are read: by `workers` threads beside the loader (-1: up to 2,
// as the machine has cores; 0: none), in chunks of about `chunk` bytes, once the section holds at least
// `minBytes`. The drawing is the same either way. `wait`: the loader waits for each chunk's worker rather
// than reading a chunk no worker has finished itself (for tests and measurements).
struct DxfReadOptions {
  int workers = -1;
  size_t chunk = 64 << 10;
  size_t minBytes = 4 << 20;
  bool wait = false;
};
int loadDxf(Drawing& d, const char* data, size_t size, size_t* errorOffset = nullptr, bool mapped = false,
            const DxfReadOptions& options = DxfReadOptions());
// Loads DWG (R13 to R2018 but R2007) from a file image; returns an EDA_ error code.
int loadDwg(Drawing& d, const char* data, size_t size);
// Writes the drawing as DWG of a release index (Release 2000 only); returns an EDA_ error code, with
// the reason for a refused or failed write in `reason`.
int saveDwg(const Drawing& d, const std::string& path, int release, std::string* reason = nullptr);
// The DWG image of the drawing for a release (13, 14, 2000); returns an EDA_ error code.
int dwgBytes(const Drawing& d, int release, std::vector<uint8_t>& bytes, std::string* reason = nullptr);
// True when the image starts like a DWG file.
bool looksLikeDwg(const char* data, size_t size);
// Writes the drawing as DXF of a release index 0..7; returns an EDA_ error code, with the
// system's reason for a failed write in `reason`.
int saveDxf(const Drawing& d, const std::string& path, int release, std::string* reason = nullptr);
// The shortest text of a number that reads back as the same value (at most 32 characters).
size_t shortestDecimal(double v, char* out);
// The DXF text of the drawing for a release.
std::string dxfText(const Drawing& d, int release);
// Entity lists of at least 2 * `parts` entities are written in pieces of about `parts` by
// `threads` workers (0: one fewer than the processors, at most 7); by default 4,096 and 0.
void setDxfPieces(size_t parts, unsigned threads);
// The same for the DWG writer: lists of at least 2 * `objects` objects, pieces of about `objects`;
// with `refused` n, every n-th piece is left to the writer's own thread, as one a worker failed.
void setDwgPieces(size_t objects, unsigned threads, size_t refused = 0);

}  // namespace eng
