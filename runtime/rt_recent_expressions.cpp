/*
 * Keeps two lists of filter expressions in memory and carries them from one module run to the next
 * through the host's options storage. CreateExpressionLists builds both, and Initialize fills each
 * one from stored options, from a plain text file or from defaults. Each string in a list has a
 * TRecentExpression object beside it that the list owns, so entries have to be removed through the
 * Clear and Delete defined here. FreeExpressionLists writes both lists back before freeing them.
 * Bars and line breaks are escaped on the way out and restored on the way in.
 */
#include "rt_recent_expressions.h"

#include <algorithm>
#include <exception>
#include <fstream>

#include <vcl/comobj.h>
#include <vcl/sysutils.h>

#include "rt_host.h"
#include "rt_param.h"
#include "rt_server_implementation.h"
#include "rt_settings.h"
#include "rt_strings.h"
#include "rt_units.h"

namespace rt {

TRecentExpressionList* RecentExpressions = nullptr;
TFavoriteExpressionList* FavoriteExpressions = nullptr;

namespace {

const char* const kCrLf = "\r\n";
// The clear flag's key in the highlight parameters. Older files wrote it as "Clear".
const char* const kClearKey = "ClearExisting";
const char* const kOldClearKey = "Clear";

// Raises instead of returning an empty pointer, so callers use the result without a test. OleCheck
// turns a failed HRESULT into an exception as well.
win::ComPtr<hostapi::IOptionsManager> OptionsManager() {
  win::ComPtr<IClient> client = GetClient();
  if (!client) throw vcl::EOleError("No host client");
  win::ComPtr<hostapi::IOptionsManager> manager;
  OleCheck(client->GetOptionsManager(manager.put()));
  if (!manager) throw vcl::EOleError("The host has no options manager");
  return manager;
}

// The empty default makes a missing key read as an empty string; ReadOptions relies on this to
// skip numbers that were never written.
std::string ReadString(hostapi::IOptionsReader* reader, const std::string& section, const std::string& key) {
  std::u16string value;
  OleCheck(reader->ReadString(AnsiToWide(section), AnsiToWide(key), u"", value));
  return WideToAnsi(value);
}

// A missing parameter gives false with present cleared, which lets the caller tell "absent" from
// "set to something other than True". Letter case of the value does not matter.
bool FlagIsTrue(const char* parameters, const char* name, bool& present) {
  std::string value;
  present = GetParameterValue(parameters, name, value);
  return present && vcl::SameText(value, "True");
}

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

}  // namespace

// Works in two passes, and the order matters: doubling the bars after the line breaks were
// replaced would double those bars too. For example, "a|b", CR LF, "c" becomes "a||b|c". A CR or
// LF on its own passes through unchanged.
std::string EscapeExpression(const std::string& text) {
  std::string bars;
  for (char c : text) {
    if (c == '|') bars += '|';
    bars += c;
  }
  std::string out;
  for (size_t i = 0; i < bars.size(); ++i) {
    if (bars[i] == '\r' && i + 1 < bars.size() && bars[i + 1] == '\n') {
      out += '|';
      ++i;
    } else {
      out += bars[i];
    }
  }
  return out;
}

// Read from the end: a pair of bars is one bar, a single bar a line break. A text with a bar just
// before a line break stores as one with the bar just after it ("|||" either way); this reading
// gives the latter, as every reader of these options does.
std::string UnescapeExpression(const std::string& value) {
  std::string out;
  for (size_t i = value.size(); i-- > 0;) {
    if (value[i] != '|') {
      out += value[i];
    } else if (i > 0 && value[i - 1] == '|') {
      out += '|';
      --i;
    } else {
      // The output is built backwards, so the pair goes in as LF CR and comes out as CR LF.
      out += "\n\r";  // reversed below
    }
  }
  return std::string(out.rbegin(), out.rend());
}

TRecentExpressionList::TRecentExpressionList() { SetCaseSensitive(true); }

// The base class knows nothing of the ownership of the objects, so they are freed here, before its
// destructor runs.
TRecentExpressionList::~TRecentExpressionList() { Clear(); }

// The module name has to be known before the options are looked up, because both the section name
// and the file name are built from it. Without a module, the name set earlier by SetModuleName
// stays in use.
void TRecentExpressionList::Initialize() {
  AddBuiltInEntries();
  win::ComPtr<IServerModule> module = GetServerModule();
  if (module) {
    std::u16string name;
    OleCheck(module->GetModuleName(name));
    moduleName_ = WideToAnsi(name);
  }
  bool exists = false;
  OleCheck(OptionsManager()->OptionsExist(AnsiToWide(moduleName_), PathToWide(ListFileName()), exists));
  if (exists)
    Load(ListFileName());
  else
    LoadDefaults();
}

std::string TRecentExpressionList::SectionName() const {
  return GetKindName() + " " + moduleName_ + " Filter Expressions";
}

std::string TRecentExpressionList::ListFileName() const {
  return GetUserPreferenceFolder() + vcl::PathDelim + moduleName_ + GetKindName() + "Filters.Txt";
}

void TRecentExpressionList::LoadDefaults() {
  LoadFromTextFile(GetSystemFolder() + "Example" + moduleName_ + "Filters.Txt");
}

// The built-in entry has an empty string, which AddExpression would refuse, so it is added
// directly. It takes index 0, and GetFirstStoredIndex returns 1 to keep it out of the stored
// options.
void TRecentExpressionList::AddBuiltInEntries() {
  auto* e = new TRecentExpression;
  e->Description = "(All)";
  e->BuiltIn = true;
  AddObject("", e);
}

// Empty text is ignored. When the list already holds 100 entries, the addition makes 101 and the
// last one is deleted again, object included.
void TRecentExpressionList::AddExpression(const std::string& text, const std::string& description,
                                          uint8_t highlightFlags, bool clearExisting) {
  if (text.empty()) return;
  auto* e = new TRecentExpression;
  e->Text = text;
  e->Description = description;
  e->HighlightFlags = highlightFlags;
  e->ClearExisting = clearExisting;
  AddObject(text, e);
  if (Count() > MaxExpressions) Delete(Count() - 1);
}

TRecentExpression* TRecentExpressionList::GetExpression(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return static_cast<TRecentExpression*>(Objects(index));
}

// The file name serves two purposes: the host opens its reader with it, and if the section lacks
// the "NewFileFormat" mark, the same file is read as plain text.
void TRecentExpressionList::Load(const std::string& fileName) {
  win::ComPtr<hostapi::IOptionsReader> reader;
  OleCheck(OptionsManager()->GetOptionsReader(AnsiToWide(moduleName_), PathToWide(fileName), reader.put()));
  if (!reader) throw vcl::EOleError("The host gave no options reader");
  if (vcl::SameText(ReadString(reader.get(), SectionName(), "NewFileFormat"), "True"))
    ReadOptions(reader.get());
  else
    LoadFromTextFile(fileName);
}

void TRecentExpressionList::ReadOptions(hostapi::IOptionsReader* reader) {
  const std::string section = SectionName();
  const std::string kind = GetKindName();
  int32_t count = 0;
  OleCheck(reader->ReadInteger(AnsiToWide(section), AnsiToWide(kind + "ExpressionCount"), 0, count));
  // The writer never stores more keys than the limit: a larger count is not trusted.
  count = std::clamp<int32_t>(count, 0, MaxExpressions);
  // The list may already hold a built-in entry, so its own count is tested as well as the number
  // of keys.
  for (int n = 1; n <= count && Count() < MaxExpressions; ++n) {
    const std::string num = std::to_string(n);
    std::string text = UnescapeExpression(ReadString(reader, section, kind + "Expression" + num));
    std::string description = ReadString(reader, section, kind + "Description" + num);
    std::string params = ReadString(reader, section, kind + "HighlightParams" + num);
    // Key 1 is absent for a list whose entry 0 is built in, so its text reads as empty and is
    // passed over here.
    if (text.empty()) continue;
    // These defaults hold only for an entry stored without highlight parameters. Once there are
    // parameters, each flag starts as off and has to be named as True.
    uint8_t flags = hfMask | hfZoom | hfSelect;
    bool clear = true;
    if (!params.empty()) {
      bool present = false;
      flags = 0;
      if (FlagIsTrue(params.c_str(), "Zoom", present)) flags |= hfZoom;
      if (FlagIsTrue(params.c_str(), "Select", present)) flags |= hfSelect;
      if (FlagIsTrue(params.c_str(), "Mask", present)) flags |= hfMask;
      clear = FlagIsTrue(params.c_str(), kClearKey, present);
      // The old key counts only when the new one is absent; a new key set to False is not
      // overruled.
      if (!present) clear = FlagIsTrue(params.c_str(), kOldClearKey, present);
    }
    AddExpression(text, description, flags, clear);
  }
}

// Expressions are separated by blank lines, and the lines of one expression are joined by CR LF.
// The lines "A", "B", blank, "C" give two entries, "A" CR LF "B" and "C". A missing or unreadable
// file adds nothing.
void TRecentExpressionList::LoadFromTextFile(const std::string& fileName) {
  if (!vcl::FileExists(fileName)) return;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return;
  std::string pending, line;
  auto flush = [&] {
    // Several blank lines in a row find nothing pending and so add no empty entries.
    if (!pending.empty()) AddExpression(pending, "", hfMask | hfZoom | hfSelect, true);
    pending.clear();
  };
  while (std::getline(in, line)) {
    // Binary mode keeps the CR of a CR LF ending, which would otherwise make a blank line look
    // filled.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      flush();
    } else {
      if (!pending.empty()) pending += kCrLf;
      pending += line;
    }
  }
  // The last expression need not be followed by a blank line.
  flush();
}

