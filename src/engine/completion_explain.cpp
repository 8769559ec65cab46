// Why the leftovers stay unplaced: the reasons each slot refuses, and the lessons that alone
// stand in the way.

#include "engine/completion.h"
#include "text/index.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace qv::engine {

namespace {

// Builds d's display name from its class, subject and teacher names, with the teacher in
// parentheses.
std::string lessonName(const TimetableModel& m, int32_t d)
{
    return m.BanName[at(m.RenkeBan[at(d)])] + m.KemuName[at(m.RenkeKe[at(d)])] + "(" + m.TeaName[at(m.RenkeTea[at(d)])] + ")";
}

// The one whole lesson (not merged) standing in d's way at J, where the scorer would take d's
// next lesson there once it left; -1 otherwise. The lesson is taken out to ask and put back.
int32_t soleBlocker(TimetableModel& m, const SlotRanker& ranker, int32_t d, int J, LessonSize size)
{
    const int c = m.RenkeBan[at(d)], t = m.RenkeTea[at(d)];
    // Gives up when d is merged, the class slot is fixed, or either second cell holds anything, so
    // that at most one whole lesson can stand in the way.
    if (m.merged(d) || m.fixedActivity(c, J) || m.Renke_B2(c, J) != kEmptyCell || m.Renke_T2(t, J) != kEmptyCell)
        return -1;
    // x is the class cell's lesson, or else the teacher's. Each cell must hold x or be empty: a
    // class cell with 5 and an empty teacher cell pass, but a teacher cell with 7 beside it fails.
    const int32_t a = m.Renke_B(c, J), b = m.Renke_T(t, J);
    const int32_t x = a >= 0 ? a : b;
    if (x < 0 || x == d || (a != x && a != kEmptyCell) || (b != x && b != kEmptyCell) || m.merged(x))
        return -1;
    // The rank is read before the cancel so that placeWhole puts x back exactly as it stood,
    // whatever the ranker answers.
    const int32_t xRank = m.RankGrid(m.RenkeBan[at(x)], J);
    m.CancelPai(x, J, LessonPart::Whole);
    const bool fits = ranker.PaiRank(d, J, {.size = size, .rulesOnly = true}) > 0;
    m.placeWhole(x, J, xRank);
    return fits ? x : -1;
}

}  // namespace

std::vector<std::string> explainUnplaced(TimetableModel& m, const SlotRanker& ranker)
{
    static const char* const kVetoText[] = {"其他",         "固定活动",         "预设不排",     "同时上课班数已满",
                                            "教师已有课",   "午休前后连课",     "科目相邻或同日互斥", "连堂规则",
                                            "自定条件不排", "自定节数上限",     "留给自定条件", "配偶教师或合班班级不便",
                                            "同年级进度一致", "分数未达门槛"};
    std::vector<std::string> lines;
    for (int32_t d : m.demandsInRunOrder()) {
        const int c = m.RenkeBan[at(d)], t = m.RenkeTea[at(d)];
        const int32_t left = m.remainingUnits(d);
        if (m.classExcluded(c) || left <= 0)
            continue;
        // A remainder that is not a multiple of kWholeUnits leaves a half lesson, so every slot
        // and every cell is judged for a half.
        const LessonSize size = left % kWholeUnits != 0 ? LessonSize::Half : LessonSize::Whole;
        auto free = [&](int32_t a, int32_t b) {
            return size == LessonSize::Half ? TimetableModel::freeForHalf(a, b) : TimetableModel::freeForWhole(a, b);
        };
        std::vector<std::string> blockedBy;  // slots one lesson's move would open, with that lesson
        // reasons counts the slots under each text, and order keeps the texts in the order slots
        // first met them, so the line lists reasons in that order.
        std::map<std::string, int> reasons;
        std::vector<std::string> order;
        auto count = [&](const std::string& why) {
            if (reasons[why]++ == 0)
                order.push_back(why);
        };
        for (int J = 1; J <= m.slotCount(); ++J) {
            bool membersBusy = false;
            // A member is busy when its own class cell at J is not free; d's own class is checked
            // on its own below.
            for (int32_t e : m.groupDemands(m.RenkeHeban[at(d)]))
                membersBusy = membersBusy || (e != d && !free(m.Renke_B(m.RenkeBan[at(e)], J), m.Renke_B2(m.RenkeBan[at(e)], J)));
            // The sole blocker is looked for in every slot, apart from the reason counted for it
            // below.
            if (const int32_t x = soleBlocker(m, ranker, d, J, size); x >= 0)
                blockedBy.push_back(m.WeekName[at(m.weekdayOfSlot(J))] + m.JieName[at(m.SlotPeriod[at(J)])] + "的" + lessonName(m, x));
            // Each slot is counted once, under the first reason that applies. When none does, the
            // ranker's veto code indexes kVetoText.
            if (m.fixedActivity(c, J))
                count("固定活动");
            else if (!free(m.Renke_B(c, J), m.Renke_B2(c, J)))
                count("班级已有课");
            else if (!free(m.Renke_T(t, J), m.Renke_T2(t, J)))
                count("教师已有课");
            else if (membersBusy)
                count("合班班级已有课");
            else
                count(kVetoText[static_cast<size_t>(ranker.whyVetoed(d, J, {.size = size}))]);
        }
        std::string text = lessonName(m, d) + "有" + unitsText(left) + "节未排：";
        for (size_t i = 0; i < order.size(); ++i)
            text += (i ? "，" : "") + order[i] + std::to_string(reasons[order[i]]) + "个课节";
        if (!blockedBy.empty()) {
            // Only the first six blocking slots are named. If there are more, the total count of
            // blocking slots follows.
            constexpr size_t kNamed = 6;
            text += "；只被一节课挡住：";
            for (size_t i = 0; i < std::min(kNamed, blockedBy.size()); ++i)
                text += (i ? "，" : "") + blockedBy[i];
            if (blockedBy.size() > kNamed)
                text += "等" + std::to_string(blockedBy.size()) + "个课节";
        }
        lines.push_back(text + "。");
    }
    return lines;
}

}  // namespace qv::engine
