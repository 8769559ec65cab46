/*
 * Judges drag-and-drop moves before they happen: for each slot of a class or teacher view, it
 * decides whether a dragged cell or a holding tile may land there, and gives the reason when not.
 * The Show* functions walk the slots and refuse on fixed activities, locks, merged-group conflicts
 * and teacher clashes (through BanToJ, TeaAddR and TeaToJ). Otherwise they turn soft-condition
 * lines from TestMovR into a Caution. Verdicts go into DragTargets, indexed by slot from 1, whose
 * accepts, colour and hover helpers drive the drop. Messages are built as lines ending in "；" and
 * pass through trimmedMessage before they are shown.
 */
#include "text/index.h"
#include "views/move_check.h"

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

namespace qv::views {

namespace {

using engine::kEmptyCell;
using engine::kVacantHalf;


// kSame marks a target already holding the same whole lesson; kMergedCaution is the Caution text
// when a merged lesson is involved; kMergedHere is TeaAddR's refusal when a merged lesson sits at
// the target.
const char* const kSame = "同一任课，不需调动。";
const char* const kMergedCaution = "调换合班课会同时影响到多个班级，请慎重。";
const char* const kMergedHere = "存在合班课，涉及范围太大，若一定要调至此处，请先将合班课移开。";

int classOf(const TimetableModel& m, int32_t d) { return m.RenkeBan[at(d)]; }
int teacherOf(const TimetableModel& m, int32_t d) { return m.RenkeTea[at(d)]; }
int subjectOf(const TimetableModel& m, int32_t d) { return m.RenkeKe[at(d)]; }
const std::string& className(const TimetableModel& m, int c) { return nameOf(m.BanName, c); }
const std::string& teacherName(const TimetableModel& m, int t) { return nameOf(m.TeaName, t); }
const std::string& subjectName(const TimetableModel& m, int k) { return nameOf(m.KemuName, k); }
// Weekday name followed by period name of slot s, used in the not-scheduled and busy messages.
std::string whenText(const TimetableModel& m, int s)
{
    return m.WeekName[at(m.weekdayOfSlot(s))] + m.JieName[at(m.SlotPeriod[at(s)])];
}

// Negative cell markers count as not merged, so callers can pass raw grid values.
bool isMerged(const TimetableModel& m, int32_t d) { return d >= 0 && m.merged(d); }
// A class past the end of ClassLock counts as unlocked.
bool classLocked(const TimetableModel& m, int c) { return at(c) < m.ClassLock.size() && m.ClassLock[at(c)] != 0; }
bool lessonTeacherLocked(const TimetableModel& m, int32_t d)
{
    return d >= 0 && m.validTeacher(teacherOf(m, d)) && m.teacherLocked(teacherOf(m, d));
}

// The demands a lesson stands for: its merged group, or itself.
std::vector<int32_t> membersOf(const TimetableModel& m, int32_t d)
{
    if (isMerged(m, d))
        return m.groupDemands(m.RenkeHeban[at(d)]);
    return {d};
}

std::vector<int> classesOf(const TimetableModel& m, int32_t d)
{
    std::vector<int> out;
    for (int32_t x : membersOf(m, d))
        out.push_back(classOf(m, x));
    return out;
}

bool anyLocked(const TimetableModel& m, const std::vector<int>& classes)
{
    return std::any_of(classes.begin(), classes.end(), [&](int c) { return classLocked(m, c); });
}

// Lesson x belongs to class c, directly or through its merged group.
bool lessonOfClass(const TimetableModel& m, int32_t x, int c)
{
    if (classOf(m, x) == c)
        return true;
    // Only a merged lesson can belong to another class, through the classes of its group.
    const auto cs = isMerged(m, x) ? classesOf(m, x) : std::vector<int>{};
    return std::find(cs.begin(), cs.end(), c) != cs.end();
}

uint8_t subjectMark(const TimetableModel& m, int k, int c, int s)
{
    // A subject beyond the TeshuKe table carries no mark (0); teacherMark and teacherCond likewise
    // read 0 outside their tables.
    return k < m.TeshuKe.subjects() ? m.teshuKe(k, c, s) : 0;
}
uint8_t teacherMark(const TimetableModel& m, int t, int s) { return m.TeshuTea.contains(t, s) ? m.teshuTea(t, s) : 0; }
int32_t teacherCond(const engine::Grid<int32_t>& table, int t, int i) { return table.contains(t, i) ? table(t, i) : 0; }

// One scope of the custom conditions: which index a slot falls in, its name, the message ending.
struct Scope {
    const engine::ClassCondScope& cls;
    const engine::TeacherCondScope& tea;
    // index maps a slot to the period, weekday or part-of-day index the condition tables use; name
    // turns that index into its display name.
    int (*index)(const TimetableModel&, int);
    std::string (*name)(const TimetableModel&, int);
    // The unit text after the number in a count message.
    const char* countEnd;
};

int periodIndex(const TimetableModel& m, int s) { return m.SlotPeriod[at(s)]; }
int dayIndex(const TimetableModel& m, int s) { return m.weekdayOfSlot(s); }
int partIndex(const TimetableModel& m, int s) { return m.SlotPart[at(s)]; }
std::string periodName(const TimetableModel& m, int i) { return m.JieName[at(i)]; }
std::string dayName(const TimetableModel& m, int i) { return m.WeekName[at(i)]; }
std::string partName(const TimetableModel& m, int i) { return m.NoonName[at(i)]; }

// Lines of one condition row: never at the target's index, or the count of the other slots of
// that index already at the maximum or the fixed count.
void condLines(const TimetableModel& m, const Scope& sc, const std::string& who, int32_t exact, int32_t most, int from,
               int to, const std::function<int(int)>& lessonsAt, std::string& out)
{
    const int i = sc.index(m, to);
    // An exact value of -1 marks the index as never scheduled.
    if (exact == -1)
        out += who + "在" + sc.name(m, i) + "设置为“不排”；\n";
    // Counts apply only when the move changes index, since moving within the same weekday leaves
    // that day's count unchanged. from and to are left out, so n is what stays without the moved
    // lesson. Example: at most 2 per day with the subject in two other Tuesday slots gives n = 2 ≥
    // 2, so the line is added.
    if ((most > 0 || exact > 0) && sc.index(m, from) != i) {
        int n = 0;
        for (int s = 1; s <= m.slotCount(); ++s)
            if (s != to && s != from && sc.index(m, s) == i)
                n += lessonsAt(s);
        if (most > 0 && n >= most)
            out += who + "在" + sc.name(m, i) + "限制最多排" + std::to_string(most) + sc.countEnd + "；\n";
        if (exact > 0 && n >= exact)
            out += who + "在" + sc.name(m, i) + "设置固定排" + std::to_string(exact) + sc.countEnd + "；\n";
    }
}

void roomLine(const TimetableModel& m, const LessonGrids& g, int c, int k, int to, std::string& out)
{
    // With rooms on, a subject without a room (0, or past roomid) is not checked. Other classes'
    // lessons at `to`, in either twin, that use the same room are counted, and the line is added
    // once the count reaches the capacity. Example: capacity 2 with two such lessons gives the
    // line.
    if (m.RoomsOn) {
        const int room = at(k) < m.roomid.size() ? m.roomid[at(k)] : 0;
        if (room <= 0)
            return;
        const int cap = m.roomCapacity(room);
        int n = 0;
        for (int o = 1; o <= m.MaxBanID; ++o) {
            if (o == c)
                continue;
            const int32_t twins[2] = {g.Renke_B(o, to), g.Renke_B2(o, to)};
            for (int tw = 0; tw < 2; ++tw) {
                const int32_t x = twins[tw];
                if (x < 0 || at(subjectOf(m, x)) >= m.roomid.size() || m.roomid[at(subjectOf(m, x))] != room)
                    continue;
                if (++n >= cap) {
                    const std::string& rn = at(room) < m.Rooms.size() ? m.Rooms[at(room)].roomname : std::string();
                    out += subjectName(m, k) + "受公共场室限制，“" + rn + (tw == 0 ? "”已满；\n" : "”，已满；\n");
                    return;
                }
            }
        }
        return;
    }
    // Without rooms, maxjie caps how many classes may have subject k at once; 0 or less means no
    // cap. Example: limit 3 with three other classes having k at `to` gives the line, since c
    // would be the fourth.
    const int limit = at(k) < m.maxjie.size() ? m.maxjie[at(k)] : 0;
    if (limit <= 0)
        return;
    int n = 0;
    for (int o = 1; o <= m.MaxBanID; ++o) {
        if (o != c && m.classHasSubject(g, o, k, to) && ++n >= limit) {
            out += subjectName(m, k) + "全校同时上课会超出" + std::to_string(limit) + "节；\n";
            return;
        }
    }
}

// The subject pairs a run never breaks: two subjects kept off one day of a class, and one
// subject never directly before another. The slots the move empties do not count.
void pairLines(const TimetableModel& m, const LessonGrids& g, int c, int k, int from, int to, std::string& out)
{
    // from and to are excluded, because the move empties one and the moved lesson itself fills the
    // other.
    const auto has = [&](int kind, int s) { return s != from && s != to && m.classHasSubject(g, c, kind, s); };
    const auto& ex = m.ExclusivePairs;
    // The loop takes day d to span slots (d-1)*P+1 to d*P; with P = 8, day 2 is slots 9 to 16.
    const int P = m.periodsPerDay(), day = m.SlotDay[at(to)];
    // ExclusivePairs is a flat list read two at a time. Each pair that involves k gives at most
    // one line, found at the first slot of the day that holds the other subject.
    for (size_t i = 0; i + 1 < ex.size(); i += 2) {
        if (ex[i] != k && ex[i + 1] != k)
            continue;
        const int other = ex[i] == k ? ex[i + 1] : ex[i];
        for (int s = (day - 1) * P + 1; s <= day * P; ++s) {
            if (has(other, s)) {
                out += subjectName(m, k) + "与" + subjectName(m, other) + "不排在同一天，" +
                       m.WeekName[at(m.weekdayOfSlot(to))] + "已有" + subjectName(m, other) + "；\n";
                break;
            }
        }
    }
    const auto& adj = m.AdjacencyPairs;
    // A pair (first, second) in AdjacencyPairs forbids first directly before second. When k is
    // first, the slot after `to` is checked; when k is second, the slot before it; in both cases
    // only if m.adjacent holds.
    for (size_t i = 0; i + 1 < adj.size(); i += 2) {
        if (adj[i] == k && to < m.slotCount() && m.adjacent(to, to + 1) && has(adj[i + 1], to + 1))
            out += subjectName(m, k) + "不能紧接排在" + subjectName(m, adj[i + 1]) + "之前；\n";
        if (adj[i + 1] == k && to > 1 && m.adjacent(to - 1, to) && has(adj[i], to - 1))
            out += subjectName(m, k) + "不能紧接排在" + subjectName(m, adj[i]) + "之后；\n";
    }
}

// Every slot without a verdict yet; `source` is the dragged cell's slot, 0 for a tile.
DragTargets targetsFor(const TimetableModel& m, int source)
{
    DragTargets r;
    r.resize(m.slotCount());
    r.DragSource = source;
    return r;
}

int countOf(const TimetableModel& m, int k, int32_t a, int32_t b)
{
    return (a >= 0 && subjectOf(m, a) == k ? 1 : 0) + (b >= 0 && subjectOf(m, b) == k ? 1 : 0);
}

}  // namespace

void DragTargets::resize(int slots)
{
    // Each vector gets slots + 1 entries so slot numbers index it directly; entry 0 is unused.
    status.assign(at(slots + 1), TargetStatus::None);
    message.assign(at(slots + 1), std::string());
    picture.assign(at(slots + 1), TargetPicture::None);
}

void DragTargets::set(int slot, TargetStatus s, TargetPicture p, std::string text)
{
    status[at(slot)] = s;
    picture[at(slot)] = p;
    message[at(slot)] = std::move(text);
}

bool DragTargets::accepts(int slot) const
{
    if (slot < 1 || at(slot) >= status.size())
        return false;
    const TargetStatus s = status[at(slot)];
    // The Show* functions skip the source slot, so it stays None and accepts a drop back onto
    // itself.
    return s == TargetStatus::Allowed || s == TargetStatus::Caution || (slot == DragSource && s == TargetStatus::None);
}

std::string trimmedMessage(const std::string& text)
{
    std::string t = text;
    // Drops trailing line breaks, then at most one closing "；" or "。", and ends with "。". Example:
    // "A；\nB；\n" becomes "A；\nB。"; an empty text stays empty.
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
        t.pop_back();
    for (const std::string end : {"；", "。"}) {
        if (t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0) {
            t.resize(t.size() - end.size());
            break;
        }
    }
    return t.empty() ? t : t + "。";
}

std::string cautionQuestion(const std::string& message) { return message + "\n真的要调课？"; }

std::string TestMovR(const TimetableModel& m, const LessonGrids& g, int32_t d, int from, int to)
{
    std::string out;
    // A negative d (an empty or vacant cell) has nothing to check.
    if (d < 0)
        return out;
    const int c = classOf(m, d), k = subjectOf(m, d), p = teacherOf(m, d);
    // from or to is 0 for the holding area. Marks are read only for real slots, and with `to` 0
    // only the "must" marks at from are reported.
    if (to >= 1 && subjectMark(m, k, c, to) == engine::kMarkNever)
        out += subjectName(m, k) + "在" + whenText(m, to) + "设置为“不排”；\n";
    if (to >= 1 && teacherMark(m, p, to) == engine::kMarkNever)
        out += teacherName(m, p) + "在" + whenText(m, to) + "设置为“不排”；\n";
    if (from >= 1 && subjectMark(m, k, c, from) == engine::kMarkMust)
        out += subjectName(m, k) + "在该节被设置为“一定排”，最好不要随便移动；\n";
    if (from >= 1 && teacherMark(m, p, from) == engine::kMarkMust)
        out += teacherName(m, p) + "在该节的课被设置为“一定排”，最好不要随便移动；\n";
    if (to < 1)
        return out;
    roomLine(m, g, c, k, to, out);
    // Both counters count only lessons of subject k: one in the class's two twins, the other in
    // the teacher's two twins.
    const std::function<int(int)> classLessons = [&](int s) { return countOf(m, k, g.Renke_B(c, s), g.Renke_B2(c, s)); };
    const std::function<int(int)> teacherLessons = [&](int s) { return countOf(m, k, g.Renke_T(p, s), g.Renke_T2(p, s)); };
    const Scope scopes[3] = {{m.CondClassPeriod, m.CondTeacherPeriod, periodIndex, periodName, "节数"},
                             {m.CondClassDay, m.CondTeacherDay, dayIndex, dayName, "节"},
                             {m.CondClassPart, m.CondTeacherPart, partIndex, partName, "节"}};
    for (const Scope& sc : scopes) {
        const int i = sc.index(m, to);
        // Class tables are read only when the index is within their width; an index out of range
        // counts as no condition.
        const bool inRange = i < sc.cls.Exact.width();
        condLines(m, sc, subjectName(m, k), inRange ? sc.cls.Exact.get(c, k, i) : 0,
                  inRange ? sc.cls.AtMost.get(c, k, i) : 0, from, to, classLessons, out);
        condLines(m, sc, teacherName(m, p), teacherCond(sc.tea.Exact, p, i), teacherCond(sc.tea.AtMost, p, i), from, to,
                  teacherLessons, out);
    }
    // The line appears when the teacher's partner from teacherPartner already teaches at `to`.
    const int partner = m.teacherPartner(p);
    if (partner > 0 && m.validTeacher(partner) && m.teacherTeaches(g, partner, to))
        out += "与" + teacherName(m, partner) + "老师互斥，该老师此节课正好有课。\n";
    pairLines(m, g, c, k, from, to, out);
    return out;
}

std::string BanToJ(const TimetableModel& m, const LessonGrids& g, int32_t d, int to, bool half)
{
    const int c = classOf(m, d), p = teacherOf(m, d);
    // A lesson whose teacher is invalid raises no objection.
    if (!m.validTeacher(p))
        return {};
    const int32_t p1 = g.Renke_T(p, to), p2 = g.Renke_T2(p, to), c1 = g.Renke_B(c, to), c2 = g.Renke_B2(c, to);
    if (half) {
        // A half fits when the teacher's cell at `to` is empty. When the teacher's first twin is
        // the vacant half, it fits only if the class's first twin holds no lesson. Otherwise it
        // fits only if the teacher's second twin is the vacant half and the class cell is empty or
        // has a vacant second twin.
        if (p1 != kEmptyCell && (p1 == kVacantHalf || p2 != kVacantHalf || (c1 != kEmptyCell && c2 != kVacantHalf)) &&
            (p1 != kVacantHalf || c1 >= 0))
            return teacherName(m, p) + "在" + whenText(m, to) + "没有合适的空位。";
        return {};
    }
    // A whole lesson finds the teacher busy when either twin holds a lesson of another class;
    // lessons of class c, directly or through a merged group, would be swapped out and do not
    // count.
    for (int32_t x : {p1, p2})
        if (x >= 0 && !lessonOfClass(m, x, c))
            return teacherName(m, p) + "在" + whenText(m, to) + "有课；";
    return {};
}

std::string TeaAddR(const TimetableModel& m, const LessonGrids& g, int32_t d, int to, bool half)
{
    const int cls = classOf(m, d), p = teacherOf(m, d);
    // The lesson's own class is checked first, so its activity name can be given; then every class
    // of its merged group is checked.
    if (m.fixedActivity(cls, to))
        return "此位置在" + className(m, cls) + "中被设为" + m.gudinName(cls, to) + "，无法移动。";
    const std::vector<int> classes = classesOf(m, d);
    for (int c : classes)
        if (m.fixedActivity(c, to))
            return "调动的合班课此处属免任课，不能移入。";
    const int32_t p1 = g.Renke_T(p, to), p2 = g.Renke_T2(p, to);
    if (isMerged(m, p1))
        return kMergedHere;
    for (int c : classes) {
        const int32_t c1 = g.Renke_B(c, to), c2 = g.Renke_B2(c, to);
        if (isMerged(m, c1))
            return kMergedHere;
        // A half tile going into a split class cell needs a free twin on both sides. Either the
        // class's first twin is vacant while the teacher's first twin holds no lesson, or the
        // class's second twin is vacant while the teacher's second twin is vacant or the teacher's
        // cell is empty.
        if (half && c2 != kEmptyCell) {
            if (!((c1 == kVacantHalf && p1 < 0) || (c2 == kVacantHalf && (p2 == kVacantHalf || p1 == kEmptyCell))))
                return "半节已满，无法合并。";
            continue;
        }
        // Otherwise a lesson of another teacher in the class cell blocks; this teacher's own
        // lessons there would simply be displaced.
        for (int32_t x : {c1, c2}) {
            if (x >= 0 && teacherOf(m, x) != p) {
                const std::string& q = teacherName(m, teacherOf(m, x));
                return "此位置已被" + q + "占用，不能调，请先调好" + q + "的课。";
            }
        }
    }
    return {};
}

namespace {

// One movement of a teacher-view swap: the demands going from one slot to another, and whether
// they sit in the first twin.
struct Movement {
    std::vector<int32_t> demands;
    int source = 0, dest = 0;
    // first tells which twin of the class cell the demands occupy at source; TeaToJ uses it to
    // look at the opposite twin.
    bool first = true;
};

std::string movementBlock(const TimetableModel& m, const LessonGrids& g, const Movement& mv,
                          const std::vector<int32_t>& moving)
{
    // Lessons that are themselves moving in this swap do not block one another.
    const auto own = [&](int32_t x) { return std::find(moving.begin(), moving.end(), x) != moving.end(); };
    for (int32_t x : mv.demands) {
        const int l = classOf(m, x);
        if (classLocked(m, l))
            return "会影响已锁定的" + className(m, l) + "。";
        // A lesson at dest that is not moving would have to be displaced, so a locked teacher on
        // it, or its being merged, blocks the swap.
        const int32_t m1 = g.Renke_B(l, mv.dest), m2 = g.Renke_B2(l, mv.dest);
        if (m1 >= 0 && !own(m1)) {
            if (lessonTeacherLocked(m, m1))
                return "会影响已锁定的" + teacherName(m, teacherOf(m, m1)) + "。";
            if (isMerged(m, m1))
                return "会影响到其他合班课，涉及范围太广。若一定要调至此处，请先清空原位再调入。";
        }
        // A merged lesson cannot go where its class cell at dest is split into twins.
        if (isMerged(m, x) && m2 != kEmptyCell)
            return "存在合班课与半节对调，涉及范围可能太广，请先清空原位再调入。";
        if (m2 >= 0 && !own(m2) && lessonTeacherLocked(m, m2))
            return "会影响已锁定的" + teacherName(m, teacherOf(m, m2)) + "。";
        if (m.fixedActivity(l, mv.dest))
            return "相关位置在" + className(m, l) + "中被设为" + m.gudinName(l, mv.dest) + "，无法移动。";
    }
    return {};
}

}  // namespace

std::string TeaToJ(const TimetableModel& m, const LessonGrids& g, int teacher, int from, int to)
{
    const int32_t a1 = g.Renke_T(teacher, from), a2 = g.Renke_T2(teacher, from);
    const int32_t b1 = g.Renke_T(teacher, to), b2 = g.Renke_T2(teacher, to);
    const auto demandsOf = [&](int32_t x) { return x >= 0 ? membersOf(m, x) : std::vector<int32_t>{}; };
    // The teacher's two twins at from go to `to`, and the two at `to` go to from; an empty or
    // vacant twin contributes no demands.
    const Movement moves[4] = {{demandsOf(a1), from, to, true},
                               {demandsOf(a2), from, to, false},
                               {demandsOf(b1), to, from, true},
                               {demandsOf(b2), to, from, false}};
    std::vector<int32_t> moving;
    for (const Movement& mv : moves)
        moving.insert(moving.end(), mv.demands.begin(), mv.demands.end());
    for (const Movement& mv : moves)
        if (std::string t = movementBlock(m, g, mv, moving); !t.empty())
            return t;
    const auto bigGroup = [&](int32_t x) { return isMerged(m, x) && membersOf(m, x).size() >= 2; };
    if (bigGroup(a1) && bigGroup(b1))
        return "两个合班之间互调会涉及太多班级，不要互调。";
    // When either side is a whole lesson, a half of another teacher must not be left behind at the
    // source. Also, a teacher whose lesson moves from dest to source must have nothing there
    // except lessons of the same class.
    if (a2 == kEmptyCell || b2 == kEmptyCell) {
        for (const Movement& mv : moves) {
            for (int32_t x : mv.demands) {
                const int l = classOf(m, x);
                // other is the class's opposite twin at the source; a lesson of another teacher
                // there would be parted from the half that moves.
                const int32_t other = mv.first ? g.Renke_B2(l, mv.source) : g.Renke_B(l, mv.source);
                if (other >= 0 && teacherOf(m, other) != teacher)
                    return "会影响到其他老师的半节课，影响课节较多，请至班级表调整。";
                for (int32_t y : {g.Renke_B(l, mv.dest), g.Renke_B2(l, mv.dest)}) {
                    const int q = y >= 0 ? teacherOf(m, y) : 0;
                    if (q <= 0 || q == teacher || !m.validTeacher(q))
                        continue;
                    // Lesson y of teacher q goes from dest to source, so q must have nothing at
                    // source except lessons of class l.
                    for (int32_t z : {g.Renke_T(q, mv.source), g.Renke_T2(q, mv.source)})
                        if (z >= 0 && !lessonOfClass(m, z, l))
                            return "会影响到" + teacherName(m, q) + "其它班的课，不能调。";
                }
            }
        }
        return {};
    }
    // Both sides are split into twins here; a side whose twins both hold non-vacant values is a
    // paired half and is refused.
    if ((a1 != kVacantHalf && a2 != kVacantHalf) || (b1 != kVacantHalf && b2 != kVacantHalf))
        return "会影响已凑对的半节，不能调动。";
    for (int32_t x : {a1, a2}) {
        if (x < 0)
            continue;
        const int l = classOf(m, x);
        const int32_t l1 = g.Renke_B(l, to), l2 = g.Renke_B2(l, to);
        // Each half moving to `to` needs its class's matching twin free there. When b1 is the
        // vacant half, the class's first twin must hold no lesson; when b2 is, the class must hold
        // neither a whole lesson nor a lesson in its second twin.
        if ((b1 == kVacantHalf && l1 >= 0) || (b2 == kVacantHalf && ((l1 >= 0 && l2 == kEmptyCell) || l2 >= 0)))
            return className(m, l) + "目标节已有课，不能合并半节。";
    }
    return {};
}

bool sourceGroupLocked(const TimetableModel& m, int32_t d) { return isMerged(m, d) && anyLocked(m, classesOf(m, d)); }

namespace {

std::string joined(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& t : texts)
        out += t;
    return out;
}

// Swap text when the lessons of one side's merged group go to the other slot: the first class
// refused ends it.
std::string mergedSideText(const TimetableModel& m, const LessonGrids& g, const std::vector<int>& classes, int at,
                           int dest, const char* halfText)
{
    for (int c : classes) {
        // halfText is returned as soon as a group class's cell at `at` is split into twins.
        if (g.Renke_B2(c, at) != kEmptyCell)
            return halfText;
        const int32_t x = g.Renke_B(c, at);
        if (x < 0)
            continue;
        if (lessonTeacherLocked(m, x))
            return "会涉及其他班中被锁定的其他教师，不能排。";
        // Each group class's whole lesson at `at` must be able to go to dest, with its teacher
        // unlocked and free there according to BanToJ.
        if (std::string t = BanToJ(m, g, x, dest, false); !t.empty())
            return trimmedMessage(t);
    }
    return {};
}

}  // namespace

