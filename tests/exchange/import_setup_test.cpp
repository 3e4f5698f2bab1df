// The drawing check and the import setup dialog, answered by input; the import command's refusals.
#include <fstream>

#include <vcl/forms.h>
#include <win/input.h>

#include "../runtime/child_process.h"
#include "cad_bridge_main.h"
#include "dlg_import_setup.h"
#include "dwg_engine.h"
#include "setup_host.h"
#include "xp_edits2.h"
#include "xp_groups.h"

namespace importtest {
namespace {

using vcl::dialog_answers::Press;
using vcl::dialog_answers::Set;

class ImportSetup : public SetupHost {};

// The second argument of SetState_Controls picks the unit of the width texts, 0 for mil and 1 for
// mm. The options themselves hold whole mil in both rounds.
TEST_F(ImportSetup, TheDialogShowsTheThresholdsInTheDrawingsUnits) {
  ex::TOptions options;
  for (const bool metric : {false, true}) {
    std::unique_ptr<ex::TDlgImportSetup> d(vcl::CreateForm<ex::TDlgImportSetup>(nullptr));
    d->SetState_Controls(options, metric ? 1 : 0);
    EXPECT_EQ(d->Caption(), " Import from AutoCAD");
    EXPECT_EQ(d->ClientWidth(), 293);
    EXPECT_EQ(d->ClientHeight(), 321);
    EXPECT_EQ(d->gbLineWidth()->Caption(), metric ? " AutoCAD to Kelmor Line Width Mapping (mm) "
                                                  : " AutoCAD to Kelmor Line Width Mapping (mil) ");
    // One mil is 0.0254 mm, so the defaults 10, 12 and 30 mil read 0.254, 0.3048 and 0.762.
    EXPECT_EQ(d->Edit("ebSmallest")->GetText(), metric ? "0.254" : "10");
    EXPECT_EQ(d->Edit("ebSmall")->GetText(), metric ? "0.3048" : "12");
    EXPECT_EQ(d->Edit("ebMedium")->GetText(), metric ? "0.762" : "30");
    EXPECT_EQ(d->Edit("ebScale")->GetText(), "1");
    EXPECT_EQ(d->RGBlocks()->ItemIndex(), 1) << "ExplodeBlocks preselects the primitives";
    auto* scale = dynamic_cast<vcl::TControl*>(d->FindComponent("ebScale"));
    EXPECT_EQ(scale->Left(), 80);
    EXPECT_EQ(scale->Top(), 219);
    // unchanged and confirmed, the metric texts give back the same whole mil
    ex::TOptions copy = options;
    // Validate returns an empty string when it accepts the controls, otherwise the message to
    // show. It has to turn 0.3048 mm back into exactly 12 mil, so that confirming an untouched
    // dialog does not shift the thresholds.
    EXPECT_EQ(d->Validate(copy), "");
    EXPECT_EQ(copy.ImportSmallest, 10);
    EXPECT_EQ(copy.ImportSmall, 12);
    EXPECT_EQ(copy.ImportMedium, 30);
  }
}

// The answers are queued first and are used when RunImportSetupDialog shows its form; Button3
// confirms it.
TEST_F(ImportSetup, EveryControlAnsweredAndOkSavesExactlyWhatWasAccepted) {
  // This object is shared by the whole process, so values left by an earlier test are reset first.
  ex::TOptions& options = ex::Options();
  options.SetDefaults();
  Set("DlgImportSetup.RGBlocks", "Import as components");
  Set("DlgImportSetup.ebSmallest", "8");
  Set("DlgImportSetup.ebSmall", "15");
  Set("DlgImportSetup.ebMedium", "40");
  Set("DlgImportSetup.ebScale", "2.5");
  Press("DlgImportSetup.Button3");
  ASSERT_TRUE(ex::RunImportSetupDialog(options, Fixture("lines.dxf")));
  ex::TOptions expected;
  expected.ExplodeBlocks = false;
  expected.ImportSmallest = 8;
  expected.ImportSmall = 15;
  expected.ImportMedium = 40;
  expected.Scale = 2.5;
  // Comparing the whole file, not single keys, also shows that nothing but the accepted values
  // changed. Written saves a second object through the same file and then puts these bytes back.
  const std::string saved = Bytes(ex::OptionsFileName());
  EXPECT_EQ(saved, Written(expected));
  EXPECT_FALSE(options.ExplodeBlocks);
  EXPECT_EQ(options.Scale, 2.5);

  // a metric drawing: 1 mm is 39 mil
  vcl::dialog_answers::Clear();
  // The results are rounded to the nearest mil, not cut off: 1 / 0.0254 is 39.37 and gives 39, 1.5
  // gives 59.06 and so 59, and 2 gives 78.74 and so 79.
  Set("DlgImportSetup.ebSmallest", "1");
  Set("DlgImportSetup.ebSmall", "1.5");
  Set("DlgImportSetup.ebMedium", "2");
  Press("DlgImportSetup.Button3");
  ASSERT_TRUE(ex::RunImportSetupDialog(options, Fixture("metric.dxf")));
  EXPECT_EQ(options.ImportSmallest, 39);
  EXPECT_EQ(options.ImportSmall, 59);
  EXPECT_EQ(options.ImportMedium, 79);
}

TEST_F(ImportSetup, CancelEscapeAndEveryBadValueChangeNothing) {
  ex::TOptions& options = ex::Options();
  options.SetDefaults();
  // Each row spoils one field and names the start of the message expected for it. The value
  // 99999999999 is numeric but does not fit 32 bits. A Smallest of 20 is a valid number by itself
  // and fails only because Small is still 12.
  const struct {
    const char* control;
    const char* value;
    const char* said;
  } bad[] = {
      {"ebSmallest", "ten", "The Smallest line width 'ten' is not valid"},
      {"ebSmall", "-3", "The Small line width '-3' is not valid"},
      {"ebMedium", "99999999999", "The Medium line width '99999999999' is not valid"},
      {"ebSmallest", "20", "The line widths are not in order"},
      {"ebScale", "0", "The scale '0' is not valid"},
      {"ebScale", "-1", "The scale '-1' is not valid"},
      {"ebScale", "inf", "The scale 'inf' is not valid"},
      {"ebScale", "1,5x", "The scale '1,5x' is not valid"},
  };
  for (const auto& b : bad) {
    vcl::dialog_answers::Clear();
    // Emptied in each round, so that a message from the row before cannot satisfy this row's
    // check.
    messages_.clear();
    // the other fields are changed too: none of them may be taken
    Set("DlgImportSetup.RGBlocks", "0");
    // Left out when the scale is itself the bad value, so that the edit gets one answer only.
    if (std::string(b.control) != "ebScale") Set("DlgImportSetup.ebScale", "3");
    Set(std::string("DlgImportSetup.") + b.control, b.value);
    Press("DlgImportSetup.Button3");
    EXPECT_FALSE(ex::RunImportSetupDialog(options, Fixture("lines.dxf"))) << b.value;
    EXPECT_TRUE(SaidStartingWith(b.said)) << b.value << ": " << (messages_.empty() ? "" : messages_[0].text);
    // The settings folder is new for this test, so the mere presence of the file would mean that a
    // refused dialog had saved.
    EXPECT_FALSE(fs::exists(ex::OptionsFileName())) << b.value;
    EXPECT_TRUE(options.ExplodeBlocks);
    EXPECT_EQ(options.Scale, 1.0);
    EXPECT_EQ(options.ImportSmallest, 10);
  }
  vcl::dialog_answers::Clear();
  Set("DlgImportSetup.ebScale", "4");
  // Button2 is the cancel button; the valid scale of 4 must be dropped with it.
  Press("DlgImportSetup.Button2");
  EXPECT_FALSE(ex::RunImportSetupDialog(options, Fixture("lines.dxf")));
  EXPECT_EQ(options.Scale, 1.0);
  EXPECT_FALSE(fs::exists(ex::OptionsFileName()));

  vcl::dialog_answers::Clear();
  std::unique_ptr<ex::TDlgImportSetup> d(vcl::CreateForm<ex::TDlgImportSetup>(nullptr));
  d->SetState_Controls(options, 0);
  // ShowModal blocks, so the key has to be sent from inside its loop, when the application falls
  // idle. The handler takes itself out after the first call, so Escape is sent once.
  vcl::Application->OnIdle = [](vcl::TObject*, bool& done) {
    done = false;
    win::input::Key(win::VK_ESCAPE);
    vcl::Application->OnIdle = nullptr;
  };
  EXPECT_EQ(d->ShowModal(), vcl::mrCancel);
  EXPECT_FALSE(fs::exists(ex::OptionsFileName()));
}

TEST_F(ImportSetup, AFileThatIsNoDrawingGivesTheBoxAndNoDialog) {
  std::ofstream(dir_ / "notes.dxf") << "not a drawing";
  // One path exists but holds plain text, the other does not exist; both must end in the same
  // message.
  for (const std::string& path : {(dir_ / "notes.dxf").string(), (dir_ / "none.dxf").string()}) {
    messages_.clear();
    vcl::dialog_answers::Clear();
    EXPECT_FALSE(ex::RunImportSetupDialog(ex::Options(), path));
    // Accepts the message with or without further text after it, since SaidStartingWith alone
    // refuses an exact match.
    EXPECT_TRUE(SaidStartingWith("'" + path + "' does not exist or is not a valid AutoCAD file.") ||
                Said("'" + path + "' does not exist or is not a valid AutoCAD file."))
        << (messages_.empty() ? "" : messages_[0].text);
    // An empty list means the refusal came before the setup dialog was opened.
    EXPECT_TRUE(vcl::dialog_answers::Shown().empty());
  }
  // Starts at a value that is not 0, so the last check can only pass if CheckAutoCadFile writes
  // the flag. Nonzero marks a metric drawing and 0 one that is not.
  int16_t flag = 7;
  EXPECT_TRUE(ex::CheckAutoCadFile(Fixture("metric.dxf"), flag));
  EXPECT_NE(flag, 0);
  EXPECT_TRUE(ex::CheckAutoCadFile(Fixture("lines.dxf"), flag));
  EXPECT_EQ(flag, 0);
}

TEST_F(ImportSetup, TheCommandRefusesPathsItsParameterCannotCarry) {
  host::SchObject* sheet = OpenSheet();
  ASSERT_TRUE(sheet);
  const size_t before = sheet->children.size();
  // 5 + 260 + 4 makes 269 characters, above the limit of 255. The file is never created, so the
  // length has to be reported rather than the missing drawing.
  const std::string longPath = "/tmp/" + std::string(260, 'a') + ".dxf";
  const std::string piped = (dir_ / "a|b.dxf").string();
  // The content is that of a good drawing, which leaves the '|' in the name as the only ground for
  // refusal.
  std::ofstream(piped) << Bytes(Fixture("lines.dxf"));
  // the long one named by the parameter, the piped one chosen in the file dialog
  ex::RunImportFromDwg(nullptr, ("DXFFileName=" + longPath).c_str());
  EXPECT_TRUE(SaidStartingWith("The path of the drawing is longer than 255 characters"));
  Set("OpenDialog.FileName", piped);
  ex::RunImportFromDwg(nullptr, "");
  EXPECT_TRUE(SaidStartingWith("The path of the drawing contains '|'"));
  // The list covers both commands: the first showed no dialog at all, the second just the file
  // dialog.
  EXPECT_EQ(vcl::dialog_answers::Shown(), std::vector<std::string>{"OpenDialog"}) << "no setup dialog";
  // Neither refusal may leave anything on the open sheet.
  EXPECT_EQ(sheet->children.size(), before);
}

TEST_F(ImportSetup, InTestModeTheDialogIsOneLine) {
  // Runs in a child process, because the exit code and the captured output are what is checked,
  // and test mode must not reach the tests that follow.
  auto child = testing_child::RunInChild([&] {
    testing_child::EnterTestMode();
    ex::RunImportSetupDialog(ex::Options(), Fixture("lines.dxf")); });
  ASSERT_TRUE(child.exited);
  EXPECT_EQ(child.code, 1);
  // The two spaces are right: one separates the class name, the other begins the caption itself.
  EXPECT_EQ(child.out, "Running modal dialog TDlgImportSetup  Import from AutoCAD\n");
}

}  // namespace
}  // namespace importtest

