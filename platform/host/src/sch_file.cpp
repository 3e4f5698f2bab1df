// Schematic documents in the host's own file format: one JSON object per file.
//
//   {
//     "format": "cadhost-schematic", "version": 1,
//     "kind": "Sheet" | "SchLib",
//     "sheet": {"style": "A", "useCustomSheet": false, "customWidth": 0, "customHeight": 0,
//               "titleBlock": true, "referenceZones": true, "border": true, "templateGraphics": true,
//               "grid": true},
//     "locked": false,
//     "fonts": [{"id": 1, "size": 10, "rotation": 0, "underline": false, "italic": false, "bold": false,
//                "strikeOut": false, "name": "Times New Roman"}, ...],
//     "objects": [{"kind": "Polyline", "location": [x, y], "color": 128, ..., "children": [...]}, ...]
//   }
//
// Every object has "kind" (the schematic server's kind name) and "location"; the other fields are
// those of its kind (see WriteObject) and take their defaults when absent. Coordinates are host
// units, colours 0x00BBGGRR, texts UTF-8. Font ids are the file's own and are mapped into the
// server's font table when the file is read. Reading checks every field: a damaged file is
// refused as a whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/save_file.h"
#include "host/sch_server.h"

namespace host {

namespace {

using nlohmann::json;

constexpr const char* kFormat = "cadhost-schematic";
constexpr int kVersion = 1;
constexpr int kMaxDepth = 32;
constexpr size_t kMaxVertices = 65535;

bool IsText(int32_t k) { return k == eLabel || k == eNetLabel || k == eDesignator || k == eParameter; }
bool IsPolyline(int32_t k) { return k == ePolyline || k == eWire || k == eBus; }
bool IsArc(int32_t k) { return k == eArc || k == eEllipticalArc || k == ePie; }

json Point(TLocation p) { return json::array({p.X, p.Y}); }

// ---- writing ----

// usedFonts: server font id to file font id.
void WriteObject(json& j, const SchObject& o, std::map<int32_t, int32_t>& usedFonts) {
  const int32_t k = o.kind;
  j["kind"] = SchKindName(k);
  j["location"] = Point(o.location);
  j["color"] = o.color;
  j["areaColor"] = o.areaColor;
  if (o.ownerPartId) j["ownerPartId"] = o.ownerPartId;
  if (o.ownerPartDisplayMode) j["ownerPartDisplayMode"] = o.ownerPartDisplayMode;
  if (k == eRectangle || k == eRoundRectangle || k == eLine) j["corner"] = Point(o.corner);
  if (k == eRectangle || k == eRoundRectangle || k == eLine || k == eEllipse || IsArc(k) || IsPolyline(k) ||
      k == ePolygon)
    j["lineWidth"] = o.lineWidth;
  if (k == eLine || IsPolyline(k)) j["lineStyle"] = o.lineStyle;
  if (k == eRectangle || k == eRoundRectangle || k == eEllipse || k == ePolygon || k == ePie) j["solid"] = o.solid;
  if (k == eRoundRectangle) {
    j["cornerXRadius"] = o.cornerXRadius;
    j["cornerYRadius"] = o.cornerYRadius;
  }
  if (k == eEllipse || IsArc(k)) j["radius"] = o.radius;
  if (k == eEllipse || k == eEllipticalArc) j["secondaryRadius"] = o.radius2;
  if (IsArc(k)) {
    j["startAngle"] = o.startAngle;
    j["endAngle"] = o.endAngle;
  }
  if (IsPolyline(k) || k == ePolygon) {
    json v = json::array();
    for (TLocation p : o.vertices) v.push_back(Point(p));
    j["vertices"] = std::move(v);
  }
  if (IsText(k)) {
    j["text"] = ToUtf8(o.text);
    // The file numbers its fonts 1, 2, ... in order of first use.
    auto [it, added] = usedFonts.try_emplace(o.fontId, static_cast<int32_t>(usedFonts.size() + 1));
    j["fontId"] = it->second;
  }
  if (IsText(k) || k == ePin || k == eSchComponent) j["orientation"] = o.orientation;
  if (k == eDesignator || k == eParameter) {
    j["name"] = ToUtf8(o.name);
    j["textOption"] = o.textOption;
    j["parameterOption"] = o.parameterOption;
  }
  if (k == eJunction) j["size"] = o.junctionSize;
  if (k == ePin) {
    j["length"] = o.pinLength;
    j["outerSymbol"] = o.outerSymbol;
    j["innerSymbol"] = o.innerSymbol;
    j["electricalType"] = o.electricalType;
    j["name"] = ToUtf8(o.name);
    j["designator"] = ToUtf8(o.pinDesignator);
  }
  if (k == eSchComponent) {
    j["libraryName"] = ToUtf8(o.libraryName);
    j["uniqueId"] = ToUtf8(o.uniqueId);
    j["componentOption"] = o.componentOption;
    j["partCount"] = o.partCount;
    j["currentPartId"] = o.currentPartId;
    j["displayMode"] = o.displayMode;
  }
  if (!o.children.empty()) {
    json c = json::array();
    for (const auto& child : o.children) {
      json cj;
      WriteObject(cj, *child, usedFonts);
      c.push_back(std::move(cj));
    }
    j["children"] = std::move(c);
  }
}

// ---- reading ----

class Reader {
 public:
  Reader(const std::string& name, SchFontManager& fonts) : name_(name), fonts_(fonts) {}

  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw SchFileError("'" + name_ + "' is not a valid schematic file: " + where + ": " + what);
  }

