/*
 * Checks one class's timetable at a given level against the loaded settings and returns readable
 * lines, one per problem found. countClass first tallies lessons by part of day, period and
 * weekday for each subject of the class and for each of its teachers across all their classes,
 * reporting teacher-pair clashes on the way. The check functions then compare these counts and the
 * grids with custom conditions, presets, same-day and order exclusions, double lessons and
 * progress across the grade. ShowKbInfo_B adds the count of lessons still in the holding area, and
 * a success line when nothing was found.
 */
#include "views/kb_checks.h"

#include "text/index.h"
#include "views/holding_area.h"

#include <cstdlib>

namespace qv::views {

namespace {

int32_t subjectOf(const TimetableModel& m, int32_t d) { return m.RenkeKe[at(d)]; }

std::string whenText(const TimetableModel& m, int slot)
{
    return m.WeekName[at(m.weekdayOfSlot(slot))] + m.JieName[at(m.SlotPeriod[at(slot)])];
}

const std::string& subjectName(const TimetableModel& m, int k) { return nameOf(m.KemuName, k); }
const std::string& teacherName(const TimetableModel& m, int t) { return nameOf(m.TeaName, t); }

bool taughtInClass(const TimetableModel& m, int cls, int k) { return m.kemuJieshu(cls, k) > 0; }

// Counts sit in flat arrays at row (subject or teacher id) times the scope's width plus the index;
// for example, subject 3 on weekday 2 sits at 3 * kDayWidth + 2.
void countLesson(std::vector<int32_t>& part, std::vector<int32_t>& period, std::vector<int32_t>& day, int row,
                 const TimetableModel& m, int slot)
{
    part[at(row * ClassCounts::kPartWidth + m.SlotPart[at(slot)])]++;
    period[at(row * ClassCounts::kPeriodWidth + m.SlotPeriod[at(slot)])]++;
    day[at(row * ClassCounts::kDayWidth + m.weekdayOfSlot(slot))]++;
}

// One condition scope (part of day, weekday or period) with the indexes it is checked at.
struct Scope {
    int width = 0;
    std::vector<int> indexes;
    std::vector<std::string> labels;  // by index
};

// The scopes come back as part, weekday and period, the order in which checkCustomConditions pairs
// them with its condition tables and count arrays.
std::vector<Scope> conditionScopes(const TimetableModel& m)
{
    Scope part{ClassCounts::kPartWidth, {1, 2, 3}, std::vector<std::string>(4)};
    for (int i = 1; i <= 3; ++i)
        part.labels[at(i)] = m.NoonName[at(i)];
    Scope day{ClassCounts::kDayWidth, {}, std::vector<std::string>(8)};
    // Weekday indexes come from DayToWeek, so only the school days are checked, and their labels
    // are placed by weekday number.
    for (int d = 1; d <= m.theDay; ++d) {
        const int w = m.DayToWeek[at(d)];
        day.indexes.push_back(w);
        day.labels[at(w)] = m.WeekName[at(w)];
    }
    Scope period{ClassCounts::kPeriodWidth, {}, std::vector<std::string>(ClassCounts::kPeriodWidth)};
    for (int p = 1; p <= m.periodsPerDay(); ++p) {
        period.indexes.push_back(p);
        period.labels[at(p)] = m.JieName[at(p)];
    }
    return {part, day, period};
}

void conditionLines(const std::string& name, const std::string& scope, int32_t n, int32_t exact, int32_t atMost,
                    int32_t atLeast, CheckLines& lines)
{
    const std::string head = "条件：" + name + " " + scope;
    const std::string tail = ",目前排了" + std::to_string(n) + "节，并不相符。";
    // Each rule is tested on its own, so one count can give several lines: exact 2 and at most 2
    // with 3 lessons gives two. An exact of -1 means never, and 0 leaves a rule unset.
    if (exact == -1 && n > 0)
        lines.push_back(head + "设置为不排" + tail);
    if (exact > 0 && n != exact)
        lines.push_back(head + "固定要排" + std::to_string(exact) + "节" + tail);
    if (atMost > 0 && n > atMost)
        lines.push_back(head + "最多排" + std::to_string(atMost) + "节" + tail);
    if (atLeast > 0 && n < atLeast)
        lines.push_back(head + "最少排" + std::to_string(atLeast) + "节" + tail);
}

int32_t teacherCond(const engine::Grid<int32_t>& table, int t, int i)
{
    // A teacher or index outside the table reads as 0, which means no condition.
    return table.contains(t, i) ? table(t, i) : 0;
}

uint8_t subjectMark(const TimetableModel& m, int k, int cls, int s)
{
    // Subjects beyond the preset table have no mark.
    return k < m.TeshuKe.subjects() ? m.teshuKe(k, cls, s) : 0;
}

uint8_t teacherMark(const TimetableModel& m, int t, int s) { return m.TeshuTea.contains(t, s) ? m.teshuTea(t, s) : 0; }

}  // namespace

ClassCounts countClass(const TimetableModel& m, const LessonGrids& g, int cls, CheckLines& lines)
{
    ClassCounts n;
    n.subjects = m.KemuOldNum;
    n.teachers = m.TeaOldNum;
    // The arrays get one row more than the subject or teacher count, so ids index them directly.
    const size_t ks = at(m.KemuOldNum + 1), ts = at(m.TeaOldNum + 1);
    n.subjectPart.assign(ks * ClassCounts::kPartWidth, 0);
    n.subjectPeriod.assign(ks * ClassCounts::kPeriodWidth, 0);
    n.subjectDay.assign(ks * ClassCounts::kDayWidth, 0);
    n.teacherPart.assign(ts * ClassCounts::kPartWidth, 0);
    n.teacherPeriod.assign(ts * ClassCounts::kPeriodWidth, 0);
    n.teacherDay.assign(ts * ClassCounts::kDayWidth, 0);
    n.teacherOfClass.assign(ts, 0);
    for (int s = 1; s <= m.slotCount(); ++s) {
        // Both lesson grids of the class are read, and a negative entry is an empty slot.
        for (int32_t d : {g.Renke_B(cls, s), g.Renke_B2(cls, s)}) {
            if (d < 0)
                continue;
            const int t = m.RenkeTea[at(d)];
            const int u = m.teacherPartner(t);
            // Teachers set apart by teacherPartner are reported when the partner also has a lesson
            // in the same slot.
            if (u > 0 && m.validTeacher(u) && engine::TimetableModel::teacherTeaches(g, u, s))
                lines.push_back("“" + teacherName(m, t) + "”与“" + teacherName(m, u) + "”设置了互斥，但于" +
                                whenText(m, s) + "两人同时有课。");
            countLesson(n.subjectPart, n.subjectPeriod, n.subjectDay, subjectOf(m, d), m, s);
            // Marks the teacher as one of this class's, which decides whose counts and conditions
            // are checked below.
            n.teacherOfClass[at(t)] = 1;
        }
    }
    for (int t = 1; t <= m.TeaOldNum; ++t) {
        if (!n.teacherOfClass[at(t)])
            continue;
        // A teacher's counts cover every slot of their own timetable, lessons in other classes
        // included, and the teacher conditions are compared with these totals.
        for (int s = 1; s <= m.slotCount(); ++s)
            for (int32_t d : {g.Renke_T(t, s), g.Renke_T2(t, s)})
                if (d >= 0)
                    countLesson(n.teacherPart, n.teacherPeriod, n.teacherDay, t, m, s);
    }
    return n;
}

void checkCustomConditions(const TimetableModel& m, int cls, const ClassCounts& n, CheckLines& lines)
{
    const std::vector<Scope> scopes = conditionScopes(m);
    const engine::ClassCondScope* classTables[3] = {&m.CondClassPart, &m.CondClassDay, &m.CondClassPeriod};
    const engine::TeacherCondScope* teacherTables[3] = {&m.CondTeacherPart, &m.CondTeacherDay, &m.CondTeacherPeriod};
    const std::vector<int32_t>* subjectCounts[3] = {&n.subjectPart, &n.subjectDay, &n.subjectPeriod};
    const std::vector<int32_t>* teacherCounts[3] = {&n.teacherPart, &n.teacherDay, &n.teacherPeriod};

    for (size_t sc = 0; sc < 3; ++sc) {
        const Scope& scope = scopes[sc];
        const auto& t = *classTables[sc];
        if (t.Exact.width() < scope.width)
            continue;  // conditions not loaded
        for (int k = 1; k <= m.KemuOldNum; ++k) {
            // Only subjects the class has lessons of are checked, so conditions set for other
            // subjects give no lines.
            if (!taughtInClass(m, cls, k))
                continue;
            for (int i : scope.indexes)
                conditionLines(subjectName(m, k), scope.labels[at(i)], (*subjectCounts[sc])[at(k * scope.width + i)],
                               t.Exact.get(cls, k, i), t.AtMost.get(cls, k, i), t.AtLeast.get(cls, k, i), lines);
        }
    }
    for (size_t sc = 0; sc < 3; ++sc) {
        const Scope& scope = scopes[sc];
        const auto& t = *teacherTables[sc];
        // Teacher tables get no width check; teacherCond reads missing entries as no condition.
        for (int te = 1; te <= m.TeaOldNum; ++te) {
            if (!n.teacherOfClass[at(te)])
                continue;
            for (int i : scope.indexes)
                conditionLines(teacherName(m, te), scope.labels[at(i)], (*teacherCounts[sc])[at(te * scope.width + i)],
                               teacherCond(t.Exact, te, i), teacherCond(t.AtMost, te, i), teacherCond(t.AtLeast, te, i),
                               lines);
        }
    }
}

void checkPresets(const TimetableModel& m, const LessonGrids& g, int cls, const ClassCounts& n, CheckLines& lines)
{
    for (int k = 1; k <= m.KemuOldNum; ++k) {
        if (!taughtInClass(m, cls, k))
            continue;
        for (int s = 1; s <= m.slotCount(); ++s) {
            const uint8_t mark = subjectMark(m, k, cls, s);
            const bool has = m.classHasSubject(g, cls, k, s);
            // Only a must mark without the lesson, or a never mark with it, is reported; other
            // marks give nothing.
            if (mark == engine::kMarkMust && !has)
                lines.push_back("预排：" + subjectName(m, k) + " 一定要排于" + whenText(m, s) + "，但没排。");
            else if (mark == engine::kMarkNever && has)
                lines.push_back("预排：" + subjectName(m, k) + " 不排于" + whenText(m, s) + "。");
        }
    }
    for (int t = 1; t <= m.TeaOldNum; ++t) {
        if (!n.teacherOfClass[at(t)])
            continue;
        for (int s = 1; s <= m.slotCount(); ++s) {
            const uint8_t mark = teacherMark(m, t, s);
            const bool has = engine::TimetableModel::teacherTeaches(g, t, s);
            if (mark == engine::kMarkMust && !has)
                lines.push_back("教师预设：" + teacherName(m, t) + " 一定要排于" + whenText(m, s) + "，但没排。");
            else if (mark == engine::kMarkNever && has)
                lines.push_back("教师预设：" + teacherName(m, t) + " 不排于" + whenText(m, s) + "。");
        }
    }
}

void checkSameDayExclusions(const TimetableModel& m, const LessonGrids& g, int cls, CheckLines& lines)
{
    const auto& pairs = m.ExclusivePairs;
    if (pairs.empty())
        return;
    const int P = m.periodsPerDay();
    for (int day = 1; day <= m.theDay; ++day) {
        // A day's slots are taken as the run from its first period to its last.
        const int first = m.slotOfOrdinal(day, 1), last = m.slotOfOrdinal(day, P);
        for (int i = first; i <= last; ++i) {
            // Only the first lesson grid of the class is read here.
            const int32_t d = g.Renke_B(cls, i);
            if (d < 0)
                continue;
            const int x = subjectOf(m, d);
            for (size_t j = 0; j < pairs.size(); ++j) {
                // ExclusivePairs is a flat list of pairs, and j ^ 1 gives the partner of entry j
                // (0 with 1, 2 with 3), so either order within a day is found; an odd last entry
                // has no partner and is skipped.
                if (pairs[j] != x || (j ^ 1) >= pairs.size())
                    continue;
                const int y = pairs[j ^ 1];
                for (int later = i + 1; later <= last; ++later) {
                    const int32_t e = g.Renke_B(cls, later);
                    if (e >= 0 && subjectOf(m, e) == y) {
                        lines.push_back("条件：“" + subjectName(m, x) + "”和“" + subjectName(m, y) +
                                        "”原定义为不排在同一天，但在" + m.WeekName[at(m.weekdayOfSlot(i))] + "的" +
                                        std::to_string(m.SlotPeriod[at(i)]) + "、" +
                                        std::to_string(m.SlotPeriod[at(later)]) + "节有课。");
                        // One line per lesson and pair entry: the first later lesson of the
                        // partner subject is enough.
                        break;
                    }
                }
            }
        }
    }
}

void checkAdjacentOrder(const TimetableModel& m, const LessonGrids& g, int cls, CheckLines& lines)
{
    for (int i = 1; i < m.slotCount(); ++i) {
        // Only slot pairs that adjacent accepts are compared.
        if (!m.adjacent(i, i + 1))
            continue;
        for (int32_t d1 : {g.Renke_B(cls, i), g.Renke_B2(cls, i)}) {
            if (d1 < 0)
                continue;
            for (int32_t d2 : {g.Renke_B(cls, i + 1), g.Renke_B2(cls, i + 1)}) {
                if (d2 < 0)
                    continue;
                // Both lists are read as (first, second) pairs, and only the first subject placed
                // straight before the second is reported; the reverse order passes.
                for (const auto* pairs : {&m.ExclusivePairs, &m.AdjacencyPairs})
                    for (size_t j = 0; j + 1 < pairs->size(); j += 2)
                        if (subjectOf(m, d1) == (*pairs)[j] && subjectOf(m, d2) == (*pairs)[j + 1])
                            lines.push_back("条件：" + whenText(m, i) + "发现 " + subjectName(m, (*pairs)[j]) +
                                            " 排于 " + subjectName(m, (*pairs)[j + 1]) + " 前面。");
            }
        }
    }
}

void checkDoubleLessons(const TimetableModel& m, const LessonGrids& g, int cls, CheckLines& lines)
{
    for (int k = 1; k <= m.KemuOldNum; ++k) {
        // lianpai gives the wanted number of double lessons per subject; a subject outside it, or
        // with 0, wants none.
        const int32_t wanted = at(k) < m.lianpai.size() ? m.lianpai[at(k)] : 0;
        if (wanted <= 0 || !taughtInClass(m, cls, k))
            continue;
        bool inDouble = false, tripled = false;
        int doubles = 0;
        for (int i = 2; i <= m.slotCount() && !tripled; ++i) {
            const int32_t d = g.Renke_B(cls, i);
            if (d < 0)
                continue;
            const int32_t before = g.Renke_B(cls, i - 1);
            // Two lessons form a pair only when both are this subject, in consecutive slots of the
            // same part of the same day.
            const bool pair = subjectOf(m, d) == k && before >= 0 && subjectOf(m, before) == k &&
                              m.SlotPart[at(i)] == m.SlotPart[at(i - 1)] && m.SlotDay[at(i)] == m.SlotDay[at(i - 1)];
            if (!pair) {
                inDouble = false;
            } else if (inDouble) {
                // A pair straight after a pair is a run of three or more, so the hint is given and
                // this subject's count check is dropped. Example: K K K in one part gives the
                // hint, while K K, other, K K counts two doubles.
                lines.push_back("提示：" + subjectName(m, k) + " " + whenText(m, i - 1) + "出现连续几节连排，是否准确?");
                tripled = true;
            } else {
                inDouble = true;
                ++doubles;
            }
        }
        if (tripled)
            continue;
        const std::string head = "科目：" + subjectName(m, k) + " 设置为连堂" + std::to_string(wanted) + "次";
        // With 2 doubles wanted and 1 found, the second line reports 1.
        if (doubles == 0)
            lines.push_back(head + ",未有连堂。");
        else if (doubles != wanted)
            lines.push_back(head + ",但现有连堂为" + std::to_string(doubles) + "次");
    }
}

void checkProgress(const TimetableModel& m, const LessonGrids& g, int cls, CheckLines& lines)
{
    const int grade = m.BanInJi[at(cls)];
    const std::vector<int32_t>& classes = m.classesOfGrade(grade);
    std::vector<int> counts(classes.size());
    for (int k = 1; k <= m.KemuOldNum; ++k) {
        // Only subjects flagged in SubjectJdyz and taught in the class are compared.
        if (at(k) >= m.SubjectJdyz.size() || !m.SubjectJdyz[at(k)] || !taughtInClass(m, cls, k))
            continue;
        std::fill(counts.begin(), counts.end(), 0);
        int own = 0;
        for (int i = 1; i <= m.slotCount(); ++i) {
            // Keeps running counts, slot by slot, of this subject's lessons in each class of the
            // grade.
            for (size_t l = 0; l < classes.size(); ++l)
                counts[l] += m.classHasSubject(g, classes[l], k, i) ? 1 : 0;
            if (!m.classHasSubject(g, cls, k, i))
                continue;
            ++own;
            bool apart = false;
            for (int c : counts)
                apart = apart || std::abs(own - c) > 1;
            if (apart) {
                lines.push_back("提示：" + subjectName(m, k) + " 可能存在进度不一致的情况(也可能是该科未排完整)。");
                break;
            }
        }
    }
}

CheckLines conditionChecks(const TimetableModel& m, const LessonGrids& g, int cls, bool progress)
{
    CheckLines lines;
    if (!m.validClass(cls))
        return lines;
    // countClass runs first because the condition and preset checks need its counts and teacher
    // marks; its clash lines therefore come first.
    const ClassCounts n = countClass(m, g, cls, lines);
    checkCustomConditions(m, cls, n, lines);
    checkPresets(m, g, cls, n, lines);
    checkSameDayExclusions(m, g, cls, lines);
    checkAdjacentOrder(m, g, cls, lines);
    checkDoubleLessons(m, g, cls, lines);
    if (progress)
        checkProgress(m, g, cls, lines);
    return lines;
}

CheckLines ShowKbInfo_B(const TimetableModel& m, const LessonGrids& g, int cls, bool progress)
{
    if (!m.validClass(cls))
        return {};
    CheckLines lines = conditionChecks(m, g, cls, progress);
    // A timetable with lessons still waiting is not finished, whatever the conditions say.
    if (const int waiting = holdingCount(m, g, TimetableKind::Class, cls); waiting > 0)
        lines.push_back("课程暂放区还有" + std::to_string(waiting) + "节课未排入课程表。");
    if (lines.empty())
        lines.push_back(progress ? "太棒了！课程完全符合设置要求。" : "不考虑进度一致的情况下，课程完全符合设置要求。");
    return lines;
}

}  // namespace qv::views