void TRecentExpressionList::WriteOptions(hostapi::IOptionsWriter* writer) {
  const std::u16string section = AnsiToWide(SectionName());
  const std::string kind = GetKindName();
  // Clearing first removes the keys of entries that a longer list stored earlier.
  OleCheck(writer->ClearSection(section));
  OleCheck(writer->WriteString(section, u"NewFileFormat", u"True"));
  // The count is the whole list, built-in entry included, and keys are numbered index + 1. A
  // recent list of three entries stores count 3 with keys 2 and 3; a favourite list of three
  // stores keys 1 to 3. ReadOptions depends on this numbering.
  OleCheck(writer->WriteInteger(section, AnsiToWide(kind + "ExpressionCount"), Count()));
  for (int i = GetFirstStoredIndex(); i < Count(); ++i) {
    const TRecentExpression* e = GetExpression(i);
    const std::string num = std::to_string(i + 1);
    std::string params = std::string("Select=") + TrueFalse(e->HighlightFlags & hfSelect) + "|Zoom=" +
                         TrueFalse(e->HighlightFlags & hfZoom) + "|" + kClearKey + "=" +
                         TrueFalse(e->ClearExisting) + "|Mask=" + TrueFalse(e->HighlightFlags & hfMask);
    OleCheck(writer->WriteString(section, AnsiToWide(kind + "Expression" + num),
                                 AnsiToWide(EscapeExpression(Strings(i)))));
    OleCheck(writer->WriteString(section, AnsiToWide(kind + "Description" + num), AnsiToWide(e->Description)));
    OleCheck(writer->WriteString(section, AnsiToWide(kind + "HighlightParams" + num), AnsiToWide(params)));
  }
}

