#include "engine/slot_rank.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qv::engine {

namespace {
LessonSize lessonSize(bool isHalf) { return isHalf ? LessonSize::Half : LessonSize::Whole; }
}  // namespace

// Everything one call works with: the demand, the slot, its rows and the running score.
struct SlotRanker::Call {
    int32_t R = 0;
    int J = 0;
    bool runProbe = false, pairProbe = false, isHalf = false, partnerProbe = false, rulesOnly = false;
    int c = 0, t = 0, k = 0;
    int N = 0, P = 0, D = 0;
    int day = 0, per = 0, part = 0, wd = 0;
    const int32_t *B = nullptr, *B2 = nullptr, *T = nullptr, *T2 = nullptr;  // rows of the four grids
    const Conditions* cond = nullptr;
    const DemandState* st = nullptr;  // from consecutive on

    int32_t score = 1;
    bool bonus = false;
    bool joinsDouble = false;
    bool sameDayOtherPart = false;
    int todayR = 0;
    double perDay = 0;
    bool runOk = true;
    bool G = true;
    bool spaced = false;
    bool spacedByDays = false;  // spreadOverDays found no lesson nearby, not merely none placed

    bool has(int j) const { return B[j] == R || B2[j] == R; }  // c has R at j
    bool teaches(int j) const { return T[j] >= 0 || T2[j] >= 0; }
};

// The counts of countLimits, reused by the reservation; 0 where not computed.
struct SlotRanker::Counts {
    int Pk = 0, Uk = 0, Vt = 0, Wt = 0, Xk = 0, Yt = 0;
    Req classPeriod, classPart, teacherPeriod, teacherPart, classDay, teacherDay;  // at J's own indexes
};

SlotRanker::SlotRanker(const TimetableModel& m) : m_(m)
{
    const size_t subjects = at(m.KemuOldNum + 1);
    excludedWith_.assign(subjects, {});
    notBefore_.assign(subjects, {});
    notAfter_.assign(subjects, {});
    auto valid = [&](int32_t k) { return k >= 1 && k <= m.KemuOldNum; };
    for (size_t i = 0; i + 1 < m.ExclusivePairs.size(); i += 2) {
        const int32_t a = m.ExclusivePairs[i], b = m.ExclusivePairs[i + 1];
        if (!valid(a) || !valid(b))
            continue;
        excludedWith_[at(a)].push_back(b);
        excludedWith_[at(b)].push_back(a);
    }
    for (size_t i = 0; i + 1 < m.AdjacencyPairs.size(); i += 2) {
        const int32_t a = m.AdjacencyPairs[i], b = m.AdjacencyPairs[i + 1];
        if (!valid(a) || !valid(b))
            continue;
        notBefore_[at(a)].push_back(b);
        notAfter_[at(b)].push_back(a);
    }
    conditions_.assign(at(m.RenKeNum), {});
    const ClassCondScope* classScopes[3] = {&m.CondClassPeriod, &m.CondClassPart, &m.CondClassDay};
    const TeacherCondScope* teacherScopes[3] = {&m.CondTeacherPeriod, &m.CondTeacherPart, &m.CondTeacherDay};
    for (int32_t r = 0; r < m.RenKeNum; ++r) {
        Conditions& cd = conditions_[at(r)];
        const int c = m.RenkeBan[at(r)], t = m.RenkeTea[at(r)], k = m.RenkeKe[at(r)];
        for (int scope = 0; scope < 3; ++scope) {
            const ClassCondTable* ct[3] = {&classScopes[scope]->AtLeast, &classScopes[scope]->AtMost, &classScopes[scope]->Exact};
            const Grid<int32_t>* tt[3] = {&teacherScopes[scope]->AtLeast, &teacherScopes[scope]->AtMost,
                                          &teacherScopes[scope]->Exact};
            for (int kind = 0; kind < 3; ++kind) {
                cd.cls[scope][kind] = ct[kind]->row(c, k);
                cd.tea[scope][kind] = tt[kind]->row(t);
                for (int i = 0; i < ct[kind]->width(); ++i)
                    cd.any = cd.any || cd.cls[scope][kind][i] != 0;
                for (int i = 0; i < tt[kind]->cols(); ++i)
                    cd.any = cd.any || cd.tea[scope][kind][i] != 0;
            }
        }
    }
    sameSubject_.assign(at(m.RenKeNum), {});
    for (int32_t r = 0; r < m.RenKeNum; ++r)
        for (int32_t d : m.classDemands(m.RenkeBan[at(r)]))
            if (m.RenkeKe[at(d)] == m.RenkeKe[at(r)])
                sameSubject_[at(r)].push_back(d);
    states_.resize(at(m.RenKeNum));
    stamps_.assign(at(m.RenKeNum), 0);
    const int N = m.slotCount();
    joinsPrevious_.assign(at(N + 2), 0);
    joinsNext_.assign(at(N + 2), 0);
    for (int j = 0; j <= N + 1; ++j) {
        joinsPrevious_[at(j)] = m.adjacent(j, j - 1);
        joinsNext_[at(j)] = m.adjacent(j, j + 1);
    }
    for (int32_t r = 0; r < m.RenKeNum; ++r) {
        Conditions& cd = conditions_[at(r)];
        if (!cd.any)
            continue;
        for (int p = 1; p <= m.periodsPerDay(); ++p) {
            if (cd.classReq(kPeriod, p).wanted())
                cd.wantedPeriods[0].push_back(static_cast<int8_t>(p));
            if (cd.teacherReq(kPeriod, p).wanted())
                cd.wantedPeriods[1].push_back(static_cast<int8_t>(p));
        }
        for (int d = 1; d <= m.theDay; ++d) {
            const int w = m.DayToWeek[at(d)];
            if (cd.classReq(kDay, w).wanted())
                cd.wantedDays[0].push_back(static_cast<int8_t>(d));
            if (cd.teacherReq(kDay, w).wanted())
                cd.wantedDays[1].push_back(static_cast<int8_t>(d));
        }
    }
    progressMates_.assign(at(m.RenKeNum), {});
    for (int32_t r = 0; r < m.RenKeNum; ++r) {
        const int c = m.RenkeBan[at(r)];
        const int k = m.RenkeKe[at(r)];
        if (!m.SubjectJdyz[at(k)])
            continue;
        for (int i : m.classesOfGrade(m.BanInJi[at(c)])) {
            if (i == c)
                continue;
            for (int32_t d : m.classDemands(i))
                if (m.RenkeKe[at(d)] == k && m.RenkeJieshu[at(d)] == m.RenkeJieshu[at(r)])
                    progressMates_[at(r)].push_back(d);
        }
    }
}

