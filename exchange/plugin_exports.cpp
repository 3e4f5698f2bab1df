// The plug-in's one export.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t ServerFactory(void* client, void** module) {
  (void)client;
  if (module) *module = nullptr;
  return static_cast<int32_t>(0x8000FFFF);
}
