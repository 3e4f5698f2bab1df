// Documents, views and server modules of the host. A server such as the schematic server derives
// its module from ServerModule and its documents from Document; the client finds documents by
// path through the modules and keeps the current view.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "host/com_object.h"
#include "hostapi/interfaces.h"

namespace host {

class Document;
class ServerModule;

// One view of a document. Holds its document without a reference; the document detaches its
// views when it closes, after which GetDocument answers none.
class DocumentView : public RefCounted, public hostapi::IServerDocumentView {
 public:
  DocumentView(Document* document, std::u16string name);

  win::HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override { return Retain(); }
  win::ULONG Release() override { return Drop(); }

  win::HRESULT GetViewName(std::u16string& name) override;
  win::HRESULT GetViewState(bool all, std::u16string& state) override;
  win::HRESULT GetDocument(hostapi::IServerDocument** document) override;
  win::HRESULT Refresh() override;
  win::HRESULT Redraw() override;

  Document* Owner() const { return document_; }
  const std::u16string& Name() const { return name_; }
  void SetState(std::u16string state) { state_ = std::move(state); }
  int RefreshCount() const { return refreshes_; }
  int RedrawCount() const { return redraws_; }

 protected:
  // Further interfaces of a derived view.
  virtual win::HRESULT QueryExtra(const win::GUID& iid, void** out);
  virtual void OnRefresh() {}
  virtual void OnRedraw() {}

 private:
  friend class Document;
  Document* document_;
  std::u16string name_;
  std::u16string state_;
  int refreshes_ = 0;
  int redraws_ = 0;
};

// A document: file name, kind ("SCH", "SCHLIB", ...), changed flag, views. A derived document
// that adds interfaces answers them in QueryExtra and forwards AddRef/Release/QueryInterface of
// its other bases to this class.
class Document : public RefCounted, public hostapi::IServerDocument {
 public:
  Document(std::u16string fileName, std::u16string kind);
  ~Document() override;

  win::HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override { return Retain(); }
  win::ULONG Release() override { return Drop(); }

  win::HRESULT GetFileName(std::u16string& fileName) override;
  win::HRESULT SetFileName(const std::u16string& fileName, std::u16string& result) override;
  win::HRESULT GetKind(std::u16string& kind) override;
  win::HRESULT GetViewCount(int32_t& count) override;
  win::HRESULT GetView(int32_t index, hostapi::IServerDocumentView** view) override;
  win::HRESULT IsChanged(bool& changed) override;
  win::HRESULT MarkChanged(bool changed) override;
  win::HRESULT NotifyDestroying() override;
  win::HRESULT SaveWithKind(const std::u16string& kind, bool& saved) override;
  win::HRESULT GetServerModule(hostapi::IServerModule** module) override;

  const std::u16string& FileName() const { return fileName_; }
  void SetPath(std::u16string fileName) { fileName_ = std::move(fileName); }
  const std::u16string& Kind() const { return kind_; }
  bool Changed() const { return changed_; }
  void SetChanged(bool changed) { changed_ = changed; }
  ServerModule* Module() const { return module_; }

  // Adds a view (made by CreateView); the first view is the one the client shows.
  DocumentView* AddView(std::u16string name = u"");
  const std::vector<win::ComPtr<DocumentView>>& Views() const { return views_; }
  // Detaches and drops every view.
  void CloseViews();

  // Writes the document to its file in the given format ("BINARY", ...). The base class has no
  // format and fails. On success the changed flag is cleared.
  bool Save(const std::u16string& format, std::string* error = nullptr);
  int SaveCount() const { return saves_; }
  // Why the last save failed ("Cannot write '...': Is a directory"); empty after a save that worked.
  const std::string& LastSaveError() const { return lastSaveError_; }

 protected:
  virtual bool SaveToFile(const std::u16string& format, std::string* error);
  virtual win::ComPtr<DocumentView> CreateView(std::u16string name);
  virtual win::HRESULT QueryExtra(const win::GUID& iid, void** out);

 private:
  std::string lastSaveError_;
  friend class ServerModule;
  std::u16string fileName_;
  std::u16string kind_;
  bool changed_ = false;
  ServerModule* module_ = nullptr;
  std::vector<win::ComPtr<DocumentView>> views_;
  int saves_ = 0;
};

// A command launcher of a host-side server: commands by name (letter case ignored). A name not
// registered is ignored and answers success.
class CommandLauncher : public RefCounted, public hostapi::ICommandLauncher {
 public:
  using Handler = std::function<win::HRESULT(hostapi::IServerDocumentView* context, char* parameters,
                                             int32_t size)>;
  explicit CommandLauncher(std::u16string server) : server_(std::move(server)) {}

