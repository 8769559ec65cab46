/*
 * Builds the iCalendar text of one class's or teacher's calendar. Each lesson in the stored grids
 * becomes a weekly recurring event, running from its first fitting day to the term's end, with
 * INTERVAL=2 for alternate-week halves. TermChanges walks the term day by day. It applies the
 * covering temporary-timetable diffs to a copy of the grids and records which slots differ.
 * calendarText then compares the lesson before and after on each such day and writes the
 * difference as an EXDATE, a RECURRENCE-ID override or a standalone event. Every emitted line
 * passes through icsLine, and text values through icsEscape.
 */
#include "export/publish_ics.h"

#include "engine/inputs.h"
#include "tmpkb/tmp_tasks.h"
#include "tmpkb/tmp_timetable.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace qv::exporting {

using engine::LessonGrids;
using engine::TimetableModel;
using views::TimetableKind;

namespace {

// Casts int ids, slots and periods to size_t for indexing the model's vectors.
size_t at(int i) { return static_cast<size_t>(i); }

// Formats YYYYMMDD with each field zero-padded, e.g. month 3 becomes 03. The modulos bound each
// field's digits so the text fits the 16-byte buffer.
std::string compactDate(Date d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year % 10000, d.month % 100, d.day % 100);
    return buf;
}

// Floating local time: no "Z" and no TZID, so the lesson stays at 8:00 wherever the reader is.
std::string localStamp(Date d, int minutes)
{
    char buf[16];
    // Minutes since midnight become hours and minutes, e.g. 485 gives T080500. The % 100 keeps the
    // hour to two digits.
    std::snprintf(buf, sizeof buf, "T%02d%02d00", (minutes / 60) % 100, minutes % 60);
    return compactDate(d) + buf;
}

