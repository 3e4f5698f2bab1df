// Graphics device interface of the Windows API stand-in: GDI objects, device contexts over DIBs,
// coordinates, regions and clipping, lines and shapes, blits, DIBs and text.
//
// Pixels of 32-bit bitmaps: drawing writes alpha 0xFF; SRCCOPY copies the source's alpha, AlphaBlend
// blends it and GradientFill writes the vertices' alpha. Window surfaces stay opaque.
#pragma once
#include <string>

#include "win/types.h"

namespace win {

// ---- object types and stock objects ------------------------------------------------------------
constexpr DWORD OBJ_PEN = 1;
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_METADC = 4;
constexpr DWORD OBJ_PAL = 5;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_REGION = 8;
constexpr DWORD OBJ_METAFILE = 9;
constexpr DWORD OBJ_MEMDC = 10;
constexpr DWORD OBJ_EXTPEN = 11;
constexpr DWORD OBJ_ENHMETADC = 12;
constexpr DWORD OBJ_ENHMETAFILE = 13;
constexpr DWORD OBJ_COLORSPACE = 14;

// Brushes, pens, fonts and the palette share one run of numbers because GetStockObject takes a
// single index for them; a new entry must not reuse a value of another kind.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;
constexpr int DC_BRUSH = 18;
constexpr int DC_PEN = 19;

// The all-ones handle is distinct from null, so a test for null alone misses it. It is an inline
// const because reinterpret_cast is not allowed in a constexpr initialiser.
inline HGDIOBJ const HGDI_ERROR = reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(-1));
constexpr int GDI_ERROR = -1;
// A plain colour uses the low 24 bits (0x00BBGGRR), so a set top byte cannot be mistaken for one.
// CLR_INVALID and CLR_NONE have the same value, and only the context tells them apart.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// ---- pens ----------------------------------------------------------------------------------------
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
constexpr int PS_USERSTYLE = 7;
constexpr int PS_ALTERNATE = 8;
// An extended pen style packs four fields into one word, each read through its own mask.
// PS_GEOMETRIC | PS_JOIN_MITER | PS_ENDCAP_FLAT | PS_DASH is 0x12201: type 0x10000, join 0x2000,
// cap 0x200, style 1.
constexpr int PS_STYLE_MASK = 0x0000000F;
// Round caps, round joins, cosmetic type and solid style are zero, so they cannot be found with a
// bit test. Apply the field's mask and compare the result.
constexpr int PS_ENDCAP_ROUND = 0x00000000;
constexpr int PS_ENDCAP_SQUARE = 0x00000100;
constexpr int PS_ENDCAP_FLAT = 0x00000200;
constexpr int PS_ENDCAP_MASK = 0x00000F00;
constexpr int PS_JOIN_ROUND = 0x00000000;
constexpr int PS_JOIN_BEVEL = 0x00001000;
constexpr int PS_JOIN_MITER = 0x00002000;
constexpr int PS_JOIN_MASK = 0x0000F000;
constexpr int PS_COSMETIC = 0x00000000;
constexpr int PS_GEOMETRIC = 0x00010000;
constexpr int PS_TYPE_MASK = 0x000F0000;

struct LOGPEN {
  UINT lopnStyle = 0;
  // A POINT by layout, but GDI takes the pen width from x and ignores y.
  POINT lopnWidth;
  COLORREF lopnColor = 0;
};

struct LOGBRUSH {
  UINT lbStyle = 0;
  COLORREF lbColor = 0;
  // Pointer-sized because, depending on lbStyle, it carries a hatch index, a bitmap handle or a
  // pointer. Its size therefore changes with the build, which is why metafile records use
  // LOGBRUSH32 with a fixed 32-bit field instead.
  ULONG_PTR lbHatch = 0;
};

struct EXTLOGPEN {
  DWORD elpPenStyle = 0;
  DWORD elpWidth = 0;
  UINT elpBrushStyle = 0;
  COLORREF elpColor = 0;
  ULONG_PTR elpHatch = 0;
  DWORD elpNumEntries = 0;
  // First element of a variable-length tail with elpNumEntries dash and gap lengths; a pen with
  // more than one needs a buffer larger than sizeof(EXTLOGPEN).
  DWORD elpStyleEntry[1] = {0};
};