DragTargets ShowMvKe_B(const TimetableModel& m, const LessonGrids& g, int cls, int from)
{
    DragTargets r = targetsFor(m, from);
    const int32_t a = g.Renke_B(cls, from), h = g.Renke_B2(cls, from);
    const bool srcHalf = h != kEmptyCell, srcMerged = isMerged(m, a);
    const std::vector<int> srcGroup = srcMerged ? classesOf(m, a) : std::vector<int>{};
    const bool srcLocked = anyLocked(m, srcGroup);
    // Number of real lessons among the source twins, 0 to 2.
    const int srcHalves = (a >= 0 ? 1 : 0) + (h >= 0 ? 1 : 0);
    for (int n = 1; n <= m.slotCount(); ++n) {
        if (n == from)
            continue;
        const int32_t ta = g.Renke_B(cls, n), th = g.Renke_B2(cls, n);
        const bool tgtHalf = th != kEmptyCell, tgtMerged = isMerged(m, ta);
        const std::vector<int> tgtGroup = tgtMerged ? classesOf(m, ta) : std::vector<int>{};
        // A fixed activity at n, in this class or in any class of the source's merged group,
        // refuses the slot before any lock is considered.
        const bool fixed = m.fixedActivity(cls, n) ||
                           std::any_of(srcGroup.begin(), srcGroup.end(), [&](int c) { return m.fixedActivity(c, n); });
        if (fixed) {
            r.set(n, TargetStatus::Refused, TargetPicture::Gudinke, srcMerged ? "合班中存在免任课" : "免任课");
            continue;
        }
        if (srcLocked || anyLocked(m, tgtGroup)) {
            r.set(n, TargetStatus::Refused, TargetPicture::No, "调动的合班课中存在被锁定的班级。");
            continue;
        }
        if (srcMerged && tgtMerged) {
            r.set(n, TargetStatus::Refused, TargetPicture::No, "因两边都是合班课，会涉及太多班级，不能互调。");
            continue;
        }
        // Only a whole source onto the same whole lesson is Same; a split source is never Same.
        if (ta == a && th == kEmptyCell && !srcHalf) {
            r.set(n, TargetStatus::Same, TargetPicture::SamKe, kSame);
            continue;
        }
        // merging: the source is split with exactly one real half, and the target is split with a
        // free twin, so the half joins the target cell instead of swapping. Example: a vacant, h a
        // lesson, ta a lesson, th vacant gives merging, and the target's lessons are not tested
        // for from.
        const bool merging = srcHalf && srcHalves == 1 && tgtHalf && !(ta >= 0 && th >= 0);
        std::vector<std::string> texts;
        for (int32_t x : {a, h})
            if (x >= 0)
                texts.push_back(BanToJ(m, g, x, n, srcHalf));
        if (!merging)
            for (int32_t x : {ta, th})
                if (x >= 0)
                    texts.push_back(BanToJ(m, g, x, from, tgtHalf));
        // The target-lock check comes after BanToJ but before its messages are used, so a locked
        // target shows the lock picture and not a refusal; its status stays None, which accepts
        // turns down.
        if (lessonTeacherLocked(m, ta) || lessonTeacherLocked(m, th)) {
            r.set(n, TargetStatus::None, TargetPicture::Lock);
            continue;
        }
        if (const std::string t = joined(texts); !t.empty()) {
            r.set(n, TargetStatus::Refused, TargetPicture::No, trimmedMessage(t));
            continue;
        }
        // Soft conditions are tested only when neither side is merged; TestMovR lines make the
        // slot a Caution, which can still be dropped on.
        if (!srcMerged && !tgtMerged) {
            std::string w = TestMovR(m, g, a, from, n) + TestMovR(m, g, h, from, n);
            if (!merging)
                w += TestMovR(m, g, ta, n, from) + TestMovR(m, g, th, n, from);
            if (!w.empty())
                r.set(n, TargetStatus::Caution, TargetPicture::LimPai, trimmedMessage(w));
            else if (merging)
                r.set(n, TargetStatus::Allowed, TargetPicture::OkPai, "合并两个半节。");
            else
                r.set(n, TargetStatus::Allowed, TargetPicture::OkPai,
                      ta < 0 || srcHalf ? std::string() : "与" + subjectName(m, subjectOf(m, ta)) + "调换。");
            continue;
        }
        // With one merged side, each class of that side's group must be able to send its lesson at
        // the other slot into the group's slot.
        const std::string t = srcMerged
                                  ? mergedSideText(m, g, srcGroup, n, from,
                                                   "目标节中存在半节课，与合班课互调可能会影响太多教师，不能调。")
                                  : mergedSideText(m, g, tgtGroup, from, n,
                                                   "存在半节课与合班课互调的情况，可能会影响太多教师，不能调。");
        if (!t.empty())
            r.set(n, TargetStatus::Refused, TargetPicture::No, t);
        else
            r.set(n, TargetStatus::Caution, TargetPicture::LimPai, kMergedCaution);
    }
    return r;
}

