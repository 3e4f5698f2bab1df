// The export setup dialog, answered by input: each control, OK, Cancel, Escape, typed texts.
#include <fstream>

#include <vcl/forms.h>
#include <win/input.h>

#include "../runtime/child_process.h"
#include "dlg_export_setup.h"
#include "setup_host.h"
#include "winxp_buttons.h"
#include "xp_combo.h"

namespace importtest {
namespace {

using vcl::dialog_answers::Press;
using vcl::dialog_answers::Set;

// Drives the export setup dialog by queued answers and checks the options it leaves in memory and
// in the options file. Answers are queued by control name before the dialog runs and cleared
// before the next set. OK takes the controls into the options and saves them, while Cancel and
// Escape must change neither. The pen widths are kept in the chosen units, so changing the units
// rescales them.
class ExportSetup : public SetupHost {};

TEST_F(ExportSetup, FirstUseShowsTheDefaults) {
  ex::TOptions options;
  // Differs from the default of 0, so the text "DXF" below shows that the controls were filled
  // from these options.
  options.Format = 1;
  std::unique_ptr<ex::TDlgExportSetup> d(vcl::CreateForm<ex::TDlgExportSetup>(nullptr));
  d->SetState_Controls(options);
  EXPECT_EQ(d->Caption(), "Export to AutoCAD");
  EXPECT_EQ(d->ClientWidth(), 410);
  EXPECT_EQ(d->ClientHeight(), 244);
  EXPECT_EQ(d->Combo("cbVersion")->Items()->Count(), 8);
  EXPECT_EQ(d->Combo("cbVersion")->Text(), "Release 14");
  EXPECT_EQ(d->Combo("cbFormat")->Text(), "DXF");
  EXPECT_EQ(d->Combo("cbUnits")->Text(), "Imperial");
  EXPECT_EQ(d->Combo("cbUnits")->DropDownCount(), 3);
  EXPECT_TRUE(d->ckbExportTemplate()->Checked());
  auto* units = dynamic_cast<vcl::TControl*>(d->FindComponent("cbUnits"));
  EXPECT_EQ(units->Left(), 259);
  EXPECT_EQ(units->Top(), 36);
}

TEST_F(ExportSetup, EveryControlChangedAndOkSavesExactlyThat) {
  ex::TOptions& options = ex::Options();
  // The options are one shared object, so each test that changes them starts from the defaults.
  options.SetDefaults();
  Set("DlgExportSetup.cbVersion", "Release 2000");
  Set("DlgExportSetup.cbFormat", "DXF");
  Set("DlgExportSetup.cbUnits", "Metric");
  Set("DlgExportSetup.ckbExportTemplate", "0");
  Press("DlgExportSetup.butOK");
  ASSERT_TRUE(ex::RunExportSetupDialog(options));
  const std::string saved = Bytes(ex::OptionsFileName());
  EXPECT_EQ(options.AcadVersion, 7);
  EXPECT_EQ(options.Format, 1);
  EXPECT_EQ(options.Units, 1);
  EXPECT_FALSE(options.ExportTemplate);
  // The default medium width of 0.0295 inches times 25.4 is 0.7493 millimetres.
  EXPECT_NEAR(options.WidthMedium, 0.7493, 1e-12);
  ex::TOptions expected;
  expected.AcadVersion = 7;
  expected.Format = 1;
  expected.Units = 1;
  expected.ExportTemplate = false;
  for (double* w : {&expected.WidthSmallest, &expected.WidthSmall, &expected.WidthMedium, &expected.WidthLarge})
    *w *= 25.4;
  // Comparing the whole file also catches a change to an option that has no control in the dialog.
  EXPECT_EQ(saved, Written(expected));

  // back to imperial divides again; unchanged units leave the widths exactly as they are
  vcl::dialog_answers::Clear();
  Set("DlgExportSetup.cbUnits", "Imperial");
  Press("DlgExportSetup.butOK");
  ASSERT_TRUE(ex::RunExportSetupDialog(options));
  EXPECT_NEAR(options.WidthMedium, 0.0295, 1e-12);
  const double medium = options.WidthMedium;
  vcl::dialog_answers::Clear();
  Press("DlgExportSetup.butOK");
  ASSERT_TRUE(ex::RunExportSetupDialog(options));
  EXPECT_EQ(options.WidthMedium, medium);
}

TEST_F(ExportSetup, TypedTextsThatNameNoItemKeepTheOptions) {
  ex::TOptions& options = ex::Options();
  options.SetDefaults();
  Set("DlgExportSetup.cbVersion", "Release 99");
  Set("DlgExportSetup.cbFormat", "PDF");
  Set("DlgExportSetup.cbUnits", "Furlongs");
  Press("DlgExportSetup.butOK");
  // OK still succeeds with unknown texts: each one leaves its option at the default. As the units
  // stay imperial, the width is not rescaled and can be compared exactly.
  ASSERT_TRUE(ex::RunExportSetupDialog(options));
  EXPECT_EQ(options.AcadVersion, 6);
  EXPECT_EQ(options.Format, 0);
  EXPECT_EQ(options.Units, 0);
  EXPECT_EQ(options.WidthMedium, 0.0295);
}

TEST_F(ExportSetup, CancelAndEscapeChangeNothing) {
  ex::TOptions& options = ex::Options();
  options.SetDefaults();
  Set("DlgExportSetup.cbUnits", "Metric");
  Set("DlgExportSetup.ckbExportTemplate", "0");
  Press("DlgExportSetup.butCancel");
  EXPECT_FALSE(ex::RunExportSetupDialog(options));
  EXPECT_FALSE(fs::exists(ex::OptionsFileName()));
  EXPECT_EQ(options.Units, 0);
  EXPECT_TRUE(options.ExportTemplate);

  vcl::dialog_answers::Clear();
  // The dialog runs its own message loop, so the test can act only from inside it, here from the
  // idle event. The handler takes itself off after one Escape, so no further key reaches whatever
  // runs next.
  vcl::Application->OnIdle = [](vcl::TObject*, bool& done) {
    done = false;
    win::input::Key(win::VK_ESCAPE);
    vcl::Application->OnIdle = nullptr;
  };
  EXPECT_FALSE(ex::RunExportSetupDialog(options));
  EXPECT_FALSE(fs::exists(ex::OptionsFileName()));
}

TEST_F(ExportSetup, InTestModeTheDialogIsOneLine) {
  // Test mode is entered in a child process, so that it does not carry over to the other tests and
  // the exit code and output can be checked.
  auto child = testing_child::RunInChild([&] {
    testing_child::EnterTestMode();
    ex::RunExportSetupDialog(ex::Options());
  });
  ASSERT_TRUE(child.exited);
  EXPECT_EQ(child.code, 1);
  EXPECT_EQ(child.out, "Running modal dialog TDlgExportSetup Export to AutoCAD\n");
}

}  // namespace
}  // namespace importtest
