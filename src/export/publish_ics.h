#pragma once
// The iCalendar files of the published site (RFC 5545): one per class and per teacher, each
// lesson a weekly event over the term, a temporary timetable's dated changes as exceptions.
// UIDs are made of the school's ids and the slot, so a calendar published again replaces its
// events in a subscriber's program instead of adding to them.

#include "export/publish.h"
#include "views/cell_text.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv::exporting {

// TEXT value escaping: "\" ";" "," and line breaks.
std::string icsEscape(std::string_view text);
// One content line folded at 75 octets (never inside a UTF-8 sequence), each part ending in CRLF.
std::string icsLine(std::string_view line);

// What one event says.
struct CalendarLesson {
    std::string summary, description, location;
    bool operator==(const CalendarLesson&) const = default;
};
// Whole lessons come every week; the two halves of an alternate-week slot take the odd and the
// even weeks of the term, counted from the week of its first day.
enum class WeekParity { Every, Odd, Even };
struct SlotLesson {
    WeekParity weeks = WeekParity::Every;
    CalendarLesson text;
};
// The lessons of a class or teacher at a slot as its calendar gives them.
std::vector<SlotLesson> calendarLessons(const engine::TimetableModel& m, const engine::LessonGrids& g,
                                        views::TimetableKind kind, int id, int slot);

// The days of the term on which temporary timetables change the stored one: each with that
// day's grids and the slots where they differ.
class TermChanges {
public:
    TermChanges(store::Database& db, const Term& term);
    ~TermChanges();
    struct Day {
        Date date;
        const engine::LessonGrids* grids = nullptr;
        const std::vector<uint8_t>* changedSlots = nullptr;  // by slot
    };
    const std::vector<Day>& days() const { return days_; }
    // The model the grids belong to (its spare demands name substitutes); only with days.
    const engine::TimetableModel& model() const { return *model_; }

private:
    std::unique_ptr<engine::TimetableModel> model_;
    std::vector<std::unique_ptr<engine::LessonGrids>> grids_;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> changed_;
    std::vector<Day> days_;
};

struct CalendarTarget {
    views::TimetableKind kind = views::TimetableKind::Class;
    int id = 0;
    std::string name;
};
struct CalendarContext {
    const engine::TimetableModel& m;
    const std::vector<std::optional<PeriodTime>>& times;  // by period; unset: not in the calendars
    const Term& term;
    const TermChanges& changes;
    std::string uidDomain;  // the part after "@", the same for every publish of the school
    std::time_t stamp = 0;
};
// The whole .ics text of one class or teacher.
std::string calendarText(const CalendarContext& c, const CalendarTarget& t);

}  // namespace qv::exporting