DragTargets ShowAddKe_B(const TimetableModel& m, const LessonGrids& g, int32_t d, bool half)
{
    // A tile comes from the holding area, so the source is 0 and displaced lessons are tested with
    // 0 as their destination.
    DragTargets r = targetsFor(m, 0);
    const int cls = classOf(m, d);
    for (int n = 1; n <= m.slotCount(); ++n) {
        const int32_t ta = g.Renke_B(cls, n), th = g.Renke_B2(cls, n);
        if (m.fixedActivity(cls, n)) {
            r.set(n, TargetStatus::Refused, TargetPicture::Gudinke, "免任课");
            continue;
        }
        if (ta == d && th == kEmptyCell && !half) {
            r.set(n, TargetStatus::Same, TargetPicture::SamKe, kSame);
            continue;
        }
        if (lessonTeacherLocked(m, ta) || lessonTeacherLocked(m, th)) {
            r.set(n, TargetStatus::None, TargetPicture::Lock);
            continue;
        }
        if (isMerged(m, ta)) {
            r.set(n, TargetStatus::Refused, TargetPicture::No, "此处是合班课位置，因涉及多个班而不能调换。");
            continue;
        }
        if (const std::string t = BanToJ(m, g, d, n, half); !t.empty()) {
            r.set(n, TargetStatus::Refused, TargetPicture::No, trimmedMessage(t));
            continue;
        }
        // A merged tile must fit in every class of its group. The checks are a locked class, then
        // for each member a locked teacher at the target, a teacher clash, or a target cell split
        // into twins; the first problem found is shown.
        if (isMerged(m, d)) {
            std::string t;
            if (anyLocked(m, classesOf(m, d)))
                t = "合班中存在被锁定的班级，不能改动。";
            for (int32_t x : membersOf(m, d)) {
                if (!t.empty())
                    break;
                const int c = classOf(m, x);
                if (lessonTeacherLocked(m, g.Renke_B(c, n)))
                    t = "合班中的目标节教师被锁定，不能改动。";
                else if (g.Renke_B2(c, n) == kEmptyCell)
                    t = trimmedMessage(BanToJ(m, g, x, n, half));
                else
                    t = "存在合班课与半节课互调的情况，涉及太多课表，不能调。";
            }
            if (!t.empty())
                r.set(n, TargetStatus::Refused, TargetPicture::No, t);
            else
                r.set(n, TargetStatus::Caution, TargetPicture::LimPai, kMergedCaution);
            continue;
        }
        // Displaced target lessons go to the holding area (0), so TestMovR reports only their
        // "must" marks at n.
        const std::string w = TestMovR(m, g, d, 0, n) + TestMovR(m, g, ta, n, 0) + TestMovR(m, g, th, n, 0);
        const int32_t shown = ta >= 0 ? ta : th;
        if (!w.empty())
            r.set(n, TargetStatus::Caution, TargetPicture::LimPai, trimmedMessage(w));
        else
            r.set(n, TargetStatus::Allowed, TargetPicture::OkPai,
                  shown >= 0 ? "与" + subjectName(m, subjectOf(m, shown)) + "调换。" : std::string());
    }
    return r;
}

