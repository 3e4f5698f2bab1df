// libFuzzer entry: any bytes as a registry file and as an options (INI) file: loaded, read key by key,
// written and saved again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "win/advapi32.h"
#include "win/kernel32.h"

namespace {
std::string Folder() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/cb_fuzz_settings_XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string reg = Folder() + "/reg.txt", ini = Folder() + "/opts.ini";
  for (const std::string& file : {reg, ini}) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  if (win::registry::Load(reg)) win::registry::Save(Folder() + "/reg2.txt");
  win::registry::Reset();
  // a few sections and keys: each read of a file this new parses it again, as a program's reads would
  char sections[4096], keys[4096], value[256];
  win::GetPrivateProfileSectionNamesA(sections, sizeof sections, ini.c_str());
  int reads = 0;
  for (const char* s = sections; *s && reads < 64; s += std::char_traits<char>::length(s) + 1) {
    win::GetPrivateProfileStringA(s, nullptr, "", keys, sizeof keys, ini.c_str());
    for (const char* k = keys; *k && ++reads < 64; k += std::char_traits<char>::length(k) + 1)
      win::GetPrivateProfileStringA(s, k, "", value, sizeof value, ini.c_str());
  }
  win::WritePrivateProfileStringA("ImportOptions", "Scale", "2", ini.c_str());
  win::GetPrivateProfileIntA("ExportOptions", "AcadVersion", 6, ini.c_str());
  return 0;
}
