// The host application's side: the client with its managers, the status bar, the process
// launcher, the options storage, the translation manager and the workspace. One host per process,
// reached through TheClient(); ResetHost() returns it to a fresh state for the next test.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <unordered_set>
#include <vector>

#include "host/com_object.h"
#include "host/document.h"
#include "hostapi/interfaces.h"

namespace win {
struct LOGFONTA;
}

namespace host {

// ---- status bar ----------------------------------------------------------------------------

class GUIManager : public RefCounted, public hostapi::IGUIManager {
 public:
  win::HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override { return Retain(); }
  win::ULONG Release() override { return Drop(); }

  win::HRESULT SetStatusBarState(int32_t code, const std::u16string& text) override;
  win::HRESULT ProcessKey(int32_t key, int32_t alt, int32_t shift, int32_t ctrl, bool& handled) override;
  win::HRESULT UpdateInterfaceState() override;

  // Last text received under a code, and how often the code came.
  std::u16string StatusText(int32_t code) const;
  int StatusCount(int32_t code) const;
  const std::vector<std::pair<int32_t, std::u16string>>& StatusHistory() const { return history_; }

  // The progress display the codes build: -3 and -5 (caption) start it, each -7 adds a percent,
  // -6 and -4 end it.
  struct Progress {
    bool active = false;
    std::u16string caption;
    int percent = 0;
  };
  const Progress& CurrentProgress() const { return progress_; }

  // Called after each status-bar command (cadhost draws its progress bar from it).
  void SetListener(std::function<void(int32_t code, const std::u16string& text)> listener) {
    listener_ = std::move(listener);
  }

  void SetKeyHandled(bool handled) { keyHandled_ = handled; }
  int InterfaceUpdates() const { return interfaceUpdates_; }
  void Reset();

 private:
  std::vector<std::pair<int32_t, std::u16string>> history_;
  std::map<int32_t, std::pair<std::u16string, int>> codes_;
  Progress progress_;
  std::function<void(int32_t, const std::u16string&)> listener_;
  bool keyHandled_ = false;
  int interfaceUpdates_ = 0;
};

// ---- navigation ----------------------------------------------------------------------------

// Addresses: "scheme://rest" or a file path with an optional "?query" or "#fragment".
class NavigationManager : public RefCounted, public hostapi::INavigationManager {
 public:
  win::HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override { return Retain(); }
  win::ULONG Release() override { return Drop(); }

  win::HRESULT NormalizeAddress(const std::u16string& address, std::u16string& normalized) override;
  win::HRESULT SplitAddress(const std::u16string& address, std::u16string& scheme, std::u16string& path,
                            std::u16string& rest) override;
  win::HRESULT OpenLocation(int32_t flags, const std::u16string& address, win::IUnknown** object,
                            bool& opened) override;

  const std::vector<std::u16string>& OpenedLocations() const { return opened_; }
  void Reset() { opened_.clear(); }

 private:
  std::vector<std::u16string> opened_;
};

// ---- options storage -----------------------------------------------------------------------

// Options per module name, in sections of keys (names compare without letter case). With a
// backing file, the storage is loaded from it and saved after every change, or, while writers the
// manager handed out are alive, once the last of them is released (so the file never holds half of
// what a writer wrote).
class OptionsManager : public RefCounted, public hostapi::IOptionsManager {
 public:
  win::HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override { return Retain(); }
  win::ULONG Release() override { return Drop(); }

  win::HRESULT OptionsExist(const std::u16string& module, const std::u16string& fileName, bool& exists) override;
  win::HRESULT GetOptionsReader(const std::u16string& module, const std::u16string& fileName,
                                hostapi::IOptionsReader** reader) override;
  win::HRESULT GetOptionsWriter(const std::u16string& module, hostapi::IOptionsWriter** writer) override;

  std::optional<std::u16string> Value(const std::u16string& module, const std::u16string& section,
                                      const std::u16string& key) const;
  void SetValue(const std::u16string& module, const std::u16string& section, const std::u16string& key,
                const std::u16string& value);
  void ClearSection(const std::u16string& module, const std::u16string& section);
  bool HasModule(const std::u16string& module) const;
  bool HasSection(const std::u16string& module, const std::u16string& section) const;

  // "" detaches. A damaged file is reported, leaves the storage empty and in memory only, and is
  // never written over.
  bool SetBackingFile(const std::string& path, std::string* error = nullptr);
  bool SaveTo(const std::string& path, std::string* error = nullptr) const;
  void Reset();
  // Held by each writer from GetOptionsWriter while it lives.
  void HoldSaves() { ++writers_; }
  void ReleaseSaves();