namespace {

std::string withClassText(const TimetableModel& m, int32_t x)
{
    return "与" + className(m, classOf(m, x)) + subjectName(m, subjectOf(m, x)) + "调换。";
}

}  // namespace

DragTargets ShowMvKe_T(const TimetableModel& m, const LessonGrids& g, int teacher, int from)
{
    DragTargets r = targetsFor(m, from);
    const int32_t a1 = g.Renke_T(teacher, from), a2 = g.Renke_T2(teacher, from);
    const bool srcHalf = a2 != kEmptyCell;
    for (int n = 1; n <= m.slotCount(); ++n) {
        if (n == from)
            continue;
        const int32_t b1 = g.Renke_T(teacher, n), b2 = g.Renke_T2(teacher, n);
        if (b1 == a1 && b2 == kEmptyCell && !srcHalf) {
            r.set(n, TargetStatus::Same, TargetPicture::SamKe, kSame);
            continue;
        }
        // The lesson the teacher cell shows at n: the second twin when the first is the vacant
        // half.
        const int32_t shownAtN = b1 == kVacantHalf ? b2 : b1;
        if (shownAtN >= 0 && classLocked(m, classOf(m, shownAtN))) {
            r.set(n, TargetStatus::None, TargetPicture::Lock);
            continue;
        }
        if (const std::string t = TeaToJ(m, g, teacher, from, n); !t.empty()) {
            r.set(n, TargetStatus::Refused, TargetPicture::No, trimmedMessage(t));
            continue;
        }
        if (isMerged(m, a1) || isMerged(m, b1)) {
            r.set(n, TargetStatus::Caution, TargetPicture::LimPai, "你现在调动的是合班课，会影响多个班级和教师，请慎重。");
            continue;
        }
        // Every lesson that changes slot, each tested once.
        std::set<std::tuple<int32_t, int, int>> moves;
        // Besides the teacher's own lesson x, every lesson of x's class at dst goes to src. The
        // set drops repeats, such as the teacher's own lesson found again in the class cell.
        const auto side = [&](int32_t x, int src, int dst) {
            if (x < 0)
                return;
            moves.emplace(x, src, dst);
            const int l = classOf(m, x);
            for (int32_t y : {g.Renke_B(l, dst), g.Renke_B2(l, dst)})
                if (y >= 0)
                    moves.emplace(y, dst, src);
        };
        for (int32_t x : {a1, a2})
            side(x, from, n);
        for (int32_t x : {b1, b2})
            side(x, n, from);
        std::string w;
        for (const auto& [x, src, dst] : moves)
            w += TestMovR(m, g, x, src, dst);
        if (!w.empty())
            r.set(n, TargetStatus::Caution, TargetPicture::LimPai, trimmedMessage(w));
        else
            r.set(n, TargetStatus::Allowed, TargetPicture::OkPai, b1 >= 0 && !srcHalf ? withClassText(m, b1) : std::string());
    }
    return r;
}

