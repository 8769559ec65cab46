#include "engine/timetable_verify.h"

#include "engine/completion.h"
#include "engine/constraints.h"
#include "engine/inputs.h"
#include "engine/timetable_model.h"
#include "store/database.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace qv::engine {

namespace {

size_t z(int v) { return static_cast<size_t>(v); }

struct Lesson {
    int row = 0;  // position in kechenbd, 1-based
    int c = 0, t = 0, k = 0, w = 0, p = 0, half = 0;  // half: 0 whole, 1 first half, 2 second half
    int s = 0;
    int32_t d = -1;
    int units() const { return half == 0 ? kWholeUnits : kHalfUnits; }
};

class Verifier {
public:
    explicit Verifier(store::Database& db) : db_(db) {}

    VerifyReport run()
    {
        loadBaseData(db_, m_);
        LoadMyPaiOpt(db_, m_);
        m_.applyRunOptions(loadPaiOpt(db_));
        for (int32_t d : m_.Ungrouped)
            warning(cls(m_.RenkeBan[z(d)]) + ", " + ke(m_.RenkeKe[z(d)]) + " (" + m_.TeaName[z(m_.RenkeTea[z(d)])] +
                    "): taken out of its merged group as a lesson of its own (a half lesson cannot be merged)");
        readLessons();
        byClass_.assign(z(m_.MaxBanID + 1), std::vector<std::vector<size_t>>(z(m_.slotCols())));
        byTeacher_.assign(z(m_.TeaOldNum + 1), std::vector<std::vector<size_t>>(z(m_.slotCols())));
        placed_.assign(z(m_.RenKeNum), 0);
        for (size_t i = 0; i < lessons_.size(); ++i) {
            const Lesson& l = lessons_[i];
            byClass_[z(l.c)][z(l.s)].push_back(i);
            byTeacher_[z(l.t)][z(l.s)].push_back(i);
            placed_[z(l.d)] += l.units();
        }
        checkWeeklyCounts();
        checkOccupancy();
        checkMergedGroups();
        checkCountLimits();
        checkSameSubjectAdjacent();
        checkNoonBreak();
        checkParallelLimits();
        checkPartners();
        checkSameDayExclusion();
        checkAdjacency();
        return std::move(report_);
    }

private:
    void violation(const std::string& text) { add(true, text); }
    void warning(const std::string& text) { add(false, text); }
    void add(bool isViolation, const std::string& text)
    {
        report_.findings.push_back({isViolation, (isViolation ? "violation: " : "warning: ") + text});
        ++(isViolation ? report_.violations : report_.warnings);
    }

    std::string at(int s) const { return m_.WeekName[z(m_.weekdayOfSlot(s))] + m_.JieName[z(m_.SlotPeriod[z(s)])]; }
    std::string cls(int c) const { return "class " + m_.BanName[z(c)]; }
    std::string tea(int t) const { return "teacher " + m_.TeaName[z(t)]; }
    std::string ke(int k) const { return m_.KemuName[z(k)]; }
    bool mustAt(const Lesson& l) const { return m_.teshuKe(l.k, l.c, l.s) == kMarkMust || m_.teshuTea(l.t, l.s) == kMarkMust; }
    bool classHasSubject(int c, int k, int s) const
    {
        for (size_t i : byClass_[z(c)][z(s)])
            if (lessons_[i].k == k)
                return true;
        return false;
    }

