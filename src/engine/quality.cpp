#include "engine/quality.h"

#include "engine/constraints.h"
#include "engine/inputs.h"
#include "engine/scheduling_run.h"
#include "store/database.h"
#include "store/school_settings.h"
#include "text/index.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

namespace qv::engine {

namespace {

constexpr const char* kWeightPrefix = "优化权重：";

// A fixed activity that leaves the slot free: neither a lesson nor a hole.
bool freeFixed(const TimetableModel& m, int c, int s)
{
    if (!m.fixedActivity(c, s))
        return false;
    const std::string& name = m.gudinName(c, s);
    return name == "不排" || name == "无课";
}

bool classBusy(const TimetableModel& m, int c, int s)
{
    return m.Renke_B(c, s) >= 0 || m.Renke_B2(c, s) >= 0 || (m.fixedActivity(c, s) && !freeFixed(m, c, s));
}

// A class's first and last busy slot of a day; 0 and 0 on a day without lessons.
struct BusySpan {
    int first = 0, last = 0;
};
BusySpan busySpan(const TimetableModel& m, int c, int day)
{
    const int first = m.slotOfOrdinal(day, 1), P = m.periodsPerDay();
    BusySpan span;
    for (int s = first; s < first + P; ++s)
        if (classBusy(m, c, s)) {
            span.first = span.first ? span.first : s;
            span.last = s;
        }
    return span;
}

struct DayFaults {
    int holes = 0, late = 0, twice = 0, splits = 0;
};

// One class's day: holes between its first and last lesson, a late start, subjects more than
// once (without doubles) and split into runs.
DayFaults classDay(const TimetableModel& m, int c, int day)
{
    DayFaults f;
    const int P = m.periodsPerDay();
    const int first = m.slotOfOrdinal(day, 1);
    int firstBusy = 0, lastBusy = 0, firstOpen = 0;
    for (int s = first; s < first + P; ++s) {
        if (firstOpen == 0 && !freeFixed(m, c, s))
            firstOpen = s;
        if (classBusy(m, c, s)) {
            firstBusy = firstBusy ? firstBusy : s;
            lastBusy = s;
        }
    }
    if (firstBusy == 0)
        return f;
    for (int s = firstBusy; s <= lastBusy; ++s)
        f.holes += !classBusy(m, c, s) && !freeFixed(m, c, s);
    f.late = firstBusy != firstOpen;
    // Subjects of the day: each lesson, and whether it starts a run of its subject.
    int subject[2 * kMaxPeriods], starts[2 * kMaxPeriods];
    int n = 0;
    int prev[2] = {-1, -1};
    for (int s = first; s < first + P; ++s) {
        int here[2] = {-1, -1};
        int h = 0;
        for (int32_t d : {m.Renke_B(c, s), m.Renke_B2(c, s)})
            if (d >= 0)
                here[h++] = m.RenkeKe[at(d)];
        for (int i = 0; i < h; ++i) {
            subject[n] = here[i];
            starts[n++] = !(prev[0] == here[i] || prev[1] == here[i]);
        }
        prev[0] = here[0];
        prev[1] = here[1];
    }
    for (int i = 0; i < n; ++i) {
        bool seen = false;
        for (int j = 0; j < i && !seen; ++j)
            seen = subject[j] == subject[i];
        if (seen)
            continue;
        int lessons = 0, runs = 0;
        for (int j = i; j < n; ++j)
            if (subject[j] == subject[i]) {
                ++lessons;
                runs += starts[j];
            }
        f.twice += lessons > 1 && m.lianpai[at(subject[i])] == 0;
        f.splits += runs - 1;
    }
    return f;
}

struct TeacherFaults {
    int idle = 0, idleAll = 0, halves = 0;
};

// One teacher's day: idle periods as the teacher-spread option counts them (within each half
// at the default, which asks for lessons in both), all idle periods, and the halves taught.
TeacherFaults teacherDay(const TimetableModel& m, int t, int day)
{
    TeacherFaults f;
    const int P = m.periodsPerDay();
    const int first = m.slotOfOrdinal(day, 1);
    int firstAll = 0, lastAll = 0, taughtAll = 0;
    int firstPart[4] = {}, lastPart[4] = {}, taughtPart[4] = {};
    for (int s = first; s < first + P; ++s) {
        if (!m.teacherTeaches(t, s))
            continue;
        const int part = m.SlotPart[at(s)];
        firstAll = firstAll ? firstAll : s;
        lastAll = s;
        ++taughtAll;
        firstPart[part] = firstPart[part] ? firstPart[part] : s;
        lastPart[part] = s;
        ++taughtPart[part];
    }
    if (taughtAll == 0)
        return f;
    f.idleAll = lastAll - firstAll + 1 - taughtAll;
    int withinHalves = 0;
    for (int part = 1; part <= 3; ++part)
        if (taughtPart[part] > 0) {
            ++f.halves;
            withinHalves += lastPart[part] - firstPart[part] + 1 - taughtPart[part];
        }
    f.idle = m.TeacherDaySpread == TeacherDayOption::BothHalves ? withinHalves : f.idleAll;
    return f;
}

int64_t classDayCost(const TimetableModel& m, const QualityWeights& w, int c, int day)
{
    const DayFaults f = classDay(m, c, day);
    return int64_t{w.classHole} * f.holes + int64_t{w.lateStart} * f.late + int64_t{w.subjectTwice} * f.twice +
           int64_t{w.subjectSplit} * f.splits;
}

int64_t teacherDayCost(const TimetableModel& m, const QualityWeights& w, int t, int day)
{
    const TeacherFaults f = teacherDay(m, t, day);
    return int64_t{w.teacherIdle} * f.idle +
           (m.TeacherDaySpread == TeacherDayOption::OneHalf ? int64_t{w.teacherHalfDay} * f.halves : 0);
}

bool classLocked(const TimetableModel& m, int c) { return at(c) < m.ClassLock.size() && m.ClassLock[at(c)] != 0; }
bool teacherLockedSafe(const TimetableModel& m, int t)
{
    return t >= 1 && at(t - 1) < m.TeacherLock.size() && m.TeacherLock[at(t - 1)] != 0;
}

// A whole lesson of d alone in its class and teacher cells at s.
bool wholeOwn(const TimetableModel& m, int32_t d, int s)
{
    const int c = m.RenkeBan[at(d)], t = m.RenkeTea[at(d)];
    return m.Renke_B(c, s) == d && m.Renke_B2(c, s) == kEmptyCell && m.Renke_T(t, s) == d && m.Renke_T2(t, s) == kEmptyCell;
}

// A lesson whose score counts in the scorer's total: whole, not merged, of a selected class.
bool scored(const TimetableModel& m, int32_t d, int s)
{
    return d >= 0 && !m.merged(d) && !m.classExcluded(m.RenkeBan[at(d)]) && wholeOwn(m, d, s);
}

// The scorer's own-rules score of d's lesson at s, asked with the lesson taken out; the grids
// are as before afterwards.
int32_t scoreInPlace(TimetableModel& m, const SlotRanker& ranker, int32_t d, int s)
{
    const int c = m.RenkeBan[at(d)];
    const int32_t rank = m.RankGrid(c, s);
    m.CancelPai(d, s, LessonPart::Whole);
    const int32_t score = ranker.PaiRank(d, s, {.rulesOnly = true});
    m.placeWhole(d, s, rank);
    return score;
}

// Runs of d's whole lessons, two lessons a double, up to the doubles d can make.
int doublesOf(const TimetableModel& m, int32_t d)
{
    const int k = m.RenkeKe[at(d)];
    if (m.lianpai[at(k)] == 0)
        return 0;
    const int c = m.RenkeBan[at(d)];
    int pairs = 0, run = 0;
    for (int s = 1; s <= m.slotCount(); ++s) {
        const bool has = m.Renke_B(c, s) == d && m.Renke_B2(c, s) == kEmptyCell;
        run = has ? (run > 0 && m.adjacent(s - 1, s) ? run + 1 : 1) : 0;
        if (run >= 2 && run % 2 == 0)
            ++pairs;
    }
    return std::min({pairs, m.lianpai[at(k)], m.RenkeJieshu[at(d)] / kWholeUnits / 2});
}

class QualitySearch {
public:
    QualitySearch(Placement& p, RunProgress& progress, const QualityLimits& limits)
        : p_(p), m_(p.model()), ranker_(p.ranker()), rng_(p.random()), progress_(progress), limits_(limits),
          w_(limits.weights), start_(std::chrono::steady_clock::now())
    {
    }

