/*
 * Gives dialogs the host's font, owner window, placement and keyboard behaviour. CreateNew asks
 * the host for its font before the base class builds the form; Loaded then spreads that font over
 * the whole component tree, and later insertions are caught by Notification and CMControlChange.
 * TServerDialog::Create registers the message handlers first, because creating the window already
 * sends messages to them, and then attaches the frame, centres the dialog and restores its
 * placement. FDesignedResizable, recorded in Loaded, links these steps: it steers the window
 * style, the system menu and whether placement is remembered.
 */
#include "rt_forms.h"

#include <cstdio>

#include <vcl/comobj.h>
#include <vcl/filer.h>
#include <vcl/themes.h>
#include <win/user32.h>

#include "rt_address.h"
#include "rt_client_api.h"
#include "rt_help.h"
#include "rt_server_implementation.h"
#include "rt_settings.h"
#include "rt_strings.h"
#include "rt_units.h"
#include "rt_utils.h"

namespace rt {

using vcl::TComponent;
using vcl::TMessage;

namespace {

struct HostFont {
  bool valid = false;
  std::u16string name;
  int32_t size = 0, style = 0, charset = 0;
  win::COLORREF colour = 0;
};

// Without a host client the result stays invalid, and callers then leave fonts alone. A failing
// host call raises through OleCheck.
HostFont QueryHostFont() {
  HostFont f;
  win::ComPtr<hostapi::IClient> client = GetClient();
  if (client) vcl::OleCheck(client->GetDialogFont(0, f.valid, f.name, f.size, f.style, f.colour, f.charset));
  return f;
}

void CopyHostFont(const HostFont& f, vcl::TFont* font) {
  if (!f.valid || !font) return;
  font->SetName(WideToAnsi(f.name));
  font->SetSize(f.size);
  vcl::TFontStyles style;
  // The style is a set of bits: 5 is 1 + 4, which gives bold and underline.
  if (f.style & 1) style.Include(vcl::fsBold);
  if (f.style & 2) style.Include(vcl::fsItalic);
  if (f.style & 4) style.Include(vcl::fsUnderline);
  if (f.style & 8) style.Include(vcl::fsStrikeOut);
  font->SetStyle(style);
  font->SetColor(vcl::TColor(f.colour));
  font->SetCharset(vcl::TFontCharset(f.charset));
}

// A static inside the function is built on first use, so a unit may install its procedure during
// static initialization, in whatever order the units start.
TAttachThemeFormProc& AttachProc() {
  static TAttachThemeFormProc proc;
  return proc;
}

}  // namespace

void ApplyHostDialogFont(vcl::TFont* Font) { CopyHostFont(QueryHostFont(), Font); }

bool HostDialogFontValid() { return GetClient() && QueryHostFont().valid; }

void SetAttachThemeFormProc(TAttachThemeFormProc Proc) { AttachProc() = std::move(Proc); }

void AttachThemeForm(vcl::TCustomForm* Form) {
  if (AttachProc()) AttachProc()(Form);
}

// ---- TFormWithHelp ----

TFormWithHelp::TFormWithHelp(TComponent* AOwner) : vcl::TForm(AOwner) {}

TFormWithHelp::~TFormWithHelp() = default;

bool TFormWithHelp::UseHostDialogFont() { return HostDialogFontValid(); }

bool TFormWithHelp::UseSystemLocaleLanguage() { return GetUseSystemLocaleLanguage(); }

// The rt:: prefix is needed: without it the name would find this method again and recurse without
// end.
void TFormWithHelp::ApplyHostDialogFont(vcl::TFont* Font) { rt::ApplyHostDialogFont(Font); }

void TFormWithHelp::CreateNew(TComponent* AOwner) {
  FHostDialogFont = std::make_unique<vcl::TFont>();
  // Asked through virtual methods, so a derived dialog can refuse the host font. The answers are
  // stored and not asked again for this form.
  FHostFontUsed = UseHostDialogFont();
  FSystemLocaleLanguage = UseSystemLocaleLanguage();
  if (FHostFontUsed) ApplyHostDialogFont(FHostDialogFont.get());
  FChmTopicMap = std::make_unique<vcl::TStringList>();
  FChmTopicReferences = std::make_unique<vcl::TStringList>();
  FWhatsThisTopicMap = std::make_unique<vcl::TStringList>();
  FWhatsThisTopicReferences = std::make_unique<vcl::TStringList>();
  FHelpEnabled = true;
  BindFormHelpMessages();
  // Comes last so that the font, the help lists and the message handlers exist before the base
  // class starts calling into the form.
  vcl::TForm::CreateNew(AOwner);
}

// Walks down both trees, child controls and owned components, because either can hold components
// the other lacks. A control found in both is visited twice, which merely assigns the same font
// again.
void TFormWithHelp::ApplyFonts(TComponent* Component) {
  if (!FHostFontUsed || !Component) return;
  // Finds fonts through the published property list, so it covers properties with other names than
  // Font. A property whose object is null is skipped by the cast.
  for (const vcl::TPropInfo* p : vcl::GetPropList(Component->ClassType()))
    if (p->GetObject && p->ObjectClass && p->ObjectClass->InheritsFrom(vcl::TFont::StaticClass()))
      if (auto* font = dynamic_cast<vcl::TFont*>(p->GetObject(Component))) font->Assign(FHostDialogFont.get());
  if (auto* win = dynamic_cast<vcl::TWinControl*>(Component))
    for (int i = 0; i < win->ControlCount(); ++i) ApplyFonts(win->Controls(i));
  for (int i = 0; i < Component->ComponentCount(); ++i) ApplyFonts(Component->Components(i));
}

void TFormWithHelp::Loaded() {
  vcl::TForm::Loaded();
  if (FHostFontUsed) ApplyFonts(this);
  SetShowHint(true);
}

vcl::TModalResult TFormWithHelp::ShowModal() {
  // Tested before the base call, since a modal dialog would wait for input.
  if (IsTestMode()) {
    std::printf("Running modal dialog %s %s\n", ClassName().c_str(), Caption().c_str());
    TerminateWithExitCode(1);
  }
  return vcl::TForm::ShowModal();
}

// ---- TServerDialog ----

// The dialog's message handlers live in this library: they are registered with the class
// library on first use and taken out again when the library unloads.
static TMessageBinding<TServerDialog> gServerDialogMessages;

// A friend of TServerDialog, which lets it take the addresses of the protected handlers. Calling
// Bind for every dialog is harmless, because the binding ignores calls once it holds messages.
struct ServerDialogAccess {
  static void Bind() {
    gServerDialogMessages.Bind({{win::WM_NCCREATE, &TServerDialog::WMNCCreate},
                                {vcl::CM_SHOWINGCHANGED, &TServerDialog::CMShowingChanged},
                                {vcl::CM_DIALOGKEY, &TServerDialog::CMDialogKey},
                                {vcl::CM_CONTROLCHANGE, &TServerDialog::CMControlChange}});
  }
};

namespace {
const UnitRegistration formsUnit(UnitOrder::Runtime, "RtForms", nullptr, [] { gServerDialogMessages.Unbind(); });
}  // namespace

void TServerDialog::Create(TComponent* AOwner) {
  ServerDialogAccess::Bind();
  TFormWithHelp::Create(AOwner);
  AttachThemeForm(this);
  // Centring comes before restoring, so the bounds passed to RestoreFormBounds are the centred
  // ones.
  CenterOnActiveMonitor();
  RestorePlacement();
}

void TServerDialog::Loaded() {
  TFormWithHelp::Loaded();
  // Must be read before the border style changes below, since afterwards the design's sizeable
  // border can no longer be recognised.
  FDesignedResizable = BorderStyle() == vcl::bsSizeable;
  // A sizeable design keeps its sizing frame (CreateParams) under a dialog border.
  if (FDesignedResizable) SetBorderStyle(vcl::bsDialog);
  // Builds the window again so that CreateParams runs with FDesignedResizable set.
  RecreateWnd();
  if (vcl::ThemeServices()->ThemesEnabled()) SetColor(vcl::clBtnFace);
  const vcl::TRect before = ClientRect();
  SetBorderIcons(GetBorderIcons());
  const vcl::TRect after = ClientRect();
  // Changing the border icons can change the frame and so the client area; the outer size is
  // corrected by the difference. With width 400 and a client width of 392 before and 386 after,
  // the new width is 400 + 392 - 386 = 406, and the client area is 392 again.
  SetBounds(Left(), Top(), Width() + before.Width() - after.Width(), Height() + before.Height() - after.Height());
  ApplyFonts(this);
}

void TServerDialog::CreateParams(vcl::TCreateParams& Params) {
  TFormWithHelp::CreateParams(Params);
  if (HasContextHelpButton())
    Params.ExStyle |= win::WS_EX_CONTEXTHELP;
  else
    Params.ExStyle &= ~win::WS_EX_CONTEXTHELP;
  if (FDesignedResizable) Params.Style |= win::WS_THICKFRAME;
  // Without a host main window the parent chosen by the base class stays.
  if (OwnedByHostWindow())
    if (win::HWND owner = GetHostMainWindow()) Params.WndParent = owner;
}

void TServerDialog::WMNCCreate(TMessage& Message) {
  // The library strips the sizing entries from a dialog border's system menu; a resizable
  // design keeps them.
  if (FDesignedResizable)
    DefaultHandler(Message);
  else
    vcl::TCustomForm::WMNCCreate(Message);
}

void CenterFormOnActiveMonitor(vcl::TCustomForm* Form) {
  win::HWND active = win::GetActiveWindow();
  win::HMONITOR monitor = win::MonitorFromWindow(active, win::MONITOR_DEFAULTTONEAREST);
  if (!monitor) return;
  win::MONITORINFO info;
  if (!win::GetMonitorInfoA(monitor, &info)) return;
  const win::RECT& m = info.rcMonitor;
  // Adding both edges before halving also works for monitors that do not start at zero: edges 1920
  // and 3840 with a form width of 400 give (5760 - 400) / 2 = 2680.
  Form->SetBounds((m.left + m.right - Form->Width()) / 2, (m.top + m.bottom - Form->Height()) / 2, Form->Width(),
                  Form->Height());
}

void TServerDialog::CenterOnActiveMonitor() { CenterFormOnActiveMonitor(this); }

// The flag is needed because Loaded gives a sizeable design the bsDialog style, which the style
// tests alone would miss.
bool TServerDialog::IsResizable() const {
  return FDesignedResizable || BorderStyle() == vcl::bsSizeable || BorderStyle() == vcl::bsSizeToolWin;
}

void TServerDialog::RestorePlacement() {
  if (!RememberPlacement() || !IsResizable()) return;
  // The class name is the key, so all dialogs of one class share a remembered placement.
  TFormBounds b = RestoreFormBounds(ClassName(), {Left(), Top(), Width(), Height()}, true, true);
  SetBounds(b.Left, b.Top, b.Width, b.Height);
}

void TServerDialog::SavePlacement() {
  if (!RememberPlacement() || !IsResizable()) return;
  SaveFormBounds(ClassName(), {Left(), Top(), Width(), Height()}, true, true);
}

bool TServerDialog::CloseQuery() {
  bool can = TFormWithHelp::CloseQuery();
  // Saved just when closing is allowed, so a refused close leaves the stored placement unchanged.
  if (can) SavePlacement();
  return can;
}

void TServerDialog::CMShowingChanged(TMessage& Message) {
  // Hiding, and showing with the designed position, stay with the library.
  if (!FShowing || Position == vcl::poDesigned) {
    vcl::TCustomForm::CMShowingChanged(Message);
    return;
  }
  // Centred already: shown without the library's positioning.
  ShowFormUnpositioned(this);
}

namespace {
// Exists just to reach the protected DoShow. The member pointer it yields belongs to TCustomForm,
// so it can be called on the form without a cast, and the call still reaches the derived override.
struct FormShowAccess : vcl::TCustomForm {
  using vcl::TCustomForm::DoShow;
};
}  // namespace

void ShowFormUnpositioned(vcl::TCustomForm* Form) {
  Form->FormState.Include(vcl::fsShowing);
  try {
    (Form->*(&FormShowAccess::DoShow))();
  } catch (...) {
    // A failing show handler is reported, but the window is shown all the same and fsShowing is
    // cleared below.
    vcl::Application->HandleException(Form);
  }
  const int command = Form->WindowState == vcl::wsMaximized   ? win::SW_SHOWMAXIMIZED
                      : Form->WindowState == vcl::wsMinimized ? win::SW_SHOWMINNOACTIVE
                                                              : win::SW_SHOWNORMAL;
  win::ShowWindow(Form->Handle(), command);
  Form->FormState.Exclude(vcl::fsShowing);
}

void TServerDialog::DoShow() {
  TFormWithHelp::DoShow();
  UpdateDynamicHelpForControl(this, this);
}

// Handles Tab and Shift+Tab itself and leaves other keys, and Tab with Alt or Ctrl, to the base
// class. GetKeyState is negative while a key is down.
void TServerDialog::CMDialogKey(TMessage& Message) {
  const bool alt = win::GetKeyState(win::VK_MENU) < 0, ctrl = win::GetKeyState(win::VK_CONTROL) < 0;
  if (Message.WParam != win::VK_TAB || alt || ctrl) {
    TFormWithHelp::CMDialogKey(Message);
    return;
  }
  // The library control owning the focused window, else one of its parents.
  vcl::TWinControl* current = nullptr;
  // The focus may be in a window the library does not know, such as one nested inside a control,
  // so the search climbs through the parents until a known control is found.
  for (win::HWND h = win::GetFocus(); h && !current; h = win::GetParent(h)) current = vcl::FindControl(h);
  const bool forward = win::GetKeyState(win::VK_SHIFT) >= 0;
  // When the dialog itself is the current control, null is passed so that the search has no
  // starting control.
  if (vcl::TWinControl* next = FindNextControl(current == this ? nullptr : current, forward, true, false))
    if (next->CanFocus()) next->SetFocus();
  // Marks the key as handled even when no control could take the focus.
  Message.Result = 1;
}

void TServerDialog::CMControlChange(TMessage& Message) {
  auto* control = reinterpret_cast<vcl::TControl*>(Message.WParam);
  // LParam is nonzero when a control is inserted and zero when it is removed; a control on its way
  // out needs no font.
  if (control && Message.LParam) ApplyFonts(control);
}

void TServerDialog::Notification(TComponent* AComponent, vcl::TOperation Operation) {
  TFormWithHelp::Notification(AComponent, Operation);
  // Controls inserted while the form loads are skipped, because Loaded covers the whole tree
  // afterwards.
  if (Operation == vcl::opInsert && !ComponentState().Contains(vcl::csLoading) && dynamic_cast<vcl::TControl*>(AComponent))
    ApplyFonts(AComponent);
}

}  // namespace rt
