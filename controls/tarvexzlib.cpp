/*
 * Deflates data written to one stream and inflates data read from another, through a single 64 KB
 * buffer that sits between zlib and the underlying stream. Both directions share FZRec, which
 * holds zlib's state and its place in the buffer, and FStrmPos, the position where the underlying
 * stream was last left. Write and Read return it to that position before they use it. Compressed
 * output waits in the buffer until it is full, so the tail reaches the destination only in Finish,
 * which the destructor runs if the caller did not.
 */
#include "tarvexzlib.h"

#include <cstdlib>
#include <cstring>

#include "tarvexzlibconst.h"

namespace ctl {

namespace {

// Memory comes zero-filled. A null result makes zlib's init call return Z_MEM_ERROR, which CCheck
// or DCheck turns into an exception.
voidpf ZAlloc(voidpf, uInt items, uInt size) { return std::calloc(items, size); }
void ZFree(voidpf, voidpf address) { std::free(address); }

// zlib's errors are negative. Z_OK (0) and Z_STREAM_END (1) pass through, so callers can still
// compare the result.
int CCheck(int code) {
  if (code < 0) throw vcl::ECompressionError(sError);
  return code;
}

int DCheck(int code) {
  if (code < 0) throw vcl::EDecompressionError(sError);
  return code;
}

// Indexed by TCompressionLevel, so the order has to follow the enum.
constexpr int kLevels[] = {Z_NO_COMPRESSION, Z_BEST_SPEED, Z_DEFAULT_COMPRESSION, Z_BEST_COMPRESSION};

}  // namespace

TCustomZlibStream::TCustomZlibStream(vcl::TStream* Strm) : FStrm(Strm), FStrmPos(Strm->Position()) {
  // The allocator fields must be set before the derived constructors call deflateInit or
  // inflateInit, which allocate through them.
  FZRec.zalloc = ZAlloc;
  FZRec.zfree = ZFree;
  FZRec.opaque = nullptr;
}

void TCustomZlibStream::Progress(vcl::TObject* Sender) {
  if (OnProgress) OnProgress(Sender);
}

void TCustomZlibStream::Resync() {
  if (FStrm->Position() != FStrmPos) FStrm->SetPosition(FStrmPos);
}

// ---- compression -------------------------------------------------------------------------------

TCompressionStream::TCompressionStream(TCompressionLevel CompressionLevel, vcl::TStream* Dest)
    : TCustomZlibStream(Dest) {
  FZRec.next_out = FBuffer;
  FZRec.avail_out = kBufferSize;
  // A value outside the enum falls back to clDefault instead of reading past the table.
  int level = kLevels[CompressionLevel >= clNone && CompressionLevel <= clMax ? CompressionLevel : clDefault];
  CCheck(deflateInit(&FZRec, level));
}

void TCompressionStream::Finish() {
  if (FFinished) return;
  // Set before any work, so a Finish that raised is not tried again by the destructor and
  // deflateEnd runs once.
  FFinished = true;
  FZRec.next_in = nullptr;
  FZRec.avail_in = 0;
  try {
    Resync();
    // Z_OK with a full buffer means that more output is waiting, so the buffer is emptied and
    // deflate called again. Output that ends exactly at the buffer's end leaves avail_out at 0,
    // and the write after the loop stores it.
    while (CCheck(deflate(&FZRec, Z_FINISH)) != Z_STREAM_END && FZRec.avail_out == 0) {
      FStrm->WriteBuffer(FBuffer, kBufferSize);
      FZRec.next_out = FBuffer;
      FZRec.avail_out = kBufferSize;
    }
    if (FZRec.avail_out < uInt(kBufferSize)) FStrm->WriteBuffer(FBuffer, int32_t(kBufferSize - FZRec.avail_out));
  } catch (...) {
    deflateEnd(&FZRec);
    throw;
  }
  deflateEnd(&FZRec);
}

TCompressionStream::~TCompressionStream() {
  try {
    Finish();
  } catch (...) {
    // a destructor cannot report; callers that must know call Finish first
  }
}

int32_t TCompressionStream::Read(void*, int32_t) { throw vcl::ECompressionError(sInvalidStreamOp); }

int32_t TCompressionStream::Write(const void* Buffer, int32_t Count) {
  if (FFinished) throw vcl::ECompressionError(sInvalidStreamOp);
  if (Count <= 0) return 0;
  FZRec.next_in = static_cast<Bytef*>(const_cast<void*>(Buffer));
  FZRec.avail_in = uInt(Count);
  Resync();
  while (FZRec.avail_in > 0) {
    CCheck(deflate(&FZRec, Z_NO_FLUSH));
    if (FZRec.avail_out == 0) {
      FStrm->WriteBuffer(FBuffer, kBufferSize);
      FZRec.next_out = FBuffer;
      FZRec.avail_out = kBufferSize;
      // Recorded after every flush, because the next Resync would otherwise move back over the
      // bytes just written.
      FStrmPos = FStrm->Position();
      Progress(this);
    }
  }
  return Count;
}

int64_t TCompressionStream::Seek(int64_t Offset, vcl::TSeekOrigin Origin) {
  // The position counts uncompressed bytes taken in, not bytes written to the destination.
  if (Offset == 0 && Origin == vcl::soCurrent) return int64_t(FZRec.total_in);
  throw vcl::ECompressionError(sInvalidStreamOp);
}

double TCompressionStream::CompressionRate() const {
  // Avoids dividing by zero before the first Write. With 1000 bytes in and 250 out the result is
  // 75; output larger than the input gives a negative rate.
  if (FZRec.total_in == 0) return 0;
  return (1.0 - double(FZRec.total_out) / double(FZRec.total_in)) * 100.0;
}

// ---- decompression -----------------------------------------------------------------------------

TDecompressionStream::TDecompressionStream(vcl::TStream* Source) : TCustomZlibStream(Source) {
  FZRec.next_in = FBuffer;
  FZRec.avail_in = 0;
  DCheck(inflateInit(&FZRec));
}

TDecompressionStream::~TDecompressionStream() {
  try {
    // The step back is relative, so the source must first stand where the last buffer read ended.
    // With 100 bytes unused it moves back 100.
    Resync();
    if (FZRec.avail_in > 0) FStrm->Seek(-int64_t(FZRec.avail_in), vcl::soCurrent);
  } catch (...) {
    // the source could not be moved back; nothing to report from here
  }
  inflateEnd(&FZRec);
}

// Fills the whole of Count or raises; a short count is never returned. Input left in FBuffer
// serves the next call.
int32_t TDecompressionStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  FZRec.next_out = static_cast<Bytef*>(Buffer);
  FZRec.avail_out = uInt(Count);
  Resync();
  while (FZRec.avail_out > 0) {
    // nothing follows the end of the compressed data
    if (FEnded) throw vcl::ECompressionError(sError);
    if (FZRec.avail_in == 0) {
      int32_t got = FStrm->Read(FBuffer, kBufferSize);
      if (got <= 0) throw vcl::ECompressionError(sError);
      FZRec.next_in = FBuffer;
      FZRec.avail_in = uInt(got);
      FStrmPos = FStrm->Position();
      Progress(this);
    }
    // Z_NEED_DICT is a positive code that CCheck would let pass, hence its change into an error
    // below.
    int code = inflate(&FZRec, Z_NO_FLUSH);
    // a stream that asks for a preset dictionary cannot go on: none is ever given
    if (code == Z_NEED_DICT) code = Z_DATA_ERROR;
    if (CCheck(code) == Z_STREAM_END) FEnded = true;
  }
  return Count;
}

