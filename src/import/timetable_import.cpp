/*
 * Reads a whole-school timetable sheet back into the database. loadImportSchool gathers days,
 * period names, classes, subjects and teachers indexed by their numbers. checkTimetableSheet finds
 * the weekday header, each slot's column and each class's row, then parses cells into up to two
 * alternate-week lessons. It numbers new names through NameList, sums units and rejects teacher
 * clashes. timetableChanges compares the stored lessons of those classes with the parsed ones, and
 * importTimetable writes everything in one transaction using the check's numbering, so the check
 * must come from the same ImportSchool.
 */
#include "import/timetable_import.h"

#include "engine/inputs.h"
#include "engine/timetable_model.h"
#include "store/database.h"
#include "text/names.h"
#include "text/utf8.h"

#include <algorithm>
#include <set>

namespace qv::importing {

namespace {

// Prefix of each error line in TimetableSheetCheck::errors; withoutIndent removes it again.
constexpr const char* kIndent = "　　";
// Scan limits: slot columns are searched up to kLastColumn, and class rows are read up to
// kLastRow.
constexpr int kLastColumn = 200;
constexpr int kLastRow = 1000;

// The row-and-column label used in every cell-related error message.
std::string at(int row, int col) { return "第" + std::to_string(row) + "行第" + std::to_string(col) + "列"; }

// Length as the sheets were first measured, in GBK: a Chinese character counts two, so a
// one-character teacher name still passes the "at least two" rule below.
size_t gbkWidth(const std::string& text)
{
    size_t width = 0;
    for (std::string_view ch : text::utf8Chars(text))
        width += ch.size() == 1 ? 1 : 2;
    return width;
}

// A cell's lessons: none, one, or two alternate-week ones; `bad` when a part is empty.
struct CellLessons {
    int count = 0;
    std::string subject1, teacher1, subject2, teacher2;
    bool bad = false;
};

// Where a subject name itself holds a blank ("LAT 1"), the split falls after the school's own
// subject name rather than at the first blank, and a first line that is a subject of the school
// is one lesson: the sheets the program writes must read back as written.
CellLessons parseCell(const std::string& text, const std::function<bool(const std::string&)>& knownSubject)
{
    CellLessons c;
    const size_t lf = text.find('\n');
    // Text without a line break gives count 0, so a one-line cell is not read as a lesson.
    if (text.empty() || lf == std::string::npos)
        return c;  // empty, or one line: a fixed activity
    // A CRLF break leaves '\r' at the end of the first line, which is dropped here.
    const std::string before = lf > 0 && text[lf - 1] == '\r' ? text.substr(0, lf - 1) : text.substr(0, lf);
    const std::string after = text.substr(lf + 1);
    // Blanks are tried from left to right, and the first one whose prefix is a known subject wins:
    // "LAT 1 王" with "LAT 1" known splits after "LAT 1". With no such prefix, the first blank is
    // used; with no blank, npos.
    auto splitBlank = [&](const std::string& line) {
        for (size_t b = line.find(' '); b != std::string::npos; b = line.find(' ', b + 1))
            if (knownSubject(line.substr(0, b)))
                return b;
        return line.find(' ');
    };
    // A first line that is itself a known subject is never split, so "LAT 1\n王" stays one lesson.
    const size_t blank = knownSubject(before) ? std::string::npos : splitBlank(before);
    const size_t blankAfter = splitBlank(after);
    // Two lessons need a blank inside the first line (not at its end) and a second-line teacher
    // part at least 2 wide. Example: "语文 王\n数学 李" gives two lessons, while "语文\n王老师" gives one.
    const bool twoLessons =
        blank != std::string::npos && blank + 1 < before.size() &&
        (blankAfter != std::string::npos ? gbkWidth(after.substr(blankAfter + 1)) >= 2 : gbkWidth(after) >= 2);
    if (twoLessons) {
        c.count = 2;
        c.subject1 = before.substr(0, blank);
        c.teacher1 = before.substr(blank + 1);
        c.subject2 = blankAfter == std::string::npos ? std::string() : after.substr(0, blankAfter);
        c.teacher2 = blankAfter == std::string::npos ? after : after.substr(blankAfter + 1);
    } else {
        c.count = 1;
        c.subject1 = before;
        c.teacher1 = after;
    }
    for (std::string* part : {&c.subject1, &c.teacher1, &c.subject2, &c.teacher2})
        *part = text::trimmedName(*part);
    // A missing part marks the cell bad. For example, "语文 王\n李" has no second subject and is
    // rejected by the caller.
    c.bad = c.subject1.empty() || c.teacher1.empty() || (c.count == 2 && (c.subject2.empty() || c.teacher2.empty()));
    return c;
}

// Names the school has, then the ones the sheet adds, up to a limit.
class NameList {
public:
    NameList(const std::vector<std::string>& existing, int limit, std::vector<std::string>& added)
        : names_(existing), limit_(limit), added_(added)
    {
        if (names_.empty())
            names_.resize(1);
    }
    // The number of the name, appended when new; 0 beyond the limit.
    int lookup(const std::string& name)
    {
        // Matches by sameName from slot 1; a new name is appended only while the names, excluding
        // slot 0, number fewer than the limit.
        for (size_t i = 1; i < names_.size(); ++i)
            if (text::sameName(names_[i], name))
                return static_cast<int>(i);
        // Example: with limit 3 and three names already held, any further new name returns 0, and
        // the caller treats that as a failure.
        if (static_cast<int>(names_.size()) - 1 >= limit_)
            return 0;
        names_.push_back(name);
        added_.push_back(name);
        return static_cast<int>(names_.size()) - 1;
    }

