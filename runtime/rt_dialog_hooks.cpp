// Start-up of the run-time's hooks on the class library: the application's exception event and the
// message dialogs behind the run-time's message boxes.
#include <vcl/dialogs.h>
#include <vcl/forms.h>

#include <cstdio>
#include <memory>

#include "rt_exception_routing.h"
#include "rt_settings.h"
#include "rt_units.h"

namespace rt {

namespace {

// The class library's message dialog, centred on the screen and shown modally. Without a person at a
// display the text also goes to standard error; the dialog itself is shown when dialogs are being
// pictured (its answers then come from the dialog answers), and otherwise its first button answers.
int ShowMessageDialog(const std::string& caption, const std::string& message, TMsgDlgType type,
                      TMsgDlgButtons buttons) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
  std::fflush(stderr);
  if (vcl::dialog_answers::PngFolder().empty()) return FirstButtonResult(buttons);
  std::unique_ptr<vcl::TForm> dialog(vcl::CreateMessageDialog(message, type, buttons));
  dialog->SetCaption(caption);
  dialog->Position = vcl::poScreenCenter;
  return dialog->ShowModal();
}

const UnitRegistration dialogHooks(
    UnitOrder::Runtime, "DialogHooks",
    [] {
      SetMessageDialogProc(&ShowMessageDialog);
      if (vcl::Application)
        vcl::Application->OnException = [](vcl::TObject*, const std::exception& e) { ApplicationExceptionHandler(e); };
    },
    [] {
      SetMessageDialogProc(nullptr);
      if (vcl::Application) vcl::Application->OnException = nullptr;
    });

}  // namespace

}  // namespace rt