void TRecentExpressionList::SaveToOptions() {
  win::ComPtr<hostapi::IOptionsWriter> writer;
  OleCheck(OptionsManager()->GetOptionsWriter(AnsiToWide(moduleName_), writer.put()));
  if (!writer) throw vcl::EOleError("The host gave no options writer");
  WriteOptions(writer.get());
}

// Objects are freed before the base call, while the list can still reach them.
void TRecentExpressionList::Clear() {
  for (int i = 0; i < Count(); ++i) delete Objects(i);
  vcl::TStringList::Clear();
}

// The object is fetched before its row goes and freed after. An index outside the list is left to
// the base class to report, with nothing freed.
void TRecentExpressionList::Delete(int index) {
  vcl::TObject* e = (index >= 0 && index < Count()) ? Objects(index) : nullptr;
  vcl::TStringList::Delete(index);
  delete e;
}

// Listeners hear of real moves only, and after the order has changed, so they see the new order.
void TRecentExpressionList::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  vcl::TStringList::Move(curIndex, newIndex);
  listeners_.CallMethods(this);
}

// Lists from an earlier creation are saved and freed first. Each global is set before Initialize
// runs.
void CreateExpressionLists() {
  FreeExpressionLists();
  RecentExpressions = new TRecentExpressionList;
  RecentExpressions->Initialize();
  FavoriteExpressions = new TFavoriteExpressionList;
  FavoriteExpressions->Initialize();
}

void FreeExpressionLists() {
  std::exception_ptr first;
  // Takes the pointer by reference so that the global itself becomes null; a second call then
  // finds nothing to save or free.
  auto saveAndFree = [&first](auto*& list) {
    if (!list) return;
    try {
      list->SaveToOptions();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
    delete list;
    list = nullptr;
  };
  saveAndFree(RecentExpressions);
  saveAndFree(FavoriteExpressions);
  if (first) std::rethrow_exception(first);
}

void InstallExpressionListHooks() {
  ModuleCreationHook = CreateExpressionLists;
  ModuleDestructionHook = FreeExpressionLists;
}

namespace {
// The first function installs the hooks and the second clears them, leaving the module nothing of
// this unit to call.
const UnitRegistration expressionListsUnit(UnitOrder::Runtime, "RtRecentExpressions", InstallExpressionListHooks,
                                           [] {
                                             ModuleCreationHook = nullptr;
                                             ModuleDestructionHook = nullptr;
                                           });
}  // namespace

}  // namespace rt