int SlotRanker::partOfPeriod(int period) const
{
    return period <= m_.mor ? 1 : period > m_.mor + m_.aft ? 3 : 2;
}

const SlotRanker::DemandState& SlotRanker::demandState(int32_t R) const
{
    DemandState& st = states_[at(R)];
    // Stamps are versions + 1, so that a fresh stamp of 0 is never current.
    const uint64_t stamp = m_.gridVersion() + 1;
    if (stamps_[at(R)] == stamp)
        return st;
    stamps_[at(R)] = stamp;
    st.gradeMatesCounted = false;
    const auto& m = m_;
    const int c = m.RenkeBan[at(R)], t = m.RenkeTea[at(R)], k = m.RenkeKe[at(R)];
    const int N = m.slotCount(), P = m.periodsPerDay(), D = m.theDay;
    const int32_t *B = m.Renke_B().row(c), *B2 = m.Renke_B2().row(c), *T = m.Renke_T().row(t), *T2 = m.Renke_T2().row(t);
    std::fill_n(st.subjectPeriod, P + 1, 0);
    std::fill_n(st.teacherPeriod, P + 1, 0);
    std::fill_n(st.subjectPart, 4, 0);
    std::fill_n(st.teacherPart, 4, 0);
    std::fill_n(st.subjectDay, D + 1, 0);
    std::fill_n(st.mainSubjectDay, D + 1, 0);
    std::fill_n(st.teacherDay, D + 1, 0);
    std::fill_n(&st.teacherDayPart[0][0], 4 * (D + 1), 0);
    st.lessonCount = 0;
    for (int j = 1; j <= N; ++j) {
        const int32_t a = B[j], b = B2[j];
        if (a == R || b == R)
            st.lessons[st.lessonCount++] = j;
        const bool mainSubject = a >= 0 && m.RenkeKe[at(a)] == k;
        const bool subject = mainSubject || (b >= 0 && m.RenkeKe[at(b)] == k);
        const bool teaches = T[j] >= 0 || T2[j] >= 0;
        const int day = m.SlotDay[at(j)], per = m.SlotPeriod[at(j)], part = m.SlotPart[at(j)];
        st.subjectPeriod[per] += subject;
        st.subjectPart[part] += subject;
        st.subjectDay[day] += subject;
        st.mainSubjectDay[day] += mainSubject;
        st.teacherPeriod[per] += teaches;
        st.teacherPart[part] += teaches;
        st.teacherDay[day] += teaches;
        st.teacherDayPart[day][part] += teaches;
    }
    std::fill_n(st.lessonsDay, D + 1, 0);
    std::fill_n(&st.lessonsDayPart[0][0], 4 * (D + 1), 0);
    for (int i = 0; i < st.lessonCount; ++i) {
        const int j = st.lessons[i];
        ++st.lessonsDay[m.SlotDay[at(j)]];
        ++st.lessonsDayPart[m.SlotDay[at(j)]][m.SlotPart[at(j)]];
    }
    st.jieshu = m.RenkeJieshu[at(R)] / 10.0;
    st.perDay = st.jieshu / D;
    st.daysPer = D / st.jieshu;
    st.dayWindow = std::ceil(st.daysPer);
    st.slotWindow = std::ceil(N / st.jieshu);
    for (int day = 1; day <= D; ++day) {
        st.nearDays[day] = 0;
        if (st.daysPer > 1)
            for (int d = 1; d <= D; ++d)
                if (std::abs(d - day) + 1 <= st.dayWindow)
                    st.nearDays[day] += st.lessonsDay[d];
    }
    auto has = [&](int j) { return B[j] == R || B2[j] == R; };
    st.pairCount = 0;
    st.hasUnpaired = false;
    for (int i = 0; i < st.lessonCount; ++i) {
        const int j = st.lessons[i];
        const int before = joinsPrevious(j) && has(j - 1);
        const int after = joinsNext(j) && has(j + 1);
        st.pairCount += before + after;
        if (!before && !after)
            st.hasUnpaired = true;
    }
    st.placedK = 0;
    for (int32_t d : sameSubject_[at(R)])
        st.placedK += m.Paied(d);
    st.loadPerDay = static_cast<int>(std::ceil(m.teacherUnits(t) / static_cast<double>(D) / 10.0));
    return st;
}