// ---- brushes -------------------------------------------------------------------------------------
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
constexpr UINT BS_INDEXED = 4;
constexpr UINT BS_DIBPATTERN = 5;
constexpr UINT BS_DIBPATTERNPT = 6;
constexpr UINT BS_PATTERN8X8 = 7;
constexpr UINT BS_DIBPATTERN8X8 = 8;

constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// ---- DC attributes ---------------------------------------------------------------------------------
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Each mode less one is a truth table whose bit number is pen * 2 + destination. R2_XORPEN is 7,
// so 6 = 0110: set where just one of the two is set. R2_COPYPEN is 13, so 12 = 1100: the pen bit,
// whatever the destination.
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// The two fill rules differ where outlines overlap: ALTERNATE fills points enclosed an odd number
// of times, WINDING those whose winding number is not zero. A star drawn in one stroke has a
// hollow centre with the first and a filled one with the second.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int STRETCH_HALFTONE = HALFTONE;

constexpr int AD_COUNTERCLOCKWISE = 1;
constexpr int AD_CLOCKWISE = 2;

// ---- coordinates -------------------------------------------------------------------------------------
constexpr int MM_TEXT = 1;
// The modes from here to MM_TWIPS have a fixed physical unit, and their y axis points up, so with
// an unmoved origin visible y values are negative.
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
// In this mode and the next the scale comes from the window and viewport extents. MM_ISOTROPIC
// keeps both axes at the same scale by adjusting the viewport extent, so set the window extent
// first.
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

constexpr int GM_COMPATIBLE = 1;
constexpr int GM_ADVANCED = 2;

constexpr DWORD MWT_IDENTITY = 1;
// Matrix order matters. Left multiplication applies the given transform to a point before the
// current one, right multiplication applies it after.
constexpr DWORD MWT_LEFTMULTIPLY = 2;
constexpr DWORD MWT_RIGHTMULTIPLY = 3;

// Maps x' = x * eM11 + y * eM21 + eDx and y' = x * eM12 + y * eM22 + eDy. The defaults are the
// identity; with eM11 = 2 and eDx = 10 the point (3, 4) becomes (16, 4).
struct XFORM {
  float eM11 = 1;
  float eM12 = 0;
  float eM21 = 0;
  float eM22 = 1;
  float eDx = 0;
  float eDy = 0;
};

// ---- regions and clipping ------------------------------------------------------------------------------
constexpr int ERROR = 0;
// An empty region is a valid result with a non-zero value, so testing a return value for truth
// separates failure from success but not empty from filled.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = ERROR;

constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
// The one mode here where the order of the two sources changes the result: the first region less
// the second.
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

constexpr DWORD RDH_RECTANGLES = 1;

// Four DWORDs and a RECT make the 32 bytes stored in dwSize.
struct RGNDATAHEADER {
  DWORD dwSize = 32;
  DWORD iType = RDH_RECTANGLES;
  DWORD nCount = 0;
  DWORD nRgnSize = 0;
  RECT rcBound;
};
struct RGNDATA {
  RGNDATAHEADER rdh;
  // Start of nCount RECTs of 16 bytes. Three rectangles need 32 + 3 * 16 = 80 bytes; count from
  // the offset of Buffer, since sizeof(RGNDATA) includes padding behind the single char.
  char Buffer[1];
};

// ---- bitmaps and DIBs ----------------------------------------------------------------------------------
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
// The colour table then holds 16-bit palette indexes instead of RGBQUADs, so its size in bytes
// differs too.
constexpr UINT DIB_PAL_COLORS = 1;
constexpr DWORD CBM_INIT = 4;

struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  // Step from one row to the next, padding included. DIB rows are padded to 4 bytes and
  // CreateBitmap rows to 2: seven 24-bit pixels take 21 bytes, stored as 24 or 22.
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 0;
  WORD bmBitsPixel = 0;
  LPVOID bmBits = nullptr;
};

#pragma pack(push, 2)
// The packing keeps this at the 14 bytes found in a file (2 + 4 + 2 + 2 + 4). With normal
// alignment bfSize would move from offset 2 to 4 and a direct read or write would be wrong.
struct BITMAPFILEHEADER {
  WORD bfType = 0;
  DWORD bfSize = 0;
  WORD bfReserved1 = 0;
  WORD bfReserved2 = 0;
  DWORD bfOffBits = 0;
};
#pragma pack(pop)

