/*
 * Works out what the whole-school timetable and the teacher-by-slot master table show. Cell text
 * joins subject and teacher names (or subject and class names) for a slot's whole lesson, or for
 * its two halves on separate lines. Cell colours come from class and teacher locks, the slot's
 * part of the day and the session's highlights. Highlights hand out palette colours in turn. The
 * remaining helpers shape period headers, size the cells and fill the small related timetables.
 */
#include "views/whole_school.h"

#include "shell/app_state.h"
#include "text/index.h"
#include "text/utf8.h"

#include <algorithm>

namespace qv::views {

namespace {

// Uses the brief name unless full names were asked for or the brief name is empty; then it falls
// back to the full list.
const std::string& nameOrFull(const std::vector<std::string>& brief, const std::vector<std::string>& full, int id,
                              bool fullNames)
{
    const std::string& b = nameOf(brief, id);
    return fullNames || b.empty() ? nameOf(full, id) : b;
}

struct LessonNames {
    std::string subject, other;
};

// With both parts wanted they are joined by `between`; with one, that part alone; with neither, an
// empty string.
std::string joined(const LessonNames& n, bool subject, bool other, const char* between)
{
    if (subject && other)
        return n.subject + between + n.other;
    return subject ? n.subject : other ? n.other : std::string();
}

// ClassLock is indexed by class id directly, but TeacherLock by id minus one, so teacher ids below
// 1 never count as locked.
bool classLocked(const TimetableModel& m, int c) { return at(c) < m.ClassLock.size() && m.ClassLock[at(c)] != 0; }
bool teacherLocked(const TimetableModel& m, int t)
{
    return t >= 1 && at(t - 1) < m.TeacherLock.size() && m.TeacherLock[at(t - 1)] != 0;
}

Rgb toRgb(const shell::Rgb& c) { return static_cast<Rgb>((c.r << 16) | (c.g << 8) | c.b); }

}  // namespace

std::string tooManyClassesMessage(int classes)
{
    return "班级数为" + std::to_string(classes) + "，超过总课程表可显示的" + std::to_string(kMaxWholeClasses) +
           "个班级，请在班级表中逐班查看。";
}

// Each list gets one entry per id plus an unused index 0, and every existing highlight is cleared
// to 0.
void Highlights::resize(int subjects, int teachers)
{
    subject_.assign(at(subjects + 1), 0);
    teacher_.assign(at(teachers + 1), 0);
}

// Ids outside the list are ignored. Clearing a set colour does not move turn_. A new highlight
// takes the palette entry at turn_ and advances it, wrapping at the palette's size.
void Highlights::toggle(std::vector<Rgb>& v, int i)
{
    if (i < 0 || at(i) >= v.size())
        return;
    if (v[at(i)] != 0) {
        v[at(i)] = 0;
        return;
    }
    v[at(i)] = toRgb(shell::HighlightPalette[at(turn_)]);
    turn_ = (turn_ + 1) % static_cast<int>(shell::HighlightPalette.size());
}

void Highlights::toggleSubject(int k) { toggle(subject_, k); }
void Highlights::toggleTeacher(int t) { toggle(teacher_, t); }

// A fixed activity shows its name, and "无课" shows as blank. h equal to kEmptyCell means the slot
// has no halves, so the whole lesson a goes on two lines. Otherwise each half goes on its own line
// with a space inside it, and a missing half leaves its line empty.
std::string wholeCellText(const TimetableModel& m, const LessonGrids& g, int cls, int slot, WholeOptions opt)
{
    if (m.fixedActivity(cls, slot)) {
        const std::string& name = m.gudinName(cls, slot);
        return name == "无课" ? std::string() : name;
    }
    const int32_t a = g.Renke_B(cls, slot), h = g.Renke_B2(cls, slot);
    auto names = [&](int32_t d) {
        return LessonNames{nameOrFull(m.KemuName2, m.KemuName, m.RenkeKe[at(d)], opt.fullNames),
                           nameOrFull(m.TeaName2, m.TeaName, m.RenkeTea[at(d)], opt.fullNames)};
    };
    if (h == engine::kEmptyCell)
        return a >= 0 ? joined(names(a), opt.subject, opt.teacher, "\n") : std::string();
    const std::string first = a >= 0 ? joined(names(a), opt.subject, opt.teacher, " ") : std::string();
    return first + "\n" + (h >= 0 ? joined(names(h), opt.subject, opt.teacher, " ") : std::string());
}

// Fixed activities never react to hover. A lesson cell is gold when its class or the teacher of
// either lesson is locked. Otherwise it is grey, darker when SlotPart is 2. Highlights apply even
// to locked cells, and a subject highlight wins over a teacher highlight.
CellColours wholeCellColours(const TimetableModel& m, const LessonGrids& g, int cls, int slot, const Highlights& hl)
{
    constexpr Rgb kLocked = 0xF0C000;
    if (m.fixedActivity(cls, slot))
        return {classLocked(m, cls) ? kLocked : 0xADADAD, 0xEAEAEA, false};
    const int32_t a = g.Renke_B(cls, slot), h = g.Renke_B2(cls, slot);
    bool locked = classLocked(m, cls);
    for (int32_t d : {a, h})
        locked = locked || (d >= 0 && teacherLocked(m, m.RenkeTea[at(d)]));
    CellColours c{locked ? kLocked : m.SlotPart[at(slot)] == 2 ? 0xC8C8C8u : 0xDBDBDBu, 0x000000, !locked};
    const int32_t lesson = a >= 0 ? a : h;
    if (lesson >= 0) {
        if (Rgb t = hl.teacher(m.RenkeTea[at(lesson)]))
            c.background = t;
        if (Rgb k = hl.subject(m.RenkeKe[at(lesson)]))
            c.background = k;
    }
    return c;
}

// Works the same way as wholeCellText, but with class names. A merged lesson lists every class of
// its group instead of one class name.
std::string masterCellText(const TimetableModel& m, const LessonGrids& g, int teacher, int slot, bool subject,
                           bool cls)
{
    const int32_t a = g.Renke_T(teacher, slot), h = g.Renke_T2(teacher, slot);
    auto names = [&](int32_t d) {
        return LessonNames{nameOf(m.KemuName, m.RenkeKe[at(d)]),
                           m.merged(d) ? mergedClassList(m, g, d, slot) : nameOf(m.BanName, m.RenkeBan[at(d)])};
    };
    if (h == engine::kEmptyCell)
        return a >= 0 ? joined(names(a), subject, cls, "\n") : std::string();
    const std::string first = a >= 0 ? joined(names(a), subject, cls, " ") : std::string();
    return first + "\n" + (h >= 0 ? joined(names(h), subject, cls, " ") : std::string());
}

// A locked teacher greys nothing and turns the whole row gold with hover off. Otherwise part 1 is
// lightest, part 2 is mid grey and any other part is darkest.
CellColours masterCellColours(const TimetableModel& m, int teacher, int slot)
{
    if (teacherLocked(m, teacher))
        return {0xF0C000, 0x616161, false};
    const int part = m.SlotPart[at(slot)];
    return {part == 1 ? 0xF6F6F6u : part == 2 ? 0xEAEAEAu : 0xDDDDDDu, 0x616161, true};
}

// Counted in UTF-8 characters, so "abcd" gives "bc", and a name of one or two characters gives an
// empty header.
std::string wholePeriodHeader(const std::string& name)
{
    if (name.starts_with("第") || name.ends_with("节"))
        return name;
    const auto chars = text::utf8Chars(name);
    std::string out;
    for (size_t i = 1; i + 1 < chars.size(); ++i)
        out += chars[i];
    return out;
}

// Example: 0x939393 lightened by 0x404040 gives 0xD3D3D3, while a 0xF0 channel plus 0x20 caps at
// 0xFF.
Rgb lighten(Rgb c, Rgb by)
{
    Rgb out = 0;
    for (int shift : {16, 8, 0}) {
        const Rgb v = std::min<Rgb>(255, ((c >> shift) & 0xFF) + ((by >> shift) & 0xFF));
        out |= v << shift;
    }
    return out;
}

WholeCellSize wholeCellSize(int areaWidth, int slotCount, bool fullNames)
{
    WholeCellSize z;
    // The area less 35 pixels is shared among the slots plus one name column, less 1 for the
    // border. Example: area 1235 and 39 slots give 1200/40 - 1 = 29, raised to 49 for full names.
    // Then height is max(19, 33) = 33 and nameWidth is 50.
    z.width = std::max((areaWidth - 35) / (slotCount + 1) - 1, fullNames ? 49 : 25);
    z.height = std::max(static_cast<int>(0.67 * z.width), 33);
    z.nameWidth = std::max(z.width + 1, 50);
    return z;
}

// Room views get no panels. Sorting and removing duplicates come before the cut, so only the
// lowest 101 ids survive.
std::vector<int> relatedIds(const TimetableModel& m, TimetableKind shown, int id)
{
    std::vector<int> ids;
    if (shown == TimetableKind::Room)
        return ids;
    const auto& demands = shown == TimetableKind::Class ? m.classDemands(id) : m.teacherDemands(id);
    for (int32_t d : demands)
        ids.push_back(shown == TimetableKind::Class ? m.RenkeTea[at(d)] : m.RenkeBan[at(d)]);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.size() > static_cast<size_t>(kMaxRelatedPanels))
        ids.resize(static_cast<size_t>(kMaxRelatedPanels));
    return ids;
}

// The panel's whole lesson is used, or failing that its second half. An empty slot returns a cell
// with Empty shade.
SmallCell smallCell(const TimetableModel& m, const LessonGrids& g, TimetableKind shown, int shownId, int panel,
                    int slot)
{
    const bool panelIsTeacher = shown == TimetableKind::Class;
    const int32_t a = panelIsTeacher ? g.Renke_T(panel, slot) : g.Renke_B(panel, slot);
    const int32_t h = panelIsTeacher ? g.Renke_T2(panel, slot) : g.Renke_B2(panel, slot);
    const int32_t d = a >= 0 ? a : h;
    if (d < 0)
        return {};
    // Own: the main view's class takes this teacher's lesson, or this class has the main view's teacher.
    const int cls = panelIsTeacher ? shownId : panel;
    const int tea = panelIsTeacher ? panel : shownId;
    bool own = false;
    for (int32_t e : {g.Renke_B(cls, slot), g.Renke_B2(cls, slot)})
        own = own || (e >= 0 && m.RenkeTea[at(e)] == tea);
    return {shortSubject(m, m.RenkeKe[at(d)]), own ? SmallCellShade::OwnLesson : SmallCellShade::OtherLesson};
}

}  // namespace qv::views