 private:
  std::string Text() const;
  void Changed();
  void Save();
  using Keys = std::map<std::u16string, std::pair<std::u16string, std::u16string>>;  // upper key -> (key, value)
  using Sections = std::map<std::u16string, std::pair<std::u16string, Keys>>;
  std::map<std::u16string, std::pair<std::u16string, Sections>> modules_;
  std::string file_;
  std::string fileText_;  // what the backing file holds, as last read or written
  int writers_ = 0;
  bool pending_ = false;  // changed while writers were alive
};

// ---- translation ---------------------------------------------------------------------------

// Identity unless translations are added or a translation file is loaded: Translate finds
// nothing and hands the key back.
class TranslationManager : public RefCounted, public hostapi::ITranslationManager {
 public:
  win::HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override { return Retain(); }
  win::ULONG Release() override { return Drop(); }

  win::HRESULT Translate(const std::u16string& context, const std::u16string& key, std::u16string& text,
                         bool& found) override;
  win::HRESULT SetContext(const std::u16string& context) override;
  win::HRESULT GetActive(bool& active) override;

  void SetActive(bool active) { active_ = active; }
  void AddTranslation(const std::u16string& context, const std::u16string& key, const std::u16string& text);
  const std::u16string& Context() const { return context_; }
  void Reset();

  // The language of a translation file: its name and the dialog font it asks for (no face: none).
  struct Language {
    std::u16string name;
    std::u16string fontFace;
    int32_t fontSize = 8;
    int32_t fontStyle = 0;  // 1 bold, 2 italic
  };
  // Reads a translation file (platform/host/translations.md); it replaces the translations and
  // makes the manager active. A file that cannot be read or is not well formed changes nothing
  // and says why, with its line.
  bool LoadFile(const std::string& path, std::string* error);
  const Language& CurrentLanguage() const { return language_; }
  // The font adjustment of ClientAPI_UpdateFont: the face of the language's dialog font; 1 when
  // the description changed.
  int32_t UpdateFont(win::LOGFONTA& font) const;

 private:
  Language language_;
  bool active_ = false;
  std::u16string context_;
  std::map<std::pair<std::u16string, std::u16string>, std::u16string> entries_;
};

// ---- workspace -----------------------------------------------------------------------------

class Project;

class WorkspaceDocument : public RefCounted, public hostapi::IWorkspaceDocument {
 public:
  WorkspaceDocument(std::u16string path, Project* project) : path_(std::move(path)), project_(project) {}
  win::HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override { return Retain(); }
  win::ULONG Release() override { return Drop(); }
  win::HRESULT GetFullPath(std::u16string& path) override;
  win::HRESULT GetProject(hostapi::IWorkspaceProject** project) override;

  const std::u16string& Path() const { return path_; }
  Project* OwnerProject() const { return project_; }

 private:
  friend class Workspace;
  std::u16string path_;
  Project* project_;  // the workspace keeps projects alive; cleared when it drops them
};

class Project : public RefCounted, public hostapi::IWorkspaceProject {
 public:
  explicit Project(std::u16string path) : path_(std::move(path)) {}
  win::HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override { return Retain(); }
  win::ULONG Release() override { return Drop(); }
  win::HRESULT GetProjectFullPath(std::u16string& path) override;
  win::HRESULT GetLogicalDocumentCount(int32_t& count) override;
  win::HRESULT GetLogicalDocument(int32_t index, hostapi::IWorkspaceDocument** document) override;
  win::HRESULT AddDocument(const std::u16string& path) override;

  const std::u16string& Path() const { return path_; }
  // Adds a document (a path already in the project is not added twice).
  WorkspaceDocument* Add(const std::u16string& path);
  const std::vector<win::ComPtr<WorkspaceDocument>>& Documents() const { return documents_; }

 private:
  friend class Workspace;
  std::u16string path_;
  std::vector<win::ComPtr<WorkspaceDocument>> documents_;
};

class Workspace : public RefCounted, public hostapi::IWorkspace {
 public:
  win::HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override { return Retain(); }
  win::ULONG Release() override { return Drop(); }
  win::HRESULT GetTaskPageAddress(const std::u16string& task, std::u16string& address) override;
  win::HRESULT GetWorkspaceDocument(const std::u16string& path, hostapi::IWorkspaceDocument** document) override;
  win::HRESULT GetProjectByPath(const std::u16string& path, hostapi::IWorkspaceProject** project) override;
  win::HRESULT GenerateUniqueId(std::u16string& id) override;
  win::HRESULT GetProjectCount(int32_t& count) override;
  win::HRESULT GetProject(int32_t index, hostapi::IWorkspaceProject** project) override;