struct BITMAPINFOHEADER {
  DWORD biSize = 40;
  LONG biWidth = 0;
  // Positive for rows stored bottom-up, negative for top-down, so take the absolute value before
  // computing sizes.
  LONG biHeight = 0;
  WORD biPlanes = 1;
  WORD biBitCount = 0;
  DWORD biCompression = BI_RGB;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  // Zero means the full table for the bit depth, for example 256 entries at 8 bits; code that
  // sizes the table must handle that case.
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};

// The bytes run blue, green, red, while a COLORREF has red in its lowest byte. Copying one
// straight into the other swaps red and blue.
struct RGBQUAD {
  BYTE rgbBlue = 0;
  BYTE rgbGreen = 0;
  BYTE rgbRed = 0;
  BYTE rgbReserved = 0;
};

// A header followed by its colour table; callers with more than one entry allocate room behind it.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // Room for one entry. An 8-bit DIB with a full table needs 40 + 256 * 4 = 1064 bytes.
  RGBQUAD bmiColors[1];
};

struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3] = {0, 0, 0};
  HANDLE dshSection = nullptr;
  DWORD dsOffset = 0;
};

// ---- raster operations -----------------------------------------------------------------------------------
constexpr DWORD SRCCOPY = 0x00CC0020;
// Bits 16 to 23 are the truth table, with bit number pattern * 4 + source * 2 + destination. 0xEE
// has bits 1, 2, 3, 5, 6 and 7 set, which is source OR destination; 0x88 in SRCAND has just 3 and
// 7, where both are set.
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
// This flag and CAPTUREBLT lie above the operation byte. Mask them off before comparing a code
// with SRCCOPY and the like.
constexpr DWORD NOMIRRORBITMAP = 0x80000000;
constexpr DWORD CAPTUREBLT = 0x40000000;
// Moves the operation byte of back into the top byte beside the whole of fore. MAKEROP4(SRCCOPY,
// PATCOPY) gives 0xF0CC0020; MaskBlt uses fore where the mask bit is 1 and back where it is 0.
inline constexpr DWORD MAKEROP4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000) | fore; }

// ---- alpha blending and gradients ------------------------------------------------------------------------
constexpr BYTE AC_SRC_OVER = 0x00;
// The source must be premultiplied: in the AlphaBlend formula its colours are scaled by the
// constant alpha but not by their own alpha.
constexpr BYTE AC_SRC_ALPHA = 0x01;

// The defaults give a plain copy: with a constant alpha of 255 and no source alpha, (src * 255 +
// dst * 0 + 127) / 255 is src.
struct BLENDFUNCTION {
  BYTE BlendOp = AC_SRC_OVER;
  BYTE BlendFlags = 0;
  BYTE SourceConstantAlpha = 255;
  BYTE AlphaFormat = 0;
};

using COLOR16 = USHORT;
// Channels are 16 bits wide and their high byte is what gets stored, so shift an 8-bit colour left
// by 8. 0xFF00 ends as 255, but 0x00FF as 0.
struct TRIVERTEX {
  LONG x = 0;
  LONG y = 0;
  COLOR16 Red = 0;
  COLOR16 Green = 0;
  COLOR16 Blue = 0;
  COLOR16 Alpha = 0;
};
// The members are indexes into the vertex array passed to GradientFill, not coordinates; the same
// holds for GRADIENT_TRIANGLE. They must be below nVertex.
struct GRADIENT_RECT {
  ULONG UpperLeft = 0;
  ULONG LowerRight = 0;
};
struct GRADIENT_TRIANGLE {
  ULONG Vertex1 = 0;
  ULONG Vertex2 = 0;
  ULONG Vertex3 = 0;
};
// The mode also fixes the type behind GradientFill's untyped pMesh: GRADIENT_RECT for the two
// rectangle modes, GRADIENT_TRIANGLE for the third.
constexpr ULONG GRADIENT_FILL_RECT_H = 0x00000000;
constexpr ULONG GRADIENT_FILL_RECT_V = 0x00000001;
constexpr ULONG GRADIENT_FILL_TRIANGLE = 0x00000002;