// DTSTAMP is written in UTC with the trailing Z, unlike the floating lesson times. gmtime_r is the
// POSIX reentrant form.
std::string utcStamp(std::time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Week 1 is the week (Monday to Sunday) of the term's first day.
bool oddWeek(const Term& term, Date d)
{
    // The Monday of the term's first week is found by stepping back weekdayOf(from) - 1 days. Days
    // 0–6 from it are week 1 (odd) and days 7–13 are week 2 (even). E.g. a term starting on a
    // Wednesday has its Monday two days earlier, so the next Monday is day 7, an even week.
    const Date monday = addDays(term.from, 1 - tmpkb::weekdayOf(term.from));
    return (daysBetween(monday, d) / 7) % 2 == 0;
}

bool occursOn(WeekParity p, const Term& term, Date d)
{
    // Every matches any day. Odd and Even match only when the day's week has that parity.
    return p == WeekParity::Every || (p == WeekParity::Odd) == oddWeek(term, d);
}

// The first day of the term on `weekday` in a week the parity takes.
Date firstDay(const Term& term, int weekday, WeekParity p)
{
    // Moves forward 0 to 6 days to the wanted weekday, e.g. a term starting on weekday 3 and
    // wanted weekday 1 gives (1-3+7)%7 = 5 days. If that week has the wrong parity, the next week
    // is taken, which can fall after the term's end.
    Date d = addDays(term.from, (weekday - tmpkb::weekdayOf(term.from) + 7) % 7);
    if (!occursOn(p, term, d))
        d = addDays(d, 7);
    return d;
}

std::string roomOf(const TimetableModel& m, int32_t d)
{
    // roomid is indexed by the value RenkeKe holds for the lesson. A result outside
    // 1..Rooms.size()-1 gives an empty location, and LOCATION is then omitted.
    const int kind = m.roomid[at(m.RenkeKe[at(d)])];
    return kind >= 1 && at(kind) < m.Rooms.size() ? m.Rooms[at(kind)].roomname : std::string();
}

CalendarLesson lessonText(const TimetableModel& m, const LessonGrids& g, TimetableKind kind, int32_t d, int slot)
{
    // A class calendar names the lesson's teacher. A teacher calendar names the class, or every
    // class of a merged lesson at this slot.
    const std::string& subject = views::nameOf(m.KemuName, m.RenkeKe[at(d)]);
    if (kind == TimetableKind::Class) {
        const std::string& teacher = views::nameOf(m.TeaName, m.RenkeTea[at(d)]);
        return {subject + " " + teacher, "教师：" + teacher, roomOf(m, d)};
    }
    const std::string classes = m.merged(d) ? views::mergedClassList(m, g, d, slot)
                                            : views::nameOf(m.BanName, m.RenkeBan[at(d)]);
    return {subject + " " + classes, "班级：" + classes, roomOf(m, d)};
}

std::optional<CalendarLesson> lessonOn(const TimetableModel& m, const LessonGrids& g, TimetableKind kind, int id,
                                       int slot, const Term& term, Date day, WeekParity* parity = nullptr)
{
    // The first lesson whose parity takes this day wins. When asked, `parity` reports which half
    // matched, so the caller can rebuild that half's series UID.
    for (const SlotLesson& l : calendarLessons(m, g, kind, id, slot))
        if (occursOn(l.weeks, term, day)) {
            if (parity)
                *parity = l.weeks;
            return l.text;
        }
    return std::nullopt;
}

// One VEVENT: either a weekly series with its EXDATEs (repeats true), or a single occurrence. A
// single occurrence either overrides a series day under the series' UID (recurrenceOf set) or
// stands alone.
struct Event {
    std::string uid;
    Date first;
    PeriodTime time;
    CalendarLesson text;
    WeekParity weeks = WeekParity::Every;
    bool repeats = true;
    std::optional<Date> recurrenceOf;  // an override of one occurrence
    std::vector<Date> exdates;
};

void writeEvent(std::string& out, const Event& e, const CalendarContext& c, const std::string& stamp)
{
    out += icsLine("BEGIN:VEVENT");
    out += icsLine("UID:" + e.uid);
    out += icsLine("DTSTAMP:" + stamp);
    // Start and end share the first day; the times are the period's start and end minutes.
    out += icsLine("DTSTART:" + localStamp(e.first, e.time.start));
    out += icsLine("DTEND:" + localStamp(e.first, e.time.end));
    if (e.recurrenceOf)
        out += icsLine("RECURRENCE-ID:" + localStamp(*e.recurrenceOf, e.time.start));
    // Single events carry no RRULE, and their exdates are not written.
    if (e.repeats) {
        // UNTIL takes the form of DTSTART: floating local time.
        out += icsLine(std::string("RRULE:FREQ=WEEKLY;") + (e.weeks == WeekParity::Every ? "" : "INTERVAL=2;") +
                       "UNTIL=" + compactDate(c.term.to) + "T235959");
        for (Date x : e.exdates)
            out += icsLine("EXDATE:" + localStamp(x, e.time.start));
    }
    // SUMMARY is always written; DESCRIPTION and LOCATION only when they have text.
    out += icsLine("SUMMARY:" + icsEscape(e.text.summary));
    if (!e.text.description.empty())
        out += icsLine("DESCRIPTION:" + icsEscape(e.text.description));
    if (!e.text.location.empty())
        out += icsLine("LOCATION:" + icsEscape(e.text.location));
    out += icsLine("END:VEVENT");
}

std::string uidStem(const CalendarTarget& t)
{
    // Built from kind and id alone, so the same class or teacher keeps the same UIDs from one
    // publish to the next.
    return (t.kind == TimetableKind::Class ? "class-" : "teacher-") + std::to_string(t.id);
}

// The odd and even halves get -a and -b, so the two series of one slot have distinct UIDs.
std::string partSuffix(WeekParity p) { return p == WeekParity::Every ? "" : p == WeekParity::Odd ? "-a" : "-b"; }

}  // namespace

std::string icsEscape(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        // Backslash, semicolon and comma gain a leading backslash. A CR LF pair, a lone CR and a
        // lone LF each become the two characters \n: the CR of a pair is dropped and its LF
        // escaped.
        if (ch == '\\' || ch == ';' || ch == ',')
            out += {'\\', ch};
        else if (ch == '\r')
            out += i + 1 < text.size() && text[i + 1] == '\n' ? "" : "\\n";
        else if (ch == '\n')
            out += "\\n";
        else
            out += ch;
    }
    return out;
}

