/*
 * Runs the placements made before the general search and lists the presets as text. PaiTeshu sets
 * PrePlacementMode, then places merged lessons beside partner classes that keep their timetable,
 * then lessons on must-marked slots, first where both tables mark the slot and then where either
 * does, then merged and double-period demands through Placement::Pai. Each placement adds its
 * units to UnitsDone and reports progress before the next is tried. reshowYupaiAtStartPai walks
 * every selected weekday, period and mark code and writes one block per preset, subjects first and
 * teachers second.
 */
#include "engine/preplacement.h"

#include "text/index.h"

#include <optional>

namespace qv::engine {

namespace {

// The other members of r's group that a placement of r at j brings along must find their class
// cells free and without a fixed activity: a member is never written over another lesson.
bool membersFree(const TimetableModel& m, int32_t r, int j)
{
    // Only the other members are checked, and members of excluded classes are skipped because
    // HeBanPai never places them.
    for (int32_t d : m.groupDemands(m.RenkeHeban[at(r)])) {
        const int cd = m.RenkeBan[at(d)];
        if (d == r || m.classExcluded(cd))
            continue;
        if (m.Renke_B(cd, j) != kEmptyCell || m.Renke_B2(cd, j) != kEmptyCell || m.fixedActivity(cd, j))
            return false;
    }
    return true;
}

// keptPartners follows a kept partner's lessons. The slot must still be open for r: its class cell
// free, its teacher row holding nothing but the group's own lesson, and the members' cells free.
bool keptPartnerSlotOpen(const TimetableModel& m, int32_t r, int j)
{
    const int c = m.RenkeBan[at(r)];
    const int t = m.RenkeTea[at(r)];
    if (m.Renke_B(c, j) != kEmptyCell || m.Renke_B2(c, j) != kEmptyCell)
        return false;
    const int32_t T = m.Renke_T(t, j);
    // The teacher's second cell must be empty, and the first either empty or a non-negative lesson
    // of r's own group; any other negative value fails.
    if (m.Renke_T2(t, j) != kEmptyCell || (T != kEmptyCell && (T < 0 || m.RenkeHeban[at(T)] != m.RenkeHeban[at(r)])))
        return false;
    return membersFree(m, r, j);
}

void placeWholeAt(Placement& p, int32_t r, int j, int32_t rank)
{
    auto& m = p.model();
    m.placeWhole(r, j, rank);
    m.run().UnitsDone += kWholeUnits;
    p.HeBanPai(r, j);
}

// Merged lessons whose partner classes keep their timetable go where the partners are.
void keptPartners(Placement& p, RunProgress& progress)
{
    auto& m = p.model();
    const int N = m.slotCount();
    // Cancellation is checked once per demand, so a started demand finishes its slot loop.
    for (int32_t r = 0; r < m.RenKeNum && !p.cancelled(); ++r) {
        if (!m.merged(r) || m.classExcluded(m.RenkeBan[at(r)]))
            continue;
        for (int32_t i : m.groupDemands(m.RenkeHeban[at(r)])) {
            const int ci = m.RenkeBan[at(i)];
            if (i == r || !m.classExcluded(ci))
                continue;
            for (int j = 1; j <= N; ++j) {
                // A whole lesson is placed only while more than 9 units remain, so the loop stops
                // once the demand can no longer take one.
                if (m.remainingUnits(r) <= 9)
                    break;
                // Only slots where the kept partner i really holds its lesson are followed.
                if (m.Renke_B(ci, j) != i || !keptPartnerSlotOpen(m, r, j))
                    continue;
                const int32_t o = p.ranker().PaiRank(r, j, {.partner = true});
                // A rank of zero or below means the slot is not wanted, even next to the partner.
                if (o > 0) {
                    placeWholeAt(p, r, j, o);
                    progress.update(m);
                }
            }
        }
    }
}

// Must slots, first those both tables mark, then those either marks: a slot both ask for is the
// one the lesson can least do without.
enum class MustMarks { Both, Either };
void mustSlots(Placement& p, RunProgress& progress, MustMarks marks)
{
    auto& m = p.model();
    const int N = m.slotCount();
    for (int32_t r : m.demandsInRunOrder()) {
        if (p.cancelled())
            return;
        const int i = m.RenkeBan[at(r)];
        const int e = m.RenkeTea[at(r)];
        const int d = m.RenkeKe[at(r)];
        if (m.classExcluded(i))
            continue;
        for (int j = 1; j <= N; ++j) {
            const bool ke = m.teshuKe(d, i, j) == kMarkMust;
            const bool tea = m.teshuTea(e, j) == kMarkMust;
            // In the Both pass a slot needs both marks; in the Either pass one is enough. Cells
            // filled by the Both pass fail the emptiness checks below, so the Either pass does not
            // place a whole lesson there again.
            if (marks == MustMarks::Both ? !(ke && tea) : !(ke || tea))
                continue;
            const int32_t remaining = m.remainingUnits(r);
            bool whole = false;
            std::optional<LessonPart> half;
            // A whole lesson needs all four cells empty; failing that, a half is tried only when
            // exactly kHalfUnits remain and HalfSpace_1or2 finds a half free for class and
            // teacher.
            if (remaining > 9 && m.Renke_B(i, j) == kEmptyCell && m.Renke_B2(i, j) == kEmptyCell &&
                m.Renke_T(e, j) == kEmptyCell && m.Renke_T2(e, j) == kEmptyCell) {
                whole = true;
            } else if (remaining == kHalfUnits) {
                half = m.HalfSpace_1or2(r, j);
            }
            if (!whole && !half)
                continue;
            // A merged demand is skipped if a member could not join it, rather than placed alone.
            if (whole && m.merged(r) && !membersFree(m, r, j))
                continue;
            const int32_t score = p.ranker().PaiRank(r, j, {.size = whole ? LessonSize::Whole : LessonSize::Half});
            // Must slots still have to score at least EffortLevel.
            if (score < m.EffortLevel)
                continue;
            if (whole) {
                placeWholeAt(p, r, j, score);
            } else {
                m.PaiHalf(r, j, *half, score);
                m.run().UnitsDone += kHalfUnits;
            }
            progress.update(m);
        }
    }
}

// Merged and double-period demands before everything else: they need the most room.
void groupsAndDoubles(Placement& p, RunProgress& progress)
{
    auto& m = p.model();
    for (int32_t r : m.demandsInRunOrder()) {
        if (p.cancelled())
            return;
        if (m.classExcluded(m.RenkeBan[at(r)]) || !(m.merged(r) || m.lianpai[at(m.RenkeKe[at(r)])] > 0))
            continue;
        const int32_t remaining = m.remainingUnits(r);
        // One try per lesson, rounding up: 25 remaining units give (25 + 9) / 10 = 3 tries, 0 or
        // less gives none.
        const int tries = remaining > 0 ? (remaining + 9) / 10 : 0;
        for (int n = 0; n < tries; ++n) {
            // Asked again on each try, so the last lesson of a demand left with kHalfUnits is
            // placed as a half.
            const bool isHalf = m.remainingUnits(r) == kHalfUnits;
            // floorRank 1 lets Pai take any slot above its own bars; the first failure ends this
            // demand.
            if (p.Pai(r, isHalf ? LessonSize::Half : LessonSize::Whole, 1) < 0)
                break;
            m.run().UnitsDone += isHalf ? kHalfUnits : kWholeUnits;
            progress.update(m);
        }
    }
}

}  // namespace

void PaiTeshu(Placement& p, RunProgress& progress)
{
    p.model().run().PrePlacementMode = true;
    keptPartners(p, progress);
    mustSlots(p, progress, MustMarks::Both);
    mustSlots(p, progress, MustMarks::Either);
    groupsAndDoubles(p, progress);
}

std::vector<std::string> reshowYupaiAtStartPai(const TimetableModel& m, bool hideTry)
{
    // Indexed by mark code; index 0 is never printed because codes start at kMarkTry or kMarkMust.
    static const char* const kLabels[] = {"", "“尽量排”", "“一定排”", "“不排”"};
    // With hideTry the try marks are left out and only must and never marks are listed.
    const int firstCode = hideTry ? kMarkMust : kMarkTry;
    const int P = m.periodsPerDay();
    std::vector<std::string> lines;

    // Calls fn(weekday, period, code, slot, prefix) for every place and listed code.
    auto forEachPlace = [&](auto&& fn) {
        for (int w = 1; w <= 7; ++w) {
            if (!m.DaySel[at(w)])
                continue;
            for (int p = 1; p <= kMaxPeriods; ++p) {
                const int slot = m.slotOf(w, p);  // marks exist only for periods of the week
                for (int code = firstCode; code <= kMarkNever; ++code) {
                    // A period past the day's count, or one with no slot, has no marks to show.
                    if (slot == 0 || p > P)
                        continue;
                    fn(slot, code, m.WeekName[at(w)] + " " + m.JieName[at(p)] + "设为" + kLabels[code]);
                }
            }
        }
    };

    lines.emplace_back("————————科目预设————————");
    bool anySubject = false;
    forEachPlace([&](int slot, int code, const std::string& prefix) {
        std::string groupClasses, groupSubjects;
        bool open = false;
        auto writeGroup = [&] {
            lines.push_back("　预设：" + prefix);
            lines.push_back("　班级：" + groupClasses);
            lines.push_back("　科目：" + groupSubjects);
            lines.emplace_back(" ");
            anySubject = true;
        };
        // Subjects in id order whose class text matches the open group join it; a different text
        // closes that group and opens a new one.
        for (int s = 1; s <= m.KemuOldNum; ++s) {
            if (!m.TeshuKe.hasMarks(s))
                continue;
            std::string names;
            int matched = 0;
            for (int l = 1; l <= m.MaxBanID; ++l) {
                if (m.teshuKe(s, l, slot) != code)
                    continue;
                // Nameless ids still count, so matched equals MaxBanID exactly when every class id
                // carries the mark, which prints the whole-school text.
                ++matched;
                const std::string& name = m.BanName[at(l)];
                if (name.empty())
                    continue;  // a gap in the class ids
                names += (names.empty() ? "" : "、") + name;
            }
            if (matched == 0)
                continue;
            const std::string classText = matched == m.MaxBanID ? "全校" : names;
            if (open && classText == groupClasses) {
                groupSubjects += "、" + m.KemuName[at(s)];
                continue;
            }
            if (open)
                writeGroup();
            groupClasses = classText;
            groupSubjects = m.KemuName[at(s)];
            open = true;
        }
        if (open)
            writeGroup();
    });
    // A section with no preset still gets a placeholder line and a blank one.
    if (!anySubject) {
        lines.emplace_back("没有预设");
        lines.emplace_back("　");
    }

    lines.emplace_back("————————教师预设————————");
    bool anyTeacher = false;
    forEachPlace([&](int slot, int code, const std::string& prefix) {
        std::string names;
        int matched = 0;
        for (int l = 1; l <= m.TeaOldNum; ++l) {
            if (m.teshuTea(l, slot) != code)
                continue;
            ++matched;
            names += (names.empty() ? "" : "、") + m.TeaName[at(l)];
        }
        if (matched == 0)
            return;
        lines.push_back("　预设：" + prefix);
        // As with classes, every teacher id marked prints the all-teachers text instead of the
        // names.
        lines.push_back("　教师：" + (matched == m.TeaOldNum ? std::string("所有教师") : names));
        lines.emplace_back(" ");
        anyTeacher = true;
    });
    if (!anyTeacher) {
        lines.emplace_back("没有预设");
        lines.emplace_back("　");
    }
    return lines;
}

}  // namespace qv::engine
