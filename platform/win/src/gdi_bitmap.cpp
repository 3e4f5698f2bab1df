// Bitmaps, DIB sections, DIB transfer and PNG pictures.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "common/save_file.h"
#include "win/gdi.h"
#include "win/internal/gdi_dc.h"
#include "win/internal/gdi_raster.h"

namespace win {
namespace detail {

namespace {

// A side may be up to twice this, 65536 pixels, and the area up to 2^26 pixels: 8192 x 8192 just
// passes, while 65536 x 1025 is refused.
constexpr int kMaxSide = 1 << 15;

// The product is taken in 64 bits because two sides of 65536 would overflow an int. Zero and
// negative sides fail here, so NewBitmap returns nullptr for them.
bool SizeOk(int w, int h) { return w > 0 && h > 0 && w <= kMaxSide * 2 && h <= kMaxSide * 2 && int64_t(w) * h <= (int64_t(1) << 26); }

// Builds the bitmap object behind the creating calls below. The pixels start as zero, and the
// object is handed over to the handle table, so callers reach it again through Lookup.
HBITMAP NewBitmap(int w, int h, int bpp, bool dib, bool topDown) {
  if (!SizeOk(w, h)) return nullptr;
  auto bm = std::make_unique<Bitmap>();
  bm->width = w;
  bm->height = h;
  bm->bpp = bpp;
  bm->dib = dib;
  bm->topDown = topDown;
  // DIB rows are padded to 4 bytes and device bitmap rows to 2: a 1-bit row of 10 pixels takes 4
  // bytes in a DIB and 2 in a device bitmap.
  bm->stride = dib ? ((w * bpp + 31) / 32) * 4 : ((w * bpp + 15) / 16) * 2;
  // Device bitmaps with colour use 4-byte rows too: 3 pixels at 24 bits need 9 bytes and get 12,
  // where word alignment would give 10. Code that exchanges word-aligned rows with a program must
  // therefore convert.
  if (!dib && bpp != 1) bm->stride = ((w * bpp + 31) / 32) * 4;
  bm->storage.assign(size_t(bm->stride) * size_t(h), 0);
  return static_cast<HBITMAP>(AddObject(std::move(bm)));
}

PixelTarget ViewOf(Bitmap& bm) { return BitmapView(bm); }

}  // namespace

// Reads the colour (0xAARRGGBB) of pixel x in row data of a DIB; false for formats not handled.
bool DibPixel(const BITMAPINFO* bmi, const uint8_t* row, int x, uint32_t& out) {
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  // A biClrUsed of zero stands for a full table of 2^biBitCount entries. An index past the table
  // takes entry 0, so the lookup stays inside the colours the header declares.
  auto pal = [&](unsigned i) {
    unsigned n = h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
    if (i >= n) i = 0;
    const RGBQUAD& q = bmi->bmiColors[i];
    return 0xFF000000u | (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
  };
  switch (h.biBitCount) {
    // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 5.
    case 1: out = pal((row[x >> 3] >> (7 - (x & 7))) & 1); return true;
    // An even pixel is the high half of its byte, an odd one the low half.
    case 4: out = pal((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15); return true;
    case 8: out = pal(row[x]); return true;
    case 16: {
      uint16_t v = uint16_t(row[x * 2] | (row[x * 2 + 1] << 8));
      uint32_t r, g, b;
      if (h.biCompression == BI_BITFIELDS) {
        // With BI_BITFIELDS three colour masks stand where the colour table would be. The second
        // is green, and 0x07E0 means six green bits (5-6-5); otherwise the value is read as 5-5-5
        // below.
        const DWORD* m = reinterpret_cast<const DWORD*>(bmi->bmiColors);
        if (m[1] == 0x07E0) {
          r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
          // The top bits are repeated in the low ones so that full intensity reaches 255: a 5-bit
          // 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
          out = 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
          return true;
        }
      }
      r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
      out = 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
      return true;
    }
    case 24:
      // The bytes of a pixel lie in the order blue, green, red.
      out = 0xFF000000u | (uint32_t(row[x * 3 + 2]) << 16) | (uint32_t(row[x * 3 + 1]) << 8) | row[x * 3];
      return true;
    // The fourth byte is passed on as alpha just as it is stored, so it may be zero; the caller
    // decides whether to keep it.
    case 32: std::memcpy(&out, row + x * 4, 4); return true;
    default: return false;
  }
}

// Bytes per row, rounded up to a multiple of 4: 5 pixels at 24 bits are 120 bits, which gives 16
// bytes. The product is 64-bit so that a large width cannot overflow it.
size_t DibStride(const BITMAPINFOHEADER& h) { return size_t((int64_t(h.biWidth) * h.biBitCount + 31) / 32) * 4; }

// The check to make before DibPixel: the bit counts accepted here are the ones its switch handles,
// which is why SetDIBits can ignore its result. A negative height (top-down rows) passes, a zero
// height does not.
bool DibSupported(const BITMAPINFO* bmi) {
  if (!bmi) return false;
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0) return false;
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return false;
  switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: return true;
    default: return false;
  }
}

// The pixels of a bitmap as a surface (0xAARRGGBB, alpha kept for 32-bit bitmaps).
Surface BitmapToSurface(Bitmap& bm) {
  Surface s(bm.width, bm.height, 0);
  PixelTarget t = ViewOf(bm);
  if (bm.bpp == 32 && t.bits) {
    // the pixels as they are, row by row
    for (int y = 0; y < bm.height; ++y)
      std::memcpy(s.pixels.data() + size_t(y) * size_t(bm.width), t.bits + t.stride * y, size_t(bm.width) * 4);
    return s;
  }
  for (int y = 0; y < bm.height; ++y)
    for (int x = 0; x < bm.width; ++x) {
      uint32_t v = t.Get(x, y);
      // For a 1-bit bitmap Get yields a palette index, which is turned into an opaque colour here.
      if (bm.bpp == 1) v = 0xFF000000u | t.pal[v & 1];
      s.pixels[size_t(y) * size_t(bm.width) + size_t(x)] = v;
    }
  return s;
}

// RGBA only when the alpha channel says something (not all opaque, not all zero).
static bool NeedsAlpha(const Surface& surface) {
  // A single partly transparent pixel settles the answer at once. Otherwise both extremes must
  // occur: a picture with alpha zero throughout would be invisible as RGBA, so it is saved as RGB.
  bool any0 = false, anyFF = false;
  for (uint32_t v : surface.pixels) {
    uint32_t a = v >> 24;
    if (a == 0)
      any0 = true;
    else if (a == 0xFF)
      anyFF = true;
    else
      return true;
  }
  return any0 && anyFF;
}

// A row of 0xAARRGGBB pixels as PNG's R, G, B (and A) bytes at d; the end of what was written.
static uint8_t* PackRow(const uint32_t* src, int width, bool rgba, uint8_t* d) {
  // Alpha is the top byte of the pixel but the last byte in PNG. The returned pointer lets
  // CompressRows lay rows end to end.
  if (rgba) {
    for (int x = 0; x < width; ++x, d += 4) {
      const uint32_t v = src[x];
      d[0] = uint8_t(v >> 16), d[1] = uint8_t(v >> 8), d[2] = uint8_t(v), d[3] = uint8_t(v >> 24);
    }
  } else {
    for (int x = 0; x < width; ++x, d += 3) {
      const uint32_t v = src[x];
      d[0] = uint8_t(v >> 16), d[1] = uint8_t(v >> 8), d[2] = uint8_t(v);
    }
  }
  return d;
}

// Writes the surface as PNG to an open file; false when libpng fails.
static bool WritePNG(const Surface& surface, bool rgba, FILE* f) {
  // Without handlers of our own, libpng reports an error by jumping back to the setjmp below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    if (png) png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Created before setjmp, so that an error jump does not skip its construction or destruction.
  // Four bytes per pixel are enough for both formats.
  std::vector<uint8_t> row(size_t(surface.width) * 4);
  // The first pass returns zero and goes on. A libpng failure in one of the later calls returns
  // here with a nonzero value, and both structures are freed before reporting it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(surface.width), png_uint_32(surface.height), 8,
               rgba ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Unfiltered rows at a middle level of compression: drawings and dialogs come out smaller than
  // with the adaptive filters, in a quarter of the time.
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < surface.height; ++y) {
    const uint32_t* src = surface.pixels.data() + size_t(y) * size_t(surface.width);
    PackRow(src, surface.width, rgba, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

namespace {

// A large picture's rows are compressed in parts side by side, each part into deflate blocks of
// its own that end on a byte (the last one ends the stream), joined into the one zlib stream of a
// PNG: the same pixels as WritePNG's, in a few more bytes.
// From a quarter of a million pixels up to 16 million (the rows are held while they are
// compressed; larger pictures are written row by row).
constexpr int64_t kPartedPixels = int64_t(1) << 18, kPartedPixelsMax = int64_t(1) << 24;

// The result of one CompressRows call. The checksum and length describe the uncompressed bytes,
// which is what joining the checksums needs; ok stays false until compression has succeeded.
struct PngPart {
  std::vector<uint8_t> out;
  uLong adler = 1;
  uLong rawSize = 0;
  bool ok = false;
};

// Rows [y0, y1) of the surface as PNG scanlines (no filter), compressed; the last part finishes
// the stream.
void CompressRows(const Surface& surface, bool rgba, int y0, int y1, bool last, PngPart& part) {
  // Each scanline begins with a filter byte: 100 RGB pixels take 301 bytes.
  const size_t rowBytes = 1 + size_t(surface.width) * (rgba ? 4 : 3);
  std::vector<uint8_t> raw(rowBytes * size_t(y1 - y0));
  uint8_t* d = raw.data();
  for (int y = y0; y < y1; ++y) {
    const uint32_t* src = surface.pixels.data() + size_t(y) * size_t(surface.width);
    *d++ = 0;  // filter: none
    d = PackRow(src, surface.width, rgba, d);
  }
  part.rawSize = uLong(raw.size());
  // Taken over the raw bytes, filter bytes included, because the checksum of a zlib stream covers
  // the uncompressed data.
  part.adler = adler32(1, raw.data(), uInt(raw.size()));
  z_stream z{};
  // Negative window bits ask for bare deflate data without zlib header or trailer. Parts with
  // headers of their own could not be joined; WritePNGInParts adds one header and one trailer
  // around them all.
  if (deflateInit2(&z, 3, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  // The spare bytes leave room for the empty block that a sync flush appends.
  part.out.resize(deflateBound(&z, uLong(raw.size())) + 16);
  z.next_in = raw.data();
  z.avail_in = uInt(raw.size());
  z.next_out = part.out.data();
  z.avail_out = uInt(part.out.size());
  // Z_FINISH marks the final block and so belongs to the last part alone; a decoder would stop at
  // an earlier one. Z_SYNC_FLUSH ends on a byte boundary and leaves the stream open for the next
  // part.
  const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  part.ok = last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0;
  part.out.resize(part.out.size() - z.avail_out);
  deflateEnd(&z);
}

// PNG and the zlib trailer store numbers with the highest byte first: 0x12345678 becomes 12 34 56
// 78.
void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  out.insert(out.end(), b, b + 4);
}

// A chunk is length, type, data and CRC. The length counts the data alone, while the CRC covers
// type and data, hence the start at offset 4. With size 0, as for IEND, data may be nullptr.
bool WriteChunk(FILE* f, const char* type, const uint8_t* data, size_t size) {
  std::vector<uint8_t> head;
  PutBE32(head, uint32_t(size));
  head.insert(head.end(), type, type + 4);
  uLong crc = crc32(0, head.data() + 4, 4);
  if (size) crc = crc32(crc, data, uInt(size));
  std::vector<uint8_t> tail;
  PutBE32(tail, uint32_t(crc));
  return std::fwrite(head.data(), 1, head.size(), f) == head.size() && (!size || std::fwrite(data, 1, size, f) == size) &&
         std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
}

bool WritePNGInParts(const Surface& surface, bool rgba, FILE* f, int parts) {
  std::vector<PngPart> done(static_cast<size_t>(parts));
  // First row of part k. Ten rows in 4 parts begin at 0, 2, 5 and 7 and end at 10, so the parts
  // meet without gaps. SaveSurfacePNG limits parts to the height, so none is empty.
  auto rows = [&](int k) { return int(int64_t(surface.height) * k / parts); };
  // Each part writes to its own element of a vector sized beforehand and just reads the surface,
  // so the threads need no lock.
  auto run = [&](int k) { CompressRows(surface, rgba, rows(k), rows(k + 1), k == parts - 1, done[size_t(k)]); };
  std::vector<std::thread> threads;
  // Part 0 is kept for the calling thread. If starting a thread throws, started still names the
  // part that got none: failing at 5 of 8 leaves 0, 5, 6 and 7 to this thread.
  int started = 1;
  try {
    for (; started < parts; ++started) threads.emplace_back(run, started);
  } catch (const std::system_error&) {
    // no more threads: the rest on this one
  }
  run(0);
  for (int k = started; k < parts; ++k) run(k);
  // Joining must come before done is read, and before the early return below, since the threads
  // refer to local variables.
  for (auto& t : threads) t.join();
  std::vector<uint8_t> idat{0x78, 0x5E};  // deflate, 32K window, a middle level
  uLong adler = 1;
  // The parts are joined in row order, whichever thread finished first.
  for (const PngPart& part : done) {
    if (!part.ok) return false;
    idat.insert(idat.end(), part.out.begin(), part.out.end());
    // Gives the checksum of the joined raw data from the two checksums and the length of the
    // second piece, without reading the bytes again.
    adler = adler32_combine(adler, part.adler, z_off_t(part.rawSize));
  }
  PutBE32(idat, uint32_t(adler));
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  PutBE32(ihdr, uint32_t(surface.width));
  PutBE32(ihdr, uint32_t(surface.height));
  ihdr.insert(ihdr.end(), {8, uint8_t(rgba ? 6 : 2), 0, 0, 0});  // 8 bits, RGB(A), deflate, no filter, no interlace
  if (std::fwrite(kSignature, 1, 8, f) != 8 || !WriteChunk(f, "IHDR", ihdr.data(), ihdr.size())) return false;
  // IDAT chunks are cut at 1 MiB regardless of where parts end; a decoder joins their data before
  // inflating. A stream of 2.5 MiB gives two full chunks and a half one.
  constexpr size_t kChunk = size_t(1) << 20;
  for (size_t at = 0; at < idat.size(); at += kChunk)
    if (!WriteChunk(f, "IDAT", idat.data() + at, std::min(kChunk, idat.size() - at))) return false;
  return WriteChunk(f, "IEND", nullptr, 0);
}

}  // namespace

// The size check comes first because the writers index width * height pixels without checking. A
// parts value of zero or less lets the function choose; the save then goes through WritePNGInParts
// or WritePNG.
bool SaveSurfacePNG(const Surface& surface, const std::string& path, int parts) {
  if (surface.width <= 0 || surface.height <= 0 ||
      surface.pixels.size() < size_t(surface.width) * size_t(surface.height))
    return false;
  const bool rgba = NeedsAlpha(surface);
  if (parts <= 0) {
    const int64_t pixels = int64_t(surface.width) * surface.height;
    const bool large = pixels >= kPartedPixels && pixels <= kPartedPixelsMax;
    // Automatic parting covers 512 x 512 up to 4096 x 4096 pixels, with one part per hardware
    // thread and at most 8. hardware_concurrency may return 0 when unknown, which the clamp turns
    // into 1.
    parts = large ? int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8)) : 1;
  }
  // Each part needs at least one row: a picture 3 rows high gets at most 3 parts.
  parts = std::min(parts, surface.height);
  // written beside the target first, so a failure leaves an existing picture as it was
  return cb::SaveFileStdio(path, [&](FILE* f) {
           return parts > 1 ? WritePNGInParts(surface, rgba, f, parts) : WritePNG(surface, rgba, f);
         }) == 0;
}

}  // namespace detail

using namespace detail;

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  if (nPlanes != 1) return nullptr;
  int bpp = nBitCount == 1 ? 1 : nBitCount == 24 ? 24 : 32;
  // Other depths are refused rather than converted, since the rows of lpBits are copied without
  // changing their format.
  if (nBitCount != 1 && nBitCount != 24 && nBitCount != 32) return nullptr;
  HBITMAP h = NewBitmap(nWidth, nHeight, bpp, false, true);
  if (h && lpBits) {
    Bitmap* bm = Lookup<Bitmap>(h, OBJ_BITMAP);
    // rows of lpBits are word aligned
    size_t srcStride = size_t(((nWidth * int(nBitCount) + 15) / 16) * 2);
    // Source rows and stored rows can differ in length (10 and 12 bytes for 3 pixels at 24 bits),
    // so each row is copied by itself, up to the shorter length.
    const uint8_t* src = static_cast<const uint8_t*>(lpBits);
    for (int y = 0; y < nHeight; ++y)
      std::memcpy(bm->Row(y), src + size_t(y) * srcStride, std::min<size_t>(srcStride, size_t(bm->stride)));
  }
  return h;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  DC* dc = LookupDC(hdc);
  if (!dc) return nullptr;
  int bpp = 32;
  // A memory DC passes on whether its target is monochrome; a target of another depth gives 32
  // bits, as do other kinds of DC.
  if (dc->type == OBJ_MEMDC) {
    PixelTarget t = dc->Target();
    if (t.Valid()) bpp = t.bpp == 1 ? 1 : 32;
  }
  // A zero side gives a 1 x 1 monochrome bitmap instead of a failure; negative sides are refused
  // by NewBitmap.
  if (cx == 0 || cy == 0) return NewBitmap(1, 1, 1, false, true);
  return NewBitmap(cx, cy, bpp, false, true);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE, DWORD) {
  // Cleared before the checks, so a failing call leaves no stale pointer with the caller.
  if (ppvBits) *ppvBits = nullptr;
  if (!pbmi || usage != DIB_RGB_COLORS) return nullptr;
  const BITMAPINFOHEADER& h = pbmi->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0) return nullptr;
  if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 16 && h.biBitCount != 24 &&
      h.biBitCount != 32)
    return nullptr;
  bool fields = h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32);
  if (h.biCompression != BI_RGB && !fields) return nullptr;
  // A negative height means the first row in memory is the top one; the bitmap keeps the positive
  // height and the direction separately.
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  HBITMAP hb = NewBitmap(h.biWidth, height, h.biBitCount, true, h.biHeight < 0);
  if (!hb) return nullptr;
  Bitmap* bm = Lookup<Bitmap>(hb, OBJ_BITMAP);
  if (h.biBitCount == 1) {
    bm->palette[0] = pbmi->bmiColors[0];
    // A table declared with one colour has no second entry to read, so the first serves for both.
    bm->palette[1] = h.biClrUsed == 1 ? pbmi->bmiColors[0] : (&pbmi->bmiColors[0])[1];
  } else if (h.biBitCount <= 8) {
    // A count of zero or above 2^bits means the full table: an 8-bit DIB with biClrUsed 16 copies
    // 16 entries, with 0 it copies 256.
    size_t n = h.biClrUsed && h.biClrUsed <= (1u << h.biBitCount) ? h.biClrUsed : (1u << h.biBitCount);
    bm->colors.assign(&pbmi->bmiColors[0], &pbmi->bmiColors[0] + n);
  } else if (h.biBitCount == 16 && fields) {
    const DWORD* masks = reinterpret_cast<const DWORD*>(pbmi->bmiColors);
    // The green mask tells 5-6-5 from 5-5-5, the same test as in DibPixel.
    bm->rgb565 = masks[1] == 0x07E0;
  }
  // The program gets the bitmap's own storage, not a copy: what it writes there changes the
  // bitmap, and the memory remains the bitmap's to free.
  if (ppvBits) *ppvBits = bm->storage.data();
  return hb;
}

int SetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi, UINT) {
  Bitmap* bm = Lookup<Bitmap>(hbm, OBJ_BITMAP);
  if (!bm || !lpBits || !DibSupported(lpbmi)) return 0;
  const BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  bool topDown = h.biHeight < 0;
  int srcH = topDown ? -h.biHeight : h.biHeight;
  size_t stride = DibStride(h);
  PixelTarget t = ViewOf(*bm);
  int done = 0;
  for (UINT i = 0; i < cLines; ++i) {
    // scan lines count from the bottom of a bottom-up DIB
    int srcRow = int(start + i);
    if (srcRow >= srcH) break;
    int y = topDown ? srcRow : srcH - 1 - srcRow;
    // Rows that fall outside the bitmap are skipped and not counted in the result.
    if (y < 0 || y >= bm->height) continue;
    // lpBits begins with scan line start, so the buffer is indexed by i and not by srcRow.
    const uint8_t* row = static_cast<const uint8_t*>(lpBits) + size_t(i) * stride;
    for (int x = 0; x < std::min<int>(h.biWidth, bm->width); ++x) {
      uint32_t c;
      DibPixel(lpbmi, row, x, c);
      // Alpha survives only from 32 bits to 32 bits; in other cases the pixel is made opaque.
      if (h.biBitCount != 32 || bm->bpp != 32) c |= 0xFF000000u;
      uint32_t v = bm->bpp == 1 ? t.ToNative(RGB(BYTE(c >> 16), BYTE(c >> 8), BYTE(c))) : c;
      t.Set(x, y, v);
    }
    ++done;
  }
  return done;
}

int GetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi, UINT) {
  Bitmap* bm = Lookup<Bitmap>(hbm, OBJ_BITMAP);
  if (!bm || !lpbmi) return 0;
  BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  // A bit count of zero asks for a description of the bitmap. Width and depth must be filled in
  // before biSizeImage, because DibStride reads them from the same header.
  if (h.biBitCount == 0) {
    h.biWidth = bm->width;
    h.biHeight = bm->topDown && bm->dib ? -bm->height : bm->height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bm->bpp);
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(DibStride(h) * size_t(bm->height));
    h.biClrUsed = 0;
    return bm->height;
  }
  if (h.biBitCount != 1 && h.biBitCount != 24 && h.biBitCount != 32) return 0;
  if (h.biWidth <= 0 || h.biHeight == 0) return 0;
  if (bm->bpp == 1 || h.biBitCount == 1) {
    RGBQUAD* pal = lpbmi->bmiColors;
    if (h.biBitCount == 1) {
      // The caller's colour table is filled for 1-bit output: with the bitmap's own two colours if
      // it is monochrome, otherwise with black and white.
      pal[0] = bm->bpp == 1 ? bm->palette[0] : RGBQUAD{0, 0, 0, 0};
      (&pal[0])[1] = bm->bpp == 1 ? bm->palette[1] : RGBQUAD{255, 255, 255, 0};
    }
  }
  h.biSizeImage = DWORD(DibStride(h) * size_t(std::abs(h.biHeight)));
  // Without a buffer the call ends here, with the image size and any colour table already filled
  // in.
  if (!lpvBits) return bm->height;
  bool topDown = h.biHeight < 0;
  int outH = topDown ? -h.biHeight : h.biHeight;
  size_t stride = DibStride(h);
  PixelTarget t = ViewOf(*bm);
  // A view over the caller's buffer, used for writing pixels. Its row 0 is the first scan line
  // asked for, so Set takes i while Get takes the picture row y.
  PixelTarget out;
  out.width = h.biWidth;
  out.height = int(cLines);
  out.bpp = h.biBitCount;
  out.bits = static_cast<uint8_t*>(lpvBits);
  out.stride = ptrdiff_t(stride);
  int done = 0;
  for (UINT i = 0; i < cLines; ++i) {
    int srcRow = int(start + i);
    if (srcRow >= outH) break;
    int y = topDown ? srcRow : outH - 1 - srcRow;
    uint8_t* row = static_cast<uint8_t*>(lpvBits) + size_t(i) * stride;
    // Clearing the row first leaves zeros in the padding and to the right of a narrower bitmap.
    // Rows beyond the bitmap stay zero but still count in the result, unlike in SetDIBits.
    std::memset(row, 0, stride);
    if (y >= 0 && y < bm->height) {
      for (int x = 0; x < std::min<int>(h.biWidth, bm->width); ++x) {
        uint32_t v = t.Get(x, y);
        uint32_t c = bm->bpp == 1 ? 0xFF000000u | t.pal[v & 1] : v;
        if (h.biBitCount == 1) {
          if (bm->bpp == 1)
            out.Set(x, int(i), v);
          else {
            // nearest of black and white
            int sum = int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
            // The limit is about half of 3 * 255 = 765: grey 128 sums to 384 and becomes white,
            // grey 127 sums to 381 and becomes black.
            out.Set(x, int(i), sum >= 384 ? 0xFFFFFF : 0);
          }
        } else {
          out.Set(x, int(i), c);
        }
      }
    }
    ++done;
  }
  return done;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                       const BITMAPINFO* pbmi, UINT iUsage) {
  if (!pbmih) return nullptr;
  int h = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
  // pbmih gives the size, while the pixels are read later in the format of pbmi. Without a DC, or
  // when the compatible bitmap cannot be made, the result has 32 bits.
  HBITMAP bm = hdc ? CreateCompatibleBitmap(hdc, pbmih->biWidth, h) : NewBitmap(pbmih->biWidth, h, 32, false, true);
  if (!bm) bm = NewBitmap(pbmih->biWidth, h, 32, false, true);
  if (bm && (flInit & CBM_INIT) && pjBits && pbmi) SetDIBits(hdc, bm, 0, UINT(h), pjBits, pbmi, iUsage);
  return bm;
}