  Project* AddProject(const std::u16string& path);
  // Adds the project a description names: a project file of the host's own (extension
  // ".PrjSch", JSON: {"documents": ["Sheet1.SchDoc", ...]}, paths relative to the file) or a
  // folder, whose documents are the files in it that a server knows, by name. The project's
  // path is the file's or the folder's. None, with a reason, when it cannot be read.
  Project* LoadProject(const std::u16string& path, std::string* error);
  Project* FindProject(const std::u16string& path) const;
  // The project document with the path, first project first; null when none has it.
  WorkspaceDocument* FindDocument(const std::u16string& path) const;
  void SetTaskPageAddress(const std::u16string& task, const std::u16string& address);
  const std::vector<win::ComPtr<Project>>& Projects() const { return projects_; }
  void Reset();

 private:
  std::vector<win::ComPtr<Project>> projects_;
  std::map<std::u16string, std::u16string> taskPages_;
  uint32_t idState_ = 0x2545F491u;
  std::unordered_set<std::u16string> ids_;
};

// ---- the client ----------------------------------------------------------------------------

class Client : public RefCounted, public hostapi::IClient, public hostapi::IProcessLauncher {
 public:
  Client();
  ~Client() override;

  win::HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override { return Retain(); }
  win::ULONG Release() override { return Drop(); }

  // IClient
  win::HRESULT GetApplicationHandle(win::HWND& handle) override;
  win::HRESULT GetMainWindowHandle(win::HWND& handle) override;
  win::HRESULT GetCurrentView(hostapi::IServerDocumentView** view) override;
  win::HRESULT GetGUIManager(hostapi::IGUIManager** manager) override;
  win::HRESULT GetNavigationManager(hostapi::INavigationManager** manager) override;
  win::HRESULT GetOptionsManager(hostapi::IOptionsManager** manager) override;
  win::HRESULT GetServerModuleCount(int32_t& count) override;
  win::HRESULT GetServerModule(int32_t index, hostapi::IServerModule** module) override;
  win::HRESULT GetServerModuleByName(const std::u16string& name, hostapi::IServerModule** module) override;
  win::HRESULT GetDocumentByPath(const std::u16string& path, hostapi::IServerDocument** document) override;
  win::HRESULT GetDocumentKind(const std::u16string& path, std::u16string& kind) override;
  win::HRESULT OpenDocument(const std::u16string& kind, const std::u16string& path,
                            hostapi::IServerDocument** document) override;
  win::HRESULT ShowDocument(hostapi::IServerDocument* document) override;
  win::HRESULT GetShuttingDown(bool& shuttingDown) override;
  win::HRESULT GetDialogFont(int32_t which, bool& valid, std::u16string& name, int32_t& size, int32_t& style,
                             win::COLORREF& colour, int32_t& charset) override;
  win::HRESULT GetHelpFileForTopic(const std::u16string& reference, std::u16string& helpFile) override;
  // IProcessLauncher
  win::HRESULT LaunchProcess(const char* process, char* parameters, int32_t size,
                             win::IUnknown* context) override;

  // Server modules, in registration order; a name registered again replaces the module.
  void RegisterServerModule(const std::u16string& name, win::ComPtr<hostapi::IServerModule> module);
  void UnregisterServerModule(const std::u16string& name);
  win::ComPtr<hostapi::IServerModule> FindServerModule(const std::u16string& name) const;
  std::vector<std::pair<std::u16string, win::ComPtr<hostapi::IServerModule>>> ServerModules() const {
    return modules_;
  }

  // Loads a plug-in library (through the Windows stand-in), calls its ServerFactory with this
  // client and registers the module under the name it reports. The answer is ServerFactory's, or
  // E_FAIL with a reason when the library or its entry cannot be had.
  win::HRESULT LoadPlugin(const std::string& path, win::ComPtr<hostapi::IServerModule>* module,
                          std::string* error);
  // Releases every plug-in module and unloads its library.
  void UnloadPlugins();

  // Documents, as the host's own code opens them (not recorded). Kind "" takes the kind from
  // the path. None with a reason when no module serves the path or it cannot be read.
  win::ComPtr<Document> OpenDocumentFile(const std::u16string& path, const std::u16string& kind,
                                         std::string* error);
  Document* FindDocument(const std::u16string& path) const;
  std::vector<Document*> OpenDocuments() const;
  // Closes a document: its views go, it leaves its module; the current view moves on.
  void CloseDocument(Document* document);
  // Brings a document to the front: its first view (made when missing) becomes current.
  void Show(Document* document);
  void SetCurrentView(DocumentView* view);
  DocumentView* CurrentView() const { return current_.get(); }
  // Documents shown through ShowDocument, in order.
  const std::vector<std::u16string>& ShownDocuments() const { return shown_; }

  // Host processes: a handler per name (letter case ignored); every launch is kept.
  using ProcessHandler =
      std::function<win::HRESULT(char* parameters, int32_t size, win::IUnknown* context)>;
  void RegisterProcessHandler(const std::string& name, ProcessHandler handler);
  struct LaunchedProcess {
    std::string name;
    std::string parameters;
    bool withContext = false;
    win::HRESULT result = win::S_OK;
  };
  const std::vector<LaunchedProcess>& LaunchedProcesses() const { return processes_; }

