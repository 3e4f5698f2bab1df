// The setup dialogs' tests: a host with a settings folder, dialog answers cleared around each test,
// and the options file as the options object writes it.
#pragma once
#include <fstream>
#include <sstream>

#include <vcl/forms.h>

#include "import_host.h"

namespace importtest {

inline std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SetupHost : public ImportHost {
 protected:
  void SetUp() override {
    ImportHost::SetUp();
    vcl::dialog_answers::Clear();
  }
  void TearDown() override {
    vcl::dialog_answers::Clear();
    vcl::Application->OnIdle = nullptr;
    ImportHost::TearDown();
  }
  // The file the options object writes for `options`; the options file is left as it was.
  std::string Written(const ex::TOptions& options) {
    const std::string file = ex::OptionsFileName();
    const std::string before = Bytes(file);
    const bool existed = fs::exists(file);
    fs::remove(file);
    options.SaveToIni();
    std::string bytes = Bytes(file);
    fs::remove(file);
    if (existed) std::ofstream(file, std::ios::binary) << before;
    return bytes;
  }
};

}  // namespace importtest
