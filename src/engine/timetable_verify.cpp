/*
 * Checks a timetable stored in the database's kechenbd table against the scheduling tables, and
 * measures its quality. Verifier reads VerifyTables once. readAndIndexLessons then loads the
 * lesson rows, reports rows it cannot place, and indexes the rest by class and slot and by teacher
 * and slot, summing the units placed per assignment. run() adds the table warnings and then makes
 * a fixed series of checks over those indexes, each adding violations or warnings to one report;
 * quality() reuses the same indexes to count placed units, doubles, gaps and splits. qualityOf
 * takes the same figures from an in-memory TimetableModel through the shared countClassDay and
 * countTeacherDay helpers.
 */
#include "engine/timetable_verify.h"

#include "engine/completion.h"
#include "engine/inputs.h"
#include "engine/timetable_model.h"
#include "engine/verify_tables.h"
#include "store/database.h"
#include "text/index.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace qv::engine {

namespace {

// One teacher's day of periods first.. first + periods - 1: a day taught, and the idle periods
// between its first and last lesson.
template <class Teaches>
void countTeacherDay(QualityReport& q, int first, int periods, Teaches teaches)
{
    // A value of 0 means no lesson found yet, which relies on slot numbers starting at 1, as every
    // slot loop here does.
    int firstLesson = 0, lastLesson = 0, taught = 0;
    for (int s = first; s < first + periods; ++s)
        if (teaches(s)) {
            firstLesson = firstLesson ? firstLesson : s;
            lastLesson = s;
            ++taught;
        }
    if (taught > 0) {
        ++q.teacherDays;
        // Idle periods are the untaught slots inside the span. For example, lessons at 2, 3 and 5
        // give 5 - 2 + 1 - 3 = 1 idle period.
        q.teacherIdle += lastLesson - firstLesson + 1 - taught;
    }
}

// One class's day of periods first.. first + periods - 1: free periods between its first and
// last lesson, and a subject's runs beyond its first. lessonsAt(s) gives the subjects at s,
// freeFixed(s) whether a fixed activity leaves s free, fixedLesson(s) whether one fills it.
template <class Subjects, class FreeFixed, class FixedLesson>
void countClassDay(QualityReport& q, int first, int periods, Subjects lessonsAt, FreeFixed freeFixed, FixedLesson fixedLesson)
{
    int firstBusy = 0, lastBusy = 0;
    // A run is a stretch of consecutive slot numbers holding the subject, so each extra run means
    // the subject was split during the day.
    std::map<int, std::pair<int, int>> runs;  // subject -> (runs, last slot seen)
    for (int s = first; s < first + periods; ++s) {
        const std::vector<int> ks = lessonsAt(s);
        if (!ks.empty() || fixedLesson(s)) {
            firstBusy = firstBusy ? firstBusy : s;
            lastBusy = s;
        }
        for (int k : ks) {
            auto& [n, last] = runs[k];
            // The check last == 0 is needed because at the day's first slot 1, an unseen subject's
            // 0 equals s - 1. For example, a subject at slots 1, 2 and 4 gives two runs, so one
            // split.
            if (last != s - 1 || last == 0)
                ++n;
            last = s;
        }
    }
    // The firstBusy guard skips a day with no lesson and no filled fixed activity. A hole is a
    // slot inside the busy span that holds no lesson and no fixed activity of either kind.
    for (int s = firstBusy; firstBusy && s <= lastBusy; ++s)
        q.classHoles += lessonsAt(s).empty() && !fixedLesson(s) && !freeFixed(s);
    for (const auto& [k, r] : runs)
        q.subjectSplits += r.first - 1;
}

// A fixed activity with either of these names counts as a free period, not a filled one, in the
// hole count.
bool fixedLeavesFree(const std::string& name) { return name == "不排" || name == "无课"; }

struct Lesson {
    // Counts the rows read in rowid order, so the number matches the table's order rather than any
    // stored id.
    int row = 0;  // position in kechenbd, 1-based
    // c, t, k, w and p hold the columns theban, thetea, theke, theday and thejie, in that order.
    // Any ishalf value other than 1 or 2 reads as 0.
    int c = 0, t = 0, k = 0, w = 0, p = 0, half = 0;  // half: 0 whole, 1 first half, 2 second half
    // The slot from slotOf(w, p). It stays 0 for a row rejected before it is set.
    int s = 0;
    // Stays -1 until assignmentOf finds one. Only rows with d >= 0 reach lessons_.
    int d = -1;  // the teaching assignment
    // Lets placed_ add whole and half lessons in one unit scale.
    int units() const { return half == 0 ? kWholeUnits : kHalfUnits; }
};

class Verifier {
public:
    // The tables are read once here. db_ is kept because the lesson rows are read later, on the
    // first run or quality call.
    explicit Verifier(store::Database& db) : db_(db), tables_(VerifyTables::read(db)) {}

