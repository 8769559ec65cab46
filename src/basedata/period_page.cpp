/*
 * Loads and saves the period page: the selected weekdays, break bands before periods, period names
 * and times, the morning, afternoon and evening period counts, and the fixed texts of each class
 * per day and period. Loading reads each table into fixed slot arrays and skips rows whose day,
 * period or class is out of range. Saving rewrites those tables in one transaction and deletes
 * lessons and special rows beyond the page's period count. The scope helpers read and write fixed
 * texts for a whole school, a grade or one class at once. The time-row helpers turn names and
 * bands into an editable list and back.
 */
#include "basedata/period_page.h"

#include "store/database.h"
#include "store/school_settings.h"

#include <algorithm>
#include <map>
#include <set>

namespace qv::basedata {

namespace {

// Index 0 is empty so that a dayid from 1 to 7 indexes the caption directly.
const char* const kDayCaption[8] = {"", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};

// Slot 0 is valid here for bands and names; fixed texts and period rows use slots 1 and up.
bool validPeriod(int n) { return n >= 0 && n < kPeriodSlots; }

}  // namespace

// Counts the selected weekdays; Monday to Friday gives 5.
int PeriodPage::theDay() const
{
    int n = 0;
    for (int d = 1; d <= 7; ++d)
        n += DaySel[static_cast<size_t>(d)];
    return n;
}

// Relies on classes being ordered by jiid, as the load query orders them. Consecutive classes of
// one grade then give one entry: jiids 3, 3, 5 give two grades, 3 and 5.
std::vector<std::pair<int, std::string>> PeriodPage::grades() const
{
    std::vector<std::pair<int, std::string>> out;
    for (const auto& c : classes)
        if (out.empty() || out.back().first != c.jiid)
            out.emplace_back(c.jiid, c.gradeName);
    return out;
}

// For example, 3 gives "第3节".
std::string defaultJieName(int n) { return "第" + std::to_string(n) + "节"; }

PeriodPage loadPeriodPage(store::Database& db)
{
    PeriodPage p;
    {
        auto st = db.prepare("select dayid from daybd");
        while (st.step()) {
            const auto d = st.getInt(0);
            if (d >= 1 && d <= 7)
                p.DaySel[static_cast<size_t>(d)] = true;
        }
    }
    {
        auto st = db.prepare("select beforjie, timestr, timetxt from publictimebd");
        while (st.step()) {
            const int b = static_cast<int>(st.getInt(0));
            if (!validPeriod(b))
                continue;
            p.PublicTime[static_cast<size_t>(b)] = st.getText(1);
            p.PublicTimeStr[static_cast<size_t>(b)] = st.getText(2);
        }
    }
    // Every slot starts with its default name; a stored row replaces it only with a non-empty
    // name.
    for (int n = 0; n < kPeriodSlots; ++n)
        p.JieName[static_cast<size_t>(n)] = defaultJieName(n);
    {
        auto st = db.prepare("select jieid, jietime, JieName from timebd");
        while (st.step()) {
            const int n = static_cast<int>(st.getInt(0));
            if (!validPeriod(n))
                continue;
            p.TimeStr[static_cast<size_t>(n)] = st.getText(1);
            if (!st.getText(2).empty())
                p.JieName[static_cast<size_t>(n)] = st.getText(2);
        }
    }
    {
        // Only the first jieshu row is read. Each count is clamped to 0..kMaxPartPeriods, and with
        // no row the counts keep their defaults.
        auto st = db.prepare("select mor, aft, nig from jieshu");
        if (st.step()) {
            p.mor = static_cast<int>(std::clamp<std::int64_t>(st.getInt(0), 0, kMaxPartPeriods));
            p.aft = static_cast<int>(std::clamp<std::int64_t>(st.getInt(1), 0, kMaxPartPeriods));
            p.nig = static_cast<int>(std::clamp<std::int64_t>(st.getInt(2), 0, kMaxPartPeriods));
        }
    }
    // Maps a stored banid to the class's position in p.classes, which is also its index into
    // p.fixed.
    std::map<int, size_t> classIndex;
    {
        auto st = db.prepare("select banbd.banid, banbd.jiid, banbd.banname, jibd.jiname from banbd "
                             "left join jibd on banbd.jiid=jibd.jiid order by banbd.jiid, banid");
        while (st.step()) {
            classIndex[static_cast<int>(st.getInt(0))] = p.classes.size();
            p.classes.push_back({static_cast<int>(st.getInt(0)), static_cast<int>(st.getInt(1)), st.getText(2),
                                 st.getText(3)});
        }
    }
    p.fixed.assign(p.classes.size(), FixedGrid{});
    {
        auto st = db.prepare("select theday, thejie, theban, gudinname from gudinbd");
        while (st.step()) {
            const auto d = st.getInt(0), n = st.getInt(1);
            auto it = classIndex.find(static_cast<int>(st.getInt(2)));
            // Fixed texts of unknown classes, or outside days 1..7 and periods 1..kPeriodSlots-1,
            // are dropped.
            if (it == classIndex.end() || d < 1 || d > 7 || n < 1 || n >= kPeriodSlots)
                continue;
            p.fixed[it->second][static_cast<size_t>(d)][static_cast<size_t>(n)] = st.getText(3);
        }
    }
    p.layout = static_cast<int>(store::timetableLayout(db));
    return p;
}

void savePeriodPage(store::Database& db, const PeriodPage& page)
{
    store::Transaction tx(db);
    for (int d = 1; d <= 7; ++d) {
        // Day rows are inserted or deleted only where the selection differs, so rows of days that
        // stay selected are left untouched.
        const bool stored = db.hasRow("select 1 from daybd where dayid=?", d);
        if (page.DaySel[static_cast<size_t>(d)] && !stored)
            db.exec("insert into daybd(dayid, dayname) values(?,?)", d, kDayCaption[d]);
        else if (!page.DaySel[static_cast<size_t>(d)] && stored)
            db.exec("delete from daybd where dayid=?", d);
    }

    // Fixed texts are rewritten with ids 1..n in order of class, day and period. Texts on
    // unselected days are not saved.
    db.exec("delete from gudinbd");
    {
        auto st = db.prepare("insert into gudinbd(gudinid, gudinname, theday, thejie, theban) values(?,?,?,?,?)");
        int running = 0;
        for (size_t c = 0; c < page.classes.size(); ++c)
            for (int d = 1; d <= 7; ++d) {
                if (!page.DaySel[static_cast<size_t>(d)])
                    continue;
                for (int n = 1; n < kPeriodSlots; ++n) {
                    const std::string& text = page.fixed[c][static_cast<size_t>(d)][static_cast<size_t>(n)];
                    if (text.empty())
                        continue;
                    st.reset();
                    st.bindAll(++running, text, d, n, page.classes[c].banid);
                    while (st.step()) {
                    }
                }
            }
    }

    db.exec("delete from publictimebd");
    for (int b = 0; b < kPeriodSlots; ++b)
        if (!page.PublicTime[static_cast<size_t>(b)].empty())
            db.exec("insert into publictimebd(beforjie, timestr, timetxt) values(?,?,?)", b,
                    page.PublicTime[static_cast<size_t>(b)], page.PublicTimeStr[static_cast<size_t>(b)]);

    db.exec("delete from timebd");
    for (int n = 0; n < kPeriodSlots; ++n) {
        const std::string& own = page.JieName[static_cast<size_t>(n)];
        // A name equal to its default is stored empty, so loading, which fills in defaults, gives
        // it back. For example, "第2节" in slot 2 is stored as "", while "早读" is stored as written.
        // A slot gets a row only when it has a time or a custom name.
        const std::string name = own == defaultJieName(n) ? std::string() : own;
        const std::string& time = page.TimeStr[static_cast<size_t>(n)];
        if (!time.empty() || !name.empty())
            db.exec("insert into timebd(jieid, jietime, JieName) values(?,?,?)", n, time, name);
    }

    db.exec("delete from jieshu");
    db.exec("insert into jieshu(mor, aft, nig) values(?,?,?)", page.mor, page.aft, page.nig);

    const int p = page.periods();
    // Rows in periods after the page's period count are removed from the lessons, the
    // special-teacher rows and the special-subject rows.
    db.exec("delete from kechenbd where thejie>?", p);
    db.exec("delete from teshutea where thejie>?", p);
    db.exec("delete from teshuke where thejie>?", p);
    // Temporary timetables would otherwise keep lessons in periods that no longer exist.
    if (db.hasTable("kechenbd_tmp"))
        db.exec("delete from kechenbd_tmp where thejie>?", p);

    // A layout of 2 stores days as rows; any other value stores days as columns.
    store::setTimetableLayout(db, page.layout == 2 ? store::TimetableLayout::DaysAsRows : store::TimetableLayout::DaysAsColumns);
    tx.commit();
}

// The result holds positions in page.classes. A Grade scope matches by jiid, while a Class scope's
// id is such a position, not a banid.
std::vector<int> scopeClasses(const PeriodPage& page, Scope scope)
{
    std::vector<int> out;
    for (size_t c = 0; c < page.classes.size(); ++c) {
        const bool in = scope.kind == Scope::School ||
                        (scope.kind == Scope::Grade && page.classes[c].jiid == scope.id) ||
                        (scope.kind == Scope::Class && static_cast<int>(c) == scope.id);
        if (in)
            out.push_back(static_cast<int>(c));
    }
    return out;
}

// An empty scope or a cell out of range gives an empty cell. When every class in scope has the
// same text, that text is returned with the flag false. If any two differ, for example "班会" and
// "", the result is kClassesDiffer with the flag true.
ScopeCell scopeCell(const PeriodPage& page, Scope scope, int weekday, int period)
{
    const auto cls = scopeClasses(page, scope);
    if (cls.empty() || weekday < 1 || weekday > 7 || period < 1 || period >= kPeriodSlots)
        return {};
    const auto at = [&](int c) -> const std::string& {
        return page.fixed[static_cast<size_t>(c)][static_cast<size_t>(weekday)][static_cast<size_t>(period)];
    };
    const std::string& first = at(cls.front());
    for (int c : cls)
        if (at(c) != first)
            return {kClassesDiffer, true};
    return {first, false};
}

// Writes the text to every class in scope; a day or period out of range changes nothing.
void setScopeCell(PeriodPage& page, Scope scope, int weekday, int period, const std::string& text)
{
    if (weekday < 1 || weekday > 7 || period < 1 || period >= kPeriodSlots)
        return;
    for (int c : scopeClasses(page, scope))
        page.fixed[static_cast<size_t>(c)][static_cast<size_t>(weekday)][static_cast<size_t>(period)] = text;
}

// The period's name, or its default when empty, followed by a line break and the time when a time
// is set.
std::string periodHeading(const PeriodPage& page, int n)
{
    const std::string& name = page.JieName[static_cast<size_t>(n)];
    const std::string& time = page.TimeStr[static_cast<size_t>(n)];
    if (time.empty())
        return name.empty() ? defaultJieName(n) : name;
    return (name.empty() ? defaultJieName(n) : name) + "\n" + time;
}

// A band row is listed only when its text is non-empty. Band 0 comes first, and each period is
// followed by the band after it. With two periods and bands at 0 and 2, the rows are: band 0,
// period 1, period 2, band 2.
std::vector<TimeRow> timeRows(const PeriodPage& page)
{
    std::vector<TimeRow> rows;
    const auto band = [&](int b) {
        if (!page.PublicTime[static_cast<size_t>(b)].empty())
            rows.push_back({true, b, page.PublicTime[static_cast<size_t>(b)], page.PublicTimeStr[static_cast<size_t>(b)]});
    };
    band(0);
    for (int n = 1; n <= page.periods(); ++n) {
        rows.push_back({false, n, page.JieName[static_cast<size_t>(n)], page.TimeStr[static_cast<size_t>(n)]});
        band(n);
    }
    return rows;
}

std::optional<std::string> applyTimeRows(PeriodPage& page, const std::vector<TimeRow>& rows)
{
    // Duplicate names are checked across band and period rows before anything is changed, so the
    // page is left as it was when the error is returned.
    std::set<std::string> seen;
    for (const TimeRow& r : rows)
        if (!r.name.empty() && !seen.insert(r.name).second)
            return "节名称不能重复（“" + r.name + "”）";
    for (int n = 0; n < kPeriodSlots; ++n) {
        page.TimeStr[static_cast<size_t>(n)].clear();
        page.JieName[static_cast<size_t>(n)] = defaultJieName(n);
        page.PublicTimeStr[static_cast<size_t>(n)].clear();
    }
    // Rows with an index out of range are skipped. A band's time is kept only when the band has a
    // name. A period row with an empty name gets its default name, and period rows for slot 0 are
    // ignored.
    for (const TimeRow& r : rows) {
        if (!validPeriod(r.index))
            continue;
        const auto i = static_cast<size_t>(r.index);
        if (r.band) {
            page.PublicTime[i] = r.name;
            page.PublicTimeStr[i] = r.name.empty() ? std::string() : r.time;
        } else if (r.index >= 1) {
            page.JieName[i] = r.name.empty() ? defaultJieName(r.index) : r.name;
            page.TimeStr[i] = r.time;
        }
    }
    return std::nullopt;
}

}  // namespace qv::basedata
