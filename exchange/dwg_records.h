// Record layouts exchanged with the DWG/DXF engine: packed, little-endian, no padding.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dwg {

// Lays typed views over the raw byte buffers that pass between the engine and the import and
// export code. The code using them keeps a buffer of the fixed size, casts it to the matching
// struct and touches named fields; the reserved arrays only hold those fields at their offsets. An
// entity travels as two buffers, an EntityHeader with the type, handle and layer, and a record
// whose layout depends on that type. The asserts after the structs pin the layouts at compile
// time.
constexpr std::size_t DrawingHeaderSize = 8192;
constexpr std::size_t EntityHeaderSize = 64;
constexpr std::size_t EntityRecordSize = 1024;
constexpr std::size_t BlockHeaderRecordSize = 1082;
constexpr std::size_t LayerRecordSize = 1024;
constexpr std::size_t ShapeFileRecordSize = 1024;

#pragma pack(push, 1)

// Kept as plain bytes, so it has no alignment need and engine calls can fill it through Bytes.
struct ObjectHandle {
  uint8_t Bytes[8];
};

struct Point3 {
  double X, Y, Z;
};

// ExtMin starts at the odd offset 0xA61, so its doubles are unaligned; go through the packed
// struct rather than taking a double pointer to a field.
struct DrawingHeader {
  uint8_t Reserved0[0xA61];
  Point3 ExtMin;
  Point3 ExtMax;
  // Gaps are written as next offset minus end of the last field: ExtMax starts at 0xA79 and takes
  // 24 bytes, so it ends at 0xA91.
  uint8_t Reserved1[0xC49 - 0xA91];
  int16_t Measurement;
  uint8_t Reserved2[0x126B - 0xC4B];
  int16_t Field126B;
  uint8_t Reserved3[DrawingHeaderSize - 0x126D];
};

// EntType decides which record struct may be laid over the buffer that comes with this header.
struct EntityHeader {
  int16_t EntType;
  ObjectHandle Handle;
  ObjectHandle Layer;
  uint8_t Reserved0[0x22 - 0x12];
  double Value22;
  uint8_t Reserved1[EntityHeaderSize - 0x2A];
};

struct LineRecord {
  Point3 Start;
  Point3 End;
};

struct CircleRecord {
  Point3 Center;
  double Radius;
};

struct EllipseRecord {
  Point3 Center;
  Point3 MajorAxis;
  double Ratio;
  double StartParam;
  double EndParam;
};

// Holds only the counts of knots and points, not their values.
struct SplineRecord {
  uint8_t Reserved0[2];
  uint8_t Flags;
  uint8_t Reserved1;
  uint16_t NumKnots;
  uint16_t NumControlPoints;
  uint16_t NumFitPoints;
  uint8_t Reserved2[0x52 - 0x0A];
  uint32_t Blob;
};

// Text takes the rest of the 1024 bytes: 1024 - 83 = 941, which is 940 characters and a
// terminator. Rotation is in radians.
struct TextRecord {
  Point3 Insertion;
  double Height;
  double Rotation;
  double WidthFactor;
  uint8_t Reserved0[0x39 - 0x30];
  uint8_t Byte39;
  uint8_t Reserved1[0x4B - 0x3A];
  ObjectHandle Style;
  char Text[EntityRecordSize - 0x53];
};

// Angles are in radians; the writer converts its degrees before storing them.
struct ArcRecord {
  Point3 Center;
  double Radius;
  double StartAngle;
  double EndAngle;
};

// A triangle is stored by repeating the third corner in the fourth, as AddSolid does.
struct QuadRecord {
  Point3 Corner1;
  Point3 Corner2;
  Point3 Corner3;
  Point3 Corner4;
};

struct InsertRecord {
  uint8_t Reserved0[2];
  Point3 Insertion;
  double XScale;
  double YScale;
  uint8_t Reserved1[0x32 - 0x2A];
  double Rotation;
  uint8_t Reserved2[0x4E - 0x3A];
  ObjectHandle Block;
};

// Only opens a polyline: its points follow as separate vertex entities, up to a sequence end.
// Flags is 1 for a closed one.
struct PolylineRecord {
  uint8_t Reserved0[8];
  double StartWidth;
  double EndWidth;
  int16_t Field18;
  uint8_t Reserved1[0x22 - 0x1A];
  int16_t Flags;
};

// Bulge is the tangent of a quarter of the arc's sweep, so 0 is a straight segment and 1 a half
// circle.
struct VertexRecord {
  double X;
  double Y;
  double Z;
  uint8_t Reserved0[0x1A - 0x18];
  double StartWidth;
  double EndWidth;
  uint8_t Reserved1[0x2E - 0x2A];
  double Bulge;
};

struct LwPolylineRecord {
  int32_t NumVertices;
  uint16_t Flags;
  uint8_t Reserved0[0x0E - 0x06];
  double ConstantWidth;
  uint32_t Blob;
};

// Reserved0 is not idle space: BlockBasePoint reads two doubles from it, at 0x04 and 0x0C, the
// second ending right where Flags begins.
struct BlockHeaderRecord {
  uint8_t Reserved0[0x14];
  uint8_t Flags;
  char Name[512];
  uint8_t Skip;
  uint8_t Reserved1[0x218 - 0x216];
  ObjectHandle Handle;
  uint8_t Reserved2[0x225 - 0x220];
  uint32_t EntityList;
  uint8_t Reserved3[BlockHeaderRecordSize - 0x229];
};

// Name has 0x216 - 0x0E = 520 bytes, so 519 characters fit with the terminator.
struct LayerRecord {
  uint8_t Reserved0[0x0B];
  int16_t Color;
  uint8_t Reserved1;
  char Name[0x216 - 0x0E];
  ObjectHandle Handle;
  uint8_t Reserved2[LayerRecordSize - 0x21E];
};

