// Enhanced metafiles: the published EMF record layout, a recording DC (CreateEnhMetaFileW) and the
// calls that read metafiles back (EnumEnhMetaFile, GetEnhMetaFileHeader, GetEnhMetaFileBits,
// SetEnhMetaFileBits, PlayEnhMetaFile).
#pragma once
#include <cstddef>
#include <string>

#include "win/gdi.h"
#include "win/types.h"

namespace win {

// ---- record types -----------------------------------------------------------------------------
constexpr DWORD EMR_HEADER = 1;
constexpr DWORD EMR_POLYBEZIER = 2;
constexpr DWORD EMR_POLYGON = 3;
constexpr DWORD EMR_POLYLINE = 4;
constexpr DWORD EMR_POLYBEZIERTO = 5;
constexpr DWORD EMR_POLYLINETO = 6;
constexpr DWORD EMR_POLYPOLYLINE = 7;
constexpr DWORD EMR_POLYPOLYGON = 8;
constexpr DWORD EMR_SETWINDOWEXTEX = 9;
constexpr DWORD EMR_SETWINDOWORGEX = 10;
constexpr DWORD EMR_SETVIEWPORTEXTEX = 11;
constexpr DWORD EMR_SETVIEWPORTORGEX = 12;
constexpr DWORD EMR_SETBRUSHORGEX = 13;
constexpr DWORD EMR_EOF = 14;
constexpr DWORD EMR_SETPIXELV = 15;
constexpr DWORD EMR_SETMAPPERFLAGS = 16;
constexpr DWORD EMR_SETMAPMODE = 17;
constexpr DWORD EMR_SETBKMODE = 18;
constexpr DWORD EMR_SETPOLYFILLMODE = 19;
constexpr DWORD EMR_SETROP2 = 20;
constexpr DWORD EMR_SETSTRETCHBLTMODE = 21;
constexpr DWORD EMR_SETTEXTALIGN = 22;
constexpr DWORD EMR_SETCOLORADJUSTMENT = 23;
constexpr DWORD EMR_SETTEXTCOLOR = 24;
constexpr DWORD EMR_SETBKCOLOR = 25;
constexpr DWORD EMR_OFFSETCLIPRGN = 26;
constexpr DWORD EMR_MOVETOEX = 27;
constexpr DWORD EMR_SETMETARGN = 28;
constexpr DWORD EMR_EXCLUDECLIPRECT = 29;
constexpr DWORD EMR_INTERSECTCLIPRECT = 30;
constexpr DWORD EMR_SCALEVIEWPORTEXTEX = 31;
constexpr DWORD EMR_SCALEWINDOWEXTEX = 32;
constexpr DWORD EMR_SAVEDC = 33;
constexpr DWORD EMR_RESTOREDC = 34;
constexpr DWORD EMR_SETWORLDTRANSFORM = 35;
constexpr DWORD EMR_MODIFYWORLDTRANSFORM = 36;
constexpr DWORD EMR_SELECTOBJECT = 37;
constexpr DWORD EMR_CREATEPEN = 38;
constexpr DWORD EMR_CREATEBRUSHINDIRECT = 39;
constexpr DWORD EMR_DELETEOBJECT = 40;
constexpr DWORD EMR_ANGLEARC = 41;
constexpr DWORD EMR_ELLIPSE = 42;
constexpr DWORD EMR_RECTANGLE = 43;
constexpr DWORD EMR_ROUNDRECT = 44;
constexpr DWORD EMR_ARC = 45;
constexpr DWORD EMR_CHORD = 46;
constexpr DWORD EMR_PIE = 47;
constexpr DWORD EMR_SELECTPALETTE = 48;
constexpr DWORD EMR_CREATEPALETTE = 49;
constexpr DWORD EMR_SETPALETTEENTRIES = 50;
constexpr DWORD EMR_RESIZEPALETTE = 51;
constexpr DWORD EMR_REALIZEPALETTE = 52;
constexpr DWORD EMR_EXTFLOODFILL = 53;
constexpr DWORD EMR_LINETO = 54;
constexpr DWORD EMR_ARCTO = 55;
constexpr DWORD EMR_POLYDRAW = 56;
constexpr DWORD EMR_SETARCDIRECTION = 57;
constexpr DWORD EMR_SETMITERLIMIT = 58;
constexpr DWORD EMR_BEGINPATH = 59;
constexpr DWORD EMR_ENDPATH = 60;
constexpr DWORD EMR_CLOSEFIGURE = 61;
constexpr DWORD EMR_FILLPATH = 62;
constexpr DWORD EMR_STROKEANDFILLPATH = 63;
constexpr DWORD EMR_STROKEPATH = 64;
constexpr DWORD EMR_FLATTENPATH = 65;
constexpr DWORD EMR_WIDENPATH = 66;
constexpr DWORD EMR_SELECTCLIPPATH = 67;
constexpr DWORD EMR_ABORTPATH = 68;
constexpr DWORD EMR_GDICOMMENT = 70;
constexpr DWORD EMR_FILLRGN = 71;
constexpr DWORD EMR_FRAMERGN = 72;
constexpr DWORD EMR_INVERTRGN = 73;
constexpr DWORD EMR_PAINTRGN = 74;
constexpr DWORD EMR_EXTSELECTCLIPRGN = 75;
constexpr DWORD EMR_BITBLT = 76;
constexpr DWORD EMR_STRETCHBLT = 77;
constexpr DWORD EMR_MASKBLT = 78;
constexpr DWORD EMR_PLGBLT = 79;
constexpr DWORD EMR_SETDIBITSTODEVICE = 80;
constexpr DWORD EMR_STRETCHDIBITS = 81;
constexpr DWORD EMR_EXTCREATEFONTINDIRECTW = 82;
constexpr DWORD EMR_EXTTEXTOUTA = 83;
constexpr DWORD EMR_EXTTEXTOUTW = 84;
constexpr DWORD EMR_POLYBEZIER16 = 85;
constexpr DWORD EMR_POLYGON16 = 86;
constexpr DWORD EMR_POLYLINE16 = 87;
constexpr DWORD EMR_POLYBEZIERTO16 = 88;
constexpr DWORD EMR_POLYLINETO16 = 89;
constexpr DWORD EMR_POLYPOLYLINE16 = 90;
constexpr DWORD EMR_POLYPOLYGON16 = 91;
constexpr DWORD EMR_POLYDRAW16 = 92;
constexpr DWORD EMR_CREATEMONOBRUSH = 93;
constexpr DWORD EMR_CREATEDIBPATTERNBRUSHPT = 94;
constexpr DWORD EMR_EXTCREATEPEN = 95;
constexpr DWORD EMR_POLYTEXTOUTA = 96;
constexpr DWORD EMR_POLYTEXTOUTW = 97;
constexpr DWORD EMR_SETICMMODE = 98;
constexpr DWORD EMR_ALPHABLEND = 114;
constexpr DWORD EMR_SETLAYOUT = 115;
constexpr DWORD EMR_TRANSPARENTBLT = 116;
constexpr DWORD EMR_GRADIENTFILL = 118;

constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;  // " EMF"
constexpr DWORD ENHMETA_STOCK_OBJECT = 0x80000000;

// ---- records ----------------------------------------------------------------------------------
struct EMR {
  DWORD iType = 0;
  DWORD nSize = 0;
};

struct ENHMETARECORD {
  DWORD iType;
  DWORD nSize;
  DWORD dParm[1];
};

// 88 bytes up to szlMillimeters (every metafile has them); 100 with the pixel format; 108 with
// szlMicrometers.
struct ENHMETAHEADER {
  DWORD iType = EMR_HEADER;
  DWORD nSize = 108;
  RECTL rclBounds;  // device units, inclusive
  RECTL rclFrame;   // .01 millimetres, inclusive
  DWORD dSignature = ENHMETA_SIGNATURE;
  DWORD nVersion = 0x10000;
  DWORD nBytes = 0;
  DWORD nRecords = 0;
  WORD nHandles = 1;
  WORD sReserved = 0;
  DWORD nDescription = 0;
  DWORD offDescription = 0;
  DWORD nPalEntries = 0;
  SIZEL szlDevice;
  SIZEL szlMillimeters;
  DWORD cbPixelFormat = 0;
  DWORD offPixelFormat = 0;
  DWORD bOpenGL = 0;
  SIZEL szlMicrometers;
};
constexpr UINT kEnhMetaHeaderMinSize = 88;

struct LOGBRUSH32 {
  UINT lbStyle = 0;
  COLORREF lbColor = 0;
  ULONG lbHatch = 0;
};

struct EMRPOLYLINE {  // EMR_POLYLINE, EMR_POLYGON, EMR_POLYBEZIER, ...TO
  EMR emr;
  RECTL rclBounds;
  DWORD cptl;
  POINTL aptl[1];
};
struct EMRPOLYLINE16 {  // the 16-bit forms
  EMR emr;
  RECTL rclBounds;
  DWORD cpts;
  POINTS apts[1];
};
struct EMRPOLYPOLYLINE {  // EMR_POLYPOLYLINE, EMR_POLYPOLYGON (and the 16-bit forms with POINTS)
  EMR emr;
  RECTL rclBounds;
  DWORD nPolys;
  DWORD cptl;
  DWORD aPolyCounts[1];
};
struct EMRSETWINDOWEXTEX {  // also the viewport extent
  EMR emr;
  SIZEL szlExtent;
};
struct EMRSETWINDOWORGEX {  // also the viewport and brush origins
  EMR emr;
  POINTL ptlOrigin;
};
struct EMRLINETO {  // also EMR_MOVETOEX
  EMR emr;
  POINTL ptl;
};
struct EMRSETMAPMODE {  // every record of one mode or value: EMR_SETBKMODE, EMR_SETTEXTALIGN, ...
  EMR emr;
  DWORD iMode;
};
struct EMRSETTEXTCOLOR {  // also EMR_SETBKCOLOR
  EMR emr;
  COLORREF crColor;
};
struct EMRINTERSECTCLIPRECT {  // also EMR_EXCLUDECLIPRECT
  EMR emr;
  RECTL rclClip;
};
struct EMROFFSETCLIPRGN {
  EMR emr;
  POINTL ptlOffset;
};
struct EMRRESTOREDC {
  EMR emr;
  LONG iRelative;
};
struct EMRSETWORLDTRANSFORM {
  EMR emr;
  XFORM xform;
};
struct EMRMODIFYWORLDTRANSFORM {
  EMR emr;
  XFORM xform;
  DWORD iMode;
};
struct EMRSELECTOBJECT {  // also EMR_DELETEOBJECT
  EMR emr;
  DWORD ihObject;
};
struct EMRCREATEPEN {
  EMR emr;
  DWORD ihPen;
  LOGPEN lopn;
};
struct EMRCREATEBRUSHINDIRECT {
  EMR emr;
  DWORD ihBrush;
  LOGBRUSH32 lb;
};
struct PANOSE {
  BYTE bytes[10] = {};
};
struct EXTLOGFONTW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE] = {};
  WCHAR elfStyle[LF_FACESIZE] = {};
  DWORD elfVersion = 0;
  DWORD elfStyleSize = 0;
  DWORD elfMatch = 0;
  DWORD elfReserved = 0;
  BYTE elfVendorId[4] = {};
  DWORD elfCulture = 0;
  PANOSE elfPanose;
};
// Writers put at least a LOGFONTW behind the index (104 bytes in all); this layout has the full
// EXTLOGFONTW.
struct EMREXTCREATEFONTINDIRECTW {
  EMR emr;
  DWORD ihFont;
  EXTLOGFONTW elfw;
};
constexpr UINT kExtCreateFontMinSize = 8 + 4 + sizeof(LOGFONTW);

