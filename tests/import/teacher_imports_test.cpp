/*
 * Checks how the teacher imports fill a TeacherPage. It covers assignment cells that name teachers
 * with or without counts, an exported assignment sheet read back unchanged, teacher names added
 * from a list, and the two templates. School supplies one grade with 1班 and 2班, 语文 at 50 and 数学 at
 * 40 units per class, and one stored assignment of teacher 王.
 */
#include "export/basedata_export.h"
#include "import/teacher_imports.h"
#include "school_fixture.h"
#include "sheet_rows.h"
#include "teachers/teacher_page.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qv;
using test::sheetOf;

namespace {

// "teacher:units" of every demand of a class and subject, in demand order.
std::vector<std::string> cell(const teachers::TeacherPage& page, int banid, int kemuid)
{
    // cellDemands gives demand indices. Each one maps through RenkeTea to the teacher's name in
    // TeaName and to its units in RenkeJieshu.
    std::vector<std::string> out;
    for (int d : teachers::cellDemands(page, banid, kemuid))
        out.push_back(page.TeaName[page.RenkeTea[static_cast<size_t>(d)]] + ":" +
                      std::to_string(page.RenkeJieshu[static_cast<size_t>(d)]));
    return out;
}

struct School : test::SchoolFile {
    School() : SchoolFile({1, 2, 3, 4, 5}, 4, 4, 0)
    {
        addGrade(1, "初一");
        addClass(1, 1, "1班");
        addClass(2, 1, "2班");
        addSubject(1, "语文");
        addSubject(2, "数学");
        addTeacher(1, "王");
        db().exec("insert into kemujieshu values(1,1,50),(1,2,50),(2,1,40),(2,2,40)");
        addAssignment(1, 1, 1, 50);
    }
};

}  // namespace

TEST(TeacherImports, CellsGiveOneTeacherTheRestOrPairsTheirCounts)
{
    School f;
    teachers::TeacherPage page = teachers::loadTeacherPage(f.db());
    // Counts are lessons times ten. 甲,2,乙,1.5 pairs names with counts, giving 20 and 15, and the
    // later single 丙 gets the 15 left of 50. In 2班, 乙 without a count is not kept and 丁 takes the
    // remaining 30. 乙,2.3 gives 23, and the 无此班 column and 无此科 row add nothing.
    const auto sheet = sheetOf({
        {"科目", "1班", "2班", "无此班"},
        {"语文", "甲,2,乙,1.5", "甲,2,乙", "王"},
        {"无此科", "王", "王"},
        {"数学", "王", "乙,2.3"},
        {"语文", "丙", "丁"},  // the same subject again: single names get what is left
    });
    EXPECT_EQ(importing::importAssignments(sheet, page).added, 7);
    EXPECT_EQ(cell(page, 1, 1), (std::vector<std::string>{"甲:20", "乙:15", "丙:15"}));
    EXPECT_EQ(cell(page, 2, 1), (std::vector<std::string>{"甲:20", "丁:30"}));
    EXPECT_EQ(cell(page, 1, 2), (std::vector<std::string>{"王:40"}));
    EXPECT_EQ(cell(page, 2, 2), (std::vector<std::string>{"乙:23"}));
    // New teachers joined the roster once each; the stored assignment was replaced.
    EXPECT_EQ(page.rows.size(), 5u);
    EXPECT_EQ(teachers::totalAssignedUnits(page), 20 + 15 + 15 + 20 + 30 + 40 + 23);
}

TEST(TeacherImports, ExportedAssignmentsImportAsTheSameDemands)
{
    School f;
    f.addTeacher(2, "李");
    f.addAssignment(2, 2, 1, 30);
    f.addAssignment(1, 2, 1, 20);
    f.addAssignment(2, 1, 2, 40);
    f.addAssignment(1, 2, 2, 40);
    // The sheet carries both teachers' assignments in both classes. Read back, each cell must hold
    // the same demands in any order, and the roster must stay as it was.
    const sheets::Workbook book = exporting::assignmentBook(exporting::loadAssignmentData(f.db()));
    const teachers::TeacherPage before = teachers::loadTeacherPage(f.db());
    teachers::TeacherPage page = teachers::loadTeacherPage(f.db());
    importing::importAssignments(book.sheet(0), page);
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    for (int c : {1, 2})
        for (int k : {1, 2})
            EXPECT_EQ(sorted(cell(page, c, k)), sorted(cell(before, c, k))) << c << "," << k;
    EXPECT_EQ(page.rows, before.rows);
}

TEST(TeacherImports, NamesAreAddedEveryTimeAndTemplatesHaveTheHeaders)
{
    School f;
    teachers::TeacherPage page = teachers::loadTeacherPage(f.db());
    // The header row is skipped and 张 三 loses its blank. Every run adds all three names again, so
    // two runs leave 王 plus six rows.
    const auto sheet = sheetOf({{"姓名", "简称"}, {"张 三", "张"}, {"李四", ""}, {" ", "x"}, {"赵六"}});
    // The blank row is skipped, not the end of the list.
    EXPECT_EQ(importing::importTeacherNames(sheet, page).added, 3);
    EXPECT_EQ(importing::importTeacherNames(sheet, page).added, 3);
    ASSERT_EQ(page.rows.size(), 7u);
    EXPECT_EQ(page.TeaName[static_cast<size_t>(page.rows[1])], "张三");
    EXPECT_EQ(page.TeaName2[static_cast<size_t>(page.rows[1])], "张");
    EXPECT_EQ(page.rows[1], 2);  // the smallest free number above the loaded ones

    // The assignments template lists classes across row 1 after 科目 and subjects down column 1,
    // with empty cells. The lesson counts template puts grades across and subjects down.
    const sheets::Workbook t = importing::assignmentsTemplate(page);
    EXPECT_EQ(t.sheet(0).value(1, 1), "科目");
    EXPECT_EQ(t.sheet(0).value(1, 3), "2班");
    EXPECT_EQ(t.sheet(0).value(3, 1), "数学");
    EXPECT_EQ(t.sheet(0).value(2, 2), "");
    const sheets::Workbook counts = importing::lessonCountsTemplate(page.base);
    EXPECT_EQ(counts.sheet(0).value(1, 2), "初一");
    EXPECT_EQ(counts.sheet(0).value(2, 1), "语文");
}
