// DXF group reader over a file image in memory: ASCII or binary, no allocation per group.
#pragma once
#include <charconv>
#include <cstdint>
#include <string_view>

namespace eng {

enum class ValueType { String, Double, Int16, Int32, Int64, Bool, Binary };

ValueType groupValueType(int code);

// Code of the group returned past the end of the data.
constexpr int kEndCode = -100;

struct Group {
  int code = 0;
  std::string_view text;  // string value (ASCII: every value as written)
  double num = 0;         // binary numeric value
  int64_t inum = 0;
  bool binary = false;
  bool numeric = false;   // binary value was a number

  double toDouble(bool* ok = nullptr) const;
  int64_t toInt(bool* ok = nullptr) const;
  // Handle value written as hexadecimal text; 0 when empty or bad.
  uint64_t toHandle() const;
  bool is(int c, std::string_view s) const { return code == c && trimmed() == s; }
  std::string_view trimmed() const;
};

class GroupReader {
 public:
  GroupReader(const char* data, size_t size);
  // Next group; false at the end or on a malformed group (see failed()).
  bool next(Group& g);
  // Puts the last group back so the next call returns it again; nothing once the data has ended.
  void unget() {
    if (lastOk_) pos_ = prevPos_, lastOk_ = false;
  }
  bool failed() const { return failed_; }
  // The data is a read-only file mapping: pages well behind the reader are given back as it goes,
  // so a large file does not stay in memory whole.
  void dropBehind() { dropBehind_ = true; }
  bool isBinary() const { return binary_; }
  size_t offset() const { return pos_; }

 private:
  bool nextAscii(Group& g);
  bool nextBinary(Group& g);
  bool line(std::string_view& out);

  const char* data_;
  size_t size_;
  size_t pos_ = 0;
  bool binary_ = false;
  bool shortCodes_ = false;
  bool failed_ = false;
  bool lastOk_ = false;
  bool dropBehind_ = false;
  size_t dropped_ = 0;  // the data before this offset was given back
  void drop();
  size_t prevPos_ = 0;
};

// Number parsing shared by the reader.
bool parseDouble(std::string_view s, double& out);
bool parseInt(std::string_view s, int64_t& out);

}  // namespace eng
