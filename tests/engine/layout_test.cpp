// The engine's own header and the plug-in's record declarations describe the same layouts and calls.
#include <gtest/gtest.h>

#include <type_traits>

#include "engine/vrx2.h"
#include "vrx2_loader.h"

using namespace dwg;

// The comparison is made while compiling, so a record that drifts from the engine's constant stops
// the build instead of failing a test run. The stringised names form the message, which for the
// first use below reads DrawingHeader.ExtMin. Only the distance from the start of the struct is
// compared, not the field's type or width, so a field that grows shows up only when it pushes a
// later checked field, or a size checked further down, out of place.
#define SAME_OFFSET(type, field, engine) static_assert(offsetof(type, field) == (engine), #type "." #field)

// The engine's side addresses these structures as bytes at the EDA_ offsets, while the record
// declarations go through named struct fields. Nothing but equal offsets makes a value written one
// way come out right when it is read the other way.
SAME_OFFSET(DrawingHeader, ExtMin, EDA_HDR_EXTMIN);
SAME_OFFSET(DrawingHeader, ExtMax, EDA_HDR_EXTMAX);
SAME_OFFSET(DrawingHeader, Measurement, EDA_HDR_MEASUREMENT);
// The two sides use different names for this field, and the offset is the only thing that ties
// them together. The same holds for Value22 with EDA_ENT_THICKNESS, Byte39 with EDA_TEXT_HALIGN
// and Field18 with EDA_PLINE_CURVETYPE, so a rename on either side has to keep these pairs as they
// stand.
SAME_OFFSET(DrawingHeader, Field126B, EDA_HDR_TILEMODE);
SAME_OFFSET(EntityHeader, EntType, EDA_ENT_TYPE);
SAME_OFFSET(EntityHeader, Handle, EDA_ENT_HANDLE);
SAME_OFFSET(EntityHeader, Layer, EDA_ENT_LAYER);
SAME_OFFSET(EntityHeader, Value22, EDA_ENT_THICKNESS);
// From here to LwPolylineRecord the structs are alternative views of an entity's record, and
// EDA_ENT_TYPE in the header tells which one applies. Their offsets count from the start of the
// record, not of the header, so an EDA_ENT_ offset must not be applied to a record pointer, nor
// the reverse.
SAME_OFFSET(LineRecord, Start, EDA_LINE_START);
SAME_OFFSET(LineRecord, End, EDA_LINE_END);
SAME_OFFSET(CircleRecord, Center, EDA_CIRCLE_CENTER);
SAME_OFFSET(CircleRecord, Radius, EDA_CIRCLE_RADIUS);
SAME_OFFSET(EllipseRecord, Center, EDA_ELLIPSE_CENTER);
SAME_OFFSET(EllipseRecord, MajorAxis, EDA_ELLIPSE_MAJOR);
SAME_OFFSET(EllipseRecord, Ratio, EDA_ELLIPSE_RATIO);
SAME_OFFSET(EllipseRecord, StartParam, EDA_ELLIPSE_START);
SAME_OFFSET(EllipseRecord, EndParam, EDA_ELLIPSE_END);
SAME_OFFSET(SplineRecord, Flags, EDA_SPLINE_FLAGS);
SAME_OFFSET(SplineRecord, NumKnots, EDA_SPLINE_NKNOTS);
SAME_OFFSET(SplineRecord, NumControlPoints, EDA_SPLINE_NCTRL);
SAME_OFFSET(SplineRecord, NumFitPoints, EDA_SPLINE_NFIT);
SAME_OFFSET(SplineRecord, Blob, EDA_SPLINE_BLOB);
SAME_OFFSET(TextRecord, Insertion, EDA_TEXT_POS);
SAME_OFFSET(TextRecord, Height, EDA_TEXT_HEIGHT);
SAME_OFFSET(TextRecord, Rotation, EDA_TEXT_ROTATION);
SAME_OFFSET(TextRecord, WidthFactor, EDA_TEXT_WIDTH);
SAME_OFFSET(TextRecord, Byte39, EDA_TEXT_HALIGN);
SAME_OFFSET(TextRecord, Style, EDA_TEXT_STYLE);
// The string runs from this offset to the end of the record, so the offset also decides how long a
// text can be: the room is EDA_ENTITY_RECORD_SIZE minus EDA_TEXT_STRING. Moving a field in front
// of it changes that room, and with it the length at which the loader cuts, which the limits tests
// pin at 940 characters.
SAME_OFFSET(TextRecord, Text, EDA_TEXT_STRING);
SAME_OFFSET(ArcRecord, Center, EDA_ARC_CENTER);
SAME_OFFSET(ArcRecord, Radius, EDA_ARC_RADIUS);
SAME_OFFSET(ArcRecord, StartAngle, EDA_ARC_START);
SAME_OFFSET(ArcRecord, EndAngle, EDA_ARC_END);
// The size of the record could not tell the corners apart: two of them declared in swapped order
// leave the struct just as large, yet would hand the points over in the wrong order. Checked one
// by one, the swap moves both offsets and stops the build.
SAME_OFFSET(QuadRecord, Corner1, EDA_QUAD_P1);
SAME_OFFSET(QuadRecord, Corner2, EDA_QUAD_P2);
SAME_OFFSET(QuadRecord, Corner3, EDA_QUAD_P3);
SAME_OFFSET(QuadRecord, Corner4, EDA_QUAD_P4);
SAME_OFFSET(InsertRecord, Insertion, EDA_INSERT_POS);
SAME_OFFSET(InsertRecord, XScale, EDA_INSERT_XSCALE);
SAME_OFFSET(InsertRecord, YScale, EDA_INSERT_YSCALE);
SAME_OFFSET(InsertRecord, Rotation, EDA_INSERT_ROTATION);
// The record refers to its block by handle, not by name. An insert whose block the drawing does
// not define keeps 0 here.
SAME_OFFSET(InsertRecord, Block, EDA_INSERT_BLOCK);
SAME_OFFSET(PolylineRecord, StartWidth, EDA_PLINE_STARTWIDTH);
SAME_OFFSET(PolylineRecord, EndWidth, EDA_PLINE_ENDWIDTH);
SAME_OFFSET(PolylineRecord, Field18, EDA_PLINE_CURVETYPE);
SAME_OFFSET(PolylineRecord, Flags, EDA_PLINE_FLAGS);
SAME_OFFSET(VertexRecord, X, EDA_VERTEX_POS);
SAME_OFFSET(VertexRecord, StartWidth, EDA_VERTEX_STARTWIDTH);
SAME_OFFSET(VertexRecord, EndWidth, EDA_VERTEX_ENDWIDTH);
SAME_OFFSET(VertexRecord, Bulge, EDA_VERTEX_BULGE);
SAME_OFFSET(LwPolylineRecord, NumVertices, EDA_LWPLINE_COUNT);
SAME_OFFSET(LwPolylineRecord, Flags, EDA_LWPLINE_FLAGS);
SAME_OFFSET(LwPolylineRecord, ConstantWidth, EDA_LWPLINE_WIDTH);
// The vertices are not in the record itself; it carries a 32-bit id that leads to a run of doubles
// kept elsewhere. If this field were misplaced, other bytes would be taken for the id and lead to
// the wrong vertices, while NumVertices still looked right.
SAME_OFFSET(LwPolylineRecord, Blob, EDA_LWPLINE_BLOB);
SAME_OFFSET(BlockHeaderRecord, Flags, EDA_BLK_FLAGS);
SAME_OFFSET(BlockHeaderRecord, Name, EDA_BLK_NAME);
SAME_OFFSET(BlockHeaderRecord, Skip, EDA_BLK_SKIP);
SAME_OFFSET(BlockHeaderRecord, Handle, EDA_BLK_HANDLE);
SAME_OFFSET(BlockHeaderRecord, EntityList, EDA_BLK_LIST);
SAME_OFFSET(LayerRecord, Color, EDA_LAYER_COLOR);
SAME_OFFSET(LayerRecord, Name, EDA_LAYER_NAME);
SAME_OFFSET(LayerRecord, Handle, EDA_LAYER_HANDLE);