// ---- device capabilities -----------------------------------------------------------------------------------
constexpr int DRIVERVERSION = 0;
constexpr int TECHNOLOGY = 2;
// HORZSIZE and VERTSIZE are in millimetres, HORZRES and VERTRES in pixels.
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMBRUSHES = 16;
constexpr int NUMPENS = 18;
constexpr int NUMFONTS = 22;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int ASPECTX = 40;
constexpr int ASPECTY = 42;
constexpr int ASPECTXY = 44;
constexpr int LOGPIXELSX = 88;
// Used to turn points into a font height: 10 points at 96 pixels per inch is 10 * 96 / 72, about
// 13 pixels, passed as lfHeight -13.
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int COLORRES = 108;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int VREFRESH = 116;
constexpr int DESKTOPVERTRES = 117;
constexpr int DESKTOPHORZRES = 118;
constexpr int SHADEBLENDCAPS = 120;
constexpr int DT_PLOTTER = 0;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int DT_METAFILE = 5;
// The RC_ values are bits combined in the RASTERCAPS answer, unlike the DT_ values above, which
// are single answers to TECHNOLOGY.
constexpr int RC_BITBLT = 1;
constexpr int RC_BITMAP64 = 8;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_STRETCHDIB = 0x2000;

// ---- fonts and text --------------------------------------------------------------------------------------------
constexpr int LF_FACESIZE = 32;
constexpr int LF_FULLFACESIZE = 64;

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_EXTRALIGHT = 200;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_EXTRABOLD = 800;
constexpr LONG FW_HEAVY = 900;

constexpr BYTE ANSI_CHARSET = 0;
// Not zero: a LOGFONT left at its defaults asks for ANSI_CHARSET, so this has to be set
// explicitly.
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE OEM_CHARSET = 255;

constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE CLEARTYPE_QUALITY = 5;
// Pitch takes the low bits and family the high four of one byte. FIXED_PITCH | FF_MODERN is 0x31,
// so mask before comparing either part.
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;

constexpr BYTE TMPF_FIXED_PITCH = 0x01;  // set for variable pitch, as in Windows
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;
constexpr BYTE TMPF_DEVICE = 0x08;

struct LOGFONTA {
  // GDI reads a positive value as cell height and a negative one as character height without
  // internal leading. The built-in test face takes the absolute value as its cell height.
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  // In tenths of a degree, so 900 turns the text line by a quarter circle anticlockwise.
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  // Holds at most 31 characters and the terminating zero; cut longer names before copying.
  CHAR lfFaceName[LF_FACESIZE] = {};
};
// Same 28 bytes as LOGFONTA up to the face name, which then takes 64 bytes instead of 32: 92
// against 60. Passing one where the other is expected garbles the name.
struct LOGFONTW {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  WCHAR lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRICA {
  // The sum of ascent and descent; internal leading is part of the ascent and external leading is
  // outside it. The test face at lfHeight 16 has a descent of 4 and an ascent of 12.
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
  LONG tmOverhang = 0;
  LONG tmDigitizedAspectX = 0;
  LONG tmDigitizedAspectY = 0;
  BYTE tmFirstChar = 0;
  BYTE tmLastChar = 0;
  BYTE tmDefaultChar = 0;
  BYTE tmBreakChar = 0;
  BYTE tmItalic = 0;
  BYTE tmUnderlined = 0;
  BYTE tmStruckOut = 0;
  BYTE tmPitchAndFamily = 0;
  BYTE tmCharSet = 0;
};
// The four character fields are WCHARs here, so tmItalic and what follows sit at offset 52 instead
// of 48. The struct has to match the A or W call that fills it.
struct TEXTMETRICW {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
  LONG tmOverhang = 0;
  LONG tmDigitizedAspectX = 0;
  LONG tmDigitizedAspectY = 0;
  WCHAR tmFirstChar = 0;
  WCHAR tmLastChar = 0;
  WCHAR tmDefaultChar = 0;
  WCHAR tmBreakChar = 0;
  BYTE tmItalic = 0;
  BYTE tmUnderlined = 0;
  BYTE tmStruckOut = 0;
  BYTE tmPitchAndFamily = 0;
  BYTE tmCharSet = 0;
};

// The advance is abcA + abcB + abcC, where the outer two may be negative when a glyph overhangs
// its cell: -1, 9 and 0 give 8. abcB is unsigned, so convert it to int before comparing sums with
// negative numbers.
struct ABC {
  int abcA = 0;
  UINT abcB = 0;
  int abcC = 0;
};

constexpr UINT TA_NOUPDATECP = 0;
// Text calls then start at the DC's current position, ignore their x and y, and move that position
// on.
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
// Contains the bit of TA_RIGHT, as TA_BASELINE contains that of TA_BOTTOM. Mask the horizontal
// part with 6 and the vertical with 24 and compare; a single bit test mixes them up.
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT TA_RTLREADING = 256;
constexpr UINT GDI_ERROR_ALIGN = 0xFFFFFFFF;

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr UINT ETO_GLYPH_INDEX = 0x0010;
constexpr UINT ETO_RTLREADING = 0x0080;
constexpr UINT ETO_IGNORELANGUAGE = 0x1000;
// lpDx then holds pairs of x and y steps, so it needs twice as many entries as there are
// characters.
constexpr UINT ETO_PDY = 0x2000;

// ---- the functions -------------------------------------------------------------------------------------------------
// Objects
HGDIOBJ GetStockObject(int i);
// Select an object out of its DC before deleting it.
BOOL DeleteObject(HGDIOBJ ho);
DWORD GetObjectType(HGDIOBJ h);
int GetObjectA(HGDIOBJ h, int c, LPVOID pv);
int GetObjectW(HGDIOBJ h, int c, LPVOID pv);
// Returns the object that was selected before, of the same kind. Keep it and select it again
// before deleting the new one or the DC.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
BOOL UnrealizeObject(HGDIOBJ h);

HPEN CreatePen(int iStyle, int cWidth, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* plpen);
HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle, const DWORD* pstyle);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int iHatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP hbm);
HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush);

