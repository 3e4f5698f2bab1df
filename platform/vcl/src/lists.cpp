// Pointer lists, interface lists, persistent objects and string lists.
#include <algorithm>

#include "vcl/classes.h"

namespace vcl {

namespace {

const char* const SListIndexError = "List index out of bounds (%d)";
const char* const SListCapacityError = "List capacity out of bounds (%d)";
const char* const SListCountError = "List count out of bounds (%d)";
const char* const SDuplicateString = "String list does not allow duplicates";
const char* const SSortedListError = "Operation not allowed on sorted list";

// Keeps a string list inside BeginUpdate ... EndUpdate, also when an exception passes.
struct UpdateGuard {
  explicit UpdateGuard(TStrings* s) : s_(s) { s_->BeginUpdate(); }
  ~UpdateGuard() { s_->EndUpdate(); }
  TStrings* s_;
};

}  // namespace

// ---- TList ----

TList::~TList() { Clear(); }

void TList::Error(const std::string& msgFormat, int data) { throw EListError(Format(msgFormat, data)); }

void TList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) Error(SListIndexError, index);
}

int TList::Add(void* item) {
  items_.push_back(item);
  // Null items are not notified when added or deleted, so TObjectList::Notify can free what it is
  // given without a null test.
  if (item) Notify(item, lnAdded);
  return Count() - 1;
}

// Items go one at a time from the end, so each one is notified and nothing has to shift. When the
// TList destructor makes this call, only TList::Notify is reached, because the derived part is
// already gone; a derived class that frees its items has to clear in its own destructor.
void TList::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
  items_.shrink_to_fit();
}

void TList::Delete(int index) {
  CheckIndex(index);
  void* p = items_[static_cast<size_t>(index)];
  // The entry is gone before Notify runs, so an override that frees the item or looks at the list
  // does not meet it again.
  items_.erase(items_.begin() + index);
  if (p) Notify(p, lnDeleted);
}

void TList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
}

void* TList::Extract(void* item) {
  int i = IndexOf(item);
  if (i < 0) return nullptr;
  items_.erase(items_.begin() + i);
  // The action is lnExtracted and not lnDeleted, so an owning TObjectList does not free the item
  // and the caller takes it over. Only the first match is taken out.
  Notify(item, lnExtracted);
  return item;
}

void* TList::First() const { return Get(0); }
// On an empty list the index is -1, so CheckIndex throws, as it does for First.
void* TList::Last() const { return Get(Count() - 1); }

int TList::IndexOf(void* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TList::Insert(int index, void* item) {
  // An index equal to Count is allowed and appends.
  if (index < 0 || index > Count()) Error(SListIndexError, index);
  items_.insert(items_.begin() + index, item);
  if (item) Notify(item, lnAdded);
}

void TList::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  if (newIndex < 0 || newIndex >= Count()) Error(SListIndexError, newIndex);
  void* p = items_[static_cast<size_t>(curIndex)];
  items_.erase(items_.begin() + curIndex);
  // newIndex is the final position, counted after the removal. Moving 0 to 2 in A B C D gives B C
  // A D. No notification is sent, since the list still holds the same items.
  items_.insert(items_.begin() + newIndex, p);
}

int TList::Remove(void* item) {
  int i = IndexOf(item);
  // The result is the position the item had before it was removed, or -1.
  if (i >= 0) Delete(i);
  return i;
}

// Only null entries are removed and the others keep their order, so no notification is needed.
void TList::Pack() { items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end()); }

void TList::Sort(const TListSortCompare& compare) {
  // A negative result puts a before b, and items that compare equal keep their order. The
  // comparison must be consistent, as std::stable_sort requires.
  std::stable_sort(items_.begin(), items_.end(), [&](void* a, void* b) { return compare(a, b) < 0; });
}

void TList::SetCount(int count) {
  // Shrinking goes through Delete so that dropped items are notified. Growing adds null entries,
  // which are not.
  if (count < 0) Error(SListCountError, count);
  while (Count() > count) Delete(Count() - 1);
  items_.resize(static_cast<size_t>(count), nullptr);
}

void TList::SetCapacity(int capacity) {
  if (capacity < Count()) Error(SListCapacityError, capacity);
  // This only reserves room; a smaller value that still covers Count does not give memory back.
  items_.reserve(static_cast<size_t>(capacity));
}

void* TList::Get(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)];
}