DragTargets ShowAddKe_T(const TimetableModel& m, const LessonGrids& g, int32_t d, bool half)
{
    DragTargets r = targetsFor(m, 0);
    const int p = teacherOf(m, d);
    for (int n = 1; n <= m.slotCount(); ++n) {
        const int32_t b1 = g.Renke_T(p, n), b2 = g.Renke_T2(p, n);
        if (b1 == d && b2 == kEmptyCell && !half) {
            r.set(n, TargetStatus::Same, TargetPicture::SamKe, kSame);
            continue;
        }
        // A locked class reached through a merged first twin is not treated as a lock here;
        // TeaAddR refuses any merged lesson in the teacher's first twin anyway.
        if ((b1 >= 0 && !isMerged(m, b1) && classLocked(m, classOf(m, b1))) || (b2 >= 0 && classLocked(m, classOf(m, b2)))) {
            r.set(n, TargetStatus::None, TargetPicture::Lock);
            continue;
        }
        if (const std::string t = TeaAddR(m, g, d, n, half); !t.empty()) {
            r.set(n, TargetStatus::Refused, TargetPicture::No, trimmedMessage(t));
            continue;
        }
        const std::string w = TestMovR(m, g, d, 0, n) + TestMovR(m, g, b1, n, 0) + TestMovR(m, g, b2, n, 0);
        const int32_t shown = b1 >= 0 ? b1 : b2;
        if (!w.empty())
            r.set(n, TargetStatus::Caution, TargetPicture::LimPai, trimmedMessage(w));
        else
            r.set(n, TargetStatus::Allowed, TargetPicture::OkPai, shown >= 0 ? withClassText(m, shown) : std::string());
    }
    return r;
}

