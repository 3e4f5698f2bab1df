// VRX2.DLL: the DWG/DXF engine's C interface.
//
// Handles are 32-bit ids (0 = none). Object handles are 8 bytes, passed by address.
// Records are packed little-endian buffers; their sizes and field offsets follow.
#pragma once
#include <stdint.h>

#if defined(_WIN32)
// A DLL shows a function to callers only when it is marked like this or listed in a module
// definition file, so a declaration without the macro could not be found by name.
#define EDA_API __declspec(dllexport)
#else
// Default visibility keeps the function exported even when the library is compiled with
// -fvisibility=hidden; in such a build an unmarked name would be missing for the linker and for
// dlsym.
#define EDA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif


// Error codes (edaError).
enum {
  // Success is 0, so a bare truth test on a code is true for failure. Not every result below is
  // such a code: edaSetAd2WarningFn answers 1, which would read here as EDA_ERR_NOT_STARTED.
  // Callers have the numbers compiled in, so existing ones must keep their values.
  EDA_OK = 0,
  EDA_ERR_NOT_STARTED = 1,
  EDA_ERR_OPEN = 2,
  EDA_ERR_FORMAT = 3,
  EDA_ERR_DWG = 4,
  EDA_ERR_CORRUPT = 5,
  EDA_ERR_BAD_HANDLE = 6,
  EDA_ERR_NOT_FOUND = 7,
  EDA_ERR_NOT_SUPPORTED = 8,
  EDA_ERR_WRITE = 9,
  EDA_ERR_ARGUMENT = 10,
  EDA_ERR_MEMORY = 11,
  EDA_ERR_DATAFILE = 12,
  EDA_ERR_RELEASE = 13
};

// Entity type codes (entity header offset 0x00).
enum {
  // The codes have holes (10, 18, 21 and 25 to 39), so they cannot serve as a loop range or index
  // a table without gaps. The code in the header tells a reader which set of record offsets
  // applies, because the record itself carries no tag.
  EDA_TYPE_UNKNOWN = 0,
  EDA_TYPE_LINE = 1,
  EDA_TYPE_POINT = 2,
  EDA_TYPE_CIRCLE = 3,
  EDA_TYPE_SHAPE = 4,
  EDA_TYPE_ELLIPSE = 5,
  EDA_TYPE_SPLINE = 6,
  EDA_TYPE_TEXT = 7,
  EDA_TYPE_ARC = 8,
  EDA_TYPE_TRACE = 9,
  EDA_TYPE_SOLID = 11,
  EDA_TYPE_BLOCK = 12,
  EDA_TYPE_ENDBLK = 13,
  EDA_TYPE_INSERT = 14,
  EDA_TYPE_ATTDEF = 15,
  EDA_TYPE_ATTRIB = 16,
  EDA_TYPE_SEQEND = 17,
  EDA_TYPE_POLYLINE = 19,
  EDA_TYPE_VERTEX = 20,
  EDA_TYPE_3DFACE = 22,
  EDA_TYPE_DIMENSION = 23,
  EDA_TYPE_VIEWPORT = 24,
  // The four types from here on also have queries that take a drawing: edaLwplineEnttype,
  // edaHatchEnttype, edaOle2frameEnttype and edaImageEnttype.
  EDA_TYPE_LWPOLYLINE = 40,
  EDA_TYPE_HATCH = 41,
  EDA_TYPE_OLE2FRAME = 42,
  EDA_TYPE_IMAGE = 43
};

// What an entity was in the file (entity header offset 0x20): X(kind, DXF name).
#define EDA_KIND_LIST(X) \
  X(OTHER, "")           \
  X(LINE, "LINE")        \
  X(POINT, "POINT")      \
  X(CIRCLE, "CIRCLE")    \
  X(ELLIPSE, "ELLIPSE")  \
  X(SPLINE, "SPLINE")    \
  X(TEXT, "TEXT")        \
  X(ARC, "ARC")          \
  X(TRACE, "TRACE")      \
  X(SOLID, "SOLID")      \
  X(INSERT, "INSERT")    \
  X(POLYLINE, "POLYLINE") \
  X(VERTEX, "VERTEX")    \
  X(SEQEND, "SEQEND")    \
  X(ENDBLK, "ENDBLK")    \
  X(DIMENSION, "DIMENSION") \
  X(LWPOLYLINE, "LWPOLYLINE") \
  X(HATCH, "HATCH")      \
  X(OLE2FRAME, "OLE2FRAME") \
  X(IMAGE, "IMAGE")      \
  X(MTEXT, "MTEXT")      \
  X(ATTDEF, "ATTDEF")    \
  X(FACE3D, "3DFACE")    \
  X(LINE3D, "3DLINE")    \
  X(SHAPE, "SHAPE")      \
  X(VIEWPORT, "VIEWPORT")

// Kinds are a numbering of their own and must not be compared with the type codes. The two agree
// for a line (1), point (2) and circle (3), which can hide a mix-up, but an ellipse is type 5 and
// kind 4.
enum {
// Pastes the first argument into a constant and drops the DXF name, so X(FACE3D, "3DFACE") becomes
// EDA_KIND_FACE3D. Another macro passed to the same list can use the names and stays in step with
// the numbers.
#define EDA_KIND_ENUM(k, n) EDA_KIND_##k,
  // Values follow list order from OTHER = 0 to VIEWPORT = 25, which makes EDA_KIND_COUNT 26. A row
  // put in the middle would renumber the rows after it and break callers already compiled, so a
  // new kind belongs at the end.
  EDA_KIND_LIST(EDA_KIND_ENUM)
#undef EDA_KIND_ENUM
  EDA_KIND_COUNT
};

