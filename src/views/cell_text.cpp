/*
 * Turns one slot of a class, teacher or room timetable into the text, picture and flags of its
 * cell. rowGrids picks the main and half grids of the kind, so rowCell serves class and teacher
 * rows with one body. rowCell tries a fixed activity first, then an empty cell, then a lesson,
 * whose text lessonText builds from the subject and the other party. A lesson's picture comes from
 * the locks of both parties, from a difference to the model's own grids, or from a half lesson.
 * Room text, corner counts, period headers and day names read the same model tables through
 * nameOf, which yields an empty name outside a table.
 */
#include "views/cell_text.h"

#include "text/index.h"
#include "text/utf8.h"

namespace qv::views {

namespace {

// Row accessors of one kind of timetable, so that the class and teacher rules share one body.
struct RowGrids {
    // References into the LessonGrids passed to rowGrids, so a RowGrids must not outlive those
    // grids.
    const engine::Grid<int32_t>& main;
    const engine::Grid<int32_t>& half;
};

RowGrids rowGrids(const LessonGrids& g, TimetableKind kind)
{
    // Every kind but Teacher gets the class grids, Room included; occupiedSlots returns before
    // calling this for a room, and rowCell is only reached with Class or Teacher.
    return kind == TimetableKind::Teacher ? RowGrids{g.Renke_T(), g.Renke_T2()} : RowGrids{g.Renke_B(), g.Renke_B2()};
}

// The other party of a lesson as a class or teacher timetable names it.
std::string otherParty(const TimetableModel& m, const LessonGrids& g, TimetableKind kind, int32_t d, int slot)
{
    // A class row names the teacher of demand d; a teacher row names the member classes of a
    // merged lesson at this slot, or else the single class of the demand.
    if (kind == TimetableKind::Class)
        return nameOf(m.TeaName, m.RenkeTea[at(d)]);
    if (m.merged(d))
        return mergedClassList(m, g, d, slot);
    return nameOf(m.BanName, m.RenkeBan[at(d)]);
}

std::string subjectOf(const TimetableModel& m, int32_t d) { return nameOf(m.KemuName, m.RenkeKe[at(d)]); }

// One half line: the subject with the other party in brackets, or whichever of them is shown.
std::string halfLine(const TimetableModel& m, const LessonGrids& g, TimetableKind kind, int32_t d, int slot,
                     NameOptions opt)
{
    // A negative demand is an empty half and shows nothing.
    if (d < 0)
        return {};
    if (opt.subject)
        return subjectOf(m, d) + (opt.other ? "(" + otherParty(m, g, kind, d, slot) + ")" : "");
    return opt.other ? otherParty(m, g, kind, d, slot) : std::string();
}

std::string lessonText(const TimetableModel& m, const LessonGrids& g, TimetableKind kind, int32_t a, int32_t h,
                       int slot, NameOptions opt)
{
    // A whole lesson (no half) shows the subject, "(合班)" when merged, and the other party on a
    // second line in full-width brackets; a half cell instead shows two half lines, main above
    // half.
    if (h == engine::kEmptyCell) {
        if (opt.subject) {
            std::string t = subjectOf(m, a) + (m.merged(a) ? "(合班)" : "");
            if (opt.other)
                t += "\n（" + otherParty(m, g, kind, a, slot) + "）";
            return t;
        }
        return opt.other ? otherParty(m, g, kind, a, slot) : std::string();
    }
    // Without this return a half cell with both options off would read as a lone line break.
    if (!opt.subject && !opt.other)
        return {};
    return halfLine(m, g, kind, a, slot, opt) + "\n" + halfLine(m, g, kind, h, slot, opt);
}

bool classLocked(const TimetableModel& m, int cls)
{
    // ClassLock is indexed by the class id itself; a negative id or one beyond the table counts as
    // unlocked.
    return cls >= 0 && at(cls) < m.ClassLock.size() && m.ClassLock[at(cls)] != 0;
}

bool teacherLocked(const TimetableModel& m, int t)
{
    // TeacherLock is indexed by the teacher id minus one, so teacher 3 reads entry 2 and ids below
    // 1 are never locked.
    return t >= 1 && at(t - 1) < m.TeacherLock.size() && m.TeacherLock[at(t - 1)] != 0;
}

// Whether the lesson of a cell is locked: by its own row, or by the other party of its lessons.
bool cellLocked(const TimetableModel& m, TimetableKind kind, int id, int32_t a, int32_t h)
{
    if (kind == TimetableKind::Class) {
        if (classLocked(m, id))
            return true;
        // A class cell is locked when the teacher of either of its lessons is locked.
        for (int32_t d : {a, h})
            if (d >= 0 && teacherLocked(m, m.RenkeTea[at(d)]))
                return true;
        return false;
    }
    if (teacherLocked(m, id))
        return true;
    // For a teacher row the main lesson's class is consulted only when that lesson is not merged,
    // while the half lesson's class always is.
    if (a >= 0 && !m.merged(a) && classLocked(m, m.RenkeBan[at(a)]))
        return true;
    return h >= 0 && classLocked(m, m.RenkeBan[at(h)]);
}

// A temporary timetable marks the cells that differ from its base.
bool cellChanged(const TimetableModel& m, const LessonGrids& g, TimetableKind kind, int id, int slot)
{
    // Nothing is marked unless spare demands are on, and nothing when g is the model's own grids,
    // since a row would then be compared with itself.
    if (!m.spareDemands() || &g == &m.grids())
        return false;
    const RowGrids now = rowGrids(g, kind), base = rowGrids(m.grids(), kind);
    return now.main(id, slot) != base.main(id, slot) || now.half(id, slot) != base.half(id, slot);
}

CellView rowCell(const TimetableModel& m, const LessonGrids& g, TimetableKind kind, int id, int slot,
                 NameOptions opt)
{
    CellView v;
    const RowGrids rows = rowGrids(g, kind);
    const int32_t a = rows.main(id, slot), h = rows.half(id, slot);
    const bool locked = cellLocked(m, kind, id, a, h);
    // Fixed activities are checked only on class rows and before any lesson: the name "无课" shows
    // blank, the picture is Lock on a locked class and Fixed otherwise, and the cell stays
    // disabled, lessonless and not draggable.
    if (kind == TimetableKind::Class && m.fixedActivity(id, slot)) {
        const std::string& name = m.gudinName(id, slot);
        v.text = name == "无课" ? std::string() : name;
        v.picture = classLocked(m, id) ? CellPicture::Lock : CellPicture::Fixed;
        v.enabled = false;
        return v;
    }
    if (a < 0 && h < 0) {
        // An empty cell takes the Lock picture from its own row's lock only, as there is no other
        // party to consult.
        v.picture = (kind == TimetableKind::Class ? classLocked(m, id) : teacherLocked(m, id)) ? CellPicture::Lock
                                                                                              : CellPicture::Normal;
        return v;
    }
    v.hasLesson = true;
    v.text = lessonText(m, g, kind, a, h, slot, opt);
    v.draggable = !locked;
    // The pictures rank Lock over Changed over Half, so a locked changed cell shows only the lock.
    if (locked)
        v.picture = CellPicture::Lock;
    else if (cellChanged(m, g, kind, id, slot))
        v.picture = CellPicture::Changed;
    else
        v.picture = h == engine::kEmptyCell ? CellPicture::Normal : CellPicture::Half;
    return v;
}

}  // namespace

const std::string& nameOf(const std::vector<std::string>& names, int id)
{
    // A static empty string, so that a reference can be returned for ids outside the table.
    static const std::string none;
    return id >= 0 && at(id) < names.size() ? names[at(id)] : none;
}

std::string shortSubject(const TimetableModel& m, int subject)
{
    const std::string& brief = nameOf(m.KemuName2, subject);
    if (!brief.empty())
        return brief;
    // Falls back to the first UTF-8 character of the full name, so "数学" with no short name gives
    // "数"; both names empty give an empty string.
    const auto chars = text::utf8Chars(nameOf(m.KemuName, subject));
    return chars.empty() ? std::string() : std::string(chars.front());
}

const LessonGrids& shownGrids(const TimetableModel& m)
{
    // The current history level is used only once it has been made; before that the loaded grids
    // are shown.
    const LessonGrids* level = m.historyLevelIfMade(m.History.AtdoNum);
    return level ? *level : m.grids();
}

std::string mergedClassList(const TimetableModel& m, const LessonGrids& g, int32_t d, int slot)
{
    std::string list;
    // Walks every demand of d's merge group and keeps a member only when its class holds that very
    // demand, main or half, at this slot.
    for (int32_t member : m.groupDemands(m.RenkeHeban[at(d)])) {
        const int c = m.RenkeBan[at(member)];
        if (g.Renke_B(c, slot) == member || g.Renke_B2(c, slot) == member)
            list += nameOf(m.BanName, c) + "/";
    }
    std::string out;
    // Drops 年, 级, 班, ASCII spaces and ideographic spaces character by character, so "初一1班/初一2班/"
    // becomes "初一1/初一2/" and then loses the trailing slash.
    for (auto ch : text::utf8Chars(list))
        if (ch != "年" && ch != "级" && ch != "班" && ch != " " && ch != "\u3000")
            out += ch;
    if (!out.empty() && out.back() == '/')
        out.pop_back();
    return out;
}

CellView classCell(const TimetableModel& m, const LessonGrids& g, int cls, int slot, NameOptions opt)
{
    return rowCell(m, g, TimetableKind::Class, cls, slot, opt);
}

CellView teacherCell(const TimetableModel& m, const LessonGrids& g, int teacher, int slot, NameOptions opt)
{
    return rowCell(m, g, TimetableKind::Teacher, teacher, slot, opt);
}

std::string roomCellText(const TimetableModel& m, const LessonGrids& g, int room, int slot, NameOptions opt)
{
    // Room ids start at 1 and index Rooms directly; any other id gives an empty cell.
    if (room < 1 || at(room) >= m.Rooms.size())
        return {};
    std::string out;
    // Scans the main and half cell of every class 1..MaxBanID and keeps each lesson whose
    // subject's roomid is this room, one line per lesson.
    for (int c = 1; c <= m.MaxBanID; ++c) {
        for (int32_t d : {g.Renke_B(c, slot), g.Renke_B2(c, slot)}) {
            if (d < 0 || m.roomid[at(m.RenkeKe[at(d)])] != room)
                continue;
            const std::string& subject = subjectOf(m, d);
            const std::string& cls = nameOf(m.BanName, c);
            std::string line = opt.subject && opt.other ? subject + " " + cls : opt.subject ? subject
                                                                             : opt.other    ? cls
                                                                                            : std::string();
            out += (out.empty() ? "" : "\n") + line;
        }
    }
    return out;
}

int occupiedSlots(const TimetableModel& m, const LessonGrids& g, TimetableKind kind, int id)
{
    if (kind == TimetableKind::Room)
        return 0;
    const RowGrids rows = rowGrids(g, kind);
    int n = 0;
    // Slots 1..slotCount; a slot holding both a main and a half lesson counts once.
    for (int s = 1; s <= m.slotCount(); ++s)
        if (rows.main(id, s) >= 0 || rows.half(id, s) >= 0)
            ++n;
    return n;
}

std::string cornerText(const TimetableModel& m, const LessonGrids& g, TimetableKind kind, int id)
{
    if (kind == TimetableKind::Room)
        return id >= 1 && at(id) < m.Rooms.size() ? m.Rooms[at(id)].roomname : std::string();
    const std::string& name = nameOf(kind == TimetableKind::Class ? m.BanName : m.TeaName, id);
    // For example "初一1班 28节" for a class with 28 occupied slots.
    return name + " " + std::to_string(occupiedSlots(m, g, kind, id)) + "节";
}

std::string periodHeaderText(const TimetableModel& m, int period)
{
    const std::string& name = m.JieName[at(period)];
    const std::string& time = m.TimeStr[at(period)];
    // Period names and times are indexed by the period itself; a period with no time keeps to one
    // line.
    return time.empty() ? name : name + "\n" + time;
}

const std::string& dayName(const TimetableModel& m, int dayOrdinal)
{
    // A day ordinal counts the taught days; DayToWeek turns it into the index into WeekName.
    return m.WeekName[at(m.DayToWeek[at(dayOrdinal)])];
}

}  // namespace qv::views