int32_t TDecompressionStream::Write(const void*, int32_t) { throw vcl::EDecompressionError(sInvalidStreamOp); }

int64_t TDecompressionStream::Seek(int64_t Offset, vcl::TSeekOrigin Origin) {
  // Rewinding takes the source to position 0, so the zlib data has to begin there. Buffered input
  // is dropped because it belongs to the old position.
  if (Offset == 0 && Origin == vcl::soBeginning) {
    DCheck(inflateReset(&FZRec));
    FZRec.next_in = FBuffer;
    FZRec.avail_in = 0;
    FEnded = false;
    FStrm->SetPosition(0);
    FStrmPos = 0;
    return 0;
  }
  int64_t skip;
  if (Origin == vcl::soCurrent && Offset >= 0)
    skip = Offset;
  else if (Origin == vcl::soBeginning && Offset >= int64_t(FZRec.total_out))
    skip = Offset - int64_t(FZRec.total_out);
  else
    throw vcl::EDecompressionError(sInvalidStreamOp);
  // With 1000 bytes already out, a seek to 6000 skips 5000: one block of 4096 and one of 904.
  uint8_t discard[4096];
  while (skip > 0) {
    int32_t n = int32_t(skip < int64_t(sizeof discard) ? skip : int64_t(sizeof discard));
    ReadBuffer(discard, n);
    skip -= n;
  }
  return int64_t(FZRec.total_out);
}

}  // namespace ctl
