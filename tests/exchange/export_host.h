// Reading back what the export wrote (through the engine, in host units) and building enhanced
// metafiles record by record.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <win/emf.h>

#include "dwg_engine.h"
#include "dwg_records.h"

namespace exporttest {

// Position and width are in host units. The bulge is the tangent of a quarter of the arc's angle,
// so it has no unit: 0 is a straight segment and 1 a half circle.
struct Vertex {
  double x, y, width, bulge;
};
struct Poly {
  bool closed;
  double width;
  std::vector<Vertex> v;
};
// Rotation is in degrees, converted from the record's radians; the width factor is a plain ratio
// and is not scaled.
struct Text {
  double x, y, height, rotation, widthFactor;
  std::string text;
};
struct Circle {
  double x, y, r;
};
struct Arc {
  double x, y, r, startDeg, endDeg;
};
// The major axis is a vector from the centre, not a point: the test sheet's ellipse at x = 70e6
// has majorX = 5e6. The ratio is minor over major.
struct Ellipse {
  double x, y, majorX, majorY, ratio;
};
// Keeps corners 1 to 3 of the record, which is enough for a triangle such as the pin arrow.
struct Solid {
  double x[3], y[3];
};

// A drawing's model space in host units.
struct Drawing {
  // Stays false when the engine does not start or the file does not load. Check it first, because
  // the lists are then empty.
  bool loaded = false;
  // The value -1 means that no header was read; 0 is inches, and any other value is taken as
  // millimetres.
  int16_t measurement = -1;
  double extMinX = 0, extMinY = 0, extMaxX = 0, extMaxY = 0;  // drawing units
  // Holds both old polylines, whose vertices are separate entities, and light ones, in the order
  // of the drawing.
  std::vector<Poly> polys;
  std::vector<Text> texts;
  std::vector<Circle> circles;
  std::vector<Arc> arcs;
  std::vector<Ellipse> ellipses;
  std::vector<Solid> solids;

