/*
 * Implements the mark rules and their storage. A mark is 0 automatic, 1 尽量排, 2 一定排 or 3 不排;
 * kMixedMark is only a display value for grids that differ. The editing helpers take pointers to
 * MarkGrid so that one write reaches every chosen grid at once. loadStoredMarks fills StoredMarks
 * from teshuke and teshutea; saveStoredMarks writes back one row per class, while savePrePlacement
 * folds marks that every class shares into whole-school rows. The pre-placement helpers edit one
 * slot of a class range across every subject.
 */
#include "constraints/preset_marks.h"

#include "store/database.h"

#include <algorithm>
#include <map>

namespace qv::constraints {

// Any value of 3 or more, kMixedMark included, wraps to automatic; for example 1 becomes 2.
uint8_t nextMark(uint8_t mark) { return mark >= 3 ? 0 : static_cast<uint8_t>(mark + 1); }

uint8_t commonMark(const std::vector<const MarkGrid*>& grids, int weekday, int period)
{
    if (grids.empty())
        return 0;
    // Each grid is compared with the first; for example marks 1, 1, 2 give kMixedMark, while 3, 3,
    // 3 give 3.
    const uint8_t first = grids.front()->at(weekday, period);
    for (const MarkGrid* g : grids)
        if (g->at(weekday, period) != first)
            return kMixedMark;
    return first;
}

void setMark(const std::vector<MarkGrid*>& grids, int weekday, int period, uint8_t mark)
{
    for (MarkGrid* g : grids)
        g->at(weekday, period) = mark;
}

void clearMarks(const std::vector<MarkGrid*>& grids, const std::vector<int>& weekdays, int periods)
{
    // Only the taught weekdays and periods 1..periods are reset; marks in other slots stay.
    for (int day : weekdays)
        for (int p = 1; p <= periods; ++p)
            setMark(grids, day, p, 0);
}

MarkLook markLook(uint8_t mark, const std::string& mixedText)
{
    switch (mark) {
    case 0: return {"", 0xD9D9D9, 0};
    case 1: return {"尽量排", 0xCFFF6A, 0x000000};
    case 2: return {"一定排", 0x63AB73, 0xFFFFFF};
    case 3: return {"不排", 0x970F0F, 0xFFFFFF};
    default: break;
    }
    // Every value above 3, kMixedMark in particular, shows the caller's mixedText in yellow.
    return {mixedText, 0xFFD71A, 0x000000};
}

void ensureLayers(std::vector<MarkGrid>& layers, size_t classCount)
{
    // A correctly sized list is left alone so the class layers keep their own marks; otherwise
    // every layer, layer 0 too, becomes a copy of the old layer 0 (or of an empty grid), so for 3
    // classes a single all-classes grid turns into 4 equal copies.
    if (layers.size() == classCount + 1)
        return;
    const MarkGrid all = layers.empty() ? MarkGrid{} : layers.front();
    layers.assign(classCount + 1, all);
}

std::vector<MarkGrid*> subjectRangeGrids(std::vector<std::vector<MarkGrid>>& subjects, const std::vector<size_t>& chosen,
                                         const std::vector<size_t>& layers)
{
    std::vector<MarkGrid*> grids;
    // Subjects and layers past the end are skipped; the result runs subject by subject, each with
    // its layers in range order.
    for (size_t k : chosen)
        if (k < subjects.size())
            for (size_t i : layers)
                if (i < subjects[k].size())
                    grids.push_back(&subjects[k][i]);
    return grids;
}

size_t steppedEntry(const std::vector<size_t>& chosen, int step, size_t count)
{
    if (count == 0)
        return 0;
    // Steps from the first chosen entry, or from 0 when none is chosen; for example {4} with step
    // -1 and count 10 gives 3, {0} with -1 stays 0, and {9} with +1 stays 9.
    const long from = chosen.empty() ? 0 : static_cast<long>(chosen.front());
    // Signed arithmetic lets from + step go below zero before the clamp pulls it back into
    // 0..count-1.
    return static_cast<size_t>(std::clamp(from + step, 0L, static_cast<long>(count) - 1));
}

}  // namespace qv::constraints

