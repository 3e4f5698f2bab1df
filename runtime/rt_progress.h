// Progress of long work on the host's status bar.
#pragma once
#include <cstdint>
#include <string>

namespace rt {

// Status-bar codes sent to the host.
namespace StatusCode {
inline constexpr int32_t ProgressStart = -3;
inline constexpr int32_t ProgressCaption = -5;
inline constexpr int32_t ProgressStep = -7;
inline constexpr int32_t ProgressEnd = -6;
inline constexpr int32_t ProgressEndSecond = -4;
inline constexpr int32_t WhatsThis = -1;
inline constexpr int32_t FirstText = 1;  // the first of the three text panes
}  // namespace StatusCode

// IGUIManager.SetStatusBarState(code, text) on the host; nothing without a client.
void SendStatusBarCommand(int32_t code, const std::u16string& text);

void StartHostProgress(const std::string& caption, int32_t total);
void StepHostProgress();
void EndHostProgress();
bool HostProgressActive();

}  // namespace rt
