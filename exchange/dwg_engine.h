// Finding, loading and binding the DWG/DXF engine "VRX2.DLL", and its typed entry points.
#pragma once
#include <cstdint>
#include <string>

#include <win/types.h>

#include "dwg_engine_names.h"

namespace ex {

inline constexpr const char* kEngineLibraryName = "VRX2.DLL";
inline constexpr const char* kEngineDataName = "VRXINIT.DAT";
// The message for an engine that is missing or does not load or start.
inline constexpr const char* kComponentMissing =
    "A component which is needed to run this server cannot be found.  Operation is aborted.";

// Searches the nine places for the file; on true `fileName` holds the accepted full path.
bool FindSupportFile(std::string& fileName);
bool SearchSupportFolders(std::string& fileName);
std::string GetExeSystemFilePath(const std::string& fileName);
std::string GetModuleFilePath(const std::string& fileName);

// Loads the library from `libraryPath` and binds every engine function. A function the library lacks
// raises EAssertionFailed naming it; the library is then freed and nothing stays bound.
void LoadDwgEngine(const std::string& libraryPath);
// Frees the library when it is loaded (the caller clears the loaded flag).
void FreeDwgEngine();
bool DwgEngineLoaded();
void SetDwgEngineLoaded(bool loaded);

// Finds both files, loads the engine and starts it with its data file; true when started.
bool StartDwgEngine();

namespace eda {

enum Index : int {
#define DWG_ENGINE_INDEX(name) i_##name,
  DWG_ENGINE_FUNCTIONS(DWG_ENGINE_INDEX)
#undef DWG_ENGINE_INDEX
      kFunctionCount
};
static_assert(kFunctionCount == 330);

// The bound entry; raises when it is not bound.
void* Entry(Index index);

int16_t edaInitAd2(const char* dat, int32_t zero, int16_t* out);
void edaCloseAd2();
void edaSetupDwgRead();
void edaSetupDxfRead();
uint32_t edaLoadFile(const char* path, int16_t mode, int32_t zero);
uint32_t edaNewFile(int32_t a, int32_t b, int32_t c, int16_t release);
int16_t edaSaveFile(uint32_t drawing, const char* path, int16_t kind, int16_t release, int16_t a, int16_t b,
                    int16_t c, int16_t d);
int16_t edaCloseFile(uint32_t drawing);
void* edaHeaderPointer(uint32_t drawing);
int32_t edaError();
const char* edaErrorStr(int32_t code);
// The engine tells what a load kept in a changed form through this function (null: not told).
using EdaWarningFn = void (*)(const char* text);
int16_t edaSetAd2WarningFn(EdaWarningFn fn);
int32_t edaNumBlockheaders(uint32_t drawing);
int16_t edaStartBlockheaderGet(uint32_t drawing);
int16_t edaGetBlockheader(uint32_t drawing, void* record);
int16_t edaFindBlockheaderByName(uint32_t drawing, const char* name, uint8_t* handle8);
int16_t edaSeekBlockheader(uint32_t drawing, const uint8_t* handle8, void* record);
uint32_t edaEntityList(uint32_t drawing, const uint8_t* block8);
int32_t edaNumEntities(uint32_t drawing, const uint8_t* block8);
int16_t edaStartEntityGet(uint32_t list);
int16_t edaGetEntity(uint32_t list, void* header, void* record);
int16_t edaSetEntityDefaults(uint32_t drawing, void* header, void* record);
int16_t edaGenerateObjhandle(uint32_t drawing, uint8_t* handle8);
int16_t edaAddEntityToList(uint32_t drawing, uint32_t list, void* header, void* record);
int16_t edaSeekLayer(uint32_t drawing, const uint8_t* handle8, void* record);
int16_t edaFindLayerByName(uint32_t drawing, const char* name, uint8_t* handle8);
int16_t edaSetDefaultLayer(uint32_t drawing, void* record);
int16_t edaAddLayer(uint32_t drawing, void* record);
uint32_t edaStartBlobRead(uint32_t blob);
int16_t edaReadBlobDouble(uint32_t reader, double* out);
int16_t edaReadBlob2Double(uint32_t reader, double* out);
int16_t edaReadBlob3Double(uint32_t reader, double* out);
int16_t edaReadBlobShort(uint32_t reader, int16_t* out);
void edaRewindBlob(uint32_t reader);
void edaEndBlobRead(uint32_t reader);
int16_t edaStartShapefileGet(uint32_t drawing);
int32_t edaNumShapefiles(uint32_t drawing);
int16_t edaGetShapefile(uint32_t drawing, void* record);
int16_t edaSeekShapefile(uint32_t drawing, const uint8_t* handle8, void* record);
int16_t edaLwplineEnttype(uint32_t drawing);
int16_t edaHatchEnttype(uint32_t drawing);
int16_t edaOle2frameEnttype(uint32_t drawing);
int16_t edaImageEnttype(uint32_t drawing);
void edaCalcPlineArcCenter(const double* p1, const double* p2, double angle, double* x, double* y, double* radius);

}  // namespace eda

}  // namespace ex