    // The checks read byClass_, byTeacher_ and placed_, so indexing must come first.
    // checkWeeklyCounts is the only step that fills report_.unplaced. report_ is moved out at the
    // end, so each Verifier serves one run, and verifyTimetable builds a fresh one.
    VerifyReport run()
    {
        // Damage found while reading the tables becomes a warning, placed ahead of any lesson
        // finding.
        for (const std::string& text : tables_.damaged())
            warning(text);
        for (int d : tables_.ungrouped())
            warning(demandText(d) + ": taken out of its merged group as a lesson of its own (a half lesson cannot be merged)");
        readAndIndexLessons();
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

    // The quality figures from this reading of the tables and lessons (see QualityReport).
    QualityReport quality()
    {
        // Row findings from readLessons go into report_, which quality() does not return. Only the
        // counts below come out.
        readAndIndexLessons();
        QualityReport q;
        const auto& as = tables_.assignments();
        for (size_t d = 0; d < as.size(); ++d) {
            q.totalUnits += as[d].units;
            // The cap keeps an over-placed assignment from adding more than its weekly units, so
            // placedUnits never exceeds totalUnits.
            q.placedUnits += std::min(placed_[d], as[d].units);
        }
        countDoubles(q);
        const int P = tables_.periodsPerDay();
        for (int day = 1; day <= tables_.days(); ++day) {
            const int first = tables_.slotOfDay(day, 1);
            for (int c = 1; c <= tables_.maxClass(); ++c) {
                std::map<int, int> perSubject;
                bool any = false;
                for (int s = first; s < first + P; ++s)
                    for (size_t i : byClass_[at(c)][at(s)]) {
                        any = true;
                        ++perSubject[lessons_[i].k];
                    }
                for (const auto& [k, n] : perSubject)
                    q.subjectTwiceADay += n > 1 && tables_.subject(k).doubles == 0;
                // A day with at least one lesson whose first period holds none counts as starting
                // late. A fixed activity in that period does not fill it.
                q.firstPeriodGaps += any && byClass_[at(c)][at(first)].empty();
                // The three lambdas read the class indexes and the fixed activities, so
                // countClassDay works unchanged on the model in qualityOf.
                countClassDay(
                    q, first, P,
                    [&](int s) {
                        std::vector<int> ks;
                        for (size_t i : byClass_[at(c)][at(s)])
                            ks.push_back(lessons_[i].k);
                        return ks;
                    },
                    [&](int s) {
                        const std::string* f = tables_.fixedActivity(c, s);
                        return f && fixedLeavesFree(*f);
                    },
                    [&](int s) {
                        const std::string* f = tables_.fixedActivity(c, s);
                        return f && !fixedLeavesFree(*f);
                    });
            }
            // A teacher counts as teaching in a slot when the teacher index holds any lesson
            // there, however many.
            for (int t = 1; t <= tables_.maxTeacher(); ++t)
                countTeacherDay(q, first, P, [&](int s) { return !byTeacher_[at(t)][at(s)].empty(); });
        }
        return q;
    }

private:
    void readAndIndexLessons()
    {
        // indexed_ makes run() and quality() on one Verifier read the rows only once, so the row
        // findings are not added twice.
        if (indexed_)
            return;
        indexed_ = true;
        readLessons();
        // Sized one past the largest class id and slot count, so 1-based ids index directly and
        // entry 0 stays unused.
        byClass_.assign(at(tables_.maxClass() + 1), std::vector<std::vector<size_t>>(at(tables_.slotCount() + 1)));
        byTeacher_.assign(at(tables_.maxTeacher() + 1), std::vector<std::vector<size_t>>(at(tables_.slotCount() + 1)));
        placed_.assign(tables_.assignments().size(), 0);
        for (size_t i = 0; i < lessons_.size(); ++i) {
            const Lesson& l = lessons_[i];
            // Rows rejected in readLessons never reach lessons_, so each indexed lesson has a
            // known class, teacher, slot and assignment.
            byClass_[at(l.c)][at(l.s)].push_back(i);
            byTeacher_[at(l.t)][at(l.s)].push_back(i);
            // A half lesson adds kHalfUnits, so two halves of one assignment add up to the units
            // of a whole lesson only if the constants are set that way.
            placed_[at(l.d)] += l.units();
        }
    }

    // Wanted doubles per class and subject: min(doubles, its lessons / 2) over the assignments
    // sharing it; placed: runs of one assignment's whole lessons alone in their class cells, two
    // lessons a double, each assignment up to min(doubles, its own lessons / 2).
    void countDoubles(QualityReport& q) const
    {
        // This map is keyed by (class, subject) because several assignments can share one class
        // subject. The wanted count is worked out again from their combined units.
        const auto& as = tables_.assignments();
        std::map<std::pair<int, int>, std::pair<int32_t, int>> perClassSubject;  // units, doubles placed
        for (size_t d = 0; d < as.size(); ++d) {
            // Assignments whose subject wants no doubles add nothing, neither to wanted nor to
            // placed.
            const int wanted = tables_.subject(as[d].subject).doubles;
            if (wanted == 0)
                continue;
            int pairs = 0, run = 0;
            for (int s = 1; s <= tables_.slotCount(); ++s) {
                const auto& cell = byClass_[at(as[d].cls)][at(s)];
                // A slot counts only if the class cell holds exactly one lesson, of this
                // assignment, and a whole one. A shared or half slot breaks the run.
                const bool has = cell.size() == 1 && lessons_[cell[0]].d == static_cast<int>(d) && lessons_[cell[0]].half == 0;
                // adjacent(s - 1) tells whether slot s - 1 runs straight into s. A run therefore
                // restarts across a break or a day boundary.
                run = has ? (run > 0 && tables_.adjacent(s - 1) ? run + 1 : 1) : 0;
                // Each even run length completes a pair. For example, a run of 4 counts pairs at
                // lengths 2 and 4, and a run of 3 counts one.
                pairs += run >= 2 && run % 2 == 0;
            }
            auto& [units, placed] = perClassSubject[{as[d].cls, as[d].subject}];
            units += as[d].units;
            // The cap is the pairs found, the subject's doubles, and half the assignment's whole
            // lessons. For example, 5 whole lessons allow at most 2.
            placed += std::min({pairs, wanted, static_cast<int>(as[d].units / kWholeUnits / 2)});
        }
        for (const auto& [key, value] : perClassSubject) {
            // Example: two assignments of one class subject, each with 3 whole lessons, doubles 2.
            // Each adds at most min(pairs, 2, 1) placed, and together they want min(2, 6 / 2) = 2.
            const int wanted = std::min(tables_.subject(key.second).doubles, static_cast<int>(value.first / kWholeUnits / 2));
            q.doublesWanted += wanted;
            q.doublesPlaced += std::min(value.second, wanted);
        }
    }

    void violation(const std::string& text) { add(true, text); }
    void warning(const std::string& text) { add(false, text); }
    // Each finding keeps its kind as a flag and as a text prefix, and the matching counter goes
    // up.
    void add(bool isViolation, const std::string& text)
    {
        report_.findings.push_back({isViolation, (isViolation ? "violation: " : "warning: ") + text});
        ++(isViolation ? report_.violations : report_.warnings);
    }

    const VerifyAssignment& demand(int d) const { return tables_.assignments()[at(d)]; }
    std::string demandText(int d) const
    {
        return cls(demand(d).cls) + ", " + ke(demand(d).subject) + " (" + tables_.teacherName(demand(d).teacher) + ")";
    }
    std::string slotName(int s) const { return tables_.weekdayName(tables_.weekdayOf(s)) + tables_.periodName(tables_.periodOf(s)); }
    std::string cls(int c) const { return "class " + tables_.className(c); }
    std::string tea(int t) const { return "teacher " + tables_.teacherName(t); }
    std::string ke(int k) const { return tables_.subject(k).name; }
    bool mustAt(const Lesson& l) const
    {
        // True when either the class's subject mark or the teacher's mark on the slot is
        // kMarkMust. The checks below then turn a violation into a warning.
        return tables_.subjectMark(l.k, l.c, l.s) == kMarkMust || tables_.teacherMark(l.t, l.s) == kMarkMust;
    }
    bool classHasSubject(int c, int k, int s) const
    {
        for (size_t i : byClass_[at(c)][at(s)])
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
            // This counts every row read, including rows rejected just below.
            ++report_.lessons;
            const std::string rowText = "lesson row " + std::to_string(l.row);
            // A row naming an unknown class, teacher or subject is dropped before any slot lookup,
            // so its message cannot name the class.
            if (!tables_.hasClass(l.c) || !tables_.hasTeacher(l.t) || !tables_.hasSubject(l.k)) {
                violation(rowText + " names a class, teacher or subject that does not exist");
                continue;
            }
            l.s = tables_.slotOf(l.w, l.p);
            // A 0 from slotOf on a weekday 1..7 that is not taught gets its own message. Any other
            // 0 means a weekday or period outside the week.
            if (l.s == 0 && l.w >= 1 && l.w <= 7 && !tables_.taught(l.w)) {
                violation(rowText + " (" + cls(l.c) + ", " + ke(l.k) + ") lies on a day that is not taught");
                continue;
            }
            if (l.s == 0) {
                violation(rowText + " (" + cls(l.c) + ", " + ke(l.k) + ") lies outside the week");
                continue;
            }
            // A negative result means no assignment joins this class, teacher and subject, and the
            // row is dropped.
            l.d = tables_.assignmentOf(l.c, l.t, l.k);
            if (l.d < 0) {
                violation(rowText + " (" + cls(l.c) + ", " + ke(l.k) + ", " + tea(l.t) + ") is no teaching assignment");
                continue;
            }
            const std::string what = cls(l.c) + ", " + slotName(l.s) + ": " + ke(l.k) + " (" + tables_.teacherName(l.t) + ")";
            // From here on the faults are reported but the lesson is still kept, so the later
            // checks see it.
            if (const std::string* fixed = tables_.fixedActivity(l.c, l.s))
                violation(what + " on the fixed activity " + *fixed);
            if (tables_.subjectMark(l.k, l.c, l.s) == kMarkNever || tables_.teacherMark(l.t, l.s) == kMarkNever)
                violation(what + " on a never mark");
            const int per = tables_.periodOf(l.s), part = tables_.partOf(l.s);
            // The lesson is tested at its period, its part and its weekday, the same three scopes
            // that checkCountLimits counts.
            const std::tuple<LimitScope, int> places[] = {
                {LimitScope::Period, per}, {LimitScope::Part, part}, {LimitScope::Day, l.w}};
            bool never = false;
            for (const auto& [scope, i] : places)
                never = never || tables_.classExactly(scope, l.c, l.k, i) == -1 || tables_.teacherExactly(scope, l.t, i) == -1;
            if (never)
                violation(what + " where a custom condition says never");
            lessons_.push_back(l);
        }
    }

