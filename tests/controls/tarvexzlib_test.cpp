// Compression streams: round trips, the zlib format, positions in the underlying stream, misuse and bad data.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tarvexzlib.h"

using namespace ctl;

namespace {

// Runs data through the compression and decompression streams over in-memory string streams, and
// uses zlib's own uncompress as an independent check. Sample makes repeatable data: byte i depends
// only on i, so a shorter sample is the beginning of a longer one. Compress packs data in an inner
// scope, because the output is complete only once the compression stream is destroyed, and the
// decompression tests feed on those bytes. MessageOf turns an exception into its text, so that
// misuse and bad data can be compared by message.
std::string Sample(size_t n) {
  std::string s;
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // half text-like, half noise, so that several buffers of output are needed
    s += (i / 1000) % 2 ? char(x >> 24) : char('a' + (i % 26));
  }
  return s;
}

std::string Compress(const std::string& data, TCompressionLevel level = clMax) {
  vcl::TStringStream out;
  {
    TCompressionStream z(level, &out);
    // Empty data skips the write altogether, so the result then comes from construction and
    // destruction alone.
    if (!data.empty()) z.WriteBuffer(data.data(), int32_t(data.size()));
  }
  return out.DataString();
}

// E can't be deduced and has to be named by the caller. An exception of another type gives a text
// too, so a wrong type shows up as a failed comparison and doesn't end the test.
template <class E>
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message;
  } catch (...) {
    return "other exception";
  }
  return "no exception";
}

TEST(CompressionStream, RoundTripThroughSeveralBuffers) {
  std::string data = Sample(400000);
  vcl::TStringStream out;
  int progress = 0;
  {
    TCompressionStream z(clMax, &out);
    // Only a count above zero is expected later, since the number of calls depends on buffer
    // sizes. The counter lives outside the scope because destroying z may still report progress.
    z.OnProgress = [&](vcl::TObject* sender) {
      EXPECT_EQ(sender, &z);
      ++progress;
    };
    // in uneven pieces
    for (size_t at = 0; at < data.size(); at += 7777)
      z.WriteBuffer(data.data() + at, int32_t(std::min<size_t>(7777, data.size() - at)));
    // The position counts the uncompressed bytes taken in, not the packed bytes put out: 51 writes
    // of 7777 and a last one of 3373 make 400000.
    EXPECT_EQ(z.Position(), int64_t(data.size()));
  }
  const std::string& packed = out.DataString();
  EXPECT_GT(progress, 0);
  ASSERT_GE(packed.size(), 2u);
  EXPECT_EQ(uint8_t(packed[0]), 0x78);
  EXPECT_EQ(uint8_t(packed[1]), 0xDA);  // level 9
  // zlib itself reads it back
  std::vector<unsigned char> check(data.size());
  // Capacity on the way in, number of bytes unpacked on the way out.
  uLongf n = uLongf(check.size());
  ASSERT_EQ(uncompress(check.data(), &n, reinterpret_cast<const Bytef*>(packed.data()), uLong(packed.size())), Z_OK);
  EXPECT_EQ(std::string(check.begin(), check.end()), data);
  // and so does the decompression stream
  vcl::TStringStream in(packed);
  TDecompressionStream d(&in);
  std::string back(data.size(), '\0');
  d.ReadBuffer(back.data(), int32_t(back.size()));
  EXPECT_EQ(back, data);
}

TEST(CompressionStream, LevelsAndEmptyStreams) {
  // The header has just two bits for the level, and zlib writes the same value for no compression
  // and for the fastest, so this byte can't tell the two apart.
  EXPECT_EQ(uint8_t(Compress("x", clNone)[1]), 0x01);
  EXPECT_EQ(uint8_t(Compress("x", clFastest)[1]), 0x01);
  EXPECT_EQ(uint8_t(Compress("x", clDefault)[1]), 0x9C);
  // nothing written: still a complete zlib stream with header and checksum
  std::string empty = Compress("");
  // Two bytes of header, two for an empty final block and four of checksum.
  ASSERT_EQ(empty.size(), 8u);
  unsigned char buf[1];
  uLongf n = 1;
  EXPECT_EQ(uncompress(buf, &n, reinterpret_cast<const Bytef*>(empty.data()), uLong(empty.size())), Z_OK);
  EXPECT_EQ(n, 0u);
}

TEST(CompressionStream, WrongWayUseRaises) {
  vcl::TStringStream out;
  TCompressionStream z(clMax, &out);
  z.WriteBuffer("0123456789", 10);
  // Moving by nothing from the current position is how the position is asked for, so it has to
  // work where real moves raise.
  EXPECT_EQ(z.Seek(0, vcl::soCurrent), 10);
  EXPECT_EQ(MessageOf<vcl::ECompressionError>([&] { z.Seek(0, vcl::soBeginning); }), "Invalid stream operation");
  EXPECT_EQ(MessageOf<vcl::ECompressionError>([&] { z.Seek(5, vcl::soCurrent); }), "Invalid stream operation");
  char c;
  EXPECT_EQ(MessageOf<vcl::ECompressionError>([&] { z.Read(&c, 1); }), "Invalid stream operation");
  vcl::TStringStream in(Compress("abc"));
  TDecompressionStream d(&in);
  EXPECT_EQ(MessageOf<vcl::EDecompressionError>([&] { d.Write("x", 1); }), "Invalid stream operation");
}