// Release indices (edaNewFile, edaSaveFile).
enum {
  // The indices rise with the release, so release >= EDA_R13 tests for Release 13 or later. The -1
  // that EDA_HDR_RELEASE may hold fails that test too.
  EDA_R2_5 = 0, EDA_R2_6 = 1, EDA_R9 = 2, EDA_R10 = 3,
  EDA_R12 = 4, EDA_R13 = 5, EDA_R14 = 6, EDA_R2000 = 7
};

// Buffer sizes and field offsets.
enum {
  // Callers allocate their buffers by these sizes, while the offsets below are relative to the
  // start of the buffer they belong to. An entity takes two buffers, the common header and a
  // record whose layout depends on the type.
  EDA_HEADER_SIZE = 8192,
  // The last field listed, the true color, ends at 0x36 + 4 = 58, so 6 bytes of the 64 remain
  // after it.
  EDA_ENTITY_HEADER_SIZE = 64,
  EDA_ENTITY_RECORD_SIZE = 1024,
  // The one record larger than 1024 bytes: a buffer sized for a layer or a text style is 58 bytes
  // too short for it.
  EDA_BLOCKHEADER_SIZE = 1082,
  EDA_LAYER_SIZE = 1024,
  EDA_SHAPEFILE_SIZE = 1024,
  EDA_HANDLE_SIZE = 8,

  // drawing header
  EDA_HDR_ACADVER = 0x000,       // char[16]
  EDA_HDR_RELEASE = 0x010,       // int16 release index, -1 when not writable
  EDA_HDR_FILEKIND = 0x012,      // int16: 0 DWG, 1 ASCII DXF, 2 binary DXF, 3 new
  EDA_HDR_INSUNITS = 0x014,      // int16
  EDA_HDR_CODEPAGE = 0x016,      // char[32]
  // Fills 0x36 to 0x3D; two bytes then lie between it and the insertion base at 0x40.
  EDA_HDR_HANDSEED = 0x036,      // handle8
  // A point is three doubles, 24 bytes, which gives the steps 0x40, 0x58 and 0x70 here.
  EDA_HDR_INSBASE = 0x040,       // point
  EDA_HDR_LIMMIN = 0x058,        // point
  EDA_HDR_LIMMAX = 0x070,        // point
  // An odd offset, so the doubles are not aligned. Copy them out with memcpy; dereferencing a
  // double pointer at this address is undefined behavior in C and C++ and can fault on some
  // processors.
  EDA_HDR_EXTMIN = 0xA61,        // point
  EDA_HDR_EXTMAX = 0xA79,        // point
  EDA_HDR_MEASUREMENT = 0xC49,   // int16
  EDA_HDR_TILEMODE = 0x126B,     // int16

  // entity header
  EDA_ENT_TYPE = 0x00,           // int16
  // Eight raw bytes at an address that is not a multiple of 8. Copy and compare them as bytes and
  // do not treat them as one of the 32-bit ids used for drawings, lists and blobs.
  EDA_ENT_HANDLE = 0x02,         // handle8
  EDA_ENT_LAYER = 0x0A,          // handle8
  // Both 0 and 256 mean that the color comes from elsewhere, so test for them before using the
  // value as a color index.
  EDA_ENT_COLOR = 0x12,          // int16, 256 by layer, 0 by block
  EDA_ENT_LINETYPE = 0x14,       // handle8, 0 by layer
  EDA_ENT_LINEWEIGHT = 0x1C,     // int16
  // The bits combine: 3 is an invisible entity in paper space. Test with a mask, not with
  // equality.
  EDA_ENT_FLAGS = 0x1E,          // int16: 1 paper space, 2 invisible
  // Keeps apart what the type code does not: multi-line text has a kind but no type code of its
  // own, and uses the text layout.
  EDA_ENT_KIND = 0x20,           // int16 EDA_KIND_*
  EDA_ENT_THICKNESS = 0x22,      // double
  // Floats, unlike the doubles around them: 12 bytes, ending at 0x36 where the true color starts.
  // Read as three doubles they would run to 0x42, past the end of the 64-byte header.
  EDA_ENT_EXTRUSION = 0x2A,      // float[3]
  // None is -1 and not 0, because 0 is itself a color value.
  EDA_ENT_TRUECOLOR = 0x36,      // int32, -1 none

  // line, point, circle, arc, ellipse, quads
  EDA_LINE_START = 0x00, EDA_LINE_END = 0x18,
  EDA_POINT_POS = 0x00, EDA_POINT_ANGLE = 0x18,
  EDA_CIRCLE_CENTER = 0x00, EDA_CIRCLE_RADIUS = 0x18,
  // Center and radius sit where a circle has them, so code that reads those two fields works on
  // both records; the angles follow.
  EDA_ARC_CENTER = 0x00, EDA_ARC_RADIUS = 0x18, EDA_ARC_START = 0x20, EDA_ARC_END = 0x28,
  // The major axis takes 24 bytes, a vector and not a length. As in DXF, the ratio is minor to
  // major: an axis of (4, 0, 0) with ratio 0.5 has a minor half-axis of 2.
  EDA_ELLIPSE_CENTER = 0x00, EDA_ELLIPSE_MAJOR = 0x18, EDA_ELLIPSE_RATIO = 0x30,
  EDA_ELLIPSE_START = 0x38, EDA_ELLIPSE_END = 0x40,
  // Corner n starts at (n - 1) * 24, so the fourth is at 72 = 0x48 and the corners can be read in
  // a loop.
  EDA_QUAD_P1 = 0x00, EDA_QUAD_P2 = 0x18, EDA_QUAD_P3 = 0x30, EDA_QUAD_P4 = 0x48,