void TList::Put(int index, void* item) {
  CheckIndex(index);
  void* old = items_[static_cast<size_t>(index)];
  // Storing the same pointer again must do nothing, because the lnDeleted below would make an
  // owning TObjectList free the very object being kept.
  if (old == item) return;
  // The new item is in place before the old one is notified, so an override does not find a freed
  // pointer in the list.
  items_[static_cast<size_t>(index)] = item;
  if (old) Notify(old, lnDeleted);
  if (item) Notify(item, lnAdded);
}

void TList::Notify(void*, TListNotification) {}

void TObjectList::Notify(void* ptr, TListNotification action) {
  // The object is freed on lnDeleted only, which leaves extracted items alive. Items must have
  // been stored as TObject pointers, since a cast from void* does not adjust the address.
  if (OwnsObjects && action == lnDeleted) static_cast<TObject*>(ptr)->Free();
  TList::Notify(ptr, action);
}

// ---- TInterfaceList ----

void TInterfaceList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) TList::Error(SListIndexError, index);
}

int TInterfaceList::Add(win::IUnknown* item) {
  items_.emplace_back(item);
  return Count() - 1;
}

void TInterfaceList::Delete(int index) {
  CheckIndex(index);
  // The entry is moved out first and destroyed when the method ends, after the erase, so whatever
  // its destructor sets off finds the list already without it.
  Item keep = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
}

void TInterfaceList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
}

TInterfaceList::Item TInterfaceList::First() const { return Items(0); }
TInterfaceList::Item TInterfaceList::Last() const { return Items(Count() - 1); }

int TInterfaceList::IndexOf(win::IUnknown* item) const {
  // Plain addresses are compared, so two different interface pointers of one object do not match.
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return static_cast<int>(i);
  return -1;
}

void TInterfaceList::Insert(int index, win::IUnknown* item) {
  if (index < 0 || index > Count()) TList::Error(SListIndexError, index);
  items_.insert(items_.begin() + index, Item(item));
}

int TInterfaceList::Remove(win::IUnknown* item) {
  int i = IndexOf(item);
  if (i >= 0) Delete(i);
  return i;
}

TInterfaceList::Item TInterfaceList::Items(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)];
}

void TInterfaceList::SetItems(int index, win::IUnknown* item) {
  CheckIndex(index);
  items_[static_cast<size_t>(index)] = Item(item);
}

// ---- TPersistent ----

void TPersistent::Assign(TPersistent* Source) {
  // A target that does not know the source's type ends up here and lets the source do the copying
  // through AssignTo.
  if (Source)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

// Neither side knew the other when this is reached. The error is raised on Dest so that the
// message names the source first and the target second.
void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
  std::string sourceName = Source ? Source->ClassName() : "nil";
  throw EConvertError(Format("Cannot assign a %s to a %s", sourceName, ClassName()));
}

// ---- TStrings ----

void TStrings::Error(const std::string& msgFormat, int data) const {
  throw EStringListError(Format(msgFormat, data));
}

int TStrings::Add(const std::string& S) {
  int r = GetCount();
  Insert(r, S);
  return r;
}

int TStrings::AddObject(const std::string& S, TObject* AObject) {
  // The object is attached in a second step by index, so Add must return the position where the
  // string really ended up.
  int r = Add(S);
  PutObject(r, AObject);
  return r;
}

void TStrings::AddStrings(TStrings* Strings) {
  // The guard turns the many single additions into one change notification.
  UpdateGuard g(this);
  for (int i = 0; i < Strings->Count(); ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
}

void TStrings::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TStrings*>(Source)) {
    UpdateGuard g(this);
    Clear();
    // The settings for names, delimiters and line breaks are copied along with the lines.
    FNameValueSeparator = s->FNameValueSeparator;
    FQuoteChar = s->FQuoteChar;
    FDelimiter = s->FDelimiter;
    FStrictDelimiter = s->FStrictDelimiter;
    FLineBreak = s->FLineBreak;
    AddStrings(s);
    return;
  }
  // A source that is no string list may still know how to copy itself through AssignTo.
  TPersistent::Assign(Source);
}