    // Every row on its own: it must name a teaching assignment on a slot of the week that is
    // open to it.
    void readLessons()
    {
        auto st = db_.prepare("select theban, thetea, theke, theday, thejie, ishalf from kechenbd order by rowid");
        int row = 0;
        while (st.step()) {
            Lesson l;
            l.row = ++row;
            l.c = static_cast<int>(st.getInt(0));
            l.t = static_cast<int>(st.getInt(1));
            l.k = static_cast<int>(st.getInt(2));
            l.w = static_cast<int>(st.getInt(3));
            l.p = static_cast<int>(st.getInt(4));
            const auto h = st.getInt(5);
            l.half = h == 1 || h == 2 ? static_cast<int>(h) : 0;
            ++report_.lessons;
            const std::string rowText = "lesson row " + std::to_string(l.row);
            if (!m_.validClass(l.c) || !m_.validTeacher(l.t) || !m_.validSubject(l.k)) {
                violation(rowText + " names a class, teacher or subject that does not exist");
                continue;
            }
            l.s = m_.slotOf(l.w, l.p);
            if (l.s == 0 && l.w >= 1 && l.w <= 7 && !m_.DaySel[z(l.w)]) {
                violation(rowText + " (" + cls(l.c) + ", " + ke(l.k) + ") lies on a day that is not taught");
                continue;
            }
            if (l.s == 0) {
                violation(rowText + " (" + cls(l.c) + ", " + ke(l.k) + ") lies outside the week");
                continue;
            }
            l.d = m_.BTKtoRenkeid(l.c, l.t, l.k);
            if (l.d < 0) {
                violation(rowText + " (" + cls(l.c) + ", " + ke(l.k) + ", " + tea(l.t) + ") is no teaching assignment");
                continue;
            }
            const std::string what = cls(l.c) + ", " + at(l.s) + ": " + ke(l.k) + " (" + m_.TeaName[z(l.t)] + ")";
            if (m_.fixedActivity(l.c, l.s))
                violation(what + " on the fixed activity " + m_.gudinName(l.c, l.s));
            if (m_.teshuKe(l.k, l.c, l.s) == kMarkNever || m_.teshuTea(l.t, l.s) == kMarkNever)
                violation(what + " on a never mark");
            const int per = m_.SlotPeriod[z(l.s)], part = m_.SlotPart[z(l.s)];
            if (m_.CondClassPeriod.Exact.get(l.c, l.k, per) == -1 || m_.CondClassPart.Exact.get(l.c, l.k, part) == -1 ||
                m_.CondClassDay.Exact.get(l.c, l.k, l.w) == -1 || m_.CondTeacherPeriod.Exact(l.t, per) == -1 ||
                m_.CondTeacherPart.Exact(l.t, part) == -1 || m_.CondTeacherDay.Exact(l.t, l.w) == -1)
                violation(what + " where a custom condition says never");
            lessons_.push_back(l);
        }
    }

    // Above the weekly count is a fault; below it the rest waits in the holding area.
    void checkWeeklyCounts()
    {
        for (int32_t d = 0; d < m_.RenKeNum; ++d) {
            const int32_t want = m_.RenkeJieshu[z(d)], got = placed_[z(d)];
            if (got > want)
                violation(cls(m_.RenkeBan[z(d)]) + ", " + ke(m_.RenkeKe[z(d)]) + " (" + m_.TeaName[z(m_.RenkeTea[z(d)])] +
                          "): " + unitsText(got) + " lessons placed of " + unitsText(want) + " a week");
            else
                report_.unplaced += want - got;
        }
    }