const int* SlotRanker::gradeMateCounts(int32_t R) const
{
    DemandState& st = states_[at(R)];
    if (st.gradeMatesCounted)
        return st.gradeMates;
    st.gradeMatesCounted = true;
    const auto& m = m_;
    const int c = m.RenkeBan[at(R)], k = m.RenkeKe[at(R)];
    const int N = m.slotCount();
    std::fill_n(st.gradeMates, N + 2, 0);
    const int32_t* subjectOf = m.RenkeKe.data();
    for (int i : m.classesOfGrade(m.BanInJi[at(c)])) {
        if (i == c)
            continue;
        // classHasSubject on raw rows: the compiler cannot tell the counts from the grids apart.
        const int32_t *B = m.Renke_B().row(i), *B2 = m.Renke_B2().row(i);
        for (int j = 1; j <= N; ++j) {
            const int32_t a = B[j], b = B2[j];
            st.gradeMates[j] += (a >= 0 && subjectOf[a] == k) || (b >= 0 && subjectOf[b] == k);
        }
    }
    return st.gradeMates;
}

void SlotRanker::rankAll(int32_t R, LessonSize size, int first, int32_t* score, int32_t* slot) const
{
    const int N = m_.slotCount();
    batch_ = true;
    int s = first;
    for (int i = 0; i < N; ++i) {
        score[i] = PaiRank(R, s, {.size = size});
        slot[i] = s;
        s = s == N ? 1 : s + 1;
    }
    batch_ = false;
}

int32_t SlotRanker::PaiRank(int32_t R, int J, RankQuery q) const
{
    Call x;
    prepare(x, R, J, q);

    // The first veto ends the call; whyVetoed asks the same rules in the same order.
    if (blocked(x) || !presetMarks(x) || !parallelCapacity(x) || !teacherCell(x) || !noonBreak(x) ||
        !adjacencyAndExclusion(x))
        return 0;
    x.st = &demandState(R);
    if (!consecutive(x) || !customNever(x))
        return 0;
    Counts n;
    if (!countLimits(x, n) || (!x.rulesOnly && !reservation(x, n)) || !partnerAndGroup(x) || !bonuses(x) ||
        (!x.rulesOnly && !gate(x)))
        return 0;
    return x.score;
}

void SlotRanker::prepare(Call& x, int32_t R, int J, RankQuery q) const
{
    const auto& m = m_;
    x.R = R;
    x.J = J;
    x.runProbe = q.run;
    x.pairProbe = q.pair;
    x.isHalf = q.size == LessonSize::Half;
    x.partnerProbe = q.partner;
    x.rulesOnly = q.rulesOnly;
    x.c = m.RenkeBan[at(R)];
    x.t = m.RenkeTea[at(R)];
    x.k = m.RenkeKe[at(R)];
    x.N = m.slotCount();
    x.P = m.periodsPerDay();
    x.D = m.theDay;
    x.day = m.SlotDay[at(J)];
    x.per = m.SlotPeriod[at(J)];
    x.part = m.SlotPart[at(J)];
    x.wd = m.DayToWeek[at(x.day)];
    x.B = m.Renke_B().row(x.c);
    x.B2 = m.Renke_B2().row(x.c);
    x.T = m.Renke_T().row(x.t);
    x.T2 = m.Renke_T2().row(x.t);
    x.score = 1;
    x.cond = &conditions_[at(R)];
}

Veto SlotRanker::whyVetoed(int32_t R, int J, RankQuery q) const
{
    Call x;
    prepare(x, R, J, q);
    if (blocked(x))
        return Veto::Blocked;
    if (!presetMarks(x))
        return Veto::NeverMark;
    if (!parallelCapacity(x))
        return Veto::Parallel;
    if (!teacherCell(x))
        return Veto::TeacherCell;
    if (!noonBreak(x))
        return Veto::NoonBreak;
    if (!adjacencyAndExclusion(x))
        return Veto::AdjacencyOrExclusion;
    x.st = &demandState(R);
    if (!consecutive(x))
        return Veto::Consecutive;
    if (!customNever(x))
        return Veto::CustomNever;
    Counts n;
    if (!countLimits(x, n))
        return Veto::CountLimit;
    if (!x.rulesOnly && !reservation(x, n))
        return Veto::Reservation;
    if (!partnerAndGroup(x))
        return Veto::PartnerOrGroup;
    if (!bonuses(x))
        return Veto::Progress;
    if (!x.rulesOnly && !gate(x))
        return Veto::Gate;
    return Veto::None;
}

