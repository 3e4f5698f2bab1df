// A host with the schematic server around the import: settings folder, options file, message
// boxes and status bar observed, sheets opened as the command-line host opens them.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <host/client.h>
#include <host/sch_server.h>
#include <host/text.h>
#include <vcl/inifiles.h>
#include <win/shell32.h>

#include "cad_options.h"
#include "dwg_import.h"
#include "rt_client_api.h"
#include "rt_server_implementation.h"
#include "rt_settings.h"

namespace importtest {

namespace fs = std::filesystem;

// CB_TEST_DATA must come from the build as a string literal; the name is appended below its import
// folder.
inline std::string Fixture(const std::string& name) { return std::string(CB_TEST_DATA) + "/import/" + name; }

// Everything set up here is process-wide, so SetUp puts it in place for one test and TearDown
// takes it away again. A derived fixture that overrides either method must call the one here, or
// the next test inherits a client, sheets or a settings folder from this one.
class ImportHost : public ::testing::Test {
 public:
  // Keeps the order of the vertices, so a whole outline can be compared in one EXPECT_EQ with a
  // list of pairs.
  static std::vector<std::pair<int32_t, int32_t>> Vertices(const host::SchObject* polyline) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (auto& v : polyline->vertices) out.emplace_back(v.X, v.Y);
    return out;
  }

 protected:
  struct Message {
    std::string caption, text;
  };

  void SetUp() override {
    // The process id keeps parallel runs apart and the test name keeps tests in one run apart.
    // What an earlier run may have left under the same name is removed first.
    dir_ = fs::temp_directory_path() / ("cb_import_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "appdata");
    // The options file goes under this folder, so it must be redirected before anything asks for
    // it. The caches are reset afterwards, so that no setting read under the former folder is
    // used.
    win::settings::SetSpecialFolder(26, (dir_ / "appdata").string());
    rt::ResetSettingsCaches();
    host::ResetHost();
    host::StartBuiltInServers();
    rt::SetClient(&host::TheClient());
    rt::BindClientApi();
    // Boxes are recorded and answered with OK, so no test waits for a user. The lambda holds this
    // fixture's pointer, which is why TearDown removes it before the fixture dies.
    rt::SetMessageDialogProc([this](const std::string& caption, const std::string& text, rt::TMsgDlgType,
                                    rt::TMsgDlgButtons) {
      messages_.push_back({caption, text});
      return rt::mrOk;
    });
  }

  void TearDown() override {
    rt::SetMessageDialogProc(nullptr);
    host::ResetHost();
    host::SchServer::Instance().CloseAll();
    rt::SetClient(nullptr);
    win::settings::SetSpecialFolder(26, "");
    rt::ResetSettingsCaches();
    fs::remove_all(dir_);
  }

  void SetOption(const std::string& key, const std::string& value) {
    // Changes the file only; an options object already in memory keeps its values until it loads
    // again.
    vcl::TIniFile ini(ex::OptionsFileName());
    ini.WriteString("ImportOptions", key, value);
  }

  std::string SheetPath(const std::string& name = "Sheet.SchDoc") const { return (dir_ / name).string(); }

  // Opens (or makes) the sheet and makes it current.
  host::SchObject* OpenSheet(const std::string& name = "Sheet.SchDoc") {
    std::string error;
    auto document = host::TheClient().OpenDocumentFile(host::Utf8ToWide(SheetPath(name)), u"", &error);
    // The expectation does not stop the test, it only records the failure with the server's error.
    // The caller gets null and has to check for it.
    EXPECT_TRUE(document) << error;
    if (!document) return nullptr;
    host::TheClient().Show(document.get());
    // The result is a bare pointer that does not keep the sheet alive; TearDown closes all
    // documents.
    return host::SchServer::Instance().FindDocument(SheetPath(name)).get();
  }

  host::SchObject* Library(const std::string& name = "Sheet.SchLib") {
    return host::SchServer::Instance().FindDocument((dir_ / name).string()).get();
  }

  bool Import(const std::string& drawing) {
    // The path is joined in as it stands, with no quoting.
    std::string parameters = "FileName=" + drawing;
    return ex::ImportFromDwgFile(parameters.c_str());
  }

  // The children of a container of one kind, in order.
  static std::vector<host::SchObject*> Children(const host::SchObject* container, int32_t kind) {
    // Looks at direct children only, not at their children. A null container gives an empty list,
    // and the pointers stay owned by the container.
    std::vector<host::SchObject*> out;
    if (!container) return out;
    for (auto& child : container->children)
      if (child->kind == kind) out.push_back(child.get());
    return out;
  }

  // Needs the whole text to be equal; for a message with a varying tail use SaidStartingWith.
  bool Said(const std::string& text) const {
    for (auto& m : messages_)
      if (m.text == text) return true;
    return false;
  }
  // A message that begins with `start` and says more after it.
  bool SaidStartingWith(const std::string& start) const {
    // The size must be strictly greater, so a message equal to the start alone does not count.
    for (auto& m : messages_)
      if (m.text.size() > start.size() && m.text.compare(0, start.size(), start) == 0) return true;
    return false;
  }

  fs::path dir_;
  std::vector<Message> messages_;
};

}  // namespace importtest
