// cadhost info DOCUMENT: one line "KIND COUNT" per object kind of a schematic document (every
// level, components' parts included), then "SIZE WIDTH HEIGHT" for a sheet.
#include <cstdio>
#include <filesystem>
#include <map>

#include "cli.h"
#include "sch_open.h"
#include "host/client.h"
#include "host/sch_module.h"
#include "host/text.h"

namespace cadhost {
namespace {

void Count(const host::SchObject& o, std::map<int32_t, int>& counts) {
  for (const auto& c : o.children) {
    ++counts[c->kind];
    Count(*c, counts);
  }
}

int Info(const Options& options, const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError{"info takes one document"};
  Session session(options);
  if (!session.OpenDocuments()) return kExitFailed;
  win::ComPtr<host::Document> doc;
  host::SchDocument* sch = OpenSchDocumentArg(args[0], doc);
  if (!sch) return kExitFailed;
  std::map<int32_t, int> counts;
  Count(sch->Sch(), counts);
  for (const auto& [kind, n] : counts) std::printf("%s %d\n", host::SchKindName(kind), n);
  if (sch->Sch().kind == host::eSheet) std::printf("SIZE %d %d\n", sch->Sch().SheetWidth(), sch->Sch().SheetHeight());
  return kExitOk;
}

Registrar reg("info", "info DOCUMENT", Info);

}  // namespace
}  // namespace cadhost
