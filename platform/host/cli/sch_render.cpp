// cadhost render DOCUMENT PNG: draws a schematic sheet or library as a picture.
#include <cstdio>
#include <filesystem>

#include "cli.h"
#include "sch_open.h"
#include "host/client.h"
#include "host/sch_draw.h"
#include "host/sch_module.h"
#include "host/text.h"

namespace cadhost {
namespace {

// Draws one schematic document into a PNG file with the host's renderer. Render starts a Session,
// opens the session's documents and then the named one, and hands its objects, the server's fonts
// and the drawing options to the renderer; a step that reports failure ends in kExitFailed.
constexpr int kPictureSize = 1600;  // pixels along the longer side

int Render(const Options& options, const std::vector<std::string>& args) {
  if (args.size() != 2) throw UsageError{"render takes a document and a picture file"};
  Options withWrites = options;
  // Session takes its locks from writes while it is constructed, so the picture's path has to be
  // in the copy before that.
  withWrites.writes = {args[1]};
  Session session(withWrites);
  if (!session.OpenDocuments()) return kExitFailed;
  // Declared after the session, so this reference is released before the session takes the host
  // down.
  win::ComPtr<host::Document> doc;
  host::SchDocument* sch = OpenSchDocumentArg(args[0], doc);
  if (!sch) return kExitFailed;
  host::SchServer& server = host::SchServer::Instance();
  const host::SchDrawOptions drawing = host::PictureOptions(sch->Sch(), server.Preferences());
  std::string error;
  if (!host::RenderSchDocumentPNG(sch->Sch(), server.Fonts(), drawing, args[1], kPictureSize, &error)) {
    std::fprintf(stderr, "cadhost: %s\n", error.c_str());
    return kExitFailed;
  }
  return kExitOk;
}

Registrar reg("render", "render DOCUMENT PNG", Render);

}  // namespace
}  // namespace cadhost
