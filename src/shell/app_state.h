#pragma once
// The run-time state the main window owns. The open file and its presence flags live in
// DataFile; this is everything else that is reset at start-up.

#include "store/users.h"

#include <array>
#include <string>

namespace qv::shell {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Colours handed out in turn to highlighted lessons.
inline constexpr std::array<Rgb, 10> HighlightPalette{{
    {89, 172, 255}, {255, 74, 74}, {255, 170, 255}, {180, 251, 108}, {219, 149, 151},
    {135, 233, 210}, {210, 74, 255}, {225, 243, 207}, {207, 243, 235}, {131, 186, 154},
}};

struct AppState {
    std::string DataFilePath;
    bool DataLoaded = false;
    bool DataChanged = false;
    bool Closing = false;
    bool QuitWithoutAsking = false;
    store::LoginState login;
    // Index 0 is a blank; 1..7 Monday..Sunday.
    std::array<std::string, 8> WeekName{" ", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    // 1 morning, 2 afternoon, 3 evening; index 0 stays empty.
    std::array<std::string, 4> NoonName{"", "上午", "下午", "晚上"};
    std::string KaiTiName;
    int highlightTurn = 0;
    bool schedulingPending = false;       // Back from the subjects page goes on to scheduling
    bool temporaryTimetableOpen = false;  // a timetable page shows a temporary timetable
};

}  // namespace qv::shell