struct ShapeFileRecord {
  uint8_t Bytes[ShapeFileRecordSize];
};

#pragma pack(pop)

// Offsets are checked as well as sizes, because two swapped fields of the same size would leave
// sizeof unchanged.
static_assert(sizeof(ObjectHandle) == 8);
static_assert(sizeof(DrawingHeader) == DrawingHeaderSize);
static_assert(offsetof(DrawingHeader, ExtMin) == 0xA61);
static_assert(offsetof(DrawingHeader, ExtMax) == 0xA79);
static_assert(offsetof(DrawingHeader, Measurement) == 0xC49);
static_assert(offsetof(DrawingHeader, Field126B) == 0x126B);

static_assert(sizeof(EntityHeader) == EntityHeaderSize);
static_assert(offsetof(EntityHeader, Handle) == 0x02);
static_assert(offsetof(EntityHeader, Layer) == 0x0A);
static_assert(offsetof(EntityHeader, Value22) == 0x22);

static_assert(offsetof(LineRecord, End) == 0x18);
static_assert(offsetof(CircleRecord, Radius) == 0x18);
static_assert(offsetof(EllipseRecord, MajorAxis) == 0x18);
static_assert(offsetof(EllipseRecord, Ratio) == 0x30);
static_assert(offsetof(EllipseRecord, StartParam) == 0x38);
static_assert(offsetof(EllipseRecord, EndParam) == 0x40);
static_assert(offsetof(SplineRecord, Flags) == 0x02);
static_assert(offsetof(SplineRecord, NumKnots) == 0x04);
static_assert(offsetof(SplineRecord, NumControlPoints) == 0x06);
static_assert(offsetof(SplineRecord, NumFitPoints) == 0x08);
static_assert(offsetof(SplineRecord, Blob) == 0x52);
static_assert(offsetof(TextRecord, Height) == 0x18);
static_assert(offsetof(TextRecord, Rotation) == 0x20);
static_assert(offsetof(TextRecord, WidthFactor) == 0x28);
static_assert(offsetof(TextRecord, Byte39) == 0x39);
static_assert(offsetof(TextRecord, Style) == 0x4B);
static_assert(offsetof(TextRecord, Text) == 0x53);
// Of the entity records only this one spans the whole buffer; the others describe its first bytes,
// so never size an engine buffer by their sizeof.
static_assert(sizeof(TextRecord) == EntityRecordSize);
static_assert(offsetof(ArcRecord, Radius) == 0x18);
static_assert(offsetof(ArcRecord, StartAngle) == 0x20);
static_assert(offsetof(ArcRecord, EndAngle) == 0x28);
static_assert(offsetof(QuadRecord, Corner2) == 0x18);
static_assert(offsetof(QuadRecord, Corner3) == 0x30);
static_assert(offsetof(QuadRecord, Corner4) == 0x48);
static_assert(offsetof(InsertRecord, Insertion) == 0x02);
static_assert(offsetof(InsertRecord, XScale) == 0x1A);
static_assert(offsetof(InsertRecord, YScale) == 0x22);
static_assert(offsetof(InsertRecord, Rotation) == 0x32);
static_assert(offsetof(InsertRecord, Block) == 0x4E);
static_assert(offsetof(PolylineRecord, StartWidth) == 0x08);
static_assert(offsetof(PolylineRecord, EndWidth) == 0x10);
static_assert(offsetof(PolylineRecord, Field18) == 0x18);
static_assert(offsetof(PolylineRecord, Flags) == 0x22);
static_assert(offsetof(VertexRecord, Z) == 0x10);
static_assert(offsetof(VertexRecord, StartWidth) == 0x1A);
static_assert(offsetof(VertexRecord, EndWidth) == 0x22);
static_assert(offsetof(VertexRecord, Bulge) == 0x2E);
static_assert(offsetof(LwPolylineRecord, Flags) == 0x04);
static_assert(offsetof(LwPolylineRecord, ConstantWidth) == 0x0E);
static_assert(offsetof(LwPolylineRecord, Blob) == 0x16);
static_assert(sizeof(BlockHeaderRecord) == BlockHeaderRecordSize);
static_assert(offsetof(BlockHeaderRecord, Flags) == 0x14);
static_assert(offsetof(BlockHeaderRecord, Name) == 0x15);
static_assert(offsetof(BlockHeaderRecord, Skip) == 0x215);
static_assert(offsetof(BlockHeaderRecord, Handle) == 0x218);
static_assert(offsetof(BlockHeaderRecord, EntityList) == 0x225);
static_assert(sizeof(LayerRecord) == LayerRecordSize);
static_assert(offsetof(LayerRecord, Color) == 0x0B);
static_assert(offsetof(LayerRecord, Name) == 0x0E);
static_assert(offsetof(LayerRecord, Handle) == 0x216);
static_assert(sizeof(ShapeFileRecord) == ShapeFileRecordSize);

// Entity type codes fixed by the engine format; the others are reported per drawing.
enum : int16_t {
  // The writer passes these codes as bare numbers (19, 20 and 17 for a polyline), so the two must
  // be kept in step.
  EntLine = 1,
  EntCircle = 3,
  EntEllipse = 5,
  EntSpline = 6,
  EntText = 7,
  EntArc = 8,
  EntTrace = 9,
  EntSolid = 11,
  EntEndOfBlock = 13,
  EntInsert = 14,
  EntSequenceEnd = 17,
  EntPolyline = 19,
  EntVertex = 20,
  EntDimension = 23
};

}  // namespace dwg
