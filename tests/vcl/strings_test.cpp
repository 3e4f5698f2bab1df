/*
 * Pins down the behaviour of TStringList: sorting and duplicates, name=value lines, the text
 * formats, change hooks, object ownership and files. Items flattens a list into a vector so that
 * whole contents can be compared at once, and MessageOf turns an expected exception into its text.
 * Recorder overrides the protected hooks, logs each call and passes it on, which exposes the order
 * in which the list calls them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "vcl/classes.h"

using namespace vcl;

namespace {

std::vector<std::string> Items(TStrings& s) {
  std::vector<std::string> r;
  for (int i = 0; i < s.Count(); ++i) r.push_back(s[i]);
  return r;
}

using V = std::vector<std::string>;

// The exception type comes first so that callers can name it and let F be deduced; other exception
// types are not caught.
template <class E, class F>
std::string MessageOf(F f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message;
  }
  return "no exception";
}

// Counts its destructions.
struct Counted : TObject {
  explicit Counted(int& n) : n_(n) {}
  ~Counted() override { ++n_; }
  // Refers to the test's own counter, which must therefore outlive the object.
  int& n_;
};

// Records every hook the string list calls.
class Recorder : public TStringList {
 public:
  std::vector<std::string> log;
  bool reverse = false;

 protected:
  void InsertItem(int Index, const std::string& S, TObject* AObject) override {
    log.push_back("insert " + std::to_string(Index) + " " + S);
    TStringList::InsertItem(Index, S, AObject);
  }
  void Put(int Index, const std::string& S) override {
    log.push_back("put " + std::to_string(Index) + " " + S);
    TStringList::Put(Index, S);
  }
  void Changed() override {
    log.push_back("changed");
    TStringList::Changed();
  }
  void Changing() override {
    log.push_back("changing");
    TStringList::Changing();
  }
  void SetUpdateState(bool Updating) override {
    log.push_back(Updating ? "update on" : "update off");
    TStringList::SetUpdateState(Updating);
  }
  int CompareStrings(const std::string& a, const std::string& b) const override {
    int c = TStringList::CompareStrings(a, b);
    // Negating the result reverses the order, and equal strings still compare as 0.
    return reverse ? -c : c;
  }
};

}  // namespace

TEST(StringList, SortedWithoutCaseIgnoresDuplicates) {
  TStringList l;
  l.SetSorted(true);
  l.SetDuplicates(dupIgnore);
  EXPECT_EQ(l.Add("Setup"), 0);
  // Add returns where the string ended up in a sorted list, so each new entry that sorts before
  // the others gives 0.
  EXPECT_EQ(l.Add("ImportFromDwg"), 0);
  EXPECT_EQ(l.Add("ExportToDwg"), 0);
  EXPECT_EQ(l.Add("importfromdwg"), 1);  // the existing entry's position
  EXPECT_EQ(Items(l), (V{"ExportToDwg", "ImportFromDwg", "Setup"}));
  EXPECT_EQ(l.IndexOf("IMPORTFROMDWG"), 1);
  EXPECT_EQ(l.IndexOf("Missing"), -1);
  int at = -1;
  EXPECT_FALSE(l.Find("Print", at));
  // On a miss, Find still sets the index at which the string would belong: "Print" falls between
  // "ImportFromDwg" at 1 and "Setup" at 2.
  EXPECT_EQ(at, 2);
  // Placing a string at a chosen index could break the sort order, so both calls are refused
  // whatever the text.
  EXPECT_EQ(MessageOf<EStringListError>([&] { l.Insert(0, "x"); }), "Operation not allowed on sorted list");
  EXPECT_EQ(MessageOf<EStringListError>([&] { l.SetStrings(0, "x"); }), "Operation not allowed on sorted list");
}

TEST(StringList, DuplicateRules) {
  TStringList err;
  err.SetSorted(true);
  err.SetDuplicates(dupError);
  err.Add("a");
  // "A" collides with "a" because comparison ignores case by default.
  EXPECT_EQ(MessageOf<EStringListError>([&] { err.Add("A"); }), "String list does not allow duplicates");
  EXPECT_EQ(err.Count(), 1);

  TStringList acc;
  acc.SetSorted(true);
  acc.SetDuplicates(dupAccept);
  acc.Add("b");
  acc.Add("a");
  acc.Add("B");
  EXPECT_EQ(acc.Count(), 3);
  int at;
  EXPECT_TRUE(acc.Find("b", at));
  EXPECT_EQ(at, 1);  // the first of equal entries

  // Duplicates only apply to sorted lists.
  TStringList plain;
  plain.SetDuplicates(dupError);
  plain.Add("x");
  EXPECT_NO_THROW(plain.Add("x"));
}

TEST(StringList, CaseSensitiveOrderAndResortOnChange) {
  TStringList l;
  l.SetCaseSensitive(true);
  l.SetSorted(true);
  for (const char* s : {"b", "B", "a", "A"}) l.Add(s);
  // Lower case precedes upper case within one letter; plain byte order would put "A" and "B" ahead
  // of "a".
  EXPECT_EQ(Items(l), (V{"a", "A", "b", "B"}));
  EXPECT_EQ(l.IndexOf("A"), 1);
  EXPECT_EQ(l.IndexOf("c"), -1);

  TStringList m;
  m.SetSorted(true);
  m.SetDuplicates(dupAccept);
  for (const char* s : {"b", "C", "a"}) m.Add(s);
  // The list was sorted under the other rule, so switching has to sort it again; otherwise the
  // searches below could miss entries that are present.
  m.SetCaseSensitive(true);
  int at;
  for (const char* s : {"a", "b", "C"}) EXPECT_TRUE(m.Find(s, at)) << s;
  EXPECT_FALSE(m.Find("c", at));
}

TEST(StringList, IndexErrorsNameTheIndex) {
  TStringList l;
  l.Add("a");
  EXPECT_EQ(MessageOf<EStringListError>([&] { l.Strings(5); }), "List index out of bounds (5)");
  EXPECT_EQ(MessageOf<EStringListError>([&] { l.Delete(-1); }), "List index out of bounds (-1)");
  EXPECT_EQ(MessageOf<EStringListError>([&] { l.Insert(2, "x"); }), "List index out of bounds (2)");
  EXPECT_EQ(MessageOf<EStringListError>([&] { l.Objects(1); }), "List index out of bounds (1)");
  EXPECT_EQ(MessageOf<EStringListError>([&] { l.Exchange(0, 1); }), "List index out of bounds (1)");
  // Insert accepts an index equal to the count, meaning append, whereas reading or deleting there
  // is out of bounds.
  EXPECT_NO_THROW(l.Insert(1, "b"));
}

TEST(StringList, NamesAndValues) {
  TStringList l;
  l.SetText("a=1\r\nb=2=3\r\nc\r\n");
  // The line is split at its first separator, so the second "=" belongs to the value.
  EXPECT_EQ(l.Values("B"), "2=3");
  // A line without a separator has no name or value; "c" is therefore not found by IndexOfName
  // either.
  EXPECT_EQ(l.Values("c"), "");
  EXPECT_EQ(l.Names(0), "a");
  EXPECT_EQ(l.Names(2), "");
  EXPECT_EQ(l.ValueFromIndex(1), "2=3");
  EXPECT_EQ(l.ValueFromIndex(2), "");
  EXPECT_EQ(l.IndexOfName("A"), 0);
  EXPECT_EQ(l.IndexOfName("c"), -1);
  // SetValues acts in three ways: it rewrites an existing name, appends a missing one, and deletes
  // the line when the value is empty.
  l.SetValues("a", "9");
  l.SetValues("d", "4");
  l.SetValues("b", "");
  EXPECT_EQ(Items(l), (V{"a=9", "c", "d=4"}));
  // The separator is applied when a line is looked up, so the "=" lines already in the list are
  // kept as they are.
  l.SetNameValueSeparator(':');
  l.Add("k:v");
  EXPECT_EQ(l.Values("k"), "v");
}

TEST(StringList, TextSplitsAtEveryLineBreakKind) {
  TStringList l;
  // After "z" a lone \r ends one line and the following \r\n ends an empty one, which accounts for
  // the empty item.
  l.SetText("x\r\ny\nz\r\r\nlast");
  EXPECT_EQ(Items(l), (V{"x", "y", "z", "", "last"}));
  EXPECT_EQ(l.Text(), "x\r\ny\r\nz\r\n\r\nlast\r\n");
  l.SetText("");
  EXPECT_EQ(l.Count(), 0);
  l.SetText("one\r\n");
  // A final line break ends the last line and does not start another, empty one.
  EXPECT_EQ(Items(l), (V{"one"}));
}

TEST(StringList, CommaAndDelimitedText) {
  TStringList l;
  for (const char* s : {"a b", "c", "", "d\"e"}) l.Add(s);
  // Quotes are added where a string holds a space or a quote, and an inner quote is doubled; the
  // empty string between two commas needs none.
  EXPECT_EQ(l.CommaText(), "\"a b\",c,,\"d\"\"e\"");
  TStringList back;
  back.SetCommaText(l.CommaText());
  EXPECT_EQ(Items(back), Items(l));

  struct Case {
    const char* text;
    V items;
  } cases[] = {
      {"a, b ,\"c d\",", {"a", "b", "c d", ""}},
      {"a b", {"a", "b"}},
      {"  ", {}},
      {"\"x\"y,z", {"x", "y", "z"}},
      {"\"open", {"open"}},
  };
  // These inputs show the lenient rules: spaces separate as well as commas, a trailing comma adds
  // an empty item, a closing quote ends its item even without a comma, and an unclosed quote runs
  // to the end.
  for (const auto& c : cases) {
    back.SetCommaText(c.text);
    EXPECT_EQ(Items(back), c.items) << c.text;
  }
  TStringList one;
  one.Add("");
  // Written as a pair of quotes, because an empty text would read back as a list with no items.
  EXPECT_EQ(one.CommaText(), "\"\"");

  TStringList d;
  d.SetDelimiter(';');
  // In strict mode the delimiter alone separates, so the space inside "a b" and the one after "c"
  // are kept as text.
  d.SetStrictDelimiter(true);
  d.SetDelimitedText("a b;c ;;d");
  EXPECT_EQ(Items(d), (V{"a b", "c ", "", "d"}));
  EXPECT_EQ(d.DelimitedText(), "a b;c ;;d");
  EXPECT_EQ(d.Delimiter(), ';');
}

TEST(StringList, HooksSeeEveryChange) {
  Recorder r;
  int changes = 0;
  r.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &r);
    ++changes;
  };
  r.Add("b");
  r.SetStrings(0, "c");
  // Add passes through InsertItem and SetStrings through Put, and each then announces the change
  // with its own changing and changed pair.
  EXPECT_EQ(r.log, (V{"insert 0 b", "changing", "changed", "put 0 c", "changing", "changed"}));
  EXPECT_EQ(changes, 2);

  r.log.clear();
  changes = 0;
  r.BeginUpdate();
  r.Add("x");
  r.Add("y");
  r.Delete(0);
  r.EndUpdate();
  EXPECT_EQ(changes, 1);  // one notification for the whole update
  EXPECT_EQ(r.log.front(), "update on");
  // Ending the update switches the state off first and sends the one held-back notification last.
  EXPECT_EQ(r.log.back(), "changed");
  EXPECT_NE(std::find(r.log.begin(), r.log.end(), "update off"), r.log.end());

  // Sorting, Find and IndexOf go through CompareStrings.
  Recorder s;
  s.reverse = true;
  for (const char* t : {"a", "c", "b"}) s.Add(t);
  // Turning sorting on sorts the strings that are already there, with the overridden comparison.
  s.SetSorted(true);
  EXPECT_EQ(Items(s), (V{"c", "b", "a"}));
  s.Add("d");
  // In reversed order "d" ranks first, so the new string goes to the front.
  EXPECT_EQ(Items(s), (V{"d", "c", "b", "a"}));
  EXPECT_EQ(s.IndexOf("B"), 2);
}

TEST(StringList, ObjectsTravelWithTheirStrings) {
  int freed = 0;
  {
    // The argument makes the list own its objects and destroy them along with their entries.
    TStringList l(true);
    auto* a = new Counted(freed);
    auto* b = new Counted(freed);
    l.AddObject("a", a);
    l.AddObject("b", b);
    l.AddObject("none", nullptr);
    // Move takes the entry out and puts it back at index 2, so the others shift up and the object
    // goes with its string.
    l.Move(0, 2);
    EXPECT_EQ(Items(l), (V{"b", "none", "a"}));
    EXPECT_EQ(l.Objects(2), a);
    // Swapping the ends puts b last, so the Delete below destroys b and leaves a alive.
    l.Exchange(0, 2);
    EXPECT_EQ(l.Objects(0), a);
    EXPECT_EQ(l.IndexOfObject(b), 2);
    l.Delete(2);
    EXPECT_EQ(freed, 1);
  }
  // The list's destructor freed a, the one object it still owned.
  EXPECT_EQ(freed, 2);

  // Not owning: the objects stay.
  Counted keep(freed);
  {
    TStringList l;
    l.AddObject("k", &keep);
    l.Clear();
  }
  EXPECT_EQ(freed, 2);
}

TEST(StringList, CustomSortAndAssign) {
  TStringList l;
  for (const char* s : {"ccc", "a", "bb"}) l.Add(s);
  // The callback receives positions, not strings, and a negative result puts the first entry
  // ahead; here the order is by length.
  l.CustomSort([](TStringList* list, int i, int j) {
    return static_cast<int>(list->Strings(i).size()) - static_cast<int>(list->Strings(j).size());
  });
  EXPECT_EQ(Items(l), (V{"a", "bb", "ccc"}));

  TStringList copy;
  copy.Add("old");
  // Assign replaces the contents, so "old" must be gone afterwards.
  copy.Assign(&l);
  EXPECT_EQ(Items(copy), Items(l));

  TPersistent other;
  EXPECT_EQ(MessageOf<EConvertError>([&] { copy.Assign(&other); }), "Cannot assign a TPersistent to a TStringList");
  EXPECT_EQ(MessageOf<EConvertError>([&] { copy.Assign(nullptr); }), "Cannot assign a nil to a TStringList");
}

TEST(StringList, FilesRoundTripWithWindowsLineBreaks) {
  namespace fs = std::filesystem;
  fs::path p = fs::temp_directory_path() / ("vcl_strings_" + std::to_string(::getpid()) + ".txt");
  TStringList l;
  l.Add("first");
  l.Add("");
  // These bytes are not valid UTF-8, which shows that saving and loading pass them through without
  // conversion.
  l.Add("\xE9t\xE9");
  l.SaveToFile(p.string());
  // Binary mode, so that the \r\n breaks are compared exactly as written.
  std::ifstream in(p, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "first\r\n\r\n\xE9t\xE9\r\n");

  TStringList back;
  back.LoadFromFile(p.string());
  EXPECT_EQ(Items(back), Items(l));
  // Removed so that the next load has nothing to open.
  fs::remove(p);

  EXPECT_THROW(back.LoadFromFile(p.string()), EFOpenError);
  EXPECT_EQ(Items(back), Items(l));  // a failed load keeps the list
}