bool SlotRanker::blocked(const Call& x) const
{
    const auto& m = m_;
    if (m.run().Pinned[at(x.R)] || m.run().TeacherBlocked(x.t, x.J) || m.run().ClassBlocked(x.c, x.J) || m.fixedActivity(x.c, x.J))
        return true;
    // A probe never counts on moving a lesson that sits on a must slot.
    return (x.pairProbe || x.partnerProbe) && x.B[x.J] >= 0 && m.RankGrid(x.c, x.J) > kImmovableRank;
}

// Never vetoes even where the other table says must.
bool SlotRanker::presetMarks(Call& x) const
{
    const uint8_t ke = m_.teshuKe(x.k, x.c, x.J);
    const uint8_t tea = m_.teshuTea(x.t, x.J);
    if (ke == kMarkMust || tea == kMarkMust)
        x.score = kMustRank;
    return ke != kMarkNever && tea != kMarkNever;
}

// Other classes already using the subject's room kind, or the subject, in this slot.
bool SlotRanker::parallelCapacity(const Call& x) const
{
    const auto& m = m_;
    int limit = 0;
    int room = 0;
    if (m.RoomsOn) {
        room = m.roomid[at(x.k)];
        if (room <= 0 || at(room) >= m.Rooms.size() || m.Rooms[at(room)].roomid != room)
            return true;  // no room needed, or the room kind no longer exists
        limit = m.Rooms[at(room)].capacity();
    } else {
        limit = m.maxjie[at(x.k)];
        if (limit <= 0)
            return true;
    }
    auto matches = [&](int32_t d) {
        if (d < 0)
            return false;
        const int k = m.RenkeKe[at(d)];
        return room > 0 ? m.roomid[at(k)] == room : k == x.k;
    };
    int count = 0;
    for (int i = 1; i <= m.MaxBanID; ++i) {
        if (i == x.c)
            continue;
        const int32_t main = m.Renke_B(i, x.J);
        if (main != kEmptyCell && (matches(main) || matches(m.Renke_B2(i, x.J))))
            ++count;
    }
    return count < limit;
}

// A busy teacher is only vetoed where the lesson could never share the slot.
bool SlotRanker::teacherCell(const Call& x) const
{
    const auto& m = m_;
    const int32_t T = x.T[x.J], T2 = x.T2[x.J];
    if (T < 0 && T2 < 0)
        return true;
    if (m.merged(x.R) && !x.isHalf && T2 == kEmptyCell)
        return T != x.R && m.RenkeHeban[at(T)] == m.RenkeHeban[at(x.R)];
    if (x.isHalf && (T == kVacantHalf || T2 == kVacantHalf) && !m.HalfSpace_1or2(x.R, x.J))
        return false;
    return true;
}

// With the noon-break option the teacher does not teach both the last morning and the first
// afternoon period.
bool SlotRanker::noonBreak(const Call& x) const
{
    const auto& m = m_;
    if (m.NoonBreakRule != NoonBreakOption::Kept || x.score >= kMustWaivesRules)
        return true;
    if (x.per == m.mor && m.aft > 0)
        return !x.teaches(x.J + 1);
    // Without morning periods there is no noon break before the first afternoon period.
    if (x.per == m.mor + 1 && m.mor > 0 && x.J > 1)
        return !x.teaches(x.J - 1);
    return true;
}

// Subject pairs that may not follow each other, and subjects not on the same day; both waived on
// must slots.
bool SlotRanker::adjacencyAndExclusion(const Call& x) const
{
    const auto& m = m_;
    if (x.score >= kMustWaivesRules)
        return true;
    for (int32_t b : notBefore_[at(x.k)])
        if (joinsNext(x.J) && m.classHasSubject(x.c, b, x.J + 1))
            return false;
    for (int32_t a : notAfter_[at(x.k)])
        if (joinsPrevious(x.J) && m.classHasSubject(x.c, a, x.J - 1))
            return false;
    const auto& others = excludedWith_[at(x.k)];
    if (others.empty())
        return true;
    const int first = (x.day - 1) * x.P + 1;
    for (int32_t other : others)
        for (int j = first; j < first + x.P; ++j) {
            const int32_t d = x.B[j];  // only the class main grid is examined
            if (d >= 0 && m.RenkeKe[at(d)] == other)
                return false;
        }
    return true;
}

bool SlotRanker::consecutive(Call& x) const
{
    return m_.lianpai[at(x.k)] > 0 ? doublePeriods(x) : apartFromSameSubject(x);
}