  const json* Field(const json& o, const char* key) const {
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
  }

  int64_t Int(const json& o, const char* key, int64_t fallback, int64_t lo, int64_t hi, const std::string& where) {
    const json* v = Field(o, key);
    if (!v) return fallback;
    if (!v->is_number_integer()) Fail(where, std::string("\"") + key + "\" must be a whole number");
    int64_t x = v->is_number_unsigned() ? (v->get<uint64_t>() > uint64_t(INT64_MAX) ? INT64_MAX
                                                                                    : int64_t(v->get<uint64_t>()))
                                        : v->get<int64_t>();
    if (x < lo || x > hi) Fail(where, std::string("\"") + key + "\" is out of range");
    return x;
  }
  int32_t I32(const json& o, const char* key, int32_t fallback, const std::string& where, int64_t lo = INT32_MIN,
              int64_t hi = INT32_MAX) {
    return static_cast<int32_t>(Int(o, key, fallback, lo, hi, where));
  }
  bool Bool(const json& o, const char* key, bool fallback, const std::string& where) {
    const json* v = Field(o, key);
    if (!v) return fallback;
    if (!v->is_boolean()) Fail(where, std::string("\"") + key + "\" must be true or false");
    return v->get<bool>();
  }
  double Real(const json& o, const char* key, double fallback, const std::string& where) {
    const json* v = Field(o, key);
    if (!v) return fallback;
    if (!v->is_number()) Fail(where, std::string("\"") + key + "\" must be a number");
    double d = v->get<double>();
    if (!std::isfinite(d)) Fail(where, std::string("\"") + key + "\" must be finite");
    return d;
  }
  std::u16string Text(const json& o, const char* key, const std::string& where) {
    const json* v = Field(o, key);
    if (!v) return {};
    if (!v->is_string()) Fail(where, std::string("\"") + key + "\" must be a text");
    return FromUtf8(v->get<std::string>());
  }
  TLocation Pt(const json& v, const std::string& where, const char* what) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer())
      Fail(where, std::string("\"") + what + "\" must be a pair of whole numbers");
    auto get = [&](const json& n) {
      int64_t x = n.is_number_unsigned() ? (n.get<uint64_t>() > uint64_t(INT32_MAX) ? INT64_MAX : int64_t(n.get<uint64_t>()))
                                         : n.get<int64_t>();
      if (x < INT32_MIN || x > INT32_MAX) Fail(where, std::string("\"") + what + "\" is out of range");
      return static_cast<int32_t>(x);
    };
    return {get(v[0]), get(v[1])};
  }
  TLocation PtField(const json& o, const char* key, TLocation fallback, const std::string& where) {
    const json* v = Field(o, key);
    return v ? Pt(*v, where, key) : fallback;
  }

  void ReadFonts(const json& doc) {
    const json* f = Field(doc, "fonts");
    if (!f) return;
    if (!f->is_array()) Fail("fonts", "must be a list");
    for (size_t i = 0; i < f->size(); ++i) {
      const json& e = (*f)[i];
      const std::string where = "font " + std::to_string(i + 1);
      if (!e.is_object()) Fail(where, "must be an object");
      const int32_t id = I32(e, "id", 0, where, 1, INT32_MAX);
      if (!Field(e, "id")) Fail(where, "has no \"id\"");
      SchFontSpec s;
      s.size = I32(e, "size", 10, where);
      s.rotation = I32(e, "rotation", 0, where);
      s.underline = Bool(e, "underline", false, where);
      s.italic = Bool(e, "italic", false, where);
      s.bold = Bool(e, "bold", false, where);
      s.strikeOut = Bool(e, "strikeOut", false, where);
      if (Field(e, "name")) s.name = Text(e, "name", where);
      if (fontMap_.count(id)) Fail(where, "repeats id " + std::to_string(id));
      fontMap_[id] = s;
    }
  }

  SchPtr ReadObject(const json& j, const std::string& where, int depth) {
    if (depth > kMaxDepth) Fail(where, "objects are nested too deeply");
    if (!j.is_object()) Fail(where, "must be an object");
    const json* kv = Field(j, "kind");
    if (!kv || !kv->is_string()) Fail(where, "has no \"kind\"");
    const int32_t k = SchKindByName(kv->get<std::string>());
    if (k < 0 || !IsPlaceableKind(k) || k == eSheet)
      Fail(where, "unknown object kind \"" + kv->get<std::string>() + "\"");
    SchPtr o = SchObject::Create(k);
    o->children.clear();  // the file holds a component's parts
    SchObject& d = *o;
    const std::string at = where + " (" + SchKindName(k) + ")";
    if (!Field(j, "location")) Fail(at, "has no \"location\"");
    d.location = PtField(j, "location", {}, at);
    d.color = static_cast<TColor>(Int(j, "color", d.color, 0, 0xFFFFFFFF, at));
    d.areaColor = static_cast<TColor>(Int(j, "areaColor", d.areaColor, 0, 0xFFFFFFFF, at));
    d.ownerPartId = I32(j, "ownerPartId", 0, at);
    d.ownerPartDisplayMode = static_cast<uint8_t>(Int(j, "ownerPartDisplayMode", 0, 0, 255, at));
    d.corner = PtField(j, "corner", d.corner, at);
    d.lineWidth = I32(j, "lineWidth", d.lineWidth, at, 0, 3);
    d.lineStyle = I32(j, "lineStyle", d.lineStyle, at, 0, 2);
    d.solid = Bool(j, "solid", d.solid, at);
    d.cornerXRadius = I32(j, "cornerXRadius", 0, at);
    d.cornerYRadius = I32(j, "cornerYRadius", 0, at);
    d.radius = I32(j, "radius", 0, at);
    d.radius2 = I32(j, "secondaryRadius", 0, at);
    d.startAngle = Real(j, "startAngle", d.startAngle, at);
    d.endAngle = Real(j, "endAngle", d.endAngle, at);
    if (const json* v = Field(j, "vertices")) {
      if (!v->is_array()) Fail(at, "\"vertices\" must be a list");
      if (v->size() > kMaxVertices) Fail(at, "has too many vertices");
      for (const json& p : *v) d.vertices.push_back(Pt(p, at, "vertices"));
    }
    d.text = Text(j, "text", at);
    if (Field(j, "fontId")) {
      const int32_t id = I32(j, "fontId", 1, at);
      auto f = fontMap_.find(id);
      if (f == fontMap_.end()) Fail(at, "font id " + std::to_string(id) + " is not in the font list");
      d.fontId = fonts_.IdOf(f->second);
    }
    d.orientation = I32(j, "orientation", 0, at, 0, 3);
    d.name = Text(j, "name", at);
    d.textOption = Bool(j, "textOption", false, at);
    d.parameterOption = Bool(j, "parameterOption", false, at);
    d.junctionSize = I32(j, "size", d.junctionSize, at, 0, 3);
    d.pinLength = I32(j, "length", d.pinLength, at);
    d.outerSymbol = I32(j, "outerSymbol", 0, at);
    d.innerSymbol = I32(j, "innerSymbol", 0, at);
    d.electricalType = I32(j, "electricalType", d.electricalType, at);
    d.pinDesignator = Text(j, "designator", at);
    d.libraryName = Text(j, "libraryName", at);
    d.uniqueId = Text(j, "uniqueId", at);
    d.componentOption = I32(j, "componentOption", 0, at);
    d.partCount = I32(j, "partCount", 1, at, 0);
    d.currentPartId = I32(j, "currentPartId", 1, at);
    d.displayMode = static_cast<uint8_t>(Int(j, "displayMode", 0, 0, 255, at));
    if (const json* c = Field(j, "children")) {
      if (k != eSchComponent) Fail(at, "only components hold other objects");
      if (!c->is_array()) Fail(at, "\"children\" must be a list");
      for (size_t i = 0; i < c->size(); ++i) {
        SchPtr child = ReadObject((*c)[i], where + "." + std::to_string(i + 1), depth + 1);
        child->owner = o.get();
        d.children.push_back(child);
      }
    }
    return o;
  }

  SchPtr ReadDocument(const json& doc) {
    if (!doc.is_object()) Fail("top level", "must be an object");
    const json* f = Field(doc, "format");
    if (!f || !f->is_string() || f->get<std::string>() != kFormat) Fail("top level", "not a schematic document");
    const int64_t version = Int(doc, "version", 0, 0, INT32_MAX, "top level");
    if (version != kVersion) Fail("top level", "version " + std::to_string(version) + " is not supported");
    const json* kv = Field(doc, "kind");
    if (!kv || !kv->is_string()) Fail("top level", "has no \"kind\"");
    const std::string kind = kv->get<std::string>();
    if (kind != "Sheet" && kind != "SchLib") Fail("top level", "unknown document kind \"" + kind + "\"");
    SchPtr d = SchObject::Create(kind == "Sheet" ? eSheet : eSchLib);
    if (const json* s = Field(doc, "sheet")) {
      if (!s->is_object()) Fail("sheet", "must be an object");
      if (const json* st = Field(*s, "style")) {
        if (!st->is_string() || SheetStyleByName(st->get<std::string>()) < 0) Fail("sheet", "unknown \"style\"");
        d->sheetStyle = SheetStyleByName(st->get<std::string>());
      }
      d->useCustomSheet = Bool(*s, "useCustomSheet", false, "sheet");
      d->customWidth = I32(*s, "customWidth", 0, "sheet", 0);
      d->customHeight = I32(*s, "customHeight", 0, "sheet", 0);
      if (d->useCustomSheet && (d->customWidth <= 0 || d->customHeight <= 0))
        Fail("sheet", "a custom sheet needs a width and a height");
      d->titleBlockOn = Bool(*s, "titleBlock", true, "sheet");
      d->referenceZonesOn = Bool(*s, "referenceZones", true, "sheet");
      d->borderOn = Bool(*s, "border", true, "sheet");
      d->templateGraphicsOn = Bool(*s, "templateGraphics", true, "sheet");
      d->gridOn = Bool(*s, "grid", true, "sheet");
    }
    d->locked = Bool(doc, "locked", false, "top level");
    ReadFonts(doc);
    if (const json* objs = Field(doc, "objects")) {
      if (!objs->is_array()) Fail("objects", "must be a list");
      for (size_t i = 0; i < objs->size(); ++i) {
        SchPtr o = ReadObject((*objs)[i], "object " + std::to_string(i + 1), 0);
        o->owner = d.get();
        d->children.push_back(o);
      }
    }
    d->changed = false;
    return d;
  }

 private:
  std::string name_;
  SchFontManager& fonts_;
  std::map<int32_t, SchFontSpec> fontMap_;
};

}  // namespace