namespace {

const char* const kMergedHalfTooWide = "合班课与半节课调课涉及范围太大，不能排。";

// The verdict of one member of the dragged lesson at target t: a refusal, a lock, or nothing.
struct WholeVerdict {
    TargetStatus status = TargetStatus::None;
    TargetPicture picture = TargetPicture::None;
    std::string text;
    // Only a verdict with a picture ends the member loop in ShowMvKe_ALL; the default verdict
    // means the member raised nothing.
    bool decided() const { return picture != TargetPicture::None; }
};

WholeVerdict wholeMemberVerdict(const TimetableModel& m, const LessonGrids& g, int32_t a, int32_t h, int32_t x, int c,
                                int from, int t)
{
    // Whether this member's class cell is split into twins at from and at t.
    const bool fromHalf = g.Renke_B2(c, from) != kEmptyCell, toHalf = g.Renke_B2(c, t) != kEmptyCell;
    if (m.fixedActivity(c, t))
        return {TargetStatus::Refused, TargetPicture::Gudinke, "免任课"};
    if (g.Renke_B(c, t) == a && a >= 0 && g.Renke_B2(c, t) == kEmptyCell && !fromHalf)
        return {TargetStatus::Same, TargetPicture::SamKe, kSame};
    std::vector<std::string> texts;
    std::vector<int32_t> tested;
    // Records the lesson for the later lock check together with its BanToJ text; negatives are
    // skipped.
    const auto test = [&](int32_t y, int dest, bool half) {
        if (y < 0)
            return;
        tested.push_back(y);
        texts.push_back(BanToJ(m, g, y, dest, half));
    };
    // With both sides split, only this member's half is tested, as a half; h is used when the
    // member has no lesson.
    if (fromHalf && toHalf) {
        test(x >= 0 ? x : h, t, true);
    } else if (!isMerged(m, a) || !toHalf) {
        // Whole swap: the source lessons go to t and every demand of the target's group goes to
        // from. When the target is merged, the whole lessons at from in the group's classes also
        // go to t, and this class's second twin at t goes to from.
        test(x, t, false);
        test(h, t, false);
        const int32_t target = g.Renke_B(c, t);
        const std::vector<int32_t> targetGroup = target >= 0 ? membersOf(m, target) : std::vector<int32_t>{};
        if (targetGroup.size() >= 2 && fromHalf)
            texts.push_back(kMergedHalfTooWide);
        for (int32_t y : targetGroup)
            test(y, from, fromHalf);
        if (isMerged(m, target))
            for (int32_t y : targetGroup)
                if (const int l = classOf(m, y); g.Renke_B2(l, from) == kEmptyCell)
                    test(g.Renke_B(l, from), t, false);
        test(g.Renke_B2(c, t), from, fromHalf);
    } else {
        // A merged source onto a split target is refused outright.
        texts.push_back(kMergedHalfTooWide);
    }
    // Locks are checked before refusals, so a locked teacher among the tested lessons gives the
    // lock picture.
    if (std::any_of(tested.begin(), tested.end(), [&](int32_t y) { return lessonTeacherLocked(m, y); }))
        return {TargetStatus::None, TargetPicture::Lock, {}};
    if (const std::string text = joined(texts); !text.empty())
        return {TargetStatus::Refused, TargetPicture::No, trimmedMessage(text)};
    return {};
}

}  // namespace