// A subject that wants L doubles: a lesson beside a lone one of R earns the effort level while
// doubles are missing; no double grows into three, and none beyond L is made.
bool SlotRanker::doublePeriods(Call& x) const
{
    const auto& m = m_;
    const int L = m.lianpai[at(x.k)];
    const int J = x.J;
    const bool leftNeighbour = joinsPrevious(J);
    const bool rightNeighbour = joinsNext(J);
    if (x.rulesOnly)
        return true;
    auto pairedAt = [&](int j) {
        return (joinsPrevious(j) && x.has(j - 1)) || (joinsNext(j) && x.has(j + 1));
    };
    const int pairs = x.st->pairCount / 2;
    if (pairs < L && x.st->hasUnpaired) {
        const bool joinLeft = leftNeighbour && x.has(J - 1) && !pairedAt(J - 1) && !x.has(J + 1);
        const bool joinRight = rightNeighbour && x.has(J + 1) && !pairedAt(J + 1) && !x.has(J - 1);
        if (joinLeft || joinRight) {
            x.score += m.EffortLevel;
            x.bonus = true;
            x.joinsDouble = true;
        } else if (m.run().PrePlacementMode) {
            return false;
        }
    } else if (pairs >= L || x.pairProbe) {
        // No surplus double, and a probe's partner slot may not grow a double into three.
        if ((leftNeighbour && x.has(J - 1)) || (rightNeighbour && x.B[J + 1] == x.R) || x.B2[J + 1] == x.R)
            return false;
    } else {
        // Every lesson so far is paired: this one starts a new double and needs a partner slot.
        const bool after = x.per < x.P && m.SlotPart[at(J + 1)] == x.part &&
                           PaiRank(x.R, J + 1, {.pair = true, .partner = x.partnerProbe}) >= m.EffortLevel;
        const bool before = !after && x.per > 1 && m.SlotPart[at(J - 1)] == x.part &&
                            PaiRank(x.R, J - 1, {.pair = true, .partner = x.partnerProbe}) >= m.EffortLevel;
        if (!after && !before)
            return false;
    }
    return true;
}

// The consecutive option for subjects without doubles: a slot with no same-subject neighbour
// earns its weight, and under "never consecutive" a slot with one is vetoed unless it is a must.
bool SlotRanker::apartFromSameSubject(Call& x) const
{
    const auto& m = m_;
    if (m.ConsecutiveRule == ConsecutiveOption::RunTogether)
        return true;
    const int J = x.J;
    const bool sameSubjectNext = (joinsPrevious(J) && m.classHasSubject(x.c, x.k, J - 1)) ||
                                 (joinsNext(J) && m.classHasSubject(x.c, x.k, J + 1));
    if (sameSubjectNext)
        return !(m.ConsecutiveRule == ConsecutiveOption::Never && x.score < kMustWaivesRules);
    x.score += rank_weight::kApartFromSameSubject;
    return true;
}

// A custom condition "never" (-1 in the exactly table) on J's period, part or weekday.
bool SlotRanker::customNever(const Call& x) const
{
    const Conditions& cd = *x.cond;
    if (!cd.any)
        return true;
    return cd.cls[kPeriod][2][x.per] != -1 && cd.cls[kPart][2][x.part] != -1 && cd.tea[kPeriod][2][x.per] != -1 &&
           cd.tea[kPart][2][x.part] != -1 && cd.cls[kDay][2][x.wd] != -1 && cd.tea[kDay][2][x.wd] != -1;
}

// At-most and exactly conditions already met; each count only where its scope holds a condition
// at J's index.
bool SlotRanker::countLimits(const Call& x, Counts& n) const
{
    const auto& m = m_;
    const int J = x.J;
    const Conditions& cd = *x.cond;
    if (!cd.any)
        return true;
    n.classPeriod = cd.classReq(kPeriod, x.per);
    n.classPart = cd.classReq(kPart, x.part);
    n.teacherPeriod = cd.teacherReq(kPeriod, x.per);
    n.teacherPart = cd.teacherReq(kPart, x.part);
    n.classDay = cd.classReq(kDay, x.wd);
    n.teacherDay = cd.teacherReq(kDay, x.wd);

    // The counts leave J out where J could be among them; J's own cells are taken off.
    const DemandState& st = *x.st;
    const int subjectAtJ = m.classHasSubject(x.c, x.k, J);
    const int teachesAtJ = x.teaches(J);
    if (n.classPeriod.any()) {
        n.Pk = st.subjectPeriod[x.per];
        if (n.classPeriod.limitReached(n.Pk))
            return false;
    }
    if (n.classPart.any()) {
        n.Uk = st.subjectPart[x.part] - subjectAtJ;
        if (n.classPart.limitReached(n.Uk))
            return false;
    }
    if (n.teacherPeriod.any()) {
        n.Vt = st.teacherPeriod[x.per] - teachesAtJ;
        if (n.teacherPeriod.limitReached(n.Vt))
            return false;
    }
    if (n.teacherPart.any()) {
        n.Wt = st.teacherPart[x.part] - teachesAtJ;
        if (n.teacherPart.limitReached(n.Wt))
            return false;
    }
    if (n.classDay.any()) {
        n.Xk = st.subjectDay[x.day];
        if (n.classDay.limitReached(n.Xk))
            return false;
    }
    if (n.teacherDay.any()) {
        n.Yt = st.teacherDay[x.day] - teachesAtJ;
        if (n.teacherDay.limitReached(n.Yt))
            return false;
    }
    return true;
}

