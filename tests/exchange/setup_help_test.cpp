// The setup dialogs' context help with the library's own topic maps: the dynamic help when shown,
// F1 on a control and what's-this clicks through the caption's help button, in the classic and
// the skinned look.
#include <functional>
#include <memory>

#include <vcl/forms.h>
#include <win/input.h>
#include <win/user32.h>

#include "../controls/test_dib.h"
#include "../runtime/help_folder.h"
#include "dlg_export_setup.h"
#include "dlg_import_setup.h"
#include "rt_settings.h"
#include "setup_host.h"
#include "xp_theme_form.h"

namespace importtest {
namespace {

using helptest::Popups;
using helptest::Processes;

// Adds to the setup host a help folder with the shipped maps, a manual clock and the theme hook,
// all of which TearDown takes back in reverse order before the base class clears the host.
class SetupHelp : public SetupHost {
 protected:
  void SetUp() override {
    SetupHost::SetUp();
    win::clock::SetManual(true);
    folder_ = std::make_unique<helptest::HelpFolder>();
    folder_->ShipMaps();
    rt::SetAttachThemeFormProc([](vcl::TCustomForm* form) { ctl::AttachThemeForm(form); });
  }
  void TearDown() override {
    rt::SetAttachThemeFormProc(nullptr);
    folder_.reset();
    win::clock::SetManual(false);
    SetupHost::TearDown();
  }
  // The form's name already begins with Dlg, so for DlgImportSetup the address ends in
  // /Dlg_DlgImportSetup.htm.
  std::string Topic(const std::string& form) const {
    return rt::GetHelpFolder() + rt::HelpModuleName() + ".chm::/Dlg_" + form + ".htm";
  }

  // One dialog with what to do to it. The function make returns a new dialog that Run takes
  // ownership of, and whatsThis lists the clicks in the order their popups are expected.
  struct Case {
    std::function<rt::TServerDialog*()> make;
    std::string form;
    const char* f1On;
    std::vector<std::pair<const char*, long>> whatsThis;  // control, context of its popup
  };
  // Shows the dialog modally and drives it by input: F1 on a control, then each what's-this click.
  void Run(const Case& c) {
    std::unique_ptr<rt::TServerDialog> d(c.make());
    std::vector<std::string> onShow;
    std::vector<std::function<void()>> steps{[&] {
                                               // The processes sent on showing are kept before
                                               // Reset empties the list, so that those caused by F1
                                               // can be compared by themselves afterwards.
                                               onShow = Processes();
                                               host::TheClient().Reset();
                                               dynamic_cast<vcl::TWinControl*>(d->FindComponent(c.f1On))->SetFocus();
                                               win::input::Key(win::VK_F1);
                                             }};
    for (const auto& [name, context] : c.whatsThis) {
      // The steps run after this loop has ended, so the name is copied into the lambda; what is
      // captured by reference lives until Run returns.
      steps.push_back([&, name = name] {
        win::POINT button{};
        // Inside a lambda a fatal assertion leaves only that step; the later steps still run and
        // close the dialog.
        ASSERT_TRUE(helptest::HelpButtonPoint(d->Handle(), button)) << c.form;
        win::input::Click(button.x, button.y);
        // The click on the help button has to be handled before the next one, or the second click
        // would reach the control as an ordinary one.
        win::input::Pump();
        const win::POINT at = helptest::Middle(dynamic_cast<vcl::TControl*>(d->FindComponent(name)));
        win::input::Click(at.x, at.y);
      });
    }
    std::vector<helptest::Popup> popups;
    // Comes last: it collects the popups while the dialog is still open, then ends ShowModal.
    steps.push_back([&] {
      popups = Popups();
      d->ModalResult = vcl::mrCancel;
    });
    size_t next = 0;
    vcl::Application->OnIdle = [&](vcl::TObject*, bool& done) {
      done = false;
      // One step per idle pass. The index moves on before the step is called, so an idle pass
      // nested in a step cannot run the same step twice.
      if (next < steps.size()) steps[next++]();
    };
    EXPECT_EQ(d->ShowModal(), vcl::mrCancel);
    // The handler refers to locals of this function and must be gone before it returns.
    vcl::Application->OnIdle = nullptr;

    // Showing the dialog only names its topic. F1 first brings up the help panel and then sends
    // the same address with ForceUpdate.
    EXPECT_EQ(onShow, std::vector<std::string>{"HelpAdvisor:ShowDynamicHelp|Address=" + Topic(c.form)});
    EXPECT_EQ(Processes(), (std::vector<std::string>{
                               "Client:CustomizeResources|ObjectKind=Panel|Action=Show|Id=KnowledgeCenter",
                               "HelpAdvisor:ShowDynamicHelp|ForceUpdate=True|Address=" + Topic(c.form)}));
    // Must be fatal, because the loop below indexes both lists with the same number.
    ASSERT_EQ(popups.size(), c.whatsThis.size()) << c.form;
    for (size_t i = 0; i < popups.size(); ++i) {
      EXPECT_EQ(popups[i].file, rt::GetHelpFolder() + rt::HelpModuleName() + "wth.hlp");
      EXPECT_EQ(popups[i].context, c.whatsThis[i].second) << c.form << " " << c.whatsThis[i].first;
    }
  }

 private:
  std::unique_ptr<helptest::HelpFolder> folder_;
};

TEST_F(SetupHelp, BothDialogsAnswerF1AndWhatsThisFromTheLibrarysMaps) {
  ex::TOptions options;
  const Case cases[] = {
      {[&] {
         auto* d = vcl::CreateForm<ex::TDlgImportSetup>(nullptr);
         d->SetState_Controls(options, 0);
         return d;
       },
       "DlgImportSetup",
       "ebScale",
       // a radio button and a label inside a group give the group's popup
       {{"ebSmallest", 1003}, {"RGBlocks", 1001}, {"Label1", 1002}, {"Button3", 1007}}},
      {[&] {
         auto* d = vcl::CreateForm<ex::TDlgExportSetup>(nullptr);
         d->SetState_Controls(options);
         return d;
       },
       "DlgExportSetup",
       "cbFormat",
       {{"cbVersion", 2002}, {"ckbExportTemplate", 2006}, {"Label4", 2001}, {"butCancel", 2008}}},
  };
  for (int look : {0, 1}) {
    ctltest::LookScope scope(look);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.form + " look " + std::to_string(look));
      // Run compares complete lists, so what the previous case left behind has to be cleared
      // first.
      host::TheClient().Reset();
      win::calllog::Clear();
      Run(c);
    }
  }
}

}  // namespace
}  // namespace importtest