// Equal offsets leave the tail of a struct unproven: a member added after the last checked field,
// or other padding at the end, moves none of them. The sizes cover that. They matter wherever one
// side sets aside the memory and the other fills it, because a struct that is too short would be
// written past its end.
static_assert(sizeof(DrawingHeader) == EDA_HEADER_SIZE);
static_assert(sizeof(EntityHeader) == EDA_ENTITY_HEADER_SIZE);
// TextRecord is the one entity record measured here, against the single record size the engine has
// for entities. The sizes of the other record structs are not compared.
static_assert(sizeof(TextRecord) == EDA_ENTITY_RECORD_SIZE);
static_assert(sizeof(BlockHeaderRecord) == EDA_BLOCKHEADER_SIZE);
static_assert(sizeof(LayerRecord) == EDA_LAYER_SIZE);
static_assert(sizeof(ShapeFileRecord) == EDA_SHAPEFILE_SIZE);

// The braces turn each enumerator into an int and refuse a narrowing conversion, so plain integers
// are compared although the two sides come from different declarations. All fourteen pairs share
// one assertion: a single wrong number stops the build, but the message cannot say which pair it
// was. Types with a call of their own, such as edaLwplineEnttype, are not among them.
static_assert(int{EntLine} == EDA_TYPE_LINE && int{EntCircle} == EDA_TYPE_CIRCLE && int{EntEllipse} == EDA_TYPE_ELLIPSE &&
              int{EntSpline} == EDA_TYPE_SPLINE && int{EntText} == EDA_TYPE_TEXT && int{EntArc} == EDA_TYPE_ARC &&
              int{EntTrace} == EDA_TYPE_TRACE && int{EntSolid} == EDA_TYPE_SOLID && int{EntEndOfBlock} == EDA_TYPE_ENDBLK &&
              int{EntInsert} == EDA_TYPE_INSERT && int{EntSequenceEnd} == EDA_TYPE_SEQEND &&
              int{EntPolyline} == EDA_TYPE_POLYLINE && int{EntVertex} == EDA_TYPE_VERTEX &&
              int{EntDimension} == EDA_TYPE_DIMENSION);

