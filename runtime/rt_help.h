// Context help of the dialogs, always shown through the host: the host's dynamic help follows the
// dialog and the hinted control, F1 opens the topic of the nearest help container, and what's-this
// requests show WinHelp popups of short control descriptions. Topics come from topic maps: text
// files beside the help files ("NAME=number" or "NAME=text,Module:Topic").
#pragma once
#include <cstdint>
#include <string>

#include <vcl/classes.h>
#include <vcl/controls.h>
#include <vcl/forms.h>
#include <win/types.h>

namespace rt {

class TFormWithHelp;

// The help files of this library: NAME.chm (located), NAMEwth.hlp beside it, and the general
// WinHelp file of the host, where NAME is the library's file name without folder and extension.
std::string HelpModuleName();
std::string CompiledHelpFile();
std::string WhatsThisHelpFile();
std::string GeneralHelpFile();
inline constexpr const char* kGeneralHelpFileName = "zudavizav.hlp";

// Reads the topic map beside the help file (its path with ".id"): each key with its context
// number, or with a reference stored as -(index + 1) into References. Sorted when not empty.
void LoadHelpIdMap(vcl::TStringList* Map, vcl::TStringList* References, const std::string& HelpFile);
// The context of the key ("Dlg_" + Container + "_" + Key with a container), 0 when none; Topic is
// the key looked up. A reference is resolved in the other module's map (HelpFile then names that
// module's help); a chain of references that comes back to a key already followed ends with 0.
int FindHelpContext(const std::string& Key, const std::string& Container, std::string& Topic,
                    vcl::TStringList* References, vcl::TStringList* Map, std::string& HelpFile);

// The host shows the topic: in its dynamic-help pane (update only), in its integrated help, or
// in its knowledge panel with forced dynamic help.
void ShowHelpTopic(const std::string& HelpFile, const std::string& Topic, bool UpdateOnly);
void ShowDynamicHelp(const std::string& Address, bool Force);
// The dynamic help follows a dialog or a control of it, when a topic is found.
void UpdateDynamicHelpForControl(TFormWithHelp* Form, vcl::TControl* Control);
// The application's show-hint event (installed with the form hooks): dynamic help for the hinted
// control; the hint is unchanged.
void DynamicHelpForHint(std::string& HintStr, bool& CanShow, vcl::THintInfo& HintInfo);
// A WinHelp popup at the screen position (x low, y high 16 bits); the host's floating panels
// stay shown while it opens.
void ShowWinHelpPopup(win::HWND Window, uint32_t Position, const std::string& HelpFile, int Context);

// The forms' help message handlers (WM_HELP, the child-key message), registered once.
void BindFormHelpMessages();

// Help containers for F1: forms, tab sheets and page controls.
bool IsHelpContainer(vcl::TControl* Control);

}  // namespace rt
