// The host's interfaces, as plug-ins see them. Every method returns an HRESULT; wide texts are
// UTF-16 (in: const std::u16string&, out: std::u16string&); command names and parameter buffers are
// 8-bit char pointers; out interfaces are I** and carry one reference for the caller.
#pragma once
#include <cstdint>
#include <string>

#include "win/com.h"
#include "win/types.h"

namespace hostapi {

using win::HRESULT;

// The interfaces refer to one another in circles, so no order of definitions would do without
// these names: IServerModule::GetClient hands out an IClient, while IClient::GetServerModule hands
// out an IServerModule. Pointers to incomplete types are enough for such signatures. Calling a
// method or converting to a base interface needs the full definition further down.
struct IClient;
struct IGUIManager;
struct IServerModule;
struct IServerModuleOptions;
struct ICommandLauncher;
struct IProcessControl;
struct IServerDocument;
struct IServerView;
struct IServerDocumentView;
struct IExternalForm;
struct IExternalFormHolder;
struct IOptionsPage;
struct IDocumentOptionsView;
struct IProcessLauncher;
struct INavigationManager;
struct IAddressableDocument;
struct INavigableDocument;
struct IActivatableView;
struct IWorkspace;
struct IWorkspaceDocument;
struct IWorkspaceProject;
struct IOptionsManager;
struct IOptionsReader;
struct IOptionsWriter;
struct ITranslationManager;
struct ISynchronizeObject;

// ---- implemented by a plug-in --------------------------------------------------------------

struct ICommandLauncher : win::IUnknown {
  // The buffer size is the capacity of parameters in characters; context may be null.
  virtual HRESULT LaunchCommand(const char* command, char* parameters, int32_t size,
                                IServerDocumentView* context) = 0;
  // Differs from LaunchCommand in that parameters is read-only and comes without a capacity, so it
  // has to end with a 0 and can't carry an answer back. The answer is the five reference
  // arguments. They have no default in the interface, so a caller should set them before the call
  // if it means to read them after a failed HRESULT.
  virtual HRESULT GetCommandState(const char* command, const char* parameters, IServerDocumentView* context,
                                  int32_t& first, int32_t& second, int32_t& third, bool& fourth,
                                  bool& fifth) = 0;
};

// The order of declaration is the binary contract of this and the other interfaces, because
// callers reach a method by its slot in the virtual table. LeaveProcess stands before EnterProcess
// and both have the same signature, so exchanging them would compile cleanly while plug-ins
// already built would enter where they mean to leave.
struct IProcessControl : win::IUnknown {
  virtual HRESULT GetProcessDepth(int32_t& depth) = 0;
  virtual HRESULT LeaveProcess(win::IUnknown* sender, int32_t value) = 0;
  // Counterpart of LeaveProcess, with the same sender and value arguments. The sender is an
  // ordinary in-pointer: by COM rules the callee adds its own reference if it keeps it beyond the
  // call.
  virtual HRESULT EnterProcess(win::IUnknown* sender, int32_t value) = 0;
  virtual HRESULT SetProcessDepth(int32_t depth) = 0;
};

// The host's entry to one plug-in: from here it reaches the plug-in's command launcher, process
// control, documents and host objects. Clients find a module through IClient, by index or by name.
// New methods can't be inserted among the existing ones without shifting the slots of those that
// follow.
struct IServerModule : win::IUnknown {
  virtual HRESULT Idle() = 0;
  virtual HRESULT ReceiveNotification(win::IUnknown* notification) = 0;
  // kind and path of the requested document (e.g. "SchLib", a file path).
  virtual HRESULT CreateServerDocument(const std::u16string& kind, const std::u16string& path,
                                       IServerDocument** document) = 0;
  // Takes a plain pointer, so the caller's own reference isn't consumed; whoever obtained the
  // document from CreateServerDocument or GetDocument still has to release it.
  virtual HRESULT DestroyServerDocument(IServerDocument* document) = 0;
  virtual HRESULT GetClient(IClient** client) = 0;
  virtual HRESULT GetCommandLauncher(ICommandLauncher** launcher) = 0;
  virtual HRESULT GetDocumentCount(int32_t& count) = 0;
  // Used with GetDocumentCount to walk the module's documents. Each successful call hands out a
  // further reference, so a loop over three documents has three to release. Destroying documents
  // inside the loop changes what the count and the indexes refer to; collect the pointers first.
  virtual HRESULT GetDocument(int32_t index, IServerDocument** document) = 0;
  virtual HRESULT GetModuleHandle(win::HINSTANCE& handle) = 0;
  virtual HRESULT GetModuleName(std::u16string& name) = 0;
  virtual HRESULT GetProcessControl(IProcessControl** control) = 0;
  virtual HRESULT GetHostObjectCount(int32_t& count) = 0;
  virtual HRESULT GetHostObject(int32_t index, win::IUnknown** object) = 0;
  // The result is also an IExternalForm, so the caller can give it a holder, place it and show it
  // with the inherited methods before it uses the option methods.
  virtual HRESULT CreateDocumentOptionsView(const std::u16string& name, IDocumentOptionsView** view) = 0;
  // The kind is chosen at run time by a GUID, so the result can only be typed as IUnknown. The
  // caller queries it for the interface it wants and then releases both references, the one from
  // here and the one from the query.
  virtual HRESULT CreateOptionalObject(const win::GUID& kind, win::IUnknown** object) = 0;
  virtual HRESULT CreateOptionalObjectEx(const win::GUID& kind, const std::u16string& name,
                                         win::IUnknown** object) = 0;
  // Identifies the object by pointer, not by the index that GetHostObject takes. COM promises
  // equal pointers for one object only when both were obtained by querying for IUnknown, so an
  // implementation that compares should query first; two different interfaces of one object may
  // have different addresses.
  virtual HRESULT RemoveHostObject(win::IUnknown* object) = 0;
  virtual HRESULT AddHostObject(win::IUnknown* object) = 0;
  // CreateServerDocument with a flag placed before the out pointer. It has a slot of its own at
  // the end of the interface, so both forms have to be implemented.
  virtual HRESULT CreateServerDocumentEx(const std::u16string& kind, const std::u16string& path, bool flag,
                                         IServerDocument** document) = 0;
};

// Derives from IUnknown and not from IServerModule, so a module pointer can't be cast to it: ask
// the module with QueryInterface and be ready for a module that doesn't support it.
struct IServerModuleOptions : win::IUnknown {
  virtual HRESULT CreateOptionsPage(const std::u16string& name, IOptionsPage** page) = 0;
  virtual HRESULT NotifyOptionsFirst() = 0;
  virtual HRESULT NotifyOptionsSecond() = 0;
};

// The link back from a form to whatever contains it. The form receives this object through
// SetHolder and asks it for the window, so the container need not pass a handle to each call.
struct IExternalFormHolder : win::IUnknown {
  virtual HRESULT GetParentWindow(win::HWND& window) = 0;
};

// IDocumentOptionsView derives from this interface, so adding, removing or moving a method here
// shifts the slots of that one too.
struct IExternalForm : win::IUnknown {
  // ShowInParent has no argument for a window; the holder given here, with its GetParentWindow, is
  // what supplies one. Set the holder before showing the form in its parent.
  virtual HRESULT SetHolder(IExternalFormHolder* holder) = 0;
  virtual HRESULT ShowInParent() = 0;
  virtual HRESULT Detach() = 0;
  // Width and height, unlike a Windows RECT, which holds right and bottom. A RECT of 10, 20, 310,
  // 220 corresponds to left 10, top 20, width 300 and height 200. SetBounds takes the same four
  // values in the same order, so the result can be passed straight back.
  virtual HRESULT GetBounds(int32_t& left, int32_t& top, int32_t& width, int32_t& height) = 0;
  virtual HRESULT GetCaption(std::u16string& caption) = 0;
  virtual HRESULT GetHandle(win::HWND& handle) = 0;
  virtual HRESULT Hide() = 0;
  virtual HRESULT SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
  virtual HRESULT FocusIfPossible() = 0;
  virtual HRESULT Show() = 0;
  virtual HRESULT FocusFirstControl() = 0;
};

// The load and save calls carry no data, so the page itself has to know where its options are
// kept. The interface has no methods for a window or bounds; a caller that wants to display the
// page needs another interface of the object for that.
struct IOptionsPage : win::IUnknown {
  virtual HRESULT GetModified(bool& modified) = 0;
  // Lets the caller set the flag as well as read it, for example back to false once the values
  // have been stored.
  virtual HRESULT SetModified(bool modified) = 0;
  virtual HRESULT LoadOptions() = 0;
  virtual HRESULT SaveOptions() = 0;
  virtual HRESULT GetHelpContext(int32_t& context) = 0;
  virtual HRESULT SetDefaults() = 0;
  virtual HRESULT CancelChanges() = 0;
};

// The first eleven methods are those of IExternalForm.
struct IDocumentOptionsView : IExternalForm {
  // The option calls below take no document kind, so a view that serves several kinds has to learn
  // the kind here before LoadOptions.
  virtual HRESULT SetDocumentKind(const std::u16string& kind) = 0;
  // This and four more names also occur in IOptionsPage, with the same signatures but in other
  // slots. A class that implements both interfaces can serve both with one override each; a
  // pointer to one interface must still never be treated as a pointer to the other.
  virtual HRESULT GetModified(bool& modified) = 0;
  virtual HRESULT LoadOptions() = 0;
  virtual HRESULT SaveOptions() = 0;
  virtual HRESULT GetCanApply(bool& canApply) = 0;
  virtual HRESULT SetDefaults() = 0;
  virtual HRESULT CancelChanges() = 0;
  // Both name and value are text whatever the option's type, so numbers and booleans need a
  // spelling that SetOption and GetOption agree on.
  virtual HRESULT SetOption(const std::u16string& name, const std::u16string& value) = 0;
  virtual HRESULT GetOption(const std::u16string& name, std::u16string& value) = 0;
};

// ---- implemented by the host ---------------------------------------------------------------

struct IServerView : win::IUnknown {
  virtual HRESULT GetViewName(std::u16string& name) = 0;
  // The view's state as a parameter string; all selects every entry rather than the visible ones.
  virtual HRESULT GetViewState(bool all, std::u16string& state) = 0;
};

// Adds the way back to the document. A view and a document can each hand out a reference to the
// other; if both kept such references, their counts would never reach zero, so one side has to let
// go first.
struct IServerDocumentView : IServerView {
  virtual HRESULT GetDocument(IServerDocument** document) = 0;
  virtual HRESULT Refresh() = 0;
  virtual HRESULT Redraw() = 0;
};

// The host's open document. IWorkspaceDocument is a separate interface with no common base but
// IUnknown; the path connects the two, since IWorkspaceDocument::GetFullPath gives what
// IClient::GetDocumentByPath takes.
struct IServerDocument : win::IUnknown {
  virtual HRESULT GetFileName(std::u16string& fileName) = 0;
  // result receives the name the document ended up with.
  virtual HRESULT SetFileName(const std::u16string& fileName, std::u16string& result) = 0;
  virtual HRESULT GetKind(std::u16string& kind) = 0;
  virtual HRESULT GetViewCount(int32_t& count) = 0;
  virtual HRESULT GetView(int32_t index, IServerDocumentView** view) = 0;
  virtual HRESULT IsChanged(bool& changed) = 0;
  // Works in both directions: true marks the document as changed, false clears the mark. Clearing
  // it doesn't write anything; saving is the task of SaveWithKind.
  virtual HRESULT MarkChanged(bool changed) = 0;
  virtual HRESULT NotifyDestroying() = 0;
  // Saves in the named format ("BINARY", ...); saved tells whether the file was written.
  virtual HRESULT SaveWithKind(const std::u16string& kind, bool& saved) = 0;
  virtual HRESULT GetServerModule(IServerModule** module) = 0;
};

// The three key modifiers of ProcessKey are integers, so a C++ true passed directly arrives as 1
// and not as the expected -1. For a key pressed with Ctrl alone, pass alt 0, shift 0 and ctrl -1.
struct IGUIManager : win::IUnknown {
  virtual HRESULT SetStatusBarState(int32_t code, const std::u16string& text) = 0;
  // Booleans as 0 (false) or -1 (true).
  virtual HRESULT ProcessKey(int32_t key, int32_t alt, int32_t shift, int32_t ctrl, bool& handled) = 0;
  virtual HRESULT UpdateInterfaceState() = 0;
};

struct IProcessLauncher : win::IUnknown {
  // Takes the same arguments as ICommandLauncher::LaunchCommand, except that the context is any
  // IUnknown. The parameters pointer isn't const, so pass a writable buffer and its full capacity
  // rather than a string literal and its length.
  virtual HRESULT LaunchProcess(const char* process, char* parameters, int32_t size,
                                win::IUnknown* context) = 0;
};

struct INavigationManager : win::IUnknown {
  virtual HRESULT NormalizeAddress(const std::u16string& address, std::u16string& normalized) = 0;
  // The three results have the same type, so the compiler won't notice if a caller mixes up their
  // order: scheme, path, rest.
  virtual HRESULT SplitAddress(const std::u16string& address, std::u16string& scheme, std::u16string& path,
                               std::u16string& rest) = 0;
  // Two answers have to be checked: the HRESULT for the call itself and opened for its outcome. A
  // successful HRESULT alone doesn't mean that the location was opened or that object was filled.
  virtual HRESULT OpenLocation(int32_t flags, const std::u16string& address, win::IUnknown** object,
                               bool& opened) = 0;
};

struct IAddressableDocument : win::IUnknown {
  virtual HRESULT GetAddress(std::u16string& address) = 0;
  // Leaves the comparison to the document, so a caller need not compare the text from GetAddress
  // itself and miss addresses that are written differently.
  virtual HRESULT MatchesAddress(const std::u16string& address, bool& matches) = 0;
};

// Unrelated to IAddressableDocument by inheritance, so a document that offers one must be queried
// separately for the other. As with OpenLocation, the result of the navigation is in the bool and
// not in the HRESULT.
struct INavigableDocument : win::IUnknown {
  virtual HRESULT NavigateTo(const std::u16string& address, bool& navigated) = 0;
};

// Not a base of IServerView, so a view pointer has to be queried for it, and the query can fail.
struct IActivatableView : win::IUnknown {
  virtual HRESULT Activate() = 0;
};

struct IWorkspaceDocument : win::IUnknown {
  virtual HRESULT GetFullPath(std::u16string& path) = 0;
  // None when the document belongs to no project.
  virtual HRESULT GetProject(IWorkspaceProject** project) = 0;
};

struct IWorkspaceProject : win::IUnknown {
  virtual HRESULT GetProjectFullPath(std::u16string& path) = 0;
  virtual HRESULT GetLogicalDocumentCount(int32_t& count) = 0;
  virtual HRESULT GetLogicalDocument(int32_t index, IWorkspaceDocument** document) = 0;
  // Returns no document. To go on working with the added one, look it up by its path with
  // IWorkspace::GetWorkspaceDocument.
  virtual HRESULT AddDocument(const std::u16string& path) = 0;
};

// The lookups by path report "not found" through the out pointer, so test that pointer for null
// even after a successful HRESULT.
struct IWorkspace : win::IUnknown {
  virtual HRESULT GetTaskPageAddress(const std::u16string& task, std::u16string& address) = 0;
  // None when the path is not a document of the workspace.
  virtual HRESULT GetWorkspaceDocument(const std::u16string& path, IWorkspaceDocument** document) = 0;
  // None when no project has that path.
  virtual HRESULT GetProjectByPath(const std::u16string& path, IWorkspaceProject** project) = 0;
  virtual HRESULT GenerateUniqueId(std::u16string& id) = 0;
  virtual HRESULT GetProjectCount(int32_t& count) = 0;
  virtual HRESULT GetProject(int32_t index, IWorkspaceProject** project) = 0;
};

// The Read methods can't tell a missing value from a stored one that equals the fallback: with a
// fallback of 5, a result of 5 may be either. Use ValueExists where the difference matters.
struct IOptionsReader : win::IUnknown {
  virtual HRESULT ReadInteger(const std::u16string& section, const std::u16string& key, int32_t fallback,
                              int32_t& value) = 0;
  virtual HRESULT ReadString(const std::u16string& section, const std::u16string& key,
                             const std::u16string& fallback, std::u16string& value) = 0;
  virtual HRESULT ReadBoolean(const std::u16string& section, const std::u16string& key, bool fallback,
                              bool& value) = 0;
  virtual HRESULT SectionExists(const std::u16string& section, bool& exists) = 0;
  virtual HRESULT ValueExists(const std::u16string& section, const std::u16string& key, bool& exists) = 0;
};

// There is no method to remove a single key. To drop one, clear its section and write back the
// values that should stay, reading them before ClearSection.
struct IOptionsWriter : win::IUnknown {
  virtual HRESULT ClearSection(const std::u16string& section) = 0;
  virtual HRESULT WriteInteger(const std::u16string& section, const std::u16string& key, int32_t value) = 0;
  virtual HRESULT WriteString(const std::u16string& section, const std::u16string& key,
                              const std::u16string& value) = 0;
  virtual HRESULT WriteBoolean(const std::u16string& section, const std::u16string& key, bool value) = 0;
};

// Options are kept per module name; fileName names the legacy file the options replace.
struct IOptionsManager : win::IUnknown {
  virtual HRESULT OptionsExist(const std::u16string& module, const std::u16string& fileName, bool& exists) = 0;
  virtual HRESULT GetOptionsReader(const std::u16string& module, const std::u16string& fileName,
                                   IOptionsReader** reader) = 0;
  // Unlike the two calls above it takes no legacy file name: the old file matters for finding and
  // reading options, while new values are addressed by the module name alone.
  virtual HRESULT GetOptionsWriter(const std::u16string& module, IOptionsWriter** writer) = 0;
};

struct ITranslationManager : win::IUnknown {
  // Test found before using text; the HRESULT only tells how the call itself went, and the
  // interface doesn't say what text holds when there is no translation.
  virtual HRESULT Translate(const std::u16string& context, const std::u16string& key, std::u16string& text,
                            bool& found) = 0;
  virtual HRESULT SetContext(const std::u16string& context) = 0;
  virtual HRESULT GetActive(bool& active) = 0;
};

struct ISynchronizeObject : win::IUnknown {
  // Has no arguments, so the object has to carry the work and its data itself. Objects of this
  // type are handed to ClientAPI_Synchronize and withdrawn with ClientAPI_RemoveSynchronize.
  virtual HRESULT Synchronize() = 0;
};

// The plug-in's root into the host, obtained from the export ClientAPI_GetClientInterface.
// Managers, modules, documents and the current view are all reached from here, and each out
// pointer has to be released separately from the client itself.
struct IClient : win::IUnknown {
  virtual HRESULT GetApplicationHandle(win::HWND& handle) = 0;
  virtual HRESULT GetMainWindowHandle(win::HWND& handle) = 0;
  virtual HRESULT GetCurrentView(IServerDocumentView** view) = 0;
  virtual HRESULT GetGUIManager(IGUIManager** manager) = 0;
  virtual HRESULT GetNavigationManager(INavigationManager** manager) = 0;
  virtual HRESULT GetOptionsManager(IOptionsManager** manager) = 0;
  virtual HRESULT GetServerModuleCount(int32_t& count) = 0;
  virtual HRESULT GetServerModule(int32_t index, IServerModule** module) = 0;
  // Names compare without regard to letter case; none when no module has the name.
  virtual HRESULT GetServerModuleByName(const std::u16string& name, IServerModule** module) = 0;
  // None when no open document has the path.
  virtual HRESULT GetDocumentByPath(const std::u16string& path, IServerDocument** document) = 0;
  // The kind of document a path names ("SCH", "SCHLIB", ...); empty when unknown.
  virtual HRESULT GetDocumentKind(const std::u16string& path, std::u16string& kind) = 0;
  // Opens (or finds open) the document at path; none when it cannot be opened.
  virtual HRESULT OpenDocument(const std::u16string& kind, const std::u16string& path,
                               IServerDocument** document) = 0;
  // Separate from OpenDocument, which only hands back the document. The usual sequence is to open,
  // test the pointer for null, show, then release.
  virtual HRESULT ShowDocument(IServerDocument* document) = 0;
  virtual HRESULT GetShuttingDown(bool& shuttingDown) = 0;
  // which: 0 for the dialog font. style bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
  virtual HRESULT GetDialogFont(int32_t which, bool& valid, std::u16string& name, int32_t& size,
                                int32_t& style, win::COLORREF& colour, int32_t& charset) = 0;
  // Gives the help file only; the export ClientAPI_GetHelpFileAndTopic splits a reference into
  // both file and topic.
  virtual HRESULT GetHelpFileForTopic(const std::u16string& reference, std::u16string& helpFile) = 0;
};

}  // namespace hostapi