struct EMRTEXT {
  POINTL ptlReference;
  DWORD nChars;
  DWORD offString;  // from the start of the record
  DWORD fOptions;
  RECTL rcl;
  DWORD offDx;      // from the start of the record
};
struct EMREXTTEXTOUTW {  // also EMR_EXTTEXTOUTA
  EMR emr;
  RECTL rclBounds;
  DWORD iGraphicsMode;
  float exScale;
  float eyScale;
  EMRTEXT emrtext;
};
struct EMRELLIPSE {  // also EMR_RECTANGLE
  EMR emr;
  RECTL rclBox;
};
struct EMRROUNDRECT {
  EMR emr;
  RECTL rclBox;
  SIZEL szlCorner;
};
struct EMRARC {  // also EMR_PIE, EMR_CHORD, EMR_ARCTO
  EMR emr;
  RECTL rclBox;
  POINTL ptlStart;
  POINTL ptlEnd;
};
struct EMRANGLEARC {
  EMR emr;
  POINTL ptlCenter;
  DWORD nRadius;
  float eStartAngle;
  float eSweepAngle;
};
struct EMRSETPIXELV {
  EMR emr;
  POINTL ptlPixel;
  COLORREF crColor;
};
struct EMREOF {
  EMR emr;
  DWORD nPalEntries = 0;
  DWORD offPalEntries = 16;
  DWORD nSizeLast = 20;
};
// EMR_BITBLT; without a source (cbBmiSrc 0) it is a pattern fill with the selected brush.
struct EMRBITBLT {
  EMR emr;
  RECTL rclBounds;
  LONG xDest, yDest, cxDest, cyDest;
  DWORD dwRop;
  LONG xSrc, ySrc;
  XFORM xformSrc;
  COLORREF crBkColorSrc;
  DWORD iUsageSrc;
  DWORD offBmiSrc, cbBmiSrc, offBitsSrc, cbBitsSrc;
};
struct EMRFILLPATH {  // also EMR_STROKEPATH, EMR_STROKEANDFILLPATH
  EMR emr;
  RECTL rclBounds;
};

