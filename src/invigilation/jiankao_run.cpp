/*
 * Fills a plan's invigilator slots by scoring every teacher for each watched exam room and taking
 * the best. loadSchool reads the grade, subject and teacher names and who teaches what. A Trial
 * holds per-teacher duty counts, the duties already held and the average load, and each score
 * function reads it together with the plan's rules. runAssignment builds a Trial from nothing
 * while walking grades, subjects and rooms from random starting points, then writes its result
 * over every watched cell; trialOf rebuilds one from the plan for summaries and the manual picker.
 * The cell commands recount duties after every edit, and the text helpers build display strings.
 */
#include "invigilation/jiankao_run.h"

#include "engine/random.h"
#include "store/database.h"

#include <algorithm>

namespace qv::invigilation {

namespace {

constexpr int kNoon = 12 * 60;
constexpr int kEvening = 18 * 60;

int64_t startOf(const Exam& e)
{
    // Puts date and time on one minute scale: an exam at 08:30 on day d becomes d × 1440 + 510.
    return static_cast<int64_t>(e.date) * 1440 + e.start;
}

int64_t endOf(const Exam& e)
{
    return static_cast<int64_t>(e.date) * 1440 + e.end;
}

bool overlaps(const Exam& a, const Exam& b)
{
    // Two intervals overlap when they share any minute, ends included, so 08:00–10:00 and
    // 10:00–12:00 overlap.
    return !(endOf(a) < startOf(b) || endOf(b) < startOf(a));
}

const Exam& examAt(const Plan& plan, int grade, int subject)
{
    // A missing exam reads as a shared default: unexamined, date 0, times -1.
    static const Exam none;
    const Exam* e = plan.exam(grade, subject);
    return e ? *e : none;
}

int teaNumOf(const Plan& plan, int room)
{
    // room is 1-based and not checked here; the count is capped at 3.
    return cappedTeaNum(plan.rooms[static_cast<size_t>(room - 1)].teaNum);
}

bool teaches(const School& school, int t, bool byGrade, int grade, bool bySubject, int subject)
{
    // Teachers outside the loaded table teach nothing. Passing false for both filters asks whether
    // the teacher teaches at all.
    if (t < 1 || t >= static_cast<int>(school.teaches.size()))
        return false;
    for (const auto& [g, k] : school.teaches[static_cast<size_t>(t)])
        if ((!byGrade || g == grade) && (!bySubject || k == subject))
            return true;
    return false;
}

std::string unitsText(int units)
{
    // Turns a count in tenths into text: 25 gives "2.5" and 30 gives "3".
    std::string s = std::to_string(units / 10);
    if (units % 10 != 0)
        s += "." + std::to_string(units % 10);
    return s;
}

int dutiesOf(const Trial& trial, int t)
{
    // An out-of-range teacher number reads as zero duties, so the slot values 0 and -1 are
    // harmless.
    return t >= 0 && t < static_cast<int>(trial.duties.size()) ? trial.duties[static_cast<size_t>(t)] : 0;
}

const std::vector<Duty>& heldBy(const Trial& trial, int t)
{
    static const std::vector<Duty> none;
    // An out-of-range teacher number reads as an empty list.
    return t >= 0 && t < static_cast<int>(trial.held.size()) ? trial.held[static_cast<size_t>(t)] : none;
}

// The part of the day an exam starts in: 1 morning, 2 afternoon, 3 evening, 0 at noon or six sharp.
int partOfDay(int start)
{
    // Noon is 720 minutes and six in the evening is 1080. A start of exactly 12:00 or 18:00 falls
    // in no part, so wholeHalfDayBonus gives it nothing.
    if (start < kNoon)
        return 1;
    if (start > kNoon && start < kEvening)
        return 2;
    if (start > kEvening)
        return 3;
    return 0;
}

}  // namespace

School loadSchool(store::Database& db)
{
    School s;
    // Each list is indexed by id with slot 0 left empty. The vector grows to the highest id seen,
    // gaps stay as empty names, and a negative id is clamped onto slot 0.
    auto fill = [&](const char* sql, std::vector<std::string>& names) {
        names.assign(1, {});
        auto st = db.prepare(sql);
        while (st.step()) {
            const auto id = static_cast<size_t>(std::max<int64_t>(st.getInt(0), 0));
            if (id >= names.size())
                names.resize(id + 1);
            names[id] = st.getText(1);
        }
    };
    fill("select jiid, jiname from jibd order by jiid", s.gradeNames);
    fill("select kemuid, kemuname from kemubd order by kemuid", s.subjectNames);
    fill("select teaid, teaname from teabd order by teaid", s.teacherNames);
    // Per-teacher data is sized to the teacher names, so teaching rows for numbers beyond that are
    // skipped below.
    s.teaches.assign(s.teacherNames.size(), {});
    s.teachingSummary.assign(s.teacherNames.size(), {});
    auto st = db.prepare(
        "select r.teaid, b.jiid, r.keid, b.banname, k.kemuname, r.jieshu from renkebd r join banbd b on b.banid = r.banid "
        "join kemubd k on k.kemuid = r.keid where r.teaid > 0 order by r.teaid, r.rowid");
    while (st.step()) {
        const auto t = static_cast<size_t>(st.getInt(0));
        if (t >= s.teaches.size())
            continue;
        s.teaches[t].emplace_back(static_cast<int>(st.getInt(1)), static_cast<int>(st.getInt(2)));
        // Each teaching row appends a bracketed class, a quoted subject and a period count,
        // followed by a four-space separator.
        s.teachingSummary[t] += "[" + st.getText(3) + "\"" + st.getText(4) + "\"" +
                                unitsText(static_cast<int>(st.getInt(5))) + "节]    ";
    }
    // Drops the separator after the last entry and indents the summary by two spaces; teachers
    // without teaching stay empty.
    for (auto& text : s.teachingSummary)
        if (!text.empty())
            text = "  " + text.substr(0, text.size() - 4);
    return s;
}

// ---- the score ----

bool isNever(const Plan& plan, int t)
{
    return plan.flag(t) == kFlagNever;
}

int mustBonus(const Plan& plan, const Trial& trial, int t)
{
    // A must-flagged teacher gets 40 only while holding no duty yet.
    return plan.flag(t) == kFlagMust && dutiesOf(trial, t) == 0 ? 40 : 0;
}

bool timeClash(const Plan& plan, const Trial& trial, int t, const Place& p)
{
    const Exam& candidate = examAt(plan, p.grade, p.subject);
    for (const Duty& d : heldBy(trial, t)) {
        // Holding this very exam in another room is a clash without looking at times.
        if (d.grade == p.grade && d.subject == p.subject)
            return true;
        if (overlaps(examAt(plan, d.grade, d.subject), candidate))
            return true;
    }
    return false;
}

bool avoided(const Plan& plan, const School& school, int t, const Place& p)
{
    if (t < 1 || t >= static_cast<int>(school.teaches.size()))
        return false;
    for (const auto& [g, k] : school.teaches[static_cast<size_t>(t)]) {
        // Mode 1 excludes anyone teaching in the exam's grade, 2 anyone teaching its subject
        // anywhere, 3 anyone teaching the grade a subject that grade sits, 4 anyone teaching the
        // grade an avoided subject, and 5 anyone teaching the exam's own subject in its grade;
        // other modes exclude nobody.
        switch (plan.rules[kAvoidMode]) {
        case 1: if (g == p.grade) return true; break;
        case 2: if (k == p.subject) return true; break;
        case 3: if (g == p.grade && plan.examined(g, k)) return true; break;
        case 4: if (g == p.grade && plan.avoids(k)) return true; break;
        case 5: if (g == p.grade && k == p.subject) return true; break;
        default: break;
        }
    }
    return false;
}

int balanceBonus(const Plan& plan, const Trial& trial, int t)
{
    if (!plan.rules[kBalance])
        return 0;
    const int n = dutiesOf(trial, t);
    // With balance on, a teacher with no duty yet gets 10, one below the average load gets 5, and
    // one at or above it gets 0.
    if (n == 0)
        return 10;
    return static_cast<float>(n) < trial.average ? 5 : 0;
}

int teachingBonus(const Plan& plan, const School& school, int t, const Place& p)
{
    int bonus = 0;
    // Each enabled preference adds 15 on its own, so a teacher matching all three gets 45.
    if (plan.rules[kSameSubject] && teaches(school, t, false, 0, true, p.subject))
        bonus += 15;
    if (plan.rules[kSameGrade] && teaches(school, t, true, p.grade, false, 0))
        bonus += 15;
    if (plan.rules[kSameGradeSubject] && teaches(school, t, true, p.grade, true, p.subject))
        bonus += 15;
    return bonus;
}

int sameDayBonus(const Plan& plan, const Trial& trial, int t, const Place& p)
{
    if (!plan.rules[kOneDay] || dutiesOf(trial, t) == 0)
        return 0;
    // Adds 1 when the teacher already holds a duty on the exam's date.
    const int date = examAt(plan, p.grade, p.subject).date;
    for (const Duty& d : heldBy(trial, t))
        if (examAt(plan, d.grade, d.subject).date == date)
            return 1;
    return 0;
}

bool halfDayClash(const Plan& plan, const Trial& trial, int t, const Place& p)
{
    if (!plan.rules[kOneHalfDayPerDay] || dutiesOf(trial, t) == 0)
        return false;
    const Exam& c = examAt(plan, p.grade, p.subject);
    for (const Duty& d : heldBy(trial, t)) {
        const Exam& e = examAt(plan, d.grade, d.subject);
        if (e.date != c.date)
            continue;
        // With the rule on, one teacher may not work both a morning exam (ending by noon) and an
        // afternoon exam (starting after noon) on the same date: holding 08:00–10:00 rules out a
        // 14:00 start that day.
        if ((e.end <= kNoon && c.start > kNoon) || (c.end <= kNoon && e.start > kNoon))
            return true;
    }
    return false;
}

int sameRoomBonus(const Plan& plan, const Trial& trial, int t, const Place& p)
{
    if (!plan.rules[kSameRoom] || dutiesOf(trial, t) == 0)
        return 0;
    // Adds 1 when any held duty is in the same room number, whatever the exam.
    for (const Duty& d : heldBy(trial, t))
        if (d.room == p.room)
            return 1;
    return 0;
}

int wholeHalfDayBonus(const Plan& plan, const Trial& trial, int t, const Place& p)
{
    if (!plan.rules[kWholeHalfDay])
        return 0;
    const int part = partOfDay(examAt(plan, p.grade, p.subject).start);
    if (part == 0)
        return 0;
    // Adds 30 when the teacher already watches this room in the same part of the day.
    for (const Duty& d : heldBy(trial, t))
        if (d.room == p.room && partOfDay(examAt(plan, d.grade, d.subject).start) == part)
            return 30;
    return 0;
}

int teacherScore(const Plan& plan, const School& school, const Trial& trial, int t, const Place& p)
{
    // A score of 0 means not eligible. Never flags, clashes, avoidance and half-day clashes all
    // return 0, and every other teacher scores at least 2. With balance and same-subject on, a
    // subject teacher without duties scores 2 + 10 + 15 = 27.
    if (isNever(plan, t))
        return 0;
    int score = 2 + mustBonus(plan, trial, t);
    if (timeClash(plan, trial, t, p) || avoided(plan, school, t, p))
        return 0;
    score += balanceBonus(plan, trial, t);
    score += teachingBonus(plan, school, t, p);
    score += sameDayBonus(plan, trial, t, p);
    if (halfDayClash(plan, trial, t, p))
        return 0;
    score += sameRoomBonus(plan, trial, t, p);
    score += wholeHalfDayBonus(plan, trial, t, p);
    return score;
}

void quickSortDescending(std::vector<int>& keys, std::vector<int>& values, int lo, int hi)
{
    if (lo >= hi)
        return;
    int i = lo, j = hi;
    // Hoare-style partition around the middle key. Keys are sorted descending and values are
    // swapped in step, so each teacher stays paired with its score. The sort is not stable, so
    // equal scores may change order.
    const int pivot = keys[static_cast<size_t>((lo + hi) / 2)];
    do {
        while (keys[static_cast<size_t>(i)] > pivot)
            ++i;
        while (keys[static_cast<size_t>(j)] < pivot)
            --j;
        if (i <= j) {
            std::swap(keys[static_cast<size_t>(i)], keys[static_cast<size_t>(j)]);
            std::swap(values[static_cast<size_t>(i)], values[static_cast<size_t>(j)]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (lo < j)
        quickSortDescending(keys, values, lo, j);
    if (i < hi)
        quickSortDescending(keys, values, i, hi);
}

// ---- the run ----

namespace {

// Every watched cell: examined exam, room used by its grade, first slot not −1.
template <typename F>
void forEachWatchedRoom(const Plan& plan, F f)
{
    // Visits cells in exam map order, then room order; unticked exams, rooms the grade doesn't use
    // and unwatched cells are left out.
    for (const auto& [key, e] : plan.exams) {
        if (!e.examined)
            continue;
        for (int r : plan.usedRooms(key.first))
            if (plan.slotsOf(key.first, key.second, r)[0] != kNoInvigilation)
                f(key.first, key.second, r);
    }
}

void hold(Trial& trial, int t, const Place& p)
{
    // Numbers outside 1..teacher count are ignored, so empty slots (0) add nothing.
    if (t < 1 || t >= static_cast<int>(trial.duties.size()))
        return;
    trial.held[static_cast<size_t>(t)].push_back({p.grade, p.subject, p.room});
}

}  // namespace

float averageDuties(const Plan& plan, int teacherCount)
{
    int places = 0;
    // The average load is places to fill over teachers not flagged never: 30 watched rooms needing
    // 2 each, with 25 such teachers, give 2.4. It is 0 when no teacher is eligible.
    forEachWatchedRoom(plan, [&](int, int, int r) { places += teaNumOf(plan, r); });
    int free = 0;
    for (int t = 1; t <= teacherCount; ++t)
        if (!isNever(plan, t))
            ++free;
    return free == 0 ? 0.0f : static_cast<float>(places) / static_cast<float>(free);
}

Trial trialOf(const Plan& plan, int teacherCount, const Place& skip)
{
    Trial trial;
    trial.duties.assign(static_cast<size_t>(teacherCount + 1), 0);
    // Duties are copied from plan.duties as they stand, including those of a skipped cell. Only
    // held leaves the skipped cell out, so its own teachers don't clash with it.
    for (int t = 1; t <= teacherCount && t < static_cast<int>(plan.duties.size()); ++t)
        trial.duties[static_cast<size_t>(t)] = plan.duties[static_cast<size_t>(t)];
    trial.held.assign(static_cast<size_t>(teacherCount + 1), {});
    forEachWatchedRoom(plan, [&](int g, int k, int r) {
        if (g == skip.grade && k == skip.subject && r == skip.room)
            return;
        const Slots s = plan.slotsOf(g, k, r);
        for (int i = 0; i < teaNumOf(plan, r); ++i)
            hold(trial, s[static_cast<size_t>(i)], {g, k, r});
    });
    trial.average = averageDuties(plan, teacherCount);
    return trial;
}

void runAssignment(Plan& plan, const School& school, uint32_t seed, const std::function<void(int, int)>& progress)
{
    engine::Random random(seed);
    const int G = school.maxGrade(), S = school.maxSubject(), R = plan.roomCount(), T = school.teacherCount();
    // The run starts from an empty Trial, so existing assignments are neither held nor counted
    // while scoring.
    Trial trial;
    trial.duties.assign(static_cast<size_t>(T + 1), 0);
    trial.held.assign(static_cast<size_t>(T + 1), {});
    trial.average = averageDuties(plan, T);
    std::map<std::pair<int, int>, std::vector<Slots>> result;
    std::vector<int> keys(static_cast<size_t>(T)), values(static_cast<size_t>(T));
    // Visits 1..n once each, starting from a random point and wrapping: n = 5 and from = 3 give 4,
    // 5, 1, 2, 3.
    auto cyclic = [&](int n, auto visit) {
        if (n <= 0)
            return;
        const int from = static_cast<int>(random.below(static_cast<uint32_t>(n)));
        for (int i = 0; i < n; ++i)
            visit((from + i) % n + 1);
    };
    int gradesDone = 0;
    cyclic(G, [&](int g) {
        cyclic(S, [&](int k) {
            if (!plan.examined(g, k))
                return;
            cyclic(R, [&](int r) {
                // Rooms the grade doesn't use and cells the plan marks unwatched get nothing.
                if (!plan.uses(g, r) || plan.slotsOf(g, k, r)[0] == kNoInvigilation)
                    return;
                auto& cells = result[{g, k}];
                // Each exam's result holds one slot set per room; after the first resize it is a
                // no-op.
                cells.resize(static_cast<size_t>(R), Slots{});
                const Place p{g, k, r};
                for (int i = 0; i < teaNumOf(plan, r) && T > 0; ++i) {
                    // Teachers are listed from a random start too: with T = 4 and from = 1, n runs
                    // over teachers 3, 4, 1, 2, each scored against the trial so far.
                    const int from = static_cast<int>(random.below(static_cast<uint32_t>(T)));
                    for (int n = 0; n < T; ++n) {
                        const int t = (from + n + 1) % T + 1;
                        values[static_cast<size_t>(n)] = t;
                        keys[static_cast<size_t>(n)] = teacherScore(plan, school, trial, t, p);
                    }
                    quickSortDescending(keys, values, 0, T - 1);
                    // If even the best score is 0, nobody is eligible, and this slot and the
                    // room's later slots stay empty.
                    if (keys[0] <= 0)
                        break;
                    const int best = values[0];
                    cells[static_cast<size_t>(r - 1)][static_cast<size_t>(i)] = best;
                    // Counting and holding the pick at once lets the next slot and cell see it, so
                    // timeClash keeps this teacher out of another slot of the same exam.
                    ++trial.duties[static_cast<size_t>(best)];
                    hold(trial, best, p);
                }
            });
        });
        // Progress reports once per grade number, including grades with nothing examined.
        if (progress)
            progress(++gradesDone, G);
    });
    // Every cell but the unwatched ones takes the run's result, manual choices included.
    for (auto& [key, cells] : plan.tea) {
        // Cells absent from the result, manually filled ones included, become empty; unwatched
        // cells keep their mark.
        auto it = result.find(key);
        for (size_t r = 0; r < cells.size(); ++r) {
            if (cells[r][0] == kNoInvigilation)
                continue;
            cells[r] = it != result.end() && r < it->second.size() ? it->second[r] : Slots{};
        }
    }
    // Non-empty results are then written in, with slotsAt creating exam vectors the plan did not
    // have yet.
    for (const auto& [key, cells] : result)
        for (size_t r = 0; r < cells.size(); ++r)
            if (cells[r] != Slots{})
                plan.slotsAt(key.first, key.second, static_cast<int>(r) + 1) = cells[r];
    // Duties come straight from the run's trial; changed marks the plan for saving.
    plan.duties = trial.duties;
    plan.changed = true;
}

RunSummary summarise(const Plan& plan, int teacherCount)
{
    RunSummary sum;
    const Trial trial = trialOf(plan, teacherCount);
    forEachWatchedRoom(plan, [&](int g, int k, int r) {
        const Slots s = plan.slotsOf(g, k, r);
        const int need = teaNumOf(plan, r);
        int have = 0;
        // A cell is covered only when all its required slots hold a teacher.
        for (int i = 0; i < need; ++i)
            if (s[static_cast<size_t>(i)] > 0)
                ++have;
        ++sum.rooms;
        sum.places += need;
        sum.filled += have;
        if (have == need)
            ++sum.covered;
    });
    // Counts, per teacher, every pair of held duties whose exams overlap. Holding the same exam
    // twice also counts, since an exam overlaps itself.
    for (const auto& held : trial.held)
        for (size_t a = 0; a < held.size(); ++a)
            for (size_t b = a + 1; b < held.size(); ++b)
                if (overlaps(examAt(plan, held[a].grade, held[a].subject), examAt(plan, held[b].grade, held[b].subject)))
                    ++sum.clashes;
    return sum;
}

// ---- manual choice and cell commands ----

std::vector<Candidate> candidates(const Plan& plan, const School& school, const Place& p)
{
    const int T = school.teacherCount();
    // The chosen cell is skipped in the trial, so its current teachers are not held for it and are
    // not ruled out as clashing with themselves.
    const Trial trial = trialOf(plan, T, p);
    std::vector<int> keys, values;
    for (int t = 1; t <= T; ++t) {
        keys.push_back(teacherScore(plan, school, trial, t, p));
        values.push_back(t);
    }
    if (T > 0)
        quickSortDescending(keys, values, 0, T - 1);
    std::vector<Candidate> out;
    // Keys are descending, so stopping at the first 0 keeps exactly the eligible teachers, best
    // first.
    for (size_t i = 0; i < keys.size() && keys[i] > 0; ++i)
        out.push_back({values[i], keys[i]});
    return out;
}

TickResult tickCandidate(std::vector<int>& ticked, int teacher, int count)
{
    // A one-teacher room replaces the tick. Larger rooms accept ticks until count is reached, then
    // report Full and keep the list.
    if (count <= 1) {
        ticked.assign(1, teacher);
        return TickResult::Replaced;
    }
    if (static_cast<int>(ticked.size()) >= count)
        return TickResult::Full;
    ticked.push_back(teacher);
    return TickResult::Taken;
}

std::string roomFullMessage(int count)
{
    const std::string n = std::to_string(count);
    return "该试室只需" + n + "人监考，" + n + "人已满";
}

std::string pickerCaption(int candidateCount)
{
    return "选择监考教师（共" + std::to_string(candidateCount) + "人符合）";
}

std::string pickerInfo(int count, const std::vector<std::string>& tickedNames)
{
    std::string text = "该试室需" + std::to_string(count) + "名监考教师，选择时在前面打上“√”。\n";
    if (tickedNames.empty())
        return text + "(未选择)";
    text += "(已选择:";
    for (const std::string& name : tickedNames)
        text += " " + name;
    return text + ")";
}

int pickerDuties(const Plan& plan, const Place& p, const std::vector<int>& ticked, int teacher)
{
    // Shows a teacher's load as if the ticked list replaced the cell: plan duties, minus each time
    // the teacher is in this watched cell, plus each tick. A teacher with 3 duties who is already
    // in the cell and ticked shows 3.
    int n = teacher >= 0 && teacher < static_cast<int>(plan.duties.size()) ? plan.duties[static_cast<size_t>(teacher)] : 0;
    const Slots s = plan.slotsOf(p.grade, p.subject, p.room);
    if (s[0] != kNoInvigilation)
        for (int i = 0; i < teaNumOf(plan, p.room); ++i)
            if (s[static_cast<size_t>(i)] == teacher)
                --n;
    return n + static_cast<int>(std::count(ticked.begin(), ticked.end(), teacher));
}

void setCellTeachers(Plan& plan, const Place& p, const std::vector<int>& teachers, int teacherCount)
{
    Slots& s = plan.slotsAt(p.grade, p.subject, p.room);
    // Slots are cleared before filling, teachers beyond three are dropped, and duties are
    // recounted for the whole plan.
    s = Slots{};
    for (size_t i = 0; i < teachers.size() && i < s.size(); ++i)
        s[i] = teachers[i];
    recountDuties(plan, teacherCount);
    plan.changed = true;
}

void clearCell(Plan& plan, const Place& p, int teacherCount)
{
    setCellTeachers(plan, p, {}, teacherCount);
}

void markNoInvigilation(Plan& plan, const Place& p, int teacherCount)
{
    // Only slot 0 carries the mark; the other slots are zeroed so no teacher stays in the cell.
    plan.slotsAt(p.grade, p.subject, p.room) = Slots{kNoInvigilation, 0, 0};
    recountDuties(plan, teacherCount);
    plan.changed = true;
}

void restoreInvigilation(Plan& plan, const Place& p, int teacherCount)
{
    // Clearing the mark leaves the other slots as they are, so a cell marked by markNoInvigilation
    // comes back empty.
    plan.slotsAt(p.grade, p.subject, p.room)[0] = 0;
    recountDuties(plan, teacherCount);
    plan.changed = true;
}

// ---- texts ----

namespace {

const std::string& nameAt(const std::vector<std::string>& names, int id)
{
    static const std::string none;
    return id >= 0 && id < static_cast<int>(names.size()) ? names[static_cast<size_t>(id)] : none;
}

}  // namespace

std::string roomCheck(const Plan& plan, const School& school)
{
    std::string out;
    for (int r = 1; r <= plan.roomCount(); ++r) {
        std::vector<std::pair<int, int>> users;
        for (const auto& [key, e] : plan.exams) {
            // At most 200 exams are gathered per room.
            if (users.size() >= 200)
                break;
            // An exam uses the room when it is ticked, its grade uses the room and the cell is
            // watched.
            if (e.examined && plan.uses(key.first, r) && plan.slotsOf(key.first, key.second, r)[0] != kNoInvigilation)
                users.push_back(key);
        }
        for (size_t a = 0; a < users.size(); ++a)
            for (size_t b = a + 1; b < users.size(); ++b) {
                const Exam& x = examAt(plan, users[a].first, users[a].second);
                const Exam& y = examAt(plan, users[b].first, users[b].second);
                // The same inclusive test as overlaps: one exam starts within the other's span,
                // ends included. Each clashing pair adds one message, so three mutually clashing
                // exams give three.
                const bool meet = (startOf(y) >= startOf(x) && startOf(y) <= endOf(x)) ||
                                  (startOf(x) >= startOf(y) && startOf(x) <= endOf(y));
                if (!meet)
                    continue;
                out += "试室分配出现冲突：" + plan.rooms[static_cast<size_t>(r - 1)].name + "因同一时间段安排多个班考试。【" +
                       nameAt(school.gradeNames, users[a].first) + " " + nameAt(school.subjectNames, users[a].second) +
                       "（" + clockText(x.start) + "～" + clockText(x.end) + "）与 " +
                       nameAt(school.gradeNames, users[b].first) + " " + nameAt(school.subjectNames, users[b].second) +
                       "（" + clockText(y.start) + "～" + clockText(y.end) + "）】\n\n";
            }
    }
    return out;
}

std::string gradeExamsText(const Plan& plan, const School& school, int grade)
{
    std::string text;
    // Subjects come in ascending subject number, comma-separated.
    for (const auto& [key, e] : plan.exams)
        if (key.first == grade && e.examined)
            text += (text.empty() ? "" : ",") + nameAt(school.subjectNames, key.second);
    return text;
}

std::string gradeRoomsText(const Plan& plan, int grade)
{
    std::string text;
    for (int r : plan.usedRooms(grade))
        text += (text.empty() ? "" : ",") + plan.rooms[static_cast<size_t>(r - 1)].name;
    return text;
}

std::string dutyHeadLine(const Plan& plan)
{
    // n counts teachers with at least one duty, not the duties themselves.
    const auto n = std::count_if(plan.duties.begin(), plan.duties.end(), [](int d) { return d > 0; });
    return "教师监考情况(共" + std::to_string(n) + "节次)";
}

std::string examDateText(const Exam& e)
{
    // An unset date shows a placeholder instead of converting day 0.
    return e.date > 0 ? isoDate(e.date) : "-　-";
}

std::string examClockText(int minutes)
{
    // Unset times (-1) show only the colon.
    return minutes >= 0 ? clockText(minutes) : ":";
}

int findByName(const std::vector<std::string>& rowNames, const std::string& typed, int selected)
{
    const int n = static_cast<int>(rowNames.size());
    if (typed.empty() || n == 0)
        return -1;
    for (int i = 1; i <= n; ++i) {
        // Searches cyclically from the row after selected, wrapping round and ending on selected
        // itself. With 5 rows and selected 3 the order is 4, 0, 1, 2, 3; a selected value of -1 or
        // below starts at row 0. Matching is a plain substring test on the stored text.
        const int row = (std::max(selected, -1) + i) % n;
        if (rowNames[static_cast<size_t>(row)].find(typed) != std::string::npos)
            return row;
    }
    return -1;
}

std::string examLabel(const Plan& plan, const School& school, int grade, int subject)
{
    const Exam& e = examAt(plan, grade, subject);
    return nameAt(school.subjectNames, subject) + "\n" + monthDayText(e.date) + "   " + clockText(e.start) + "～" +
           clockText(e.end);
}

std::string cellText(const Plan& plan, const School& school, const Place& p)
{
    const Slots s = plan.slotsOf(p.grade, p.subject, p.room);
    // An unwatched cell shows "xx".
    if (s[0] == kNoInvigilation)
        return "xx";
    std::string text;
    // Writes one line per required slot, with empty lines for empty slots, so the line count
    // matches the room's count; the last newline is dropped.
    for (int i = 0; i < teaNumOf(plan, p.room); ++i) {
        const int t = s[static_cast<size_t>(i)];
        text += (t > 0 ? nameAt(school.teacherNames, t) : std::string()) + "\n";
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

}  // namespace qv::invigilation
