/*
 * Builds the basic-data summary rows from a model with its demands and placed units loaded. The
 * rows cover the week size, the periods in each part of the day, the counts of classes, subjects
 * and teachers, and how many demanded units are placed.
 */
#include "stats/basic_data.h"

namespace qv::stats {

std::vector<std::pair<std::string, std::string>> basicDataRows(const engine::TimetableModel& m)
{
    using engine::unitsText;
    using std::to_string;
    const int32_t P = m.periodsPerDay();
    // Each demand adds its required units to total and what Paied reports as placed. The "还有…节未排"
    // clause appears only when the two differ: total 300 and placed 280 add "20 not placed".
    int32_t total = 0, placed = 0;
    for (int32_t d = 0; d < m.RenKeNum; ++d) {
        total += m.RenkeJieshu[static_cast<size_t>(d)];
        placed += m.Paied(d);
    }
    std::string lessons = "任课总数共" + unitsText(total) + "节，已排" + unitsText(placed) + "节";
    if (total != placed)
        lessons += "，还有" + unitsText(total - placed) + "节未排";
    return {
        {"总课时数", to_string(m.theDay) + "天×" + to_string(P) + "节=" + to_string(m.theDay * P) + "节"},
        {"每天节数", "上午:" + to_string(m.mor) + "节;下午:" + to_string(m.aft) + "节;晚上:" + to_string(m.nig) + "节"},
        {"班数", "共" + to_string(m.MaxBanID) + "班"},
        {"课程数", "共" + to_string(m.KemuOldNum) + "科"},
        {"教师数", "共" + to_string(m.TeaOldNum) + "人"},
        {"任课总数", lessons},
    };
}

}  // namespace qv::stats
