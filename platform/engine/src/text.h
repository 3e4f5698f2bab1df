// Text conversion between a drawing file's encoding and the records' Windows-1252.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

class TextDecoder {
 public:
  TextDecoder();
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  // $DWGCODEPAGE value (files before R2007).
  void setCodePage(std::string_view name);
  void setUtf8(bool on) { utf8_ = on; }

  // Decodes one value into Windows-1252, with \U+XXXX, \M+NXXXX and caret escapes resolved.
  void decode(std::string_view in, std::string& out);

 private:
  void appendUnicode(uint32_t cp, std::string& out);
  void decodeForeign(std::string_view in, std::string& out);
  void* iconv_ = nullptr;  // iconv_t, open for a code page other than 1252
  bool utf8_ = false;
};

// Windows-1252 byte for a Unicode code point, or '?' when there is none.
char unicodeTo1252(uint32_t cp);
// Unicode code point of a Windows-1252 byte.
uint32_t cp1252ToUnicode(uint8_t b);

// Encodes record text for a file written in Windows-1252: control characters in caret form.
void encodeText(std::string_view in, std::string& out);

}  // namespace eng
