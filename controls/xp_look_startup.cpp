// The host's look preference, taken once at start-up.
#include "rt_client_api.h"
#include "rt_forms_hooks.h"
#include "rt_settings.h"
#include "rt_units.h"
#include "win/kernel32.h"
#include "xp_utils.h"

namespace ctl {

namespace {
// Inside a host (another program, not the form designer) the look follows the host's preference,
// once, at start-up.
const rt::UnitRegistration unit(rt::UnitOrder::Controls, "XPUtils", [] {
  if (rt::IsRunningInDevelopmentEnvironment() || !rt::RunsInsideAnotherProgram()) return;
  if (win::GetProcAddress(rt::GetHostModuleHandle(), "ClientAPI_GetPrefUseLuna")) UseLunaLook = rt::GetPrefUseLuna();
}, [] {});
}  // namespace

}  // namespace ctl
