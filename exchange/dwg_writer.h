// The drawing writer: a new drawing through the engine, one layer, entities from host units.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dwg_records.h"

namespace ex {

class TVertexList {
 public:
  void AddPoint(int32_t x, int32_t y) { points_.emplace_back(x, y); }
  void ClearPoints() { points_.clear(); }
  size_t Count() const { return points_.size(); }
  const std::pair<int32_t, int32_t>& operator[](size_t i) const { return points_[i]; }

 private:
  std::vector<std::pair<int32_t, int32_t>> points_;
};

// The two end points and bulge of an arc from `startDeg` to `endDeg` (counter-clockwise).
struct TBulgeSegment {
  bool fullCircle;
  double x1, y1;  // at the end angle (or cx + r for a full circle)
  double x2, y2;  // at the start angle (or cx - r)
  double bulge;   // tan(sweep / 4)
};
TBulgeSegment ArcToBulgeSegment(double cx, double cy, double r, double startDeg, double endDeg);

// Where entities go: the drawing, its list, and host units to drawing units.
struct TWriteTarget {
  uint32_t drawing = 0;
  uint32_t list = 0;
  int32_t unitsPerInch = 10000000;
  double scale = 1.0;
  double Conv(double v) const { return v / unitsPerInch * scale; }
};

// Writes of entities handed to a thread of their own (see TDXFInterface::BeginQueuedWrites).
class TEntityQueue;
// A metafile of at least `minRecords` records is converted with its entities queued, through a ring
// of `slots` entities (a power of two); 0 records: never (tests).
void SetQueuedWrites(uint32_t minRecords, uint32_t slots);
uint32_t QueuedWritesMinRecords();
// How many times entities were queued since the program started (tests).
uint32_t QueuedWritesStarted();

class TDXFInterface {
 public:
  TDXFInterface();
  virtual ~TDXFInterface();
  TDXFInterface(const TDXFInterface&) = delete;
  TDXFInterface& operator=(const TDXFInterface&) = delete;

  bool StartEngine();
  // From here on the entities written are handed, in order, to a thread that makes the engine calls
  // for them exactly as they would be made here; EndQueuedWrites waits for the last and raises what
  // that thread raised. Nothing else may call the engine in between. False (and nothing queued)
  // when no thread could be started.
  bool BeginQueuedWrites();
  void EndQueuedWrites();
  void NewDrawing(const std::string& outputPath, int16_t release, int32_t units, int32_t minX, int32_t minY,
                  int32_t maxX, int32_t maxY);
  // Saves and closes the drawing; on success the status bar says what was written, on failure
  // SaveError() holds the engine's reason.
  bool SaveDrawing(int16_t release, int16_t format);
  const std::string& SaveError() const { return saveError_; }
  void AddLayer(const std::string& name, int16_t colour);
  void BeginPolyline(const std::string& layer, bool closed, double width);
  void AddVertex(const std::string& layer, double x, double y, double width, double bulge);
  void EndPolyline();
  void AddPolyline(const TVertexList& points, const std::string& layer, double width, double bulge, bool closed);
  void AddDot(int32_t x, int32_t y, int32_t diameter, const std::string& layer);
  void AddArc(double cx, double cy, double radius, double startDeg, double endDeg, double width,
              const std::string& layer);
  void AddArcSegments(double cx, double cy, double rx, double ry, double startDeg, double endDeg, double width,
                      const std::string& layer);
  void AddSolid(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, const std::string& layer);
  void AddCircle(double cx, double cy, double radius, const std::string& layer);
  void AddEllipse(double cx, double cy, double rx, double ry, const std::string& layer);
  void AddText(double x, double y, double widthFactor, double height, double rotationDeg, const std::string& text,
               const std::string& layer);

  uint32_t Drawing() const { return drawing_; }
  const std::string& OutputPath() const { return outputPath_; }
  // Host value to drawing units.
  double Conv(double v) const { return Target().Conv(v); }
  TWriteTarget Target() const { return {drawing_, modelSpace_, unitsPerInch_, scale_}; }
  // Entities written since the drawing was made (the sequence ends included).
  int32_t EntityCount() const { return entityCount_; }

 private:
  template <class Record, class Fill>
  void WriteEntity(int16_t type, const std::string* layer, Fill fill);
  std::unique_ptr<TEntityQueue> queue_;

  std::string outputPath_;
  uint32_t drawing_ = 0;
  uint32_t modelSpace_ = 0;
  int32_t unitsPerInch_ = 10000000;
  double scale_ = 1.0;
  int32_t entityCount_ = 0;
  int16_t release_ = 0;
  std::string saveError_;
};

}  // namespace ex