// DCs
HDC CreateCompatibleDC(HDC hdc);
HDC CreateDCA(LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR pszPort, const void* pdm);
BOOL DeleteDC(HDC hdc);
int SaveDC(HDC hdc);
// A positive level is one that SaveDC returned; a negative one counts back, so -1 undoes the
// latest save. States saved after the restored one are dropped.
BOOL RestoreDC(HDC hdc, int nSavedDC);
int GetDeviceCaps(HDC hdc, int index);
BOOL GdiFlush();

COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* lppt);
BOOL GetBrushOrgEx(HDC hdc, POINT* lppt);
int SetArcDirection(HDC hdc, int dir);
int GetArcDirection(HDC hdc);
COLORREF SetDCBrushColor(HDC hdc, COLORREF color);
COLORREF SetDCPenColor(HDC hdc, COLORREF color);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetTextCharacterExtra(HDC hdc, int extra);
int GetTextCharacterExtra(HDC hdc);

// Coordinates
int SetMapMode(HDC hdc, int iMode);
int GetMapMode(HDC hdc);
// Page mapping is (x - window origin) * viewport extent / window extent + viewport origin. With
// window origin 100 and extent 1000, viewport origin 20 and extent 500, x = 300 gives 200 / 2 + 20
// = 120.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* lppt);
BOOL GetViewportOrgEx(HDC hdc, POINT* lppt);
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, POINT* lppt);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* lppt);
BOOL GetWindowOrgEx(HDC hdc, POINT* lppt);
BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, POINT* lppt);
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* lpsz);
BOOL GetViewportExtEx(HDC hdc, SIZE* lpsz);
BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* lpsz);
BOOL GetWindowExtEx(HDC hdc, SIZE* lpsz);
// The numerator comes before the denominator for each axis: an extent of 100 with 3 and 2 becomes
// 150.
BOOL ScaleViewportExtEx(HDC hdc, int xn, int dx, int yn, int yd, SIZE* lpsz);
BOOL ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, SIZE* lpsz);
int SetGraphicsMode(HDC hdc, int iMode);
int GetGraphicsMode(HDC hdc);
BOOL SetWorldTransform(HDC hdc, const XFORM* lpxf);
BOOL GetWorldTransform(HDC hdc, XFORM* lpxf);
BOOL ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode);
// The result applies lpxf1 first and lpxf2 second, so swapping them matters as soon as a scale or
// rotation meets a translation.
BOOL CombineTransform(XFORM* lpxfOut, const XFORM* lpxf1, const XFORM* lpxf2);
// Converts c points in place. A RECT can be passed as two points, but a flipped axis may leave its
// top below its bottom.
BOOL LPtoDP(HDC hdc, POINT* lppt, int c);
BOOL DPtoLP(HDC hdc, POINT* lppt, int c);
BOOL GetDCOrgEx(HDC hdc, POINT* lppt);