// A destination that takes only so many bytes.
class SmallStream : public vcl::TStringStream {
 public:
  explicit SmallStream(size_t limit) : limit_(limit) {}
  // Refuses a write as a whole and never takes part of it, so the size can't pass the limit.
  int32_t Write(const void* buffer, int32_t count) override {
    if (Size() + count > int64_t(limit_)) return 0;
    return TStringStream::Write(buffer, count);
  }

 private:
  size_t limit_;
};

TEST(CompressionStream, FinishReportsAFailingDestination) {
  // Four bytes can't hold any zlib stream, as even an empty one takes eight, so finishing must
  // fail however the output is split into writes.
  SmallStream out(4);
  auto* z = new TCompressionStream(clMax, &out);
  z->WriteBuffer("some text to compress", 21);
  EXPECT_THROW(z->Finish(), vcl::EWriteError);
  delete z;  // no second attempt, no crash
  EXPECT_LE(out.Size(), 4);
}

TEST(DecompressionStream, LeavesTheSourceRightAfterTheCompressedData) {
  std::string packed = Compress(Sample(100000));
  vcl::TStringStream src("HEAD" + packed + "TAIL");
  // Starting behind HEAD shows that decompression begins at the source's current position and not
  // at its start.
  src.SetPosition(4);
  {
    TDecompressionStream d(&src);
    std::string back(100000, '\0');
    d.ReadBuffer(back.data(), 100000);
    EXPECT_EQ(back, Sample(100000));
    // the stream read ahead; destruction gives the unread bytes back
  }
  // The end includes the checksum behind the data, although the reader asked for no more than the
  // data itself.
  EXPECT_EQ(src.Position(), int64_t(4 + packed.size()));
  EXPECT_EQ(src.ReadString(4), "TAIL");
}

TEST(DecompressionStream, SeekingForwardAndRewinding) {
  std::string data = Sample(20000);
  vcl::TStringStream src(Compress(data));
  TDecompressionStream d(&src);
  char buf[4];
  EXPECT_EQ(d.Seek(10000, vcl::soCurrent), 10000);  // read and discarded
  d.ReadBuffer(buf, 4);
  EXPECT_EQ(std::string(buf, 4), data.substr(10000, 4));
  EXPECT_EQ(d.Seek(15000, vcl::soBeginning), 15000);
  d.ReadBuffer(buf, 4);
  EXPECT_EQ(std::string(buf, 4), data.substr(15000, 4));
  EXPECT_EQ(d.Position(), 15004);
  // The position is 15004 here, so 100 lies behind it; going back is possible only to the very
  // start. The refused seeks must leave the stream usable for the rewind below.
  EXPECT_EQ(MessageOf<vcl::EDecompressionError>([&] { d.Seek(100, vcl::soBeginning); }), "Invalid stream operation");
  EXPECT_EQ(MessageOf<vcl::EDecompressionError>([&] { d.Seek(-1, vcl::soCurrent); }), "Invalid stream operation");
  EXPECT_EQ(MessageOf<vcl::EDecompressionError>([&] { d.Seek(0, vcl::soEnd); }), "Invalid stream operation");
  EXPECT_EQ(d.Seek(0, vcl::soBeginning), 0);
  d.ReadBuffer(buf, 4);
  EXPECT_EQ(std::string(buf, 4), data.substr(0, 4));
}

TEST(DecompressionStream, BadDataRaisesAndNeverHangs) {
  std::string packed = Compress(Sample(5000));
  // The field want is the size of a single Read. Where the source holds some valid data it is more
  // than can be delivered: 5000 from half a stream, or 5001 where only 5000 were packed.
  struct Case {
    const char* name;
    std::string source;
    int32_t want;
  } cases[] = {
      {"corrupt", std::string(packed.begin(), packed.begin() + 2) + std::string(200, '\xFF'), 100},
      {"not zlib", std::string("plain text, no header at all"), 10},
      {"truncated", packed.substr(0, packed.size() / 2), 5000},
      {"past the end", packed + "trailing bytes", 5001},
      {"empty source", std::string(), 1},
      {"needs a dictionary", std::string("\x78\x20\x66\x06\xd3\x0a\x0c\x20\xc0\xc3\x80\x09\xfe\x42\x4d\x23", 16), 4},
  };
  for (const Case& c : cases) {
    vcl::TStringStream src(c.source);
    TDecompressionStream d(&src);
    std::vector<char> buf(size_t(c.want));
    // Read is called directly, so the stream itself has to raise and may not return a short count.
    EXPECT_EQ(MessageOf<vcl::ECompressionError>([&] { d.Read(buf.data(), c.want); }), "error") << c.name;
  }
}

}  // namespace
