// Message dialogs and file dialogs.
#include "vcl/dialogs.h"

#include <algorithm>
#include <cstdio>

#include <win/kernel32.h>

#include "vcl/extctrls.h"
#include "vcl/stdctrls.h"

namespace vcl {

namespace {

// The three button tables run parallel and are indexed by TMsgDlgBtn. CreateMessageDialog loops
// from mbYes to mbHelp and reads the same index in each, so a new button needs an entry at the
// same place in all three.
const char* const kButtonNames[] = {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll",
                                    "YesToAll", "Help"};
const char* const kButtonCaptions[] = {"&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All",
                                       "N&o to All", "Yes to &All", "&Help"};
// Help gives mrNone, so clicking it does not end the modal loop as the other results do.
const TModalResult kModalResults[] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll,
                                      mrYesToAll, mrNone};
// Indexed by TMsgDlgType, in step with the icons array in CreateMessageDialog. The nullptr entry
// means the type has no caption of its own and the application title is used.
const char* const kCaptions[] = {"Warning", "Error", "Information", "Confirmation", nullptr};

// The initializer runs during static initialization, so the classes can be found by name before
// any form is read.
const bool dialogClasses = [] {
  RegisterComponentClass<TMessageForm>();
  RegisterComponentClass<TOpenDialog>();
  RegisterComponentClass<TSaveDialog>();
  return true;
}();

}  // namespace

// Builds the form without showing it, and the caller must delete it. The text is measured first,
// because the icon, the button row and the client size are all placed from its width and height.
TForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  auto* f = CreateFormNew<TMessageForm>(Application);
  try {
    f->SetBorderStyle(bsDialog);
    f->Position = poScreenCenter;
    f->SetCaption(kCaptions[DlgType] ? kCaptions[DlgType] : Application->Title);
    const int margin = 16, spacing = 8, bw = 75, bh = 25;
    int textLeft = margin;
    TImage* image = nullptr;
    // Same order as kCaptions; a null entry leaves out the image and lets the text start at the
    // left margin.
    win::LPCSTR icons[] = {win::IDI_WARNING, win::IDI_ERROR, win::IDI_INFORMATION, win::IDI_QUESTION, nullptr};
    if (icons[DlgType]) {
      image = new TImage(f);
      image->SetName("Image");
      image->SetParent(f);
      image->SetBounds(margin, margin, 32, 32);
      // LoadIconA returns a shared system icon, which must not be destroyed by whoever holds the
      // handle.
      image->Picture()->Icon()->SetHandle(win::LoadIconA(nullptr, icons[DlgType]), false);
      // With an icon the text starts at 16 + 32 + 16 = 64.
      textLeft = margin + 32 + margin;
    }
    auto* label = new TLabel(f);
    label->SetName("Message");
    label->SetParent(f);
    label->SetWordWrap(true);
    // the text wraps at half the screen width
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    // DrawTextA measures with the font selected into the device context, so it has to be the
    // label's own. The old object goes back before DeleteDC, so that the font is not left
    // selected.
    win::HGDIOBJ old = win::SelectObject(dc, label->Font()->Handle());
    TRect text = Rect(0, 0, Screen->Width() / 2, 0);
    // An empty message is measured as one space, which gives the label the height of one line
    // instead of none.
    std::string shown = Msg.empty() ? std::string(" ") : Msg;
    // DT_CALCRECT draws nothing and shrinks or grows the rectangle to the text. On a screen 1920
    // wide the lines break at 960, but a short message keeps its own smaller width.
    win::DrawTextA(dc, shown.c_str(), int(shown.size()), &text,
                   win::DT_CALCRECT | win::DT_WORDBREAK | win::DT_NOPREFIX | win::DT_EXPANDTABS);
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    // Matches DT_NOPREFIX above: an ampersand in the message is measured and shown as a plain
    // character.
    label->ShowAccelChar = false;
    // Must come before SetBounds and SetCaption, or the label could replace the measured size with
    // its own.
    label->SetAutoSize(false);
    label->SetBounds(textLeft, margin, text.Width(), text.Height());
    label->SetCaption(Msg);

    // Enter goes to OK, else Yes, else Retry; Escape goes to Cancel, else No, else OK. For Yes and
    // No, Enter means Yes and Escape means No, while a lone OK takes both. If the fallback is not
    // in the set, no button gets that role.
    TMsgDlgBtn def = Buttons.Contains(mbOK) ? mbOK : Buttons.Contains(mbYes) ? mbYes : mbRetry;
    TMsgDlgBtn cancel = Buttons.Contains(mbCancel) ? mbCancel : Buttons.Contains(mbNo) ? mbNo : mbOK;
    std::vector<TButton*> buttons;
    // Buttons appear from left to right in enum order, whatever order the caller listed them in.
    for (int b = mbYes; b <= mbHelp; ++b) {
      if (!Buttons.Contains(TMsgDlgBtn(b))) continue;
      auto* button = new TButton(f);
      button->SetName(kButtonNames[b]);
      button->SetParent(f);
      button->SetCaption(kButtonCaptions[b]);
      button->ModalResult = kModalResults[b];
      if (b == def) button->SetDefault(true);
      if (b == cancel) button->Cancel = true;
      buttons.push_back(button);
    }
    // Three buttons take 3 * 75 + 2 * 8 = 241. The empty case is separate because the formula
    // would give -8.
    int buttonsWidth = buttons.empty() ? 0 : int(buttons.size()) * bw + (int(buttons.size()) - 1) * spacing;
    // The lower of text and icon counts. A text 13 high beside an icon gives max(29, 48) = 48, so
    // the buttons start at 64 and the client height is 64 + 25 + 16 = 105.
    int contentBottom = std::max(margin + text.Height(), image ? margin + 32 : 0);
    int clientWidth = std::max(textLeft + text.Width() + margin, buttonsWidth + 2 * margin);
    int buttonTop = contentBottom + margin;
    int x = (clientWidth - buttonsWidth) / 2;
    for (TButton* b : buttons) {
      b->SetBounds(x, buttonTop, bw, bh);
      x += bw + spacing;
    }
    f->SetClientSize(clientWidth, buttonTop + bh + margin);
    // the default button has the focus when the dialog shows
    for (TButton* b : buttons)
      if (b->Default()) f->SetActiveControl(b);
  } catch (...) {
    // The image, label and buttons were created with the form as owner, so they go with it.
    delete f;
    throw;
  }
  return f;
}