// While an at-least or exactly requirement elsewhere is unmet, keep the lesson for it
// unless this slot serves another unmet requirement.
bool SlotRanker::reservation(const Call& x, const Counts& n) const
{
    const auto& m = m_;
    const Conditions& cd = *x.cond;
    if (x.joinsDouble || x.score >= kImmovableRank || !cd.any)
        return true;
    // The counts of other periods, parts and days: J is never among them.
    const DemandState& st = *x.st;
    const bool classPartShort = n.classPart.unmet(n.Uk);
    const bool teacherPartShort = n.teacherPart.unmet(n.Wt);
    const bool classPeriodShort = n.classPeriod.unmet(n.Pk);
    const bool teacherPeriodShort = n.teacherPeriod.unmet(n.Vt);
    const bool dayShort = n.classDay.unmet(n.Xk) || n.teacherDay.unmet(n.Yt);

    // Class period scope.
    if (!n.classPeriod.unmet(n.Pk)) {
        for (const int p : cd.wantedPeriods[0]) {
            if (p == x.per)
                continue;
            if (!cd.classReq(kPeriod, p).unmet(st.subjectPeriod[p]))
                continue;
            const bool serves = (x.part != partOfPeriod(p) && (classPartShort || teacherPartShort)) || teacherPeriodShort;
            if (!serves)
                return false;
        }
    }
    // Class part scope.
    if (!n.classPart.unmet(n.Uk)) {
        for (int q = 1; q <= 3; ++q) {
            if (q == x.part || !cd.classReq(kPart, q).wanted())
                continue;
            if (!cd.classReq(kPart, q).unmet(st.subjectPart[q]))
                continue;
            if (!(classPeriodShort || teacherPeriodShort || teacherPartShort))
                return false;
        }
    }
    // Teacher period scope.
    if (!n.teacherPeriod.unmet(n.Vt)) {
        for (const int p : cd.wantedPeriods[1]) {
            if (p == x.per)
                continue;
            if (!cd.teacherReq(kPeriod, p).unmet(st.teacherPeriod[p]))
                continue;
            const bool serves = (x.part != partOfPeriod(p) && (classPartShort || teacherPartShort)) || classPeriodShort;
            if (!serves)
                return false;
        }
    }
    // Teacher part scope.
    if (!n.teacherPart.unmet(n.Wt)) {
        for (int q = 1; q <= 3; ++q) {
            if (q == x.part || !cd.teacherReq(kPart, q).wanted())
                continue;
            if (!cd.teacherReq(kPart, q).unmet(st.teacherPart[q]))
                continue;
            if (!(classPeriodShort || teacherPeriodShort || classPartShort))
                return false;
        }
    }
    // Class day scope: days by ordinal, conditions by weekday; only the class main grid counts.
    if (!n.classDay.unmet(n.Xk)) {
        for (const int d : cd.wantedDays[0]) {
            const int w = m.DayToWeek[at(d)];
            if (d == x.day)
                continue;
            if (cd.classReq(kDay, w).unmet(st.mainSubjectDay[d]) && !dayShort)
                return false;
        }
    }
    // Teacher day scope.
    if (!n.teacherDay.unmet(n.Yt)) {
        for (const int d : cd.wantedDays[1]) {
            const int w = m.DayToWeek[at(d)];
            if (d == x.day)
                continue;
            if (cd.teacherReq(kDay, w).unmet(st.teacherDay[d]) && !dayShort)
                return false;
        }
    }
    return true;
}

// The teacher's partner is not teaching at J, and every member of R's merged group could take J.
bool SlotRanker::partnerAndGroup(const Call& x) const
{
    const auto& m = m_;
    const int32_t partner = m.teacherPartner(x.t);
    if (partner >= 1 && m.teacherTeaches(partner, x.J))
        return false;
    if (m.merged(x.R) && !x.partnerProbe) {
        for (int32_t other : m.groupDemands(m.RenkeHeban[at(x.R)]))
            if (other != x.R && PaiRank(other, x.J, {.partner = true, .rulesOnly = x.rulesOnly}) == 0)
                return false;
    }
    return true;
}

bool SlotRanker::bonuses(Call& x) const
{
    tryMarks(x);
    dayFacts(x);
    runFitsToday(x);
    firstOfDay(x);
    if (!firstLessonOrProgress(x))
        return false;
    spreadOverDays(x);
    spreadOverSlots(x);
    runTogether(x);
    gradeMates(x);
    subjectPeriodVariety(x);
    teacherPeriodVariety(x);
    teacherDayShape(x);
    return true;
}

