// TCustomIniFile, TIniFile over the private-profile calls, TMemIniFile.
#include "vcl/inifiles.h"

#include <cstdio>
#include <vector>

#include "win_link.h"


namespace vcl {

namespace {

[[noreturn]] void WriteError(const std::string& fileName) {
  throw EIniFileException(Format("Unable to write to %s", fileName));
}

// The zero-separated names the profile calls return for a missing key or section.
std::vector<std::string> ProfileNames(const char* section, const std::string& fileName) {
  std::vector<std::string> names;
  std::vector<char> buf(16384);
  win::DWORD n;
  while (true) {
    // A null key asks for the key names of the section, and a null section asks for the section
    // names.
    n = win::GetPrivateProfileStringA(section, nullptr, nullptr, buf.data(), static_cast<win::DWORD>(buf.size()),
                                      fileName.c_str());
    // A result of size - 2 means the list was cut short, so the buffer grows fourfold and the call
    // is repeated. Growth stops at 64 MB, and whatever fitted by then is used.
    if (n < buf.size() - 2 || buf.size() >= (1u << 26)) break;
    buf.resize(buf.size() * 4);
  }
  size_t p = 0;
  // Each name ends in a zero byte, and an empty name or the returned length ends the list. For "a"
  // and "bc" p goes 0, 2, 5.
  while (p < n && buf[p] != 0) {
    std::string s(buf.data() + p);
    p += s.size() + 1;
    names.push_back(std::move(s));
  }
  return names;
}

}  // namespace

// ---- TCustomIniFile ----

bool TCustomIniFile::SectionExists(const std::string& Section) {
  TStringList s;
  ReadSection(Section, &s);
  // A section without any keys counts as missing.
  return s.Count() > 0;
}

int TCustomIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) {
  std::string s = ReadString(Section, Ident, "");
  // Hexadecimal in C style is rewritten to the '$' form that StrToIntDef reads: "0x1F" becomes
  // "$1F" and gives 31. A missing key gives an empty string and so ends up as Default.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'X' || s[1] == 'x')) s = "$" + s.substr(2);
  return StrToIntDef(s, Default);
}

void TCustomIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  // Any number other than 0 is true. Text that is not a number, such as "yes", gives Default.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const std::string& Section, const std::string& Name, double Default) {
  std::string s = ReadString(Section, Name, "");
  double v;
  // A missing key, an empty value and text that does not parse all give Default.
  if (s.empty() || !TryStrToFloat(s, v)) return Default;
  return v;
}

void TCustomIniFile::WriteFloat(const std::string& Section, const std::string& Name, double Value) {
  WriteString(Section, Name, FloatToStr(Value));
}

bool TCustomIniFile::ValueExists(const std::string& Section, const std::string& Ident) {
  TStringList s;
  ReadSection(Section, &s);
  // The test is on key names, so a key with an empty value still exists.
  return s.IndexOf(Ident) > -1;
}

// ---- TIniFile ----

TIniFile::~TIniFile() {
  // Flushes as the class library does; a failure here cannot be reported.
  win::WritePrivateProfileStringA(nullptr, nullptr, nullptr, FFileName.c_str());
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) {
  char buf[2048];
  win::DWORD n = win::GetPrivateProfileStringA(Section.c_str(), Ident.c_str(), Default.c_str(), buf, sizeof buf,
                                               FFileName.c_str());
  // The buffer limits a value to 2047 bytes, and longer ones are cut. The clamp keeps n inside the
  // buffer.
  if (n >= sizeof buf) n = sizeof buf - 1;
  return std::string(buf, n);
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  if (!win::WritePrivateProfileStringA(Section.c_str(), Ident.c_str(), Value.c_str(), FFileName.c_str()))
    WriteError(FFileName);
}

