#pragma once
// The finder box "查找：" of the timetable page.

#include <string>
#include <string_view>
#include <vector>

namespace qv::views {

// The first entry of the shown drop-down whose name contains the text or whose pinyin initials
// contain it upper-cased; -1 for none, for an empty text and for the box's own prompts
// "查找班级" and "查找教师".
int findTimetableEntry(const std::vector<std::string>& names, std::string_view typed);

}  // namespace qv::views
