/*
 * Puts replacement routines in front of the class library's own for reading forms, inserting
 * components and showing dialogs, so that texts, fonts and window positions can be adjusted around
 * the library's work. A replacement usually calls the library through CallUnpatched, which lifts
 * the patch for that call. While a form is read, HookedReadData sets the translation context and
 * HookedReadProperty notes the object being filled; the string hooks use both to look texts up.
 * Patches and reading state live in the one object behind RtForms. InitializeRtForms places the
 * patches outside the form designer, and FinalizeRtForms must lift them before the library's code
 * is unloaded.
 */
#include "rt_forms_hooks.h"

#include <cstdio>
#include <memory>

#include <vcl/comobj.h>
#include <vcl/extctrls.h>
#include <vcl/filer.h>
#include <vcl/graphics.h>
#include <vcl/hooks.h>
#include <vcl/sysutils.h>
#include <win/gdi.h>
#include <win/kernel32.h>
#include <win/user32.h>

#include "rt_client_api.h"
#include "rt_forms.h"
#include "rt_help.h"
#include "rt_settings.h"
#include "rt_units.h"

namespace rt {

namespace {

// The form designer's executable: inside it forms are designed, not run.
constexpr const char* kDevelopmentEnvironmentExe = "formdesigner";

// Runs f when the scope ends, by return or by exception. The destructor is implicitly noexcept, so
// an f that raises would end the process; callers pass only work that reports no error.
template <class F>
struct OnExit {
  F f;
  ~OnExit() { f(); }
};
// Lets OnExit{lambda} deduce the lambda's type, which cannot be spelled out.
template <class F>
OnExit(F) -> OnExit<F>;

// Runs the unpatched routine: the patch is lifted for the call and put back afterwards, also when
// the call raises.
template <class F>
auto CallUnpatched(TFormPatch& patch, F&& call) {
  // A patch already lifted by an outer call stays lifted here: only the call that took it out puts
  // it back.
  const bool wasInPlace = patch.InPlace;
  patch.Remove();
  OnExit again{[&] {
    // Harmless if a nested call has already put the patch back, since Install returns at once for
    // a patch in place.
    if (wasInPlace) patch.Reinstall();
  }};
  return call();
}

// Attach takes over the reference the call handed out without adding another. The result is null
// when there is no manager, and callers test for that.
win::ComPtr<hostapi::ITranslationManager> TranslationManager() {
  hostapi::ITranslationManager* manager = nullptr;
  GetTranslationManager(&manager);
  return win::ComPtr<hostapi::ITranslationManager>::Attach(manager);
}

// The translation of "NAME.'TEXT'" in the current context, if the host has one.
bool LookUp(hostapi::ITranslationManager* manager, const std::string& name, const std::string& text,
            std::u16string& translation) {
  // QuotedStr adds the quotes and doubles those inside: property Caption with the text Don't gives
  // Caption.'Don''t'.
  const std::string key = name + "." + vcl::QuotedStr(text);
  bool found = false;
  translation.clear();
  vcl::OleCheck(manager->Translate(vcl::AnsiToWide(RtForms().CurrentContext), vcl::AnsiToWide(key), translation, found));
  return found;
}

// Chooses between two ways of offering a translation. With localized dialogs the translated text
// replaces the one read; without them the text stays and the translation of a Caption becomes the
// hint of the control being read. Outside a read with an owner, or when no translation is found,
// the text comes back as it was.
std::u16string TranslateRead(vcl::TReader* reader, const std::string& text, const std::u16string& asRead) {
  if (!reader->Owner()) return asRead;
  if (GetUseLocalizedDialogs()) {
    win::ComPtr<hostapi::ITranslationManager> manager = TranslationManager();
    if (!manager) return asRead;
    std::u16string translation;
    return LookUp(manager.get(), reader->PropName(), text, translation) ? translation : asRead;
  }
  // CurrentInstance was set by HookedReadProperty just before this string was read, so it is the
  // object whose Caption this is.
  if (vcl::SameText(reader->PropName(), "Caption")) TranslateHint(RtForms().CurrentInstance, "Caption", text);
  return asRead;
}

// ---- replacements ----

// The unpatched reading routine is past its first bytes once it reads a property or makes a
// component, so the patch of ReadData can go back for the components nested in it.
void ResumeNestedReading() {
  // At depth 0 no read is under way, so there is nothing to resume and the patch is left as it is.
  if (RtForms().ReadingDepth > 0 && !RtForms().ReadData.InPlace) RtForms().ReadData.Reinstall();
}

// Wraps the reading of one component, and is entered again for components nested in it. It sets
// the context for lookups, keeps the ReadProperty patch in place during the read, then looks up
// the component's own hint. ReadingDepth counts the open reads, so fonts are adjusted once, after
// the outermost one, when the whole tree exists.
void HookedReadData(vcl::TReader* reader, vcl::TComponent* component) {
  TRtFormsState& s = RtForms();
  ++s.ReadingDepth;
  auto* form = dynamic_cast<vcl::TCustomForm*>(component);
  win::ComPtr<hostapi::ITranslationManager> manager = TranslationManager();
  std::string context;
  if (form) {
    // A form's context is its class name without the first letter, so TOptionsDlg gives
    // OptionsDlg. Other components use their own name, and an unnamed one keeps the context
    // already set.
    context = form->ClassName().substr(1);
    if (manager) vcl::OleCheck(manager->SetContext(vcl::AnsiToWide(context)));
  } else if (!component->Name().empty()) {
    context = component->Name();
  }
  if (!context.empty()) s.CurrentContext = context;
  // Tells the guard below whether the normal ending was reached. If the read raises, the guard
  // resets the manager's context and the depth; it ignores the result of SetContext because
  // raising again during unwinding would end the process.
  bool done = false;
  OnExit leave{[&] {
    if (!done) {
      if (form && manager) manager->SetContext(u"");
      if (s.ReadingDepth > 0) --s.ReadingDepth;
    }
  }};
  if (auto* panel = dynamic_cast<vcl::TCustomPanel*>(component)) panel->SetParentBackground(false);
  // A nested read may find this patch already placed by the outer one. Only the read that placed
  // it removes it, so the outer read keeps its property hook.
  const bool outerReadProperty = s.ReadProperty.InPlace;
  s.ReadProperty.Reinstall();
  {
    OnExit property{[&] {
      if (!outerReadProperty) s.ReadProperty.Remove();
    }};
    CallUnpatched(s.ReadData, [&] { vcl::hooks::ReaderReadData(reader, component); });
  }
  if (!component->Name().empty()) {
    // nested components emptied the context: the component's own hint is looked up in its own
    s.CurrentContext = context;
    // The empty text makes the key Hint.'', which asks for a hint belonging to the component
    // itself rather than for the translation of some text.
    TranslateHint(component, "Hint", "");
    s.CurrentContext.clear();
  }
  done = true;
  if (form && manager) vcl::OleCheck(manager->SetContext(u""));
  // UpdateLocaleFonts descends into owned components by itself, so nested reads leave the work to
  // the outermost one.
  if (--s.ReadingDepth == 0) UpdateLocaleFonts(component);
}

// Must record the instance before the library reads the value, because the string hooks run inside
// that call and may need it for the hint.
void HookedReadProperty(vcl::TReader* reader, vcl::TPersistent* instance) {
  RtForms().CurrentInstance = instance;
  ResumeNestedReading();
  CallUnpatched(RtForms().ReadProperty, [&] { vcl::hooks::ReaderReadProperty(reader, instance); });
}

// The library's result is fetched first; the patch is back in place before the translation is
// looked up.
std::string HookedReadString(vcl::TReader* reader) {
  std::string text = CallUnpatched(RtForms().ReadString, [&] { return vcl::hooks::ReaderReadString(reader); });
  return TranslateDfmString(reader, text);
}

std::u16string HookedReadWideString(vcl::TReader* reader) {
  std::u16string text =
      CallUnpatched(RtForms().ReadWideString, [&] { return vcl::hooks::ReaderReadWideString(reader); });
  // the key carries the 8-bit form; a text without a translation keeps every character it had
  return TranslateRead(reader, WideToAnsiThreadCP(text), text);
}

// The library inserts first, so the component already belongs to its owner when its fonts are
// adjusted.
void HookedInsertComponent(vcl::TComponent* self, vcl::TComponent* component) {
  ResumeNestedReading();
  CallUnpatched(RtForms().InsertComponent, [&] { vcl::hooks::InsertComponent(self, component); });
  UpdateLocaleFonts(component);
}

// After the insertion, walks from the control up through its parents to the nearest TFormWithHelp
// and lets that form apply its fonts to the new control. The locale fonts follow only for a
// TServerDialog outside any read, because during a read HookedReadData adjusts them at the end.
void HookedInsertControl(vcl::TWinControl* self, vcl::TControl* control) {
  CallUnpatched(RtForms().InsertControl, [&] { vcl::hooks::InsertControl(self, control); });
  for (vcl::TControl* c = control; c; c = c->Parent())
    if (auto* form = dynamic_cast<TFormWithHelp*>(c)) {
      form->ApplyFonts(control);
      if (RtForms().ReadingDepth == 0 && dynamic_cast<TServerDialog*>(form) && form->SystemLocaleLanguage() &&
          !form->HostFontUsed())
        UpdateLocaleFonts(control);
      break;
    }
}

// The top byte 80 is changed to FF and the lower three bytes are kept: 0x80000005 becomes
// 0xFF000005. Values outside 0x80000000 to 0x80FFFFFF go to the library unchanged.
std::string HookedColorToString(vcl::TColor color) {
  const uint32_t value = uint32_t(color);
  // an old-style system colour prints as the system colour it stands for
  if (value >= 0x80000000u && value <= 0x80FFFFFFu) color = vcl::TColor(0xFF000000u | (value & 0x00FFFFFFu));
  return CallUnpatched(RtForms().ColorToString, [&] { return vcl::hooks::ColorToString(color); });
}

// Takes over only when a message dialog, or a class derived from it, is being shown. Hiding one,
// and any change of another form, goes to the library's handler. MessageDialogClass is null until
// the probe in InstallDialogHooks has run, and until then every form takes the library's path.
void HookedShowingChanged(vcl::TObject* self, vcl::TMessage& message) {
  auto* form = static_cast<vcl::TCustomForm*>(self);
  const vcl::TClass* dialogClass = RtForms().MessageDialogClass;
  if (form->Showing() && dialogClass && form->ClassType()->InheritsFrom(dialogClass)) {
    // In test mode a message dialog ends the process with exit code 1 instead of waiting for a
    // click. The printed class and caption tell which dialog it was, and are flushed first because
    // buffered output could be lost at termination.
    if (IsTestMode()) {
      std::printf("Running modal dialog %s %s\n", form->ClassName().c_str(), form->Caption().c_str());
      std::fflush(stdout);
      TerminateWithExitCode(1);
    }
    CenterFormOnActiveMonitor(form);
    ShowFormUnpositioned(form);
    return;
  }
  // The handler has no named entry point to call, so its address is taken from the patch record.
  vcl::TMessageRoutine routine = reinterpret_cast<vcl::TMessageRoutine>(RtForms().ShowingChanged.Code);
  CallUnpatched(RtForms().ShowingChanged, [&] { routine(self, message); });
}

// Gives the dialog a redirector window as parent in place of parentWnd, so that the redirector can
// centre it. Without an active form that has a window there is nothing to lay the redirector over,
// and the dialog runs with the parent it was given.
bool HookedCommonDialogExecute(vcl::TCommonDialog* dialog, win::HWND parentWnd) {
  vcl::TCustomForm* active = vcl::Screen ? vcl::Screen->ActiveForm() : nullptr;
  if (!active || !active->HandleAllocated())
    return CallUnpatched(RtForms().CommonDialogExecute, [&] { return vcl::hooks::CommonDialogExecute(dialog, parentWnd); });
  // Lives on the stack until the dialog has closed, so the dialog's owner window outlasts it.
  TRedirectorWindow redirector(nullptr, active);
  win::HWND parent = redirector.Handle();
  return CallUnpatched(RtForms().CommonDialogExecute, [&] { return vcl::hooks::CommonDialogExecute(dialog, parent); });
}

// Older systems: the monitor of the active window when a common dialog is executed, and the
// library's file-dialog hook centring on it.
bool HookedCommonDialogExecuteCapture(vcl::TCommonDialog* dialog, win::HWND parentWnd) {
  // Taken before the dialog opens, since afterwards the dialog itself may be the active window.
  RtForms().SavedMonitor = win::MonitorFromWindow(win::GetActiveWindow(), win::MONITOR_DEFAULTTONEAREST);
  return CallUnpatched(RtForms().CommonDialogExecute, [&] { return vcl::hooks::CommonDialogExecute(dialog, parentWnd); });
}

// An Explorer-style file dialog hands its hook a child window, so the dialog to move is the parent
// of wnd. CDN_INITDONE is answered here and not passed on, which keeps the library from placing
// the dialog again; other messages go to the library's hook.
win::UINT_PTR HookedDialogHook(win::HWND wnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  if (msg == win::WM_NOTIFY && lParam && reinterpret_cast<const vcl::TNMHdr*>(lParam)->code == vcl::CDN_INITDONE) {
    CenterWindowOnMonitor(win::GetParent(wnd), RtForms().SavedMonitor);
    return 0;
  }
  vcl::TDialogHookProc hook = RtForms().LibraryDialogHook;
  return CallUnpatched(RtForms().DialogHook, [&] { return hook(wnd, msg, wParam, lParam); });
}

}  // namespace

// ---- patches ----

bool TFormPatch::Install(void* code, const void* replacement) {
  // A second call for a patch in place changes nothing and reports success, which lets Reinstall
  // be called freely.
  if (InPlace) return true;
  if (!code || !replacement) return false;
  // Both addresses are stored before the jump is written, and Remove keeps them, so that Reinstall
  // can place the patch again without arguments.
  Code = code;
  Replacement = replacement;
  InPlace = InstallFarCodeHook(code, replacement, Hook);
  return InPlace;
}

bool TFormPatch::Reinstall() { return Code && Install(Code, Replacement); }

void TFormPatch::Remove() {
  if (!InPlace) return;
  RemoveCodeHook(Hook);
  InPlace = false;
}

// The state is allocated once and never deleted, so no destructor can take it away from a hook or
// shut-down step that runs late.
TRtFormsState& RtForms() {
  static TRtFormsState* state = new TRtFormsState;
  return *state;
}

// A null module means the process's executable. Folder and extension are cut off and case is
// ignored, so C:\Tools\FormDesigner.EXE matches. If the path can't be read the answer is no.
bool IsRunningInDevelopmentEnvironment() {
  char path[win::MAX_PATH * 4] = {};
  if (!win::GetModuleFileNameA(nullptr, path, sizeof path)) return false;
  std::string name = vcl::ExtractFileName(path);
  return vcl::SameText(vcl::ChangeFileExt(name, ""), kDevelopmentEnvironmentExe);
}

bool RunsInsideAnotherProgram() {
  // The address of this very function identifies the module that contains it, which is then
  // compared with the process's main module.
  win::HMODULE own = nullptr;
  win::GetModuleHandleExA(win::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<win::LPCSTR>(&RunsInsideAnotherProgram), &own);
  return own != win::GetModuleHandleA(nullptr);
}

// Patches the showing of message dialogs and the running of common dialogs. From Vista on, a
// redirector window centres the common dialogs; on older systems the library's own dialog hook is
// found and patched for that.
void InstallDialogHooks() {
  TRtFormsState& s = RtForms();
  vcl::TMessageRoutine showing = vcl::GetMessageRoutine(vcl::TCustomForm::StaticClass(), vcl::CM_SHOWINGCHANGED);
  if (showing && s.ShowingChanged.Install(reinterpret_cast<void*>(showing), reinterpret_cast<const void*>(&HookedShowingChanged))) {
    // A message dialog is built but never shown, only to learn its class, and is freed at the end
    // of the block.
    std::unique_ptr<vcl::TForm> probe(vcl::CreateMessageDialog("", vcl::mtCustom, {vcl::mbOK}));
    s.MessageDialogClass = probe->ClassType();
  }
  void* execute = reinterpret_cast<void*>(&vcl::hooks::CommonDialogExecute);
  if (IsWindowsVistaOrLater()) {
    s.CommonDialogExecute.Install(execute, reinterpret_cast<const void*>(&HookedCommonDialogExecute));
  } else {
    // Must come before CommonDialogExecute is patched, so that this trial run goes straight
    // through the library.
    TFakeDialog fake(nullptr);
    fake.Execute();
    // Stored before the hook is patched, because HookedDialogHook calls the library's procedure
    // through this field.
    s.LibraryDialogHook = fake.FoundHook;
    if (!s.LibraryDialogHook) return;  // the file dialogs keep the library's placement
    s.DialogHook.Install(reinterpret_cast<void*>(s.LibraryDialogHook), reinterpret_cast<const void*>(&HookedDialogHook));
    s.CommonDialogExecute.Install(execute, reinterpret_cast<const void*>(&HookedCommonDialogExecuteCapture));
  }
  // The font dialog's window procedure is not patched: the class library here has no font dialog.
}

void InstallFormHooks() {
  TRtFormsState& s = RtForms();
  InstallDialogHooks();
  s.InsertControl.Install(reinterpret_cast<void*>(&vcl::hooks::InsertControl),
                          reinterpret_cast<const void*>(&HookedInsertControl));
  s.InsertComponent.Install(reinterpret_cast<void*>(&vcl::hooks::InsertComponent),
                            reinterpret_cast<const void*>(&HookedInsertComponent));
  s.ReadString.Install(reinterpret_cast<void*>(&vcl::hooks::ReaderReadString),
                       reinterpret_cast<const void*>(&HookedReadString));
  s.ReadWideString.Install(reinterpret_cast<void*>(&vcl::hooks::ReaderReadWideString),
                           reinterpret_cast<const void*>(&HookedReadWideString));
  s.ColorToString.Install(reinterpret_cast<void*>(&vcl::hooks::ColorToString),
                          reinterpret_cast<const void*>(&HookedColorToString));
  s.ReadData.Install(reinterpret_cast<void*>(&vcl::hooks::ReaderReadData),
                     reinterpret_cast<const void*>(&HookedReadData));
  // the ReadProperty patch is placed while each component is read
  s.ReadProperty.Code = reinterpret_cast<void*>(&vcl::hooks::ReaderReadProperty);
  s.ReadProperty.Replacement = reinterpret_cast<const void*>(&HookedReadProperty);
  // FinalizeRtForms lifts the patches only when this is set, so in the form designer, where they
  // are not installed, it skips that step.
  s.PatchesInstalled = true;
  if (vcl::Application) vcl::Application->OnShowHint = &DynamicHelpForHint;
}

// Covers both dialog variants with one list, because Remove does nothing for a patch that is not
// in place. The pointers learned during installation are cleared as well.
void RemoveFormHooks() {
  TRtFormsState& s = RtForms();
  for (TFormPatch* p : {&s.ShowingChanged, &s.CommonDialogExecute, &s.DialogHook, &s.InsertControl, &s.InsertComponent,
                        &s.ReadString, &s.ReadWideString, &s.ColorToString, &s.ReadData, &s.ReadProperty})
    p->Remove();
  s.MessageDialogClass = nullptr;
  s.LibraryDialogHook = nullptr;
  s.SavedMonitor = nullptr;
  s.PatchesInstalled = false;
  if (vcl::Application) vcl::Application->OnShowHint = nullptr;  // the event's code lives in this library
}

// Without a monitor, or when either rectangle can't be read, the window stays where it is.
void CenterWindowOnMonitor(win::HWND Window, win::HMONITOR Monitor) {
  win::MONITORINFO info;
  win::RECT r;
  if (!Monitor || !win::GetMonitorInfoA(Monitor, &info) || !win::GetWindowRect(Window, &r)) return;
  const win::RECT& m = info.rcMonitor;
  // A window 400 wide on a monitor spanning 1920 to 3840 gets left = (1920 + 3840 - 400) / 2 =
  // 2680. Using both edges keeps this right for monitors that don't start at 0.
  const int left = (m.left + m.right - (r.right - r.left)) / 2, top = (m.top + m.bottom - (r.bottom - r.top)) / 2;
  win::SetWindowPos(Window, nullptr, left, top, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

std::string TranslateDfmString(vcl::TReader* Reader, const std::string& Text) {
  const std::u16string asRead = vcl::AnsiToWide(Text);
  std::u16string kept = TranslateRead(Reader, Text, asRead);
  // An unchanged text is returned in its original bytes, since a trip through wide characters and
  // back could alter characters the code page lacks.
  return kept == asRead ? Text : WideToAnsiThreadCP(kept);
}

// Looks up PropName with Text in the current context and shows the result as the object's hint.
// Objects that are no controls or publish no Hint are passed over, and a missing translation
// leaves the present hint alone.
void TranslateHint(vcl::TPersistent* Object, const std::string& PropName, const std::string& Text) {
  auto* control = dynamic_cast<vcl::TControl*>(Object);
  if (!control || !vcl::GetPropInfo(Object->ClassType(), "Hint")) return;
  win::ComPtr<hostapi::ITranslationManager> manager = TranslationManager();
  if (!manager) return;
  std::u16string translation;
  if (!LookUp(manager.get(), PropName, Text, translation)) return;
  control->SetHint(WideToAnsiThreadCP(translation));
  // A hint appears only while ShowHint is on, so it is switched on together with the new text.
  if (vcl::GetPropInfo(Object->ClassType(), "ShowHint")) control->SetShowHint(true);
}

// Applies the host's font adjustment to a component and all it owns. It does nothing unless
// translation is active, the system locale's language is in use and the host has no valid dialog
// font of its own.
void UpdateLocaleFonts(vcl::TComponent* Component) {
  if (!Component || !RtForms().TranslationActive || !GetUseSystemLocaleLanguage() || HostDialogFontValid()) return;
  // Searches by property type, not by name, so a published font under another name than Font is
  // found too.
  for (const vcl::TPropInfo* p : vcl::GetPropList(Component->ClassType()))
    if (p->GetObject && p->ObjectClass && p->ObjectClass->InheritsFrom(vcl::TFont::StaticClass()))
      if (auto* font = dynamic_cast<vcl::TFont*>(p->GetObject(Component))) {
        // The adjustment works on a copy of the description; a new font handle is made only when
        // ClientUpdateFont returns true.
        win::LOGFONTA description = font->GetLogFont();
        if (ClientUpdateFont(&description)) font->SetHandle(win::CreateFontIndirectA(&description));
      }
  for (int i = 0; i < Component->ComponentCount(); ++i) UpdateLocaleFonts(Component->Components(i));
}

// ---- windows ----

bool TFakeDialog::TaskModalDialog(vcl::TOpenFileParams& Params) {
  // The library has filled in its hook by the time it reaches this step. Returning false ends
  // Execute as if the user had cancelled, with no dialog on screen.
  FoundHook = Params.Hook;
  return false;
}

void TNoShadowHintWindow::CreateParams(vcl::TCreateParams& Params) {
  // The base call fills the parameters, so the shadow bit has to be cleared after it.
  vcl::THintWindow::CreateParams(Params);
  Params.WindowClass.style &= ~win::CS_DROPSHADOW;
}

// Takes the form's exact screen rectangle, so that the monitor nearest to this window is the
// form's monitor.
TRedirectorWindow::TRedirectorWindow(vcl::TComponent* AOwner, vcl::TCustomForm* Over)
    : vcl::TWinControl(AOwner), FOwnerWindow(Over->Handle()) {
  SetVisible(false);
  win::RECT r;
  win::GetWindowRect(FOwnerWindow, &r);
  SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TRedirectorWindow::CreateParams(vcl::TCreateParams& Params) {
  vcl::TWinControl::CreateParams(Params);
  // Replaces the base style outright: a popup without the visible bit, owned by the form's window.
  // The dialog in turn is owned by this window, so it stays above the form.
  Params.Style = win::WS_POPUP;
  Params.ExStyle = 0;
  Params.WndParent = FOwnerWindow;
}

// Owned windows lie above their owner in the z-order, so the search goes upward from this window
// and stops at the first one it owns. FFound then ends further searches, and a dialog the user
// moves later is not pulled back.
void TRedirectorWindow::FindDialog() {
  for (win::HWND h = win::GetWindow(Handle(), win::GW_HWNDPREV); h; h = win::GetWindow(h, win::GW_HWNDPREV))
    if (win::GetWindow(h, win::GW_OWNER) == Handle()) {
      FFound = true;
      CenterWindowOnMonitor(h, win::MonitorFromWindow(Handle(), win::MONITOR_DEFAULTTONEAREST));
      return;
    }
}

void TRedirectorWindow::WndProc(vcl::TMessage& Message) {
  // No message says that the dialog has appeared, so each one arriving here triggers a search
  // until it is found. The handle test comes first because asking for Handle during creation would
  // try to create the window again.
  if (!FFound && HandleAllocated()) FindDialog();
  vcl::TWinControl::WndProc(Message);
}

// ---- the unit ----

void InitializeRtForms() {
  TRtFormsState& s = RtForms();
  // Looked up at run time, so a system without this function simply skips the step. The setting
  // covers the whole process and lasts until it ends.
  if (win::HMODULE user32 = win::GetModuleHandleA("user32.dll"))
    if (auto disable = reinterpret_cast<void (*)()>(win::GetProcAddress(user32, "DisableProcessWindowsGhosting")))
      disable();
  if (!IsRunningInDevelopmentEnvironment()) InstallFormHooks();
  if (vcl::Application)
    vcl::Application->HintWindowClass = [](vcl::TComponent* owner) -> vcl::THintWindow* {
      return new TNoShadowHintWindow(owner);
    };
  s.FormsKey = GetFormsRegistryKey();
  if (win::ComPtr<hostapi::ITranslationManager> manager = TranslationManager()) {
    bool active = false;
    // If the call fails the flag stays false, and UpdateLocaleFonts then leaves fonts alone.
    if (win::SUCCEEDED(manager->GetActive(active))) s.TranslationActive = active;
  }
}

// Patches go first, so no hook can run against the state cleared after them.
void FinalizeRtForms() {
  TRtFormsState& s = RtForms();
  if (s.PatchesInstalled) RemoveFormHooks();
  s.CurrentContext.clear();
  s.CurrentInstance = nullptr;
  s.ReadingDepth = 0;
  s.TranslationActive = false;
  // the hint window class lives in this library
  if (vcl::Application) {
    // Reset before the present hint window is freed, so that a later one is made from the
    // library's default class.
    vcl::Application->HintWindowClass = nullptr;
    vcl::Application->FreeHintWindow();
  }
}

namespace {
const UnitRegistration formsHooksUnit(UnitOrder::Runtime, "RtFormsHooks", &InitializeRtForms, &FinalizeRtForms);
}  // namespace

}  // namespace rt
