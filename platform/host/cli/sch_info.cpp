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

// Counts by kind: the kinds of the schematic server in a table, any other in the map.
struct Counts {
  int known[61] = {};
  std::map<int32_t, int> other;
  void Add(int32_t kind) {
    if (kind >= 0 && kind <= 60) ++known[kind];
    else ++other[kind];
  }
  std::map<int32_t, int> All() const {
    std::map<int32_t, int> all = other;
    for (int32_t k = 0; k <= 60; ++k)
      if (known[k]) all[k] = known[k];
    return all;
  }
};

void Count(const host::SchObject& o, Counts& counts) {
  for (const auto& c : o.children) {
    counts.Add(c->kind);
    if (!c->children.empty()) Count(*c, counts);
  }
}

int Info(const Options& options, const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError{"info takes one document"};
  Session session(options);
  if (!session.OpenDocuments()) return kExitFailed;
  win::ComPtr<host::Document> doc;
  host::SchDocument* sch = OpenSchDocumentArg(args[0], doc);
  if (!sch) return kExitFailed;
  Counts counts;
  Count(sch->Sch(), counts);
  for (const auto& [kind, n] : counts.All()) std::printf("%s %d\n", host::SchKindName(kind), n);
  if (sch->Sch().kind == host::eSheet) std::printf("SIZE %d %d\n", sch->Sch().SheetWidth(), sch->Sch().SheetHeight());
  return kExitOk;
}

Registrar reg("info", "info DOCUMENT", Info);

}  // namespace
}  // namespace cadhost
