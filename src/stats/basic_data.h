#pragma once
// The six rows of the basic-data summary ("基本数据"), from the model with its demands and the
// stored timetable's placed units loaded.

#include "engine/timetable_model.h"

#include <string>
#include <utility>
#include <vector>

namespace qv::stats {

// (统计项目, 统计结果) pairs in the order the window lists them.
std::vector<std::pair<std::string, std::string>> basicDataRows(const engine::TimetableModel& m);

}  // namespace qv::stats