  GUIManager& GUI() { return *gui_; }
  NavigationManager& Navigation() { return *navigation_; }
  OptionsManager& Options() { return *options_; }
  TranslationManager& Translations() { return *translations_; }
  Workspace& TheWorkspace() { return *workspace_; }

  // Makes the host's main window (hidden, top-level) and gives it as the application and the
  // main window; DestroyMainWindow takes it away again. Without it both handles are 0.
  win::HWND CreateMainWindow();
  void DestroyMainWindow();

  void SetApplicationHandle(win::HWND handle) { appWindow_ = handle; }
  void SetMainWindowHandle(win::HWND handle) { mainWindow_ = handle; }
  void SetShuttingDown(bool shuttingDown) { shuttingDown_ = shuttingDown; }
  struct DialogFont {
    bool valid = false;
    std::u16string name = u"Tahoma";
    int32_t size = 8;
    int32_t style = 0;
    win::COLORREF colour = 0;
    int32_t charset = 1;
  };
  void SetDialogFont(const DialogFont& font) { dialogFont_ = font; }
  // Shows the plug-ins' dialogs in the language of a translation file: the translation manager
  // reads it, dialogs are localised (with `hintsOnly`, they keep their texts and show the
  // translations as hints) and a dialog font the file names becomes the host's dialog font. A bad
  // file changes nothing and says why.
  bool UseLanguage(const std::string& path, bool hintsOnly, std::string* error);
  void SetHelpFileForTopic(const std::u16string& reference, const std::u16string& helpFile);

  // Back to a fresh host: modules released, documents closed, managers emptied.
  void Reset();

 private:
  std::vector<std::pair<std::u16string, win::ComPtr<hostapi::IServerModule>>> modules_;
  std::vector<win::HINSTANCE> plugins_;
  win::ComPtr<DocumentView> current_;
  std::vector<std::u16string> shown_;
  std::vector<std::pair<std::string, ProcessHandler>> handlers_;
  std::vector<LaunchedProcess> processes_;
  win::ComPtr<GUIManager> gui_;
  win::ComPtr<NavigationManager> navigation_;
  win::ComPtr<OptionsManager> options_;
  win::ComPtr<TranslationManager> translations_;
  win::ComPtr<Workspace> workspace_;
  win::HWND ownWindow_ = nullptr;
  win::HWND appWindow_ = nullptr;
  win::HWND mainWindow_ = nullptr;
  bool shuttingDown_ = false;
  DialogFont dialogFont_;
  std::map<std::u16string, std::u16string> helpFiles_;
};

// The process's host. The first call creates it and registers the workspace module
// "DovivizavUdiruzo.DLL" (export "GetWorkspace") with the Windows stand-in.
Client& TheClient();

// Servers built into the host: the schematic server adds its maker here (at load, through a
// static registrar); StartBuiltInServers makes each one that is not running and registers it
// under its name. ResetHost stops them; call StartBuiltInServers again afterwards.
void AddBuiltInServer(const std::u16string& name, std::function<win::ComPtr<hostapi::IServerModule>()> make);
void StartBuiltInServers();
// ResetHost also clears the call log, failures, preferences and error information.
void ResetHost();

// ---- state behind the exports --------------------------------------------------------------

// Preferences (ClientAPI_GetPref... / SetPref...), by the export's name without "ClientAPI_Get"
// or "ClientAPI_Set": "PrefUseLuna", "UseExternalWebBrowser". Unset ones answer false, 0, "".
bool PrefBool(const std::string& key);
int32_t PrefInt(const std::string& key);
std::string PrefString(const std::string& key);
void SetPrefBool(const std::string& key, bool value);
void SetPrefInt(const std::string& key, int32_t value);
void SetPrefString(const std::string& key, const std::string& value);

// What ClientAPI_SetErrorInfo received.
struct ErrorInfo {
  std::u16string message;
  std::u16string report;
  void* address = nullptr;
};
// The information in force (ClientAPI_ClearErrorInfo removes it).
std::optional<ErrorInfo> CurrentErrorInfo();
// Every report received, oldest first; ClearErrorInfo does not remove them.
std::vector<ErrorInfo> ReportedErrors();
// Arguments of each ClientAPI_HandleException call.
std::vector<int32_t> HandledExceptions();
// Called at each ClientAPI_HandleException with the error information in force (cadhost shows it).
void SetExceptionListener(std::function<void(const std::optional<ErrorInfo>& info)> listener);

// Copies text into a caller's buffer of `size` bytes, cut to fit, always terminated.
void CopyOut(const std::string& text, char* buffer, int32_t size);

}  // namespace host