    QualityResult run();

private:
    struct Cross {
        int32_t d;
        int from, to;
        int32_t rank;
    };
    static constexpr size_t kChainLimit = 12;
    static constexpr int64_t kShapeWeight = 3;  // a unit of the faults' cost against a point of the scorer

    bool movable(int32_t d, int s) const
    {
        if (d < 0 || m_.merged(d) || !wholeOwn(m_, d, s))
            return false;
        const int c = m_.RenkeBan[at(d)];
        return !m_.classExcluded(c) && !classLocked(m_, c) && !teacherLockedSafe(m_, m_.RenkeTea[at(d)]) &&
               m_.RankGrid(c, s) <= kImmovableRank;
    }

    bool chainOf(int32_t x, int a, int b, std::vector<Cross>& chain) const;
    void apply(const std::vector<Cross>& chain, bool forward);
    int64_t localCost(const std::vector<Cross>& chain) const;
    bool keepsRules(const std::vector<Cross>& chain);
    bool keepsDoubles(const std::vector<Cross>& chain, const std::vector<int>& before) const;
    // The scores of the lessons whose score a chain can change, summed.
    // made: the chain is made, its scores are kept in fresh_; otherwise known scores serve.
    int64_t scoreAround(const std::vector<Cross>& chain, bool made);
    // The chain made for good: the scores around it as they were are forgotten, fresh_ known.
    void keepScores();

    // Every scored lesson asked: the total, and whether every lesson refused now was refused
    // where it stood at the start.
    struct Check {
        int64_t total = 0;
        bool rulesKept = true;
    };
    Check fullCheck();

    int64_t totalCost() const;
    // The cost of the class and teacher days two chains touch.
    int64_t areaCost(const std::vector<Cross>& one, const std::vector<Cross>& two) const;
    // After the search: for each hole left, every pair of chains through the hole's class (a
    // lesson into the hole, then one into a free period of that class the first left on its
    // days) that lowers the cost, kept only where every lesson asked keeps its rules and the
    // scorer's total stays at least startTotal.
    void closeHolesInPairs(int64_t startTotal);
    // The class days with a hole or a late start, for the moves that aim at them.
    void findFaultDays();
    std::vector<std::pair<int, int>> faultDays_;
    bool stopped();
    std::vector<RemainingHole> remainingHoles();

