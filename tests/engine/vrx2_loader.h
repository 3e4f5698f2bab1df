// Loads VRX2.DLL by path and binds the functions the plug-in calls, typed as the plug-in types them.
#pragma once
#include <dlfcn.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../../exchange/dwg_records.h"

struct Vrx2 {
  void* lib = nullptr;
  int16_t (*edaInitAd2)(const char*, int32_t, int16_t*);
  void (*edaCloseAd2)();
  void (*edaSetupDwgRead)();
  void (*edaSetupDxfRead)();
  uint32_t (*edaLoadFile)(const char*, int16_t, int32_t);
  uint32_t (*edaNewFile)(int32_t, int32_t, int32_t, int16_t);
  int16_t (*edaSaveFile)(uint32_t, const char*, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t);
  int16_t (*edaCloseFile)(uint32_t);
  void* (*edaHeaderPointer)(uint32_t);
  int32_t (*edaError)();
  const char* (*edaErrorStr)(int32_t);
  int32_t (*edaNumBlockheaders)(uint32_t);
  int16_t (*edaStartBlockheaderGet)(uint32_t);
  int16_t (*edaGetBlockheader)(uint32_t, void*);
  int16_t (*edaFindBlockheaderByName)(uint32_t, const char*, uint8_t*);
  int16_t (*edaSeekBlockheader)(uint32_t, const uint8_t*, void*);
  uint32_t (*edaEntityList)(uint32_t, const uint8_t*);
  int32_t (*edaNumEntities)(uint32_t, const uint8_t*);
  int16_t (*edaStartEntityGet)(uint32_t);
  int16_t (*edaGetEntity)(uint32_t, void*, void*);
  int16_t (*edaSetEntityDefaults)(uint32_t, void*, void*);
  int16_t (*edaGenerateObjhandle)(uint32_t, uint8_t*);
  int16_t (*edaAddEntityToList)(uint32_t, uint32_t, void*, void*);
  int16_t (*edaSeekLayer)(uint32_t, const uint8_t*, void*);
  int16_t (*edaFindLayerByName)(uint32_t, const char*, uint8_t*);
  int16_t (*edaSetDefaultLayer)(uint32_t, void*);
  int16_t (*edaAddLayer)(uint32_t, void*);
  uint32_t (*edaStartBlobRead)(uint32_t);
  int16_t (*edaReadBlobDouble)(uint32_t, double*);
  int16_t (*edaReadBlob2Double)(uint32_t, double*);
  int16_t (*edaReadBlob3Double)(uint32_t, double*);
  int16_t (*edaReadBlobShort)(uint32_t, int16_t*);
  void (*edaRewindBlob)(uint32_t);
  void (*edaEndBlobRead)(uint32_t);
  int16_t (*edaStartShapefileGet)(uint32_t);
  int32_t (*edaNumShapefiles)(uint32_t);
  int16_t (*edaGetShapefile)(uint32_t, void*);
  int16_t (*edaSeekShapefile)(uint32_t, const uint8_t*, void*);
  int16_t (*edaLwplineEnttype)(uint32_t);
  int16_t (*edaHatchEnttype)(uint32_t);
  int16_t (*edaOle2frameEnttype)(uint32_t);
  int16_t (*edaImageEnttype)(uint32_t);
  void (*edaCalcPlineArcCenter)(const double*, const double*, double, double*, double*, double*);

  // The engine, loaded and started once for the test program.
  static Vrx2& get();
  void* sym(const char* name) const { return dlsym(lib, name); }
};

// One entity as the engine served it.
struct Ent {
  dwg::EntityHeader h;
  uint8_t rec[dwg::EntityRecordSize];
  template <class R>
  const R& as() const {
    return *reinterpret_cast<const R*>(rec);
  }
};

// Block headers in the engine's order, and the entities of each list up to its end record.
struct Walked {
  std::vector<dwg::BlockHeaderRecord> blocks;
  std::vector<std::vector<Ent>> ents;  // per block, the end record included
  const std::vector<Ent>* byName(const std::string& name) const;
};

Walked walk(uint32_t drawing);
std::string fixture(const std::string& name);
std::string tempPath(const std::string& name);
// Runs a command, returns its exit status; output into *out when given.
int run(const std::string& cmd, std::string* out = nullptr);
bool haveEzdxf();
bool haveLibrecad();