// Regions
HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
// Right and bottom edges are outside the region: 0, 0, 10, 10 covers pixels 0 to 9 in both
// directions.
HRGN CreateRectRgnIndirect(const RECT* lprect);
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2);
HRGN CreateEllipticRgnIndirect(const RECT* lprect);
HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
// The polygons' points lie one after another in pptl, and pc gives the number belonging to each of
// the cPoly polygons.
HRGN CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode);
HRGN ExtCreateRegion(const XFORM* lpx, DWORD nCount, const RGNDATA* lpData);
BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
// hrgnDst must already be a region; its contents are replaced, and it may also be one of the
// sources.
int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
int OffsetRgn(HRGN hrgn, int x, int y);
BOOL PtInRegion(HRGN hrgn, int x, int y);
BOOL RectInRegion(HRGN hrgn, const RECT* lprect);
int GetRgnBox(HRGN hrgn, RECT* lprc);
BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2);
DWORD GetRegionData(HRGN hrgn, DWORD nCount, RGNDATA* lpRgnData);
BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);
BOOL PaintRgn(HDC hdc, HRGN hrgn);
BOOL InvertRgn(HDC hdc, HRGN hrgn);

// GDI uses a copy, so the caller still owns hrgn and deletes it. A null region removes the
// clipping. The region is in device units, unlike the rectangle of IntersectClipRect, which is
// logical.
int SelectClipRgn(HDC hdc, HRGN hrgn);
int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int x, int y);
int GetClipBox(HDC hdc, RECT* lprect);
// Its answer is 1 for a clip region, 0 for none and -1 for an error, not one of the region kinds
// above.
int GetClipRgn(HDC hdc, HRGN hrgn);
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* lprect);

// Lines and shapes
BOOL MoveToEx(HDC hdc, int x, int y, POINT* lppt);
BOOL GetCurrentPositionEx(HDC hdc, POINT* lppt);
// The end pixel itself is not drawn, so that joined lines do not paint a shared point twice, but
// the current position moves to it.
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* apt, int cpt);
BOOL PolylineTo(HDC hdc, const POINT* apt, DWORD cpt);
BOOL PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz);
BOOL Polygon(HDC hdc, const POINT* apt, int cpt);
BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);
// One start point and three more for each curve, so cpt is 4, 7, 10 and so on. PolyBezierTo starts
// at the current position and takes multiples of three.
BOOL PolyBezier(HDC hdc, const POINT* apt, DWORD cpt);
BOOL PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
// The last two points give directions from the ellipse's centre and need not lie on the curve.
// Which way the arc runs between them depends on SetArcDirection.
BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
BOOL ArcTo(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
BOOL Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
BOOL AngleArc(HDC hdc, int x, int y, DWORD r, float StartAngle, float SweepAngle);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);
// Drawing calls from here to EndPath collect outlines instead of painting. FillPath, StrokePath
// and StrokeAndFillPath need the path closed off by EndPath, and use it up.
BOOL BeginPath(HDC hdc);
BOOL EndPath(HDC hdc);
BOOL AbortPath(HDC hdc);
BOOL CloseFigure(HDC hdc);
BOOL FillPath(HDC hdc);
BOOL StrokePath(HDC hdc);
BOOL StrokeAndFillPath(HDC hdc);

// Bitmaps and blits
HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
// Takes its format from the bitmap selected into a memory DC. A fresh one holds a monochrome
// bitmap, so pass the screen or window DC to get colour.
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// ppvBits receives the address of the pixels, which belong to the bitmap and go with it. Call
// GdiFlush before touching them directly after drawing.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD offset);
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                       const BITMAPINFO* pbmi, UINT iUsage);
// lpbmi is both input and output: it names the wanted format and receives the colour table, so it
// needs room for that table at 8 bits and below.
int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi, UINT usage);
int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
              UINT ColorUse);
