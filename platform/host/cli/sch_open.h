// Opening the schematic document a cadhost subcommand names.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>

#include "host/client.h"
#include "host/sch_module.h"
#include "host/text.h"

namespace cadhost {

// Opens the sheet or library at `arg`; `doc` keeps it open. Reports on stderr and answers nullptr
// when the file is missing or is not a schematic document.
inline host::SchDocument* OpenSchDocumentArg(const std::string& arg, win::ComPtr<host::Document>& doc) {
  std::error_code ec;
  const std::string full = std::filesystem::absolute(arg, ec).lexically_normal().string();
  if (!std::filesystem::is_regular_file(full, ec)) {
    std::fprintf(stderr, "cadhost: cannot open %s: no such file\n", arg.c_str());
    return nullptr;
  }
  std::string error;
  doc = host::TheClient().OpenDocumentFile(host::Utf8ToWide(full), u"", &error);
  auto* sch = dynamic_cast<host::SchDocument*>(doc.get());
  if (!sch)
    std::fprintf(stderr, "cadhost: cannot open %s: %s\n", arg.c_str(),
                 error.empty() ? "not a schematic document" : error.c_str());
  return sch;
}

}  // namespace cadhost