    // Above the weekly count is a fault; below it the rest waits in the holding area.
    void checkWeeklyCounts()
    {
        for (size_t d = 0; d < placed_.size(); ++d) {
            const int32_t want = demand(static_cast<int>(d)).units, got = placed_[d];
            // Example: want 4 units and got 3 adds 1 to unplaced. Got 5 is a violation and adds
            // nothing.
            if (got > want)
                violation(demandText(static_cast<int>(d)) + ": " + unitsText(got) + " lessons placed of " + unitsText(want) +
                          " a week");
            else
                report_.unplaced += want - got;
        }
    }

    // Custom "at most" and "exactly" limits per period, part and day, of a class's subject and of
    // a teacher. The scorer refuses a lesson once the count reached the limit, so "exactly N" is
    // never more than N; fewer is a wish it serves when it can, not a rule.
    void checkCountLimits()
    {
        const int N = tables_.slotCount();
        // A limit of 0 or less means no limit. Both kinds of limit only fail when the count goes
        // above them.
        auto over = [](int count, int32_t atMost, int32_t exact) {
            return (atMost > 0 && count > atMost) || (exact > 0 && count > exact);
        };
        auto scopeText = [&](LimitScope scope, int i) {
            return scope == LimitScope::Period ? tables_.periodName(i)
                   : scope == LimitScope::Part ? tables_.partName(i)
                                               : tables_.weekdayName(i);
        };
        auto index = [&](LimitScope scope, int s) {
            return scope == LimitScope::Period ? tables_.periodOf(s)
                   : scope == LimitScope::Part ? tables_.partOf(s)
                                               : tables_.weekdayOf(s);
        };
        // Each scope counts into fresh maps, so a slot is counted once per scope.
        for (LimitScope scope : {LimitScope::Period, LimitScope::Part, LimitScope::Day}) {
            // Slots, not lessons: the two halves of a slot count once.
            std::map<std::tuple<int, int, int>, int> classCount;  // class, subject, index
            std::map<std::pair<int, int>, int> teacherCount;       // teacher, index
            for (int c = 1; c <= tables_.maxClass(); ++c)
                for (int s = 1; s <= N; ++s) {
                    // The set makes two halves of one subject in a slot count once. Two different
                    // subjects in the halves each count.
                    std::set<int> subjects;
                    for (size_t i : byClass_[at(c)][at(s)])
                        subjects.insert(lessons_[i].k);
                    for (int k : subjects)
                        ++classCount[{c, k, index(scope, s)}];
                }
            // A teacher counts once per slot with any lesson. For example, Monday periods 1, 2 and
            // 4 make a Day count of 3.
            for (int t = 1; t <= tables_.maxTeacher(); ++t)
                for (int s = 1; s <= N; ++s)
                    if (!byTeacher_[at(t)][at(s)].empty())
                        ++teacherCount[{t, index(scope, s)}];
            for (const auto& [key, count] : classCount) {
                const auto [c, k, i] = key;
                if (over(count, tables_.classAtMost(scope, c, k, i), tables_.classExactly(scope, c, k, i)))
                    violation(cls(c) + ", " + ke(k) + ": " + std::to_string(count) + " lessons in " + scopeText(scope, i) +
                              " beyond its custom limit");
            }
            for (const auto& [key, count] : teacherCount) {
                const auto [t, i] = key;
                if (over(count, tables_.teacherAtMost(scope, t, i), tables_.teacherExactly(scope, t, i)))
                    violation(tea(t) + ": " + std::to_string(count) + " lessons in " + scopeText(scope, i) +
                              " beyond the custom limit");
            }
        }
    }