DragTargets ShowMvKe_ALL(const TimetableModel& m, const LessonGrids& g, int cls, int from)
{
    DragTargets r = targetsFor(m, from);
    const int32_t a = g.Renke_B(cls, from), h = g.Renke_B2(cls, from);
    // When the source holds no lesson, one pass with -1 uses the dragged class itself.
    const std::vector<int32_t> members = a >= 0 ? membersOf(m, a) : std::vector<int32_t>{-1};
    const bool srcLocked = isMerged(m, a) && anyLocked(m, classesOf(m, a));
    for (int t = 1; t <= m.slotCount(); ++t) {
        if (t == from)
            continue;
        const int32_t ta = g.Renke_B(cls, t), th = g.Renke_B2(cls, t);
        if (srcLocked || (isMerged(m, ta) && anyLocked(m, classesOf(m, ta)))) {
            r.set(t, TargetStatus::Refused, TargetPicture::No, "调动的合班课中存在被锁定的班级。");
            continue;
        }
        WholeVerdict v;
        for (int32_t x : members) {
            v = wholeMemberVerdict(m, g, a, h, x, x >= 0 ? classOf(m, x) : cls, from, t);
            if (v.decided())
                break;
        }
        if (v.decided()) {
            r.set(t, v.status, v.picture, v.text);
            continue;
        }
        const auto groupSize = [&](int32_t x) { return x >= 0 ? membersOf(m, x).size() : size_t(0); };
        // A group of two or more on either side ends in a Caution, without the soft-condition
        // checks.
        if (groupSize(a) >= 2 || groupSize(ta) >= 2) {
            r.set(t, TargetStatus::Caution, TargetPicture::LimPai, "涉及合班课，请慎重。");
            continue;
        }
        const std::string w =
            TestMovR(m, g, a, from, t) + TestMovR(m, g, h, from, t) + TestMovR(m, g, ta, t, from) + TestMovR(m, g, th, t, from);
        if (!w.empty())
            r.set(t, TargetStatus::Caution, TargetPicture::LimPai, trimmedMessage(w));
        else
            r.set(t, TargetStatus::Allowed, TargetPicture::OkPai,
                  ta < 0 || h != kEmptyCell ? std::string() : "与" + subjectName(m, subjectOf(m, ta)) + "调换。");
    }
    return r;
}

