// Caption hot keys and the comparison of texts that orders embedded numbers by value.
#pragma once
#include <string>

namespace ctl {

// Removes the "&" markers ("&&" leaves one "&"); the result is the 1-based position of the hot-key
// character in the stripped text, 0 without one (a trailing "&" gives one past the end).
int StripHotkeyPos(std::string& Text);
int StripHotkeyPosW(std::u16string& Text);
std::string StripHotkey(const std::string& Caption);
std::u16string StripHotkeyW(const std::u16string& Caption);

// -1, 0 or 1; numbers inside the texts compare by value, letters without case.
int AlphaNumericCompare(const std::string& A, const std::string& B);
// A decimal number ("." separator, exponent allowed) starting with a digit, ".", "+" or "-";
// an empty text is 0.
bool TryStrToNumber(const std::string& Text, double& Number);
int CompareFloat(double A, double B);
void RemoveBlanks(std::string& Text);
bool HasNumericChar(const std::string& Text);
// Takes the next run of digits-and-dots or of other characters off Text (with a leading sign when
// FirstChunk is set).
void NextAlphaNumericChunk(std::string& Text, std::string& Chunk, bool FirstChunk);

}  // namespace ctl
