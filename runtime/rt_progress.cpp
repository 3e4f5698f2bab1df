/*
 * Shows progress as status-bar steps, one for each percent gained, using one shared state.
 * StartHostProgress resets it, StepHostProgress counts one unit of work, and EndHostProgress
 * closes it; the last two do nothing while no progress is active.
 */
#include "rt_progress.h"

#include <cmath>

#include "rt_strings.h"

namespace rt {

namespace {
struct Progress {
  bool active = false;
  int32_t total = 0;
  int32_t count = 0;
  int32_t lastPercent = 0;
};
Progress& State() {
  static Progress p;
  return p;
}
}  // namespace

void StartHostProgress(const std::string& caption, int32_t total) {
  SendStatusBarCommand(StatusCode::ProgressStart, u"");
  SendStatusBarCommand(StatusCode::ProgressCaption, AnsiToWide(caption));
  Progress& p = State();
  p.total = total;
  p.count = 0;
  p.lastPercent = 0;
  p.active = true;
}

void StepHostProgress() {
  Progress& p = State();
  if (!p.active) return;
  ++p.count;
  int32_t percent;
  // A zero total goes straight to 100 and avoids the division.
  if (p.total == 0) {
    percent = 100;
  } else {
    percent = static_cast<int32_t>(std::nearbyint(static_cast<double>(p.count) * 100.0 / p.total));
    if (percent > 100) percent = 100;
  }
  // With a total of 30 the first call reaches 3 percent and sends three steps; the second reaches
  // 7 and sends four.
  for (int32_t i = p.lastPercent; i < percent; ++i) SendStatusBarCommand(StatusCode::ProgressStep, u"");
  p.lastPercent = percent;
}

void EndHostProgress() {
  Progress& p = State();
  if (!p.active) return;
  SendStatusBarCommand(StatusCode::ProgressEnd, u"");
  SendStatusBarCommand(StatusCode::ProgressEndSecond, u"");
  p.active = false;
}

bool HostProgressActive() { return State().active; }

}  // namespace rt