void SlotRanker::tryMarks(Call& x) const
{
    if (m_.teshuKe(x.k, x.c, x.J) == kMarkTry)
        x.score += rank_weight::kTryMark;
    if (m_.teshuTea(x.t, x.J) == kMarkTry)
        x.score += rank_weight::kTryMark;
}

void SlotRanker::dayFacts(Call& x) const
{
    const DemandState& st = *x.st;
    x.sameDayOtherPart = st.lessonsDay[x.day] - st.lessonsDayPart[x.day][x.part] > 0;
    x.todayR = st.lessonsDay[x.day] - x.has(x.J);
    x.perDay = st.perDay;
}

// With lessons of one day run together, the day needs room for the whole run. G, the rules that
// shape the day are kept, gates the bonuses that would otherwise pull a lesson to a day that
// cannot hold its run.
void SlotRanker::runFitsToday(Call& x) const
{
    const auto& m = m_;
    const int J = x.J;
    if (m.ConsecutiveRule == ConsecutiveOption::RunTogether && x.todayR == 0 && x.perDay > 1 && !x.runProbe) {
        auto runFits = [&](int j) {
            return m.SlotDay[at(j)] == x.day && m.SlotPart[at(j)] == x.part && x.B[j] == kEmptyCell &&
                   x.T[j] == kEmptyCell && PaiRank(x.R, j, {.size = lessonSize(x.isHalf), .run = true, .pair = x.pairProbe, .partner = x.partnerProbe}) >= m.EffortLevel;
        };
        int count = 0;
        for (int j = J - 1; j >= 1 && runFits(j); --j)
            ++count;
        for (int j = J + 1; j <= x.N && runFits(j); ++j)
            ++count;
        x.runOk = count + 1 >= x.perDay;
    }
    x.G = (!x.sameDayOtherPart || m.ConsecutiveRule != ConsecutiveOption::RunTogether) && x.runOk;
}

void SlotRanker::firstOfDay(Call& x) const
{
    if (x.todayR == 0 && x.runOk) {
        x.score += rank_weight::kFirstOfDay;
        x.bonus = true;
    }
}

// Before R's first lesson the progress of grade-mates has nothing to compare with.
bool SlotRanker::firstLessonOrProgress(Call& x) const
{
    if (m_.Paied(x.R) < 1) {
        x.score += rank_weight::kFirstLesson;
        x.bonus = true;
        return true;
    }
    return !m_.SubjectJdyz[at(x.k)] || sameGradeProgress(x);
}

// For subjects kept level across the grade: every grade-mate with all its lessons placed has, up
// to J and up to R's next lesson after J, as many lessons as R or one more. Under the strict
// progress option a slot that breaks it is vetoed.
bool SlotRanker::sameGradeProgress(Call& x) const
{
    const auto& m = m_;
    const int J = x.J;
    const DemandState& st = *x.st;
    bool consistent = true;
    int a = 0;
    int next = 0;  // the first slot after J where c has R
    for (int i = 0; i < st.lessonCount; ++i) {
        if (st.lessons[i] <= J)
            ++a;
        else if (next == 0)
            next = st.lessons[i];
    }
    for (int32_t d : progressMates_[at(x.R)]) {
        if (m.Paied(d) != m.RenkeJieshu[at(d)])
            continue;
        const int ci = m.RenkeBan[at(d)];
        int b = 0;
        if (batch_) {
            // The mate's lessons are listed once for the whole sweep.
            const DemandState& mate = demandState(d);
            const int* end = mate.lessons + mate.lessonCount;
            b = static_cast<int>(std::upper_bound(mate.lessons, end, J) - mate.lessons);
            if (b != a && b != a + 1) {
                consistent = false;
                break;
            }
            if (next > 0) {
                const int b2 = static_cast<int>(std::upper_bound(mate.lessons, end, next) - mate.lessons);
                consistent = b2 == a + 1 || b2 == a + 2;
                if (!consistent)
                    break;
            }
            continue;
        }
        for (int j = 1; j <= J; ++j)
            b += m.classHas(ci, d, j);
        if (b != a && b != a + 1) {
            consistent = false;
            break;
        }
        if (next > 0) {
            int b2 = b;
            for (int j = J + 1; j <= next; ++j)
                b2 += m.classHas(ci, d, j);
            consistent = b2 == a + 1 || b2 == a + 2;
            if (!consistent)
                break;
        }
    }
    if (consistent && x.G) {
        x.score += rank_weight::kSameGradeProgress;
        x.bonus = true;
    } else if (m.JdyzStrength == ProgressOption::Strict) {
        return false;
    }
    return true;
}