static_assert(sizeof(ENHMETAHEADER) == 108);
static_assert(sizeof(EMREXTCREATEFONTINDIRECTW) == 332);
static_assert(sizeof(EMREXTTEXTOUTW) == 76);
static_assert(sizeof(EMRCREATEPEN) == 28);
static_assert(sizeof(EMRBITBLT) == 100);

// True when a record of nSize bytes holds `bytes` bytes from its start.
inline bool EmfRecordHolds(const ENHMETARECORD* r, size_t bytes) { return r && bytes <= r->nSize; }

struct HANDLETABLE {
  HGDIOBJ objectHandle[1];
};
using ENHMFENUMPROC = int (*)(HDC hdc, HANDLETABLE* lpht, const ENHMETARECORD* lpmr, int nHandles, LPARAM data);

// A DC whose calls are written as records. hdcRef gives the reference device (null: the screen);
// lprc is the picture frame in .01 mm (null: the bounds of what is drawn); lpFilename, when
// given, gets the file at CloseEnhMetaFile.
HDC CreateEnhMetaFileW(HDC hdcRef, LPCWSTR lpFilename, const RECT* lprc, LPCWSTR lpDescription);
HDC CreateEnhMetaFileA(HDC hdcRef, LPCSTR lpFilename, const RECT* lprc, LPCSTR lpDescription);
// Ends the recording, frees the DC and hands out the metafile; null for a DC that is not one.
HENHMETAFILE CloseEnhMetaFile(HDC hdc);
BOOL DeleteEnhMetaFile(HENHMETAFILE hmf);
// A copy in memory (lpFileName null) or in a file.
HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE hEnh, LPCSTR lpFileName);
HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE hEnh, LPCWSTR lpFileName);
// Reads a metafile file; null (ERROR_INVALID_DATA) when it is not one or is damaged.
HENHMETAFILE GetEnhMetaFileA(LPCSTR lpName);
HENHMETAFILE GetEnhMetaFileW(LPCWSTR lpName);
// The metafile's bytes: the size needed when lpData is null, else the bytes copied (0 when
// nSize is too small).
UINT GetEnhMetaFileBits(HENHMETAFILE hEMF, UINT nSize, BYTE* lpData);
// A metafile from bytes. The header and every record are checked against the data: a header that
// is not one, a record size that is not a multiple of 4 or smaller than 8, or a record past the end
// of the data gives null (ERROR_INVALID_DATA).
HENHMETAFILE SetEnhMetaFileBits(UINT nSize, const BYTE* pb);
// The header (at most nSize bytes of it); its size when lpEnhMetaHeader is null.
UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, ENHMETAHEADER* lpEnhMetaHeader);
UINT GetEnhMetaFileDescriptionW(HENHMETAFILE hemf, UINT cchBuffer, LPWSTR lpDescription);
// Calls proc for each record, header and end record included, until it answers 0. hdc may be null.
BOOL EnumEnhMetaFile(HDC hdc, HENHMETAFILE hmf, ENHMFENUMPROC proc, LPVOID param, const RECT* lpRect);
// Draws the metafile into the DC with its frame (or, without one, its bounds) mapped onto the
// rectangle; the DC's state is as before afterwards.
BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect);

}  // namespace win