// The typed calls of the loader are the engine's declarations.
static_assert(std::is_same_v<decltype(Vrx2::edaInitAd2), decltype(&::edaInitAd2)>);
// The loader can look functions up by name at run time, where neither compiler nor linker compares
// signatures, and a wrong parameter type would only show as scrambled arguments. These assertions
// bring the comparison into the build. std::is_same_v accepts nothing but the identical pointer
// type, so a different return type, signedness or pointee const is enough to fail. The leading ::
// picks the engine's global function, not the loader's member of the same name.
static_assert(std::is_same_v<decltype(Vrx2::edaCloseAd2), decltype(&::edaCloseAd2)>);
// decltype does not evaluate its operand, so the member can be named without a Vrx2 object and no
// engine has to be loaded. Nothing lists the members by itself: a call added to the loader needs
// its own line here.
static_assert(std::is_same_v<decltype(Vrx2::edaSetupDwgRead), decltype(&::edaSetupDwgRead)>);
static_assert(std::is_same_v<decltype(Vrx2::edaSetupDxfRead), decltype(&::edaSetupDxfRead)>);
static_assert(std::is_same_v<decltype(Vrx2::edaLoadFile), decltype(&::edaLoadFile)>);
static_assert(std::is_same_v<decltype(Vrx2::edaNewFile), decltype(&::edaNewFile)>);
static_assert(std::is_same_v<decltype(Vrx2::edaSaveFile), decltype(&::edaSaveFile)>);
static_assert(std::is_same_v<decltype(Vrx2::edaCloseFile), decltype(&::edaCloseFile)>);
static_assert(std::is_same_v<decltype(Vrx2::edaHeaderPointer), decltype(&::edaHeaderPointer)>);
static_assert(std::is_same_v<decltype(Vrx2::edaError), decltype(&::edaError)>);
static_assert(std::is_same_v<decltype(Vrx2::edaErrorStr), decltype(&::edaErrorStr)>);
static_assert(std::is_same_v<decltype(Vrx2::edaNumBlockheaders), decltype(&::edaNumBlockheaders)>);
static_assert(std::is_same_v<decltype(Vrx2::edaStartBlockheaderGet), decltype(&::edaStartBlockheaderGet)>);
static_assert(std::is_same_v<decltype(Vrx2::edaGetBlockheader), decltype(&::edaGetBlockheader)>);
static_assert(std::is_same_v<decltype(Vrx2::edaFindBlockheaderByName), decltype(&::edaFindBlockheaderByName)>);
static_assert(std::is_same_v<decltype(Vrx2::edaSeekBlockheader), decltype(&::edaSeekBlockheader)>);
static_assert(std::is_same_v<decltype(Vrx2::edaEntityList), decltype(&::edaEntityList)>);
static_assert(std::is_same_v<decltype(Vrx2::edaNumEntities), decltype(&::edaNumEntities)>);
static_assert(std::is_same_v<decltype(Vrx2::edaStartEntityGet), decltype(&::edaStartEntityGet)>);
static_assert(std::is_same_v<decltype(Vrx2::edaGetEntity), decltype(&::edaGetEntity)>);
static_assert(std::is_same_v<decltype(Vrx2::edaSetEntityDefaults), decltype(&::edaSetEntityDefaults)>);
static_assert(std::is_same_v<decltype(Vrx2::edaGenerateObjhandle), decltype(&::edaGenerateObjhandle)>);
static_assert(std::is_same_v<decltype(Vrx2::edaAddEntityToList), decltype(&::edaAddEntityToList)>);
static_assert(std::is_same_v<decltype(Vrx2::edaSeekLayer), decltype(&::edaSeekLayer)>);
static_assert(std::is_same_v<decltype(Vrx2::edaFindLayerByName), decltype(&::edaFindLayerByName)>);
static_assert(std::is_same_v<decltype(Vrx2::edaSetDefaultLayer), decltype(&::edaSetDefaultLayer)>);
static_assert(std::is_same_v<decltype(Vrx2::edaAddLayer), decltype(&::edaAddLayer)>);
static_assert(std::is_same_v<decltype(Vrx2::edaStartBlobRead), decltype(&::edaStartBlobRead)>);
static_assert(std::is_same_v<decltype(Vrx2::edaReadBlobDouble), decltype(&::edaReadBlobDouble)>);
static_assert(std::is_same_v<decltype(Vrx2::edaReadBlob2Double), decltype(&::edaReadBlob2Double)>);
static_assert(std::is_same_v<decltype(Vrx2::edaReadBlob3Double), decltype(&::edaReadBlob3Double)>);
static_assert(std::is_same_v<decltype(Vrx2::edaReadBlobShort), decltype(&::edaReadBlobShort)>);
static_assert(std::is_same_v<decltype(Vrx2::edaRewindBlob), decltype(&::edaRewindBlob)>);
static_assert(std::is_same_v<decltype(Vrx2::edaEndBlobRead), decltype(&::edaEndBlobRead)>);
static_assert(std::is_same_v<decltype(Vrx2::edaStartShapefileGet), decltype(&::edaStartShapefileGet)>);
static_assert(std::is_same_v<decltype(Vrx2::edaNumShapefiles), decltype(&::edaNumShapefiles)>);
static_assert(std::is_same_v<decltype(Vrx2::edaGetShapefile), decltype(&::edaGetShapefile)>);
static_assert(std::is_same_v<decltype(Vrx2::edaSeekShapefile), decltype(&::edaSeekShapefile)>);
static_assert(std::is_same_v<decltype(Vrx2::edaLwplineEnttype), decltype(&::edaLwplineEnttype)>);
static_assert(std::is_same_v<decltype(Vrx2::edaHatchEnttype), decltype(&::edaHatchEnttype)>);
static_assert(std::is_same_v<decltype(Vrx2::edaOle2frameEnttype), decltype(&::edaOle2frameEnttype)>);
static_assert(std::is_same_v<decltype(Vrx2::edaImageEnttype), decltype(&::edaImageEnttype)>);
static_assert(std::is_same_v<decltype(Vrx2::edaCalcPlineArcCenter), decltype(&::edaCalcPlineArcCenter)>);