  // Open polylines of two vertices, as line records become.
  std::vector<const Poly*> Lines() const {
    // The pointers lead into polys, so they are valid only while this Drawing lives and the list
    // is not changed. The same holds for Dots.
    std::vector<const Poly*> out;
    for (auto& p : polys)
      if (p.v.size() == 2 && !p.closed && p.v[0].bulge == 0) out.push_back(&p);
    return out;
  }
  // Filled dots: closed two-vertex polylines with bulge 1; diameter = 2 * width.
  std::vector<const Poly*> Dots() const {
    std::vector<const Poly*> out;
    for (auto& p : polys)
      if (p.closed && p.v.size() == 2 && p.v[0].bulge == 1 && p.v[1].bulge == 1) out.push_back(&p);
    return out;
  }
};

// Loads a drawing through the engine (started and stopped here).
inline Drawing ReadDrawing(const std::string& path) {
  Drawing out;
  if (!ex::StartDwgEngine()) {
    ADD_FAILURE() << "engine does not start";
    return out;
  }
  ex::eda::edaSetupDxfRead();
  uint32_t d = ex::eda::edaLoadFile(path.c_str(), 0, 0);
  if (!d) {
    ADD_FAILURE() << "cannot load " << path << ": " << ex::eda::edaErrorStr(ex::eda::edaError());
    // Undoes the start just as the normal end does, so that a failed load leaves the engine
    // stopped and the next call can start it again.
    ex::eda::edaCloseAd2();
    ex::FreeDwgEngine();
    ex::SetDwgEngineLoaded(false);
    return out;
  }
  out.loaded = true;
  auto* header = static_cast<dwg::DrawingHeader*>(ex::eda::edaHeaderPointer(d));
  out.measurement = header->Measurement;
  out.extMinX = header->ExtMin.X, out.extMinY = header->ExtMin.Y;
  out.extMaxX = header->ExtMax.X, out.extMaxY = header->ExtMax.Y;
  // Host units are 1e-7 inch, so one inch gives 1e7 either way: 1 * 1e7 for inches, or 25.4 * (1e7
  // / 25.4) for millimetres.
  const double k = 10000000.0 / (out.measurement ? 25.4 : 1.0);
  dwg::ObjectHandle ms{};
  ex::eda::edaFindBlockheaderByName(d, "*MODEL_SPACE", ms.Bytes);
  uint32_t list = ex::eda::edaEntityList(d, ms.Bytes);
  ex::eda::edaStartEntityGet(list);
  // The buffers are viewed as records that hold doubles, hence the alignment to 8 bytes.
  alignas(8) uint8_t head[dwg::EntityHeaderSize];
  alignas(8) uint8_t rec[dwg::EntityRecordSize];
  // The old polyline that is now collecting vertices. It points into out.polys, so it must be set
  // anew or cleared whenever an element is added there, since growth can move the elements.
  Poly* open = nullptr;
  while (ex::eda::edaGetEntity(list, head, rec) == 1) {
    const int16_t type = reinterpret_cast<dwg::EntityHeader*>(head)->EntType;
    if (type == 19) {
      const auto& p = *reinterpret_cast<dwg::PolylineRecord*>(rec);
      out.polys.push_back({p.Flags == 1, p.StartWidth * k, {}});
      open = &out.polys.back();
    } else if (type == 20 && open) {
      const auto& v = *reinterpret_cast<dwg::VertexRecord*>(rec);
      open->v.push_back({v.X * k, v.Y * k, v.StartWidth * k, v.Bulge});
    } else if (type == 40) {  // the vertices of a light polyline come from its blob
      const auto& p = *reinterpret_cast<dwg::LwPolylineRecord*>(rec);
      // The flags tell which parts the blob stores for each vertex. It is read in sequence, so the
      // order of point, bulge and widths below is part of the format.
      const bool bulges = p.Flags & 0x10, widths = p.Flags & 0x20;
      out.polys.push_back({(p.Flags & 0x200) != 0, p.ConstantWidth * k, {}});
      const uint32_t reader = ex::eda::edaStartBlobRead(p.Blob);
      for (int32_t i = 0; reader && i < p.NumVertices; ++i) {
        // These defaults stand when the blob holds no bulges or widths: straight segments at the
        // polyline's constant width.
        double xy[2] = {0, 0}, bulge = 0, sew[2] = {p.ConstantWidth, p.ConstantWidth};
        if (!ex::eda::edaReadBlob2Double(reader, xy) || (bulges && !ex::eda::edaReadBlobDouble(reader, &bulge)) ||
            (widths && !ex::eda::edaReadBlob2Double(reader, sew)))
          break;
        // Reached only when the whole vertex was read. A short blob gives fewer vertices, which
        // the callers' size checks then show.
        out.polys.back().v.push_back({xy[0] * k, xy[1] * k, sew[0] * k, bulge});
      }
      if (reader) ex::eda::edaEndBlobRead(reader);
      // The push_back above may have moved the list's elements, so an older pointer must not be
      // used again.
      open = nullptr;
    } else if (type == 17) {
      open = nullptr;
    } else if (type == 7) {
      const auto& t = *reinterpret_cast<dwg::TextRecord*>(rec);
      // The length is limited to the field's size, so a text that fills it without a terminator is
      // still read correctly.
      out.texts.push_back({t.Insertion.X * k, t.Insertion.Y * k, t.Height * k, t.Rotation * 180 / M_PI,
                           t.WidthFactor, std::string(t.Text, strnlen(t.Text, sizeof t.Text))});
    } else if (type == 3) {
      const auto& c = *reinterpret_cast<dwg::CircleRecord*>(rec);
      out.circles.push_back({c.Center.X * k, c.Center.Y * k, c.Radius * k});
    } else if (type == 8) {
      const auto& a = *reinterpret_cast<dwg::ArcRecord*>(rec);
      out.arcs.push_back(
          {a.Center.X * k, a.Center.Y * k, a.Radius * k, a.StartAngle * 180 / M_PI, a.EndAngle * 180 / M_PI});
    } else if (type == 5) {
      const auto& e = *reinterpret_cast<dwg::EllipseRecord*>(rec);
      out.ellipses.push_back({e.Center.X * k, e.Center.Y * k, e.MajorAxis.X * k, e.MajorAxis.Y * k, e.Ratio});
    } else if (type == 11) {
      const auto& q = *reinterpret_cast<dwg::QuadRecord*>(rec);
      out.solids.push_back({{q.Corner1.X * k, q.Corner2.X * k, q.Corner3.X * k},
                            {q.Corner1.Y * k, q.Corner2.Y * k, q.Corner3.Y * k}});
    }
  }
  ex::eda::edaCloseFile(d);
  ex::eda::edaCloseAd2();
  ex::FreeDwgEngine();
  ex::SetDwgEngineLoaded(false);
  return out;
}

// An enhanced metafile made record by record; Make checks it as any metafile is checked.
class EmfBuilder {
 public:
  // Reserves room for the header, which Bytes fills in once the total size and the record count
  // are known.
  EmfBuilder() { bytes_.resize(sizeof(win::ENHMETAHEADER)); }

