#pragma once
// The distribution view "教师、课程分布情况": for every teacher and every subject, lessons per
// period and per weekday.

#include "views/cell_text.h"

#include <string>
#include <vector>

namespace qv::views {

struct DistributionRow {
    std::string name;
    int32_t total = 0;
    std::vector<int32_t> counts;  // periods 1..P, then the taught days in order
};

struct Distribution {
    std::vector<std::string> captions;  // "合计", the period names, the day names
    std::vector<DistributionRow> rows;  // teachers 1..TeaOldNum, then subjects 1..KemuOldNum
};

// Teachers count their cells of the main teacher grid; subjects count the main class cells of
// every class, so a merged lesson counts once per class.
Distribution countDistribution(const TimetableModel& m, const LessonGrids& g);

// A count as the table shows it: empty below 1 (the total always shows).
std::string distributionCellText(int32_t count, bool isTotal);

}  // namespace qv::views