    // Custom "at most" and "exactly" limits per period, part and day, of a class's subject and of
    // a teacher. The scorer refuses a lesson once the count reached the limit, so "exactly N" is
    // never more than N; fewer is a wish it serves when it can, not a rule.
    void checkCountLimits()
    {
        const int N = m_.slotCount();
        auto over = [](int count, int32_t atMost, int32_t exact) {
            return (atMost > 0 && count > atMost) || (exact > 0 && count > exact);
        };
        auto scopeText = [&](int scope, int i) {
            return scope == 0 ? m_.JieName[z(i)] : scope == 1 ? m_.NoonName[z(i)] : m_.WeekName[z(i)];
        };
        auto index = [&](int scope, int s) {
            return scope == 0 ? m_.SlotPeriod[z(s)] : scope == 1 ? static_cast<int>(m_.SlotPart[z(s)]) : m_.weekdayOfSlot(s);
        };
        const ClassCondScope* classScopes[3] = {&m_.CondClassPeriod, &m_.CondClassPart, &m_.CondClassDay};
        const TeacherCondScope* teacherScopes[3] = {&m_.CondTeacherPeriod, &m_.CondTeacherPart, &m_.CondTeacherDay};
        for (int scope = 0; scope < 3; ++scope) {
            // Slots, not lessons: the two halves of a slot count once.
            std::map<std::tuple<int, int, int>, int> classCount;  // class, subject, index
            std::map<std::pair<int, int>, int> teacherCount;       // teacher, index
            for (int c = 1; c <= m_.MaxBanID; ++c)
                for (int s = 1; s <= N; ++s) {
                    std::set<int> subjects;
                    for (size_t i : byClass_[z(c)][z(s)])
                        subjects.insert(lessons_[i].k);
                    for (int k : subjects)
                        ++classCount[{c, k, index(scope, s)}];
                }
            for (int t = 1; t <= m_.TeaOldNum; ++t)
                for (int s = 1; s <= N; ++s)
                    if (!byTeacher_[z(t)][z(s)].empty())
                        ++teacherCount[{t, index(scope, s)}];
            const auto& cs = *classScopes[scope];
            for (const auto& [key, count] : classCount) {
                const auto [c, k, i] = key;
                if (over(count, cs.AtMost.get(c, k, i), cs.Exact.get(c, k, i)))
                    violation(cls(c) + ", " + ke(k) + ": " + std::to_string(count) + " lessons in " + scopeText(scope, i) +
                              " beyond its custom limit");
            }
            const auto& ts = *teacherScopes[scope];
            for (const auto& [key, count] : teacherCount) {
                const auto [t, i] = key;
                if (over(count, ts.AtMost(t, i), ts.Exact(t, i)))
                    violation(tea(t) + ": " + std::to_string(count) + " lessons in " + scopeText(scope, i) +
                              " beyond the custom limit");
            }
        }
    }

    bool mustIn(const std::vector<size_t>& ids) const
    {
        return std::any_of(ids.begin(), ids.end(), [&](size_t i) { return mustAt(lessons_[i]); });
    }

    // Run option "no two lessons of a subject in a row" (a subject without double periods).
    void checkSameSubjectAdjacent()
    {
        if (m_.ConsecutiveRule != 2)
            return;
        for (int c = 1; c <= m_.MaxBanID; ++c)
            for (int s = 1; s < m_.slotCount(); ++s) {
                if (!m_.adjacent(s, s + 1))
                    continue;
                for (int k = 1; k <= m_.KemuOldNum; ++k) {
                    if (m_.lianpai[z(k)] > 0 || !classHasSubject(c, k, s) || !classHasSubject(c, k, s + 1))
                        continue;
                    const std::string text = cls(c) + ", " + at(s) + ": " + ke(k) + " twice in a row";
                    if (mustIn(byClass_[z(c)][z(s)]) || mustIn(byClass_[z(c)][z(s + 1)]))
                        warning(text + " (a must slot)");
                    else
                        violation(text);
                }
            }
    }

    // Run option "no teacher across the noon break": the last morning and first afternoon period.
    void checkNoonBreak()
    {
        if (m_.NoonBreakRule != 2 || m_.mor < 1 || m_.aft < 1)
            return;
        for (int day = 1; day <= m_.theDay; ++day) {
            const int a = m_.slotOfOrdinal(day, m_.mor), b = a + 1;
            for (int t = 1; t <= m_.TeaOldNum; ++t) {
                const auto &x = byTeacher_[z(t)][z(a)], &y = byTeacher_[z(t)][z(b)];
                if (x.empty() || y.empty())
                    continue;
                const std::string text = tea(t) + ", " + m_.WeekName[z(m_.DayToWeek[z(day)])] + ": lessons across the noon break";
                if (mustIn(x) || mustIn(y))
                    warning(text + " (a must slot)");
                else
                    violation(text);
            }
        }
    }

    // A slot holds one whole lesson, or one lesson in each half. Lessons of one merged group are
    // one lesson for their teacher.
    static bool fits(const std::vector<int>& halves)
    {
        int whole = 0, first = 0, second = 0;
        for (int h : halves)
            ++(h == 0 ? whole : h == 1 ? first : second);
        return whole == 0 ? first <= 1 && second <= 1 : whole == 1 && first == 0 && second == 0;
    }

