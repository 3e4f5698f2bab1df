// cadhost info DOCUMENT: one line "KIND COUNT" per object kind of a schematic document (every
// level, components' parts included), then "SIZE WIDTH HEIGHT" for a sheet.
#include <cstdio>
#include <filesystem>
#include <map>

#include "cli.h"
#include "host/client.h"
#include "host/sch_module.h"
#include "host/text.h"

namespace cadhost {
namespace {

namespace fs = std::filesystem;

void Count(const host::SchObject& o, std::map<int32_t, int>& counts) {
  for (const auto& c : o.children) {
    ++counts[c->kind];
    Count(*c, counts);
  }
}

int Info(const Options& options, const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError{"info takes one document"};
  Session session(options);
  std::error_code ec;
  const std::string full = fs::absolute(args[0], ec).lexically_normal().string();
  if (!fs::is_regular_file(full, ec)) {
    std::fprintf(stderr, "cadhost: cannot open %s: no such file\n", args[0].c_str());
    return kExitFailed;
  }
  std::string error;
  auto doc = host::TheClient().OpenDocumentFile(host::Utf8ToWide(full), u"", &error);
  auto* sch = dynamic_cast<host::SchDocument*>(doc.get());
  if (!sch) {
    std::fprintf(stderr, "cadhost: cannot open %s: %s\n", args[0].c_str(),
                 error.empty() ? "not a schematic document" : error.c_str());
    return kExitFailed;
  }
  std::map<int32_t, int> counts;
  Count(sch->Sch(), counts);
  for (const auto& [kind, n] : counts) std::printf("%s %d\n", host::SchKindName(kind), n);
  if (sch->Sch().kind == host::eSheet) std::printf("SIZE %d %d\n", sch->Sch().SheetWidth(), sch->Sch().SheetHeight());
  return kExitOk;
}

Registrar reg("info", "info DOCUMENT", Info);

}  // namespace
}  // namespace cadhost