  // A record of the type with 32-bit values after its type and size.
  EmfBuilder& Add(win::DWORD type, std::vector<int32_t> values) {
    // The size field counts its own 8 bytes of type and size too: LineTo with two values makes a
    // record of 16 bytes.
    std::vector<uint8_t> r(8 + values.size() * 4);
    const win::DWORD size = win::DWORD(r.size());
    std::memcpy(r.data(), &type, 4);
    std::memcpy(r.data() + 4, &size, 4);
    if (!values.empty()) std::memcpy(r.data() + 8, values.data(), values.size() * 4);
    return Raw(r);
  }
  // Takes the bytes unchecked and counts one record, so each call must pass exactly one. This lets
  // a test insert a malformed record on purpose.
  EmfBuilder& Raw(const std::vector<uint8_t>& r) {
    bytes_.insert(bytes_.end(), r.begin(), r.end());
    ++records_;
    return *this;
  }
  EmfBuilder& MoveTo(int32_t x, int32_t y) { return Add(win::EMR_MOVETOEX, {x, y}); }
  EmfBuilder& LineTo(int32_t x, int32_t y) { return Add(win::EMR_LINETO, {x, y}); }
  // The pen always takes object index 1, so Select(1) picks it; a font needs another index if both
  // are to be used.
  EmfBuilder& Pen(int32_t width) { return Add(win::EMR_CREATEPEN, {1, 0, width, 0, 0}); }
  EmfBuilder& Box(win::DWORD type, int32_t l, int32_t t, int32_t r, int32_t b) { return Add(type, {l, t, r, b}); }
  // A polyline or polygon record; `count` may claim more points than follow.
  EmfBuilder& Points(win::DWORD type, const std::vector<std::pair<int32_t, int32_t>>& pts, int32_t count = -1) {
    const bool small = type == win::EMR_POLYLINE16 || type == win::EMR_POLYGON16;
    // The bounds 0, 0, -1, -1 are an empty rectangle. A negative count means the true number of
    // points.
    std::vector<int32_t> v = {0, 0, -1, -1, count < 0 ? int32_t(pts.size()) : count};
    if (small) {
      // Packs x into the low half and y into the high half. Going through uint16_t keeps the sign
      // bits of a negative x out of y: (-1, 2) becomes 0x0002FFFF.
      for (auto& p : pts) v.push_back(int32_t(uint32_t(uint16_t(p.first)) | uint32_t(uint16_t(p.second)) << 16));
    } else {
      for (auto& p : pts) v.push_back(p.first), v.push_back(p.second);
    }
    return Add(type, v);
  }
  // A font record: index, LOGFONTW with the height, orientation and face.
  EmfBuilder& Font(int32_t index, int32_t height, int32_t orientation = 0, const std::u16string& face = u"Arial") {
    // Layout: type at byte 0, size at 4, object index at 8 and the font from 12. The face name
    // must fit into lfFaceName, as its length is not checked here.
    std::vector<uint8_t> r(8 + 4 + sizeof(win::LOGFONTW));
    const win::DWORD type = win::EMR_EXTCREATEFONTINDIRECTW, size = win::DWORD(r.size());
    std::memcpy(r.data(), &type, 4);
    std::memcpy(r.data() + 4, &size, 4);
    std::memcpy(r.data() + 8, &index, 4);
    win::LOGFONTW lf;
    lf.lfHeight = height;
    lf.lfEscapement = lf.lfOrientation = orientation;
    lf.lfWeight = 400;
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    std::memcpy(r.data() + 12, &lf, sizeof lf);
    return Raw(r);
  }
  EmfBuilder& Select(int32_t index) { return Add(win::EMR_SELECTOBJECT, {index}); }
  // A text record at (x, y); nChars may claim more characters than the record holds.
  EmfBuilder& Text(int32_t x, int32_t y, const std::u16string& s, int32_t nChars = -1) {
    // Records must be a multiple of 4 bytes long, so the string is padded: 3 characters take 6
    // bytes and are rounded up to 8.
    const size_t strBytes = (s.size() * 2 + 3) / 4 * 4;
    std::vector<uint8_t> r(sizeof(win::EMREXTTEXTOUTW) + strBytes, 0);
    auto* t = reinterpret_cast<win::EMREXTTEXTOUTW*>(r.data());
    t->emr = {win::EMR_EXTTEXTOUTW, win::DWORD(r.size())};
    t->rclBounds = {0, 0, -1, -1};
    t->iGraphicsMode = 1;
    t->emrtext.ptlReference = {x, y};
    t->emrtext.nChars = win::DWORD(nChars < 0 ? int32_t(s.size()) : nChars);
    // The offset counts from the start of the record, and the string follows directly after the
    // fixed part.
    t->emrtext.offString = sizeof(win::EMREXTTEXTOUTW);
    t->emrtext.rcl = {0, 0, -1, -1};
    t->emrtext.offDx = 0;
    std::memcpy(r.data() + sizeof(win::EMREXTTEXTOUTW), s.data(), s.size() * 2);
    return Raw(r);
  }

  std::vector<uint8_t> Bytes() const {
    // Works on a copy, so the builder keeps no end record and more records can be added after a
    // call.
    std::vector<uint8_t> b = bytes_;
    const win::EMREOF eof{{win::EMR_EOF, 20}};
    const auto* p = reinterpret_cast<const uint8_t*>(&eof);
    b.insert(b.end(), p, p + sizeof eof);
    win::ENHMETAHEADER h;
    h.rclBounds = {0, 0, -1, -1};
    h.nBytes = win::DWORD(b.size());
    // The two extra records are the header and the end record; an empty builder therefore reports
    // 2.
    h.nRecords = records_ + 2;
    h.szlDevice = {1024, 768};
    h.szlMillimeters = {320, 240};
    // Written last, over the reserved space, because nBytes must include the end record.
    std::memcpy(b.data(), &h, sizeof h);
    return b;
  }
  win::HENHMETAFILE Make() const {
    auto b = Bytes();
    return win::SetEnhMetaFileBits(win::UINT(b.size()), b.data());
  }

 private:
  std::vector<uint8_t> bytes_;
  win::DWORD records_ = 0;
};

}  // namespace exporttest