    std::string listed(const std::vector<size_t>& ids, bool classNames) const
    {
        std::string s;
        for (size_t i : ids)
            s += (s.empty() ? "" : ", ") + ke(lessons_[i].k) + "(" +
                 (classNames ? m_.BanName[z(lessons_[i].c)] : m_.TeaName[z(lessons_[i].t)]) + ")";
        return s;
    }

    void checkOccupancy()
    {
        const int N = m_.slotCount();
        for (int c = 1; c <= m_.MaxBanID; ++c)
            for (int s = 1; s <= N; ++s) {
                const auto& ids = byClass_[z(c)][z(s)];
                std::vector<int> halves;
                for (size_t i : ids)
                    halves.push_back(lessons_[i].half);
                if (!fits(halves))
                    violation(cls(c) + ", " + at(s) + ": lessons at once: " + listed(ids, false));
            }
        for (int t = 1; t <= m_.TeaOldNum; ++t)
            for (int s = 1; s <= N; ++s) {
                const auto& ids = byTeacher_[z(t)][z(s)];
                std::set<std::pair<int32_t, int>> groups;
                std::vector<int> halves;
                for (size_t i : ids) {
                    const Lesson& l = lessons_[i];
                    const int32_t heban = m_.RenkeHeban[z(l.d)];
                    if (heban >= 1 && !groups.insert({heban, l.half}).second)
                        continue;
                    halves.push_back(l.half);
                }
                if (!fits(halves))
                    violation(tea(t) + ", " + at(s) + ": lessons at once: " + listed(ids, true));
            }
    }

    // The members of a merged group stand in the same slots.
    void checkMergedGroups()
    {
        std::map<int32_t, std::vector<int32_t>> groups;
        for (int32_t d = 0; d < m_.RenKeNum; ++d)
            if (m_.RenkeHeban[z(d)] >= 1)
                groups[m_.RenkeHeban[z(d)]].push_back(d);
        for (const auto& [heban, members] : groups) {
            if (members.size() < 2)
                continue;
            for (int s = 1; s <= m_.slotCount(); ++s) {
                std::vector<int32_t> present, missing;
                for (int32_t d : members) {
                    bool here = false;
                    for (size_t i : byClass_[z(m_.RenkeBan[z(d)])][z(s)])
                        here = here || lessons_[i].d == d;
                    (here ? present : missing).push_back(d);
                }
                if (present.empty() || missing.empty())
                    continue;
                std::string alone, apart;
                bool allPlaced = true;
                for (int32_t d : present)
                    alone += (alone.empty() ? "" : ", ") + m_.BanName[z(m_.RenkeBan[z(d)])];
                for (int32_t d : missing) {
                    apart += (apart.empty() ? "" : ", ") + m_.BanName[z(m_.RenkeBan[z(d)])];
                    allPlaced = allPlaced && placed_[z(d)] >= m_.RenkeJieshu[z(d)];
                }
                const std::string text = "merged group of " + ke(m_.RenkeKe[z(members[0])]) + ", " + at(s) + ": " +
                                         alone + " without " + apart;
                if (allPlaced)
                    warning(text + " (whose lessons are all placed elsewhere)");
                else
                    violation(text);
            }
        }
    }

