// The host's translation files: what a good file gives the translation manager, the host's dialog
// font and its font adjustment; a bad file is refused with its line and changes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/client.h"
#include "win/gdi.h"

namespace fs = std::filesystem;

namespace {

// Writes small translation files and loads them through the client's UseLanguage, then asks the
// translation manager, the dialog font and the localisation preference what came of it. A good
// file must set all of these together. A bad file must set none of them, and its error must give
// the file and line. The host is reset around each test because this state lives in the client
// singleton.
class Translations : public ::testing::Test {
 protected:
  void SetUp() override {
    host::ResetHost();
    file_ = fs::temp_directory_path() / ("host_translation_" + std::to_string(::getpid()) + ".lng");
  }
  void TearDown() override {
    host::ResetHost();
    fs::remove(file_);
  }
  // Binary mode keeps the bytes as given, among them the mixed line ends and the broken UTF-8. The
  // stream is closed on return, so the file is complete when the host reads it.
  void Write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  // Translate returns 0 for unknown texts too; only the found flag tells a hit from a miss.
  std::u16string Find(const std::u16string& context, const std::u16string& key, bool& found) {
    std::u16string text;
    EXPECT_EQ(host::TheClient().Translations().Translate(context, key, text, found), 0);
    return text;
  }
  fs::path file_;
};

TEST_F(Translations, AGoodFileGivesItsTextsFontAndAdjustment) {
  // Puts the tolerated oddities into one file: a byte order mark, mixed line ends, both comment
  // signs, blank lines and a section with an empty context.
  Write("\xEF\xBB\xBF# comment\r\n[Language]\nName = Deutsch\nDialogFont = Tahoma, 9, bold\n\n"
        "[DlgImportSetup]\nCaption.' Import' = \\sImportieren\\s\n; another comment\n"
        "[Label1]\nCaption.'Don''t = stop' =  Nicht\\nhalten  \n[]\nHint.'' = Leer\n");
  std::string error;
  ASSERT_TRUE(host::TheClient().UseLanguage(file_.string(), false, &error)) << error;
  bool found = false;
  // Spaces inside the quotes belong to the key. Plain spaces around a translation are trimmed, as
  // "Nicht" below shows, so \s is the way to keep them.
  EXPECT_EQ(Find(u"DlgImportSetup", u"Caption.' Import'", found), u" Importieren ");
  EXPECT_TRUE(found);
  // The doubled quote stays doubled in the key, and the '=' inside the quotes does not end it.
  EXPECT_EQ(Find(u"Label1", u"Caption.'Don''t = stop'", found), u"Nicht\nhalten");
  EXPECT_EQ(Find(u"", u"Hint.''", found), u"Leer");
  Find(u"Label2", u"Caption.'Don''t = stop'", found);
  EXPECT_FALSE(found);  // another context
  bool active = false;
  host::TheClient().Translations().GetActive(active);
  EXPECT_TRUE(active);
  EXPECT_TRUE(host::PrefBool("UseLocalizedDialogs"));

  bool valid = false;
  std::u16string face;
  int32_t size = 0, style = 0, charset = 0;
  win::COLORREF colour = 0;
  host::TheClient().GetDialogFont(0, valid, face, size, style, colour, charset);
  EXPECT_TRUE(valid);
  EXPECT_EQ(face, u"Tahoma");
  EXPECT_EQ(size, 9);
  // "bold" arrives as style 1.
  EXPECT_EQ(style, 1);

  win::LOGFONTA lf{};
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "MS Sans Serif");
  // The result tells whether the font was altered: 1 when the face becomes Tahoma, 0 on the second
  // call because it already is.
  EXPECT_EQ(host::TheClient().Translations().UpdateFont(lf), 1);
  EXPECT_STREQ(lf.lfFaceName, "Tahoma");
  EXPECT_EQ(host::TheClient().Translations().UpdateFont(lf), 0);  // nothing more to change
}

TEST_F(Translations, ABadFileIsRefusedWithItsLineAndChangesNothing) {
  // Added directly, not from a file, so the loop can check that a refused file leaves existing
  // entries alone.
  host::TheClient().Translations().AddTranslation(u"A", u"Caption.'x'", u"kept");
  // Lines count from 1. Of the two encoding cases, \xFC alone is a Latin-1 letter, and
  // \xED\xA0\x80 spells a surrogate, which UTF-8 forbids.
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"Caption.'OK' = Gut\n", ":1: an entry comes before the first [CONTEXT]"},
      {"[A]\nCaption.'OK = Gut\n", ":2: the quoted text has no closing quote"},
      {"[A]\nCaption = Gut\n", ":2: an entry is NAME.'TEXT' = TRANSLATION"},
      {"[A]\nCaption.'OK' Gut\n", ":2: '=' must follow the quoted text"},
      {"[A\n", ":1: a section header is [CONTEXT]"},
      {"[A]\nCaption.'OK' = a\\q\n", ":2: unknown escape \\q"},
      {"[A]\nCaption.'OK' = a\\\n", ":2: a backslash ends the line"},
      {"[A]\nCaption.'OK' = Gut\nCaption.'OK' = Gut\n", ":3: Caption.'OK' in [A] is given twice (also on line 2)"},
      {"[A]\nCaption.'OK' = G\xFCt\n", ":2: the line is not UTF-8"},
      {"[A]\nCaption.'OK' = \xED\xA0\x80\n", ":2: the line is not UTF-8"},
      {"[Language]\nFont = Arial\n", ":2: unknown language setting 'Font'"},
      {"[Language]\nDialogFont = Tahoma\n", ":2: DialogFont is FACE, SIZE"},
      {"[Language]\nDialogFont = Tahoma, 900\n", ":2: the DialogFont size '900'"},
      {"[Language]\nDialogFont = Tahoma, 9, wide\n", ":2: unknown DialogFont style 'wide'"},
  };
  for (const auto& c : cases) {
    Write(c.text);
    std::string error;
    EXPECT_FALSE(host::TheClient().UseLanguage(file_.string(), false, &error)) << c.text;
    // The path must be followed directly by the line number and the message.
    EXPECT_NE(error.find(file_.string() + c.says), std::string::npos) << error;
    // The flags start as true, so the checks for false need the calls to write them.
    bool found = false, active = true, valid = true;
    EXPECT_EQ(Find(u"A", u"Caption.'x'", found), u"kept");
    host::TheClient().Translations().GetActive(active);
    EXPECT_FALSE(active);
    std::u16string face;
    int32_t size, style, charset;
    win::COLORREF colour;
    host::TheClient().GetDialogFont(0, valid, face, size, style, colour, charset);
    EXPECT_FALSE(valid);
    EXPECT_FALSE(host::PrefBool("UseLocalizedDialogs"));
  }
  std::string error;
  // A file that cannot be read has no line to report, so only the reason is checked.
  EXPECT_FALSE(host::TheClient().UseLanguage((file_.string() + ".missing"), false, &error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

}  // namespace
