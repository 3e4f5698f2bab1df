/*
 * Checks the lists of recent and favourite filter expressions: how they are created with a server
 * module, stored in the host's options when it goes, and read back by the next one. The hooks
 * installed by the fixture tie the two global lists to the module's life, so creating and
 * destroying a module is how most tests load and save. Pointers to the lists or their entries must
 * not be used after the module is destroyed. Other tests cover the escaping of stored text, limits
 * on damaged counts, failing saves, an older text format and the notice given on a move.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include <vcl/exceptions.h>

#include "host/client.h"
#include "host/record.h"
#include "host/text.h"
#include "rt_recent_expressions.h"
#include "rt_server_implementation.h"

namespace fs = std::filesystem;
using rt::FavoriteExpressions;
using rt::RecentExpressions;

namespace {

class ListModule : public rt::TServerModule {
 public:
  // The module's name is part of the option section names below, so the two have to change
  // together.
  explicit ListModule(hostapi::IClient* client) : TServerModule(client, "Lists") {}

 protected:
  win::ComPtr<hostapi::IServerDocument> NewDocumentInstance(const std::u16string&, const std::u16string&) override {
    return {};
  }
};

const std::u16string kRecent = u"Recent Lists Filter Expressions";
const std::u16string kFavorite = u"Favorite Lists Filter Expressions";

struct ExpressionLists : ::testing::Test {
  host::Client& client = host::TheClient();
  host::OptionsManager& options = client.Options();

  // The hooks must be in place before a module is created, since they are what creates the lists.
  void SetUp() override {
    host::ResetHost();
    rt::InstallExpressionListHooks();
  }
  // The module goes first, while its destruction hook is still set. Lists created without a module
  // are freed next, and the host is reset last because saving writes to its options.
  void TearDown() override {
    module.reset();
    rt::FreeExpressionLists();
    rt::ModuleCreationHook = nullptr;
    rt::ModuleDestructionHook = nullptr;
    rt::SetClient(nullptr);
    host::ResetHost();
  }
  // Held as the host holds it, by a reference.
  void Create() { module = win::ComPtr<ListModule>(new ListModule(&client)); }
  void Destroy() { module.reset(); }
  std::u16string Stored(const std::u16string& section, const std::u16string& key) {
    return options.Value(u"Lists", section, key).value_or(u"<none>");
  }
  void Store(const std::u16string& section, const std::string& key, const std::string& value) {
    options.SetValue(u"Lists", section, host::Utf8ToWide(key), host::Utf8ToWide(value));
  }
  win::ComPtr<ListModule> module;
};

TEST_F(ExpressionLists, FreshModuleHasOnlyTheBuiltInEntry) {
  Create();
  ASSERT_TRUE(RecentExpressions && FavoriteExpressions);
  ASSERT_EQ(RecentExpressions->Count(), 1);
  // The built-in entry has an empty text and stands first in the recent list. The favourites have
  // no such entry.
  rt::TRecentExpression* all = RecentExpressions->GetExpression(0);
  EXPECT_TRUE(all->BuiltIn);
  EXPECT_EQ(all->Description, "(All)");
  EXPECT_EQ(RecentExpressions->Strings(0), "");
  EXPECT_EQ(FavoriteExpressions->Count(), 0);
  // An index outside the list gives null on either side and does not raise.
  EXPECT_EQ(RecentExpressions->GetExpression(1), nullptr);
  EXPECT_EQ(RecentExpressions->GetExpression(-1), nullptr);
}

TEST_F(ExpressionLists, RoundTripThroughTheHostOptions) {
  Create();
  RecentExpressions->AddExpression("IsPart", "parts", rt::hfZoom, false);
  RecentExpressions->AddExpression("a|b\r\nc", "", rt::hfMask | rt::hfSelect, true);
  // An empty expression is not added, so the recent list holds the built-in entry and two others.
  RecentExpressions->AddExpression("", "ignored", 7, true);
  FavoriteExpressions->AddExpression("x\r\n|y", "bar after a break", 7, false);
  Destroy();
  EXPECT_EQ(RecentExpressions, nullptr);

  EXPECT_EQ(Stored(kRecent, u"NewFileFormat"), u"True");
  EXPECT_EQ(Stored(kRecent, u"RecentExpressionCount"), u"3");
  // The built-in entry takes number 1 and is counted but not written, so the stored expressions
  // start at 2.
  EXPECT_EQ(Stored(kRecent, u"RecentExpression1"), u"<none>");
  EXPECT_EQ(Stored(kRecent, u"RecentExpression2"), u"IsPart");
  EXPECT_EQ(Stored(kRecent, u"RecentDescription2"), u"parts");
  EXPECT_EQ(Stored(kRecent, u"RecentHighlightParams2"), u"Select=False|Zoom=True|ClearExisting=False|Mask=False");
  // A bar is doubled and a line break becomes a single bar: "a|b", break, "c" is stored as
  // "a||b|c".
  EXPECT_EQ(Stored(kRecent, u"RecentExpression3"), u"a||b|c");
  EXPECT_EQ(Stored(kFavorite, u"FavoriteExpressionCount"), u"1");
  EXPECT_EQ(Stored(kFavorite, u"FavoriteExpression1"), u"x|||y");

  // A second module reads what the first one stored. The built-in entry is made anew in front, not
  // read.
  Create();
  ASSERT_EQ(RecentExpressions->Count(), 3);
  EXPECT_TRUE(RecentExpressions->GetExpression(0)->BuiltIn);
  rt::TRecentExpression* first = RecentExpressions->GetExpression(1);
  EXPECT_EQ(first->Text, "IsPart");
  EXPECT_EQ(first->Description, "parts");
  EXPECT_EQ(first->HighlightFlags, rt::hfZoom);
  EXPECT_FALSE(first->ClearExisting);
  rt::TRecentExpression* second = RecentExpressions->GetExpression(2);
  EXPECT_EQ(second->Text, "a|b\r\nc");
  EXPECT_EQ(second->HighlightFlags, rt::hfMask | rt::hfSelect);
  EXPECT_TRUE(second->ClearExisting);
  ASSERT_EQ(FavoriteExpressions->Count(), 1);
  EXPECT_EQ(FavoriteExpressions->Strings(0), "x\r\n|y");
  EXPECT_EQ(FavoriteExpressions->GetExpression(0)->Description, "bar after a break");
  EXPECT_FALSE(FavoriteExpressions->GetExpression(0)->ClearExisting);
}

TEST(ExpressionEscaping, BarsAndLineBreaksComeBackUnchanged) {
  struct Case {
    std::string text, stored;
  } cases[] = {
      {"plain", "plain"},         {"a|b", "a||b"},          {"a\r\nb", "a|b"},        {"a|\r\nb", "a|||b"},
      {"a\r\n|b", "a|||b"},       {"||", "||||"},           {"a\r\n\r\nb", "a||b"},   {"|\r\n", "|||"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::EscapeExpression(c.text), c.stored) << c.text;
  }
  // A bar just before a line break stores like one just after it, and reads back as the latter;
  // an empty line inside a text stores like a bar.
  const std::pair<std::string, std::string> read[] = {
      {"plain", "plain"}, {"a|b", "a|b"},     {"a\r\nb", "a\r\nb"}, {"a\r\n|b", "a\r\n|b"},
      {"||", "||"},       {"a|\r\nb", "a\r\n|b"}, {"|\r\n", "\r\n|"},   {"a\r\n\r\nb", "a|b"},
      {"|||x", "|||x"},   {"x\r\n", "x\r\n"},
  };
  // Three stored bars are read as a line break followed by a bar, so "a|||b" comes back with the
  // break first, whichever order it was written in.
  for (const auto& [text, back] : read)
    EXPECT_EQ(rt::UnescapeExpression(rt::EscapeExpression(text)), back) << text;
}

TEST_F(ExpressionLists, StoredCountsAreBoundedByTheLimit) {
  Store(kRecent, "NewFileFormat", "true");
  // The recent list stops at 100 entries with the built-in one among them, so it ends at r100,
  // having read 99 stored ones. The favourites have no built-in entry and end at f100.
  Store(kRecent, "RecentExpressionCount", "121");
  for (int n = 2; n <= 121; ++n) Store(kRecent, "RecentExpression" + std::to_string(n), "r" + std::to_string(n));
  Store(kFavorite, "NewFileFormat", "True");
  // A count this large must be cut to the limit before it is used for reading.
  Store(kFavorite, "FavoriteExpressionCount", std::to_string(INT_MAX));
  for (int n = 1; n <= 120; ++n) Store(kFavorite, "FavoriteExpression" + std::to_string(n), "f" + std::to_string(n));
  Create();
  ASSERT_EQ(RecentExpressions->Count(), 100);
  EXPECT_TRUE(RecentExpressions->GetExpression(0)->BuiltIn);
  EXPECT_EQ(RecentExpressions->Strings(1), "r2");
  EXPECT_EQ(RecentExpressions->Strings(99), "r100");
  ASSERT_EQ(FavoriteExpressions->Count(), 100);
  EXPECT_EQ(FavoriteExpressions->Strings(99), "f100");

  // A full list drops the new entry; it does not push out an old one.
  FavoriteExpressions->AddExpression("one too many", "", 7, true);
  EXPECT_EQ(FavoriteExpressions->Count(), 100);
  EXPECT_EQ(FavoriteExpressions->Strings(99), "f100");
}

TEST_F(ExpressionLists, NegativeCountReadsNothing) {
  Store(kFavorite, "NewFileFormat", "True");
  // A negative count is treated as an empty list, even though an expression is stored under number
  // 1.
  Store(kFavorite, "FavoriteExpressionCount", "-5");
  Store(kFavorite, "FavoriteExpression1", "kept out");
  Create();
  EXPECT_EQ(FavoriteExpressions->Count(), 0);
}

TEST_F(ExpressionLists, HighlightParametersAreRead) {
  // With no parameters at all, every flag is on and existing marks are cleared. Once some are
  // given, those left out are off. ClearExisting wins over the older Clear when both are there.
  struct Case {
    std::string params;
    uint8_t flags;
    bool clear;
  } cases[] = {
      {"", 7, true},
      {"Zoom=True|Select=false", rt::hfZoom, false},
      {"Select=TRUE|Zoom=False|ClearExisting=true|Mask=True", rt::hfSelect | rt::hfMask, true},
      {"Select=False|Zoom=False|Clear=True|Mask=False", 0, true},  // the older key
      {"Clear=True|ClearExisting=False", 0, false},
  };
  Store(kFavorite, "NewFileFormat", "True");
  Store(kFavorite, "FavoriteExpressionCount", std::to_string(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Stored numbers start at 1 and list indexes at 0, so case i is stored as i + 1.
    Store(kFavorite, "FavoriteExpression" + std::to_string(i + 1), "e" + std::to_string(i));
    Store(kFavorite, "FavoriteHighlightParams" + std::to_string(i + 1), cases[i].params);
  }
  Create();
  ASSERT_EQ(FavoriteExpressions->Count(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    rt::TRecentExpression* e = FavoriteExpressions->GetExpression(static_cast<int>(i));
    EXPECT_EQ(e->HighlightFlags, cases[i].flags) << cases[i].params;
    EXPECT_EQ(e->ClearExisting, cases[i].clear) << cases[i].params;
  }
}

TEST_F(ExpressionLists, AFailedSaveDoesNotStopTheOtherList) {
  Create();
  RecentExpressions->AddExpression("lost", "", 7, true);
  FavoriteExpressions->AddExpression("kept", "", 7, true);
  host::FailOn("IOptionsWriter.ClearSection(\"Recent Lists Filter Expressions\")", win::E_ACCESSDENIED);
  // The error is raised only after both lists have been dealt with: the favourites are stored and
  // both pointers are null although the recent list failed first.
  EXPECT_THROW(rt::FreeExpressionLists(), vcl::EOleSysError);
  EXPECT_EQ(RecentExpressions, nullptr);
  EXPECT_EQ(FavoriteExpressions, nullptr);
  EXPECT_EQ(Stored(kFavorite, u"FavoriteExpression1"), u"kept");
  EXPECT_EQ(Stored(kRecent, u"RecentExpression2"), u"<none>");

  // The same through the module's destruction, with the favourite list failing this time.
  host::ClearFailures();
  // The module is still alive, so its creation hook will not run again and the lists are made by
  // hand.
  rt::CreateExpressionLists();
  RecentExpressions->AddExpression("saved", "", 7, true);
  FavoriteExpressions->AddExpression("not saved", "", 7, true);
  host::FailOn("IOptionsWriter.ClearSection(\"Favorite Lists Filter Expressions\")", win::E_FAIL);
  // Here the failed save does not come out as an exception, and the other list is stored all the
  // same.
  Destroy();
  EXPECT_EQ(RecentExpressions, nullptr);
  EXPECT_EQ(Stored(kRecent, u"RecentExpression2"), u"saved");
  // Clearing the section failed before anything was written, so the value from the first save is
  // still there.
  EXPECT_EQ(Stored(kFavorite, u"FavoriteExpression1"), u"kept");
}

TEST_F(ExpressionLists, LegacyTextFile) {
  fs::path file = fs::temp_directory_path() / ("cb_filters_" + std::to_string(::getpid()) + ".Txt");
  {
    std::ofstream out(file, std::ios::binary);
    // Empty lines separate the expressions, and extra ones at the start or in between add no
    // entries. Lines of one expression are joined with CR LF, whichever ending the file has.
    out << "\n\nIsPart\r\nAnd IsPin\n\n\nIsWire\nOr IsBus";  // no empty line after the last
  }
  Create();
  FavoriteExpressions->Load(file.string());  // no "NewFileFormat": read as text
  ASSERT_EQ(FavoriteExpressions->Count(), 2);
  EXPECT_EQ(FavoriteExpressions->Strings(0), "IsPart\r\nAnd IsPin");
  EXPECT_EQ(FavoriteExpressions->Strings(1), "IsWire\r\nOr IsBus");
  rt::TRecentExpression* e = FavoriteExpressions->GetExpression(1);
  // The text format has no parameters or descriptions, so the entries get the defaults: all flags,
  // clearing on, no description.
  EXPECT_EQ(e->HighlightFlags, 7);
  EXPECT_TRUE(e->ClearExisting);
  EXPECT_EQ(e->Description, "");
  fs::remove(file);
  FavoriteExpressions->LoadFromTextFile(file.string());  // missing: unchanged
  EXPECT_EQ(FavoriteExpressions->Count(), 2);
}

TEST_F(ExpressionLists, MoveKeepsTheEntryAndTellsTheListeners) {
  Create();
  FavoriteExpressions->AddExpression("a", "first", 1, false);
  FavoriteExpressions->AddExpression("b", "second", 2, true);
  rt::TRecentExpression* a = FavoriteExpressions->GetExpression(0);
  int calls = 0;
  // The listener is registered under the fixture's address, which is also the key for removing it.
  // It refers to a local counter and so has to be removed before the test ends.
  FavoriteExpressions->Listeners().Add(this, [&](rt::TRecentExpressionList* l) {
    EXPECT_EQ(l, FavoriteExpressions);
    ++calls;
  });
  // Moving an entry onto its own place is no change, and the listeners are not called.
  FavoriteExpressions->Move(0, 0);
  EXPECT_EQ(calls, 0);
  FavoriteExpressions->Move(0, 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(FavoriteExpressions->Strings(1), "a");
  // The same object has moved, not a copy, so pointers to an entry stay valid across a move.
  EXPECT_EQ(FavoriteExpressions->GetExpression(1), a);
  EXPECT_EQ(a->Description, "first");
  FavoriteExpressions->Listeners().Remove(this);
}

}  // namespace
