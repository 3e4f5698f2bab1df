/*
 * Gives the engine tests one started copy of the DLL and turns an open drawing into plain vectors
 * they can compare. Vrx2::get() loads the library on its first call, binds the entry points by
 * name and starts the engine before handing it out; walk() goes through it to copy block headers
 * and entity lists into a Walked. The remaining helpers build file paths and run outside programs,
 * and the two checks for installed tools rest on run().
 */
#include "vrx2_loader.h"

#include <gtest/gtest.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

Vrx2& Vrx2::get() {
  static Vrx2 v;
  if (v.lib) return v;
  std::string dir = CB_BIN_DIR;
  v.lib = dlopen((dir + "/VRX2.DLL").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!v.lib) throw std::runtime_error(dlerror());
#define BIND(n) v.n = reinterpret_cast<decltype(v.n)>(dlsym(v.lib, #n))
  BIND(edaInitAd2); BIND(edaCloseAd2); BIND(edaSetupDwgRead); BIND(edaSetupDxfRead);
  BIND(edaLoadFile); BIND(edaNewFile); BIND(edaSaveFile); BIND(edaCloseFile); BIND(edaHeaderPointer);
  BIND(edaError); BIND(edaErrorStr); BIND(edaNumBlockheaders); BIND(edaStartBlockheaderGet);
  BIND(edaGetBlockheader); BIND(edaFindBlockheaderByName); BIND(edaSeekBlockheader); BIND(edaEntityList);
  BIND(edaNumEntities); BIND(edaStartEntityGet); BIND(edaGetEntity); BIND(edaSetEntityDefaults);
  BIND(edaGenerateObjhandle); BIND(edaAddEntityToList); BIND(edaSeekLayer); BIND(edaFindLayerByName);
  BIND(edaSetDefaultLayer); BIND(edaAddLayer); BIND(edaStartBlobRead); BIND(edaReadBlobDouble);
  BIND(edaReadBlob2Double); BIND(edaReadBlob3Double); BIND(edaReadBlobShort); BIND(edaRewindBlob);
  BIND(edaEndBlobRead); BIND(edaStartShapefileGet); BIND(edaNumShapefiles); BIND(edaGetShapefile);
  BIND(edaSeekShapefile); BIND(edaLwplineEnttype); BIND(edaHatchEnttype); BIND(edaOle2frameEnttype);
  BIND(edaImageEnttype); BIND(edaCalcPlineArcCenter);
#undef BIND
  int16_t out = 0;
  if (v.edaInitAd2((dir + "/VRXINIT.DAT").c_str(), 0, &out) != 1) throw std::runtime_error("engine did not start");
  v.edaSetupDwgRead();
  v.edaSetupDxfRead();
  return v;
}

const std::vector<Ent>* Walked::byName(const std::string& name) const {
  // blocks and ents run in parallel, as walk() pushes one list per header even when that list is
  // empty. Case is ignored and the first match wins, so "*MODEL_SPACE" also finds "*Model_Space".
  for (size_t i = 0; i < blocks.size(); ++i)
    if (strcasecmp(blocks[i].Name, name.c_str()) == 0) return &ents[i];
  return nullptr;
}

Walked walk(uint32_t drawing) {
  Vrx2& e = Vrx2::get();
  Walked w;
  int32_t n = e.edaNumBlockheaders(drawing);
  e.edaStartBlockheaderGet(drawing);
  for (int32_t i = 0; i < n; ++i) {
    dwg::BlockHeaderRecord b;
    if (!e.edaGetBlockheader(drawing, &b)) break;
    w.blocks.push_back(b);
    std::vector<Ent> list;
    if (b.EntityList && e.edaStartEntityGet(b.EntityList)) {
      Ent x;
      while (e.edaGetEntity(b.EntityList, &x.h, x.rec) == 1) {
        list.push_back(x);
        // The end record is stored before the loop stops, so a block holding one line gives a list
        // of two.
        if (x.h.EntType == dwg::EntEndOfBlock) break;
      }
    }
    w.ents.push_back(std::move(list));
  }
  return w;
}

std::string fixture(const std::string& name) { return std::string(CB_TEST_DATA) + "/dxf/" + name; }

std::string tempPath(const std::string& name) {
  std::string dir = ::testing::TempDir();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + "vrx2_" + std::to_string(getpid()) + "_" + name;
}

int run(const std::string& cmd, std::string* out) {
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) s.append(buf, n);
  int rc = pclose(p);
  if (out) *out = s;
  // A command ended by a signal has no exit status and gives -1, the same as a pipe that could not
  // be opened.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

bool haveEzdxf() { return run("/usr/bin/python3 -c 'import ezdxf'") == 0; }
bool haveLibrecad() { return run("command -v librecad") == 0; }