namespace qv::constraints {

namespace {

// Days run 1..7 and periods from 1 to below kMarkPeriods, the slots every save loop also walks.
bool validSlot(int64_t day, int64_t period) { return day >= 1 && day <= 7 && period >= 1 && period < basedata::kMarkPeriods; }

}  // namespace

StoredMarks loadStoredMarks(store::Database& db)
{
    StoredMarks m;
    // Maps each banid to its position in classIds, which follows grade, then class id.
    std::map<int, size_t> classIndex;
    {
        auto st = db.prepare("select banid from banbd order by jiid, banid");
        while (st.step()) {
            classIndex[static_cast<int>(st.getInt(0))] = m.classIds.size();
            m.classIds.push_back(static_cast<int>(st.getInt(0)));
        }
    }
    // Sized by the largest id so that subject and teacher ids index the vectors directly; an empty
    // table gives 0 and a vector holding only the unused [0].
    const auto subjects = static_cast<size_t>(db.queryInt("select ifnull(max(kemuid), 0) from kemubd"));
    const auto teachers = static_cast<size_t>(db.queryInt("select ifnull(max(teaid), 0) from teabd"));
    // Each subject gets one grid per class and no all-classes layer, unlike the editors'
    // SubjectChoice layers.
    m.subjects.assign(subjects + 1, std::vector<MarkGrid>(m.classIds.size()));
    m.teachers.assign(teachers + 1, MarkGrid{});
    // Whole-school rows first, so that they override what a class row says.
    auto st = db.prepare("select kemuid, banid, theday, thejie, teshu from teshuke order by banid is null");
    // Rows naming a class sort before the whole-school rows, so a whole-school mark is written
    // last and covers every class at its slot.
    while (st.step()) {
        const auto k = static_cast<size_t>(st.getInt(0));
        const auto day = st.getInt(2), period = st.getInt(3), mark = st.getInt(4);
        // Rows with an unknown subject id, a slot outside the grid or a mark outside 0..3 are
        // dropped.
        if (k < 1 || k > subjects || !validSlot(day, period) || mark < 0 || mark > 3)
            continue;
        auto& layers = m.subjects[k];
        const auto set = [&](MarkGrid& g) { g.at(static_cast<int>(day), static_cast<int>(period)) = static_cast<uint8_t>(mark); };
        // A null banid spreads the mark to every class; a banid not in banbd is dropped.
        if (st.isNull(1)) {
            for (MarkGrid& g : layers)
                set(g);
        } else if (auto c = classIndex.find(static_cast<int>(st.getInt(1))); c != classIndex.end()) {
            set(layers[c->second]);
        }
    }
    auto tst = db.prepare("select teaid, theday, thejie, teshu from teshutea");
    while (tst.step()) {
        const auto t = static_cast<size_t>(tst.getInt(0));
        const auto day = tst.getInt(1), period = tst.getInt(2), mark = tst.getInt(3);
        // Teacher rows get the same checks as subject rows.
        if (t >= 1 && t <= teachers && validSlot(day, period) && mark >= 0 && mark <= 3)
            m.teachers[t].at(static_cast<int>(day), static_cast<int>(period)) = static_cast<uint8_t>(mark);
    }
    return m;
}

void saveStoredMarks(store::Database& db, const StoredMarks& marks)
{
    // Both deletes and all inserts sit in one transaction that is committed only at the end.
    store::Transaction tx(db);
    db.exec("delete from teshuke");
    auto ke = db.prepare("insert into teshuke(kemuid, banid, theday, thejie, teshu) values(?, ?, ?, ?, ?)");
    // Subject 0 is the unused slot, and a class index needs both a grid and a class id; automatic
    // marks write no row, so their absence means 0.
    for (size_t k = 1; k < marks.subjects.size(); ++k)
        for (size_t c = 0; c < marks.subjects[k].size() && c < marks.classIds.size(); ++c)
            for (int day = 1; day <= 7; ++day)
                for (int p = 1; p < basedata::kMarkPeriods; ++p)
                    if (const uint8_t v = marks.subjects[k][c].at(day, p)) {
                        // The one prepared insert is reset and rebound for every row.
                        ke.reset();
                        ke.bindAll(static_cast<int>(k), marks.classIds[c], day, p, static_cast<int>(v));
                        while (ke.step()) {
                        }
                    }
    db.exec("delete from teshutea");
    auto tea = db.prepare("insert into teshutea(teaid, theday, thejie, teshu) values(?, ?, ?, ?)");
    for (size_t t = 1; t < marks.teachers.size(); ++t)
        for (int day = 1; day <= 7; ++day)
            for (int p = 1; p < basedata::kMarkPeriods; ++p)
                if (const uint8_t v = marks.teachers[t].at(day, p)) {
                    tea.reset();
                    tea.bindAll(static_cast<int>(t), day, p, static_cast<int>(v));
                    while (tea.step()) {
                    }
                }
    tx.commit();
}

}  // namespace qv::constraints