namespace importtest {
namespace {

// Tab walks the controls in the tables' order and wraps (the page control's tabs are a stop of their own).
TEST_F(ImportSetup, TabWalksTheTablesOrder) {
  std::unique_ptr<ex::TDlgImportSetup> d(vcl::CreateForm<ex::TDlgImportSetup>(nullptr));
  ex::TOptions options;
  d->SetState_Controls(options, 0);
  std::vector<std::string> seen;
  auto step = std::make_shared<int>(0);
  // Each idle pass does one step, so the input of the step before has been handled by then. Pass 0
  // sets the focus, passes 1 to 8 each note the focused control and press Tab, and pass 9 closes
  // the dialog.
  vcl::Application->OnIdle = [&, step](vcl::TObject*, bool& done) {
    done = false;
    if (*step == 0) {
      d->Edit("ebSmallest")->SetFocus();
    } else if (*step <= 8) {
      vcl::TWinControl* c = vcl::FindControl(win::GetFocus());
      // a radio group's focus is on one of its buttons
      while (c && c->Name().empty()) c = c->Parent();
      // The name is noted before Tab is sent, so the first entry is the control focused in pass 0.
      // A question mark stands for no named control, which makes the comparison fail readably
      // instead of crashing.
      seen.push_back(c ? c->Name() : "?");
      win::input::Key(win::VK_TAB);
    } else {
      d->ModalResult = vcl::mrCancel;
    }
    ++*step;
  };
  d->ShowModal();
  EXPECT_EQ(seen, (std::vector<std::string>{"ebSmallest", "ebSmall", "ebMedium", "ebScale", "Button3", "Button2",
                                             "PageControl1", "RGBlocks"}));
}

}  // namespace
}  // namespace importtest
