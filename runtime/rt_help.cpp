/*
 * Finds the help topic belonging to a form's control and shows it through the host or as a WinHelp
 * popup. F1 reaches HandleHelpKey, which calls ShowContextHelp; WM_HELP leads to
 * ShowWhatsThisHelp, and the flag FF1Handled keeps one keystroke from doing both. Both routes
 * search topic maps read from .id files beside the help files, where an entry is a context number
 * or a reference the host resolves to another help file. Hints take a lighter route that only
 * updates the dynamic help.
 */
#include "rt_help.h"

#include <fstream>
#include <set>

#include <vcl/comobj.h>
#include <vcl/sysutils.h>
#include <win/kernel32.h>
#include <win/shell32.h>
#include <win/user32.h>

#include "rt_address.h"
#include "rt_client_api.h"
#include "rt_forms.h"
#include "rt_progress.h"
#include "rt_server_implementation.h"
#include "rt_settings.h"
#include "rt_strings.h"
#include "rt_units.h"

namespace rt {

using vcl::OleCheck;
using vcl::TControl;
using vcl::TStringList;
using vcl::TWinControl;

namespace {

// Topic-map entries are integers kept in the list's object slots.
vcl::TObject* AsObject(intptr_t value) { return reinterpret_cast<vcl::TObject*>(value); }
intptr_t AsValue(vcl::TObject* object) { return reinterpret_cast<intptr_t>(object); }

// Keys already looked up during one request: a chain of references that comes back ends.
using TFollowed = std::set<std::string>;

int Lookup(const std::string& Key, const std::string& Container, std::string& Topic, TStringList* References,
           TStringList* Map, std::string& HelpFile, TFollowed& followed);

// Asks the host which help file covers the reference and searches that file's own map, so the
// caller's map stays untouched. HelpFile is overwritten with the located file, even when that file
// doesn't exist and the result is 0.
int ResolveReference(const std::string& Reference, std::string& Topic, std::string& HelpFile, TFollowed& followed) {
  win::ComPtr<hostapi::IClient> client = GetClient();
  if (!client) return 0;
  std::u16string answer;
  OleCheck(client->GetHelpFileForTopic(AnsiToWide(Reference), answer));
  if (answer.empty()) return 0;
  LocateHelpFile(vcl::ChangeFileExt(WideToAnsi(answer), ".chm"), HelpFile);
  if (!vcl::FileExists(HelpFile)) return 0;
  std::string key = Reference;
  // Topic names in the maps use an underscore where a reference has a colon: Tools:Options is
  // looked up as Tools_Options.
  for (char& c : key)
    if (c == ':') c = '_';
  TStringList map, references;
  return Lookup(key, "", Topic, &references, &map, HelpFile, followed);
}

// Returns the context number, or 0 for no topic, and leaves in Topic and HelpFile the names last
// searched. It and ResolveReference call each other until a number is found, a step fails or a
// pair of file and topic comes round again.
int Lookup(const std::string& Key, const std::string& Container, std::string& Topic, TStringList* References,
           TStringList* Map, std::string& HelpFile, TFollowed& followed) {
  // The map is loaded at its first use and then kept by the caller, so HelpFile has to stay the
  // same for a given map.
  if (Map->Count() == 0) LoadHelpIdMap(Map, References, HelpFile);
  // With container Options, the key Font becomes Dlg_Options_Font; without a container the key is
  // used as it stands.
  Topic = Container.empty() ? Key : "Dlg_" + Container + "_" + Key;
  if (!followed.insert(vcl::AnsiUpperCase(HelpFile) + "\n" + vcl::AnsiUpperCase(Topic)).second) return 0;
  int index = 0;
  if (!Map->Find(Topic, index)) return 0;
  const intptr_t value = AsValue(Map->Objects(index));
  if (value >= 0) return static_cast<int>(value);
  // Undoes the coding of LoadHelpIdMap: -1 means reference 0, -3 means reference 2.
  const intptr_t reference = -value - 1;
  if (reference >= References->Count()) return 0;
  return ResolveReference(References->Strings(static_cast<int>(reference)), Topic, HelpFile, followed);
}

std::string WithoutFirstLetter(const std::string& s) { return s.empty() ? s : s.substr(1); }

// Tested by class name, so the control's class needn't be known here. A null control gives false.
bool IsPageControl(TControl* c) { return c && c->ClassType()->InheritsFromName("TWinXPPageControl"); }
bool IsTabSheet(TControl* c) { return c && c->ClassType()->InheritsFromName("TWinXPTabSheet"); }

// The page a page control shows: the one sheet it keeps visible.
TWinControl* ActivePage(TWinControl* pages) {
  for (int i = 0; i < pages->ControlCount(); ++i) {
    TControl* c = pages->Controls(i);
    if (IsTabSheet(c) && c->Visible()) return dynamic_cast<TWinControl*>(c);
  }
  return nullptr;
}

// A help container as F1 uses it: a page control stands for its active page (none: no container).
TWinControl* StandIn(TWinControl* container) { return IsPageControl(container) ? ActivePage(container) : container; }

// Looks at direct children only; a container inside a plain panel is not found.
TWinControl* FirstContainerChild(TWinControl* parent) {
  for (int i = 0; i < parent->ControlCount(); ++i)
    if (IsHelpContainer(parent->Controls(i))) return dynamic_cast<TWinControl*>(parent->Controls(i));
  return nullptr;
}

// Windows returns the same number for the same string, so the message posted and the message bound
// agree. The number is fetched once and kept.
win::UINT F1DoneMessage() {
  static const win::UINT id = win::RegisterWindowMessageA("CadBridgeHelpF1Done");
  return id;
}

uint32_t CursorPosition() {
  win::POINT p{0, 0};
  win::GetCursorPos(&p);
  // Packs x into the low and y into the high 16 bits, as WinHelp expects: (100, 200) gives
  // 0x00C80064. A negative coordinate keeps its lower 16 bits.
  return uint32_t(uint16_t(p.x)) | (uint32_t(uint16_t(p.y)) << 16);
}

}  // namespace

// The forms' help handlers live in this library (see TMessageBinding).
static TMessageBinding<TFormWithHelp> gFormHelpMessages;

// Ties the three messages to the form's handlers. The last one must be the message HandleHelpKey
// posts, or FF1Handled would not be cleared after the keystroke.
struct FormHelpAccess {
  static void Bind() {
    gFormHelpMessages.Bind({{win::WM_HELP, &TFormWithHelp::WMHelp},
                            {vcl::CM_CHILDKEY, &TFormWithHelp::CMChildKey},
                            {F1DoneMessage(), &TFormWithHelp::F1Done}});
  }
};

namespace {
// Registers only the unbinding at unload; the binding is done through BindFormHelpMessages.
const UnitRegistration helpUnit(UnitOrder::Runtime, "RtHelp", nullptr, [] { gFormHelpMessages.Unbind(); });
}  // namespace

void BindFormHelpMessages() { FormHelpAccess::Bind(); }

// ---- help files and topic maps ----

std::string HelpModuleName() { return vcl::ChangeFileExt(GetLibraryFileName(), ""); }

std::string CompiledHelpFile() {
  std::string path;
  LocateHelpFile(HelpModuleName() + ".chm", path);
  return path;
}

// The suffix is joined to the bare name: Tool.chm gives Toolwth.hlp.
std::string WhatsThisHelpFile() { return vcl::ChangeFileExt(CompiledHelpFile(), "") + "wth.hlp"; }

std::string GeneralHelpFile() {
  std::string path;
  LocateHelpFile(kGeneralHelpFileName, path);
  return path;
}

// Reads lines of the form name=value. A plain number is the context; a value with a comma is a
// reference, of which the part after the comma is kept. A missing file leaves the map empty, and
// lines without an equals sign are skipped.
void LoadHelpIdMap(TStringList* Map, TStringList* References, const std::string& HelpFile) {
  const std::string file = vcl::ChangeFileExt(HelpFile, ".id");
  if (!vcl::FileExists(file)) return;
  std::ifstream in(win::ResolvePathCase(file), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // The file is opened in binary mode, so the carriage return of a Windows line end has to be
    // cut off here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = vcl::Trim(line.substr(0, eq)), value = line.substr(eq + 1);
    const size_t comma = value.find(',');
    intptr_t entry;
    if (comma != std::string::npos) {
      // Stored as minus (index + 1), so that even index 0 gives a negative number: the first
      // reference becomes -1, the second -2.
      entry = -(intptr_t(References->Add(value.substr(comma + 1))) + 1);
    } else {
      // Negative values stand for references in memory: a negative number is no topic.
      entry = vcl::StrToIntDef(vcl::Trim(value), 0);
      if (entry < 0) entry = 0;
    }
    Map->AddObject(name, AsObject(entry));
  }
  // Lookup uses Find, a binary search that needs sorted names.
  if (Map->Count() > 0) Map->Sort();
}

// Starts each request with an empty set of followed keys. HelpFile goes in as the file to search
// and comes out as the file a reference led to.
int FindHelpContext(const std::string& Key, const std::string& Container, std::string& Topic,
                    TStringList* References, TStringList* Map, std::string& HelpFile) {
  TFollowed followed;
  return Lookup(Key, Container, Topic, References, Map, HelpFile, followed);
}

// ---- showing topics through the host ----

void ShowDynamicHelp(const std::string& Address, bool Force) {
  if (!GetClient()) return;
  std::string parameters = std::string(Force ? "ForceUpdate=True|" : "") + "Address=" + Address;
  // The length passed includes the terminating zero.
  RunHostProcess("HelpAdvisor:ShowDynamicHelp", parameters.data(), int32_t(parameters.size() + 1));
}

// Builds an address such as C:\Help\Tool.chm::/Dlg_Options.htm and chooses one of three ways to
// show it: updating the dynamic help without force, opening the address in the integrated help, or
// showing the help panel first and then forcing the page into it.
void ShowHelpTopic(const std::string& HelpFile, const std::string& Topic, bool UpdateOnly) {
  std::string page = vcl::ChangeFileExt(Topic, ".htm");
  std::string help = vcl::ChangeFileExt(HelpFile, ".chm");
  // A bare file name has to be located first. The copy keeps the input intact while help is being
  // written as the output.
  if (vcl::ExtractFilePath(help).empty()) LocateHelpFile(std::string(help), help);
  if (page.empty() || page[0] != '/') page = "/" + page;
  if (UpdateOnly) {
    ShowDynamicHelp(help + "::" + page, false);
  } else if (GetIntegratedHelpSystem()) {
    OpenAddress(AnsiToWide(help + "::" + page));
  } else {
    std::string panel = "ObjectKind=Panel|Action=Show|Id=KnowledgeCenter";
    RunHostProcess("Client:CustomizeResources", panel.data(), 0);
    ShowDynamicHelp(ShortStr(help) + "::" + page, true);
  }
}

void UpdateDynamicHelpForControl(TFormWithHelp* Form, TControl* Control) {
  if (!Form) return;
  std::string topic, file;
  // Without a topic nothing is sent, so the page shown before stays.
  if (Form->GetHelpTopic(Control, topic, file) != 0) ShowHelpTopic(vcl::ChangeFileExt(file, ".chm"), topic, true);
}

void DynamicHelpForHint(std::string&, bool&, vcl::THintInfo& HintInfo) {
  TControl* control = HintInfo.HintControl;
  // A control without a window of its own is represented by its parent.
  if (control && !dynamic_cast<TWinControl*>(control)) control = control->Parent();
  if (!control) return;
  if (auto* form = dynamic_cast<TFormWithHelp*>(vcl::GetParentForm(control)))
    UpdateDynamicHelpForControl(form, control);
}

// Shows a popup topic at a packed screen position. The host's preference for hiding floating
// panels is off meanwhile and is put back on both ways out.
void ShowWinHelpPopup(win::HWND Window, uint32_t Position, const std::string& HelpFile, int Context) {
  const bool hidePanels = GetPrefHideFloatingPanels();
  SetPrefHideFloatingPanels(false);
  try {
    // The position has to be set before the popup is requested, since it applies to the popup that
    // follows.
    win::WinHelpA(Window, HelpFile.c_str(), win::HELP_SETPOPUP_POS, win::ULONG_PTR(Position));
    win::WinHelpA(Window, HelpFile.c_str(), win::HELP_CONTEXTPOPUP, win::ULONG_PTR(uint32_t(Context)));
    // WinHelp runs as a separate program, so its popup may come up after the call returns; the
    // pause and the message loop fall before the preference is restored.
    win::Sleep(200);
    if (vcl::Application) vcl::Application->ProcessMessages();
  } catch (...) {
    SetPrefHideFloatingPanels(hidePanels);
    throw;
  }
  SetPrefHideFloatingPanels(hidePanels);
}

bool IsHelpContainer(TControl* Control) {
  return dynamic_cast<vcl::TCustomForm*>(Control) || IsTabSheet(Control) || IsPageControl(Control);
}

// ---- TFormWithHelp's help ----

std::string TFormWithHelp::GetHelpKeyword(vcl::TComponent* Component) { return Component ? Component->Name() : ""; }

// Returns the context, 0 for none, with the topic's name and file. Forms are searched in the
// compiled help and other controls in the what's-this file, each with its own map kept by the
// form. The key is Dlg_ plus the keyword, by default the component's name.
int TFormWithHelp::GetHelpTopic(TControl* Control, std::string& Topic, std::string& HelpFile) {
  Topic.clear();
  if (!Control) {
    HelpFile = WhatsThisHelpFile();
    return 0;
  }
  const bool form = dynamic_cast<vcl::TCustomForm*>(Control) != nullptr;
  HelpFile = form ? CompiledHelpFile() : WhatsThisHelpFile();
  // Remembered to tell afterwards whether a reference has changed HelpFile.
  const std::string lookedIn = HelpFile;
  const int context = form ? FindHelpContext("Dlg_" + GetHelpKeyword(Control), "", Topic, FChmTopicReferences.get(),
                                             FChmTopicMap.get(), HelpFile)
                           : FindHelpContext("Dlg_" + GetHelpKeyword(Control), "", Topic,
                                             FWhatsThisTopicReferences.get(), FWhatsThisTopicMap.get(), HelpFile);
  // The what's-this file holds popups only: a control's page is in the compiled help, unless a
  // reference led to another module's help.
  if (!form && HelpFile == lookedIn) HelpFile = CompiledHelpFile();
  return context;
}

// Shows the page of the nearest useful container. It climbs from the control to the first help
// container; if that is the form itself or has no topic, it searches downward, and then falls back
// to the form. If the form has no topic either, the general help opens as a popup.
void TFormWithHelp::ShowContextHelp(TControl* Control) {
  std::string topic, file;
  auto hasTopic = [&](TControl* c) { return GetHelpTopic(c, topic, file) != 0; };
  // Down from a control: the first help container among the children, followed while it has no topic.
  auto searchInside = [&](TWinControl* from) -> TWinControl* {
    for (TWinControl* c = FirstContainerChild(from); c; c = FirstContainerChild(c)) {
      // A page control is replaced by its visible page; with no page visible the search ends here.
      c = StandIn(c);
      if (!c) return nullptr;
      if (hasTopic(c)) return c;
    }
    return nullptr;
  };

  TWinControl* container = nullptr;
  for (TControl* c = Control; c && !container; c = c->Parent())
    if (IsHelpContainer(c)) container = dynamic_cast<TWinControl*>(c);
  if (container) container = StandIn(container);
  if (!container || container == this) {
    TWinControl* found = searchInside(this);
    container = found ? found : this;
  } else if (!hasTopic(container)) {
    TWinControl* found = searchInside(container);
    container = found ? found : this;
  }
  // Asked again because topic and file still hold the result of the last container tried, which
  // need not be the one chosen.
  int context = GetHelpTopic(container, topic, file);
  if (context == 0 && container != this) context = GetHelpTopic(this, topic, file);
  if (context != 0)
    ShowHelpTopic(vcl::ChangeFileExt(file, ".chm"), topic, false);
  else
    ShowWinHelpPopup(Handle(), CursorPosition(), GeneralHelpFile(), 1);
}

// Returns true for every F1 while help is enabled, even if nothing was shown, so the key goes no
// further.
bool TFormWithHelp::HandleHelpKey(win::WORD Key, TControl* Sender) {
  if (!FHelpEnabled || Key != win::VK_F1) return false;
  FF1Handled = true;
  // The flag stands for this keystroke only: a WM_HELP it brings arrives before the posted note.
  win::PostMessageA(Handle(), F1DoneMessage(), 0, 0);
  const bool shift = IsShiftDown(), ctrl = IsCtrlDown(), alt = IsAltDown();
  // With Shift, Ctrl or Alt the key is offered to the host as a shortcut and no help is opened
  // here. The modifiers are passed as -1 for pressed and 0 for not.
  if (shift || ctrl || alt) {
    if (win::ComPtr<hostapi::IClient> client = GetClient()) {
      win::ComPtr<hostapi::IGUIManager> gui;
      OleCheck(client->GetGUIManager(gui.put()));
      if (gui) {
        bool handled = false;
        OleCheck(gui->ProcessKey(Key, alt ? -1 : 0, shift ? -1 : 0, ctrl ? -1 : 0, handled));
        if (handled) OleCheck(gui->UpdateInterfaceState());
      }
    }
  } else {
    ShowContextHelp(Sender);
  }
  return true;
}

void TFormWithHelp::CMChildKey(vcl::TMessage& Message) {
  // WParam carries the key and LParam the control it was pressed in. Result 1 marks the key as
  // handled; other keys go on to the base form.
  if (HandleHelpKey(win::WORD(Message.WParam), reinterpret_cast<TControl*>(Message.LParam))) {
    Message.Result = 1;
    return;
  }
  vcl::TForm::CMChildKey(Message);
}

void TFormWithHelp::F1Done(vcl::TMessage&) { FF1Handled = false; }

void TFormWithHelp::WMHelp(vcl::TMessage& Message) {
  const auto* info = reinterpret_cast<const win::HELPINFO*>(Message.LParam);
  if (!FHelpEnabled || !info || info->iContextType != 1) {
    DefaultHandler(Message);
    return;
  }
  // The flag is used up by this message, so a later WM_HELP not brought by F1 shows its popup as
  // usual.
  const bool suppressed = FF1Handled;
  FF1Handled = false;
  if (!suppressed)
    ShowWhatsThisHelp(static_cast<win::HWND>(info->hItemHandle),
                      uint32_t(uint16_t(info->MousePos.x)) | (uint32_t(uint16_t(info->MousePos.y)) << 16));
}

// Shows the popup for the control under Window, looking up its name within the form that contains
// it. A window that belongs to no control of the library is ignored.
void TFormWithHelp::ShowWhatsThisHelp(win::HWND Window, uint32_t MousePos) {
  SendStatusBarCommand(-1, u"");
  TControl* control = vcl::FindControl(Window);
  if (!control) return;
  vcl::TWinControl* container = nullptr;
  // The climb starts at the parent, so a control that is itself a form is looked up in the form
  // around it, or in this one.
  for (TControl* c = control->Parent(); c && !container; c = c->Parent())
    if (dynamic_cast<vcl::TCustomForm*>(c)) container = dynamic_cast<TWinControl*>(c);
  if (!container) container = this;

  std::string file = WhatsThisHelpFile(), topic;
  // Tries the container's name first and then its class name without the first letter. For Button
  // in a form Options1 of class TOptions, that is Dlg_Options1_Button and then Dlg_Options_Button.
  auto lookup = [&](const std::string& name) {
    std::string lookupFile = file;
    int context = FindHelpContext(name, container->Name(), topic, FWhatsThisTopicReferences.get(),
                                  FWhatsThisTopicMap.get(), lookupFile);
    const std::string byClass = WithoutFirstLetter(container->ClassName());
    if (context <= 0 && !vcl::SameText(byClass, container->Name())) {
      // Reset because the first search may have followed a reference and changed the file name.
      lookupFile = file;
      context = FindHelpContext(name, byClass, topic, FWhatsThisTopicReferences.get(), FWhatsThisTopicMap.get(),
                                lookupFile);
    }
    return context;
  };
  int context = lookup(control->Name());
  // A control without a topic takes that of its direct parent, unless the parent is the container
  // itself.
  if (context == 0 && control->Parent() && control->Parent() != container) context = lookup(control->Parent()->Name());
  ShowWinHelpPopup(Handle(), MousePos, file, context);
}

}  // namespace rt
