// SysUtils of the class library: formatting, conversions, text and file-name routines.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>

#include "vcl/exceptions.h"
#include "vcl/object.h"

namespace vcl {

// ---- Locale settings (read from the Windows stand-in's user locale at start-up) ----

extern char DecimalSeparator;
extern char ThousandSeparator;
extern std::string CurrencyString;
extern uint8_t CurrencyFormat;     // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
extern uint8_t NegCurrFormat;      // 0 "($1)", 1 "-$1", ... as Windows LOCALE_INEGCURR
extern uint8_t CurrencyDecimals;
// Reads the separators and currency settings from the locale again.
void GetFormatSettings();

// ---- Constants ----

inline constexpr char PathDelim = '/';
inline constexpr char PathSep = ':';
inline constexpr const char* DriveDelim = "";
// Line break of text the class library writes (files are written the Windows way).
inline constexpr const char* sLineBreak = "\r\n";
inline constexpr int MaxInt = 0x7FFFFFFF;

// ---- Format ----

// One argument of Format, as Delphi's array of const.
struct TVarRec {
  enum Kind : uint8_t {
    vtInteger = 0,
    vtBoolean = 1,
    vtChar = 2,
    vtExtended = 3,
    vtPointer = 5,
    vtPChar = 6,
    vtObject = 7,
    vtWideString = 15,
    vtInt64 = 16,
    vtAnsiString = 11,
  };
  Kind VType;
  union {
    int32_t VInteger;
    int64_t VInt64;
    bool VBoolean;
    char VChar;
    double VExtended;
    const void* VPointer;
    const char* VPChar;
    const TObject* VObject;
    const std::string* VAnsiString;
    const std::u16string* VWideString;
  };
  bool VUnsigned = false;  // VInt64 holds an unsigned 64-bit value

  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
  TVarRec(T v) {
    if constexpr (std::is_signed_v<T> && sizeof(T) <= 4) {
      VType = vtInteger;
      VInteger = static_cast<int32_t>(v);
    } else {
      VType = vtInt64;
      VInt64 = static_cast<int64_t>(v);
      VUnsigned = std::is_unsigned_v<T> && sizeof(T) == 8;
    }
  }
  template <class E>
    requires std::is_enum_v<E>
  TVarRec(E v) : TVarRec(static_cast<std::underlying_type_t<E>>(v)) {}
  TVarRec(bool v) : VType(vtBoolean), VBoolean(v) {}
  TVarRec(char v) : VType(vtChar), VChar(v) {}
  TVarRec(double v) : VType(vtExtended), VExtended(v) {}
  TVarRec(float v) : VType(vtExtended), VExtended(v) {}
  TVarRec(const char* v) : VType(vtPChar), VPChar(v) {}
  TVarRec(const std::string& v) : VType(vtAnsiString), VAnsiString(&v) {}
  TVarRec(const std::u16string& v) : VType(vtWideString), VWideString(&v) {}
  TVarRec(const void* v) : VType(vtPointer), VPointer(v) {}
  TVarRec(const TObject* v) : VType(vtObject), VObject(v) {}
  TVarRec(std::nullptr_t) : VType(vtPointer), VPointer(nullptr) {}
};

// Delphi's Format: %[index:][-][width][.prec]type with types d u x e f g n m p s and %%;
// width, precision and index may be '*'. Raises EConvertError on a bad format or argument.
std::string Format(const std::string& fmt, std::initializer_list<TVarRec> args);
std::string Format(const std::string& fmt, const TVarRec* args, size_t count);
template <class... A>
std::string Format(const std::string& fmt, const A&... args) {
  const TVarRec recs[] = {TVarRec(args)..., TVarRec(0)};
  return Format(fmt, recs, sizeof...(A));
}

// ---- Numbers as text ----

std::string IntToStr(int64_t value);
// Upper-case hexadecimal of the value's bits (8 digits for 32-bit values, 16 for 64-bit ones at most).
std::string IntToHex(int32_t value, int digits);
std::string IntToHex(uint32_t value, int digits);
std::string IntToHex(int64_t value, int digits);
std::string IntToHex(uint64_t value, int digits);
std::string UIntToStr(uint64_t value);
int StrToInt(const std::string& s);
int StrToIntDef(const std::string& s, int def);
bool TryStrToInt(const std::string& s, int& value);
int64_t StrToInt64(const std::string& s);
int64_t StrToInt64Def(const std::string& s, int64_t def);
bool TryStrToInt64(const std::string& s, int64_t& value);
bool StrToBool(const std::string& s);
bool TryStrToBool(const std::string& s, bool& value);
std::string BoolToStr(bool b, bool useBoolStrs = false);

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// 15 significant digits, general format: "1.5", "1.5E20", "-1E-5".
std::string FloatToStr(double value);
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
// Picture formats with '0', '#', '.', ',', "E+00", quoted text and ';' sections.
std::string FormatFloat(const std::string& format, double value);
// Text with the locale's decimal separator; leading and trailing blanks allowed.
double StrToFloat(const std::string& s);
double StrToFloatDef(const std::string& s, double def);
bool TryStrToFloat(const std::string& s, double& value);
// The same with an explicit decimal separator.
bool TextToFloat(const std::string& s, double& value, char decimalSeparator);

// ---- Text ----

std::string Trim(const std::string& s);
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
std::string UpperCase(const std::string& s);
std::string LowerCase(const std::string& s);
// Windows-1252 letters included.
std::string AnsiUpperCase(const std::string& s);
std::string AnsiLowerCase(const std::string& s);
char AnsiUpperChar(char c);
char AnsiLowerChar(char c);
// Ordinal comparisons; the Text forms fold ASCII letters only.
int CompareStr(const std::string& a, const std::string& b);
int CompareText(const std::string& a, const std::string& b);
bool SameStr(const std::string& a, const std::string& b);
bool SameText(const std::string& a, const std::string& b);
// Locale comparisons in the user's collation: letters before accents before case,
// lower case before upper case for AnsiCompareStr.
int AnsiCompareStr(const std::string& a, const std::string& b);
int AnsiCompareText(const std::string& a, const std::string& b);
bool AnsiSameStr(const std::string& a, const std::string& b);
bool AnsiSameText(const std::string& a, const std::string& b);
std::string QuotedStr(const std::string& s);
std::string AnsiQuotedStr(const std::string& s, char quote);
// Reads a quoted text at pos (index into s), undoubling quotes; pos moves behind it.
std::string AnsiExtractQuotedStr(const std::string& s, size_t& pos, char quote);
std::string AnsiDequotedStr(const std::string& s, char quote);

enum TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = int;
std::string StringReplace(const std::string& s, const std::string& oldPattern, const std::string& newPattern,
                          TReplaceFlags flags);

// 1-based position of sub in s, 0 when absent (also for an empty sub).
int Pos(const std::string& sub, const std::string& s, int offset = 1);
int AnsiPos(const std::string& sub, const std::string& s);
// 1-based copy; an index below 1 counts as 1, the count is clipped.
std::string Copy(const std::string& s, int index, int count = MaxInt);
std::u16string Copy(const std::u16string& s, int index, int count = MaxInt);
void Delete(std::string& s, int index, int count);
void Insert(const std::string& sub, std::string& s, int index);
// 1-based index of the last character of s that is in delimiters, 0 when none.
int LastDelimiter(const std::string& delimiters, const std::string& s);
bool IsDelimiter(const std::string& delimiters, const std::string& s, int index);
std::string StringOfChar(char c, int count);
bool IsValidIdent(const std::string& ident);
std::string AdjustLineBreaks(const std::string& s);

// A "short string": cut to 255 characters.
std::string ShortString(const std::string& s);

// Windows-1252 <-> UTF-16; characters without a 1252 form become '?'.
std::string WideToAnsi(const std::u16string& s);
std::u16string AnsiToWide(const std::string& s);
// UTF-8 <-> Windows-1252 for file names and terminals.
std::string AnsiToUtf8(const std::string& s);
std::string Utf8ToAnsi(const std::string& s);

// ---- File names ----

std::string ChangeFileExt(const std::string& fileName, const std::string& ext);
std::string ExtractFileName(const std::string& fileName);
std::string ExtractFilePath(const std::string& fileName);
std::string ExtractFileDir(const std::string& fileName);
std::string ExtractFileExt(const std::string& fileName);
std::string ExtractFileDrive(const std::string& fileName);
std::string IncludeTrailingPathDelimiter(const std::string& s);
std::string ExcludeTrailingPathDelimiter(const std::string& s);
std::string IncludeTrailingBackslash(const std::string& s);
std::string ExcludeTrailingBackslash(const std::string& s);
std::string ExpandFileName(const std::string& fileName);

// The path of an existing file or folder: the exact path when it exists, otherwise the first
// match found by comparing each component without regard to ASCII letter case. A path without a
// match comes back with its existing leading folders resolved and the rest unchanged.
std::string ResolveFileCase(const std::string& path);

bool FileExists(const std::string& fileName);
bool DirectoryExists(const std::string& dir);
bool ForceDirectories(const std::string& dir);
bool CreateDir(const std::string& dir);
bool RemoveDir(const std::string& dir);
bool DeleteFile(const std::string& fileName);
bool RenameFile(const std::string& oldName, const std::string& newName);
std::string GetCurrentDir();
bool SetCurrentDir(const std::string& dir);
int64_t FileAge(const std::string& fileName);  // seconds since the epoch, -1 when absent

// File handles are descriptors; -1 is an invalid handle.
using THandle = int;
inline constexpr THandle INVALID_FILE_HANDLE = -1;
THandle FileOpen(const std::string& fileName, uint32_t mode);
THandle FileCreate(const std::string& fileName);
int32_t FileRead(THandle handle, void* buffer, int32_t count);
int32_t FileWrite(THandle handle, const void* buffer, int32_t count);
int64_t FileSeek(THandle handle, int64_t offset, int origin);
void FileClose(THandle handle);

// ---- Errors ----

// Text of a Windows error code.
std::string SysErrorMessage(uint32_t errorCode);
uint32_t GetLastOSError();
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(uint32_t lastError);
void OSCheck(bool retVal);
// Raises EAbort, the silent exception.
[[noreturn]] void Abort();
// Raises EAssertionFailed "message (file, line n)" when the condition is false.
void Assert(bool condition, const std::string& message = {},
            std::source_location where = std::source_location::current());

// Frees an object and clears the reference.
template <class T>
void FreeAndNil(T*& obj) {
  T* p = obj;
  obj = nullptr;
  if (p) p->Free();
}

}  // namespace vcl