std::string icsLine(std::string_view line)
{
    std::string out;
    // The first physical line holds 75 octets. After each cut the continuation begins with a
    // space, leaving 74 for content.
    size_t width = 75;  // octets of this physical line; continuation lines spend one on the blank
    while (line.size() > width) {
        size_t cut = width;
        // Steps back over UTF-8 continuation bytes (10xxxxxx), so the cut lands on a lead byte. A
        // multibyte character straddling octet 75 moves whole to the next line.
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        width = 74;
    }
    out.append(line);
    out += "\r\n";
    return out;
}

std::vector<SlotLesson> calendarLessons(const TimetableModel& m, const LessonGrids& g, TimetableKind kind, int id,
                                        int slot)
{
    const bool isClass = kind == TimetableKind::Class;
    // The first grid holds the whole lesson or its odd-week half, and the second grid holds the
    // even-week half. The first is Every only when the second cell is kEmptyCell, otherwise Odd.
    // Negative values add no lesson.
    const int32_t a = isClass ? g.Renke_B(id, slot) : g.Renke_T(id, slot);
    const int32_t h = isClass ? g.Renke_B2(id, slot) : g.Renke_T2(id, slot);
    std::vector<SlotLesson> out;
    if (a >= 0)
        out.push_back({h == engine::kEmptyCell ? WeekParity::Every : WeekParity::Odd, lessonText(m, g, kind, a, slot)});
    if (h >= 0)
        out.push_back({WeekParity::Even, lessonText(m, g, kind, h, slot)});
    return out;
}

// ---- Temporary timetables in the term -------------------------------------------------------

TermChanges::TermChanges(store::Database& db, const Term& term)
{
    // With no covering task there is no model, no grids and no days, so model() must not be called
    // then.
    const auto tasks = tmpkb::tasksCovering(db, term.from, term.to);
    if (tasks.empty())
        return;
    model_ = std::make_unique<TimetableModel>();
    TimetableModel& m = *model_;
    m.setSpareDemands(true);  // before the demands are built: substitutes take the spare half
    engine::loadBaseData(db, m);
    engine::LoadKeChenData(db, m);
    // The grids of each set of covering tasks, made once however many days share it.
    std::map<std::vector<size_t>, size_t> made;
    // Visits every date of the term, both ends included. Weekdays that WeektoDay maps to 0 are
    // skipped.
    for (Date day = term.from; day <= term.to; day = addDays(day, 1)) {
        const int weekday = tmpkb::weekdayOf(day);
        if (weekday < 1 || weekday > 7 || m.WeektoDay[at(weekday)] == 0)
            continue;
        std::vector<size_t> covering;
        for (size_t i = 0; i < tasks.size(); ++i)
            if (tasks[i].task.begin && tasks[i].task.end && *tasks[i].task.begin <= day && day <= *tasks[i].task.end)
                covering.push_back(i);
        if (covering.empty())
            continue;
        // Days covered by the same set of task indices share one grids copy and one changed-slot
        // vector. try_emplace stores grids_.size(), the index the new entry is about to get.
        auto [it, isNew] = made.try_emplace(covering, grids_.size());
        if (isNew) {
            // Copies the base grids and applies each covering task's diff rows in task order, so
            // rows of a later task are applied over those of an earlier one.
            auto g = std::make_unique<LessonGrids>(m.grids());
            for (size_t i : covering)
                for (const tmpkb::DiffRow& row : tasks[i].rows)
                    tmpkb::applyDiffRow(m, *g, row);
            // One flag per slot column, used from index 1. A slot is flagged if any class or
            // teacher cell differs in either half, and each inner loop stops once the flag is set.
            auto changed = std::make_unique<std::vector<uint8_t>>(at(m.slotCols()), 0);
            const LessonGrids& base = m.grids();
            for (int s = 1; s <= m.slotCount(); ++s) {
                for (int c = 1; c <= m.MaxBanID && !(*changed)[at(s)]; ++c)
                    (*changed)[at(s)] = base.Renke_B(c, s) != g->Renke_B(c, s) || base.Renke_B2(c, s) != g->Renke_B2(c, s);
                for (int t = 1; t <= m.TeaOldNum && !(*changed)[at(s)]; ++t)
                    (*changed)[at(s)] = base.Renke_T(t, s) != g->Renke_T(t, s) || base.Renke_T2(t, s) != g->Renke_T2(t, s);
            }
            // Held through unique_ptr, so the raw pointers in Day stay valid as these vectors
            // grow.
            grids_.push_back(std::move(g));
            changed_.push_back(std::move(changed));
        }
        days_.push_back({day, grids_[it->second].get(), changed_[it->second].get()});
    }
}

