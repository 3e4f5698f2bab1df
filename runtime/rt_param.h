// Parameter strings: "Name=Value|Name=Value" entries of commands and host processes.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace rt {

struct TParameter {
  std::string Name;
  std::string Value;
};

class TParameterList {
 public:
  void ParseParameters(const char* text);
  void AddParameter(const std::string& name, const std::string& value);
  void ClearParameters() { items_.clear(); }
  // First entry whose name matches under SameParameterName; nullptr when none.
  TParameter* FindParameter(const std::string& name);
  // The rebuilt text: entries joined by "|", an empty value written as one space.
  std::string BuildText() const;
  // Writes BuildText() into a buffer of `capacity` characters (terminator included).
  // Returns false, leaving the buffer unchanged, when the text does not fit.
  bool BuildParameters(char* buffer, size_t capacity) const;

  size_t Count() const { return items_.size(); }
  const TParameter& operator[](size_t i) const { return *items_[i]; }

 private:
  std::vector<std::unique_ptr<TParameter>> items_;
};

bool SameParameterName(const std::string& a, const std::string& b);
// 0 when the first `length` characters agree with ASCII letters compared without case.
int SameTextLen(const char* a, const char* b, size_t length);

// Value of `name` in `parameters` (nullptr or empty: false). Uses a one-string cache.
bool GetParameterValue(const char* parameters, const std::string& name, std::string& value);
// The same, with the value cut to 255 characters.
bool GetParameterValueShort(const char* parameters, const std::string& name, std::string& value);
// Sets `name` to `value` in the buffer (capacity in characters, terminator included).
// Returns false and leaves the buffer unchanged when the rebuilt text would not fit.
bool SetParameterValue(char* buffer, size_t capacity, const std::string& name, const std::string& value);
// Frees the parse cache (library unload).
void FreeParameterCache();

}  // namespace rt
