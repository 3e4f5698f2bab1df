// The schematic server: open schematic documents, the object factory, fonts and preferences.
#pragma once
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/sch_model.h"

namespace host {

struct SchFontSpec {
  int32_t size = 10;
  int32_t rotation = 0;
  bool underline = false, italic = false, bold = false, strikeOut = false;
  std::u16string name = u"Times New Roman";
  bool operator==(const SchFontSpec&) const;
};

// Fonts by attributes. Font 1 is the default font (size 10, "Times New Roman").
class SchFontManager final : public ISch_FontManager {
 public:
  SchFontManager();
  HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override { return ++refs_; }
  win::ULONG Release() override;
  int32_t GetFontId(int32_t size, int32_t rotation, bool underline, bool italic, bool bold, bool strikeOut,
                    const std::u16string& name) override;
  HRESULT GetFontCount(int32_t& count) override;
  HRESULT GetFontSpec(int32_t id, int32_t& size, int32_t& rotation, bool& underline, bool& italic, bool& bold,
                      bool& strikeOut, std::u16string& name) override;

  int32_t IdOf(const SchFontSpec& spec);
  // The attributes of an id; the default font for an unknown id.
  const SchFontSpec& Spec(int32_t id) const;

 private:
  std::atomic<win::ULONG> refs_{0};
  std::vector<SchFontSpec> fonts_;
  std::unordered_map<std::u16string, int32_t> index_;  // ids by attributes and name
};

class SchPreferences final : public ISch_Preferences {
 public:
  HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override { return ++refs_; }
  win::ULONG Release() override;
  HRESULT GetPinTypeArrows(bool& on) override;
  HRESULT SetPinTypeArrows(bool on) override;
  HRESULT GetJunctionSizeA(int32_t& size) override;
  HRESULT SetJunctionSizeA(int32_t size) override;
  HRESULT GetJunctionSizeB(int32_t& size) override;
  HRESULT SetJunctionSizeB(int32_t size) override;
  HRESULT GetDisplayOptionA(bool& on) override;
  HRESULT SetDisplayOptionA(bool on) override;
  HRESULT GetDisplayOptionB(bool& on) override;
  HRESULT SetDisplayOptionB(bool on) override;
  HRESULT GetShowTemplate(bool& on) override;
  HRESULT SetShowTemplate(bool on) override;

  bool pinTypeArrows = false;
  int32_t junctionSizeA = eSmall, junctionSizeB = eMedium;
  bool monochrome = false;          // display option A
  bool highlightSelection = true;   // display option B
  bool showTemplate = true;

 private:
  std::atomic<win::ULONG> refs_{0};
};

// A schematic file that cannot be read or written; the message says why.
class SchFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Document kinds by file name: ".SchDoc" sheets, ".SchLib" libraries (letter case ignored);
// -1 for other names.
int32_t SchKindOfPath(const std::string& path);

class SchServer final : public ISch_ServerInterface {
 public:
  SchServer();
  ~SchServer();
  // The process's schematic server (created on first use).
  static SchServer& Instance();

  HRESULT QueryInterface(const win::GUID& iid, void** out) override;
  win::ULONG AddRef() override { return ++refs_; }
  win::ULONG Release() override;
  HRESULT GetCurrentDocument(ISch_Document** document) override;
  HRESULT GetDocumentByPath(const std::u16string& path, ISch_Document** document) override;
  HRESULT CreateSchObject(int32_t kind, int32_t flags, ISch_BasicContainer** object) override;
  HRESULT LoadLibraryComponent(const std::u16string& name, const std::u16string& libraryPath,
                               ISch_Component** component) override;
  HRESULT GetFontManager(ISch_FontManager** manager) override;
  HRESULT GetPreferences(ISch_Preferences** preferences) override;

  // ---- the host's own side ----
  // A new, unsaved document of the kind (eSheet or eSchLib) at the path; a library holds
  // "Component_1". It joins the open documents.
  SchPtr NewDocument(int32_t kind, const std::string& path);
  // The open document at the path, else the file read and opened; throws SchFileError.
  SchPtr OpenDocument(const std::string& path);
  // Opens the file at the path, or makes a new document there when no file exists.
  SchPtr OpenOrCreateDocument(int32_t kind, const std::string& path);
  SchPtr FindDocument(const std::string& path) const;
  SchPtr FindDocument(const std::u16string& path) const;
  // Writes the document to its path (or to another path, which becomes its path); throws SchFileError.
  void SaveDocument(SchObject& document, const std::string& path = {});
  void CloseDocument(SchObject& document);
  void CloseAll();
  // Back to a fresh server: no documents, the default preferences (fonts stay).
  void Reset();
  void SetCurrentDocument(SchObject* document);
  SchObject* CurrentDocument() const { return current_; }
  const std::vector<SchPtr>& Documents() const { return documents_; }

  // When set, decides the current document (the host's current view); else the last one set.
  std::function<SchObject*()> currentProvider;

  SchFontManager& Fonts() { return *fonts_; }
  SchPreferences& Preferences() { return *preferences_; }

 private:
  std::atomic<win::ULONG> refs_{0};
  std::vector<SchPtr> documents_;
  SchObject* current_ = nullptr;
  win::ComPtr<SchFontManager> fonts_;
  win::ComPtr<SchPreferences> preferences_;
};

// ---- files (host/sch_file.cpp) ----

// Reads a document from a file; fonts are mapped into the font manager. Throws SchFileError.
SchPtr LoadSchFile(const std::string& path, SchFontManager& fonts);
// Reads a document from JSON text; name is used in messages. Throws SchFileError.
SchPtr ParseSchDocument(const std::string& text, const std::string& name, SchFontManager& fonts);
// The JSON text of a document; with objectsPerPart, the same text made in parts of that many
// top-level objects side by side (as SaveSchFile writes a large document).
std::string FormatSchDocument(const SchObject& document, const SchFontManager& fonts, size_t objectsPerPart = 0);
// Writes a document to a file: a temporary file beside it, then renamed. Throws SchFileError.
void SaveSchFile(const SchObject& document, const std::string& path, const SchFontManager& fonts);

// Paths compare exactly, then without ASCII letter case.
bool SchSamePath(const std::u16string& a, const std::u16string& b);

}  // namespace host