TermChanges::~TermChanges() = default;

// ---- One calendar ---------------------------------------------------------------------------

std::string calendarText(const CalendarContext& c, const CalendarTarget& t)
{
    // Series are built first, with byUid mapping each UID to its index, so a later EXDATE can find
    // its series. Overrides and standalone events collect in `singles`.
    const TimetableModel& m = c.m;
    const LessonGrids& g = m.grids();
    const std::string stamp = utcStamp(c.stamp);
    const std::string stem = uidStem(t);
    std::vector<Event> events;
    std::map<std::string, size_t> byUid;
    std::vector<Event> singles;
    for (int s = 1; s <= m.slotCount(); ++s) {
        const int period = m.SlotPeriod[at(s)];
        const auto& time = c.times[at(period)];
        // Periods with no time are left out entirely, along with their changes.
        if (!time)
            continue;
        const int weekday = m.weekdayOfSlot(s);
        const std::string slotKey = "-d" + std::to_string(weekday) + "-p" + std::to_string(period);
        for (const SlotLesson& l : calendarLessons(m, g, t.kind, t.id, s)) {
            const Date first = firstDay(c.term, weekday, l.weeks);
            // A first day after the term's end, e.g. an even half in a one-week term, yields no
            // event.
            if (c.term.to < first)
                continue;
            Event e{stem + slotKey + partSuffix(l.weeks) + "@" + c.uidDomain, first, *time, l.text, l.weeks, true, std::nullopt, {}};
            byUid[e.uid] = events.size();
            events.push_back(std::move(e));
        }
        for (const TermChanges::Day& day : c.changes.days()) {
            if (tmpkb::weekdayOf(day.date) != weekday || !(*day.changedSlots)[at(s)])
                continue;
            WeekParity parity = WeekParity::Every;
            const auto before = lessonOn(m, g, t.kind, t.id, s, c.term, day.date, &parity);
            const auto after = lessonOn(c.changes.model(), *day.grids, t.kind, t.id, s, c.term, day.date);
            // Equal lessons before and after, including both absent, mean the change does not
            // touch this target.
            if (before == after)
                continue;
            const std::string uid = stem + slotKey + partSuffix(parity) + "@" + c.uidDomain;
            if (!after) {
                // A lesson removed that day becomes an EXDATE on the series whose half matched.
                events[byUid.at(uid)].exdates.push_back(day.date);
            } else if (before) {
                // Overriding one occurrence under the series' UID replaces it; an EXDATE as well
                // would take away the very occurrence the override names.
                singles.push_back({uid, day.date, *time, *after, parity, false, day.date, {}});
            } else {
                // A lesson on a day where the stored timetable has none gets its own UID, built
                // from the date and the period.
                singles.push_back({stem + "-" + compactDate(day.date) + "-p" + std::to_string(period) + "@" +
                                       c.uidDomain,
                                   day.date, *time, *after, WeekParity::Every, false, std::nullopt, {}});
            }
        }
    }
    // All series are written before the single events.
    std::string out;
    out += icsLine("BEGIN:VCALENDAR");
    out += icsLine("VERSION:2.0");
    out += icsLine("PRODID:-//Quorvex//Timetable//ZH");
    out += icsLine("CALSCALE:GREGORIAN");
    out += icsLine("X-WR-CALNAME:" + icsEscape(t.name));
    for (const Event& e : events)
        writeEvent(out, e, c, stamp);
    for (const Event& e : singles)
        writeEvent(out, e, c, stamp);
    out += icsLine("END:VCALENDAR");
    return out;
}

}  // namespace qv::exporting