  // spline; blob: knots, control points (xyz), [control tolerance when rational],
  // fit points (xyz), weights
  EDA_SPLINE_DEGREE = 0x00,      // int16
  EDA_SPLINE_FLAGS = 0x02,       // byte
  // The counts are unsigned: 40000 read as int16 would come out as -25536 and end a loop before it
  // starts. They size the parts of the blob, which holds no lengths of its own according to the
  // layout above.
  EDA_SPLINE_NKNOTS = 0x04,      // uint16
  EDA_SPLINE_NCTRL = 0x06,       // uint16
  EDA_SPLINE_NFIT = 0x08,        // uint16
  EDA_SPLINE_KNOTTOL = 0x0A, EDA_SPLINE_CTRLTOL = 0x12, EDA_SPLINE_FITTOL = 0x1A,
  EDA_SPLINE_STARTTAN = 0x22, EDA_SPLINE_ENDTAN = 0x3A,
  // Id of the blob, to be opened with edaStartBlobRead. The parts must be read in order: with 8
  // knots, 4 control points and no fit points, a plain spline has 8 + 12 = 20 numbers. A rational
  // one with 4 weights has 25, because the control tolerance comes before the weights; skipping it
  // would shift every weight by one.
  EDA_SPLINE_BLOB = 0x52,        // uint32
  // Stands after the blob id, away from the other three counts, so the four cannot be read as one
  // array.
  EDA_SPLINE_NWEIGHTS = 0x56,    // uint16

  // text (also attribute definitions and multi-line text)
  EDA_TEXT_POS = 0x00, EDA_TEXT_HEIGHT = 0x18, EDA_TEXT_ROTATION = 0x20,
  EDA_TEXT_WIDTH = 0x28, EDA_TEXT_OBLIQUE = 0x30,
  EDA_TEXT_GENFLAGS = 0x38,      // byte
  EDA_TEXT_HALIGN = 0x39,        // byte
  EDA_TEXT_VALIGN = 0x3A,        // byte
  // The alignment point has x and y but no z, and the three single bytes before it put it on an
  // odd offset.
  EDA_TEXT_ALIGNX = 0x3B, EDA_TEXT_ALIGNY = 0x43,
  EDA_TEXT_STYLE = 0x4B,         // handle8
  // Runs exactly to the end of the record: 83 + 941 = 1024. A longer string written here would
  // overrun the caller's buffer, so text has to be cut to fit.
  EDA_TEXT_STRING = 0x53,        // char[941]

  // insert
  EDA_INSERT_ATTRIBS = 0x00,     // int16
  // The attribute field in front takes two bytes, so the position is at 0x02 and not at 0x00 as in
  // most other records. Code shared with lines or circles would read it wrongly.
  EDA_INSERT_POS = 0x02, EDA_INSERT_XSCALE = 0x1A, EDA_INSERT_YSCALE = 0x22,
  EDA_INSERT_ZSCALE = 0x2A, EDA_INSERT_ROTATION = 0x32,
  // The insert can stand for a grid of copies: 3 columns at a spacing of 10 lie at 0, 10 and 20
  // from the position, before rotation.
  EDA_INSERT_COLUMNS = 0x3A, EDA_INSERT_ROWS = 0x3C,  // int16
  EDA_INSERT_COLSPACING = 0x3E, EDA_INSERT_ROWSPACING = 0x46,
  EDA_INSERT_BLOCK = 0x4E,       // handle8

  // old-style polyline head
  EDA_PLINE_ELEVATION = 0x00, EDA_PLINE_STARTWIDTH = 0x08, EDA_PLINE_ENDWIDTH = 0x10,
  EDA_PLINE_CURVETYPE = 0x18,    // int16
  // As in DXF, the M and N values belong to polygon meshes and smoothed surfaces; the curve type
  // and flags tell how the vertices are to be taken.
  EDA_PLINE_MCOUNT = 0x1A, EDA_PLINE_NCOUNT = 0x1C,
  EDA_PLINE_MDENSITY = 0x1E, EDA_PLINE_NDENSITY = 0x20,
  EDA_PLINE_FLAGS = 0x22,        // int16

  // vertex
  EDA_VERTEX_POS = 0x00, EDA_VERTEX_FLAGS = 0x18,
  EDA_VERTEX_STARTWIDTH = 0x1A, EDA_VERTEX_ENDWIDTH = 0x22,
  EDA_VERTEX_INDEX1 = 0x2A, EDA_VERTEX_INDEX2 = 0x2C,
  // In DXF a bulge is the tangent of a quarter of the arc's angle, for the segment from this
  // vertex to the next: 0 is straight, 1 a half circle, and a negative value turns clockwise.
  EDA_VERTEX_BULGE = 0x2E, EDA_VERTEX_TANGENT = 0x36,
  // Indices 3 and 4 come after the bulge and the tangent, 20 bytes past the first pair, so the
  // four are not one array.
  EDA_VERTEX_INDEX3 = 0x3E, EDA_VERTEX_INDEX4 = 0x40,

