// Sheets a school really hands the imports, each reduced to the cell that matters: what the
// import makes of it, or the refusal it gives, naming the sheet, row and column.

#include "export/basedata_export.h"
#include "import/import_changes.h"
#include "import/list_imports.h"
#include "import/teacher_imports.h"
#include "import/timetable_import.h"
#include "invigilation/jiankao_plan.h"
#include "school_fixture.h"
#include "sheet_rows.h"
#include "teachers/teacher_page.h"
#include "text/names.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qv;
using test::sheetOf;

namespace {

// One day of two periods; 1班 and 2班; 语文, 数学 and "LAT 1"; 王明 teaches 语文 in 1班, 李华
// teaches 数学 to both classes merged.
struct School : test::SchoolFile {
    // Each case builds a fresh School, so a case that adds a teacher or changes a page leaves the
    // next case untouched.
    School() : SchoolFile({1}, 2, 0, 0)
    {
        addGrade(1, "初一");
        addClass(1, 1, "1班");
        addClass(2, 1, "2班");
        addSubject(1, "语文");
        addSubject(2, "数学");
        addSubject(3, "LAT 1");
        addTeacher(1, "王明");
        addTeacher(2, "李华");
        db().exec("insert into kemujieshu values(1,1,50),(1,2,50),(2,1,40),(2,2,40),(3,1,10)");
        // Only 李华's two rows carry a fifth argument, and the outcomes that expect "merged 2" count
        // the demands left with a non-zero RenkeHeban.
        addAssignment(1, 1, 1, 50);
        addAssignment(2, 1, 2, 40, 1);
        addAssignment(2, 2, 2, 40, 1);
    }
};

// What an assignments import made of the page: its rows, the roster's size, merged demands.
std::string assignmentsOutcome(const sheets::Sheet& sheet, School& f)
{
    teachers::TeacherPage page = teachers::loadTeacherPage(f.db());
    // The copy is taken before the import changes the page, so compareRows can diff the rows from
    // before against the rows after.
    const teachers::TeacherPage before = page;
    const importing::ImportCount read = importing::importAssignments(sheet, page);
    std::string out;
    for (const auto& [key, value] : importing::assignmentRows(page))
        out += key + ":" + value + " ";
    int merged = 0;
    // Each demand slot in use with a non-zero RenkeHeban adds one, since the bool sums as 0 or 1.
    for (int d = 0; d < page.demandSlots(); ++d)
        merged += page.inUse(d) && page.RenkeHeban[static_cast<size_t>(d)] != 0;
    out += "| teachers " + std::to_string(page.rows.size()) + " | merged " + std::to_string(merged);
    importing::ImportChanges changes =
        importing::compareRows("任课", importing::assignmentRows(before), importing::assignmentRows(page));
    // The import's matchedNothing is copied over so forceNeeded can demand --force when the sheet
    // named nothing the school already holds.
    changes.matchedNothing = read.matchedNothing;
    if (const auto why = importing::forceNeeded(changes))
        out += " | needs --force: " + *why;
    return out;
}

}  // namespace

