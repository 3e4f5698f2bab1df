// The schematic editor as a server module of the host, "SCH": its documents (".SchDoc" sheets of
// kind "SCH", ".SchLib" libraries of kind "SCHLIB"), their views, the editor's own commands
// ("Select", "DeSelect", "Copy") and the zoom processes.
#pragma once
#include <string>

#include "host/document.h"
#include "host/sch_server.h"

namespace host {

// A view of a schematic document; it remembers its zoom.
class SchView : public DocumentView {
 public:
  using DocumentView::DocumentView;
  struct Zoom {
    int32_t left = 0, bottom = 0, right = 0, top = 0;
  };
  // The zoom is worked out when it is asked for, so that many zooms in a row cost nothing.
  const Zoom& CurrentZoom() const;
  int ZoomCount() const { return zooms_; }
  // Shows the whole sheet (or library area).
  void ZoomDocument();
  // Shows every object and the sheet.
  void ZoomAll();

 private:
  enum class Pending { None, Document, All };
  mutable Pending pending_ = Pending::None;
  mutable Zoom zoom_;
  int zooms_ = 0;
};

class SchDocument : public Document {
 public:
  SchDocument(SchServer& server, SchPtr document);
  ~SchDocument() override;
  SchObject& Sch() const { return *sch_; }

  // The schematic document takes the new name too.
  win::HRESULT SetFileName(const std::u16string& fileName, std::u16string& result) override;
  win::HRESULT IsChanged(bool& changed) override;
  win::HRESULT MarkChanged(bool changed) override;

 protected:
  // Every format ("BINARY", ...) is the host's JSON file.
  bool SaveToFile(const std::u16string& format, std::string* error) override;
  win::ComPtr<DocumentView> CreateView(std::u16string name) override;

 private:
  SchServer& server_;
  SchPtr sch_;
};

class SchServerModule : public ServerModule {
 public:
  // Serves the process's schematic server (SchServer::Instance()).
  SchServerModule();
  ~SchServerModule() override;

  std::u16string KindOfPath(const std::u16string& path) const override;
  bool ServesKind(const std::u16string& kind) const override;
  // Opens the file, or makes a new document when there is none; none with a reason for a
  // damaged file.
  win::ComPtr<Document> LoadDocument(const std::u16string& kind, const std::u16string& path,
                                     std::string* error) override;

  SchServer& Server() const { return server_; }
  // The schematic document a view shows, else the current one; null when neither is schematic.
  static SchObject* TargetDocument(hostapi::IServerDocumentView* context);

 protected:
  win::HRESULT QueryExtra(const win::GUID& iid, void** out) override;

 private:
  SchServer& server_;
};

// The host document of a schematic document, null when it has none.
SchDocument* HostDocumentOf(const SchObject& document);

}  // namespace host