Rgb wholeTargetColour(const DragTargets& t, int slot)
{
    // Colour 0 means no tint: the source slot, out-of-range slots and slots still at None.
    if (slot < 1 || at(slot) >= t.status.size() || slot == t.DragSource)
        return 0;
    if (t.picture[at(slot)] == TargetPicture::Lock)
        return 0xEDC521;
    switch (t.status[at(slot)]) {
    case TargetStatus::Allowed: return 0x6D9F2B;
    case TargetStatus::Caution: return 0x8FA228;
    // Refused and Same share one colour.
    case TargetStatus::Refused:
    case TargetStatus::Same: return 0xADADAD;
    case TargetStatus::None: break;
    }
    return 0;
}

HoverColours wholeHoverColours(bool accepted)
{
    return accepted ? HoverColours{0x396C00, 0xA2CA00} : HoverColours{0xFB0000, 0xB8B8B6};
}

bool clickPlaceable(const TimetableModel& m, const LessonGrids& g, int cls, int slot)
{
    // A click placement is barred by a locked class, by a fixed activity, or by a locked teacher
    // of either lesson in the cell.
    if (classLocked(m, cls) || m.fixedActivity(cls, slot))
        return false;
    return !lessonTeacherLocked(m, g.Renke_B(cls, slot)) && !lessonTeacherLocked(m, g.Renke_B2(cls, slot));
}

std::vector<PlaceChoice> placeChoices(const TimetableModel& m, const LessonGrids& g, int cls, int slot)
{
    std::vector<PlaceChoice> out;
    for (const Tile& tile : holdingTiles(m, g, TimetableKind::Class, cls).tiles) {
        PlaceChoice c{tile, {}};
        // A tile's refusal is the first member's BanToJ message, so a merged tile is checked in
        // every class of its group; a tile without a refusal keeps an empty text.
        for (int32_t x : membersOf(m, tile.demand)) {
            if (std::string t = BanToJ(m, g, x, slot, tile.half); !t.empty()) {
                c.refusal = trimmedMessage(t);
                break;
            }
        }
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace qv::views