    bool mustIn(const std::vector<size_t>& ids) const
    {
        // True if any lesson in the cell stands on a must mark.
        return std::any_of(ids.begin(), ids.end(), [&](size_t i) { return mustAt(lessons_[i]); });
    }

    // Run option "no two lessons of a subject in a row" (a subject without double periods).
    void checkSameSubjectAdjacent()
    {
        if (!tables_.noSameSubjectInARow())
            return;
        for (int c = 1; c <= tables_.maxClass(); ++c)
            for (int s = 1; s < tables_.slotCount(); ++s) {
                // adjacent(s) tells whether s runs into s + 1, so pairs across a break or into the
                // next day are never checked.
                if (!tables_.adjacent(s))
                    continue;
                for (int k = 1; k <= tables_.maxSubject(); ++k) {
                    // Subjects allowed doubles are exempt. Otherwise both slots must hold the
                    // subject in some lesson, whole or half.
                    if (tables_.subject(k).doubles > 0 || !classHasSubject(c, k, s) || !classHasSubject(c, k, s + 1))
                        continue;
                    const std::string text = cls(c) + ", " + slotName(s) + ": " + ke(k) + " twice in a row";
                    if (mustIn(byClass_[at(c)][at(s)]) || mustIn(byClass_[at(c)][at(s + 1)]))
                        warning(text + " (a must slot)");
                    else
                        violation(text);
                }
            }
    }