    Placement& p_;
    TimetableModel& m_;
    const SlotRanker& ranker_;
    Random& rng_;
    RunProgress& progress_;
    QualityLimits limits_;
    QualityWeights w_;
    std::chrono::steady_clock::time_point start_;
    int64_t steps_ = 0;
    int64_t budget_ = 0;
    bool timedOut_ = false;
    std::set<std::pair<int32_t, int>> refusedAtStart_;
    std::vector<int64_t> tabu_;  // [d * (N + 2) + s]: the step from which d may return to s
    std::vector<std::pair<int32_t, int>> around_;
    // [d * (N + 2) + s]: d's score at s on the grids as they are, -1 where not known. A move
    // changes only the scores around it: those are forgotten, the rest kept.
    std::vector<int32_t> known_;
    std::vector<std::pair<size_t, int32_t>> fresh_;  // the scores around the move being weighed, made
    // [d * (N + 2) + s]: d's score at s with the move being weighed made, where stamped with
    // made_: the refusal check, the scores around and the rules check ask many lessons twice.
    std::vector<int32_t> madeScore_;
    std::vector<uint32_t> madeStamp_;
    uint32_t made_ = 0;
    int32_t scoreMade(int32_t d, int s)
    {
        const size_t k = key(d, s);
        if (madeStamp_[k] != made_) {
            madeStamp_[k] = made_;
            madeScore_[k] = scoreInPlace(m_, ranker_, d, s);
        }
        return madeScore_[k];
    }
    size_t key(int32_t d, int s) const { return at(d) * at(m_.slotCount() + 2) + at(s); }
};

bool QualitySearch::stopped()
{
    if (steps_ >= budget_ || p_.cancelled())
        return true;
    if ((steps_ & 255) == 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() > limits_.seconds)
        timedOut_ = true;
    return timedOut_;
}

// x crosses from a to b; whatever then shares a class or teacher row with a crossing lesson
// crosses the other way, until no row holds two. False where a lesson in the chain may not
// move, a fixed activity or half lesson is in the way, or the chain grows past its limit.
bool QualitySearch::chainOf(int32_t x, int a, int b, std::vector<Cross>& chain) const
{
    chain.clear();
    chain.push_back({x, a, b, m_.RankGrid(m_.RenkeBan[at(x)], a)});
    auto inChain = [&](int32_t d, int from) {
        return std::any_of(chain.begin(), chain.end(), [&](const Cross& c) { return c.d == d && c.from == from; });
    };
    for (size_t i = 0; i < chain.size(); ++i) {
        const Cross cur = chain[i];
        if (!movable(cur.d, cur.from))
            return false;
        const int c = m_.RenkeBan[at(cur.d)], t = m_.RenkeTea[at(cur.d)];
        if (m_.fixedActivity(c, cur.to) || m_.Renke_B2(c, cur.to) != kEmptyCell || m_.Renke_T2(t, cur.to) != kEmptyCell)
            return false;
        for (int32_t y : {m_.Renke_B(c, cur.to), m_.Renke_T(t, cur.to)}) {
            if (y < 0 || inChain(y, cur.to))
                continue;
            if (chain.size() >= kChainLimit)
                return false;
            chain.push_back({y, cur.to, cur.from, m_.RankGrid(m_.RenkeBan[at(y)], cur.to)});
        }
    }
    return true;
}

void QualitySearch::apply(const std::vector<Cross>& chain, bool forward)
{
    for (const Cross& c : chain)
        m_.CancelPai(c.d, forward ? c.from : c.to, LessonPart::Whole);
    for (const Cross& c : chain)
        m_.placeWhole(c.d, forward ? c.to : c.from, c.rank);
}

// The cost of the class days and teacher days the chain touches.
int64_t QualitySearch::localCost(const std::vector<Cross>& chain) const
{
    const int dayA = m_.SlotDay[at(chain.front().from)], dayB = m_.SlotDay[at(chain.front().to)];
    int64_t cost = 0;
    std::vector<int> classes, teachers;
    for (const Cross& c : chain) {
        classes.push_back(m_.RenkeBan[at(c.d)]);
        teachers.push_back(m_.RenkeTea[at(c.d)]);
    }
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    std::sort(teachers.begin(), teachers.end());
    teachers.erase(std::unique(teachers.begin(), teachers.end()), teachers.end());
    for (int day : {dayA, dayB}) {
        for (int c : classes)
            cost += classDayCost(m_, w_, c, day);
        for (int t : teachers)
            cost += teacherDayCost(m_, w_, t, day);
        if (dayA == dayB)
            break;
    }
    return cost;
}

// Each moved lesson accepted where it now stands, and every lesson of the rows around it (its
// class, its teacher and the teacher's partner on the two days; under strict same-grade
// progress the subject in the grade's classes all week) accepted unless it stood refused at
// the start. The checkpoints ask every lesson; this asks where a move can matter most.
bool QualitySearch::keepsRules(const std::vector<Cross>& chain)
{
    for (const Cross& c : chain)
        if (scoreMade(c.d, c.to) == 0)
            return false;
    std::vector<std::pair<int32_t, int>> asked;
    const int dayA = m_.SlotDay[at(chain.front().from)], dayB = m_.SlotDay[at(chain.front().to)];
    const int P = m_.periodsPerDay();
    auto askDay = [&](auto cell, int day) {
        const int first = m_.slotOfOrdinal(day, 1);
        for (int s = first; s < first + P; ++s)
            if (const int32_t d = cell(s); scored(m_, d, s))
                asked.emplace_back(d, s);
    };
    for (const Cross& c : chain) {
        const int cls = m_.RenkeBan[at(c.d)], t = m_.RenkeTea[at(c.d)], partner = m_.teacherPartner(t);
        for (int day : {dayA, dayB}) {
            askDay([&](int s) { return m_.Renke_B(cls, s); }, day);
            askDay([&](int s) { return m_.Renke_T(t, s); }, day);
            if (m_.validTeacher(partner))
                askDay([&](int s) { return m_.Renke_T(partner, s); }, day);
        }
        const int k = m_.RenkeKe[at(c.d)];
        if (m_.JdyzStrength == ProgressOption::Strict && m_.SubjectJdyz[at(k)])
            for (int mate : m_.classesOfGrade(m_.BanInJi[at(cls)]))
                for (int s = 1; s <= m_.slotCount(); ++s)
                    if (const int32_t d = m_.Renke_B(mate, s); scored(m_, d, s) && m_.RenkeKe[at(d)] == k)
                        asked.emplace_back(d, s);
    }
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    for (const auto& [d, s] : asked)
        if (!refusedAtStart_.count({d, s}) && scoreMade(d, s) == 0)
            return false;
    return true;
}

bool QualitySearch::keepsDoubles(const std::vector<Cross>& chain, const std::vector<int>& before) const
{
    for (size_t i = 0; i < chain.size(); ++i)
        if (doublesOf(m_, chain[i].d) < before[i])
            return false;
    return true;
}

int64_t QualitySearch::scoreAround(const std::vector<Cross>& chain, bool made)
{
    // What a lesson's score reads: its subject in its class all week (days, spread, runs), its
    // teacher on the chain's days (the day's shape) and at the chain's periods (variety), the
    // grade-mates' lessons of the subject beside the chain's slots, or all week where the subject
    // keeps the grade level.
    around_.clear();
    const int N = m_.slotCount();
    const int a = chain.front().from, b = chain.front().to;
    const int dayA = m_.SlotDay[at(a)], dayB = m_.SlotDay[at(b)];
    const int perA = m_.SlotPeriod[at(a)], perB = m_.SlotPeriod[at(b)];
    for (const Cross& cr : chain) {
        const int c = m_.RenkeBan[at(cr.d)], t = m_.RenkeTea[at(cr.d)], k = m_.RenkeKe[at(cr.d)];
        for (int s = 1; s <= N; ++s) {
            const int day = m_.SlotDay[at(s)], per = m_.SlotPeriod[at(s)];
            if (day != dayA && day != dayB && per != perA && per != perB)
                continue;
            if (const int32_t y = m_.Renke_T(t, s); scored(m_, y, s))
                around_.emplace_back(y, s);
        }
        const bool level = m_.SubjectJdyz[at(k)] != 0;
        const int near[] = {a - 1, a, a + 1, b - 1, b, b + 1};
        for (int mate : m_.classesOfGrade(m_.BanInJi[at(c)])) {
            auto ask = [&](int s) {
                if (const int32_t y = m_.Renke_B(mate, s); scored(m_, y, s) && m_.RenkeKe[at(y)] == k)
                    around_.emplace_back(y, s);
            };
            if (mate == c || level) {
                for (int s = 1; s <= N; ++s)
                    ask(s);
            } else {
                for (int s : near)
                    if (s >= 1 && s <= N)
                        ask(s);
            }
        }
    }
    std::sort(around_.begin(), around_.end());
    around_.erase(std::unique(around_.begin(), around_.end()), around_.end());
    int64_t sum = 0;
    if (made)
        fresh_.clear();
    for (const auto& [d, s] : around_) {
        int32_t& k = known_[key(d, s)];
        const int32_t score = made ? scoreMade(d, s) : k >= 0 ? k : scoreInPlace(m_, ranker_, d, s);
        if (made)
            fresh_.emplace_back(key(d, s), score);
        else
            k = score;
        sum += score;
    }
    return sum;
}

void QualitySearch::keepScores()
{
    for (const auto& [d, s] : around_)  // the lessons around the chain before it was made
        known_[key(d, s)] = -1;
    for (const auto& [k, score] : fresh_)
        known_[k] = score;
}

QualitySearch::Check QualitySearch::fullCheck()
{
    Check check;
    for (int c = 1; c <= m_.MaxBanID; ++c)
        for (int s = 1; s <= m_.slotCount(); ++s)
            if (const int32_t d = m_.Renke_B(c, s); m_.RenkeBan[at(std::max(d, 0))] == c && scored(m_, d, s)) {
                const int32_t score = scoreInPlace(m_, ranker_, d, s);
                known_[key(d, s)] = score;
                check.total += score;
                if (score == 0 && !refusedAtStart_.count({d, s}))
                    check.rulesKept = false;
            }
    return check;
}

void QualitySearch::findFaultDays()
{
    faultDays_.clear();
    for (int c = 1; c <= m_.MaxBanID; ++c)
        if (!m_.classExcluded(c) && !classLocked(m_, c))
            for (int day = 1; day <= m_.theDay; ++day)
                if (const DayFaults f = classDay(m_, c, day); f.holes > 0 || f.late > 0)
                    faultDays_.emplace_back(c, day);
}

int64_t QualitySearch::totalCost() const
{
    int64_t cost = 0;
    for (int day = 1; day <= m_.theDay; ++day) {
        for (int c = 1; c <= m_.MaxBanID; ++c)
            if (!m_.classExcluded(c))
                cost += classDayCost(m_, w_, c, day);
        for (int t = 1; t <= m_.TeaOldNum; ++t)
            cost += teacherDayCost(m_, w_, t, day);
    }
    return cost;
}

QualityResult QualitySearch::run()
{
    QualityResult result;
    const int N = m_.slotCount();
    // Where each lesson the scorer refuses stands at the start: it may stay refused there.
    for (int c = 1; c <= m_.MaxBanID; ++c)
        for (int s = 1; s <= N; ++s)
            if (const int32_t d = m_.Renke_B(c, s); d >= 0 && m_.RenkeBan[at(d)] == c && scored(m_, d, s) &&
                                                   scoreInPlace(m_, ranker_, d, s) == 0)
                refusedAtStart_.insert({d, s});
    result.before = qualityFigures(m_, ranker_, w_);
    const int64_t startTotal = result.before.scorerTotal;

    // The lessons the search may move, and the classes with holes or late starts to aim at.
    std::vector<std::pair<int32_t, int>> lessons;
    for (int c = 1; c <= m_.MaxBanID; ++c)
        for (int s = 1; s <= N; ++s)
            if (movable(m_.Renke_B(c, s), s))
                lessons.emplace_back(m_.Renke_B(c, s), s);
    const int64_t perLesson = limits_.level == OptimiseLevel::Thorough ? 300 : 60;
    budget_ = limits_.steps > 0 ? limits_.steps : perLesson * static_cast<int64_t>(lessons.size());
    tabu_.assign(at(m_.RenKeNum) * at(N + 2), 0);
    known_.assign(at(m_.RenKeNum) * at(N + 2), -1);
    madeScore_.assign(known_.size(), 0);
    madeStamp_.assign(known_.size(), 0);

    int64_t cost = totalCost();
    TimetableModel::Snapshot good = m_.snapshot();
    int64_t goodCost = cost;
    int64_t bestCost = cost;
    int64_t sinceCheck = 0;
    int64_t bank = 0, goodBank = 0;  // the scorer's total above the start's, as the moves count it
    const int64_t threshold0 = std::max<int64_t>(1, w_.classHole / 4);
    int shown = -1;
    std::vector<Cross> chain;
    std::vector<int> doublesBefore;
    auto checkpoint = [&] {
        sinceCheck = 0;
        const Check check = fullCheck();
        if (check.rulesKept && check.total >= startTotal) {
            bank = check.total - startTotal;
            if (cost <= goodCost) {
                good = m_.snapshot();
                goodCost = cost;
                goodBank = bank;
            }
        } else {
            m_.restore(good);
            std::fill(known_.begin(), known_.end(), -1);
            cost = goodCost;
            bank = goodBank;
        }
    };
    // Ends early after a long stretch without a new best.
    const int64_t stall = std::max<int64_t>(10'000, 8 * static_cast<int64_t>(lessons.size()));
    int64_t lastBest = 0;
    // Accepted moves between checkpoints: each asks the scorer about every lesson.
    const int64_t checkEvery = std::max<int64_t>(32, static_cast<int64_t>(lessons.size()) / 16);
    while (cost > 0 && !stopped() && steps_ - lastBest < stall) {
        ++steps_;
        if (const int percent = static_cast<int>(steps_ * 100 / budget_); percent != shown) {
            shown = percent;
            progress_.show(percent);
        }
        // Half the moves aim at a class day with a hole or a late start (the list is renewed
        // every few hundred steps): a lesson from an end of that day or from anywhere in the
        // week takes one of its free periods. The others move a lesson within its day or
        // anywhere in the week.
        const int P = m_.periodsPerDay();
        if ((steps_ & 255) == 1)
            findFaultDays();
        const bool aimed = !faultDays_.empty() && rng_.below(2) == 0;
        const auto& [d0, s0] = lessons[rng_.below(static_cast<uint32_t>(lessons.size()))];
        int c = m_.RenkeBan[at(d0)];
        int a = 0, b = 0;
        if (aimed) {
            const auto [fc, day] = faultDays_[rng_.below(static_cast<uint32_t>(faultDays_.size()))];
            c = fc;
            const int first = m_.slotOfOrdinal(day, 1);
            b = first + static_cast<int>(rng_.below(static_cast<uint32_t>(P)));
            if (classBusy(m_, c, b) || freeFixed(m_, c, b))
                continue;
            if (rng_.below(2) == 0) {
                int firstBusy = 0, lastBusy = 0;
                for (int s = first; s < first + P; ++s)
                    if (classBusy(m_, c, s)) {
                        firstBusy = firstBusy ? firstBusy : s;
                        lastBusy = s;
                    }
                a = rng_.below(2) == 0 ? firstBusy : lastBusy;
            } else {
                a = 1 + static_cast<int>(rng_.below(static_cast<uint32_t>(N)));
            }
            if (a == 0)
                continue;
        } else {
            // The list holds where lessons stood at the start: the class's lesson on that day now.
            const int first = m_.slotOfOrdinal(m_.SlotDay[at(s0)], 1);
            a = first + static_cast<int>(rng_.below(static_cast<uint32_t>(P)));
            b = rng_.below(2) == 0 ? first + static_cast<int>(rng_.below(static_cast<uint32_t>(P)))
                                   : 1 + static_cast<int>(rng_.below(static_cast<uint32_t>(N)));
        }
        const int32_t x = m_.Renke_B(c, a);
        if (!movable(x, a))
            continue;
        if (b == a || !chainOf(x, a, b, chain))
            continue;
        const int64_t before = localCost(chain);
        doublesBefore.clear();
        for (const Cross& cr : chain)
            doublesBefore.push_back(m_.lianpai[at(m_.RenkeKe[at(cr.d)])] > 0 ? doublesOf(m_, cr.d) : 0);
        apply(chain, true);
        ++made_;
        const int64_t delta = localCost(chain) - before;
        // A threshold falling to nothing over the budget: a worse move within it is drawn with a
        // chance falling linearly with its cost, a move of equal cost one time in four; a tabu
        // move only for a new best. The draw comes first, as the scorer's questions cost most.
        const int64_t threshold = threshold0 * (budget_ - steps_) / budget_;
        bool tabu = false;
        for (const Cross& cr : chain)
            tabu = tabu || tabu_[at(cr.d) * at(N + 2) + at(cr.to)] > steps_;
        const bool better = cost + delta < bestCost;
        const bool drawn = delta < 0 || (delta == 0 && rng_.below(4) == 0) ||
                           (delta > 0 && delta <= threshold &&
                            static_cast<int64_t>(rng_.below(static_cast<uint32_t>(threshold) + 1)) >= delta);
        if (!drawn || (tabu && !better)) {
            apply(chain, false);
            continue;
        }
        // The scores of the lessons a move can change, before and after, weigh against the
        // faults: a move that costs the scorer's total must gain more in shape.
        const bool refused = std::any_of(chain.begin(), chain.end(),
                                         [&](const Cross& cr) { return scoreMade(cr.d, cr.to) == 0; });
        if (refused) {
            apply(chain, false);
            continue;
        }
        int64_t gain = scoreAround(chain, true);
        apply(chain, false);
        gain -= scoreAround(chain, false);
        apply(chain, true);
        // Improving moves may spend scorer points up to what they gain in shape, and only what
        // earlier moves earned above the start's total; the others may not lose any.
        bool take = delta < 0 ? delta * kShapeWeight - gain < 0 && bank + gain >= 0 : gain >= 0;
        if (take && !(keepsDoubles(chain, doublesBefore) && keepsRules(chain)))
            take = false;
        if (!take) {
            apply(chain, false);
            continue;
        }
        keepScores();
        cost += delta;
        bank += gain;
        ++result.movesMade;
        ++sinceCheck;
        const int64_t tenure = 3 + rng_.below(8);
        for (const Cross& cr : chain)
            tabu_[at(cr.d) * at(N + 2) + at(cr.from)] = steps_ + tenure;
        if (cost < bestCost) {
            bestCost = cost;
            lastBest = steps_;
            if (sinceCheck >= checkEvery)
                checkpoint();
        }
    }
    if (cost != goodCost || sinceCheck > 0)
        checkpoint();
    if (cost > goodCost) {
        m_.restore(good);
        cost = goodCost;
    }
    closeHolesInPairs(startTotal);
    if (shown != 100 && !p_.cancelled())
        progress_.show(100);  // an early end is a whole stage too
    result.steps = steps_;
    result.timedOut = timedOut_;
    result.cancelled = p_.cancelled();
    result.after = qualityFigures(m_, ranker_, w_);
    result.holes = remainingHoles();
    return result;
}

int64_t QualitySearch::areaCost(const std::vector<Cross>& one, const std::vector<Cross>& two) const
{
    std::vector<int> classes, teachers, days;
    for (const auto* chain : {&one, &two})
        for (const Cross& c : *chain) {
            classes.push_back(m_.RenkeBan[at(c.d)]);
            teachers.push_back(m_.RenkeTea[at(c.d)]);
            days.push_back(m_.SlotDay[at(c.from)]);
            days.push_back(m_.SlotDay[at(c.to)]);
        }
    for (auto* v : {&classes, &teachers, &days}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    int64_t cost = 0;
    for (int day : days) {
        for (int c : classes)
            cost += classDayCost(m_, w_, c, day);
        for (int t : teachers)
            cost += teacherDayCost(m_, w_, t, day);
    }
    return cost;
}

void QualitySearch::closeHolesInPairs(int64_t startTotal)
{
    // Only a few holes are left after a search that did its work; a school with many is better
    // served by more of the search.
    constexpr size_t kMostHoles = 8;
    findFaultDays();
    std::vector<std::pair<int, int>> holes;  // class, free slot
    const int N = m_.slotCount();
    for (const auto& [c, day] : faultDays_) {
        const BusySpan span = busySpan(m_, c, day);
        const int firstBusy = span.first, lastBusy = span.last;
        for (int s = firstBusy; firstBusy && s <= lastBusy; ++s)
            if (!classBusy(m_, c, s) && !freeFixed(m_, c, s))
                holes.emplace_back(c, s);
    }
    if (holes.empty() || holes.size() > kMostHoles)
        return;
    std::vector<int> doubles(at(m_.RenKeNum), 0);
    std::vector<Cross> one, two;
    int64_t bank = fullCheck().total - startTotal;
    for (const auto& [c, b] : holes) {
        if (p_.cancelled() || timedOut_)
            return;
        if (classBusy(m_, c, b))
            continue;  // an earlier pair closed it
        for (int32_t d = 0; d < m_.RenKeNum; ++d)
            doubles[at(d)] = m_.RenkeBan[at(d)] >= 1 && m_.lianpai[at(m_.RenkeKe[at(d)])] > 0 ? doublesOf(m_, d) : 0;
        bool closed = false;
        for (int a = 1; a <= N && !closed; ++a) {
            const int32_t x = m_.Renke_B(c, a);
            if (a == b || !movable(x, a) || !chainOf(x, a, b, one))
                continue;
            const int dayA = m_.SlotDay[at(a)], dayB = m_.SlotDay[at(b)];
            apply(one, true);
            // The second chain fills a free period of the class on the days the first touched.
            for (int b2 = 1; b2 <= N && !closed; ++b2) {
                const int day2 = m_.SlotDay[at(b2)];
                const bool second = (day2 == dayA || day2 == dayB) && !classBusy(m_, c, b2) && !freeFixed(m_, c, b2);
                if (!second && b2 != 1)
                    continue;
                for (int a2 = 0; a2 <= N && !closed; ++a2) {
                    // a2 = 0: the first chain alone, asked once.
                    if (a2 == 0)
                        two.clear();
                    if (a2 == 0 ? b2 != 1 : !second || a2 == b2 || !movable(m_.Renke_B(c, a2), a2) ||
                                                !chainOf(m_.Renke_B(c, a2), a2, b2, two))
                        continue;
                    apply(one, false);
                    const int64_t before = areaCost(one, two);
                    apply(one, true);
                    apply(two, true);
                    const int64_t after = areaCost(one, two);
                    bool keep = after < before && classBusy(m_, c, b);
                    for (const auto* chain : {&one, &two})
                        for (const Cross& cr : *chain)
                            keep = keep && doublesOf(m_, cr.d) >= doubles[at(cr.d)];
                    if (keep) {
                        // The scores around both chains first: the whole check asks every lesson.
                        auto around = [&] {
                            ++made_;
                            return scoreAround(one, true) + (two.empty() ? 0 : scoreAround(two, true));
                        };
                        const int64_t gain = around();
                        apply(two, false);
                        apply(one, false);
                        const int64_t lost = around();
                        apply(one, true);
                        apply(two, true);
                        keep = bank + gain - lost >= 0;
                    }
                    if (keep) {
                        const Check check = fullCheck();
                        keep = check.rulesKept && check.total >= startTotal;
                        if (keep)
                            bank = check.total - startTotal;
                    }
                    if (keep) {
                        closed = true;
                        break;
                    }
                    apply(two, false);
                }
            }
            if (!closed)
                apply(one, false);
        }
    }
}

// For each hole left: the lesson at either end of the class's day that could close it, and what
// keeps it out of the free period.
std::vector<RemainingHole> QualitySearch::remainingHoles()
{
    static const char* const kVetoText[] = {"其他",       "固定活动",   "预设不排",     "同时上课班数已满", "教师该节不便",
                                            "午间不连排", "科目相邻或互斥", "同科不连排", "自定条件不排",     "自定节数上限",
                                            "留给自定条件", "配偶教师或合班班级不便", "同年级进度",  "其他"};
    std::vector<RemainingHole> out;
    for (int c = 1; c <= m_.MaxBanID; ++c) {
        if (m_.classExcluded(c))
            continue;
        for (int day = 1; day <= m_.theDay; ++day) {
            const BusySpan span = busySpan(m_, c, day);
            const int firstBusy = span.first, lastBusy = span.last;
            for (int s = firstBusy; firstBusy && s <= lastBusy; ++s) {
                if (classBusy(m_, c, s) || freeFixed(m_, c, s))
                    continue;
                RemainingHole h{c, day, m_.SlotPeriod[at(s)], {}};
                // Why each end of the day stays out of the free period; where one could take it, the
                // move costs more than it gains.
                std::vector<std::string> reasons;
                bool couldMove = false;
                for (int end : {firstBusy, lastBusy}) {
                    const int32_t d = m_.Renke_B(c, end);
                    const std::string which = end == firstBusy ? "第一节课" : "最后一节课";
                    if (d < 0 || !wholeOwn(m_, d, end)) {
                        reasons.push_back(which + (m_.fixedActivity(c, end) ? "是固定活动" : "是半节课或合班课"));
                        continue;
                    }
                    const std::string subject = m_.KemuName[at(m_.RenkeKe[at(d)])];
                    if (!movable(d, end)) {
                        reasons.push_back(which + subject + "不能移动（一定排、锁定或不在排课班级）");
                        continue;
                    }
                    const int t = m_.RenkeTea[at(d)];
                    if (m_.teacherTeaches(t, s)) {
                        reasons.push_back(which + subject + "的教师" + m_.TeaName[at(t)] + "在该节有课");
                        continue;
                    }
                    const int32_t rank = m_.RankGrid(c, end);
                    m_.CancelPai(d, end, LessonPart::Whole);
                    const Veto v = ranker_.whyVetoed(d, s, {.rulesOnly = true});
                    m_.placeWhole(d, end, rank);
                    if (v == Veto::None)
                        couldMove = true;
                    else
                        reasons.push_back(which + subject + "：" + kVetoText[static_cast<size_t>(v)]);
                }
                if (couldMove || reasons.empty()) {
                    h.why = "移入会使其他代价或评分总分变差";
                } else {
                    for (const std::string& r : reasons)
                        h.why += (h.why.empty() ? "" : "；") + r;
                }
                out.push_back(std::move(h));
            }
        }
    }
    return out;
}

}  // namespace

OptimiseLevel loadOptimiseLevel(store::Database& db)
{
    if (store::settingIs(db, kOptimiseSetting, "不优化"))
        return OptimiseLevel::Off;
    if (store::settingIs(db, kOptimiseSetting, "精细"))
        return OptimiseLevel::Thorough;
    return OptimiseLevel::Normal;
}

const char* optimiseLevelText(OptimiseLevel level)
{
    return level == OptimiseLevel::Off ? "不优化" : level == OptimiseLevel::Thorough ? "精细" : "一般";
}

void writeOptimiseLevel(store::Database& db, OptimiseLevel level)
{
    store::setSetting(db, kOptimiseSetting, optimiseLevelText(level));
}

namespace {

struct WeightField {
    const char* name;
    int32_t QualityWeights::*field;
};
constexpr WeightField kWeightFields[] = {
    {"班级空节", &QualityWeights::classHole},   {"晚开始", &QualityWeights::lateStart},
    {"同科多次", &QualityWeights::subjectTwice}, {"同科分开", &QualityWeights::subjectSplit},
    {"教师空等", &QualityWeights::teacherIdle},  {"教师半天", &QualityWeights::teacherHalfDay},
};

}  // namespace

QualityWeights loadQualityWeights(store::Database& db)
{
    QualityWeights w;
    for (const WeightField& f : kWeightFields) {
        const std::optional<std::string> stored = store::settingValue(db, std::string(kWeightPrefix) + f.name);
        if (!stored)
            continue;
        try {
            const long v = std::stol(*stored);
            if (v >= 0 && v <= 1'000'000)
                w.*f.field = static_cast<int32_t>(v);
        } catch (const std::exception&) {
            // A value that is no number keeps the default.
        }
    }
    return w;
}

void writeQualityWeights(store::Database& db, const QualityWeights& w)
{
    for (const WeightField& f : kWeightFields) {
        store::setSetting(db, std::string(kWeightPrefix) + f.name, std::to_string(w.*f.field));
    }
}

QualityFigures qualityFigures(TimetableModel& m, const SlotRanker& ranker, const QualityWeights& w)
{
    QualityFigures q;
    for (int day = 1; day <= m.theDay; ++day) {
        for (int c = 1; c <= m.MaxBanID; ++c) {
            if (m.classExcluded(c))
                continue;
            const DayFaults f = classDay(m, c, day);
            q.classHoles += f.holes;
            q.lateStarts += f.late;
            q.subjectTwice += f.twice;
            q.subjectSplits += f.splits;
            q.cost += classDayCost(m, w, c, day);
        }
        for (int t = 1; t <= m.TeaOldNum; ++t) {
            const TeacherFaults f = teacherDay(m, t, day);
            q.teacherIdle += f.idleAll;
            q.teacherHalfDays += f.halves;
            q.cost += teacherDayCost(m, w, t, day);
        }
    }
    for (int c = 1; c <= m.MaxBanID; ++c)
        for (int s = 1; s <= m.slotCount(); ++s)
            if (const int32_t d = m.Renke_B(c, s); d >= 0 && m.RenkeBan[at(d)] == c && scored(m, d, s))
                q.scorerTotal += scoreInPlace(m, ranker, d, s);
    return q;
}

std::vector<std::string> QualityResult::lines(const TimetableModel& m) const
{
    auto figures = [](const QualityFigures& q) {
        return "班级空节" + std::to_string(q.classHoles) + "，晚开始" + std::to_string(q.lateStarts) + "，同科分开" +
               std::to_string(q.subjectSplits) + "，教师空等" + std::to_string(q.teacherIdle) + "，评分总分" +
               std::to_string(q.scorerTotal);
    };
    std::vector<std::string> out{"优化前：" + figures(before) + "。", "优化后：" + figures(after) + "。"};
    for (const RemainingHole& h : holes)
        out.push_back(m.BanName[at(h.cls)] + m.WeekName[at(m.DayToWeek[at(h.day)])] + "第" + std::to_string(h.period) +
                      "节空节：" + h.why + "。");
    if (timedOut)
        out.push_back("优化到达安全时限，提前结束。");
    return out;
}

QualityResult improveTimetable(Placement& p, RunProgress& progress, const QualityLimits& limits)
{
    QualitySearch search(p, progress, limits);
    return search.run();
}

namespace {

struct RunArraysReleased {
    TimetableModel& m;
    ~RunArraysReleased() { m.releaseRunArrays(); }
};

// The stored timetable in the run arrays as a run would leave it: every stored lesson comes in
// as a kept one, with its rank; then the classes are open to the search again (the locked ones
// stay where they are by their locks).
void loadStoredForStage(store::Database& db, TimetableModel& m)
{
    m.allocateRunArrays();
    std::fill(m.run().ClassExcluded.begin(), m.run().ClassExcluded.end(), 1);
    loadKeptLessons(db, m);
    std::fill(m.run().ClassExcluded.begin(), m.run().ClassExcluded.end(), 0);
    LoadMyPaiOpt(db, m);
    m.applyRunOptions(loadPaiOpt(db));
    m.run().PrePlacementMode = false;
}

}  // namespace

QualityResult optimiseLoaded(TimetableModel& m, const PaiOptions& options, const QualityWeights& weights,
                             const OptimiseRequest& request)
{
    const int cols = m.slotCols();
    m.run().ClassBlocked.assign(m.MaxBanID + 1, cols, 0);
    m.run().TeacherBlocked.assign(m.TeaOldNum + 1, cols, 0);
    m.run().Pinned.assign(static_cast<size_t>(m.RenKeNum) + 1, 0);
    m.run().ClassExcluded.assign(static_cast<size_t>(m.MaxBanID) + 1, 0);
    m.run().PrePlacementMode = false;
    m.applyRunOptions(options);
    const TimetableModel::Snapshot before = m.snapshot();
    QualityResult result;
    {
        const SlotRanker ranker(m);
        Placement placement(m, ranker, request.seed ? *request.seed : clockSeed(), request.cancel);
        RunProgress progress(request.progress);
        QualityLimits limits;
        limits.level = request.level == OptimiseLevel::Off ? OptimiseLevel::Normal : request.level;
        limits.seconds = request.seconds;
        limits.weights = weights;
        result = improveTimetable(placement, progress, limits);
    }
    if (result.cancelled)
        m.restore(before);
    m.run().ClassBlocked.release();
    m.run().TeacherBlocked.release();
    std::vector<uint8_t>().swap(m.run().Pinned);
    std::vector<uint8_t>().swap(m.run().ClassExcluded);
    return result;
}

int64_t storedScorerTotal(store::Database& db)
{
    TimetableModel m;
    loadBaseData(db, m);
    RunArraysReleased release{m};
    loadStoredForStage(db, m);
    const SlotRanker ranker(m);
    return qualityFigures(m, ranker, {}).scorerTotal;
}

OptimiseResult optimiseStored(store::Database& db, TimetableModel& m, const OptimiseRequest& request)
{
    OptimiseResult result;
    result.seed = request.seed ? *request.seed : clockSeed();
    RunArraysReleased release{m};
    loadStoredForStage(db, m);
    const SlotRanker ranker(m);
    Placement placement(m, ranker, result.seed, request.cancel);
    RunProgress progress(request.progress);
    QualityLimits limits;
    limits.level = request.level == OptimiseLevel::Off ? OptimiseLevel::Normal : request.level;
    limits.seconds = request.seconds;
    limits.weights = loadQualityWeights(db);
    result.quality = improveTimetable(placement, progress, limits);
    if (result.quality.cancelled) {
        result.cancelled = true;
        result.lines = {"中途取消优化"};
        return result;
    }
    saveTimetableKeepingLocks(db, m);
    result.lines = result.quality.lines(m);
    return result;
}

}  // namespace qv::engine
