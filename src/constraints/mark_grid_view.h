#pragma once
// The week grid of the preset editors: one cell per taught day and period showing the mark the
// chosen grids share, a click cycling it and a right-click menu setting it.

#include "constraints/preset_marks.h"

#include <QTableWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace qv::app {
class PageHost;
}

namespace qv::constraints {

// The taught week as the grid shows it.
struct PresetWeek {
    std::vector<int> weekdays;              // taught, in order
    std::array<std::string, 8> weekName{};  // by weekday
    int periods = 0;
    std::vector<std::string> jieName;       // by period, [0] unused
};
PresetWeek loadPresetWeek(app::PageHost& host);

class MarkGridView : public QTableWidget {
public:
    explicit MarkGridView(QWidget* parent);

    void setWeek(const PresetWeek& week);
    const PresetWeek& week() const { return week_; }
    // The grids a click writes to; none chosen leaves the grid blank and deaf.
    std::function<std::vector<MarkGrid*>()> chosen;
    // Asked before a click on a slot where the chosen grids differ; true sets it to automatic.
    std::function<bool()> confirmMixed;
    std::string mixedText = "各班不同";
    void showMarks();

private:
    void writeMark(int row, int col, uint8_t mark);
    PresetWeek week_;
};

}  // namespace qv::constraints