  // lightweight polyline; blob per vertex: x, y, [bulge], [start width, end width]
  EDA_LWPLINE_COUNT = 0x00,      // int32
  // Bits 0x10 and 0x20 decide how many numbers each vertex has in the blob: 2 with neither, 3 with
  // bulges, 4 with widths, 5 with both. With flags 0x210 and 4 vertices, a closed polyline with
  // bulges, the blob holds 12 numbers. Taking the wrong count puts every vertex after the first
  // out of step.
  EDA_LWPLINE_FLAGS = 0x04,      // uint16: 0x10 bulges, 0x20 widths, 0x80 linetype generation, 0x200 closed
  EDA_LWPLINE_ELEVATION = 0x06, EDA_LWPLINE_WIDTH = 0x0E,
  // A blob id like that of the spline. The vertices are not in the record, so a copy of the record
  // alone still refers to the same blob.
  EDA_LWPLINE_BLOB = 0x16,       // uint32

  // dimension
  EDA_DIM_BLOCK = 0x00, EDA_DIM_DEFPOINT = 0x08, EDA_DIM_TEXTPOINT = 0x20,
  // The text starts at 66, which leaves at most 958 bytes up to the end of the record.
  EDA_DIM_TYPE = 0x38, EDA_DIM_ROTATION = 0x3A, EDA_DIM_TEXT = 0x42,

  // hatch, image, OLE frame
  EDA_HATCH_SOLID = 0x00, EDA_HATCH_LOOPS = 0x02, EDA_HATCH_STYLE = 0x04,
  EDA_HATCH_PATTERNTYPE = 0x06, EDA_HATCH_ELEVATION = 0x08, EDA_HATCH_PATTERN = 0x10,
  EDA_IMAGE_POS = 0x00, EDA_IMAGE_U = 0x18, EDA_IMAGE_V = 0x30,
  EDA_IMAGE_WIDTH = 0x48, EDA_IMAGE_HEIGHT = 0x50,
  EDA_OLE_UPPERLEFT = 0x00, EDA_OLE_LOWERRIGHT = 0x18,

  // block header
  EDA_BLK_COUNT = 0x00,          // int32 entities, end record not counted
  // Only x and y are here; the z of the base point is at 0x229, behind the list id, so the three
  // cannot be copied as one point.
  EDA_BLK_BASEX = 0x04, EDA_BLK_BASEY = 0x0C,
  EDA_BLK_FLAGS = 0x14,          // byte
  EDA_BLK_NAME = 0x15,           // char[512]
  EDA_BLK_SKIP = 0x215,          // byte
  EDA_BLK_HANDLE = 0x218,        // handle8
  // A 32-bit id at an odd offset, so copy it out bytewise. It is separate from the block's 8-byte
  // handle at 0x218, which is what edaEntityList takes.
  EDA_BLK_LIST = 0x225,          // uint32
  EDA_BLK_BASEZ = 0x229,
  EDA_BLK_XREF = 0x239,          // char[256]
  // 0x339 + 257 = 1082, the last byte of the record; the odd length of this field is what fills it
  // exactly.
  EDA_BLK_DESCRIPTION = 0x339,   // char[257]

  // layer
  EDA_LAYER_FLAGS = 0x0A,        // byte
  // The sign carries the on/off state: -7 is a layer that is off and has color 7. Take the
  // absolute value for the color, and keep the sign when writing a changed color back.
  EDA_LAYER_COLOR = 0x0B,        // int16, negative when off
  EDA_LAYER_PLOT = 0x0D,         // byte
  EDA_LAYER_NAME = 0x0E,         // char[512]
  EDA_LAYER_LINEWEIGHT = 0x20E,  // int16
  EDA_LAYER_TRUECOLOR = 0x210,   // int32
  // The handle has a different offset in each kind of record (0x218 in a block header, 0x322 in a
  // text style), so there is no common way to read it.
  EDA_LAYER_HANDLE = 0x216,      // handle8
  EDA_LAYER_LINETYPE = 0x21E,    // handle8
  EDA_LAYER_LTNAME = 0x226,      // char[256]

  // text style (shape file)
  EDA_STYLE_FLAGS = 0x00,        // byte
  EDA_STYLE_NAME = 0x01,         // char[256]
  EDA_STYLE_HEIGHT = 0x101, EDA_STYLE_WIDTH = 0x109, EDA_STYLE_OBLIQUE = 0x111,
  EDA_STYLE_GENFLAGS = 0x119,    // byte
  EDA_STYLE_LASTHEIGHT = 0x11A,
  EDA_STYLE_FONT = 0x122,        // char[256]
  EDA_STYLE_BIGFONT = 0x222,     // char[256]
  // Ends at 0x32A = 810, inside the 1024 bytes a caller provides.
  EDA_STYLE_HANDLE = 0x322       // handle8
};

