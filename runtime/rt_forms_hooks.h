// The run-time's adjustments of the class library: form texts translated through the host's
// translation manager while forms are read, fonts through the host's font adjustment, message and
// common dialogs centred on the active window's monitor, hints without a drop shadow, the text of
// old-style system colours, window ghosting off. Most of it patches entry points of the class
// library with 5-byte jumps; each replacement calls through to the unpatched routine.
#pragma once
#include <string>

#include <vcl/controls.h>
#include <vcl/dialogs.h>
#include <vcl/forms.h>

#include "rt_utils.h"

namespace vcl {
class TReader;
}

namespace rt {

// One patch: its code-hook record, the replacement and whether the jump is in place.
struct TFormPatch {
  TCodeHook Hook;
  void* Code = nullptr;
  const void* Replacement = nullptr;
  bool InPlace = false;
  bool Install(void* code, const void* replacement);
  bool Reinstall();
  void Remove();
};

// The unit's state (all empty at load).
struct TRtFormsState {
  TFormPatch ShowingChanged, CommonDialogExecute, InsertControl, InsertComponent, ReadString, ReadWideString,
      ColorToString, ReadData, ReadProperty;
  bool PatchesInstalled = false;
  bool TranslationActive = false;
  int ReadingDepth = 0;
  std::string CurrentContext;
  vcl::TPersistent* CurrentInstance = nullptr;
  TFormPatch DialogHook;
  const vcl::TClass* MessageDialogClass = nullptr;
  vcl::TDialogHookProc LibraryDialogHook = nullptr;
  win::HMONITOR SavedMonitor = nullptr;
  std::string FormsKey;
};
TRtFormsState& RtForms();

// The executable's file name, without case, is the form designer's.
bool IsRunningInDevelopmentEnvironment();
// Whether the library runs in a program other than itself (the main module is not its own).
bool RunsInsideAnotherProgram();

// The unit's start-up and shut-down (run once each by the library's load and unload).
void InitializeRtForms();
void FinalizeRtForms();

void InstallDialogHooks();
void InstallFormHooks();
void RemoveFormHooks();

// Moves the window to the middle of the monitor's full rectangle, keeping its size, z-order and activation.
void CenterWindowOnMonitor(win::HWND Window, win::HMONITOR Monitor);

std::string TranslateDfmString(vcl::TReader* Reader, const std::string& Text);
void TranslateHint(vcl::TPersistent* Object, const std::string& PropName, const std::string& Text);
void UpdateLocaleFonts(vcl::TComponent* Component);

class TNoShadowHintWindow : public vcl::THintWindow {
  VCL_CLASS(TNoShadowHintWindow, vcl::THintWindow)
 public:
  using vcl::THintWindow::THintWindow;

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
};

// A file dialog whose modal step only learns the hook procedure the library passes to the system.
class TFakeDialog : public vcl::TOpenDialog {
  VCL_CLASS(TFakeDialog, vcl::TOpenDialog)
 public:
  using vcl::TOpenDialog::TOpenDialog;
  vcl::TDialogHookProc FoundHook = nullptr;

 protected:
  bool TaskModalDialog(vcl::TOpenFileParams& Params) override;
};

// An invisible popup window over the active form that owns a common dialog while it runs, and
// centres the dialog on its own monitor once the dialog's window appears.
class TRedirectorWindow : public vcl::TWinControl {
  VCL_CLASS(TRedirectorWindow, vcl::TWinControl)
 public:
  TRedirectorWindow(vcl::TComponent* AOwner, vcl::TCustomForm* Over);
  bool FoundDialog() const { return FFound; }

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  void WndProc(vcl::TMessage& Message) override;

 private:
  void FindDialog();
  win::HWND FOwnerWindow = nullptr;
  bool FFound = false;
};

}  // namespace rt