// Binds each interface to its identifier so that templates can find it from the type. These stand
// outside hostapi because a specialization must be declared in a namespace that encloses its
// template, and the template belongs to win. They must also come before any use of the identifier
// for that type. Host and plug-in have to agree on every digit, or QueryInterface won't recognise
// the interface.
template <>
inline constexpr win::GUID win::IID_of<hostapi::IClient> = win::MakeGUID("{4C11EF71-6297-4E2B-90D1-7F5F1A9E2ADE}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::IGUIManager> =
    win::MakeGUID("{5D0F2A61-8C3B-4E7A-9B1D-2F6E4A8C7B13}");
// By COM convention an identifier stands for one fixed set of slots and signatures. If
// IServerModule or another interface changes in a way that older plug-ins can't follow, it needs a
// new identifier, not just an edited struct.
template <>
inline constexpr win::GUID win::IID_of<hostapi::IServerModule> =
    win::MakeGUID("{CF7702C4-5044-49E3-BE46-37B9F8FB8203}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::IServerModuleOptions> =
    win::MakeGUID("{37898B64-0BA4-498D-8C2F-9355A98BAA40}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::ICommandLauncher> =
    win::MakeGUID("{B3F5F50A-C728-462B-8C35-0AF07AEFE6D5}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::IProcessControl> =
    win::MakeGUID("{BAF46BDA-19A1-4848-BFAC-2BEC078C8911}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::IServerDocument> =
    win::MakeGUID("{AFC2251E-CC50-4C65-B58F-4C87F5F19584}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::IServerView> =
    win::MakeGUID("{E41CD335-2DA9-45DA-84BB-7A2065F0E107}");
// Has an identifier of its own although it derives from IServerView. Inheritance in C++ doesn't
// carry over to QueryInterface, so an object of this type has to answer to both identifiers and to
// that of IUnknown.
template <>
inline constexpr win::GUID win::IID_of<hostapi::IServerDocumentView> =
    win::MakeGUID("{CBB0773D-D227-45E6-8479-0C6BB13DC8D3}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::IExternalForm> =
    win::MakeGUID("{85961389-4EF1-4825-837C-ACB084EAD26D}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::IExternalFormHolder> =
    win::MakeGUID("{4BAA917E-1FFF-4381-9A43-24952D1796B1}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::IOptionsPage> =
    win::MakeGUID("{A3485CBA-742A-4E23-A4FC-DDE1923F7069}");
// The same holds here: an options view also has to answer to the identifier of IExternalForm, or
// code that looks for a form will not find it.
template <>
inline constexpr win::GUID win::IID_of<hostapi::IDocumentOptionsView> =
    win::MakeGUID("{7786EE64-CE9F-4D1B-8CFB-69D04D529848}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::IProcessLauncher> =
    win::MakeGUID("{8452C443-703F-4881-B7AC-C33550794AA6}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::INavigationManager> =
    win::MakeGUID("{9E27C4B0-3A5D-4F18-8E62-71B0D94C2A35}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::IAddressableDocument> =
    win::MakeGUID("{E9822C7C-165E-4346-BA0A-E51D92080C77}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::INavigableDocument> =
    win::MakeGUID("{82D46D14-F808-45CC-AB41-B860278A1AAE}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::IActivatableView> =
    win::MakeGUID("{B3D04C3E-CDA5-4C91-AEFA-965D08F47B2F}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::IWorkspace> = win::MakeGUID("{2B7E19D4-6C0A-4D3F-A5E8-0C94F1B36D72}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::IWorkspaceDocument> =
    win::MakeGUID("{7A41E0C9-2D86-4B5F-9C13-E5B02F7D4A81}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::IWorkspaceProject> =
    win::MakeGUID("{C6F3085B-9E12-4A7D-B04E-3D8A65C1F2E9}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::IOptionsManager> =
    win::MakeGUID("{4E8B2C7F-1A93-4D06-8F5C-B2E07D9A3164}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::IOptionsReader> =
    win::MakeGUID("{A05D6E38-F471-4C29-93B8-6E1C0A7F52D4}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::IOptionsWriter> =
    win::MakeGUID("{D39A71F2-5B0E-4E84-A61C-8F27B4D0E953}");
template <>
inline constexpr win::GUID win::IID_of<hostapi::ITranslationManager> =
    win::MakeGUID("{61C8F4A7-0E3B-4A92-B75D-19E6C3A08F2B}");
// Last of 26 specializations, one for each interface declared at the top. A new interface needs
// all three parts: the forward declaration if others mention it earlier, the definition, and an
// identifier here that no other interface uses.
template <>
inline constexpr win::GUID win::IID_of<hostapi::ISynchronizeObject> =
    win::MakeGUID("{AB8ABE6D-3AFB-43AA-803D-1A9B1838D78D}");