    const std::string& name(int number) const { return names_[static_cast<size_t>(number)]; }
    bool has(const std::string& name) const
    {
        // Checks without appending, and includes names added earlier in this read.
        return std::any_of(names_.begin() + 1, names_.end(), [&](const std::string& n) { return text::sameName(n, name); });
    }

private:
    std::vector<std::string> names_;
    int limit_;
    std::vector<std::string>& added_;
};

}  // namespace

ImportSchool loadImportSchool(store::Database& db)
{
    engine::TimetableModel m;
    // The day list maps each day d to its weekday number and that weekday's name. Only classes
    // with a banbd row are listed.
    engine::loadBaseData(db, m);
    ImportSchool s;
    for (int d = 1; d <= m.theDay; ++d) {
        const int w = m.DayToWeek[static_cast<size_t>(d)];
        s.days.emplace_back(w, m.WeekName[static_cast<size_t>(w)]);
    }
    for (int p = 1; p <= m.periodsPerDay(); ++p)
        s.periodNames.push_back(m.JieName[static_cast<size_t>(p)]);
    for (int c = 1; c <= m.MaxBanID; ++c)
        if (db.hasRow("select 1 from banbd where banid = ?", c))
            s.classes.emplace_back(c, m.BanName[static_cast<size_t>(c)]);
    // Subject and teacher names are kept up to index KemuOldNum and TeaOldNum, clamped to the
    // vector sizes, so the index equals the number.
    s.subjectNames.assign(m.KemuName.begin(), m.KemuName.begin() + std::min<size_t>(m.KemuName.size(), m.KemuOldNum + 1));
    s.teacherNames.assign(m.TeaName.begin(), m.TeaName.begin() + std::min<size_t>(m.TeaName.size(), m.TeaOldNum + 1));
    // An empty list still gets slot 0, which keeps NameList's and importTimetable's "size minus
    // one" counts at zero.
    if (s.subjectNames.empty())
        s.subjectNames.resize(1);
    if (s.teacherNames.empty())
        s.teacherNames.resize(1);
    return s;
}

bool hasRepeatedTeacherNames(const ImportSchool& school)
{
    std::set<std::string> seen;
    // Compares exact strings from index 1, not through sameName.
    for (size_t t = 1; t < school.teacherNames.size(); ++t)
        if (!seen.insert(school.teacherNames[t]).second)
            return true;
    return false;
}

TimetableSheetCheck checkTimetableSheet(const sheets::Sheet& sheet, const ImportSchool& school)
{
    TimetableSheetCheck check;
    // Records the indented error and returns a copy of the check as filled so far; callers return
    // it at once.
    auto fail = [&](const std::string& text) {
        check.errors.push_back(kIndent + text);
        return check;
    };
    // The header row is the first of rows 1 to 4 whose column 2 starts with the weekday prefix.
    int h = 0;
    for (int r = 1; r <= 4 && h == 0; ++r)
        if (sheet.value(r, 2).rfind("星期", 0) == 0)
            h = r;
    if (h == 0)
        return fail("EXCEL表中找不到星期几的表头，请检查。");

    // Column of each slot.
    const int P = static_cast<int>(school.periodNames.size());
    // Slot s = k*P + m is 1-based, and index 0 is unused. Example: with 8 periods, period 3 of the
    // second day is slot 11.
    std::vector<int> columnOfSlot(static_cast<size_t>(school.slotCount()) + 1, 0);
    for (size_t k = 0; k < school.days.size(); ++k) {
        const std::string& dayName = school.days[k].second;
        // Each day's search starts again at column 2 and looks for the exact day name in the
        // header row; a missing day runs past kLastColumn and fails below.
        int col = 2;
        while (col <= kLastColumn && sheet.value(h, col) != dayName)
            ++col;
        // After the first period the column moves on at least one, and then scans right until row
        // h+2 holds the period name. A non-empty header cell with a different name means the next
        // day began before all periods were found.
        for (int m = 1; m <= P; ++m) {
            if (m > 1)
                ++col;
            for (;; ++col) {
                if (col > kLastColumn)
                    return fail("Excel表中的节数不对应。(注意：若自定义了节名称，一定要保持一致。)");
                const std::string head = sheet.value(h, col);
                if (!head.empty() && head != dayName)
                    return fail("Excel表中的节数不对应。(注意：导入的总课表节次名如果是数字“几”，而Quorvex里是“第几节”的话，"
                                "就不可以导入，两个地方的节次名要一样。)");
                if (sheet.value(h + 2, col) == school.periodNames[static_cast<size_t>(m - 1)])
                    break;
            }
            columnOfSlot[static_cast<size_t>(static_cast<int>(k) * P + m)] = col;
        }
    }

    // Class rows; a class named twice takes its later row.
    std::map<int, int> rowOfClass;
    // Blank rows are skipped: a gap between grades must not end the read.
    for (int r = h + 3; r <= std::min(kLastRow, sheet.lastRow()); ++r) {
        const std::string name = text::trimmedName(sheet.value(r, 1));
        if (name.empty())
            continue;
        bool matched = false;
        for (const auto& [id, className] : school.classes)
            if (text::sameName(className, name)) {
                rowOfClass[id] = r;
                matched = true;
                break;
            }
        if (!matched)
            check.unmatchedClasses.push_back(name);
    }
    if (rowOfClass.empty())
        return fail("没有在EXCEL表中找到班级，请检查班级名称是否对应。");

    // Both lists are shared by all classes, so a new name gets one number for the whole sheet.
    NameList subjects(school.subjectNames, kMaxImportSubjects, check.newSubjects);
    NameList teachers(school.teacherNames, kMaxImportTeachers, check.newTeachers);
    for (const auto& classRow : rowOfClass) {
        const int cls = classRow.first, row = classRow.second;  // captured below: no binding
        auto& slots = check.lessons[cls];
        // One pair of lessons per slot, index 0 unused; a slot without a lesson keeps teacher 0.
        slots.assign(static_cast<size_t>(school.slotCount()) + 1, {});
        for (int s = 1; s <= school.slotCount(); ++s) {
            const int col = columnOfSlot[static_cast<size_t>(s)];
            // Because `has` sees names added earlier in this read, a subject first seen in an
            // earlier cell also guides later splits.
            const CellLessons c = parseCell(sheet.value(row, col), [&](const std::string& n) { return subjects.has(n); });
            if (c.count == 0)
                continue;
            if (c.bad)
                return fail("检查至Excel表的" + at(row, col) + "时发现填写格式错误。");
            for (const std::string* part : {&c.subject1, &c.teacher1, &c.subject2, &c.teacher2})
                if (const auto problem = text::nameProblem(*part, text::kTextColumnLength))
                    return fail("检查至Excel表的" + at(row, col) + "时发现名称" + *problem + "。");
            // A weekly lesson counts 10 units and each alternate-week half counts 5. Example:
            // three weekly lessons plus one half give 35 for that class and subject.
            const int units = c.count == 2 ? 5 : 10;
            auto take = [&](const std::string& subjectName, const std::string& teacherName, ImportLesson& into) {
                into.subject = subjects.lookup(subjectName);
                into.teacher = teachers.lookup(teacherName);
                if (into.subject == 0 || into.teacher == 0)
                    return false;
                check.subjectUnits[{cls, into.subject}] += units;
                check.assignmentUnits[{cls, into.teacher, into.subject}] += units;
                return true;
            };
            auto& [first, second] = slots[static_cast<size_t>(s)];
            // The second lesson is taken only for a pair; a lookup that hits the limit fails the
            // whole check.
            if (!take(c.subject1, c.teacher1, first) || (c.count == 2 && !take(c.subject2, c.teacher2, second)))
                return fail("发现需添加的科目或教师超出正常情况，应该是你填写格式错误,请看说明。");
        }
    }

    // A teacher may teach one class in the first week and another in the second week of a slot,
    // never two classes at once.
    std::map<std::pair<int, int>, int> firstMark, secondMark;  // (teacher, slot)
    for (const auto& [cls, slots] : check.lessons)
        for (int s = 1; s <= school.slotCount(); ++s) {
            const auto& [first, second] = slots[static_cast<size_t>(s)];
            if (first.teacher == 0)
                continue;
            const int row = rowOfClass[cls], col = columnOfSlot[static_cast<size_t>(s)];
            if (second.teacher == 0) {
                // This branch handles a weekly lesson, so any earlier mark for that teacher in the
                // slot, in either week, is a clash.
                if (firstMark[{first.teacher, s}] || secondMark[{first.teacher, s}])
                    return fail(at(row, col) + " " + teachers.name(first.teacher) +
                                " 出现同时上多个班的情况，请检查。(若是合班课请不要导入，反导入功能不支持导入合班课。)");
                firstMark[{first.teacher, s}] = 2;
            } else {
                // This branch handles a pair. A first-week half elsewhere does not block the
                // second-week teacher, so a teacher can take one class each week.
                if (firstMark[{first.teacher, s}] || firstMark[{second.teacher, s}] > 1 || secondMark[{second.teacher, s}])
                    return fail(at(row, col) +
                                "出现同时上多个班的情况，请检查。(若是合班课请不要导入，反导入功能不支持导入合班课。)");
                firstMark[{first.teacher, s}] = 1;
                secondMark[{second.teacher, s}] = 1;
            }
        }
    return check;
}

void importTimetable(store::Database& db, const ImportSchool& school, const TimetableSheetCheck& check,
                     const std::function<void(const std::string&)>& stage)
{
    // `stage` may be empty, in which case the progress texts are dropped.
    auto say = [&](const char* text) {
        if (stage)
            stage(text);
    };
    const int P = static_cast<int>(school.periodNames.size());
    // Every write below happens inside tx, and commit is the final step.
    store::Transaction tx(db);
    say("正在检查需要导入的班级...");
    say("正在清除不需要的数据...");
    // Subject counts, assignments and lessons are deleted only for classes in the sheet; other
    // classes keep theirs.
    for (const auto& [cls, slots] : check.lessons)
        for (const char* table : {"kemujieshu", "renkebd"})
            db.exec(std::string("delete from ") + table + " where banid = ?", cls);
    for (const auto& [cls, slots] : check.lessons)
        db.exec("delete from kechenbd where theban = ?", cls);

    say("正在新增科目...");
    // New subject numbers continue after the existing ones, matching NameList. Example: 12
    // subjects (size 13) make the first new one number 13.
    const int oldSubjects = static_cast<int>(school.subjectNames.size()) - 1;
    for (size_t i = 0; i < check.newSubjects.size(); ++i)
        db.exec("insert into kemubd(kemuid, kemuname, maxjie, lianpai) values(?, ?, 0, 0)",
                oldSubjects + 1 + static_cast<int>(i), check.newSubjects[i]);
    say("正在更新科目节数...");
    for (const auto& [key, units] : check.subjectUnits)
        if (units > 0)
            db.exec("insert into kemujieshu(kemuid, banid, jieshu) values(?, ?, ?)", key.second, key.first, units);

    say("正在新增教师...");
    const int oldTeachers = static_cast<int>(school.teacherNames.size()) - 1;
    for (size_t i = 0; i < check.newTeachers.size(); ++i)
        db.exec("insert into teabd(teaid, teaname, teaname2, islock) values(?, ?, '', 0)",
                oldTeachers + 1 + static_cast<int>(i), check.newTeachers[i]);
    say("正在更新教师任课...");
    // Remaining renkebd rows are renumbered 0, 1, 2 and so on in their old difid order, and the
    // new assignments continue from there, so every difid is distinct.
    int difid = 0;
    {
        std::vector<int64_t> rows;
        auto st = db.prepare("select rowid from renkebd order by difid, rowid");
        while (st.step())
            rows.push_back(st.getInt(0));
        for (int64_t rowid : rows)
            db.exec("update renkebd set difid = ? where rowid = ?", difid++, rowid);
    }
    for (const auto& [key, units] : check.assignmentUnits) {
        const auto& [cls, teacher, subject] = key;
        if (units > 0)
            db.exec("insert into renkebd(difid, teaid, banid, keid, jieshu, heban) values(?, ?, ?, ?, ?, 0)", difid++,
                    teacher, cls, subject, units);
    }

    say("正在导入课程...");
    // Numbered on from the lessons the other classes keep, so that no two rows share a number.
    int64_t kechenid = db.queryInt("select coalesce(max(kechenid), 0) from kechenbd");
    for (const auto& [cls, slots] : check.lessons)
        for (int s = 1; s <= school.slotCount(); ++s) {
            const auto& [first, second] = slots[static_cast<size_t>(s)];
            if (first.teacher == 0)
                continue;
            // Example: with 8 periods, slot 11 maps to day index 1 and period 3. ishalf is 0 for a
            // weekly lesson, 1 for the first-week half and 2 for the second.
            const int weekday = school.days[static_cast<size_t>((s - 1) / P)].first;
            const int period = (s - 1) % P + 1;
            db.exec("insert into kechenbd(kechenid, theday, thejie, theban, thetea, theke, teshu, ishalf) "
                    "values(?, ?, ?, ?, ?, ?, 0, ?)",
                    ++kechenid, weekday, period, cls, first.teacher, first.subject, second.teacher ? 1 : 0);
            if (second.teacher)
                db.exec("insert into kechenbd(kechenid, theday, thejie, theban, thetea, theke, teshu, ishalf) "
                        "values(?, ?, ?, ?, ?, ?, 0, 2)",
                        ++kechenid, weekday, period, cls, second.teacher, second.subject);
        }
    say("解锁相关班级、教师...");
    // Neither update has a where clause, so every class and every teacher is unlocked.
    db.exec("update banbd set islock = 0");
    db.exec("update teabd set islock = 0");
    tx.commit();
}

}  // namespace qv::importing