LONG GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
  Bitmap* bm = Lookup<Bitmap>(hbit, OBJ_BITMAP);
  if (!bm || cb < 0) return 0;
  // The caller receives word-aligned rows, which can be shorter than the stored stride, so the
  // rows are copied one at a time.
  size_t rowBytes = size_t(((bm->width * bm->bpp + 15) / 16) * 2);
  size_t total = rowBytes * size_t(bm->height);
  if (!lpvBits) return LONG(total);
  size_t n = std::min(total, size_t(cb));
  uint8_t* out = static_cast<uint8_t*>(lpvBits);
  // The byte limit may cut a row: with 10-byte rows and n = 25, two full rows and 5 bytes of the
  // third are copied.
  for (int y = 0; y < bm->height && size_t(y) * rowBytes < n; ++y)
    std::memcpy(out + size_t(y) * rowBytes, bm->Row(y), std::min(rowBytes, n - size_t(y) * rowBytes));
  return LONG(n);
}

BOOL GetBitmapDimensionEx(HBITMAP hbit, SIZE* lpsize) {
  // These dimensions are the optional ones a program can assign, not the size in pixels, so a
  // valid bitmap answers 0 x 0.
  if (!Lookup<Bitmap>(hbit, OBJ_BITMAP) || !lpsize) return FALSE;
  *lpsize = SIZE{0, 0};
  return TRUE;
}

bool SaveBitmapPNG(HBITMAP bitmap, const std::string& path) {
  Bitmap* bm = Lookup<Bitmap>(bitmap, OBJ_BITMAP);
  if (!bm) return false;
  return SaveSurfacePNG(BitmapToSurface(*bm), path);
}

bool SaveDCPNG(HDC hdc, const std::string& path) {
  DC* dc = LookupDC(hdc);
  if (!dc) return false;
  // A DC that draws on a surface is saved from it directly; otherwise the selected bitmap is first
  // converted to one.
  if (dc->surface) return SaveSurfacePNG(*dc->surface, path);
  Bitmap* bm = dc->SelectedBitmap();
  if (!bm) return false;
  return SaveSurfacePNG(BitmapToSurface(*bm), path);
}

}  // namespace win