TEST(CraftedSheets, EachGivesItsOutcome)
{
    // The exam-room case captures this by reference; it lives until the loop at the end has run
    // every case.
    const std::string longName(10'000, 'x');
    struct Case {
        const char* item;
        std::function<std::string(School&)> run;
        const char* says;  // a part of the outcome or of the refusal
    };
    const Case cases[] = {
        {"a title row above the header",
         [](School& f) {
             // The header sits in row 2, so the import refuses at row 1, column 1, and the
             // SheetRefusal becomes the outcome in the loop below.
             return assignmentsOutcome(sheetOf({{"2026学年任课表"}, {"科目", "1班"}, {"语文", "王明"}}), f);
         },
         "工作表“s”第1行第1列：表头应在第1行"},
        {"the lesson-count sheet given as assignments",
         [](School& f) {
             // None of the lesson-count sheet's names match an assignment, so the page is not
             // refused but the outcome asks for --force.
             return assignmentsOutcome(exporting::lessonCountsBook(basedata::loadSubjectPage(f.db())).sheet(0), f);
         },
         "needs --force: 表中没有与现有数据对应的名称"},
        {"a blank row and a blank column inside the sheet",
         [](School& f) {
             // The empty third column and the empty third row are skipped, and every class-subject
             // pair still lands on its teacher.
             return assignmentsOutcome(
                 sheetOf({{"科目", "1班", "", "2班"}, {"语文", "王明", "", "王明"}, {}, {"数学", "李华", "", "李华"}}), f);
         },
         "1班<数学>李华:4节 1班<语文>王明:5节 2班<数学>李华:4节 2班<语文>王明:5节 | teachers 2 | merged 2"},
        {"names with blanks of both widths around them",
         [](School& f) {
             // Full-width and narrow blanks around a name are trimmed away before it is matched.
             return assignmentsOutcome(
                 sheetOf({{"科目", " 1班"}, {"语文\xE3\x80\x80", "王明\xE3\x80\x80"}, {"数学", "李华 "}}), f);
         },
         "1班<数学>李华:4节 1班<语文>王明:5节 | teachers 2"},
        {"a carriage return the spreadsheet kept at the end of a name",
         [](School& f) { return assignmentsOutcome(sheetOf({{"科目", "1班"}, {"语文\r", "王明\r\n"}}), f); },
         "1班<语文>王明:5节 | teachers 2"},
        {"the assignments the program wrote, merged group and all",
         [](School& f) {
             // Only the tail is checked: the exported merged group must read back as two merged
             // demands.
             return assignmentsOutcome(
                 exporting::assignmentBook(exporting::loadAssignmentData(f.db())).sheet(0), f);
         },
         "| teachers 2 | merged 2"},
        {"teacher names holding commas, alone and in pairs",
         [](School& f) {
             // The name holds commas, so "H. ATO, S.Pd.,3,王明,2" must still split into name and
             // count pairs: 3 lessons for teacher 3 and 2 for 王明 in 2班.
             f.addTeacher(3, "H. ATO, S.Pd.");
             return assignmentsOutcome(
                 sheetOf({{"科目", "1班", "2班"}, {"语文", "H. ATO, S.Pd.", "H. ATO, S.Pd.,3,王明,2"}}), f);
         },
         "1班<语文>H. ATO, S.Pd.:5节 2班<语文>H. ATO, S.Pd.:3节 2班<语文>王明:2节 | teachers 3"},
        {"a control character in a teacher's name",
         [](School& f) {
             // Rows and columns count from 1, so the name cell under the header is row 2, column
             // 2.
             return assignmentsOutcome(sheetOf({{"科目", "1班"}, {"语文", "王\x01明"}}), f);
         },
         "工作表“s”第2行第2列：教师姓名含有换行或其他控制字符"},
        {"a line break inside a new subject's name",
         [](School& f) {
             basedata::SubjectPage page = basedata::loadSubjectPage(f.db());
             // The count is only returned if the import passes; here it refuses, and the message
             // comes from the exception.
             return std::to_string(importing::importLessonCounts(sheetOf({{"科目", "初一"}, {"物\n理", "2"}}), page).added);
         },
         "工作表“s”第2行第1列：科目名称含有换行或其他控制字符"},
        {"invalid UTF-8 in a class name",
         [](School& f) {
             basedata::ClassPage page = basedata::loadClassPage(f.db());
             // The byte 0xFF never occurs in valid UTF-8, so the class name is refused as
             // unreadable.
             return std::to_string(importing::importGradesAndClasses(sheetOf({{"初二"}, {"1\xFF班"}}), page).added);
         },
         "工作表“s”第2行第1列：班级名称含有无法识别的字符"},
        {"a subject name holding a blank in the whole-school sheet",
         [](School& f) {
             // Row 1 holds the day, row 3 the periods, and row 4 the class with one cell per
             // period, each line a subject and a teacher.
             sheets::Sheet s("总课程表");
             s.setText(1, 2, "星期一");
             s.setText(3, 2, "第1节");
             s.setText(3, 3, "第2节");
             s.setText(4, 1, "1班");
             s.setText(4, 2, "LAT 1\n王明");
             // "LAT 1" holds a blank, so splitting "LAT 1 王明" on blanks must still find the known
             // subject rather than a subject "LAT" and a teacher "1 王明".
             s.setText(4, 3, "LAT 1 王明\n语文 李华");
             const importing::ImportSchool school = importing::loadImportSchool(f.db());
             const importing::TimetableSheetCheck check = importing::checkTimetableSheet(s, school);
             if (!check.ok())
                 return check.errors.front();
             std::string out;
             for (const auto& [key, units] : check.assignmentUnits)
                 out += school.subjectNames[static_cast<size_t>(std::get<2>(key))] + "/" +
                        school.teacherNames[static_cast<size_t>(std::get<1>(key))] + "/" + std::to_string(units) + " ";
             // "new 0" shows every subject and teacher in the sheet matched one the school already
             // has.
             return out + "new " + std::to_string(check.newSubjects.size() + check.newTeachers.size());
         },
         "LAT 1/王明/15 语文/李华/5 new 0"},
        {"an exam room's name of 10,000 characters",
         [&](School&) {
             invigilation::Plan plan;
             // The 10,000-character name is refused against the 50-character limit before anything
             // is added to the plan.
             return std::to_string(
                 invigilation::importExamRooms(sheetOf({{"试室名称", "人数"}, {longName, "1"}}), plan, 1));
         },
         "工作表“s”第2行第1列：试室名称最多50个字"},
        {"a shared room's name of 51 characters",
         [](School&) {
             std::vector<basedata::RoomRow> rooms;
             // Fifty-one characters is one past the same 50-character limit.
             return std::to_string(importing::importRooms(sheetOf({{"名称"}, {std::string(51, 'r')}}), rooms).added);
         },
         "工作表“s”第2行第1列：场室名称最多50个字"},
    };
    for (const Case& c : cases) {
        School f;
        std::string outcome;
        // A refusal is turned into the outcome text, so results and refusals are checked alike by
        // a substring search.
        try {
            outcome = c.run(f);
        } catch (const text::SheetRefusal& e) {
            outcome = e.what();
        }
        EXPECT_NE(outcome.find(c.says), std::string::npos) << c.item << "\n  gave: " << outcome;
    }
}

TEST(CraftedSheets, NamesAreTrimmedOfBothBlanksAndRefusedByOneRule)
{
    // Leading and trailing blanks of both widths, tabs and line ends go, but the blank inside the
    // name stays.
    EXPECT_EQ(text::trimmedName("\xE3\x80\x80 张 三\t\xE3\x80\x80\r\n"), "张 三");
    EXPECT_TRUE(text::sameName("LAT 1 ", "LAT 1"));
    // Trailing blanks are ignored when names are compared, but an inner blank is part of the name.
    EXPECT_FALSE(text::sameName("LAT 1", "LAT1"));
    // A null message means the name must pass; 50 characters passes and 51 is refused at the limit
    // of 50.
    const std::pair<std::string, const char*> cases[] = {
        {"张三", nullptr},
        {"Ünïcødé 名", nullptr},
        {std::string(50, 'x'), nullptr},
        {std::string(51, 'x'), "最多50个字"},
        {"a\x7F", "控制字符"},
        {"a\xC2\x85", "控制字符"},    // C1 NEL
        {"a\xC0\xAF", "无法识别"},    // overlong "/"
        {"a\xED\xA0\x80", "无法识别"},  // a surrogate
        {"a\xE4\xB8", "无法识别"},    // cut short
    };
    for (const auto& [name, says] : cases) {
        const auto problem = text::nameProblem(name, 50);
        if (!says)
            EXPECT_FALSE(problem) << name << ": " << *problem;
        else
            EXPECT_NE(problem.value_or("").find(says), std::string::npos) << name;
    }
}

// What is typed meets the rule the imports apply: every page that keeps a name refuses a control
// character before it saves.
TEST(CraftedSheets, TypedNamesMeetTheSameRule)
{
    School f;
    // The escape byte 0x1B is a control character placed in the middle of an otherwise valid name.
    const std::string bad = "王\x1B明";
    basedata::ClassPage classes = basedata::loadClassPage(f.db());
    classes.grades[0].classes[0].name = bad;
    basedata::SubjectPage subjects = basedata::loadSubjectPage(f.db());
    subjects.rows[0].name2 = bad;
    std::vector<basedata::RoomRow> rooms{{bad, "1", "1", 0}};
    teachers::TeacherPage teachersPage = teachers::loadTeacherPage(f.db());
    teachersPage.TeaName[1] = bad;
    invigilation::Plan plan;
    invigilation::addRoom(plan, 1, bad, 1);
    // A page that accepts the bad name yields a default problem whose empty message fails the
    // check below.
    const std::pair<const char*, std::string> refusals[] = {
        {"class", basedata::validateClassPage(classes).value_or(basedata::ClassProblem{}).message},
        {"subject", basedata::validateSubjectPage(subjects).value_or(basedata::SubjectProblem{}).message},
        {"room", basedata::validateRooms(rooms).value_or(basedata::RoomProblem{}).message},
        {"teacher", teachers::teacherNameProblem(teachersPage).value_or("")},
        {"exam room", invigilation::checkRooms(plan).value_or(invigilation::RoomProblem{}).message},
    };
    for (const auto& [what, message] : refusals)
        EXPECT_NE(message.find("控制字符"), std::string::npos) << what << ": " << message;
}
