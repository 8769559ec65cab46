/*
 * Fills a TimetableModel's grids at random while keeping its binding rules, then checks the
 * result. placeAll works in a fixed order: must-marked slots first, then merged groups, double
 * periods and pending half lessons, then each remaining whole lesson, busiest teacher first. Each
 * placement asks wholeFits, halfFits or groupFits, which test free cells and then rulesFit and
 * countsFit, and writes straight into m_, so every later test sees earlier placements. placeOne
 * falls back to repairAndPlace; rng_ orders every slot search, so one seed repeats one attempt.
 */
#include "text/index.h"
#include "trial_placer.h"

#include <algorithm>
#include <numeric>

namespace qv::test {

using namespace qv::engine;

namespace {

// The values 0, 1 and 2 double as indexes into the period, part and day arrays built by countsFit,
// servesAtLeast and check, so their order must stay.
enum Scope { kPeriod, kPart, kDay };


}  // namespace

TrialPlacer::TrialPlacer(TimetableModel& m, uint32_t seed) : m_(m), rng_(seed) {}

std::vector<int> TrialPlacer::shuffledSlots()
{
    // Gives slot numbers from 1 upward in a fresh random order on each call, so two searches for
    // the same demand usually try slots in different orders.
    std::vector<int> slots(at(m_.slotCount()));
    std::iota(slots.begin(), slots.end(), 1);
    rng_.shuffle(slots.begin(), slots.end());
    return slots;
}

bool TrialPlacer::classHasSubject(int c, int k, int s) const { return m_.classHasSubject(c, k, s); }
bool TrialPlacer::teacherBusy(int t, int s) const { return m_.teacherTeaches(t, s); }

// How often c has k in the scope of slot s (periods: days with k at that period).
int TrialPlacer::classSubjectCount(int c, int k, int s, int scope) const
{
    // Counts every slot in the same period, part or day as s where the class has k, s included:
    // with k already twice on s's day, kDay gives 2.
    int n = 0;
    for (int j = 1; j <= m_.slotCount(); ++j) {
        const bool in = scope == kPeriod ? m_.SlotPeriod[at(j)] == m_.SlotPeriod[at(s)]
                        : scope == kPart ? m_.SlotPart[at(j)] == m_.SlotPart[at(s)]
                                         : m_.SlotDay[at(j)] == m_.SlotDay[at(s)];
        n += in && classHasSubject(c, k, j);
    }
    return n;
}

int TrialPlacer::teacherCount(int t, int s, int scope) const
{
    int n = 0;
    for (int j = 1; j <= m_.slotCount(); ++j) {
        const bool in = scope == kPeriod ? m_.SlotPeriod[at(j)] == m_.SlotPeriod[at(s)]
                        : scope == kPart ? m_.SlotPart[at(j)] == m_.SlotPart[at(s)]
                                         : m_.SlotDay[at(j)] == m_.SlotDay[at(s)];
        n += in && teacherBusy(t, j);
    }
    return n;
}

bool TrialPlacer::countsFit(int32_t r, int s) const
{
    const int c = m_.RenkeBan[at(r)], t = m_.RenkeTea[at(r)], k = m_.RenkeKe[at(r)];
    const int index[3] = {m_.SlotPeriod[at(s)], m_.SlotPart[at(s)], m_.weekdayOfSlot(s)};
    const ClassCondScope* cs[3] = {&m_.CondClassPeriod, &m_.CondClassPart, &m_.CondClassDay};
    const TeacherCondScope* ts[3] = {&m_.CondTeacherPeriod, &m_.CondTeacherPart, &m_.CondTeacherDay};
    // A limit counts as reached before placing: an exact of -1 rejects outright, and otherwise a
    // count already at atMost or exact leaves no room, e.g. atMost 2 fails with 2 lessons that day
    // and fits with 1.
    auto over = [](int count, int32_t atMost, int32_t exact) {
        return exact == -1 || (atMost > 0 && count >= atMost) || (exact > 0 && count >= exact);
    };
    for (int scope = 0; scope < 3; ++scope) {
        const int i = index[scope];
        const int32_t am = cs[scope]->AtMost.get(c, k, i), ex = cs[scope]->Exact.get(c, k, i);
        if ((am != 0 || ex != 0) && over(classSubjectCount(c, k, s, scope), am, ex))
            return false;
        const int32_t tam = ts[scope]->AtMost(t, i), tex = ts[scope]->Exact(t, i);
        if ((tam != 0 || tex != 0) && over(teacherCount(t, s, scope), tam, tex))
            return false;
    }
    return true;
}

bool TrialPlacer::servesAtLeast(int32_t r, int s) const
{
    const int c = m_.RenkeBan[at(r)], k = m_.RenkeKe[at(r)];
    const int index[3] = {m_.SlotPeriod[at(s)], m_.SlotPart[at(s)], m_.weekdayOfSlot(s)};
    const ClassCondScope* cs[3] = {&m_.CondClassPeriod, &m_.CondClassPart, &m_.CondClassDay};
    for (int scope = 0; scope < 3; ++scope) {
        // The slot serves a minimum when some scope's count is below the larger of AtLeast and
        // Exact, e.g. AtLeast 1 for a period where the class has no k yet.
        const int32_t need = std::max(cs[scope]->AtLeast.get(c, k, index[scope]), cs[scope]->Exact.get(c, k, index[scope]));
        if (need > 0 && classSubjectCount(c, k, s, scope) < need)
            return true;
    }
    return false;
}

// Every binding rule of one lesson of r at s except the free-cell tests.
bool TrialPlacer::rulesFit(int32_t r, int s) const
{
    const int c = m_.RenkeBan[at(r)], t = m_.RenkeTea[at(r)], k = m_.RenkeKe[at(r)];
    // A fixed activity of the class or a never mark on the subject or on the teacher rules the
    // slot out.
    if (m_.fixedActivity(c, s) || m_.teshuKe(k, c, s) == kMarkNever || m_.teshuTea(t, s) == kMarkNever)
        return false;
    const int partner = m_.teacherPartner(t);
    if (partner > 0 && teacherBusy(partner, s))
        return false;
    // With rooms on, classes using the subject's room count against roomCapacity; otherwise other
    // classes having k count against maxjie. E.g. maxjie 2 with two other classes on k at s gives
    // users 2, so the slot fails.
    if (m_.RoomsOn ? m_.roomid[at(k)] > 0 : m_.maxjie[at(k)] > 0) {
        int users = 0;
        for (int i = 1; i <= m_.MaxBanID; ++i) {
            if (i == c)
                continue;
            const int32_t d = m_.Renke_B(i, s) >= 0 ? m_.Renke_B(i, s) : m_.Renke_B2(i, s);
            if (d < 0)
                continue;
            const int kk = m_.RenkeKe[at(d)];
            users += m_.RoomsOn ? m_.roomid[at(kk)] == m_.roomid[at(k)] : kk == k;
        }
        const int limit = m_.RoomsOn ? m_.roomCapacity(m_.roomid[at(k)]) : m_.maxjie[at(k)];
        if (users >= limit)
            return false;
    }
    for (size_t i = 0; i < m_.ExclusivePairs.size(); ++i) {
        if (m_.ExclusivePairs[i] != k)
            continue;
        // ExclusivePairs holds flat pairs: an even index pairs with the next entry and an odd one
        // with the previous, so for {3, 5} placing 5 finds 3 and fails if the class has 3 anywhere
        // that day.
        const int other = m_.ExclusivePairs[i % 2 == 0 ? i + 1 : i - 1];
        for (int j = 1; j <= m_.slotCount(); ++j)
            if (m_.SlotDay[at(j)] == m_.SlotDay[at(s)] && classHasSubject(c, other, j))
                return false;
    }
    for (size_t i = 0; i < m_.AdjacencyPairs.size(); i += 2) {
        const int a = m_.AdjacencyPairs[i], b = m_.AdjacencyPairs[i + 1];
        // AdjacencyPairs holds flat (a, b) pairs in which a may not sit directly before b, so
        // placing a checks the next slot and placing b checks the previous one.
        if (k == a && m_.adjacent(s, s + 1) && classHasSubject(c, b, s + 1))
            return false;
        if (k == b && m_.adjacent(s - 1, s) && classHasSubject(c, a, s - 1))
            return false;
    }
    return countsFit(r, s);
}

bool TrialPlacer::wholeFits(int32_t r, int s) const
{
    const int c = m_.RenkeBan[at(r)], t = m_.RenkeTea[at(r)];
    return TimetableModel::freeForWhole(m_.Renke_B(c, s), m_.Renke_B2(c, s)) &&
           TimetableModel::freeForWhole(m_.Renke_T(t, s), m_.Renke_T2(t, s)) && rulesFit(r, s);
}

bool TrialPlacer::halfFits(int32_t r, int s) const { return m_.HalfSpace_1or2(r, s).has_value() && rulesFit(r, s); }

bool TrialPlacer::groupFits(int32_t r, int s) const
{
    if (!m_.merged(r))
        return wholeFits(r, s);
    for (int32_t q : m_.groupDemands(m_.RenkeHeban[at(r)]))
        if (!wholeFits(q, s))
            return false;
    return true;
}

void TrialPlacer::placeGroup(int32_t r, int s)
{
    m_.placeWhole(r, s);
    if (!m_.merged(r))
        return;
    for (int32_t q : m_.groupDemands(m_.RenkeHeban[at(r)]))
        if (q != r)
            m_.joinGroup(q, s, 0);
}

bool TrialPlacer::placeOne(int32_t r)
{
    // Unmet at-least requirements first, then days without the subject, then anywhere.
    const auto slots = shuffledSlots();
    const int c = m_.RenkeBan[at(r)], k = m_.RenkeKe[at(r)];
    // One slot order serves all three passes, and a slot skipped in an early pass is tried again
    // in a later one; only when every pass fails does a repair run.
    for (int pass = 0; pass < 3; ++pass)
        for (int s : slots) {
            if (pass == 0 && !servesAtLeast(r, s))
                continue;
            if (pass == 1 && classSubjectCount(c, k, s, kDay) > 0)
                continue;
            if (groupFits(r, s)) {
                placeGroup(r, s);
                return true;
            }
        }
    return repairAndPlace(r);
}

bool TrialPlacer::placeDouble(int32_t r)
{
    for (int s : shuffledSlots()) {
        if (!m_.adjacent(s, s + 1) || !wholeFits(r, s))
            continue;
        // The first lesson is written before s + 1 is tested so that the second test counts it,
        // e.g. against a day limit; when s + 1 fails, the first lesson is cancelled and the next
        // slot is tried.
        m_.placeWhole(r, s);
        if (wholeFits(r, s + 1)) {
            m_.placeWhole(r, s + 1);
            return true;
        }
        m_.CancelPai(r, s, LessonPart::Whole);
    }
    return false;
}

bool TrialPlacer::placeHalf(int32_t r)
{
    // Share a slot with the class's other half lesson where one is waiting.
    const auto slots = shuffledSlots();
    const int c = m_.RenkeBan[at(r)];
    for (int pass = 0; pass < 2; ++pass)
        for (int s : slots) {
            const bool pairs = m_.Renke_B(c, s) == kVacantHalf || m_.Renke_B2(c, s) == kVacantHalf;
            // Pass 0 takes only slots where either class cell holds kVacantHalf and pass 1 only
            // the others, so a waiting half is matched before a new slot is used.
            if ((pass == 0) != pairs || !halfFits(r, s))
                continue;
            m_.PaiHalf(r, s, *m_.HalfSpace_1or2(r, s));
            return true;
        }
    return false;
}

bool TrialPlacer::movable(int32_t q) const
{
    // Only lessons of unmerged demands are moved, and only when their subject wants no double
    // periods and their unit count is a multiple of 10, so a repair never drags a group or a
    // double pair along.
    return q >= 0 && !m_.merged(q) && m_.lianpai[at(m_.RenkeKe[at(q)])] == 0 && m_.RenkeJieshu[at(q)] % 10 == 0;
}

// A dead end: free a slot by moving the one lesson of another demand that blocks the class or
// the teacher there, if that lesson finds another slot.
bool TrialPlacer::repairAndPlace(int32_t r)
{
    if (m_.merged(r))
        return false;
    const int c = m_.RenkeBan[at(r)], t = m_.RenkeTea[at(r)];
    for (int s : shuffledSlots()) {
        const int32_t byClass = m_.Renke_B(c, s), byTeacher = m_.Renke_T(t, s);
        if (m_.Renke_B2(c, s) != kEmptyCell || m_.Renke_T2(t, s) != kEmptyCell)
            continue;
        if ((byClass >= 0) == (byTeacher >= 0))
            continue;  // free (no fit for other reasons) or blocked twice
        const int32_t q = byClass >= 0 ? byClass : byTeacher;
        if (!movable(q) || q == r || m_.RankGrid(m_.RenkeBan[at(q)], s) > kImmovableRank)
            continue;
        // Trial move: free s, place r there and give q another fitting slot. If q finds none, r is
        // taken out again, and on every failure q goes back to s, so the grids end as they began.
        m_.CancelPai(q, s, LessonPart::Whole);
        if (wholeFits(r, s)) {
            m_.placeWhole(r, s);
            for (int s2 : shuffledSlots())
                if (s2 != s && wholeFits(q, s2)) {
                    m_.placeWhole(q, s2);
                    return true;
                }
            m_.CancelPai(r, s, LessonPart::Whole);
        }
        m_.placeWhole(q, s);
    }
    return false;
}

bool TrialPlacer::placeAll()
{
    m_.allocateRunArrays();
    const int N = m_.slotCount();
    const auto& order = m_.demandsInRunOrder();

    // Must slots, as pre-placement does.
    for (int32_t r : order) {
        const int c = m_.RenkeBan[at(r)], t = m_.RenkeTea[at(r)], k = m_.RenkeKe[at(r)];
        // Stops once less than a whole lesson remains, so must slots never take more than the
        // demand has.
        for (int s = 1; s <= N && m_.remainingUnits(r) >= kWholeUnits; ++s) {
            const bool must = m_.teshuKe(k, c, s) == kMarkMust || m_.teshuTea(t, s) == kMarkMust;
            if (must && groupFits(r, s)) {
                placeGroup(r, s);
                m_.setRank(c, s, kMustRank);
            }
        }
    }
    // Merged groups, double periods and half lessons, then the rest busiest teacher first.
    for (int32_t r : order) {
        // A merged group is placed only once, through the first demand of its list, and placeGroup
        // writes the others.
        if (m_.merged(r) && m_.groupDemands(m_.RenkeHeban[at(r)]).front() == r)
            while (m_.remainingUnits(r) >= kWholeUnits)
                if (!placeOne(r))
                    return false;
        if (m_.lianpai[at(m_.RenkeKe[at(r)])] > 0)
            for (int i = 0; i < m_.lianpai[at(m_.RenkeKe[at(r)])] && m_.remainingUnits(r) >= 2 * kWholeUnits; ++i)
                if (!placeDouble(r))
                    return false;
        // A remainder that is not a multiple of kWholeUnits is a half lesson still to be placed.
        if (m_.remainingUnits(r) % kWholeUnits != 0 && !placeHalf(r))
            return false;
    }
    std::vector<int32_t> lessons;
    for (int32_t r : order)
        if (!m_.merged(r))
            for (int u = m_.remainingUnits(r); u >= kWholeUnits; u -= kWholeUnits)
                lessons.push_back(r);
    rng_.shuffle(lessons.begin(), lessons.end());
    // The sort is stable after the shuffle, so teachers with equal units keep a random order among
    // themselves.
    std::stable_sort(lessons.begin(), lessons.end(), [&](int32_t a, int32_t b) {
        return m_.teacherUnits(m_.RenkeTea[at(a)]) > m_.teacherUnits(m_.RenkeTea[at(b)]);
    });
    for (int32_t r : lessons)
        if (!placeOne(r))
            return false;
    // A full placement still fails when check finds an unmet minimum, a missing double period or
    // an empty must slot.
    return check().empty();
}

std::string TrialPlacer::check() const
{
    for (int32_t d = 0; d < m_.RenKeNum; ++d)
        if (m_.Paied(d) != m_.RenkeJieshu[at(d)])
            return "demand " + std::to_string(d) + " has " + std::to_string(m_.Paied(d)) + " of " +
                   std::to_string(m_.RenkeJieshu[at(d)]) + " units";
    for (int32_t d = 0; d < m_.RenKeNum; ++d) {
        const int c = m_.RenkeBan[at(d)], k = m_.RenkeKe[at(d)];
        // Every at-least requirement of the class scopes is met.
        for (int s = 1; s <= m_.slotCount(); ++s) {
            const int index[3] = {m_.SlotPeriod[at(s)], m_.SlotPart[at(s)], m_.weekdayOfSlot(s)};
            const ClassCondScope* cs[3] = {&m_.CondClassPeriod, &m_.CondClassPart, &m_.CondClassDay};
            for (int scope = 0; scope < 3; ++scope)
                if (classSubjectCount(c, k, s, scope) < cs[scope]->AtLeast.get(c, k, index[scope]))
                    return "class " + std::to_string(c) + " subject " + std::to_string(k) + " misses an at-least";
        }
        // Double periods: as many adjacent pairs as wanted.
        if (int want = m_.lianpai[at(k)]; want > 0) {
            int pairs = 0;
            for (int s = 1; s < m_.slotCount(); ++s)
                pairs += m_.adjacent(s, s + 1) && m_.Renke_B(c, s) == d && m_.Renke_B(c, s + 1) == d;
            if (pairs < want)
                return "class " + std::to_string(c) + " lacks its double period";
        }
        // Must marks hold their lesson.
        for (int s = 1; s <= m_.slotCount(); ++s)
            if (m_.teshuKe(k, c, s) == kMarkMust && !classHasSubject(c, k, s))
                return "class " + std::to_string(c) + " misses a must slot";
    }
    return {};
}

}  // namespace qv::test
