// cadhost render DOCUMENT PNG: draws a schematic sheet or library as a picture.
#include <cstdio>
#include <filesystem>

#include "cli.h"
#include "host/client.h"
#include "host/sch_draw.h"
#include "host/sch_module.h"
#include "host/text.h"

namespace cadhost {
namespace {

namespace fs = std::filesystem;

constexpr int kPictureSize = 1600;  // pixels along the longer side

int Render(const Options& options, const std::vector<std::string>& args) {
  if (args.size() != 2) throw UsageError{"render takes a document and a picture file"};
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
  host::SchServer& server = host::SchServer::Instance();
  const host::SchDrawOptions drawing = host::PictureOptions(sch->Sch(), server.Preferences());
  if (!host::RenderSchDocumentPNG(sch->Sch(), server.Fonts(), drawing, args[1], kPictureSize, &error)) {
    std::fprintf(stderr, "cadhost: %s\n", error.c_str());
    return kExitFailed;
  }
  return kExitOk;
}

Registrar reg("render", "render DOCUMENT PNG", Render);

}  // namespace
}  // namespace cadhost
