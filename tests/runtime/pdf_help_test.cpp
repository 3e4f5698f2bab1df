// PDF help: what would be run for old and new readers, readers with blanks in their path, none
// installed, and the show-once warning answered through its form.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <vcl/exceptions.h>
#include <vcl/forms.h>
#include <win/advapi32.h>
#include <win/calllog.h>
#include <win/ddeml.h>
#include <win/kernel32.h>
#include <win/winver.h>

#include "rt_pdf_help.h"
#include "rt_settings.h"

namespace fs = std::filesystem;

namespace {

// Writes the unnamed value of a key under HKEY_CLASSES_ROOT, creating the key when needed. The
// size counts the terminating zero, as a REG_SZ value requires.
void SetDefault(const std::string& key, const std::string& value) {
  win::HKEY h = nullptr;
  ASSERT_EQ(win::RegCreateKeyExA(win::HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &h,
                                 nullptr),
            win::ERROR_SUCCESS);
  win::RegSetValueExA(h, nullptr, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(value.c_str()),
                      win::DWORD(value.size() + 1));
  win::RegCloseKey(h);
}
// For the reader controls the key's existence is enough: the version is taken from its name.
void AddKey(const std::string& key) { SetDefault(key, ""); }

// The program lies in a folder with a blank in its name, so each command line also tests the
// quoting. The files only have to exist, as starts are recorded in the call log.
struct PdfHelp : ::testing::Test {
  fs::path dir, manual, program;
  void SetUp() override {
    win::settings::Reset();
    win::registry::Reset();
    vcl::dialog_answers::Clear();
    dir = fs::temp_directory_path() / ("cb_pdf_" + std::to_string(::getpid()));
    fs::create_directories(dir / "Reader 9");
    manual = dir / "Manual.pdf";
    std::ofstream(manual) << "%PDF-1.4";
    program = dir / "Reader 9" / "reader";
    std::ofstream(program) << "#!";
  }
  void TearDown() override {
    vcl::dialog_answers::Clear();
    win::settings::Reset();
    win::registry::Reset();
    fs::remove_all(dir);
  }
  // The command lines started since the log was last cleared, in order.
  std::vector<std::string> Runs() {
    std::vector<std::string> out;
    for (auto& c : win::calllog::CallsOf("WinExec")) out.push_back(c.args[0]);
    return out;
  }
  // The commands sent to the reader over DDE. An empty list means that it was only started.
  std::vector<std::string> DdeSent() {
    std::vector<std::string> out;
    for (auto& c : win::calllog::CallsOf("DdeClientTransaction")) out.push_back(c.args[0]);
    return out;
  }
  std::string Quoted(const fs::path& p) { return "\"" + p.string() + "\""; }
};

TEST_F(PdfHelp, ANewReaderStartsAtThePageAndIsToldWhereToGo) {
  SetDefault("acrobat\\Shell\\Open\\Command", Quoted(program) + " /u \"%1\"");
  AddKey("AcroPDF.PDF.1");
  // The option /u and the quoted "%1" are cut out, but the blank before each stays. That leaves
  // two blanks at the end, and a third comes with the arguments in the command line below.
  EXPECT_EQ(rt::GetPdfReaderCommand(), Quoted(program) + "  ");
  EXPECT_EQ(rt::GetPdfReaderVersion(rt::GetPdfReaderCommand()), 7);
  EXPECT_TRUE(rt::OpenPdfAtPage(manual.string(), 12));
  EXPECT_EQ(Runs(), (std::vector<std::string>{Quoted(program) + "   /a pagemode=bookmarks&page=12 " + Quoted(manual)}));
  // The reader counts pages from zero in this command, so page 12 is sent as 11. The start
  // arguments above keep the 12.
  EXPECT_EQ(DdeSent(), (std::vector<std::string>{"[DocGoTo(NULL, 11)]"}));
  auto connect = win::calllog::CallsOf("DdeConnect");
  ASSERT_EQ(connect.size(), 1u);
  EXPECT_EQ(connect[0].args[1], "acroview");
  EXPECT_EQ(connect[0].args[2], "control");
  EXPECT_EQ(connect[0].args[3], "36");
  EXPECT_EQ(connect[0].args[4], "1004");
  EXPECT_EQ(win::calllog::CallsOf("DdeUninitialize").size(), 1u);
}

TEST_F(PdfHelp, ARequestThatCannotBeDeliveredIsNoSuccess) {
  SetDefault("acrobat\\Shell\\Open\\Command", Quoted(program) + " \"%1\"");
  AddKey("AcroPDF.PDF.1");
  win::settings::SetDdeServerAvailable(false);
  EXPECT_FALSE(rt::OpenPdfAtPage(manual.string(), 2));
  // The reader was started, but the result is false because it could not be told the page.
  EXPECT_EQ(Runs().size(), 1u);
  EXPECT_EQ(win::calllog::CallsOf("DdeFreeStringHandle").size(), 2u);  // freed on this path too

  win::settings::SetDdeServerAvailable(true);
  // WinExec reports success only with values above 31, so 2 is a failed start.
  win::settings::SetWinExecResult(2);  // the start fails: nothing is sent
  win::calllog::Clear();
  EXPECT_FALSE(rt::OpenPdfAtPage(manual.string(), 2));
  EXPECT_TRUE(DdeSent().empty());
}

TEST_F(PdfHelp, AnOldReaderWarnsOnceForPagesAndOpensTheFileAlone) {
  // Here the command is found through the extension: .PDF names the class PdfFile, and the class
  // holds the command.
  SetDefault(".PDF", "PdfFile");
  SetDefault("PdfFile\\Shell\\Open\\Command", Quoted(program) + " %1");
  AddKey("PDF.PdfCtrl.5");
  EXPECT_EQ(rt::GetPdfReaderVersion(rt::GetPdfReaderCommand()), 5);

  // Page 1 needs no warning, because the file opens there anyway.
  EXPECT_TRUE(rt::OpenPdfAtPage(manual.string(), 1));
  EXPECT_TRUE(vcl::dialog_answers::Shown().empty());
  EXPECT_EQ(Runs(), (std::vector<std::string>{Quoted(program) + "  " + Quoted(manual)}));

  // Page 3: the warning first; its check box ticked and OK pressed switch it off for good.
  vcl::dialog_answers::Set("AcrobatReaderWarning.CheckBox1", "1");
  vcl::dialog_answers::Press("AcrobatReaderWarning.ButtonOK");
  EXPECT_TRUE(rt::IsAcrobatWarningEnabled());
  EXPECT_TRUE(rt::OpenPdfAtPage(manual.string(), 3));
  EXPECT_EQ(vcl::dialog_answers::Shown(), (std::vector<std::string>{"AcrobatReaderWarning"}));
  EXPECT_FALSE(rt::IsAcrobatWarningEnabled());
  EXPECT_EQ(Runs().size(), 2u);
  // An old reader gets the same command line for page 3 as for page 1: no page argument, and
  // nothing over DDE.
  EXPECT_EQ(Runs()[1], Runs()[0]);
  EXPECT_TRUE(DdeSent().empty());

  EXPECT_TRUE(rt::OpenPdfAtPage(manual.string(), 3));
  // Still the one warning from before, as the second request for page 3 brought up no other.
  EXPECT_EQ(vcl::dialog_answers::Shown().size(), 1u);
}

TEST_F(PdfHelp, TheWarningWithoutTheTickStaysOn) {
  SetDefault("acrobat\\Shell\\Open\\Command", Quoted(program));
  AddKey("PDF.PdfCtrl.1");
  vcl::dialog_answers::Press("AcrobatReaderWarning.ButtonOK");
  // The environment can name a folder in which the picture is kept. Otherwise it goes into the
  // test's own folder and is deleted with it.
  const char* pictures = std::getenv("CB_DIALOG_PNG");
  vcl::dialog_answers::SetPngFolder(pictures ? pictures : (dir / "png").string());
  EXPECT_TRUE(rt::OpenPdfAtPage(manual.string(), 4));
  EXPECT_TRUE(fs::exists(fs::path(vcl::dialog_answers::PngFolder()) / "AcrobatReaderWarning.png"));
  EXPECT_EQ(vcl::dialog_answers::Shown().size(), 1u);
  // OK alone does not switch the warning off: it takes the ticked check box as well.
  EXPECT_TRUE(rt::IsAcrobatWarningEnabled());
}

TEST_F(PdfHelp, TheVersionComesFromTheProgramWhenNoControlIsRegistered) {
  SetDefault("acrobat\\Shell\\Open\\Command", Quoted(program) + " \"%1\"");
  win::settings::SetFileVersion(program.string(), 8, 1, 0, 0);
  EXPECT_EQ(rt::GetPdfReaderVersion(rt::GetPdfReaderCommand()), 8);
  EXPECT_EQ(rt::GetFileVersion(program.string()), (uint64_t(8) << 48) | (uint64_t(1) << 32));
  win::settings::ClearFileVersions();
  EXPECT_EQ(rt::GetFileVersion(program.string()), 0u);  // no version resource
  // A program that exists but carries no version counts as version 4, an old reader. 0 is kept for
  // having no reader at all.
  EXPECT_EQ(rt::GetPdfReaderVersion(rt::GetPdfReaderCommand()), 4);
  // any other failure to read the version is an operating-system error
  EXPECT_THROW(rt::GetFileVersion((dir / "no such program").string()), vcl::EOSError);
}

TEST_F(PdfHelp, AnUnquotedPathWithBlanksIsQuotedBeforeItRuns) {
  // "/u" inside the path stays; the option "/u" goes.
  fs::create_directories(dir / "utils dir");
  fs::path tool = dir / "utils dir" / "reader";
  std::ofstream(tool) << "#!";
  SetDefault("acrobat\\Shell\\Open\\Command", tool.string() + " /u %1");
  AddKey("AcroPDF.PDF.1");
  const std::string command = rt::GetPdfReaderCommand();
  EXPECT_EQ(command, tool.string() + "  ");
  // The path has a blank and no quotes, so its end is not the first blank. The whole path has to
  // come back, or the wrong program would be run.
  EXPECT_EQ(rt::GetPdfReaderProgram(command), tool.string());
  EXPECT_TRUE(rt::OpenPdfAtPage(manual.string(), 5));
  EXPECT_EQ(Runs(), (std::vector<std::string>{Quoted(tool) + "   /a pagemode=bookmarks&page=5 " + Quoted(manual)}));
}

TEST_F(PdfHelp, NoReaderMeansNothingStartsAndNothingRaises) {
  EXPECT_EQ(rt::GetPdfReaderCommand(), "");
  EXPECT_EQ(rt::GetPdfReaderVersion(""), 0);
  EXPECT_FALSE(rt::OpenPdfAtPage(manual.string(), 2));
  // A registered command whose program is not there.
  SetDefault("acrobat\\Shell\\Open\\Command", (dir / "gone" / "reader").string() + " -s %1");
  // A registered command is not enough: without the program file the version is 0, and opening
  // stops before anything is started or shown.
  EXPECT_EQ(rt::GetPdfReaderVersion(rt::GetPdfReaderCommand()), 0);
  EXPECT_FALSE(rt::OpenPdfAtPage(manual.string(), 2));
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(vcl::dialog_answers::Shown().empty());
}

TEST_F(PdfHelp, AMissingFileIsLookedForInTheHelpFolderThenGivesUp) {
  SetDefault("acrobat\\Shell\\Open\\Command", Quoted(program));
  AddKey("AcroPDF.PDF.1");
  // The reader is in order here, so only the missing document can be the reason that nothing runs.
  EXPECT_FALSE(rt::OpenPdfAtPage((dir / "nowhere" / "Other.pdf").string(), 1));
  EXPECT_TRUE(Runs().empty());
  EXPECT_NE(rt::GetHelpFolder(), "");
}

}  // namespace
