// Dialogs unit of the class library: message dialogs and the file dialogs.
#pragma once
#include <string>

#include "vcl/forms.h"

namespace vcl {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

// The form of a message dialog: an icon ("Image"), the text ("Message") and one button per
// entry, named "Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll",
// "YesToAll", "Help"; the caption is the type's ("Warning", "Error", "Information",
// "Confirmation") or the application title.
class TMessageForm : public TForm {
  VCL_CLASS(TMessageForm, TForm)
 public:
  using TForm::TForm;
};

// A new message dialog (the caller frees it).
TForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
// Shows a message dialog modally; the result is the pressed button's modal result.
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx = 0);
// The same with a caption of its own (empty: the type's caption).
int MessageDlgWithCaption(const std::string& Caption, const std::string& Msg, TMsgDlgType DlgType,
                          TMsgDlgButtons Buttons, int HelpCtx = 0);
void ShowMessage(const std::string& Msg);

// ---- Common dialogs ----

class TCommonDialog;
namespace hooks {
// TCommonDialog::Execute as a patchable entry: runs the dialog with ParentWnd as its parent window.
bool CommonDialogExecute(TCommonDialog* dialog, win::HWND ParentWnd);
// The library's hook procedure of the file dialogs on systems older than Vista (their dialog
// parameters carry it): once the dialog is set up (WM_NOTIFY with CDN_INITDONE) it centres the
// dialog, the hook window's parent, on the primary monitor.
win::UINT_PTR DialogHook(win::HWND Wnd, win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam);
}  // namespace hooks

// The notification header of WM_NOTIFY, and the file dialog's "set up" code.
struct TNMHdr {
  win::HWND hwndFrom = nullptr;
  win::UINT_PTR idFrom = 0;
  win::UINT code = 0;
};
inline constexpr win::UINT CDN_INITDONE = win::UINT(-601);
using TDialogHookProc = win::UINT_PTR (*)(win::HWND, win::UINT, win::WPARAM, win::LPARAM);

class TCommonDialog : public TComponent {
  VCL_CLASS(TCommonDialog, TComponent)
 public:
  using TComponent::TComponent;
  // With the active form's window as parent.
  bool Execute();
  bool Execute(win::HWND ParentWnd) { return hooks::CommonDialogExecute(this, ParentWnd); }
  int HelpContext = 0;
  TNotifyEvent OnShow;
  TNotifyEvent OnClose;
  // The parent window of the last run, and where the dialog's window stood when it was answered.
  win::HWND LastParent() const { return FLastParent; }
  const win::RECT& LastWindowRect() const { return FLastWindowRect; }

 protected:
  friend bool hooks::CommonDialogExecute(TCommonDialog*, win::HWND);
  // Runs the dialog; true when the user chose.
  virtual bool DoExecute(win::HWND ParentWnd) = 0;
  win::HWND FLastParent = nullptr;
  win::RECT FLastWindowRect{};
};

enum TOpenOption {
  ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
  ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
  ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify,
  ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption>;

// What the library hands the system's file dialog: its owner and, on systems older than Vista,
// the hook procedure.
struct TOpenFileParams {
  win::HWND Owner = nullptr;
  TDialogHookProc Hook = nullptr;
};

// A file dialog. Its window (563 x 419, owned by the parent window) stands where the system puts
// it, at the owner's top-left corner, unless the hook procedure moves it; the owner is disabled
// while it shows and is told WM_ENTERIDLE. With no person at the display it is answered by dialog
// answers: the answer
// "NAME.FileName" (NAME: the component's name, else "OpenDialog" / "SaveDialog") is the chosen
// file; "NAME.Cancel" with any value cancels. Without an answer it reports on standard error and
// returns false.
class TOpenDialog : public TCommonDialog {
  VCL_CLASS(TOpenDialog, TCommonDialog)
 public:
  explicit TOpenDialog(TComponent* AOwner);
  ~TOpenDialog() override;
  std::string FileName;
  std::string Filter;
  int FilterIndex = 1;
  std::string InitialDir;
  std::string DefaultExt;
  std::string Title;
  TOpenOptions Options{ofHideReadOnly, ofEnableSizing};
  TStrings* Files() { return FFiles; }

 protected:
  bool DoExecute(win::HWND ParentWnd) override;
  virtual bool IsSave() const { return false; }
  // The system's modal step: shows the dialog's window and takes the answer.
  virtual bool TaskModalDialog(TOpenFileParams& Params);

 private:
  // Takes the dialog answers for this dialog.
  bool Answer();
  TStringList* FFiles;
};

class TSaveDialog : public TOpenDialog {
  VCL_CLASS(TSaveDialog, TOpenDialog)
 public:
  using TOpenDialog::TOpenDialog;

 protected:
  bool IsSave() const override { return true; }
};

}  // namespace vcl
