// The dialog bases every dialog of the plug-in derives from: the host's dialog font, the host's
// main window as owner, centring on the active window's monitor, the control library's themed
// frame, placement memory for resizable dialogs, Tab focus movement that works with owner-drawn
// controls, and test mode (a modal dialog becomes one line on standard output).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <vcl/classes.h>
#include <vcl/forms.h>

namespace rt {

class TFormWithHelp : public vcl::TForm {
  VCL_CLASS(TFormWithHelp, vcl::TForm)
 public:
  explicit TFormWithHelp(vcl::TComponent* AOwner);
  ~TFormWithHelp() override;

  void CreateNew(vcl::TComponent* AOwner) override;
  void Loaded() override;
  // In test mode: "Running modal dialog CLASS CAPTION" on standard output, then exit code 1.
  vcl::TModalResult ShowModal() override;

  // Context help (rt_help.cpp). GetHelpTopic: the context of the control's topic (0: none), the
  // topic and the help file to show it in; forms look in the compiled help's map, other controls
  // in the what's-this map.
  virtual int GetHelpTopic(vcl::TControl* Control, std::string& Topic, std::string& HelpFile);
  virtual std::string GetHelpKeyword(vcl::TComponent* Component);
  // F1: the topic of the nearest help container, else the general help's popup.
  virtual void ShowContextHelp(vcl::TControl* Control);
  virtual bool UseHostDialogFont();
  virtual bool UseSystemLocaleLanguage();
  virtual void ApplyHostDialogFont(vcl::TFont* Font);

  // Gives every published font of the component, its child controls and the components it owns
  // the host dialog font (only while the host font is used).
  void ApplyFonts(vcl::TComponent* Component);
  bool HostFontUsed() const { return FHostFontUsed; }
  bool SystemLocaleLanguage() const { return FSystemLocaleLanguage; }
  vcl::TFont* HostDialogFont() const { return FHostDialogFont.get(); }
  bool HelpEnabled() const { return FHelpEnabled; }
  // F1 from a child: true (handled) when help is enabled and the key is F1.
  bool HandleHelpKey(win::WORD Key, vcl::TControl* Sender);
  // The what's-this popup of the control of the window, at the screen position (x low, y high).
  void ShowWhatsThisHelp(win::HWND Window, uint32_t MousePos);

 protected:
  void CMChildKey(vcl::TMessage& Message);
  void WMHelp(vcl::TMessage& Message);
  void F1Done(vcl::TMessage& Message);
  std::unique_ptr<vcl::TStringList> FChmTopicMap, FChmTopicReferences, FWhatsThisTopicMap, FWhatsThisTopicReferences;
  bool FF1Handled = false;
  bool FHelpEnabled = false;
  bool FHostFontUsed = false;
  bool FSystemLocaleLanguage = false;
  std::unique_ptr<vcl::TFont> FHostDialogFont;

 private:
  friend struct FormHelpAccess;
};

class TServerDialog : public TFormWithHelp {
  VCL_CLASS(TServerDialog, TFormWithHelp)
 public:
  using TFormWithHelp::TFormWithHelp;

  // The class library's constructor, then the themed frame, centring and remembered placement.
  void Create(vcl::TComponent* AOwner) override;
  void Loaded() override;
  bool CloseQuery() override;

  virtual vcl::TBorderIcons GetBorderIcons() { return vcl::TBorderIcons{vcl::biSystemMenu, vcl::biHelp}; }
  virtual bool RememberPlacement() { return true; }
  virtual bool OwnedByHostWindow() { return true; }
  virtual bool HasContextHelpButton() { return true; }

  void CenterOnActiveMonitor();
  void RestorePlacement();
  void SavePlacement();
  bool DesignedResizable() const { return FDesignedResizable; }

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  void DoShow() override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

  void WMNCCreate(vcl::TMessage& Message);
  void CMShowingChanged(vcl::TMessage& Message);
  void CMDialogKey(vcl::TMessage& Message);
  void CMControlChange(vcl::TMessage& Message);

 private:
  bool IsResizable() const;
  friend struct ServerDialogAccess;
  bool FDesignedResizable = false;
};

// Message handlers of this library's classes, registered with the class library on first use and
// taken out again when the library unloads.
template <class T>
class TMessageBinding {
 public:
  using TMethod = void (T::*)(vcl::TMessage&);
  void Bind(std::initializer_list<std::pair<win::UINT, TMethod>> handlers) {
    if (!FMessages.empty()) return;
    for (const auto& [msg, method] : handlers) {
      vcl::RegisterMessage<T>(msg, method);
      FMessages.push_back(msg);
    }
  }
  void Unbind() {
    for (win::UINT msg : FMessages) vcl::SetMessageHandler(T::StaticClass(), msg, {});
    FMessages.clear();
  }

 private:
  std::vector<win::UINT> FMessages;
};

// Copies the host's dialog font into the font when the host reports a valid one.
void ApplyHostDialogFont(vcl::TFont* Font);
bool HostDialogFontValid();
// Centres the form on the full rectangle of the active window's monitor (nothing without one).
void CenterFormOnActiveMonitor(vcl::TCustomForm* Form);
// The library's showing step without its positioning: for a form that is placed already.
void ShowFormUnpositioned(vcl::TCustomForm* Form);

// The control library's themed frame: its unit installs the procedure that attaches the frame
// to a dialog (it acts only in the look mode that asks for it); without one nothing happens.
using TAttachThemeFormProc = std::function<void(vcl::TCustomForm* Form)>;
void SetAttachThemeFormProc(TAttachThemeFormProc Proc);
void AttachThemeForm(vcl::TCustomForm* Form);

}  // namespace rt