namespace qv::constraints {

PrePlacementCell prePlacementCell(const StoredMarks& m, const std::vector<size_t>& classes, int weekday, int period)
{
    // An empty range shows nothing.
    if (classes.empty())
        return {};
    // Classes that disagree on any subject show as differing, whatever the marks are.
    if (!classesAgree(m, classes, weekday, period))
        return {PrePlacementCell::Kind::ClassesDiffer, 0, 0};
    PrePlacementCell cell;
    // Once the classes agree, the first one speaks for all of them.
    const size_t c = classes.front();
    for (size_t k = 1; k < m.subjects.size(); ++k) {
        const uint8_t v = c < m.subjects[k].size() ? m.subjects[k][c].at(weekday, period) : 0;
        if (v == 0)
            continue;
        // For example only subject 4 marked 2 gives One with mark 2 and subject 4, while a second
        // marked subject at the slot turns the result into Several.
        if (cell.kind == PrePlacementCell::Kind::One)
            return {PrePlacementCell::Kind::Several, 0, 0};
        cell = {PrePlacementCell::Kind::One, v, static_cast<int>(k)};
    }
    return cell;
}

bool classesAgree(const StoredMarks& m, const std::vector<size_t>& classes, int weekday, int period)
{
    // Each class is compared with the first, subject by subject; an empty range counts as
    // agreeing.
    for (size_t k = 1; k < m.subjects.size(); ++k)
        for (size_t c : classes)
            if (m.subjects[k][c].at(weekday, period) != m.subjects[k][classes.front()].at(weekday, period))
                return false;
    return true;
}

void setSlotMarks(StoredMarks& m, const std::vector<size_t>& classes, int weekday, int period,
                  const std::vector<uint8_t>& bySubject)
{
    // bySubject is indexed by subject id; subjects past its end keep their marks.
    for (size_t k = 1; k < m.subjects.size() && k < bySubject.size(); ++k)
        for (size_t c : classes)
            m.subjects[k][c].at(weekday, period) = bySubject[k];
}

void clearSlot(StoredMarks& m, const std::vector<size_t>& classes, int weekday, int period)
{
    // A zero for every subject clears the slot in every class of the range.
    setSlotMarks(m, classes, weekday, period, std::vector<uint8_t>(m.subjects.size(), 0));
}

void copySlot(StoredMarks& m, const std::vector<size_t>& classes, int fromDay, int fromPeriod, int toDay, int toPeriod)
{
    // The source slot is kept; only the target slot of each subject and class changes.
    for (size_t k = 1; k < m.subjects.size(); ++k)
        for (size_t c : classes)
            m.subjects[k][c].at(toDay, toPeriod) = m.subjects[k][c].at(fromDay, fromPeriod);
}

void clearRange(StoredMarks& m, const std::vector<size_t>& classes)
{
    for (size_t k = 1; k < m.subjects.size(); ++k)
        for (size_t c : classes)
            m.subjects[k][c] = MarkGrid{};
}

void savePrePlacement(store::Database& db, const StoredMarks& m)
{
    store::Transaction tx(db);
    db.exec("delete from teshuke");
    auto st = db.prepare("insert into teshuke(kemuid, banid, theday, thejie, teshu) values(?, ?, ?, ?, ?)");
    // A banid of 0 stands for the whole school and is stored as NULL.
    const auto put = [&](size_t k, int banid, int day, int p, uint8_t v) {
        st.reset();
        st.bind(1, static_cast<int>(k));
        if (banid == 0)
            st.bind(2, store::Null{});
        else
            st.bind(2, banid);
        st.bind(3, day).bind(4, p).bind(5, static_cast<int>(v));
        while (st.step()) {
        }
    };
    for (size_t k = 1; k < m.subjects.size(); ++k) {
        const auto& layers = m.subjects[k];
        // A subject with no class layers has nothing to save.
        if (layers.empty())
            continue;
        for (int day = 1; day <= 7; ++day)
            for (int p = 1; p < basedata::kMarkPeriods; ++p) {
                // For example three classes all holding 2 at a slot give one whole-school row,
                // while 1, 0, 1 give two class rows.
                const uint8_t first = layers.front().at(day, p);
                bool shared = true;
                for (const MarkGrid& g : layers)
                    shared = shared && g.at(day, p) == first;
                if (shared) {
                    // A slot that every class leaves automatic writes no row at all.
                    if (first != 0)
                        put(k, 0, day, p, first);
                    continue;
                }
                for (size_t c = 0; c < layers.size() && c < m.classIds.size(); ++c)
                    if (const uint8_t v = layers[c].at(day, p))
                        put(k, m.classIds[c], day, p, v);
            }
    }
    tx.commit();
}

}  // namespace qv::constraints