int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop);
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                      UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse);
LONG GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits);
BOOL GetBitmapDimensionEx(HBITMAP hbit, SIZE* lpsize);

// There is no source DC, so rop must be a code that ignores the source, such as PATCOPY,
// PATINVERT, DSTINVERT, BLACKNESS or WHITENESS.
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop);
BOOL MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
             HBITMAP hbmMask, int xMask, int yMask, DWORD rop);
BOOL TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                    int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent);
// Per channel, with a = SourceConstantAlpha: without AC_SRC_ALPHA dst = (src*a + dst*(255-a) + 127) / 255;
// with it s = (src*a + 127) / 255, sa = (srcAlpha*a + 127) / 255 and dst = s + (dst*(255-sa) + 127) / 255,
// clamped to 255 (the alpha channel likewise). Integer division, so every step rounds to nearest.
BOOL AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn);
// Rectangles: at offset i of n pixels along the gradient, each 16-bit channel is
// (c0*(n-i) + c1*i) / n (integer division), stored as its high byte. Triangles: barycentric weights at the
// pixel's integer position (edges included, the right and bottom ends of the bounding box left out), the
// 16-bit result truncated, stored as its high byte.
BOOL GradientFill(HDC hdc, TRIVERTEX* pVertex, ULONG nVertex, LPVOID pMesh, ULONG nMesh, ULONG ulMode);

// Text
HFONT CreateFontIndirectA(const LOGFONTA* lplf);
HFONT CreateFontIndirectW(const LOGFONTW* lplf);
HFONT CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                  DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                  DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName);
HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                  DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                  DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName);
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c, const INT* lpDx);
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c, const INT* lpDx);
BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* lptm);
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm);
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, SIZE* psizl);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, SIZE* psizl);
// lpnDx receives running totals, not single widths. In the test face at height 16 the advance is
// 8, so "abc" gives 8, 16, 24, and a limit of 20 sets lpnFit to 2.
BOOL GetTextExtentExPointA(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent, INT* lpnFit, INT* lpnDx,
                           SIZE* lpSize);
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, INT* lpnFit, INT* lpnDx,
                           SIZE* lpSize);
// Both ends count, so the buffer needs wLast - wFirst + 1 entries: 26 for 'A' to 'Z'.
BOOL GetCharABCWidthsA(HDC hdc, UINT wFirst, UINT wLast, ABC* lpABC);
BOOL GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, ABC* lpABC);
BOOL GetCharWidth32A(HDC hdc, UINT iFirst, UINT iLast, INT* lpBuffer);
BOOL GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, INT* lpBuffer);
int GetTextFaceA(HDC hdc, int c, LPSTR lpName);
int GetTextFaceW(HDC hdc, int c, LPWSTR lpName);

// While it lives, the handles this thread makes and uses are its own (stock objects too): the
// thread can draw beside the user-interface thread and other such threads. Every handle made in
// the scope is freed when it ends; handles from outside it are unknown inside.
class ThreadGdiScope {
 public:
  ThreadGdiScope();
  // Handles made inside are gone after this, so results have to be copied out as plain data before
  // the scope ends.
  ~ThreadGdiScope();
  // A copy would run the destructor a second time for the same scope.
  ThreadGdiScope(const ThreadGdiScope&) = delete;
  ThreadGdiScope& operator=(const ThreadGdiScope&) = delete;

 private:
  void* outer_;
};

// PNG pictures of a bitmap or of what a DC draws into; false when the file cannot be written.
bool SaveBitmapPNG(HBITMAP bitmap, const std::string& path);
bool SaveDCPNG(HDC dc, const std::string& path);

// The file the stand-in uses for a face name, weight and italic flag (after substitution); empty
// for the built-in test face "CB Test Fixed". That face has exact metrics: the cell is |lfHeight| high
// (16 when 0), the descent cell/4 and the ascent the rest, every character advances |lfWidth| (cell/2
// when 0); a visible character is a filled box of advance x ascent (cell top to baseline), blanks and
// control characters are empty; the underline (lfUnderline) starts one row under the baseline and is
// cell/16 thick, at least 1.
std::string ResolveFontFile(const std::string& face, LONG weight, bool italic);

}  // namespace win
