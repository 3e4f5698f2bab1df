/*
 * Checks the memory, string, file and resource streams, chiefly at their edges: short reads, seeks
 * past the end, truncation and failed opens. The tests rely on the split between Read, which
 * returns how many bytes it got, and ReadBuffer, which raises unless it gets the full count. The
 * file test is one sequence in which each block uses the file left by the block before, so its
 * steps can't be reordered.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include <win/kernel32.h>

#include "vcl/classes.h"

using namespace vcl;
namespace fs = std::filesystem;

namespace {

// Prefixes the process id, so parallel runs do not share files; the file itself is not created.
fs::path TempFile(const char* name) {
  return fs::temp_directory_path() / (std::string("vcl_streams_") + std::to_string(::getpid()) + "_" + name);
}

}  // namespace

TEST(MemoryStream, ReadWriteSeekAndShortReads) {
  TMemoryStream m;
  m.WriteBuffer("hello", 5);
  EXPECT_EQ(m.Size(), 5);
  EXPECT_EQ(m.Position(), 5);
  m.SetPosition(8);
  m.WriteBuffer("!", 1);  // past the end: the gap reads as zeros
  EXPECT_EQ(m.Size(), 9);
  EXPECT_EQ(std::memcmp(m.Memory(), "hello\0\0\0!", 9), 0);

  m.SetPosition(1);
  char buf[4];
  m.ReadBuffer(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "ello");
  // Two before the end of 9 bytes is position 7, so a request for 4 returns 2.
  m.Seek(-2, soEnd);
  EXPECT_EQ(m.Read(buf, 4), 2);
  try {
    m.SetPosition(7);
    // Again 2 bytes are left out of 4 wanted, but ReadBuffer turns the shortfall into an
    // exception.
    m.ReadBuffer(buf, 4);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message, "Stream read error");
  }
  m.SetSize(2);
  // Shrinking pulls a position that lies beyond the new end back to it.
  EXPECT_EQ(m.Position(), 2);
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
}

TEST(StringStream, GrowsItsText) {
  TStringStream s("abc");
  s.Seek(0, soEnd);
  s.WriteString("def");
  EXPECT_EQ(s.DataString(), "abcdef");
  s.SetPosition(2);
  EXPECT_EQ(s.ReadString(3), "cde");
  // The position is 5 of 6 by now, so asking for 10 yields the one remaining character, and after
  // that an empty string.
  EXPECT_EQ(s.ReadString(10), "f");
  EXPECT_EQ(s.ReadString(10), "");
}

TEST(FileStream, CreateOpenCopyAndErrors) {
  fs::path p = TempFile("data.bin");
  {
    TFileStream f(p.string(), fmCreate);
    f.WriteBuffer("0123456789", 10);
    EXPECT_EQ(f.Size(), 10);
  }
  {
    TFileStream f(p.string(), fmOpenRead | fmShareDenyWrite);
    f.SetPosition(4);
    char buf[3];
    f.ReadBuffer(buf, 3);
    EXPECT_EQ(std::string(buf, 3), "456");
    EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);

    TMemoryStream m;
    // A count of 0 copies the whole source from its start, although the position stood at 7 after
    // the read above.
    EXPECT_EQ(m.CopyFrom(&f, 0), 10);
    EXPECT_EQ(std::memcmp(m.Memory(), "0123456789", 10), 0);
    f.SetPosition(8);
    // From position 8 there are 2 bytes left, fewer than the 5 requested.
    EXPECT_THROW(m.CopyFrom(&f, 5), EReadError);
  }
  {
    TFileStream f(p.string(), fmOpenReadWrite);
    f.SetSize(4);
  }
  EXPECT_EQ(fs::file_size(p), 4u);
  // Removed here so that the open below fails.
  fs::remove(p);

  try {
    TFileStream f(p.string(), fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    // Compares the start of the message; the full text is printed if the check fails.
    EXPECT_EQ(e.Message.rfind("Cannot open file \"" + p.string() + "\"", 0), 0u) << e.Message;
  }
  fs::path missing = TempFile("no_such_dir") / "x.bin";
  try {
    TFileStream f(missing.string(), fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message.rfind("Cannot create file \"" + missing.string() + "\"", 0), 0u) << e.Message;
    EXPECT_TRUE(e.Is<EStreamError>());
  }
}

TEST(ResourceStream, ReadsRegisteredResourcesAndReportsMissingOnes) {
  const char data[] = "resource bytes";
  // sizeof includes the terminating zero, so the resource is 15 bytes long and not 14.
  win::RegisterResource(nullptr, win::RT_RCDATA, "VCLTESTDATA", data, sizeof data);
  TResourceStream r(nullptr, "VCLTESTDATA", win::RT_RCDATA);
  EXPECT_EQ(r.Size(), static_cast<int64_t>(sizeof data));
  std::string s(sizeof data, '\0');
  r.ReadBuffer(s.data(), sizeof data);
  EXPECT_EQ(std::memcmp(s.data(), data, sizeof data), 0);
  // A resource stream is read-only.
  EXPECT_THROW(r.WriteBuffer("x", 1), EStreamError);

  try {
    TResourceStream missing(nullptr, "NOSUCHRES", win::RT_RCDATA);
    FAIL();
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message, "Resource NOSUCHRES not found");
  }
}
