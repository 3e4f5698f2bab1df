// The import setup dialog read in the host's German: translated texts and the language's dialog
// font, pictured in the three looks (to CB_DIALOG_PNG when it is set).
#include <cstdlib>

#include <vcl/forms.h>
#include <vcl/stdctrls.h>
#include <win/user32.h>

#include "../controls/test_dib.h"
#include "dlg_import_setup.h"
#include "rt_forms.h"
#include "rt_forms_hooks.h"
#include "setup_host.h"
#include "xp_groups.h"
#include "xp_theme_form.h"

namespace importtest {
namespace {

// Loads the German texts into the host and runs the form library's start and finish around each
// test, as the base fixture does not do this itself.
class TranslatedSetup : public SetupHost {
 protected:
  void SetUp() override {
    SetupHost::SetUp();
    std::string error;
    // A failure here is fatal, so the test body is skipped instead of comparing untranslated
    // texts.
    ASSERT_TRUE(host::TheClient().UseLanguage(std::string(CB_SOURCE_DIR) + "/platform/host/languages/Deutsch.lng",
                                              false, &error))
        << error;
    rt::InitializeRtForms();
    rt::SetAttachThemeFormProc([](vcl::TCustomForm* form) { ctl::AttachThemeForm(form); });
  }
  void TearDown() override {
    rt::SetAttachThemeFormProc(nullptr);
    rt::FinalizeRtForms();
    SetupHost::TearDown();
  }
};

TEST_F(TranslatedSetup, TheImportSetupShowsTheTranslationsInTheHostsDialogFont) {
  const char* env = std::getenv("CB_DIALOG_PNG");
  // Without the variable the pictures go into the test's own folder and are deleted by TearDown;
  // with it they stay where the caller asked.
  const fs::path pictures = env ? fs::path(env) : dir_ / "pictures";
  fs::create_directories(pictures);
  ex::TOptions options;
  for (int look = 0; look < 3; ++look) {
    ctltest::LookScope scope(look);
    std::unique_ptr<ex::TDlgImportSetup> d(vcl::CreateForm<ex::TDlgImportSetup>(nullptr));
    d->SetState_Controls(options, 1);
    EXPECT_EQ(d->Caption(), " Aus AutoCAD importieren");
    // The literal is split because a hex escape takes in every hex digit that follows, and the c
    // of the next letters would be one.
    EXPECT_EQ(d->RGBlocks()->Caption(), " Bl\xF6" "cke ");  // 8-bit text in the ANSI code page
    EXPECT_EQ(d->RGBlocks()->Items()->Strings(0), "Als &Bauteile importieren");
    auto* cancel = dynamic_cast<vcl::TControl*>(d->FindComponent("Button2"));
    auto* scale = dynamic_cast<vcl::TControl*>(d->FindComponent("Label7"));
    // FindComponent's results are cast by type, so a missing or different component gives null;
    // stop before it is used.
    ASSERT_TRUE(cancel && scale);
    EXPECT_EQ(cancel->Caption(), "Abbrechen");
    EXPECT_EQ(scale->Caption(), "Ma\xDF" "stab");
    EXPECT_EQ(scale->Font()->Name(), "Tahoma");
    EXPECT_EQ(scale->Font()->Size(), 9);
    EXPECT_EQ(d->Font()->Name(), "Tahoma");
    // Show does not block as ShowModal would, and Update has the window painted at once, before
    // its picture is taken.
    d->Show();
    d->Update();
    const fs::path png = pictures / ("DlgImportSetup-Deutsch-look" + std::to_string(look) + ".png");
    EXPECT_TRUE(win::SaveWindowPNG(d->Handle(), png.string()));
    // Only guards against an empty picture; the pixels are not compared, so the looks have to be
    // judged by eye.
    EXPECT_GT(fs::file_size(png), 1000u);
  }
}

}  // namespace
}  // namespace importtest