void TIniFile::ReadSection(const std::string& Section, TStrings* Strings) {
  // The names are fetched before Strings is touched, so a failure while fetching leaves the
  // caller's list as it was.
  std::vector<std::string> names = ProfileNames(Section.c_str(), FFileName);
  Strings->BeginUpdate();
  try {
    Strings->Clear();
    for (const auto& n : names) Strings->Add(n);
  } catch (...) {
    // BeginUpdate must be matched on this path too, or the caller's list would stay in its update
    // state and raise no more change events.
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}

void TIniFile::ReadSections(TStrings* Strings) {
  std::vector<std::string> names = ProfileNames(nullptr, FFileName);
  Strings->BeginUpdate();
  try {
    Strings->Clear();
    for (const auto& n : names) Strings->Add(n);
  } catch (...) {
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}

void TIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings) {
  TStringList keys;
  ReadSection(Section, &keys);
  Strings->BeginUpdate();
  try {
    Strings->Clear();
    // Each value is read with a call of its own. The separator is that of the target list, so its
    // Names and Values work on the result even when it is not '='.
    for (int i = 0; i < keys.Count(); ++i)
      Strings->Add(keys[i] + Strings->NameValueSeparator() + ReadString(Section, keys[i], ""));
  } catch (...) {
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}

void TIniFile::EraseSection(const std::string& Section) {
  // A null key removes the whole section with its keys.
  if (!win::WritePrivateProfileStringA(Section.c_str(), nullptr, nullptr, FFileName.c_str()))
    WriteError(FFileName);
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  // A null value removes just this key.
  win::WritePrivateProfileStringA(Section.c_str(), Ident.c_str(), nullptr, FFileName.c_str());
}

void TIniFile::UpdateFile() {
  // With all three strings null the call writes no entry but flushes what is cached for the file.
  win::WritePrivateProfileStringA(nullptr, nullptr, nullptr, FFileName.c_str());
}

// ---- TMemIniFile ----

TMemIniFile::TMemIniFile(const std::string& fileName) : TCustomIniFile(fileName), FSections(new TStringList(true)) {
  // The file is read once, here. Later reads and writes work on FSections, where each section name
  // carries a TStringList of "name=value" lines as its object, and changes reach the disk only
  // through UpdateFile.
  LoadValues();
}

// UpdateFile is not called here, so changes that were not written are lost with the object.
TMemIniFile::~TMemIniFile() = default;

TStringList* TMemIniFile::AddSection(const std::string& Section) {
  auto* s = new TStringList;
  // The new list takes the current case rule, so key lookups in it agree with those in older
  // sections. The pointer returned stays the property of FSections.
  s->SetCaseSensitive(FCaseSensitive);
  FSections->AddObject(Section, s);
  return s;
}

void TMemIniFile::Clear() { FSections->Clear(); }

void TMemIniFile::LoadValues() {
  // A missing file is not an error and gives an empty set of sections.
  if (FFileName.empty() || !FileExists(FFileName)) {
    Clear();
    return;
  }
  TStringList list;
  list.LoadFromFile(FFileName);
  SetStrings(&list);
}

void TMemIniFile::SetStrings(TStrings* List) {
  // The new text replaces the old content; nothing is merged.
  Clear();
  TStringList* strings = nullptr;
  for (int i = 0; i < List->Count(); ++i) {
    std::string s = Trim(List->Strings(i));
    // Blank lines and ';' comments are not kept, so a later UpdateFile writes the file without
    // them.
    if (s.empty() || s[0] == ';') continue;
    if (s[0] == '[' && s.back() == ']') {
      // Blanks inside the brackets are trimmed as well, so "[ Main ]" is stored as "Main".
      strings = AddSection(Trim(s.substr(1, s.size() - 2)));
    } else if (strings) {
      // Lines ahead of the first section header are dropped. The split is at the first '=', so "a
      // = b=c" is stored as "a=b=c" with the value "b=c". A line without '=' is kept for writing
      // back but has no name to look up.
      size_t eq = s.find('=');
      if (eq != std::string::npos)
        strings->Add(Trim(s.substr(0, eq)) + "=" + Trim(s.substr(eq + 1)));
      else
        strings->Add(s);
    }
  }
}

void TMemIniFile::GetStrings(TStrings* List) {
  List->BeginUpdate();
  List->Clear();
  for (int i = 0; i < FSections->Count(); ++i) {
    List->Add("[" + FSections->Strings(i) + "]");
    auto* s = static_cast<TStringList*>(FSections->Objects(i));
    for (int k = 0; k < s->Count(); ++k) List->Add(s->Strings(k));
    // The blank line only separates sections in the output, and SetStrings skips it when the text
    // is read again.
    List->Add("");
  }
  List->EndUpdate();
}

void TMemIniFile::Rename(const std::string& FileName, bool Reload) {
  FFileName = FileName;
  // Without Reload the sections in memory stay, and the next UpdateFile writes them under the new
  // name.
  if (Reload) LoadValues();
}

void TMemIniFile::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  // Section names and key names are compared by different lists, so both levels have to switch
  // together.
  FSections->SetCaseSensitive(Value);
  for (int i = 0; i < FSections->Count(); ++i)
    static_cast<TStringList*>(FSections->Objects(i))->SetCaseSensitive(Value);
}

std::string TMemIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) {
  int i = FSections->IndexOf(Section);
  if (i < 0) return Default;
  auto* s = static_cast<TStringList*>(FSections->Objects(i));
  int k = s->IndexOfName(Ident);
  if (k < 0) return Default;
  // A key that is present with an empty value returns an empty string, not Default.
  return s->ValueFromIndex(k);
}

void TMemIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  int i = FSections->IndexOf(Section);
  // Writing to an unknown section creates it.
  TStringList* s = i >= 0 ? static_cast<TStringList*>(FSections->Objects(i)) : AddSection(Section);
  std::string line = Ident + "=" + Value;
  // An existing key is replaced in its place, so the order of lines in the file is kept.
  int k = s->IndexOfName(Ident);
  if (k >= 0)
    s->SetStrings(k, line);
  else
    s->Add(line);
}

void TMemIniFile::ReadSection(const std::string& Section, TStrings* Strings) {
  Strings->BeginUpdate();
  Strings->Clear();
  int i = FSections->IndexOf(Section);
  if (i >= 0) {
    auto* s = static_cast<TStringList*>(FSections->Objects(i));
    for (int k = 0; k < s->Count(); ++k) {
      // Lines without a separator have an empty name and are not reported as keys, though
      // ReadSectionValues does include them.
      std::string n = s->Names(k);
      if (!n.empty()) Strings->Add(n);
    }
  }
  Strings->EndUpdate();
}

void TMemIniFile::ReadSections(TStrings* Strings) {
  Strings->BeginUpdate();
  Strings->Clear();
  for (int i = 0; i < FSections->Count(); ++i) Strings->Add(FSections->Strings(i));
  Strings->EndUpdate();
}

void TMemIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings) {
  Strings->BeginUpdate();
  Strings->Clear();
  int i = FSections->IndexOf(Section);
  if (i >= 0) Strings->AddStrings(static_cast<TStringList*>(FSections->Objects(i)));
  Strings->EndUpdate();
}

void TMemIniFile::EraseSection(const std::string& Section) {
  int i = FSections->IndexOf(Section);
  // Deleting the entry also gives up its list of keys, so pointers obtained from Objects are
  // invalid afterwards.
  if (i >= 0) FSections->Delete(i);
}

void TMemIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  int i = FSections->IndexOf(Section);
  if (i < 0) return;
  auto* s = static_cast<TStringList*>(FSections->Objects(i));
  int k = s->IndexOfName(Ident);
  // The section itself stays, even when its last key is deleted, and ReadSections still lists it.
  if (k >= 0) s->Delete(k);
}

void TMemIniFile::UpdateFile() {
  TStringList list;
  GetStrings(&list);
  // Write beside the file, then put it in place, so a failed write keeps the old file.
  std::string target = ResolveFileCase(FFileName);
  std::string temp = target + ".tmp~";
  try {
    list.SaveToFile(temp);
  } catch (...) {
    DeleteFile(temp);
    throw;
  }
  // The temporary file lies in the same directory as the target, so the rename stays within one
  // file system and replaces the old file in one step.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    DeleteFile(temp);
    WriteError(FFileName);
  }
}

}  // namespace vcl
