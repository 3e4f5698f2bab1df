// Streams that deflate what is written to them and inflate what is read from them (zlib format).
#pragma once
#include <zlib.h>

#include <cstdint>

#include "vcl/classes.h"
#include "vcl/exceptions.h"

namespace ctl {

// zlib levels 0, 1, default (-1) and 9.
enum TCompressionLevel { clNone, clFastest, clDefault, clMax };

class TCustomZlibStream : public vcl::TStream {
  VCL_CLASS(TCustomZlibStream, vcl::TStream)
 public:
  // Called after each exchange of a full buffer with the underlying stream.
  vcl::TNotifyEvent OnProgress;

 protected:
  explicit TCustomZlibStream(vcl::TStream* Strm);
  void Progress(vcl::TObject* Sender);
  // Puts the underlying stream back where this stream left it.
  void Resync();

  static constexpr int kBufferSize = 65536;
  vcl::TStream* FStrm;  // not owned
  int64_t FStrmPos;
  z_stream FZRec{};
  uint8_t FBuffer[kBufferSize];
};

// Write-only: deflates into the destination.
class TCompressionStream : public TCustomZlibStream {
  VCL_CLASS(TCompressionStream, TCustomZlibStream)
 public:
  TCompressionStream(TCompressionLevel CompressionLevel, vcl::TStream* Dest);
  // Finishes the zlib stream unless Finish did; errors there are not reported.
  ~TCompressionStream() override;
  // Flushes the rest of the compressed data and ends the zlib stream; raises on failure. Once.
  void Finish();
  int32_t Read(void* Buffer, int32_t Count) override;           // ECompressionError
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, vcl::TSeekOrigin Origin) override;  // only (0, soCurrent)
  // Compressed size against the input, in percent saved.
  double CompressionRate() const;

 private:
  bool FFinished = false;
};

// Read-only: inflates from the source.
class TDecompressionStream : public TCustomZlibStream {
  VCL_CLASS(TDecompressionStream, TCustomZlibStream)
 public:
  explicit TDecompressionStream(vcl::TStream* Source);
  // Gives back the input it read ahead, so the source is right after the compressed data.
  ~TDecompressionStream() override;
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;  // EDecompressionError
  // (0, soBeginning) rewinds; forward moves inflate and discard; anything else raises.
  int64_t Seek(int64_t Offset, vcl::TSeekOrigin Origin) override;

 private:
  bool FEnded = false;
};

}  // namespace ctl