// The subject's lessons spread over the week: none of its class's lessons yet, or none of R's
// within the days one lesson stands for and fewer than a day's share today.
void SlotRanker::spreadOverDays(Call& x) const
{
    const DemandState& st = *x.st;
    if (st.placedK < 1) {
        x.score += rank_weight::kSpreadOverDays;
        x.bonus = true;
        x.spaced = true;
    } else if (st.nearDays[x.day] == 0 && st.lessonsDay[x.day] < x.perDay && x.G) {
        x.score += rank_weight::kSpreadOverDays;
        x.bonus = true;
        x.spaced = true;
        x.spacedByDays = true;
    }
}

// Where the days are spread, also no lesson of R within the slots one lesson stands for.
void SlotRanker::spreadOverSlots(Call& x) const
{
    if (!x.spacedByDays)
        return;
    const DemandState& st = *x.st;
    const double slotWindow = st.slotWindow;
    bool near = false;
    for (int i = 0; i < st.lessonCount && !near; ++i)
        near = st.lessons[i] != x.J && std::abs(st.lessons[i] - x.J) + 1 <= slotWindow;
    if (!near) {
        x.score += rank_weight::kSpreadOverSlots;
        x.bonus = true;
    }
}

// Under "lessons of one day run together", beside R's lesson of the day in the same part.
void SlotRanker::runTogether(Call& x) const
{
    const auto& m = m_;
    const int J = x.J;
    if (m.ConsecutiveRule == ConsecutiveOption::RunTogether && m.lianpai[at(x.k)] == 0 && x.spaced && !x.sameDayOtherPart &&
        ((joinsPrevious(J) && x.has(J - 1)) || (joinsNext(J) && x.has(J + 1)))) {
        x.score += rank_weight::kRunTogether;
        x.bonus = true;
    }
}

// Grade-mates with the subject at J, or right beside it (day and part not looked at): the
// grade's classes keep the subject at the same times, which shared rooms and teachers of a
// subject group want.
void SlotRanker::gradeMates(Call& x) const
{
    if (!x.G)
        return;
    const auto& m = m_;
    const int J = x.J;
    if (batch_) {
        // The same sums from per-slot counts made once for the whole sweep.
        const int* mates = gradeMateCounts(x.R);
        if (mates[J] > 0) {
            x.score += rank_weight::kGradeMateAtSlot * mates[J];
            x.bonus = true;
        }
        if (J < x.N)
            x.score += rank_weight::kGradeMateBeside * mates[J + 1];
        if (J > 1)
            x.score += rank_weight::kGradeMateBeside * mates[J - 1];
        return;
    }
    for (int i : m.classesOfGrade(m.BanInJi[at(x.c)])) {
        if (i == x.c)
            continue;
        if (m.classHasSubject(i, x.k, J)) {
            x.score += rank_weight::kGradeMateAtSlot;
            x.bonus = true;
        }
        if (J < x.N && m.classHasSubject(i, x.k, J + 1))
            x.score += rank_weight::kGradeMateBeside;
        if (J > 1 && m.classHasSubject(i, x.k, J - 1))
            x.score += rank_weight::kGradeMateBeside;
    }
}

// The subject not at J's period on the other days: the counts at the period without J itself.
void SlotRanker::subjectPeriodVariety(Call& x) const
{
    if (x.st->subjectPeriod[x.per] - m_.classHasSubject(x.c, x.k, x.J) <= 0)
        x.score += rank_weight::kSubjectPeriodVariety;
}

void SlotRanker::teacherPeriodVariety(Call& x) const
{
    if (x.G && x.st->teacherPeriod[x.per] - x.teaches(x.J) <= 0)
        x.score += rank_weight::kTeacherPeriodVariety;
}

// The teacher-spread option: the teacher's day in one half, or spread over both.
void SlotRanker::teacherDayShape(Call& x) const
{
    const auto& m = m_;
    if (!x.G || m.TeacherDaySpread == TeacherDayOption::Either)
        return;
    const DemandState& st = *x.st;
    const int samePart = st.teacherDayPart[x.day][x.part];
    const bool sameHalf = samePart > 0;
    const bool otherHalf = st.teacherDay[x.day] - samePart > 0;
    if ((sameHalf && !otherHalf && m.TeacherDaySpread == TeacherDayOption::OneHalf) ||
        (otherHalf && !sameHalf && m.TeacherDaySpread == TeacherDayOption::BothHalves)) {
        x.score += rank_weight::kTeacherDayShape;
        x.bonus = true;
    }
}

// At normal and high effort a slot without a real bonus is no candidate; a slot near a must
// (kImmovableRank) always is.
bool SlotRanker::gate(Call& x) const
{
    const auto& m = m_;
    if (!x.bonus && m.EffortLevel >= kEffortNormal && x.score < kImmovableRank && !m.run().PrePlacementMode)
        return false;
    underDailyLoad(x);
    return true;
}

// A lesson at J keeps the teacher's day within the average load per day.
void SlotRanker::underDailyLoad(Call& x) const
{
    if (x.G && x.st->teacherDay[x.day] + 1 <= x.st->loadPerDay)
        x.score += rank_weight::kUnderDailyLoad;
}

}  // namespace qv::engine
