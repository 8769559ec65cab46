/*
 * Implements the teacher-page rules on a TeacherPage value: loading teachers, demands and marks
 * from the database, then the demand, grid, roster and list-view operations the windows call.
 * Lesson demands live in five parallel arrays indexed by demand number. A slot whose RenkeTea is 0
 * is free, RenKeNum counts slots in use, and freed slots are zeroed rather than erased so other
 * demand numbers stay stable. Teacher data is indexed directly by teacher number, while `rows`
 * gives the roster order. Every lookup by class or subject goes through classIndex and
 * subjectIndex, which loadTeacherPage builds before it reads any demand.
 */
#include "teachers/teacher_page.h"

#include "engine/timetable_model.h"
#include "store/database.h"
#include "text/names.h"
#include "text/pinyin.h"
#include "text/utf8.h"

#include <algorithm>
#include <set>

namespace qv::teachers {

namespace {

// Static so that className and subjectName can return a reference even for an unknown id.
const std::string kNoName;

// Narrows the statement's integer column to int.
int asInt(store::Statement& st, int col) { return static_cast<int>(st.getInt(col)); }

}  // namespace

// Finds the subject's row and the class's column through the two indexes; either id missing gives
// 0 rather than an out-of-range access.
int TeacherPage::lessonUnits(int banid, int kemuid) const
{
    const auto c = classIndex.find(banid);
    const auto k = subjectIndex.find(kemuid);
    if (c == classIndex.end() || k == subjectIndex.end())
        return 0;
    return base.rows[k->second].units[c->second];
}

const std::string& TeacherPage::className(int banid) const
{
    const auto c = classIndex.find(banid);
    return c == classIndex.end() ? kNoName : base.classes[c->second].name;
}

const std::string& TeacherPage::subjectName(int kemuid) const
{
    const auto k = subjectIndex.find(kemuid);
    return k == subjectIndex.end() ? kNoName : base.rows[k->second].name;
}

// The order of steps matters: the base data and both indexes must exist before demands and marks
// are read, because both readers filter on them.
TeacherPage loadTeacherPage(store::Database& db)
{
    TeacherPage page;
    page.base = basedata::loadSubjectPage(db);
    for (size_t c = 0; c < page.base.classes.size(); ++c)
        page.classIndex[page.base.classes[c].banid] = c;
    for (size_t k = 0; k < page.base.rows.size(); ++k)
        page.subjectIndex[page.base.rows[k].number] = k;

    // Sized kMaxTeachers + 1 so a teacher number indexes these vectors directly; index 0 stays
    // unused.
    page.TeaName.assign(kMaxTeachers + 1, {});
    page.TeaName2.assign(kMaxTeachers + 1, {});
    page.TeshuTea.assign(kMaxTeachers + 1, MarkGrid{});
    {
        // The bound keeps every loaded number inside the vectors sized above.
        auto st = db.prepare("select teaid, teaname, teaname2 from teabd where teaid between 1 and ? order by teaid");
        st.bind(1, kMaxTeachers);
        while (st.step()) {
            const int t = asInt(st, 0);
            page.TeaName[static_cast<size_t>(t)] = st.getText(1);
            page.TeaName2[static_cast<size_t>(t)] = st.getText(2);
            page.rows.push_back(t);
            // Because the query orders by teaid, this ends as the highest loaded number.
            page.TeaOldNum = t;
        }
    }
    // Teachers present in teabd; demands and marks of any other number are dropped below.
    const std::set<int> known(page.rows.begin(), page.rows.end());
    {
        // Rows equal to the previous one in teacher, class, subject and group add to it.
        auto st = db.prepare("select teaid, banid, keid, jieshu, heban from renkebd order by keid, teaid, banid");
        // Slot of the last demand created, so only consecutive rows can merge. For example, rows
        // (teacher 3, class 10, subject 2, group 0) with 2 and 3 units become one demand of 5.
        int previous = -1;
        while (st.step()) {
            const int t = asInt(st, 0), c = asInt(st, 1), k = asInt(st, 2), u = asInt(st, 3), h = asInt(st, 4);
            // A skipped row leaves `previous` unchanged, so the rows on either side of it can
            // still merge.
            if (!known.contains(t) || !page.classIndex.contains(c) || !page.subjectIndex.contains(k))
                continue;
            if (previous >= 0) {
                const auto p = static_cast<size_t>(previous);
                if (page.RenkeTea[p] == t && page.RenkeBan[p] == c && page.RenkeKe[p] == k && page.RenkeHeban[p] == h) {
                    page.RenkeJieshu[p] += u;
                    continue;
                }
            }
            // Nothing is removed during loading, so each call appends and demand numbers follow
            // the query order.
            previous = addRenke(page, t, c, h, u, k);
        }
    }
    {
        // Marks are kept only for taught days, periods 1 to kMarkPeriods − 1 and values 1 to 3;
        // any other stored mark is silently dropped.
        const std::set<int> taught(page.base.taughtDays.begin(), page.base.taughtDays.end());
        auto st = db.prepare("select teaid, theday, thejie, teshu from teshutea");
        while (st.step()) {
            const int t = asInt(st, 0), day = asInt(st, 1), period = asInt(st, 2), mark = asInt(st, 3);
            if (known.contains(t) && taught.contains(day) && period >= 1 && period < basedata::kMarkPeriods &&
                mark >= 1 && mark <= 3)
                page.TeshuTea[static_cast<size_t>(t)].at(day, period) = static_cast<uint8_t>(mark);
        }
    }
    return page;
}

// ---- demands ----

int addRenke(TeacherPage& page, int teacher, int banid, int heban, int units, int kemuid)
{
    // When RenKeNum reaches the slot count no slot is free, so the new demand takes the next
    // index. Otherwise the scan relies on RenKeNum matching the in-use count to find a free slot.
    int d = 0;
    if (page.RenKeNum >= page.demandSlots()) {
        d = page.demandSlots();
        // All five arrays grow together so they keep one length. There are two loops because their
        // element types differ.
        for (auto* v : {&page.RenkeTea, &page.RenkeBan, &page.RenkeKe})
            v->push_back(0);
        for (auto* v : {&page.RenkeJieshu, &page.RenkeHeban})
            v->push_back(0);
    } else {
        while (page.inUse(d))
            ++d;
    }
    const auto i = static_cast<size_t>(d);
    // inUse tests this array, so a nonzero teacher is what marks the slot as taken.
    page.RenkeTea[i] = static_cast<uint16_t>(teacher);
    page.RenkeBan[i] = static_cast<uint16_t>(banid);
    page.RenkeKe[i] = static_cast<uint16_t>(kemuid);
    page.RenkeJieshu[i] = units;
    page.RenkeHeban[i] = heban;
    ++page.RenKeNum;
    page.lastAdded = d;
    return d;
}

// Freeing an already free slot returns early, so RenKeNum is never decremented twice.
void removeDemand(TeacherPage& page, int d)
{
    const auto i = static_cast<size_t>(d);
    if (!page.inUse(d))
        return;
    page.RenkeTea[i] = page.RenkeBan[i] = page.RenkeKe[i] = 0;
    page.RenkeJieshu[i] = page.RenkeHeban[i] = 0;
    --page.RenKeNum;
}

// The demand list is collected before any removal, so zeroing slots cannot disturb the iteration.
void removeCellDemands(TeacherPage& page, int banid, int kemuid)
{
    for (int d : cellDemands(page, banid, kemuid))
        removeDemand(page, d);
}

// Linear scan over all slots, giving ascending demand numbers.
std::vector<int> cellDemands(const TeacherPage& page, int banid, int kemuid)
{
    std::vector<int> out;
    for (int d = 0; d < page.demandSlots(); ++d)
        if (page.inUse(d) && page.RenkeBan[static_cast<size_t>(d)] == banid && page.RenkeKe[static_cast<size_t>(d)] == kemuid)
            out.push_back(d);
    return out;
}

int assignedUnits(const TeacherPage& page, int banid, int kemuid)
{
    int sum = 0;
    for (int d : cellDemands(page, banid, kemuid))
        sum += page.RenkeJieshu[static_cast<size_t>(d)];
    return sum;
}

// Example: a class with 4 units of a subject and 5 assigned gives −1.
int remainderUnits(const TeacherPage& page, int banid, int kemuid)
{
    return page.lessonUnits(banid, kemuid) - assignedUnits(page, banid, kemuid);
}

std::string demandText(const TeacherPage& page, int d)
{
    const auto i = static_cast<size_t>(d);
    return "[" + page.className(page.RenkeBan[i]) + "<" + page.subjectName(page.RenkeKe[i]) + ">" +
           engine::unitsText(page.RenkeJieshu[i]) + "节]";
}

std::vector<int> teacherDemands(const TeacherPage& page, int teacher)
{
    std::vector<int> out;
    for (int d = 0; d < page.demandSlots(); ++d)
        if (page.inUse(d) && page.RenkeTea[static_cast<size_t>(d)] == teacher)
            out.push_back(d);
    return out;
}

int teacherDemandUnits(const TeacherPage& page, int teacher)
{
    int sum = 0;
    for (int d : teacherDemands(page, teacher))
        sum += page.RenkeJieshu[static_cast<size_t>(d)];
    return sum;
}

namespace {

// Accumulates one teacher's demands. Items are joined by ";  ", and text() returns empty when the
// total is 0, so demands with zero units alone show nothing.
struct SummaryBuilder {
    std::string items;
    int total = 0;
    void add(const TeacherPage& page, int d)
    {
        total += page.RenkeJieshu[static_cast<size_t>(d)];
        items += (items.empty() ? "" : ";  ") + demandText(page, d);
    }
    std::string text() const { return total == 0 ? std::string() : "共" + engine::unitsText(total) + "节:" + items; }
};

}  // namespace

std::string RenKeStr(const TeacherPage& page, int teacher)
{
    SummaryBuilder b;
    for (int d : teacherDemands(page, teacher))
        b.add(page, d);
    return b.text();
}

// One builder per teacher number. Free slots carry teacher 0 and are skipped, and the size check
// also skips numbers beyond the vectors.
std::vector<std::string> allRenKeStr(const TeacherPage& page)
{
    std::vector<SummaryBuilder> builders(page.TeaName.size());
    for (int d = 0; d < page.demandSlots(); ++d) {
        const size_t t = page.RenkeTea[static_cast<size_t>(d)];
        if (t != 0 && t < builders.size())
            builders[t].add(page, d);
    }
    std::vector<std::string> out;
    out.reserve(builders.size());
    for (const auto& b : builders)
        out.push_back(b.text());
    return out;
}

int totalAssignedUnits(const TeacherPage& page)
{
    int sum = 0;
    for (int d = 0; d < page.demandSlots(); ++d)
        if (page.inUse(d))
            sum += page.RenkeJieshu[static_cast<size_t>(d)];
    return sum;
}

// ---- the assignment grid ----

CellIndex::CellIndex(const TeacherPage& page)
{
    // Built in one pass over the slots, so each cell's list holds its demands in ascending order.
    for (int d = 0; d < page.demandSlots(); ++d)
        if (page.inUse(d))
            cells_[{page.RenkeBan[static_cast<size_t>(d)], page.RenkeKe[static_cast<size_t>(d)]}].push_back(d);
}

const std::vector<int>& CellIndex::demands(int banid, int kemuid) const
{
    // Static so an absent cell can still be returned by reference.
    static const std::vector<int> none;
    const auto it = cells_.find({banid, kemuid});
    return it == cells_.end() ? none : it->second;
}

// Disabled when the class has no units of the subject. Only an exact match is Complete: with need
// 4, a sum of 5 is Incomplete, the same as a sum of 3.
CellState cellState(const TeacherPage& page, int banid, int kemuid, const std::vector<int>& demands)
{
    const int need = page.lessonUnits(banid, kemuid);
    if (need <= 0)
        return CellState::Disabled;
    int sum = 0;
    for (int d : demands)
        sum += page.RenkeJieshu[static_cast<size_t>(d)];
    return sum == need ? CellState::Complete : CellState::Incomplete;
}

std::string cellText(const TeacherPage& page, const std::vector<int>& demands, bool showCounts)
{
    std::string out;
    for (int d : demands) {
        const auto i = static_cast<size_t>(d);
        // Demands with zero or negative units take no line.
        if (page.RenkeJieshu[i] <= 0)
            continue;
        if (!out.empty())
            out += "\n";
        out += page.TeaName2[page.RenkeTea[i]];
        if (showCounts)
            out += "," + engine::unitsText(page.RenkeJieshu[i]);
    }
    return out;
}

std::vector<int> subjectsWithLessons(const TeacherPage& page)
{
    std::vector<int> out;
    for (const auto& row : page.base.rows)
        if (std::any_of(row.units.begin(), row.units.end(), [](int u) { return u > 0; }))
            out.push_back(row.number);
    return out;
}

// A remainder below 1 covers both full and over-assigned cells. Example: need 6 with 4 assigned
// adds a demand of 2 outside any group.
PickResult pickTeacher(TeacherPage& page, int teacher, int banid, int kemuid)
{
    const int remainder = remainderUnits(page, banid, kemuid);
    if (remainder < 1)
        return PickResult::AskReplace;
    addRenke(page, teacher, banid, 0, remainder, kemuid);
    return PickResult::Added;
}

// Every existing demand of the cell goes, including merged-group members, before the single
// full-count demand is added.
void replaceCellTeacher(TeacherPage& page, int teacher, int banid, int kemuid)
{
    removeCellDemands(page, banid, kemuid);
    addRenke(page, teacher, banid, 0, page.lessonUnits(banid, kemuid), kemuid);
}

std::vector<CountRow> countRows(const TeacherPage& page, int banid, int kemuid)
{
    std::vector<CountRow> rows;
    for (int d : cellDemands(page, banid, kemuid))
        rows.push_back({page.RenkeTea[static_cast<size_t>(d)], engine::unitsText(page.RenkeJieshu[static_cast<size_t>(d)])});
    return rows;
}

// Every count is parsed before anything changes, so a refused input leaves the page untouched.
// Example: need 4 with counts "2" and "3" sums to 5 and is refused; a lower sum is accepted.
std::optional<std::string> applyCounts(TeacherPage& page, int banid, int kemuid, const std::vector<CountRow>& rows)
{
    std::vector<int> units;
    int sum = 0;
    for (const CountRow& r : rows) {
        const auto u = basedata::confirmedUnitsOf(r.count);
        if (!u)
            return std::string(kCountNotNumber);
        units.push_back(*u);
        sum += *u;
    }
    const int need = page.lessonUnits(banid, kemuid);
    if (sum > need)
        return "设置了" + engine::unitsText(sum) + "节，超过了" + page.className(banid) + "\"" + page.subjectName(kemuid) +
               "\"的节数(" + engine::unitsText(need) + "节)";
    // The new demands get group 0, and a row with a zero count still takes a slot even though
    // cellText hides it.
    removeCellDemands(page, banid, kemuid);
    for (size_t i = 0; i < rows.size(); ++i)
        addRenke(page, rows[i].teacher, banid, 0, units[i], kemuid);
    return std::nullopt;
}

// ---- roster rows ----

int newTeacherNumber(const TeacherPage& page)
{
    // The search starts above TeaOldNum, so free numbers at or below the highest loaded one are
    // never reused. Example: TeaOldNum 12 with 13 in rows gives 14.
    const std::set<int> used(page.rows.begin(), page.rows.end());
    for (int t = page.TeaOldNum + 1; t <= kMaxTeachers; ++t)
        if (!used.contains(t))
            return t;
    return 0;
}

int addTeacher(TeacherPage& page)
{
    const int t = newTeacherNumber(page);
    if (t == 0)
        return -1;
    // The number may still hold a deleted row's names, since deleteTeacherRows leaves them, so
    // names and marks are reset here.
    page.TeaName[static_cast<size_t>(t)].clear();
    page.TeaName2[static_cast<size_t>(t)].clear();
    page.TeshuTea[static_cast<size_t>(t)] = MarkGrid{};
    page.rows.push_back(t);
    return static_cast<int>(page.rows.size()) - 1;
}

void deleteTeacherRows(TeacherPage& page, std::vector<int> rowIndexes)
{
    // Sorting, removing duplicates and then erasing from the highest index down keeps pending
    // indexes valid; out-of-range indexes are skipped.
    std::sort(rowIndexes.begin(), rowIndexes.end());
    rowIndexes.erase(std::unique(rowIndexes.begin(), rowIndexes.end()), rowIndexes.end());
    for (auto it = rowIndexes.rbegin(); it != rowIndexes.rend(); ++it) {
        if (*it < 0 || *it >= static_cast<int>(page.rows.size()))
            continue;
        const int t = page.rows[static_cast<size_t>(*it)];
        page.TeshuTea[static_cast<size_t>(t)] = MarkGrid{};
        for (int d : teacherDemands(page, t))
            removeDemand(page, d);
        page.rows.erase(page.rows.begin() + *it);
    }
}

// Inserts the copy first, then erases the original. When `to` ≤ `from` the insertion shifted the
// original right. Example: [a,b,c] with from 2 and to 0 becomes [c,a,b,c], then erasing index 3
// gives [c,a,b] and returns 0.
int moveTeacherRow(TeacherPage& page, int from, int to)
{
    const int n = static_cast<int>(page.rows.size());
    if (from < 0 || from >= n || to < 0 || to > n)
        return -1;
    const int t = page.rows[static_cast<size_t>(from)];
    page.rows.insert(page.rows.begin() + to, t);
    const int source = to <= from ? from + 1 : from;
    page.rows.erase(page.rows.begin() + source);
    return to <= from ? to : to - 1;
}

int findTeacherRow(const TeacherPage& page, const std::string& typed, int selected)
{
    // Matching is delegated to text::findRow over the full names in roster order.
    return text::findRow(
        static_cast<int>(page.rows.size()),
        [&](int r) { return page.TeaName[static_cast<size_t>(page.rows[static_cast<size_t>(r)])]; }, typed, selected);
}

std::vector<std::string> fillTeacherShortNames(TeacherPage& page, TeacherShortNameFill fill)
{
    std::vector<std::string> before;
    const size_t n = page.rows.size();
    // Digits for Number mode. Example: with 25 rows, row 7 gets "07"; 100 rows or more use three
    // digits.
    const size_t width = n < 10 ? 1 : n < 100 ? 2 : 3;
    for (size_t i = 0; i < n; ++i) {
        const auto t = static_cast<size_t>(page.rows[i]);
        // Saved by row position, which is how restoreTeacherShortNames pairs them back.
        before.push_back(page.TeaName2[t]);
        const std::string& name = page.TeaName[t];
        std::string& shortName = page.TeaName2[t];
        switch (fill) {
        case TeacherShortNameFill::NoSurname:
            // Lengths count UTF-8 characters. A name longer than two characters keeps its last
            // two; shorter names are kept whole.
            shortName = text::utf8Length(name) > 2 ? text::utf8Right(name, 2) : name;
            break;
        case TeacherShortNameFill::FirstChar: shortName = text::utf8Left(name, 1); break;
        case TeacherShortNameFill::LastChar: shortName = text::utf8Right(name, 1); break;
        case TeacherShortNameFill::Number: {
            const std::string s = std::to_string(i + 1);
            shortName = std::string(s.size() < width ? width - s.size() : 0, '0') + s;
            break;
        }
        }
    }
    return before;
}

void restoreTeacherShortNames(TeacherPage& page, const std::vector<std::string>& before)
{
    // Pairs values by row position, so it expects the same rows in the same order as at the fill.
    for (size_t i = 0; i < page.rows.size() && i < before.size(); ++i)
        page.TeaName2[static_cast<size_t>(page.rows[i])] = before[i];
}

bool hasMarks(const TeacherPage& page, int teacher)
{
    const MarkGrid& g = page.TeshuTea[static_cast<size_t>(teacher)];
    return std::any_of(g.cell.begin(), g.cell.end(), [](uint8_t m) { return m != 0; });
}

// Reuses the subject page's summary by placing the teacher's grid into a temporary SubjectRow's
// marks.
std::string teacherMarksSummary(const TeacherPage& page, int teacher)
{
    basedata::SubjectRow row;
    row.marks.assign(2, page.TeshuTea[static_cast<size_t>(teacher)]);
    return basedata::marksSummary(page.base, row);
}

void copyMarks(TeacherPage& page, int from, int to)
{
    // Overwrites the target's whole grid, including cells the source leaves at 0.
    page.TeshuTea[static_cast<size_t>(to)] = page.TeshuTea[static_cast<size_t>(from)];
}

// ---- the list view ----

std::vector<RemainderRow> remainderRows(const TeacherPage& page)
{
    // Assigned units per class and subject, gathered in one pass.
    std::map<std::pair<int, int>, int> assigned;
    // A single pass gathers the assigned units, so the walk below does a map lookup per subject
    // instead of a scan per cell.
    for (int d = 0; d < page.demandSlots(); ++d)
        if (page.inUse(d))
            assigned[{page.RenkeBan[static_cast<size_t>(d)], page.RenkeKe[static_cast<size_t>(d)]}] +=
                page.RenkeJieshu[static_cast<size_t>(d)];
    std::vector<RemainderRow> out;
    for (const auto& [jiid, gradeName] : page.base.grades)
        for (int c : page.base.classesOfGrade(jiid)) {
            const int banid = page.base.classes[static_cast<size_t>(c)].banid;
            bool headed = false;
            for (const auto& row : page.base.rows) {
                const auto it = assigned.find({banid, row.number});
                // `c` is the class's position in base.classes, which is also the index of its
                // units in each subject row.
                const int r = row.units[static_cast<size_t>(c)] - (it == assigned.end() ? 0 : it->second);
                if (r <= 0)
                    continue;
                // A class heading is emitted only before its first subject with a positive
                // remainder. Classes with nothing left, or only over-assigned subjects, get no
                // rows at all.
                if (!headed)
                    out.push_back({true, banid, 0, 0});
                headed = true;
                out.push_back({false, banid, row.number, r});
            }
        }
    return out;
}

int totalRemainder(const std::vector<RemainderRow>& rows)
{
    int sum = 0;
    // Headings carry no units of their own.
    for (const auto& r : rows)
        sum += r.isClass ? 0 : r.units;
    return sum;
}

// Group 0 means no merged group, so only this demand goes. Otherwise every in-use demand with the
// same group number is removed, including `d` itself.
void removeDemandWithGroup(TeacherPage& page, int d)
{
    const int group = page.RenkeHeban[static_cast<size_t>(d)];
    if (group == 0) {
        removeDemand(page, d);
        return;
    }
    for (int e = 0; e < page.demandSlots(); ++e)
        if (page.inUse(e) && page.RenkeHeban[static_cast<size_t>(e)] == group)
            removeDemand(page, e);
}

void moveDemandToTeacher(TeacherPage& page, int d, int teacher)
{
    // Only the teacher and group change, so RenKeNum and the slot number stay the same.
    page.RenkeTea[static_cast<size_t>(d)] = static_cast<uint16_t>(teacher);
    page.RenkeHeban[static_cast<size_t>(d)] = 0;
}

std::vector<int> subjectsOpenFor(const TeacherPage& page, const std::vector<int>& banids)
{
    std::vector<int> out;
    for (const auto& row : page.base.rows)
        for (int banid : banids)
            if (remainderUnits(page, banid, row.number) > 0) {
                out.push_back(row.number);
                break;
            }
    return out;
}

void addAssignments(TeacherPage& page, int teacher, const std::vector<int>& banids, const std::vector<int>& kemuids,
                    int singleUnits)
{
    // A single class and subject take `singleUnits` whatever the remainder is, and a non-positive
    // count adds nothing. Larger selections add only pairs with a positive remainder.
    if (banids.size() == 1 && kemuids.size() == 1) {
        if (singleUnits > 0)
            addRenke(page, teacher, banids[0], 0, singleUnits, kemuids[0]);
        return;
    }
    for (int banid : banids)
        for (int kemuid : kemuids) {
            const int r = remainderUnits(page, banid, kemuid);
            if (r > 0)
                addRenke(page, teacher, banid, 0, r, kemuid);
        }
}

std::optional<std::string> teacherNameProblem(const TeacherPage& page)
{
    // Checks the full name, then the short name, of each row in roster order. The message gives
    // the 1-based row and at most 20 characters of the full name.
    for (size_t i = 0; i < page.rows.size(); ++i) {
        const auto t = static_cast<size_t>(page.rows[i]);
        for (const std::string* name : {&page.TeaName[t], &page.TeaName2[t]})
            if (const auto problem = text::nameProblem(*name, text::kTextColumnLength))
                return "第" + std::to_string(i + 1) + "位教师“" + text::utf8Left(page.TeaName[t], 20) + "”的姓名或简称" +
                       *problem + "，请修改。";
    }
    return std::nullopt;
}

}  // namespace qv::teachers