  win::HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override { return Retain(); }
  win::ULONG Release() override { return Drop(); }

  win::HRESULT LaunchCommand(const char* command, char* parameters, int32_t size,
                             hostapi::IServerDocumentView* context) override;
  win::HRESULT GetCommandState(const char* command, const char* parameters, hostapi::IServerDocumentView* context,
                               int32_t& first, int32_t& second, int32_t& third, bool& fourth,
                               bool& fifth) override;

  void RegisterCommand(const std::string& name, Handler handler);
  struct Launch {
    std::string command;
    std::string parameters;
  };
  // Every launch, registered or not, in order.
  const std::vector<Launch>& Launches() const { return launches_; }

 private:
  std::u16string server_;
  std::vector<std::pair<std::string, Handler>> commands_;
  std::vector<Launch> launches_;
};

// A host-side server module (the schematic server derives from it): a name, the documents it
// holds, a command launcher, the document kinds it serves.
class ServerModule : public RefCounted, public hostapi::IServerModule {
 public:
  explicit ServerModule(std::u16string name);
  ~ServerModule() override;

  win::HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override { return Retain(); }
  win::ULONG Release() override { return Drop(); }

  win::HRESULT Idle() override;
  win::HRESULT ReceiveNotification(win::IUnknown* notification) override;
  win::HRESULT CreateServerDocument(const std::u16string& kind, const std::u16string& path,
                                    hostapi::IServerDocument** document) override;
  win::HRESULT DestroyServerDocument(hostapi::IServerDocument* document) override;
  win::HRESULT GetClient(hostapi::IClient** client) override;
  win::HRESULT GetCommandLauncher(hostapi::ICommandLauncher** launcher) override;
  win::HRESULT GetDocumentCount(int32_t& count) override;
  win::HRESULT GetDocument(int32_t index, hostapi::IServerDocument** document) override;
  win::HRESULT GetModuleHandle(win::HINSTANCE& handle) override;
  win::HRESULT GetModuleName(std::u16string& name) override;
  win::HRESULT GetProcessControl(hostapi::IProcessControl** control) override;
  win::HRESULT GetHostObjectCount(int32_t& count) override;
  win::HRESULT GetHostObject(int32_t index, win::IUnknown** object) override;
  win::HRESULT CreateDocumentOptionsView(const std::u16string& name, hostapi::IDocumentOptionsView** view) override;
  win::HRESULT CreateOptionalObject(const win::GUID& kind, win::IUnknown** object) override;
  win::HRESULT CreateOptionalObjectEx(const win::GUID& kind, const std::u16string& name,
                                      win::IUnknown** object) override;
  win::HRESULT RemoveHostObject(win::IUnknown* object) override;
  win::HRESULT AddHostObject(win::IUnknown* object) override;
  win::HRESULT CreateServerDocumentEx(const std::u16string& kind, const std::u16string& path, bool flag,
                                      hostapi::IServerDocument** document) override;

  const std::u16string& Name() const { return name_; }
  CommandLauncher& Commands() { return *launcher_; }

  // The kind of document this module makes of a path ("" when it serves no such file).
  virtual std::u16string KindOfPath(const std::u16string& path) const;
  // Whether this module serves documents of the kind (letter case ignored).
  virtual bool ServesKind(const std::u16string& kind) const;
  // Makes the document for a path: loaded when the file exists, a new empty one otherwise; none
  // (with a reason) when the file cannot be read. The base makes a plain Document.
  virtual win::ComPtr<Document> LoadDocument(const std::u16string& kind, const std::u16string& path,
                                             std::string* error);

  // Documents held by the module, in the order they were opened.
  void AddDocument(const win::ComPtr<Document>& document);
  bool RemoveDocument(Document* document);
  const std::vector<win::ComPtr<Document>>& Documents() const { return documents_; }
  // The open document with the path (exact, then without letter case).
  Document* FindDocument(const std::u16string& path) const;

 protected:
  virtual win::HRESULT QueryExtra(const win::GUID& iid, void** out);

 private:
  std::u16string name_;
  win::ComPtr<CommandLauncher> launcher_;
  std::vector<win::ComPtr<Document>> documents_;
  std::vector<win::ComPtr<win::IUnknown>> hostObjects_;
};

// Paths compare exactly, then without ASCII letter case (the file system is case-sensitive, the
// names the plug-in builds are often upper-cased).
bool SamePath(const std::u16string& a, const std::u16string& b);

}  // namespace host