    // Run option "no teacher across the noon break": the last morning and first afternoon period.
    void checkNoonBreak()
    {
        // The option needs at least one morning and one afternoon period.
        if (!tables_.noLessonsAcrossNoon() || tables_.morning() < 1 || tables_.afternoon() < 1)
            return;
        for (int day = 1; day <= tables_.days(); ++day) {
            // a is the day's last morning slot and b = a + 1, so the first afternoon period is
            // taken to follow it directly in slot numbers.
            const int a = tables_.slotOfDay(day, tables_.morning()), b = a + 1;
            for (int t = 1; t <= tables_.maxTeacher(); ++t) {
                const auto &x = byTeacher_[at(t)][at(a)], &y = byTeacher_[at(t)][at(b)];
                if (x.empty() || y.empty())
                    continue;
                const std::string text =
                    tea(t) + ", " + tables_.weekdayName(tables_.weekdayOfDay(day)) + ": lessons across the noon break";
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
        // Examples: halves {1, 2} fit, {0} fits, an empty slot fits, while {0, 1}, {1, 1} or {0,
        // 0} do not.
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
                 (classNames ? tables_.className(lessons_[i].c) : tables_.teacherName(lessons_[i].t)) + ")";
        return s;
    }

    void checkOccupancy()
    {
        const int N = tables_.slotCount();
        for (int c = 1; c <= tables_.maxClass(); ++c)
            for (int s = 1; s <= N; ++s) {
                const auto& ids = byClass_[at(c)][at(s)];
                std::vector<int> halves;
                for (size_t i : ids)
                    halves.push_back(lessons_[i].half);
                if (!fits(halves))
                    violation(cls(c) + ", " + slotName(s) + ": lessons at once: " + listed(ids, false));
            }
        for (int t = 1; t <= tables_.maxTeacher(); ++t)
            for (int s = 1; s <= N; ++s) {
                const auto& ids = byTeacher_[at(t)][at(s)];
                // Lessons of one merged group in the same half are counted once, since the teacher
                // teaches those classes together. Lessons outside any group are always counted.
                std::set<std::pair<int32_t, int>> groups;
                std::vector<int> halves;
                for (size_t i : ids) {
                    const Lesson& l = lessons_[i];
                    const int32_t heban = demand(l.d).group;
                    if (heban >= 1 && !groups.insert({heban, l.half}).second)
                        continue;
                    halves.push_back(l.half);
                }
                if (!fits(halves))
                    violation(tea(t) + ", " + slotName(s) + ": lessons at once: " + listed(ids, true));
            }
    }

    // The members of a merged group stand in the same slots.
    void checkMergedGroups()
    {
        // Members are gathered by the assignments' group value. Values below 1 mean no group.
        std::map<int32_t, std::vector<int>> groups;
        for (size_t d = 0; d < tables_.assignments().size(); ++d)
            if (tables_.assignments()[d].group >= 1)
                groups[tables_.assignments()[d].group].push_back(static_cast<int>(d));
        for (const auto& [heban, members] : groups) {
            // A group with a single member cannot stand apart from itself.
            if (members.size() < 2)
                continue;
            for (int s = 1; s <= tables_.slotCount(); ++s) {
                std::vector<int> present, missing;
                for (int d : members) {
                    bool here = false;
                    for (size_t i : byClass_[at(demand(d).cls)][at(s)])
                        here = here || lessons_[i].d == d;
                    (here ? present : missing).push_back(d);
                }
                // Only slots where some members are present and others absent are reported.
                if (present.empty() || missing.empty())
                    continue;
                std::string alone, apart;
                bool allPlaced = true;
                for (int d : present)
                    alone += (alone.empty() ? "" : ", ") + tables_.className(demand(d).cls);
                for (int d : missing) {
                    apart += (apart.empty() ? "" : ", ") + tables_.className(demand(d).cls);
                    // If every absent member already has its full weekly units elsewhere, the
                    // split is only a warning.
                    allPlaced = allPlaced && placed_[at(d)] >= demand(d).units;
                }
                const std::string text = "merged group of " + ke(demand(members[0]).subject) + ", " + slotName(s) + ": " +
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
        const int N = tables_.slotCount();
        // For each slot, raw counts the classes using the room or subject, counting each class
        // once through its first matching lesson. largest is the biggest merged group among them,
        // or 1 if none.
        auto check = [&](const std::string& what, int limit, auto&& uses) {
            for (int s = 1; s <= N; ++s) {
                int raw = 0;
                std::map<int32_t, int> byGroup;
                int largest = 0;
                for (int c = 1; c <= tables_.maxClass(); ++c) {
                    const auto& ids = byClass_[at(c)][at(s)];
                    auto it = std::find_if(ids.begin(), ids.end(), [&](size_t i) { return uses(lessons_[i].k); });
                    if (it == ids.end())
                        continue;
                    ++raw;
                    const int32_t heban = demand(lessons_[*it].d).group;
                    // The group comes from the class's first matching lesson only.
                    largest = std::max(largest, heban >= 1 ? ++byGroup[heban] : 1);
                }
                if (raw <= limit)
                    continue;
                const std::string text = what + ", " + slotName(s) + ": " + std::to_string(raw) + " classes, limit " +
                                         std::to_string(limit);
                // Example: limit 2 and raw 4 with a group of 3 gives 4 - 3 = 1 < 2, a warning.
                // Four separate classes give 4 - 1 = 3, a violation.
                if (raw - largest < limit)
                    warning(text + " (a merged group came in together)");
                else
                    violation(text);
            }
        };
        // With rooms on, room capacities set the limits. Otherwise each subject's maxPerSlot sets
        // it, and only when that is above 0.
        if (tables_.roomsOn()) {
            for (const auto& [r, room] : tables_.rooms())
                check("room " + room.name, room.capacity, [&, r = r](int k) { return tables_.subject(k).room == r; });
        } else {
            for (int k = 1; k <= tables_.maxSubject(); ++k)
                if (tables_.subject(k).maxPerSlot > 0)
                    check(ke(k), tables_.subject(k).maxPerSlot, [k](int other) { return other == k; });
        }
    }

    void checkPartners()
    {
        for (int t = 1; t <= tables_.maxTeacher(); ++t) {
            const int partner = tables_.partner(t);
            // Skips pairs already met from the other side, and skips a partner value no larger
            // than t.
            if (partner <= t)
                continue;  // each pair once
            for (int s = 1; s <= tables_.slotCount(); ++s)
                if (!byTeacher_[at(t)][at(s)].empty() && !byTeacher_[at(partner)][at(s)].empty())
                    violation(tea(t) + " and " + tea(partner) + ", " + slotName(s) + ": teaching at once");
        }
    }

    // Subjects of an exclusion pair never on one day of a class. Waived where a must slot was
    // involved; the scorer looks for the other subject in the first half of a slot only.
    void checkSameDayExclusion()
    {
        const int P = tables_.periodsPerDay();
        for (const auto& [first, second] : tables_.exclusivePairs())
            for (int c = 1; c <= tables_.maxClass(); ++c)
                for (int day = 1; day <= tables_.days(); ++day) {
                    std::vector<size_t> a, b;
                    // The day's slots are taken as the block (day - 1) * P + 1 .. day * P, rather
                    // than through slotOfDay.
                    for (int s = (day - 1) * P + 1; s <= day * P; ++s)
                        for (size_t id : byClass_[at(c)][at(s)]) {
                            if (lessons_[id].k == first)
                                a.push_back(id);
                            if (lessons_[id].k == second)
                                b.push_back(id);
                        }
                    if (a.empty() || b.empty())
                        continue;
                    auto any = [&](const std::vector<size_t>& v, auto&& f) { return std::any_of(v.begin(), v.end(), [&](size_t id) { return f(lessons_[id]); }); };
                    auto all = [&](const std::vector<size_t>& v, auto&& f) { return std::all_of(v.begin(), v.end(), [&](size_t id) { return f(lessons_[id]); }); };
                    auto must = [&](const Lesson& l) { return mustAt(l); };
                    auto secondHalf = [](const Lesson& l) { return l.half == 2; };
                    const std::string text = cls(c) + ", " + tables_.weekdayName(tables_.weekdayOfDay(day)) + ": " + ke(first) +
                                             " and " + ke(second) + " on one day";
                    // A must slot on either side waives the finding. So does the case where every
                    // lesson of one of the two subjects lies in a second half.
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
        for (const auto& [first, second] : tables_.adjacencyPairs())
            for (int c = 1; c <= tables_.maxClass(); ++c)
                for (int s = 1; s < tables_.slotCount(); ++s) {
                    // Only A in slot s and B in the next adjacent slot is checked, never B before
                    // A. A must mark on any lesson of either slot turns the finding into a
                    // warning.
                    if (!tables_.adjacent(s) || !classHasSubject(c, first, s) || !classHasSubject(c, second, s + 1))
                        continue;
                    bool must = false;
                    for (int j : {s, s + 1})
                        for (size_t id : byClass_[at(c)][at(j)])
                            must = must || mustAt(lessons_[id]);
                    const std::string text = cls(c) + ", " + slotName(s) + ": " + ke(first) + " directly before " + ke(second);
                    if (must)
                        warning(text + " (a must slot)");
                    else
                        violation(text);
                }
    }

    store::Database& db_;
    const VerifyTables tables_;
    std::vector<Lesson> lessons_;
    // Entries are indices into lessons_. The first index is a class or teacher id, the second a
    // slot.
    std::vector<std::vector<std::vector<size_t>>> byClass_, byTeacher_;  // [row][slot] -> lessons
    // Units placed per assignment index, filled in readAndIndexLessons and compared with each
    // assignment's weekly units.
    std::vector<int32_t> placed_;
    bool indexed_ = false;
    VerifyReport report_;
};

}  // namespace

// A fresh Verifier reads the tables and lessons from the database every time.
QualityReport timetableQuality(store::Database& db)
{
    Verifier v(db);
    return v.quality();
}

// These are the same figures as Verifier::quality, read from the model's own grids instead of the
// database.
QualityReport qualityOf(const TimetableModel& m)
{
    QualityReport q;
    // Units placed per assignment are capped at its weekly units, as in the database version.
    for (int32_t d = 0; d < m.RenKeNum; ++d) {
        q.totalUnits += m.RenkeJieshu[at(d)];
        q.placedUnits += std::min(m.Paied(d), m.RenkeJieshu[at(d)]);
    }
    // This calls the free countDoubles for the model, not Verifier's member of that name.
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
                        ++perSubject[m.RenkeKe[at(d)]];
                    }
            for (const auto& [k, n] : perSubject)
                q.subjectTwiceADay += n > 1 && m.lianpai[at(k)] == 0;
            // A day starts late only if both places of the first period are empty.
            q.firstPeriodGaps += any && m.Renke_B(c, first) < 0 && m.Renke_B2(c, first) < 0;
            countClassDay(
                q, first, P,
                [&](int s) {
                    std::vector<int> ks;
                    for (int32_t d : {m.Renke_B(c, s), m.Renke_B2(c, s)})
                        if (d >= 0)
                            ks.push_back(m.RenkeKe[at(d)]);
                    return ks;
                },
                [&](int s) { return m.fixedActivity(c, s) && fixedLeavesFree(m.gudinName(c, s)); },
                [&](int s) { return m.fixedActivity(c, s) && !fixedLeavesFree(m.gudinName(c, s)); });
        }
        // Teacher ids run 1..TeaOldNum here, and teacherTeaches answers for each slot.
        for (int t = 1; t <= m.TeaOldNum; ++t)
            countTeacherDay(q, first, P, [&](int s) { return m.teacherTeaches(t, s); });
    }
    return q;
}

std::vector<std::string> QualityReport::lines() const
{
    // Units go through unitsText, while the other figures are plain integers.
    return {"lessons placed: " + unitsText(placedUnits) + " of " + unitsText(totalUnits),
            "doubles placed: " + std::to_string(doublesPlaced) + " of " + std::to_string(doublesWanted),
            "subject more than once a day: " + std::to_string(subjectTwiceADay),
            "teacher idle periods: " + std::to_string(teacherIdle),
            "teacher days: " + std::to_string(teacherDays),
            "class days starting late: " + std::to_string(firstPeriodGaps),
            "class holes: " + std::to_string(classHoles),
            "subject splits: " + std::to_string(subjectSplits),
            "scorer total: " + std::to_string(scorerTotal)};
}

std::string QualityReport::json() const
{
    // The keys follow the order of lines(), and the values are written unquoted.
    return "{\"lessonsPlaced\": " + unitsText(placedUnits) + ", \"lessonsTotal\": " + unitsText(totalUnits) +
           ", \"doublesPlaced\": " + std::to_string(doublesPlaced) + ", \"doublesWanted\": " + std::to_string(doublesWanted) +
           ", \"subjectMoreThanOnceADay\": " + std::to_string(subjectTwiceADay) +
           ", \"teacherIdlePeriods\": " + std::to_string(teacherIdle) + ", \"teacherDays\": " + std::to_string(teacherDays) +
           ", \"classDaysStartingLate\": " + std::to_string(firstPeriodGaps) +
           ", \"classHoles\": " + std::to_string(classHoles) + ", \"subjectSplits\": " + std::to_string(subjectSplits) +
           ", \"scorerTotal\": " + std::to_string(scorerTotal) + "}";
}

// Each call builds a fresh Verifier, so the findings come from one reading of the tables and
// lessons.
VerifyReport verifyTimetable(store::Database& db)
{
    Verifier v(db);
    return v.run();
}

}  // namespace qv::engine
