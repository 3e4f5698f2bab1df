// The export object: sheet, layer, junctions and pin symbols, the display settings around the
// editor's copy, and the export of one document.
#include "dwg_export.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <vcl/exceptions.h>
#include <vcl/sysutils.h>
#include <win/user32.h>

#include "cad_options.h"
#include "rt_geometry.h"
#include "rt_host.h"
#include "rt_param.h"
#include "rt_progress.h"
#include "rt_schematic_tables.h"
#include "rt_server_implementation.h"
#include "rt_settings.h"
#include "rt_strings.h"

namespace ex {

using hostapi::TLocation;

namespace {

// The pin's arrow in its own frame (x along the pin).
constexpr double kArrow[3][2] = {{619500, 227100}, {-61700, 0}, {619500, -227100}};

// Orientations 1, 2 and 3 give 90, 180 and 270 degrees. Zero and values outside the range give 0,
// so a pin with an unknown orientation is drawn unturned.
double QuarterTurnDegrees(int32_t orientation) {
  return orientation >= 1 && orientation <= 3 ? 90.0 * orientation : 0.0;
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The
// limits are tested before the cast because converting an out-of-range double to an integer is
// undefined. The first test is written negated so that NaN also lands there and gives INT32_MIN.
int32_t Round32(double v) {
  v = std::nearbyint(v);
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (v > 2147483647.0) return INT32_MAX;
  return int32_t(v);
}

int32_t JunctionDiameter(int32_t size) {
  // Sizes outside the table draw as the smallest.
  const size_t i = size >= 0 && size < 4 ? size_t(size) : 0;
  // The table holds radii, while Dot takes a diameter.
  return 2 * rt::JunctionRadiusBySize[i];
}

// Walks a container's objects; the iterator is destroyed however the walk ends.
template <class Body>
void WalkObjects(hostapi::ISch_Document* document, uint64_t kinds, int32_t depth, bool applyFilter, Body body) {
  win::ComPtr<hostapi::ISch_Iterator> it;
  rt::OleCheck(document->CreateIterator(it.put()));
  if (!it) return;
  // Declared after the smart pointer and before the object pointer, so on leaving, the last object
  // is released first, then DestroyIterator runs while the iterator is still held. This order also
  // applies when the body or an OleCheck throws.
  struct Destroy {
    hostapi::ISch_Document* d;
    hostapi::ISch_Iterator* i;
    ~Destroy() { d->DestroyIterator(i); }
  } destroy{document, it.get()};
  // A zero set means no filter by kind; CopyToClipboard uses that to see objects of any kind and
  // tests them itself.
  if (kinds) rt::OleCheck(it->AddFilterObjectSet(kinds));
  if (applyFilter) rt::OleCheck(it->ApplyFilter());
  // A negative depth leaves the iterator at its own default.
  if (depth >= 0) rt::OleCheck(it->SetIterationDepth(depth));
  win::ComPtr<hostapi::ISch_BasicContainer> o;
  rt::OleCheck(it->FirstObject(o.put()));
  while (o) {
    // The object is lent for the length of this call, since the next step overwrites the pointer.
    // A body that wants to keep it must take its own reference.
    body(o.get());
    rt::OleCheck(it->NextObject(o.put()));
  }
}

// Null when there is no schematic server, so callers test the result and fall back to their
// defaults.
win::ComPtr<hostapi::ISch_Preferences> Preferences() {
  win::ComPtr<hostapi::ISch_ServerInterface> server = rt::GetSchServer();
  win::ComPtr<hostapi::ISch_Preferences> p;
  if (server) rt::OleCheck(server->GetPreferences(p.put()));
  return p;
}

win::ComPtr<hostapi::IServerDocumentView> CurrentView() {
  win::ComPtr<hostapi::IServerDocumentView> view;
  if (win::ComPtr<hostapi::IClient> client = rt::GetClient()) rt::OleCheck(client->GetCurrentView(view.put()));
  return view;
}

}  // namespace

// The distance is laid along x, turned by the pin's orientation and added to the location. A dot
// at (1000000, 2000000) with orientation 0 lands at (1300000, 2000000). A symbol that is neither a
// dot nor a flow arrow has distance 0 and yields the location itself.
TLocation PinSymbolOffset(int32_t symbol, int32_t orientation, TLocation location) {
  double distance = 0;
  if (symbol == hostapi::ePinSymbolDot) distance = 300000;
  if (symbol == hostapi::ePinSymbolInputFlow || symbol == hostapi::ePinSymbolOutputFlow ||
      symbol == hostapi::ePinSymbolBidirectionalFlow)
    distance = 600000;
  double x = distance, y = 0;
  if (const double a = QuarterTurnDegrees(orientation); a != 0) rt::RotatePointDegrees(x, y, a, distance, 0);
  // Rounding comes after the turn, which can leave small fractions. The sums are made in double,
  // so a location near the integer limits is clamped and does not wrap.
  return {Round32(location.X + x), Round32(location.Y + y)};
}

// A null document, or a missing schematic server, leaves schDocument_ null, and Export then
// returns false at once. The output goes beside the source with just the extension changed. Format
// is read here for the extension and again in Export for the writing, so it must not change
// between the two.
TExportObject::TExportObject(hostapi::IServerDocument* document) : document_(document) {
  if (!document) return;
  std::u16string path;
  rt::OleCheck(document->GetFileName(path));
  documentPath_ = rt::WideToPath(path);
  outputPath_ = vcl::ChangeFileExt(documentPath_, Options().Format != 0 ? ".dxf" : ".dwg");
  if (win::ComPtr<hostapi::ISch_ServerInterface> server = rt::GetSchServer())
    rt::OleCheck(server->GetDocumentByPath(path, schDocument_.put()));
}

TExportObject::~TExportObject() = default;

// Needs a schematic document and does not test for one; Export does so first. It must run before
// NewDrawing, which is given these four fields.
void TExportObject::SetupSheet() {
  SheetLeft = 0;
  SheetBottom = 0;
  rt::OleCheck(schDocument_->GetSheetSizeX(SheetWidth));
  rt::OleCheck(schDocument_->GetSheetSizeY(SheetHeight));
}

void TExportObject::AddSheetLayer() { AddLayer(kSheetLayer, kSheetLayerColour); }

void TExportObject::Dot(int32_t x, int32_t y, int32_t diameter) { AddDot(x, y, diameter, kSheetLayer); }

// Junctions are drawn from the live schematic because Export deselects them before the copy, so
// the metafile does not bring them a second time. For pins, this pass adds dots and arrows; the
// pins stay selected for the copy.
void TExportObject::ExportConnectivity() {
  ExportManualJunctions();
  ExportAutomaticJunctions();
  ExportPins();
}

void TExportObject::ExportManualJunctions() {
  if (!schDocument_) return;
  int32_t count = 0;
  // A first walk with the same filter just counts, to give the progress display its total.
  WalkObjects(schDocument_.get(), kJunctionKinds, -1, false, [&](hostapi::ISch_BasicContainer*) { ++count; });
  rt::StartHostProgress("Exporting Manual junctions...", count);
  // Ends the progress display even when the second walk throws.
  struct End {
    ~End() { rt::EndHostProgress(); }
  } end;
  WalkObjects(schDocument_.get(), kJunctionKinds, -1, false, [&](hostapi::ISch_BasicContainer* o) {
    win::ComPtr<hostapi::ISch_Junction> j;
    o->QueryInterface(win::IID_of<hostapi::ISch_Junction>, j.put_void());
    if (j) {
      int32_t size = 0;
      rt::OleCheck(j->GetSize(size));
      TLocation at;
      rt::OleCheck(j->GetLocation(at));
      Dot(at.X, at.Y, JunctionDiameter(size));
    }
    // Stepped outside the test, so an object without the junction interface still counts towards
    // the total.
    rt::StepHostProgress();
  });
}

void TExportObject::ExportAutomaticJunctions() {
  if (!schDocument_) return;
  win::ComPtr<hostapi::ISch_SheetConnectivity> sheet = schDocument_.As<hostapi::ISch_SheetConnectivity>();
  if (!sheet) return;
  win::ComPtr<hostapi::IConnectionsArray> a, b;
  // The two lists are walked alike but take their dot size from different preferences.
  rt::OleCheck(sheet->GetConnectionsA(a.put()));
  rt::OleCheck(sheet->GetConnectionsB(b.put()));
  int32_t na = 0, nb = 0;
  if (a) rt::OleCheck(a->GetCount(na));
  if (b) rt::OleCheck(b->GetCount(nb));
  win::ComPtr<hostapi::ISch_Preferences> prefs = Preferences();
  rt::StartHostProgress("Exporting Automatic junctions...", na + nb);
  auto walk = [&](hostapi::IConnectionsArray* list, int32_t n, bool second) {
    for (int32_t i = 0; i < n; ++i) {
      win::ComPtr<hostapi::ISch_Connection> c;
      rt::OleCheck(list->GetItem(i, c.put()));
      bool manual = false;
      int32_t objects = 0;
      if (c) {
        rt::OleCheck(c->GetIsManual(manual));
        rt::OleCheck(c->GetObjectCount(objects));
      }
      // Manual connections are left to ExportManualJunctions. Two objects meeting is a plain joint
      // and gets no dot; from three on it is a junction.
      if (c && !manual && objects > 2) {
        TLocation at;
        rt::OleCheck(c->GetLocation(at));
        // Stays 0 when there are no preferences, which JunctionDiameter maps to the smallest dot.
        int32_t size = 0;
        if (prefs) rt::OleCheck(second ? prefs->GetJunctionSizeB(size) : prefs->GetJunctionSizeA(size));
        Dot(at.X, at.Y, JunctionDiameter(size));
      }
      rt::StepHostProgress();
    }
  };
  if (a) walk(a.get(), na, false);
  if (b) walk(b.get(), nb, true);
  rt::EndHostProgress();
}

// Works by changing the pin for a moment: where the preferences ask for arrows, the inner symbol
// is set from the electrical type, read back, drawn, and put back to its saved value. The same
// drawing code thus serves a pin's own arrow and a derived one.
void TExportObject::PinSymbols(hostapi::ISch_Pin* pin) {
  int32_t orientation = 0, outer = 0, inner = 0;
  TLocation location;
  rt::OleCheck(pin->GetOrientation(orientation));
  rt::OleCheck(pin->GetLocation(location));
  rt::OleCheck(pin->GetOuterSymbol(outer));
  if (outer == hostapi::ePinSymbolDot) {
    const TLocation p = PinSymbolOffset(hostapi::ePinSymbolDot, orientation, location);
    // The diameter is twice the dot's offset of 300000, so the circle just touches the pin's
    // location.
    Dot(p.X, p.Y, 600000);
  }
  rt::OleCheck(pin->GetInnerSymbol(inner));
  const int32_t saved = inner;
  struct Restore {
    hostapi::ISch_Pin* pin;
    int32_t symbol;
    bool armed = false;
    // Covers the paths left by an exception. A failure to restore is ignored here because throwing
    // from a destructor during unwinding would end the program.
    ~Restore() {
      if (armed) pin->SetInnerSymbol(symbol);
    }
  } restore{pin, saved};
  restore.armed = true;
  win::ComPtr<hostapi::ISch_Preferences> prefs = Preferences();
  bool arrows = false;
  if (prefs) rt::OleCheck(prefs->GetPinTypeArrows(arrows));
  // A pin that has an inner symbol of its own keeps it. Electrical types other than the three
  // below leave the symbol at 0 and get no arrow.
  if (arrows && saved == 0) {
    int32_t type = 0;
    rt::OleCheck(pin->GetElectricalType(type));
    if (type == hostapi::ePinInput) rt::OleCheck(pin->SetInnerSymbol(hostapi::ePinSymbolInputFlow));
    if (type == hostapi::ePinInputOutput) rt::OleCheck(pin->SetInnerSymbol(hostapi::ePinSymbolBidirectionalFlow));
    if (type == hostapi::ePinOutput) rt::OleCheck(pin->SetInnerSymbol(hostapi::ePinSymbolOutputFlow));
  }
  int32_t s = 0;
  rt::OleCheck(pin->GetInnerSymbol(s));
  if (s == hostapi::ePinSymbolInputFlow || s == hostapi::ePinSymbolOutputFlow ||
      s == hostapi::ePinSymbolBidirectionalFlow) {
    TLocation p = PinSymbolOffset(s, orientation, location);
    // The arrow's offset of 600000 leaves room for an outer symbol, such as the dot that is 600000
    // across. Without one the offset is taken back: with orientation 0 and X at 1000000, the
    // offset gives 1600000 and this returns it to 1000000.
    if (outer == 0) {
      switch (orientation) {
        case 0: p.X -= 600000; break;
        case 1: p.Y -= 600000; break;
        case 2: p.X += 600000; break;
        case 3: p.Y += 600000; break;
        default: break;
      }
    }
    const double turn = QuarterTurnDegrees(orientation);
    // The triangle is turned in its own frame first and moved afterwards; moved first, it would
    // swing around the drawing's origin.
    auto solid = [&](const rt::TFloatTriangle& local) {
      rt::TFloatTriangle turned, placed;
      rt::RotatePoints3(local, turned, turn);
      rt::TranslatePoints3(turned, placed, p.X, p.Y);
      AddSolid(Round32(placed[0].X), Round32(placed[0].Y), Round32(placed[1].X), Round32(placed[1].Y),
               Round32(placed[2].X), Round32(placed[2].Y), kSheetLayer);
    };
    rt::TFloatTriangle arrow;
    for (int i = 0; i < 3; ++i) arrow[i] = {kArrow[i][0], kArrow[i][1]};
    if (s == hostapi::ePinSymbolInputFlow || s == hostapi::ePinSymbolBidirectionalFlow) solid(arrow);
    if (s == hostapi::ePinSymbolOutputFlow || s == hostapi::ePinSymbolBidirectionalFlow) {
      rt::TFloatTriangle back, moved;
      rt::RotatePoints3(arrow, back, 180);
      // The arrow spans -61700 to 619500 along the pin, and turned by 180 degrees -619500 to
      // 61700. Moving it by 600000 puts it at -19500 to 661700. For a bidirectional pin the extra
      // 700000 puts it at 680500 to 1361700, clear of the first arrow's end at 619500.
      rt::TranslatePoints3(back, moved, 600000 + (s == hostapi::ePinSymbolBidirectionalFlow ? 700000 : 0), 0);
      solid(moved);
    }
  }
  // Disarmed before the checked restore, so a failure is reported by OleCheck and not tried again
  // by the guard.
  restore.armed = false;
  rt::OleCheck(pin->SetInnerSymbol(saved));
}

void TExportObject::ExportPins() {
  if (!schDocument_) return;
  WalkObjects(schDocument_.get(), kPinKinds, hostapi::eIterateAllLevels, true, [&](hostapi::ISch_BasicContainer* o) {
    win::ComPtr<hostapi::ISch_Pin> pin;
    o->QueryInterface(win::IID_of<hostapi::ISch_Pin>, pin.put_void());
    if (pin) PinSymbols(pin.get());
  });
}

void TExportObject::SaveDocumentOptions(bool templateFlag) {
  savedOptionsValid_ = false;
  if (!schDocument_) return;
  win::ComPtr<hostapi::ISch_Preferences> prefs = Preferences();
  if (!prefs) return;
  rt::OleCheck(prefs->GetDisplayOptionA(savedDisplayA_));
  rt::OleCheck(prefs->GetDisplayOptionB(savedDisplayB_));
  rt::OleCheck(prefs->GetShowTemplate(savedShowTemplate_));
  rt::OleCheck(schDocument_->GetDisplayOption(savedDocumentOption_));
  // Raised after the four reads and before the first change. If a read fails, nothing has been
  // altered and RestoreDocumentOptions has nothing to do.
  savedOptionsValid_ = true;
  rt::OleCheck(prefs->SetDisplayOptionA(true));
  rt::OleCheck(prefs->SetDisplayOptionB(false));
  rt::OleCheck(prefs->SetShowTemplate(templateFlag));
  rt::OleCheck(schDocument_->SetDisplayOption(false));
}

void TExportObject::RestoreDocumentOptions() {
  if (!savedOptionsValid_ || !schDocument_) return;
  win::ComPtr<hostapi::ISch_Preferences> prefs = Preferences();
  if (!prefs) return;
  // Cleared so that a second call does nothing. When the preferences cannot be reached, the return
  // above leaves the flag set and a later call can still restore.
  savedOptionsValid_ = false;
  rt::OleCheck(prefs->SetDisplayOptionA(savedDisplayA_));
  rt::OleCheck(prefs->SetDisplayOptionB(savedDisplayB_));
  rt::OleCheck(prefs->SetShowTemplate(savedShowTemplate_));
  rt::OleCheck(schDocument_->SetDisplayOption(savedDocumentOption_));
}

// Without a launcher nothing is copied and no error is raised here; Export notices that the
// clipboard did not change.
void TExportObject::CopyToClipboard(uint64_t kinds) {
  if (!schDocument_) return;
  constexpr int32_t kBufferSize = 4096;
  std::vector<char> buffer(kBufferSize, '\0');
  win::ComPtr<hostapi::ICommandLauncher> launcher;
  // The schematic server's own module, the one that offers the schematic interface.
  win::ComPtr<hostapi::IServerModule> module;
  if (win::ComPtr<hostapi::IClient> client = rt::GetClient())
    rt::OleCheck(client->GetServerModuleByName(u"SCH", module.put()));
  if (module && module.As<hostapi::ISch_ServerInterface>()) {
    win::ComPtr<hostapi::ICommandLauncher> l;
    rt::OleCheck(module->GetCommandLauncher(l.put()));
    launcher = l.As<hostapi::ICommandLauncher>();
  }
  if (launcher) {
    std::strcpy(buffer.data(), "Action=All");
    // The temporary view pointer lives to the end of the statement, so the view stays held during
    // the command.
    rt::OleCheck(launcher->LaunchCommand("Select", buffer.data(), kBufferSize, CurrentView().get()));
  }
  WalkObjects(schDocument_.get(), 0, -1, false, [&](hostapi::ISch_BasicContainer* o) {
    int32_t kind = -1;
    rt::OleCheck(o->GetObjectId(kind));
    // The range is tested before the shift, because shifting a 64-bit value by a negative count or
    // by 64 and more is undefined.
    if (kind < 0 || kind > 63 || !((kinds >> kind) & 1)) return;
    win::ComPtr<hostapi::ISch_GraphicalObject> g;
    o->QueryInterface(win::IID_of<hostapi::ISch_GraphicalObject>, g.put_void());
    if (g) rt::OleCheck(g->SetSelection(false));
  });
  if (launcher) {
    // Clears the selection command's parameters so that they do not reach the copy.
    buffer.assign(kBufferSize, '\0');
    rt::SetParameterValue(buffer.data(), buffer.size(), "ClipBoardMode", "ClipBoardRing");
    rt::OleCheck(launcher->LaunchCommand("Copy", buffer.data(), kBufferSize, CurrentView().get()));
    rt::OleCheck(launcher->LaunchCommand("DeSelect", buffer.data(), kBufferSize, CurrentView().get()));
  }
}

// Checks come first, then the drawing is created, dots and arrows are added from the schematic,
// the rest comes from the editor's metafile, and the file is written last.
bool TExportObject::Export() {
  if (!schDocument_) return false;
  const int32_t release = Options().AcadVersion;
  // Tested before the value is narrowed to int16_t for NewDrawing and SaveDrawing.
  if (release < 0 || release > 7) {
    rt::ShowErrorDialog(vcl::Format("The option ExportOptions.AcadVersion is %d; it must be a release from 0 (Version "
                                    "2.5) to 7 (Release 2000).",
                                    release));
    return false;
  }
  if (!StartEngine()) return false;
  // ResetMetafileState leaves the font records alone, so those of an earlier run are dropped here;
  // otherwise FindFontInfo could return one of them.
  fonts_.clear();
  SetupSheet();
  TOptions& o = Options();
  NewDrawing(outputPath_, int16_t(o.AcadVersion), o.Units, SheetLeft, SheetBottom, SheetWidth, SheetHeight);
  if (!Drawing()) return false;
  AddSheetLayer();
  ExportConnectivity();
  SaveDocumentOptions(o.ExportTemplate);
  // Taken just before the copy, since the sequence number changes with the clipboard's content. An
  // equal number afterwards means that nothing new arrived.
  const win::DWORD before = win::GetClipboardSequenceNumber();
  try {
    CopyToClipboard(kJunctionKinds);
  } catch (...) {
    RestoreDocumentOptions();
    throw;
  }
  RestoreDocumentOptions();
  // Only a metafile that this copy put there is this document's picture.
  if (win::GetClipboardSequenceNumber() == before || !win::IsClipboardFormatAvailable(win::CF_ENHMETAFILE))
    throw vcl::EInvalidGraphic(
        vcl::Format("The schematic editor did not copy '%s' to the clipboard.", rt::PathToAnsi(vcl::ExtractFileName(documentPath_))));
  ConvertClipboardMetafile();
  rt::StartHostProgress("Writing to file...", 100);
  bool saved = false;
  try {
    saved = SaveDrawing(int16_t(o.AcadVersion), int16_t(o.Format));
  } catch (...) {
    rt::EndHostProgress();
    throw;
  }
  rt::EndHostProgress();
  saveFailed_ = !saved;
  return saved;
}

bool ExportOneDocument(hostapi::IServerDocument* document) {
  if (!document) return false;
  TExportObject exporter(document);
  // A false result without SaveFailed gives no message here; Export has already shown its own for
  // a bad release.
  const bool written = exporter.Export();
  if (exporter.SaveFailed())
    rt::ShowErrorDialog(vcl::Format("Unable to save '%s'.", rt::PathToAnsi(exporter.ExportPath())) +
                        (exporter.SaveError().empty() ? std::string() : " " + exporter.SaveError() + "."));
  return written;
}

}  // namespace ex
