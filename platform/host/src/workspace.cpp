/*
 * Models the host's workspace: projects that hold documents, both looked up by path, along with
 * task page addresses and generated ids. Apart from QueryInterface, the interface methods first
 * pass through Record and return its result at once if it is not zero, before doing their work.
 * LoadProject, AddProject and the Find methods do not record themselves and serve the host's own
 * side. Projects own their documents, and each document keeps a plain pointer back to its project,
 * which Reset has to cut.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/client.h"
#include "host/record.h"
#include "host/text.h"

namespace host {

using win::HRESULT;
using win::S_OK;

// Both accepted ids are answered with the same interface pointer, so asking for IUnknown
// identifies the object consistently.
HRESULT WorkspaceDocument::QueryInterface(const win::GUID& iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<hostapi::IWorkspaceDocument>)
    return HandOut(static_cast<hostapi::IWorkspaceDocument*>(this), out);
  return win::E_NOINTERFACE;
}

HRESULT WorkspaceDocument::GetFullPath(std::u16string& path) {
  if (HRESULT hr = Record("IWorkspaceDocument.GetFullPath")) return hr;
  path = path_;
  return S_OK;
}

HRESULT WorkspaceDocument::GetProject(hostapi::IWorkspaceProject** project) {
  // Cleared before Record, so a call that is made to fail does not leave an old pointer in the
  // caller's variable.
  if (project) *project = nullptr;
  if (HRESULT hr = Record("IWorkspaceDocument.GetProject")) return hr;
  // project_ is null for a document that is still held after Workspace::Reset.
  SetOut(project, static_cast<hostapi::IWorkspaceProject*>(project_));
  return S_OK;
}

HRESULT Project::QueryInterface(const win::GUID& iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<hostapi::IWorkspaceProject>)
    return HandOut(static_cast<hostapi::IWorkspaceProject*>(this), out);
  return win::E_NOINTERFACE;
}

HRESULT Project::GetProjectFullPath(std::u16string& path) {
  if (HRESULT hr = Record("IWorkspaceProject.GetProjectFullPath")) return hr;
  path = path_;
  return S_OK;
}

HRESULT Project::GetLogicalDocumentCount(int32_t& count) {
  if (HRESULT hr = Record("IWorkspaceProject.GetLogicalDocumentCount")) return hr;
  count = static_cast<int32_t>(documents_.size());
  return S_OK;
}

HRESULT Project::GetLogicalDocument(int32_t index, hostapi::IWorkspaceDocument** document) {
  if (document) *document = nullptr;
  if (HRESULT hr = Record("IWorkspaceProject.GetLogicalDocument", index)) return hr;
  // Valid indexes run from 0 to count - 1. The call has been recorded by now, even when the index
  // is refused.
  if (index < 0 || index >= static_cast<int32_t>(documents_.size())) return win::E_INVALIDARG;
  SetOut(document, static_cast<hostapi::IWorkspaceDocument*>(documents_[index].get()));
  return S_OK;
}

// Succeeds for a path the project already has; Add then finds the existing document and adds
// nothing.
HRESULT Project::AddDocument(const std::u16string& path) {
  if (HRESULT hr = Record("IWorkspaceProject.AddDocument", path)) return hr;
  Add(path);
  return S_OK;
}

// Keeps one document per path, as SamePath judges it. The returned pointer stays owned by the
// project.
WorkspaceDocument* Project::Add(const std::u16string& path) {
  for (auto& d : documents_)
    if (SamePath(d->Path(), path)) return d.get();
  documents_.emplace_back(new WorkspaceDocument(path, this));
  return documents_.back().get();
}

HRESULT Workspace::QueryInterface(const win::GUID& iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  if (iid == win::IID_of<win::IUnknown> || iid == win::IID_of<hostapi::IWorkspace>)
    return HandOut(static_cast<hostapi::IWorkspace*>(this), out);
  return win::E_NOINTERFACE;
}

HRESULT Workspace::GetTaskPageAddress(const std::u16string& task, std::u16string& address) {
  if (HRESULT hr = Record("IWorkspace.GetTaskPageAddress", task)) return hr;
  // Emptied first, so an unknown task gives an empty address with S_OK.
  address.clear();
  // The loop does not stop at a match: if several stored names equal the task apart from ASCII
  // case, the last one visited wins.
  for (auto& [name, a] : taskPages_)
    if (SameTextW(name, task)) address = a;
  return S_OK;
}

HRESULT Workspace::GetWorkspaceDocument(const std::u16string& path, hostapi::IWorkspaceDocument** document) {
  if (document) *document = nullptr;
  if (HRESULT hr = Record("IWorkspace.GetWorkspaceDocument", path)) return hr;
  // Searches all projects. An unknown path is not an error: FindDocument gives null and the call
  // still returns S_OK.
  SetOut(document, static_cast<hostapi::IWorkspaceDocument*>(FindDocument(path)));
  return S_OK;
}

HRESULT Workspace::GetProjectByPath(const std::u16string& path, hostapi::IWorkspaceProject** project) {
  if (project) *project = nullptr;
  if (HRESULT hr = Record("IWorkspace.GetProjectByPath", path)) return hr;
  SetOut(project, static_cast<hostapi::IWorkspaceProject*>(FindProject(path)));
  return S_OK;
}

HRESULT Workspace::GenerateUniqueId(std::u16string& id) {
  if (HRESULT hr = Record("IWorkspace.GenerateUniqueId")) return hr;
  // Eight capital letters, never handed out twice in a session.
  for (;;) {
    std::u16string s;
    for (int i = 0; i < 8; ++i) {
      // One xorshift step per letter. The state must not be zero, because zero maps to itself:
      // each letter would be 'A', and after the first id the outer loop would never end.
      idState_ ^= idState_ << 13;
      idState_ ^= idState_ >> 17;
      idState_ ^= idState_ << 5;
      s += static_cast<char16_t>(u'A' + idState_ % 26);
    }
    // insert reports false for an id already handed out, and the loop then draws another.
    if (ids_.insert(s).second) {
      id = s;
      return S_OK;
    }
  }
}

HRESULT Workspace::GetProjectCount(int32_t& count) {
  if (HRESULT hr = Record("IWorkspace.GetProjectCount")) return hr;
  count = static_cast<int32_t>(projects_.size());
  return S_OK;
}

HRESULT Workspace::GetProject(int32_t index, hostapi::IWorkspaceProject** project) {
  if (project) *project = nullptr;
  if (HRESULT hr = Record("IWorkspace.GetProject", index)) return hr;
  if (index < 0 || index >= static_cast<int32_t>(projects_.size())) return win::E_INVALIDARG;
  SetOut(project, static_cast<hostapi::IWorkspaceProject*>(projects_[index].get()));
  return S_OK;
}

// Loading or adding the same path twice gives the same project, not a second one.
Project* Workspace::AddProject(const std::u16string& path) {
  if (Project* p = FindProject(path)) return p;
  projects_.emplace_back(new Project(path));
  return projects_.back().get();
}

namespace {

namespace fs = std::filesystem;

// A file counts as a document if at least one server module names a kind for its path. Modules
// that are not a ServerModule are passed over.
bool IsKnownDocument(const fs::path& file) {
  for (auto& [name, module] : TheClient().ServerModules())
    if (auto* m = dynamic_cast<ServerModule*>(module.get()))
      if (!m->KindOfPath(Utf8ToWide(file.string())).empty()) return true;
  return false;
}

// The documents a description lists, as absolute paths; false with a reason.
bool ReadDescription(const fs::path& path, std::vector<fs::path>& documents, std::string& error) {
  std::error_code ec;
  // A directory serves as its own description: the known documents directly inside it, without
  // descending into subdirectories. If the test itself fails, the path is tried as a file, and the
  // error is reported there.
  if (fs::is_directory(path, ec)) {
    for (const auto& entry : fs::directory_iterator(path, ec))
      if (entry.is_regular_file(ec) && IsKnownDocument(entry.path())) documents.push_back(entry.path());
    if (ec) {
      error = "cannot list " + path.string() + ": " + ec.message();
      return false;
    }
    // Directory order is unspecified; sorting gives the documents the same indexes on each load.
    std::sort(documents.begin(), documents.end());
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path.string();
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  // The last argument turns exceptions off, so malformed JSON comes back as a discarded value and
  // is caught by the next test.
  nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("documents") || !j["documents"].is_array()) {
    error = path.string() + " is not a project description (a JSON object with a \"documents\" list)";
    return false;
  }
  for (const auto& d : j["documents"]) {
    if (!d.is_string() || d.get<std::string>().empty()) {
      error = path.string() + ": every entry of \"documents\" must be a file name";
      return false;
    }
    fs::path p = d.get<std::string>();
    // Relative names count from the description's folder, not the current directory: "../x.txt" in
    // /a/b/p.json becomes /a/x.txt.
    documents.push_back((p.is_absolute() ? p : path.parent_path() / p).lexically_normal());
  }
  return true;
}

}  // namespace

// The description is read in full before the workspace is touched, so a failure adds neither a
// project nor documents. Loading a path again adds newly listed documents to the existing project
// but does not remove ones no longer listed.
Project* Workspace::LoadProject(const std::u16string& path, std::string* error) {
  // Made absolute and normalised, so different spellings such as ./p.json and p.json lead to one
  // project.
  const fs::path where = fs::absolute(fs::path(WideToUtf8(path))).lexically_normal();
  std::vector<fs::path> documents;
  std::string reason;
  if (!ReadDescription(where, documents, reason)) {
    if (error) *error = reason;
    return nullptr;
  }
  Project* project = AddProject(Utf8ToWide(where.string()));
  for (const auto& d : documents) project->Add(Utf8ToWide(d.string()));
  return project;
}

Project* Workspace::FindProject(const std::u16string& path) const {
  for (auto& p : projects_)
    if (SamePath(p->Path(), path)) return p.get();
  return nullptr;
}

// If several projects hold the same path, the document of the earliest added project is returned.
WorkspaceDocument* Workspace::FindDocument(const std::u16string& path) const {
  for (auto& p : projects_)
    for (auto& d : p->Documents())
      if (SamePath(d->Path(), path)) return d.get();
  return nullptr;
}

void Workspace::SetTaskPageAddress(const std::u16string& task, const std::u16string& address) {
  taskPages_[task] = address;
}

void Workspace::Reset() {
  // Must come before projects_.clear(): a document still held through an interface can outlive its
  // project and would otherwise point at a destroyed one.
  for (auto& p : projects_)
    for (auto& d : p->documents_) d->project_ = nullptr;
  projects_.clear();
  taskPages_.clear();
  ids_.clear();
  // Restarts the id sequence, so the same ids come out after each Reset. ids_ is cleared with it;
  // otherwise the repeated ids would be rejected as already used.
  idState_ = 0x2545F491u;
}

}  // namespace host