// The functions are looked up by these strings, so a misspelling compiles and shows only when the
// lookup fails. The list mixes functions the engine carries out with ones that merely report that
// they are not supported; both kinds must be found. The order carries no meaning and is not
// strictly sorted (edaReadXrecordItem stands before edaReadProxyDataBinary), so the table does not
// suit a binary search.
static const char* const kAllNames[] = {
    "edaAcceptR14BetaFiles",
    "edaAddBlockheader",
    "edaAddBmp",
    "edaAddBmpFromBuffer",
    "edaAddClass",
    "edaAddDimstyle",
    "edaAddEntityToList",
    "edaAddEntityToListAfter",
    "edaAddImageEntityToList",
    "edaAddLayer",
    "edaAddLinetype",
    "edaAddObject",
    "edaAddReactorToEntity",
    "edaAddRegapp",
    "edaAddShapefile",
    "edaAddUcs",
    "edaAddView",
    "edaAddVport",
    "edaAdVersion",
    "edaAllowInvalidDxfVersions",
    "edaArcAlignedTextEnttype",
    "edaAsciiCodePageToShort",
    "edaAsciiHexToBinary",
    "edaAsciiObjhandleToBinary",
    "edaAudit",
    "edaBinaryHexToAscii",
    "edaBinaryObjhandleToAscii",
    "edaBlobSeek",
    "edaBlobSize",
    "edaBlobSizeFromVmaddr",
    "edaBlobTell",
    "edaBmpSize",
    "edaBmpSizeFromFile",
    "edaCalcPlineArcCenter",
    "edaCloseAd2",
    "edaCloseFile",
    "edaCodePageCharToUnicode",
    "edaComputeBulge",
    "edaComputeNewTextParms",
    "edaConvertPlinesOnLoad",
    "edaCreateBlob",
    "edaCreateGroup",
    "edaCreateXrefBlock",
    "edaCtrlObjhandlePtr",
    "edaDecodeAcadDate",
    "edaDecodeAcadDateEx",
    "edaDecodeAcadTime",
    "edaDecodeAcadTimeEx",
    "edaDefaultExamineFile",
    "edaDeleteBlob",
    "edaDeleteBlockheader",
    "edaDeleteBmp",
    "edaDeleteClass",
    "edaDeleteDimstyle",
    "edaDeleteEntity",
    "edaDeleteLayer",
    "edaDeleteLinetype",
    "edaDeleteObject",
    "edaDeleteRegapp",
    "edaDeleteShapefile",
    "edaDeleteUcs",
    "edaDeleteView",
    "edaDeleteVport",
    "edaDeleteWmf",
    "edaDictionaryvarObjtype",
    "edaDictionarywdfltObjtype",
    "edaDwgSmellsBad",
    "edaDxfQualityFlags",
    "edaEllipseAngleFromParameter",
    "edaEllipseParameterFromAngle",
    "edaEncodeAcadDate",
    "edaEncodeAcadDateEx",
    "edaEncodeAcadTime",
    "edaEncodeAcadTimeEx",
    "edaEndBlobAppend",
    "edaEndBlobRead",
    "edaEndBlobWrite",
    "edaEndProxyDataRead",
    "edaEndProxyDataWrite",
    "edaEntityList",
    "edaError",
    "edaErrorClear",
    "edaErrorObjhandle",
    "edaErrorStr",
    "edaExtractBmpFromFileToBuffer",
    "edaExtractBmpFromFileToFile",
    "edaExtractBmpToBuffer",
    "edaExtractBmpToFile",
    "edaFileDisplayableInPaperspace",
    "edaFileHasBmp",
    "edaFileHasWmf",
    "edaFileSavedInModelSpace",
    "edaFileTypeLoaded",
    "edaFileVersionLoaded",
    "edaFindBlockheaderByName",
    "edaFindDimstyleByName",
    "edaFindLayerByName",
    "edaFindLinetypeByName",
    "edaFindRegappByName",
    "edaFindShapefileByName",
    "edaFindUcsByName",
    "edaFindViewByName",
    "edaGenerateObjhandle",
    "edaGetBlockheader",
    "edaGetBlockHandle",
    "edaGetClass",
    "edaGetDimstyle",
    "edaGetEntity",
    "edaGetLayer",
    "edaGetLayerState",
    "edaGetLinetype",
    "edaGetObject",
    "edaGetRegapp",
    "edaGetShapefile",
    "edaGetUcs",
    "edaGetView",
    "edaGetVport",
    "edaHatchEnttype",
    "edaHeaderPointer",
    "edaIdbufferObjtype",
    "edaImageEnttype",
    "edaImagedefObjtype",
    "edaImagedefreactorObjtype",
    "edaIncrementObjhandle",
    "edaInitAd2",
    "edaLayerindexObjtype",
    "edaLayoutObjtype",
    "edaLoadFile",
    "edaLoadedR14Beta",
    "edaLwplineEnttype",
    "edaNewFile",
    "edaNextClassnum",
    "edaNumBlockheaders",
    "edaNumClasses",
    "edaNumDimstyles",
    "edaNumEntities",
    "edaNumLayers",
    "edaNumLinetypes",
    "edaNumObjects",
    "edaNumRegapps",
    "edaNumsFromFaceEntryList",
    "edaNumShapefiles",
    "edaNumUcs",
    "edaNumValidCodePages",
    "edaNumViews",
    "edaNumVports",
    "edaObjhandleValidChars",
    "edaObjectptrObjtype",
    "edaOle2frameEnttype",
    "edaPlaceholderObjtype",
    "edaRastervariablesObjtype",
    "edaReadAcisString",
    "edaReadBlob2Double",
    "edaReadBlob3Double",
    "edaReadBlobByte",
    "edaReadBlobBytes",
    "edaReadBlobDouble",
    "edaReadBlobLong",
    "edaReadBlobObjhandle",
    "edaReadBlobShort",
    "edaReadBlobString",
    "edaReadDicItem",
    "edaReadExtendeddata",
    "edaReadGrblobData",
    "edaReadGrblobVertexPt",
    "edaReadGrshellFaceEntries",
    "edaReadHeaderBlock",
    "edaReadMlstyleSeginfo",
    "edaReadMtextBlock",
    "edaReadPrimColors",
    "edaReadPrimFlags",
    "edaReadPrimLayerids",
    "edaReadPrimLinetypeids",
    "edaReadPrimMarkers",
    "edaReadPrimNormals",
    "edaReadPrimOrientation",
    "edaReadPrimVisibilities",
    "edaReadXrecordItem",
    "edaReadProxyDataBinary",
    "edaReadProxyDataBool",
    "edaReadProxyDataChar",
    "edaReadProxyDataDouble",
    "edaReadProxyDataInt16",
    "edaReadProxyDataInt32",
    "edaReadProxyDataObjhandle",
    "edaReadProxyDataPoint2d",
    "edaReadProxyDataPoint3d",
    "edaReadProxyDataScale3d",
    "edaReadProxyDataString",
    "edaReadProxyDataTypedObjhandle",
    "edaReadProxyDataUInt16",
    "edaReadProxyDataUInt32",
    "edaReadProxyDataUInt8",
    "edaReadProxyDataVector2d",
    "edaReadProxyDataVector3d",
    "edaReadProxyDataVoidstardata",
    "edaReadProxyEntityObjid",
    "edaReadProxyObjectObjid",
    "edaReplaceBlockheader",
    "edaReplaceDimstyle",
    "edaReplaceEntity",
    "edaReplaceLayer",
    "edaReplaceLinetype",
    "edaReplaceObject",
    "edaReplaceRegapp",
    "edaReplaceShapefile",
    "edaReplaceUcs",
    "edaReplaceView",
    "edaReplaceVport",
    "edaRewindBlob",
    "edaRtextEnttype",
    "edaSaveFile",
    "edaSeekBlockheader",
    "edaSeekDimstyle",
    "edaSeekEntity",
    "edaSeekLayer",
    "edaSeekLinetype",
    "edaSeekObject",
    "edaSeekRegapp",
    "edaSeekShapefile",
    "edaSeekUcs",
    "edaSeekView",
    "edaSeekVport",
    "edaSetAd2BadshapefileFn",
    "edaSetAd2CloseInitFileFn",
    "edaSetAd2CriticalErrorFn",
    "edaSetAd2DxfscanometerFn",
    "edaSetAd2ExamineEntityLoadFn",
    "edaSetAd2ExamineshapefileFn",
    "edaSetAd2LoadometerFn",
    "edaSetAd2OpenInitFileFn",
    "edaSetAd2ReadInitFileCharFn",
    "edaSetAd2ReadInitFileCharsFn",
    "edaSetAd2SaveometerFn",
    "edaSetAd2VmmallocFns",
    "edaSetAd2WarningFn",
    "edaSetCallbackUserdata",
    "edaSetDefaultBlockheader",
    "edaSetDefaultDimstyle",
    "edaSetDefaultDimstyleFromHeader",
    "edaSetDefaultLayer",
    "edaSetDefaultLinetype",
    "edaSetDefaultMlstyle",
    "edaSetDefaultRegapp",
    "edaSetDefaultShapefile",
    "edaSetDefaultUcs",
    "edaSetDefaultView",
    "edaSetDefaultVport",
    "edaSetDxfWriteCompleteness",
    "edaSetEntityDefaults",
    "edaSetHandovermode",
    "edaSetHandseed",
    "edaSetHeaderDefaults",
    "edaSetInternalHandseed",
    "edaSetLayerState",
    "edaSetMacCreatorAndFiletype",
    "edaSetNewFileStartHandle",
    "edaSetObjectDefaults",
    "edaSetupDwgRead",
    "edaSetupDxfRead",
    "edaSetViewportEntityDefaults",
    "edaShadowObjhandlePtr",
    "edaShortCodePageToAscii",
    "edaSortentstableObjtype",
    "edaSpatialfilterObjtype",
    "edaSpatialindexObjtype",
    "edaStartBlobAppend",
    "edaStartBlobRead",
    "edaStartBlobWrite",
    "edaStartBlockheaderGet",
    "edaStartClassGet",
    "edaStartDimstyleGet",
    "edaStartEntityGet",
    "edaStartGrblobDataRead",
    "edaStartGrblobDataWrite",
    "edaStartLayerGet",
    "edaStartLinetypeGet",
    "edaStartObjectGet",
    "edaStartRegappGet",
    "edaStartShapefileGet",
    "edaStartUcsGet",
    "edaStartViewGet",
    "edaStartVportGet",
    "edaStartProxyDataRead",
    "edaStartProxyDataWrite",
    "edaStopLoading",
    "edaTextBoundingBox",
    "edaUnicodeToCodePageChar",
    "edaValHdrStr",
    "edaVbaProjectObjtype",
    "edaWipeoutEnttype",
    "edaWipeoutVariablesObjtype",
    "edaWriteAcisString",
    "edaWriteBlob2Double",
    "edaWriteBlob3Double",
    "edaWriteBlobByte",
    "edaWriteBlobBytes",
    "edaWriteBlobDouble",
    "edaWriteBlobLong",
    "edaWriteBlobObjhandle",
    "edaWriteBlobShort",
    "edaWriteBlobString",
    "edaWriteDicItem",
    "edaWriteExtendeddata",
    "edaWriteGrblobData",
    "edaWriteGrblobVertexPt",
    "edaWriteHeaderBlock",
    "edaWriteMlstyleSeginfo",
    "edaWriteMtextBlock",
    "edaWriteXrecordItem",
    "edaWriteProxyDataBinary",
    "edaWriteProxyDataBool",
    "edaWriteProxyDataChar",
    "edaWriteProxyDataDouble",
    "edaWriteProxyDataInt16",
    "edaWriteProxyDataInt32",
    "edaWriteProxyDataObjhandle",
    "edaWriteProxyDataPoint2d",
    "edaWriteProxyDataPoint3d",
    "edaWriteProxyDataScale3d",
    "edaWriteProxyDataString",
    "edaWriteProxyDataTypedObjhandle",
    "edaWriteProxyDataUInt16",
    "edaWriteProxyDataUInt32",
    "edaWriteProxyDataUInt8",
    "edaWriteProxyDataVector2d",
    "edaWriteProxyDataVector3d",
    "edaWriteProxyDataVoidstardata",
    "edaWriteProxyObjectObjid",
    "edaXrecordObjtype",
};

