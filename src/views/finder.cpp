/*
 * Scans the names in order and returns the first index whose name or pinyin initials match the
 * typed text, else -1.
 */
#include "views/finder.h"

#include "text/pinyin.h"

namespace qv::views {

int findTimetableEntry(const std::vector<std::string>& names, std::string_view typed)
{
    if (typed.empty() || typed == "查找班级" || typed == "查找教师")
        return -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (text::finderMatches(names[i], text::GetPyChar(names[i]), typed))
            return static_cast<int>(i);
    return -1;
}

}  // namespace qv::views