// With C linkage the exported name does not include the parameters. A changed signature therefore
// still links with callers built against the former one, and the mismatch shows up only at run
// time.
EDA_API int32_t edaAcceptR14BetaFiles(void);
EDA_API int32_t edaAddBlockheader(void);
EDA_API int32_t edaAddBmp(void);
EDA_API int32_t edaAddBmpFromBuffer(void);
EDA_API int32_t edaAddClass(void);
EDA_API int32_t edaAddDimstyle(void);
// Takes the same pair of buffers as edaGetEntity, 64 and 1024 bytes. The pointers are untyped, so
// the compiler does not notice when the two are swapped.
EDA_API int16_t edaAddEntityToList(uint32_t drawing, uint32_t list, void* header, void* record);
EDA_API int32_t edaAddEntityToListAfter(void);
EDA_API int32_t edaAddImageEntityToList(void);
EDA_API int16_t edaAddLayer(uint32_t drawing, void* record);
EDA_API int32_t edaAddLinetype(void);
EDA_API int32_t edaAddObject(void);
EDA_API int32_t edaAddReactorToEntity(void);
EDA_API int32_t edaAddRegapp(void);
EDA_API int32_t edaAddShapefile(void);
EDA_API int32_t edaAddUcs(void);
EDA_API int32_t edaAddView(void);
EDA_API int32_t edaAddVport(void);
EDA_API int32_t edaAdVersion(void);
EDA_API int32_t edaAllowInvalidDxfVersions(void);
EDA_API int32_t edaArcAlignedTextEnttype(void);
EDA_API int32_t edaAsciiCodePageToShort(void);
EDA_API int32_t edaAsciiHexToBinary(void);
EDA_API int32_t edaAsciiObjhandleToBinary(void);
EDA_API int32_t edaAudit(void);
EDA_API int32_t edaBinaryHexToAscii(void);
EDA_API int32_t edaBinaryObjhandleToAscii(void);
EDA_API int32_t edaBlobSeek(void);
EDA_API int32_t edaBlobSize(void);
EDA_API int32_t edaBlobSizeFromVmaddr(void);
EDA_API int32_t edaBlobTell(void);
EDA_API int32_t edaBmpSize(void);
EDA_API int32_t edaBmpSizeFromFile(void);
EDA_API void edaCalcPlineArcCenter(const double* p1, const double* p2, double angle, double* x, double* y, double* radius);
EDA_API void edaCloseAd2(void);
EDA_API int16_t edaCloseFile(uint32_t drawing);
EDA_API int32_t edaCodePageCharToUnicode(void);
EDA_API int32_t edaComputeBulge(void);
EDA_API int32_t edaComputeNewTextParms(void);
EDA_API int32_t edaConvertPlinesOnLoad(void);
EDA_API int32_t edaCreateBlob(void);
EDA_API int32_t edaCreateGroup(void);
EDA_API int32_t edaCreateXrefBlock(void);
EDA_API int32_t edaCtrlObjhandlePtr(void);
EDA_API int32_t edaDecodeAcadDate(void);
EDA_API int32_t edaDecodeAcadDateEx(void);
EDA_API int32_t edaDecodeAcadTime(void);
EDA_API int32_t edaDecodeAcadTimeEx(void);
EDA_API int32_t edaDefaultExamineFile(void);
EDA_API int32_t edaDeleteBlob(void);
EDA_API int32_t edaDeleteBlockheader(void);
EDA_API int32_t edaDeleteBmp(void);
EDA_API int32_t edaDeleteClass(void);
EDA_API int32_t edaDeleteDimstyle(void);
EDA_API int32_t edaDeleteEntity(void);
EDA_API int32_t edaDeleteLayer(void);
EDA_API int32_t edaDeleteLinetype(void);
EDA_API int32_t edaDeleteObject(void);
EDA_API int32_t edaDeleteRegapp(void);
EDA_API int32_t edaDeleteShapefile(void);
EDA_API int32_t edaDeleteUcs(void);
EDA_API int32_t edaDeleteView(void);
EDA_API int32_t edaDeleteVport(void);
EDA_API int32_t edaDeleteWmf(void);
EDA_API int32_t edaDictionaryvarObjtype(void);
EDA_API int32_t edaDictionarywdfltObjtype(void);
EDA_API int32_t edaDwgSmellsBad(void);
EDA_API int32_t edaDxfQualityFlags(void);
EDA_API int32_t edaEllipseAngleFromParameter(void);
EDA_API int32_t edaEllipseParameterFromAngle(void);
EDA_API int32_t edaEncodeAcadDate(void);
EDA_API int32_t edaEncodeAcadDateEx(void);
EDA_API int32_t edaEncodeAcadTime(void);
EDA_API int32_t edaEncodeAcadTimeEx(void);
EDA_API int32_t edaEndBlobAppend(void);
EDA_API void edaEndBlobRead(uint32_t reader);
EDA_API int32_t edaEndBlobWrite(void);
EDA_API int32_t edaEndProxyDataRead(void);
EDA_API int32_t edaEndProxyDataWrite(void);
// Turns a block's 8-byte handle into the 32-bit list id that edaStartEntityGet, edaGetEntity and
// edaAddEntityToList work on.
EDA_API uint32_t edaEntityList(uint32_t drawing, const uint8_t* block8);
EDA_API int32_t edaError(void);
EDA_API int32_t edaErrorClear(void);
EDA_API int32_t edaErrorObjhandle(void);
EDA_API const char* edaErrorStr(int32_t code);
EDA_API int32_t edaExtractBmpFromFileToBuffer(void);
EDA_API int32_t edaExtractBmpFromFileToFile(void);
EDA_API int32_t edaExtractBmpToBuffer(void);
EDA_API int32_t edaExtractBmpToFile(void);
EDA_API int32_t edaFileDisplayableInPaperspace(void);
EDA_API int32_t edaFileHasBmp(void);
EDA_API int32_t edaFileHasWmf(void);
EDA_API int32_t edaFileSavedInModelSpace(void);
EDA_API int32_t edaFileTypeLoaded(void);
EDA_API int32_t edaFileVersionLoaded(void);
// Finds by name and gives out a handle, for which the caller provides 8 bytes. edaSeekBlockheader
// then takes the handle to the record; layers have the same pair of calls.
EDA_API int16_t edaFindBlockheaderByName(uint32_t drawing, const char* name, uint8_t* handle8);
EDA_API int32_t edaFindDimstyleByName(void);
EDA_API int16_t edaFindLayerByName(uint32_t drawing, const char* name, uint8_t* handle8);
EDA_API int32_t edaFindLinetypeByName(void);
EDA_API int32_t edaFindRegappByName(void);
EDA_API int32_t edaFindShapefileByName(void);
EDA_API int32_t edaFindUcsByName(void);
EDA_API int32_t edaFindViewByName(void);
EDA_API int16_t edaGenerateObjhandle(uint32_t drawing, uint8_t* handle8);
// The buffer must hold 1082 bytes. No cursor is passed here or to edaStartBlockheaderGet, only the
// drawing, so two walks over the block headers of one drawing should not be interleaved.
EDA_API int16_t edaGetBlockheader(uint32_t drawing, void* record);
EDA_API int32_t edaGetBlockHandle(void);
EDA_API int32_t edaGetClass(void);
EDA_API int32_t edaGetDimstyle(void);
EDA_API int16_t edaGetEntity(uint32_t list, void* header, void* record);
EDA_API int32_t edaGetLayer(void);
EDA_API int32_t edaGetLayerState(void);
EDA_API int32_t edaGetLinetype(void);
EDA_API int32_t edaGetObject(void);
EDA_API int32_t edaGetRegapp(void);
EDA_API int16_t edaGetShapefile(uint32_t drawing, void* record);
EDA_API int32_t edaGetUcs(void);
EDA_API int32_t edaGetView(void);
EDA_API int32_t edaGetVport(void);
EDA_API int16_t edaHatchEnttype(uint32_t drawing);
// Gives out a pointer where the record calls fill a buffer of the caller. The EDA_HDR_ offsets
// count from this address in bytes, so convert it to a byte pointer before adding one.
EDA_API void* edaHeaderPointer(uint32_t drawing);
EDA_API int32_t edaIdbufferObjtype(void);
EDA_API int16_t edaImageEnttype(uint32_t drawing);
EDA_API int32_t edaImagedefObjtype(void);
EDA_API int32_t edaImagedefreactorObjtype(void);
EDA_API int32_t edaIncrementObjhandle(void);
EDA_API int16_t edaInitAd2(const char* dat, int32_t zero, int16_t* out);
EDA_API int32_t edaLayerindexObjtype(void);
EDA_API int32_t edaLayoutObjtype(void);
// The result is a drawing id, so 0 means that there is none; it is not an error code and EDA_OK
// must not be compared with it.
EDA_API uint32_t edaLoadFile(const char* path, int16_t mode, int32_t zero);
EDA_API int32_t edaLoadedR14Beta(void);
EDA_API int16_t edaLwplineEnttype(uint32_t drawing);
EDA_API uint32_t edaNewFile(int32_t a, int32_t b, int32_t c, int16_t release);
EDA_API int32_t edaNextClassnum(void);
EDA_API int32_t edaNumBlockheaders(uint32_t drawing);
EDA_API int32_t edaNumClasses(void);
EDA_API int32_t edaNumDimstyles(void);
EDA_API int32_t edaNumEntities(uint32_t drawing, const uint8_t* block8);
EDA_API int32_t edaNumLayers(void);
EDA_API int32_t edaNumLinetypes(void);
EDA_API int32_t edaNumObjects(void);
EDA_API int32_t edaNumRegapps(void);
EDA_API int32_t edaNumsFromFaceEntryList(void);
EDA_API int32_t edaNumShapefiles(uint32_t drawing);
EDA_API int32_t edaNumUcs(void);
EDA_API int32_t edaNumValidCodePages(void);
EDA_API int32_t edaNumViews(void);
EDA_API int32_t edaNumVports(void);
EDA_API int32_t edaObjhandleValidChars(void);
EDA_API int32_t edaObjectptrObjtype(void);
EDA_API int16_t edaOle2frameEnttype(uint32_t drawing);
EDA_API int32_t edaPlaceholderObjtype(void);
EDA_API int32_t edaRastervariablesObjtype(void);
EDA_API int32_t edaReadAcisString(void);
// The readers take the id from edaStartBlobRead, not the blob id in the record. This one needs
// room for two doubles, the next for three, so a vertex's x and y or a spline point fits one call.
EDA_API int16_t edaReadBlob2Double(uint32_t reader, double* out);
EDA_API int16_t edaReadBlob3Double(uint32_t reader, double* out);
EDA_API int32_t edaReadBlobByte(void);
EDA_API int32_t edaReadBlobBytes(void);
EDA_API int16_t edaReadBlobDouble(uint32_t reader, double* out);
EDA_API int32_t edaReadBlobLong(void);
EDA_API int32_t edaReadBlobObjhandle(void);
EDA_API int16_t edaReadBlobShort(uint32_t reader, int16_t* out);
EDA_API int32_t edaReadBlobString(void);
EDA_API int32_t edaReadDicItem(void);
EDA_API int32_t edaReadExtendeddata(void);
EDA_API int32_t edaReadGrblobData(void);
EDA_API int32_t edaReadGrblobVertexPt(void);
EDA_API int32_t edaReadGrshellFaceEntries(void);
EDA_API int32_t edaReadHeaderBlock(void);
EDA_API int32_t edaReadMlstyleSeginfo(void);
EDA_API int32_t edaReadMtextBlock(void);
EDA_API int32_t edaReadPrimColors(void);
EDA_API int32_t edaReadPrimFlags(void);
EDA_API int32_t edaReadPrimLayerids(void);
EDA_API int32_t edaReadPrimLinetypeids(void);
EDA_API int32_t edaReadPrimMarkers(void);
EDA_API int32_t edaReadPrimNormals(void);
EDA_API int32_t edaReadPrimOrientation(void);
EDA_API int32_t edaReadPrimVisibilities(void);
EDA_API int32_t edaReadXrecordItem(void);
EDA_API int32_t edaReadProxyDataBinary(void);
EDA_API int32_t edaReadProxyDataBool(void);
EDA_API int32_t edaReadProxyDataChar(void);
EDA_API int32_t edaReadProxyDataDouble(void);
EDA_API int32_t edaReadProxyDataInt16(void);
EDA_API int32_t edaReadProxyDataInt32(void);
EDA_API int32_t edaReadProxyDataObjhandle(void);
EDA_API int32_t edaReadProxyDataPoint2d(void);
EDA_API int32_t edaReadProxyDataPoint3d(void);
EDA_API int32_t edaReadProxyDataScale3d(void);
EDA_API int32_t edaReadProxyDataString(void);
EDA_API int32_t edaReadProxyDataTypedObjhandle(void);
EDA_API int32_t edaReadProxyDataUInt16(void);
EDA_API int32_t edaReadProxyDataUInt32(void);
EDA_API int32_t edaReadProxyDataUInt8(void);
EDA_API int32_t edaReadProxyDataVector2d(void);
EDA_API int32_t edaReadProxyDataVector3d(void);
EDA_API int32_t edaReadProxyDataVoidstardata(void);
EDA_API int32_t edaReadProxyEntityObjid(void);
EDA_API int32_t edaReadProxyObjectObjid(void);
EDA_API int32_t edaReplaceBlockheader(void);
EDA_API int32_t edaReplaceDimstyle(void);
EDA_API int32_t edaReplaceEntity(void);
EDA_API int32_t edaReplaceLayer(void);
EDA_API int32_t edaReplaceLinetype(void);
EDA_API int32_t edaReplaceObject(void);
EDA_API int32_t edaReplaceRegapp(void);
EDA_API int32_t edaReplaceShapefile(void);
EDA_API int32_t edaReplaceUcs(void);
EDA_API int32_t edaReplaceView(void);
EDA_API int32_t edaReplaceVport(void);
EDA_API void edaRewindBlob(uint32_t reader);
EDA_API int32_t edaRtextEnttype(void);
// Kind and release are neighbors of the same type, so a swap compiles silently. The release is an
// index from 0 to 7, not a year or version number.
EDA_API int16_t edaSaveFile(uint32_t drawing, const char* path, int16_t kind, int16_t release, int16_t a, int16_t b, int16_t c, int16_t d);
EDA_API int16_t edaSeekBlockheader(uint32_t drawing, const uint8_t* handle8, void* record);
EDA_API int32_t edaSeekDimstyle(void);
EDA_API int32_t edaSeekEntity(void);
EDA_API int16_t edaSeekLayer(uint32_t drawing, const uint8_t* handle8, void* record);
EDA_API int32_t edaSeekLinetype(void);
EDA_API int32_t edaSeekObject(void);
EDA_API int32_t edaSeekRegapp(void);
EDA_API int16_t edaSeekShapefile(uint32_t drawing, const uint8_t* handle8, void* record);
EDA_API int32_t edaSeekUcs(void);
EDA_API int32_t edaSeekView(void);
EDA_API int32_t edaSeekVport(void);
EDA_API int32_t edaSetAd2BadshapefileFn(void);
EDA_API int32_t edaSetAd2CloseInitFileFn(void);
EDA_API int32_t edaSetAd2CriticalErrorFn(void);
EDA_API int32_t edaSetAd2DxfscanometerFn(void);
EDA_API int32_t edaSetAd2ExamineEntityLoadFn(void);
EDA_API int32_t edaSetAd2ExamineshapefileFn(void);
EDA_API int32_t edaSetAd2LoadometerFn(void);
EDA_API int32_t edaSetAd2OpenInitFileFn(void);
EDA_API int32_t edaSetAd2ReadInitFileCharFn(void);
EDA_API int32_t edaSetAd2ReadInitFileCharsFn(void);
EDA_API int32_t edaSetAd2SaveometerFn(void);
EDA_API int32_t edaSetAd2VmmallocFns(void);
// The function the engine tells what a load kept in a changed form (a text cut to what a record holds,
// a value brought into its field's range, an entity left out), one line of text each, before edaLoadFile
// returns; null for none. Answers 1.
typedef void (*EdaWarningFn)(const char* text);
// Set it before edaLoadFile, since the lines arrive while that call is running. Neither the
// drawing nor any user data is passed, so the callback has to reach its own state by other means.
EDA_API int16_t edaSetAd2WarningFn(EdaWarningFn fn);
EDA_API int32_t edaSetCallbackUserdata(void);
EDA_API int32_t edaSetDefaultBlockheader(void);
EDA_API int32_t edaSetDefaultDimstyle(void);
EDA_API int32_t edaSetDefaultDimstyleFromHeader(void);
// Fills a layer record of 1024 bytes that edaAddLayer accepts, so a caller can change a few fields
// and need not set the rest.
EDA_API int16_t edaSetDefaultLayer(uint32_t drawing, void* record);
EDA_API int32_t edaSetDefaultLinetype(void);
EDA_API int32_t edaSetDefaultMlstyle(void);
EDA_API int32_t edaSetDefaultRegapp(void);
EDA_API int32_t edaSetDefaultShapefile(void);
EDA_API int32_t edaSetDefaultUcs(void);
EDA_API int32_t edaSetDefaultView(void);
EDA_API int32_t edaSetDefaultVport(void);
EDA_API int32_t edaSetDxfWriteCompleteness(void);
EDA_API int16_t edaSetEntityDefaults(uint32_t drawing, void* header, void* record);
EDA_API int32_t edaSetHandovermode(void);
EDA_API int32_t edaSetHandseed(void);
EDA_API int32_t edaSetHeaderDefaults(void);
EDA_API int32_t edaSetInternalHandseed(void);
EDA_API int32_t edaSetLayerState(void);
EDA_API int32_t edaSetMacCreatorAndFiletype(void);
EDA_API int32_t edaSetNewFileStartHandle(void);
EDA_API int32_t edaSetObjectDefaults(void);
EDA_API void edaSetupDwgRead(void);
EDA_API void edaSetupDxfRead(void);
EDA_API int32_t edaSetViewportEntityDefaults(void);
EDA_API int32_t edaShadowObjhandlePtr(void);
EDA_API int32_t edaShortCodePageToAscii(void);
EDA_API int32_t edaSortentstableObjtype(void);
EDA_API int32_t edaSpatialfilterObjtype(void);
EDA_API int32_t edaSpatialindexObjtype(void);
EDA_API int32_t edaStartBlobAppend(void);
// Blob and reader are both plain 32-bit numbers, and the compiler cannot tell them apart. Pair
// each reader with edaEndBlobRead, also when a read in between fails.
EDA_API uint32_t edaStartBlobRead(uint32_t blob);
EDA_API int32_t edaStartBlobWrite(void);
EDA_API int16_t edaStartBlockheaderGet(uint32_t drawing);
EDA_API int32_t edaStartClassGet(void);
EDA_API int32_t edaStartDimstyleGet(void);
// Takes the list id and not the drawing, unlike the starts for block headers and shape files;
// edaGetEntity then goes on with the same id.
EDA_API int16_t edaStartEntityGet(uint32_t list);
EDA_API int32_t edaStartGrblobDataRead(void);
EDA_API int32_t edaStartGrblobDataWrite(void);
EDA_API int32_t edaStartLayerGet(void);
EDA_API int32_t edaStartLinetypeGet(void);
EDA_API int32_t edaStartObjectGet(void);
EDA_API int32_t edaStartRegappGet(void);
EDA_API int16_t edaStartShapefileGet(uint32_t drawing);
EDA_API int32_t edaStartUcsGet(void);
EDA_API int32_t edaStartViewGet(void);
EDA_API int32_t edaStartVportGet(void);
EDA_API int32_t edaStartProxyDataRead(void);
EDA_API int32_t edaStartProxyDataWrite(void);
EDA_API int32_t edaStopLoading(void);
EDA_API int32_t edaTextBoundingBox(void);
EDA_API int32_t edaUnicodeToCodePageChar(void);
EDA_API int32_t edaValHdrStr(void);
EDA_API int32_t edaVbaProjectObjtype(void);
EDA_API int32_t edaWipeoutEnttype(void);
EDA_API int32_t edaWipeoutVariablesObjtype(void);
EDA_API int32_t edaWriteAcisString(void);
EDA_API int32_t edaWriteBlob2Double(void);
EDA_API int32_t edaWriteBlob3Double(void);
EDA_API int32_t edaWriteBlobByte(void);
EDA_API int32_t edaWriteBlobBytes(void);
EDA_API int32_t edaWriteBlobDouble(void);
EDA_API int32_t edaWriteBlobLong(void);
EDA_API int32_t edaWriteBlobObjhandle(void);
EDA_API int32_t edaWriteBlobShort(void);
EDA_API int32_t edaWriteBlobString(void);
EDA_API int32_t edaWriteDicItem(void);
EDA_API int32_t edaWriteExtendeddata(void);
EDA_API int32_t edaWriteGrblobData(void);
EDA_API int32_t edaWriteGrblobVertexPt(void);
EDA_API int32_t edaWriteHeaderBlock(void);
EDA_API int32_t edaWriteMlstyleSeginfo(void);
EDA_API int32_t edaWriteMtextBlock(void);
EDA_API int32_t edaWriteXrecordItem(void);
EDA_API int32_t edaWriteProxyDataBinary(void);
EDA_API int32_t edaWriteProxyDataBool(void);
EDA_API int32_t edaWriteProxyDataChar(void);
EDA_API int32_t edaWriteProxyDataDouble(void);
EDA_API int32_t edaWriteProxyDataInt16(void);
EDA_API int32_t edaWriteProxyDataInt32(void);
EDA_API int32_t edaWriteProxyDataObjhandle(void);
EDA_API int32_t edaWriteProxyDataPoint2d(void);
EDA_API int32_t edaWriteProxyDataPoint3d(void);
EDA_API int32_t edaWriteProxyDataScale3d(void);
EDA_API int32_t edaWriteProxyDataString(void);
EDA_API int32_t edaWriteProxyDataTypedObjhandle(void);
EDA_API int32_t edaWriteProxyDataUInt16(void);
EDA_API int32_t edaWriteProxyDataUInt32(void);
EDA_API int32_t edaWriteProxyDataUInt8(void);
EDA_API int32_t edaWriteProxyDataVector2d(void);
EDA_API int32_t edaWriteProxyDataVector3d(void);
EDA_API int32_t edaWriteProxyDataVoidstardata(void);
EDA_API int32_t edaWriteProxyObjectObjid(void);
EDA_API int32_t edaXrecordObjtype(void);

#ifdef __cplusplus
}
#endif