std::string FormatSchDocument(const SchObject& document, const SchFontManager& fonts) {
  json doc;
  doc["format"] = kFormat;
  doc["version"] = kVersion;
  doc["kind"] = document.kind == eSchLib ? "SchLib" : "Sheet";
  doc["sheet"] = {{"style", SheetStyleName(document.sheetStyle)},
                  {"useCustomSheet", document.useCustomSheet},
                  {"customWidth", document.customWidth},
                  {"customHeight", document.customHeight},
                  {"titleBlock", document.titleBlockOn},
                  {"referenceZones", document.referenceZonesOn},
                  {"border", document.borderOn},
                  {"templateGraphics", document.templateGraphicsOn},
                  {"grid", document.gridOn}};
  if (document.kind == eSchLib) doc["locked"] = document.locked;
  std::map<int32_t, int32_t> used;
  json objs = json::array();
  for (const auto& c : document.children) {
    json j;
    WriteObject(j, *c, used);
    objs.push_back(std::move(j));
  }
  std::vector<std::pair<int32_t, int32_t>> order(used.begin(), used.end());  // (server id, file id)
  std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.second < b.second; });
  json fl = json::array();
  for (const auto& [id, fileId] : order) {
    const SchFontSpec& s = fonts.Spec(id);
    fl.push_back({{"id", fileId},
                  {"size", s.size},
                  {"rotation", s.rotation},
                  {"underline", s.underline},
                  {"italic", s.italic},
                  {"bold", s.bold},
                  {"strikeOut", s.strikeOut},
                  {"name", ToUtf8(s.name)}});
  }
  doc["fonts"] = std::move(fl);
  doc["objects"] = std::move(objs);
  return doc.dump(1, '\t') + "\n";
}

SchPtr ParseSchDocument(const std::string& text, const std::string& name, SchFontManager& fonts) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {
    throw SchFileError("'" + name + "' is not a valid schematic file: " + e.what());
  }
  try {
    return Reader(name, fonts).ReadDocument(doc);
  } catch (const json::exception& e) {
    throw SchFileError("'" + name + "' is not a valid schematic file: " + e.what());
  }
}

SchPtr LoadSchFile(const std::string& path, SchFontManager& fonts) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SchFileError("Cannot open '" + path + "': " + std::strerror(errno));
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw SchFileError("Cannot read '" + path + "'");
  return ParseSchDocument(s.str(), path, fonts);
}

void SaveSchFile(const SchObject& document, const std::string& path, const SchFontManager& fonts) {
  const std::string text = FormatSchDocument(document, fonts);
  if (int e = cb::SaveFileBytes(path, text)) throw SchFileError("Cannot write '" + path + "': " + cb::SaveErrorText(e));
}

}  // namespace host