void TStrings::BeginUpdate() {
  // Only the outermost call reports the state, and it does so while the count is still 0.
  // TStringList::Changing tests for 0, so counting first would suppress OnChanging.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  // A surplus call is ignored, so the count cannot become negative.
  if (FUpdateCount <= 0) return;
  // The count drops before the state is reported, so TStringList::Changed sees 0 and raises one
  // OnChange for the whole block.
  --FUpdateCount;
  if (FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::Exchange(int Index1, int Index2) {
  UpdateGuard g(this);
  // The first entry is saved because the following Put and PutObject overwrite it.
  TObject* tempObject = GetObject(Index1);
  std::string tempString = Get(Index1);
  Put(Index1, Get(Index2));
  PutObject(Index1, GetObject(Index2));
  Put(Index2, tempString);
  PutObject(Index2, tempObject);
}

bool TStrings::Equals(TStrings* Strings) {
  int n = GetCount();
  if (n != Strings->GetCount()) return false;
  // Strings are compared exactly, case included and without CompareStrings. Objects and settings
  // play no part.
  for (int i = 0; i < n; ++i)
    if (Get(i) != Strings->Get(i)) return false;
  return true;
}

int TStrings::IndexOf(const std::string& S) {
  for (int i = 0; i < GetCount(); ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

int TStrings::IndexOfName(const std::string& Name) {
  for (int i = 0; i < GetCount(); ++i) {
    std::string s = Get(i);
    size_t p = s.find(FNameValueSeparator);
    // Lines without the separator never match, while a line such as "=x" matches an empty Name.
    if (p != std::string::npos && CompareStrings(s.substr(0, p), Name) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(TObject* AObject) {
  for (int i = 0; i < GetCount(); ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  UpdateGuard g(this);
  TObject* tempObject = GetObject(CurIndex);
  std::string tempString = Get(CurIndex);
  // NewIndex is counted after this removal, so it is the final position of the line.
  Delete(CurIndex);
  InsertObject(NewIndex, tempString, tempObject);
}

void TStrings::LoadFromFile(const std::string& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TStrings::LoadFromStream(TStream* Stream) {
  UpdateGuard g(this);
  // Reading starts at the current position and takes the rest of the stream as text.
  int64_t size = Stream->Size() - Stream->Position();
  if (size < 0) size = 0;
  // ReadBuffer is given a 32-bit count, so more than 2 GB cannot be read in one call.
  if (size > 0x7FFFFFFF) throw EReadError("Stream read error");
  std::string s(static_cast<size_t>(size), '\0');
  if (size > 0) Stream->ReadBuffer(s.data(), static_cast<int32_t>(size));
  SetTextStr(s);
}

void TStrings::SaveToFile(const std::string& FileName) {
  // The text is built before the file is created, so a failure while building it leaves an
  // existing file alone.
  std::string text = GetTextStr();
  TFileStream stream(FileName, fmCreate);
  stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

void TStrings::SaveToStream(TStream* Stream) {
  std::string text = GetTextStr();
  Stream->WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

std::string TStrings::ExtractName(const std::string& S) const {
  size_t p = S.find(FNameValueSeparator);
  return p == std::string::npos ? std::string() : S.substr(0, p);
}

std::string TStrings::Names(int Index) const { return ExtractName(Get(Index)); }

std::string TStrings::Values(const std::string& Name) {
  int i = IndexOfName(Name);
  if (i < 0) return {};
  std::string s = Get(i);
  // IndexOfName matches only lines that hold the separator, so find succeeds here. The split is at
  // the first one: "a=b=c" gives "b=c".
  return s.substr(s.find(FNameValueSeparator) + 1);
}

void TStrings::SetValues(const std::string& Name, const std::string& Value) {
  int i = IndexOfName(Name);
  // An empty Value means remove the line, so this method cannot store a name with an empty value.
  if (!Value.empty()) {
    // A blank line is added first to get an index, and Put then fills it.
    if (i < 0) i = Add("");
    Put(i, Name + FNameValueSeparator + Value);
  } else if (i >= 0) {
    Delete(i);
  }
}

std::string TStrings::ValueFromIndex(int Index) const {
  // The -1 of a failed IndexOfName can be passed straight in and gives an empty string. A line
  // without the separator does too.
  if (Index < 0) return {};
  std::string s = Get(Index);
  size_t p = s.find(FNameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int Index, const std::string& Value) {
  if (!Value.empty()) {
    if (Index < 0) Index = Add("");
    // The name already on the line is kept. A line newly added for a negative index has none, so
    // it becomes the separator followed by Value.
    Put(Index, Names(Index) + FNameValueSeparator + Value);
  } else if (Index >= 0) {
    Delete(Index);
  }
}

std::string TStrings::DelimitedText() const {
  int n = GetCount();
  // A single empty line is written as two quote characters, because an empty text would read back
  // as a list with no lines.
  if (n == 1 && Get(0).empty()) return std::string(2, FQuoteChar);
  std::string r;
  for (int i = 0; i < n; ++i) {
    std::string s = Get(i);
    bool quote = false;
    for (char c : s) {
      bool blank = static_cast<unsigned char>(c) <= ' ';
      // Without strict mode blanks and control characters also split items on reading, so they
      // force quotes: the lines "a b" and "c" give "a b",c with the quotes kept. In strict mode
      // the same lines give a b,c without quotes.
      if ((FStrictDelimiter ? c == '\0' : blank) || c == FQuoteChar || c == FDelimiter) {
        quote = true;
        break;
      }
    }
    if (i > 0) r += FDelimiter;
    r += quote ? AnsiQuotedStr(s, FQuoteChar) : s;
  }
  return r;
}

void TStrings::SetDelimitedText(const std::string& Value) {
  UpdateGuard g(this);
  Clear();
  const std::string& v = Value;
  size_t p = 0;
  // The bound is tested here, so the loops below may call it with p at the end of the text.
  auto blank = [&](size_t i) { return i < v.size() && v[i] >= 1 && static_cast<unsigned char>(v[i]) <= ' '; };
  if (!FStrictDelimiter)
    while (blank(p)) ++p;
  while (p < v.size()) {
    std::string s;
    // A quoted item may contain the delimiter and blanks.
    if (v[p] == FQuoteChar) {
      s = AnsiExtractQuotedStr(v, p, FQuoteChar);
    } else {
      // Outside strict mode a blank ends an item just as the delimiter does: a b,c gives three
      // items, while strict mode gives "a b" and "c".
      size_t start = p;
      while (p < v.size() && (FStrictDelimiter || static_cast<unsigned char>(v[p]) > ' ') && v[p] != FDelimiter) ++p;
      s = v.substr(start, p - start);
    }
    Add(s);
    if (!FStrictDelimiter)
      while (blank(p)) ++p;
    if (p < v.size() && v[p] == FDelimiter) {
      // A delimiter at the very end stands for one more empty item, so "a," gives "a" and "". The
      // loop would stop without adding it.
      if (p + 1 == v.size()) Add("");
      // Exactly one delimiter is stepped over, so two in a row leave an empty item between them.
      do {
        ++p;
      } while (!FStrictDelimiter && blank(p));
    }
  }
}

std::string TStrings::CommaText() const {
  // A const view of the delimited text with ',' and '"'.
  auto* self = const_cast<TStrings*>(this);
  char d = FDelimiter, q = FQuoteChar;
  bool strict = FStrictDelimiter;
  // DelimitedText reads its settings from the members, so they are changed for the call and put
  // back on both ways out. Although the method is const it writes to the list, so two threads must
  // not call it on the same list at once.
  self->FDelimiter = ',';
  self->FQuoteChar = '"';
  self->FStrictDelimiter = false;
  std::string r;
  try {
    r = DelimitedText();
  } catch (...) {
    self->FDelimiter = d, self->FQuoteChar = q, self->FStrictDelimiter = strict;
    throw;
  }
  self->FDelimiter = d, self->FQuoteChar = q, self->FStrictDelimiter = strict;
  return r;
}

void TStrings::SetCommaText(const std::string& Value) {
  char d = FDelimiter, q = FQuoteChar;
  bool strict = FStrictDelimiter;
  FDelimiter = ',';
  FQuoteChar = '"';
  FStrictDelimiter = false;
  try {
    // Parsing can throw, for instance while adding a line, and the list's own delimiter settings
    // have to survive that.
    SetDelimitedText(Value);
  } catch (...) {
    FDelimiter = d, FQuoteChar = q, FStrictDelimiter = strict;
    throw;
  }
  FDelimiter = d, FQuoteChar = q, FStrictDelimiter = strict;
}

// The base class stores no objects: this returns null and PutObject drops what it is given. A list
// that keeps objects overrides both.
TObject* TStrings::GetObject(int) const { return nullptr; }

std::string TStrings::GetTextStr() const {
  std::string r;
  for (int i = 0; i < GetCount(); ++i) {
    r += Get(i);
    // The last line gets a line break too, so a list holding one empty line differs from an empty
    // list and SetTextStr can read both back.
    r += FLineBreak;
  }
  return r;
}

void TStrings::Put(int Index, const std::string& S) {
  // The default replaces a line by deleting and inserting it, so the object has to be saved and
  // attached again.
  TObject* tempObject = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, tempObject);
}

void TStrings::PutObject(int, TObject*) {}

void TStrings::SetCapacity(int) {}

void TStrings::SetTextStr(const std::string& Value) {
  UpdateGuard g(this);
  Clear();
  size_t p = 0;
  const size_t n = Value.size();
  while (p < n) {
    size_t start = p;
    while (p < n && Value[p] != '\r' && Value[p] != '\n') ++p;
    Add(Value.substr(start, p - start));
    // CR LF, a lone CR and a lone LF each count as one break: "a", CR LF, CR LF, "b" gives "a", ""
    // and "b". A break at the end of the text adds no further line.
    if (p < n && Value[p] == '\r') ++p;
    if (p < n && Value[p] == '\n') ++p;
  }
}

void TStrings::SetUpdateState(bool) {}

// The default ignores case. IndexOf and IndexOfName both compare through this method, so an
// override changes the two together.
int TStrings::CompareStrings(const std::string& S1, const std::string& S2) const { return AnsiCompareText(S1, S2); }

// ---- TStringList ----

TStringList::~TStringList() {
  // The events are removed first, so no handler is called with a list that is being destroyed
  // while its objects are freed.
  OnChange = nullptr;
  OnChanging = nullptr;
  if (FOwnsObjects)
    for (auto& item : FList)
      if (item.FObject) item.FObject->Free();
  FList.clear();
}

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
}

int TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int TStringList::AddObject(const std::string& S, TObject* AObject) {
  int result;
  // The FDuplicates rule applies to sorted lists only. In a sorted list Find sets result to the
  // insert position even when it finds no match.
  if (!FSorted) {
    result = GetCount();
  } else if (Find(S, result)) {
    switch (FDuplicates) {
      // The index of the existing line is returned, and AObject is not stored, so it stays with
      // the caller.
      case dupIgnore: return result;
      // Error throws, so control does not run on into the next case.
      case dupError: Error(SDuplicateString, 0);
      case dupAccept: break;
    }
  }
  // InsertItem is used directly because InsertObject refuses a sorted list.
  InsertItem(result, S, AObject);
  return result;
}

void TStringList::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TStringList*>(Source)) {
    // Take the rules first, so the copied items keep their order and duplicates.
    FSorted = false;
    // Lines are appended in the source's order while FSorted is off. The object pointers
    // themselves are copied, so both lists then refer to the same objects.
    TStrings::Assign(Source);
    // The fields are set directly instead of through the setters, which would sort again; the
    // lines already follow the source's rules.
    FCaseSensitive = s->FCaseSensitive;
    FDuplicates = s->FDuplicates;
    FSorted = s->FSorted;
    return;
  }
  TStrings::Assign(Source);
}

void TStringList::Changed() {
  // Inside an update block nothing is raised; the closing EndUpdate raises the event once through
  // SetUpdateState.
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Clear() {
  // Clearing an empty list raises no events.
  if (FList.empty()) return;
  Changing();
  std::vector<TStringItem> old;
  // The entries are moved out before any object is freed, so code run by a destructor finds an
  // empty list and not dangling pointers.
  old.swap(FList);
  if (FOwnsObjects)
    for (auto& item : old)
      if (item.FObject) item.FObject->Free();
  Changed();
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  Changing();
  TObject* obj = FList[static_cast<size_t>(Index)].FObject;
  // The entry leaves the list before its object is freed, for the same reason as in Clear.
  FList.erase(FList.begin() + Index);
  if (FOwnsObjects && obj) obj->Free();
  Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  ExchangeItems(Index1, Index2);
  Changed();
}

void TStringList::ExchangeItems(int Index1, int Index2) {
  std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
}

bool TStringList::Find(const std::string& S, int& Index) {
  bool result = false;
  // A binary search for the first entry that is not less than S; the entries must already be in
  // CompareStrings order. Index is set in either case: looking for "b" in "a", "c" gives false and
  // 1, the place to insert it.
  int l = 0, h = GetCount() - 1;
  while (l <= h) {
    int i = (l + h) >> 1;
    int c = CompareStrings(FList[static_cast<size_t>(i)].FString, S);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        result = true;
        // With unique entries the first hit is the answer, and l = i with h = i - 1 ends the loop.
        // When duplicates are accepted the search goes on to the left: in "b", "b", "b" it hits 1,
        // then 0, and returns 0.
        if (FDuplicates != dupAccept) l = i;
      }
    }
  }
  Index = l;
  return result;
}

std::string TStringList::Get(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].FString;
}

TObject* TStringList::GetObject(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].FObject;
}

int TStringList::IndexOf(const std::string& S) {
  if (!FSorted) return TStrings::IndexOf(S);
  int r;
  return Find(S, r) ? r : -1;
}

void TStringList::Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const std::string& S, TObject* AObject) {
  // In a sorted list the text decides the position, so only Add may place new lines.
  if (FSorted) Error(SSortedListError, 0);
  if (Index < 0 || Index > GetCount()) Error(SListIndexError, Index);
  InsertItem(Index, S, AObject);
}

void TStringList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  // Checked before anything moves, so a failing move loses no entry.
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  if (FSorted) Error(SSortedListError, 0);
  UpdateGuard g(this);
  std::string tempString = FList[static_cast<size_t>(CurIndex)].FString;
  TObject* tempObject = FList[static_cast<size_t>(CurIndex)].FObject;
  // The pointer is cleared before Delete so that an owning list does not free the object that is
  // being moved.
  FList[static_cast<size_t>(CurIndex)].FObject = nullptr;
  Delete(CurIndex);
  InsertObject(NewIndex, tempString, tempObject);
}

void TStringList::InsertItem(int Index, const std::string& S, TObject* AObject) {
  // Neither the index nor the sort order is checked here; AddObject and InsertObject have settled
  // both before calling.
  Changing();
  FList.insert(FList.begin() + Index, TStringItem{S, AObject});
  Changed();
}

void TStringList::Put(int Index, const std::string& S) {
  // New text could break the order that Find relies on, so a sorted list refuses it.
  if (FSorted) Error(SSortedListError, 0);
  CheckIndex(Index);
  Changing();
  FList[static_cast<size_t>(Index)].FString = S;
  Changed();
}

void TStringList::PutObject(int Index, TObject* AObject) {
  // This is allowed on a sorted list, because the order depends on the strings alone.
  CheckIndex(Index);
  Changing();
  FList[static_cast<size_t>(Index)].FObject = AObject;
  Changed();
}

void TStringList::SetCapacity(int NewCapacity) {
  if (NewCapacity < GetCount()) Error(SListCapacityError, NewCapacity);
  FList.reserve(static_cast<size_t>(NewCapacity));
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

int TStringList::CompareStrings(const std::string& S1, const std::string& S2) const {
  // Find, Sort and the name lookups all compare through here, so one flag decides the order and
  // the matches alike.
  return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

void TStringList::Sort() {
  CustomSort([](TStringList* list, int a, int b) {
    return list->CompareStrings(list->FList[static_cast<size_t>(a)].FString,
                                list->FList[static_cast<size_t>(b)].FString);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  // A list marked as sorted is taken to be in order already and is left alone. Callers that need a
  // new order must therefore turn FSorted off first.
  if (FSorted || GetCount() <= 1) return;
  Changing();
  // Sort positions (the comparison takes indexes), then apply the permutation in one step.
  std::vector<int> order(FList.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // Compare receives positions and reads the strings from the list, so FList has to stay unchanged
  // until the sort is done.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return Compare(this, a, b) < 0; });
  std::vector<TStringItem> sorted;
  sorted.reserve(FList.size());
  // Each element of order is the old position of the entry that comes next: "c", "a", "b" gives 1,
  // 2, 0.
  for (int i : order) sorted.push_back(std::move(FList[static_cast<size_t>(i)]));
  FList.swap(sorted);
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // Sorting has to come before the flag is set, because CustomSort does nothing once FSorted is
  // true. Duplicates already in the list stay.
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  FCaseSensitive = Value;
  // A sorted list is put in the new order, so Find keeps working.
  if (FSorted) {
    // The flag is lifted for the moment because Sort would otherwise return at once.
    FSorted = false;
    Sort();
    FSorted = true;
  }
}

}  // namespace vcl
