#pragma once
// The percentage of a run: lesson units placed of the units to place, reported only when the
// whole percentage changes, so that whoever shows it is called rarely.

#include "engine/timetable_model.h"

#include <algorithm>
#include <functional>

namespace qv::engine {

class RunProgress {
public:
    explicit RunProgress(std::function<void(int)> report = {}) : report_(std::move(report)) {}

    // Shows a percentage as it is (the run's own steps before placement starts).
    void show(int percent)
    {
        ShownPercent = percent;
        if (report_)
            report_(percent);
    }
    // After a placement: floor(UnitsDone / TotalUnits * 100), shown when it changed.
    void update(const TimetableModel& m)
    {
        int percent = 0;
        if (m.run().TotalUnits > 0)
            percent = static_cast<int>(static_cast<int64_t>(m.run().UnitsDone) * 100 / m.run().TotalUnits);
        percent = std::clamp(percent, 0, 100);
        if (percent != ShownPercent)
            show(percent);
    }

    int ShownPercent = 0;

private:
    std::function<void(int)> report_;
};

}  // namespace qv::engine