// Returns the modal result of the button that closed the form. An empty Caption keeps the one
// chosen from DlgType.
int MessageDlgWithCaption(const std::string& Caption, const std::string& Msg, TMsgDlgType DlgType,
                          TMsgDlgButtons Buttons, int HelpCtx) {
  // Outside the try block, since CreateMessageDialog deletes its own form when it fails.
  TForm* f = CreateMessageDialog(Msg, DlgType, Buttons);
  f->HelpContext = HelpCtx;
  if (!Caption.empty()) f->SetCaption(Caption);
  int r;
  try {
    r = f->ShowModal();
  } catch (...) {
    delete f;
    throw;
  }
  delete f;
  return r;
}

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
  return MessageDlgWithCaption({}, Msg, DlgType, Buttons, HelpCtx);
}

void ShowMessage(const std::string& Msg) { MessageDlgWithCaption(Application->Title, Msg, mtCustom, {mbOK}, 0); }

// ---- Common dialogs ----

bool TCommonDialog::Execute() {
  win::HWND parent = nullptr;
  // The handle is asked for only if it already exists, so that choosing a parent does not create a
  // window. Without such a form the application window is the parent.
  if (TCustomForm* f = Screen->ActiveForm(); f && f->HandleAllocated()) parent = f->Handle();
  if (!parent) parent = Application->Handle();
  return Execute(parent);
}

namespace hooks {
// OnClose follows OnShow whether the user's choice was accepted or cancelled, but not if DoExecute
// throws.
__attribute__((noinline, used)) bool CommonDialogExecute(TCommonDialog* dialog, win::HWND ParentWnd) {
  dialog->FLastParent = ParentWnd;
  if (dialog->OnShow) dialog->OnShow(dialog);
  bool r = dialog->DoExecute(ParentWnd);
  if (dialog->OnClose) dialog->OnClose(dialog);
  return r;
}
}  // namespace hooks

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFiles(new TStringList) {}
TOpenDialog::~TOpenDialog() { delete FFiles; }