namespace qv::importing {

std::string withoutIndent(const std::string& line)
{
    // Removes the leading kIndent when present; any other line is returned unchanged.
    return line.starts_with(kIndent) ? line.substr(std::string_view(kIndent).size()) : line;
}

ImportChanges timetableChanges(store::Database& db, const ImportSchool& school, const TimetableSheetCheck& check)
{
    // Ids within the school's list index it; higher ids index the added names after it. Example:
    // with 13 names, id 14 is added[1]. Ids beyond both give an empty name.
    auto nameOf = [](const std::vector<std::string>& names, const std::vector<std::string>& added, int id) {
        const auto i = static_cast<size_t>(id);
        if (i < names.size())
            return names[i];
        return i - names.size() < added.size() ? added[i - names.size()] : std::string();
    };
    std::map<int, std::string> dayName, className;
    for (const auto& [w, name] : school.days)
        dayName[w] = name;
    for (const auto& [id, name] : school.classes)
        className[id] = name;
    // A key reads class, day and period name, with a suffix for the second-week half; a period
    // outside the name list falls back to its number.
    auto key = [&](int cls, int weekday, int period, bool second) {
        const std::string period_ = static_cast<size_t>(period - 1) < school.periodNames.size()
                                        ? school.periodNames[static_cast<size_t>(period - 1)]
                                        : std::to_string(period);
        return className[cls] + " " + dayName[weekday] + " " + period_ + (second ? "（双周）" : "");
    };
    RowSet before, after;
    // The stored lessons of classes in the check form `before`. A missing ishalf counts as 0, and
    // only ishalf 2 takes the second-week key.
    auto st = db.prepare("select theban, theday, thejie, ifnull(ishalf, 0), theke, thetea from kechenbd");
    while (st.step()) {
        const int cls = static_cast<int>(st.getInt(0));
        if (!check.lessons.contains(cls))
            continue;
        before[key(cls, static_cast<int>(st.getInt(1)), static_cast<int>(st.getInt(2)), st.getInt(3) == 2)] =
            nameOf(school.subjectNames, {}, static_cast<int>(st.getInt(4))) + " " +
            nameOf(school.teacherNames, {}, static_cast<int>(st.getInt(5)));
    }
    const int P = static_cast<int>(school.periodNames.size());
    // `after` holds the parsed lessons, with new subjects and teachers named from the check's
    // added lists.
    for (const auto& [cls, slots] : check.lessons)
        for (int s = 1; s <= school.slotCount(); ++s) {
            const auto& [first, second] = slots[static_cast<size_t>(s)];
            const int weekday = school.days[static_cast<size_t>((s - 1) / P)].first, period = (s - 1) % P + 1;
            for (const ImportLesson* l : {&first, &second})
                if (l->teacher)
                    after[key(cls, weekday, period, l == &second)] =
                        nameOf(school.subjectNames, check.newSubjects, l->subject) + " " +
                        nameOf(school.teacherNames, check.newTeachers, l->teacher);
        }
    ImportChanges c = compareRows("课程", before, after);
    // The stored count is every lesson row in kechenbd, including classes the sheet does not
    // touch.
    c.stored = static_cast<int>(db.queryInt("select count(*) from kechenbd"));
    return c;
}

}  // namespace qv::importing