    // Parallel limits: classes using one room kind, or one subject, in a slot. A merged group
    // comes in whole after its first class was scored, so it may go beyond by its other members.
    void checkParallelLimits()
    {
        const int N = m_.slotCount();
        auto check = [&](const std::string& what, int limit, auto&& uses) {
            for (int s = 1; s <= N; ++s) {
                int raw = 0;
                std::map<int32_t, int> byGroup;
                int largest = 0;
                for (int c = 1; c <= m_.MaxBanID; ++c) {
                    const auto& ids = byClass_[z(c)][z(s)];
                    auto it = std::find_if(ids.begin(), ids.end(), [&](size_t i) { return uses(lessons_[i].k); });
                    if (it == ids.end())
                        continue;
                    ++raw;
                    const int32_t heban = m_.RenkeHeban[z(lessons_[*it].d)];
                    largest = std::max(largest, heban >= 1 ? ++byGroup[heban] : 1);
                }
                if (raw <= limit)
                    continue;
                const std::string text = what + ", " + at(s) + ": " + std::to_string(raw) + " classes, limit " +
                                         std::to_string(limit);
                if (raw - largest < limit)
                    warning(text + " (a merged group came in together)");
                else
                    violation(text);
            }
        };
        if (m_.RoomsOn) {
            for (size_t r = 1; r < m_.Rooms.size(); ++r) {
                const Room& room = m_.Rooms[r];
                if (room.roomid != static_cast<int32_t>(r))
                    continue;
                check("room " + room.roomname, room.capacity(),
                      [&](int k) { return m_.roomid[z(k)] == static_cast<int32_t>(r); });
            }
        } else {
            for (int k = 1; k <= m_.KemuOldNum; ++k)
                if (m_.maxjie[z(k)] > 0)
                    check(ke(k), m_.maxjie[z(k)], [k](int other) { return other == k; });
        }
    }

    void checkPartners()
    {
        for (int t = 1; t <= m_.TeaOldNum; ++t) {
            const int partner = m_.teacherPartner(t);
            if (partner <= t)
                continue;  // each pair once
            for (int s = 1; s <= m_.slotCount(); ++s)
                if (!byTeacher_[z(t)][z(s)].empty() && !byTeacher_[z(partner)][z(s)].empty())
                    violation(tea(t) + " and " + tea(partner) + ", " + at(s) + ": teaching at once");
        }
    }

    // Subjects of an exclusion pair never on one day of a class. Waived where a must slot was
    // involved; the scorer looks for the other subject in the first half of a slot only.
    void checkSameDayExclusion()
    {
        const auto& pairs = m_.ExclusivePairs;
        const int P = m_.periodsPerDay();
        for (size_t i = 0; i + 1 < pairs.size(); i += 2)
            for (int c = 1; c <= m_.MaxBanID; ++c)
                for (int day = 1; day <= m_.theDay; ++day) {
                    std::vector<size_t> a, b;
                    for (int s = (day - 1) * P + 1; s <= day * P; ++s)
                        for (size_t id : byClass_[z(c)][z(s)]) {
                            if (lessons_[id].k == pairs[i])
                                a.push_back(id);
                            if (lessons_[id].k == pairs[i + 1])
                                b.push_back(id);
                        }
                    if (a.empty() || b.empty())
                        continue;
                    auto any = [&](const std::vector<size_t>& v, auto&& f) { return std::any_of(v.begin(), v.end(), [&](size_t id) { return f(lessons_[id]); }); };
                    auto all = [&](const std::vector<size_t>& v, auto&& f) { return std::all_of(v.begin(), v.end(), [&](size_t id) { return f(lessons_[id]); }); };
                    auto must = [&](const Lesson& l) { return mustAt(l); };
                    auto secondHalf = [](const Lesson& l) { return l.half == 2; };
                    const std::string text = cls(c) + ", " + m_.WeekName[z(m_.DayToWeek[z(day)])] + ": " + ke(pairs[i]) +
                                             " and " + ke(pairs[i + 1]) + " on one day";
                    if (any(a, must) || any(b, must))
                        warning(text + " (a must slot)");
                    else if (all(a, secondHalf) || all(b, secondHalf))
                        warning(text + " (in the second half of a slot)");
                    else
                        violation(text);
                }
    }

    // A never directly before B in one part of a day. Waived where a must slot was involved.
    void checkAdjacency()
    {
        const auto& pairs = m_.AdjacencyPairs;
        for (size_t i = 0; i + 1 < pairs.size(); i += 2)
            for (int c = 1; c <= m_.MaxBanID; ++c)
                for (int s = 1; s < m_.slotCount(); ++s) {
                    if (!m_.adjacent(s, s + 1) || !classHasSubject(c, pairs[i], s) || !classHasSubject(c, pairs[i + 1], s + 1))
                        continue;
                    bool must = false;
                    for (int j : {s, s + 1})
                        for (size_t id : byClass_[z(c)][z(j)])
                            must = must || mustAt(lessons_[id]);
                    const std::string text =
                        cls(c) + ", " + at(s) + ": " + ke(pairs[i]) + " directly before " + ke(pairs[i + 1]);
                    if (must)
                        warning(text + " (a must slot)");
                    else
                        violation(text);
                }
    }