TEST(EngineExports, AllNamesBindAndStubsFailCleanly) {
  Vrx2& e = Vrx2::get();
  // The count catches a name lost from the table, which the loop below could not notice; whoever
  // adds or removes an entry has to change it too. The loop uses EXPECT, so one run reports each
  // missing name instead of stopping at the first.
  ASSERT_EQ(std::size(kAllNames), 330u);
  for (const char* n : kAllNames) EXPECT_NE(e.sym(n), nullptr) << n;
  // a function the engine does not provide fails with "not supported", without the reason of an
  // earlier failure
  for (const char* n : {"edaAudit", "edaAddBlockheader", "edaWriteBlobDouble"}) {
    // This load has to fail first: it leaves an error with a reason in the engine, which the
    // function called next must replace. Without it the test could not tell a stub that clears the
    // old reason from one that had nothing to clear.
    EXPECT_EQ(e.edaLoadFile("/nonexistent/drawing.dxf", 2, 0), 0u);
    EXPECT_NE(std::string(e.edaErrorStr(e.edaError())).find(':'), std::string::npos);
    // sym gives back an address without a type, so the test supplies one. The call passes no
    // arguments, so this loop is only for names the engine does not provide; a working function
    // would go on to use arguments nobody gave it.
    auto f = reinterpret_cast<int32_t (*)()>(e.sym(n));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f(), 0) << n;
    EXPECT_EQ(e.edaError(), EDA_ERR_NOT_SUPPORTED) << n;
    // The whole text is compared, so a reason left over from the failed load, which would follow a
    // colon as checked above, makes this fail even when the error code is right.
    EXPECT_STREQ(e.edaErrorStr(e.edaError()), "Function not supported");
  }
}

TEST(EngineExports, StartNeedsAValidDataFile) {
  Vrx2& e = Vrx2::get();
  int16_t out = 7;
  // This file exists, so the refusal must come from its contents: a drawing is not a data file.
  // The code is read straight after the call, before another engine call can replace it.
  EXPECT_EQ(e.edaInitAd2(fixture("entities_r12.dxf").c_str(), 0, &out), 0);
  EXPECT_EQ(e.edaError(), EDA_ERR_DATAFILE);
  EXPECT_EQ(e.edaInitAd2("/nonexistent/VRXINIT.DAT", 0, &out), 0);
  EXPECT_EQ(e.edaInitAd2(nullptr, 0, &out), 0);
  // The good call comes after three refusals and still has to give 1, so a failed start must not
  // keep the engine from starting later. The temporary string lives until the end of the full
  // expression, which keeps its c_str pointer valid during the call.
  EXPECT_EQ(e.edaInitAd2((std::string(CB_BIN_DIR) + "/VRXINIT.DAT").c_str(), 0, &out), 1);
}