namespace hooks {
// Centres the dialog once it reports that it is ready. Wnd is a child of the dialog, so the window
// to move is its parent. On a 1920 by 1080 screen a 563 by 419 dialog goes to 678, 330. Returns 1
// only after handling the notice.
__attribute__((noinline, used)) win::UINT_PTR DialogHook(win::HWND Wnd, win::UINT Msg, win::WPARAM, win::LPARAM LParam) {
  if (Msg != win::WM_NOTIFY || !LParam || reinterpret_cast<const TNMHdr*>(LParam)->code != CDN_INITDONE) return 0;
  win::HWND dialog = win::GetParent(Wnd);
  win::RECT r;
  if (!win::GetWindowRect(dialog, &r)) return 0;
  const int w = r.right - r.left, h = r.bottom - r.top;
  win::SetWindowPos(dialog, nullptr, (Screen->Width() - w) / 2, (Screen->Height() - h) / 2, 0, 0,
                    win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  return 1;
}
}  // namespace hooks

bool TOpenDialog::DoExecute(win::HWND ParentWnd) {
  TOpenFileParams params;
  params.Owner = ParentWnd;
  // The low byte of GetVersion is the major version, so the centring hook is used only before
  // version 6.
  if (win::GetVersion() % 256 < 6) params.Hook = &hooks::DialogHook;
  return TaskModalDialog(params);
}

// Shows a window of its own and disables the owner around Answer, which supplies the result
// without waiting for input.
bool TOpenDialog::TaskModalDialog(TOpenFileParams& Params) {
  win::RECT at{0, 0, 0, 0};
  if (Params.Owner) win::GetWindowRect(Params.Owner, &at);
  win::HWND window = win::CreateWindowExA(win::WS_EX_DLGMODALFRAME, "#32770", IsSave() ? "Save As" : "Open",
                                          win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU, at.left, at.top, 563, 419,
                                          Params.Owner, nullptr, nullptr, nullptr);
  win::HWND hookWindow = nullptr;
  if (window && Params.Hook) {
    // DialogHook moves the parent of the window it is given, so it needs a child here. The call
    // comes before ShowWindow, so the dialog first appears where the hook put it.
    hookWindow = win::CreateWindowExA(0, "#32770", "", win::WS_CHILD, 0, 0, 0, 0, window, nullptr, nullptr, nullptr);
    TNMHdr done{hookWindow, 0, CDN_INITDONE};
    Params.Hook(hookWindow, win::WM_NOTIFY, 0, reinterpret_cast<win::LPARAM>(&done));
  }
  // Remembered so that an owner which was already disabled, for instance by another modal dialog,
  // is not enabled afterwards.
  const bool ownerWasEnabled = Params.Owner && win::IsWindowEnabled(Params.Owner);
  if (window) {
    win::ShowWindow(window, win::SW_SHOWNORMAL);
    if (ownerWasEnabled) win::EnableWindow(Params.Owner, win::FALSE);
    if (Params.Owner) win::SendMessageA(Params.Owner, win::WM_ENTERIDLE, win::MSGF_DIALOGBOX, reinterpret_cast<win::LPARAM>(window));
    win::GetWindowRect(window, &FLastWindowRect);
  }
  bool chosen = Answer();
  // The owner is enabled before the dialog is destroyed, because Windows cannot activate a
  // disabled window when the dialog goes away.
  if (ownerWasEnabled) win::EnableWindow(Params.Owner, win::TRUE);
  if (window) win::DestroyWindow(window);
  return chosen;
}

// Looks up the result in dialog_answers under the dialog's name. A Cancel entry wins over a
// FileName entry, and a missing answer counts as cancelled. FileName and FFiles change only on
// success.
bool TOpenDialog::Answer() {
  std::string name = !Name().empty() ? Name() : IsSave() ? "SaveDialog" : "OpenDialog";
  dialog_answers::NoteShown(name);
  std::string value;
  if (dialog_answers::Find(name, "Cancel", value)) return false;
  if (!dialog_answers::Find(name, "FileName", value)) {
    std::fprintf(stderr, "no answer for dialog %s\n", name.c_str());
    std::fflush(stderr);
    return false;
  }
  // The extension and folder are completed before the existence test, which must see the final
  // name. With DefaultExt "txt" and InitialDir "/data", "report" becomes "/data/report.txt".
  if (ExtractFileExt(value).empty() && !DefaultExt.empty()) value += "." + DefaultExt;
  if (!InitialDir.empty() && !value.empty() && value[0] != PathDelim)
    value = IncludeTrailingPathDelimiter(InitialDir) + value;
  if (Options.Contains(ofFileMustExist) && !FileExists(value)) {
    std::fprintf(stderr, "dialog %s: file %s does not exist\n", name.c_str(), value.c_str());
    std::fflush(stderr);
    return false;
  }
  FileName = value;
  FFiles->Clear();
  FFiles->Add(value);
  return true;
}

}  // namespace vcl
