#pragma once
// The welcome page's rules: which steps and clear buttons the presence flags allow, and the
// status line texts of its elements.

#include "store/datafile.h"

#include <array>
#include <string>

namespace qv::shell {

// Steps and clear buttons are indexed 1..6 (index 0 unused; step 5 has no clear button).
struct WelcomeState {
    std::array<bool, 7> stepEnabled{};
    std::array<bool, 7> clearShown{};
    bool notScheduledShown = true;  // "未排！"
    std::string statusText;         // the idle status line
};
WelcomeState welcomeState(const store::PresenceFlags& f);

std::string stepStatusText(int step);
inline constexpr const char* kIdleAreaText = "说明：将鼠标移至按钮上，此处会有相应的功能说明。";
inline constexpr const char* kClearButtonText = "清除该部分数据（慎重）。";

}  // namespace qv::shell