    store::Database& db_;
    TimetableModel m_;
    std::vector<Lesson> lessons_;
    std::vector<std::vector<std::vector<size_t>>> byClass_, byTeacher_;  // [row][slot] -> lessons
    std::vector<int32_t> placed_;
    VerifyReport report_;
};

}  // namespace

QualityReport timetableQuality(store::Database& db)
{
    TimetableModel m;
    loadBaseData(db, m);
    LoadKechenMin(db, m);
    return qualityOf(m);
}

QualityReport qualityOf(const TimetableModel& m)
{
    QualityReport q;
    for (int32_t d = 0; d < m.RenKeNum; ++d) {
        q.totalUnits += m.RenkeJieshu[z(d)];
        q.placedUnits += std::min(m.Paied(d), m.RenkeJieshu[z(d)]);
    }
    const DoubleCount doubles = countDoubles(m);
    q.doublesPlaced = doubles.placed;
    q.doublesWanted = doubles.wanted;
    const int P = m.periodsPerDay();
    for (int day = 1; day <= m.theDay; ++day) {
        const int first = m.slotOfOrdinal(day, 1);
        for (int c = 1; c <= m.MaxBanID; ++c) {
            std::map<int, int> perSubject;
            bool any = false;
            for (int s = first; s < first + P; ++s)
                for (int32_t d : {m.Renke_B(c, s), m.Renke_B2(c, s)})
                    if (d >= 0) {
                        any = true;
                        ++perSubject[m.RenkeKe[z(d)]];
                    }
            for (const auto& [k, n] : perSubject)
                q.subjectTwiceADay += n > 1 && m.lianpai[z(k)] == 0;
            q.firstPeriodGaps += any && m.Renke_B(c, first) < 0 && m.Renke_B2(c, first) < 0;
        }
        for (int t = 1; t <= m.TeaOldNum; ++t) {
            int firstLesson = 0, lastLesson = 0, taught = 0;
            for (int s = first; s < first + P; ++s)
                if (m.teacherTeaches(t, s)) {
                    firstLesson = firstLesson ? firstLesson : s;
                    lastLesson = s;
                    ++taught;
                }
            if (taught > 0) {
                ++q.teacherDays;
                q.teacherIdle += lastLesson - firstLesson + 1 - taught;
            }
        }
    }
    return q;
}

std::vector<std::string> QualityReport::lines() const
{
    return {"lessons placed: " + unitsText(placedUnits) + " of " + unitsText(totalUnits),
            "doubles placed: " + std::to_string(doublesPlaced) + " of " + std::to_string(doublesWanted),
            "subject more than once a day: " + std::to_string(subjectTwiceADay),
            "teacher idle periods: " + std::to_string(teacherIdle),
            "teacher days: " + std::to_string(teacherDays),
            "class days starting late: " + std::to_string(firstPeriodGaps)};
}

std::string QualityReport::json() const
{
    return "{\"lessonsPlaced\": " + unitsText(placedUnits) + ", \"lessonsTotal\": " + unitsText(totalUnits) +
           ", \"doublesPlaced\": " + std::to_string(doublesPlaced) + ", \"doublesWanted\": " + std::to_string(doublesWanted) +
           ", \"subjectMoreThanOnceADay\": " + std::to_string(subjectTwiceADay) +
           ", \"teacherIdlePeriods\": " + std::to_string(teacherIdle) + ", \"teacherDays\": " + std::to_string(teacherDays) +
           ", \"classDaysStartingLate\": " + std::to_string(firstPeriodGaps) + "}";
}

VerifyReport verifyTimetable(store::Database& db)
{
    Verifier v(db);
    return v.run();
}

}  // namespace qv::engine
