// The weights dialog's save, the basic-data rows and the workload sheets.

#include "engine/inputs.h"
#include "school_fixture.h"
#include "stats/basic_data.h"
#include "stats/subject_weights.h"
#include "stats/workload_report.h"

#include <gtest/gtest.h>

namespace qv::stats {
namespace {

// Weights are typed as text and stored as tenths, cut off rather than rounded: "1.25" gives 12 and
// "2.05" gives 20. Padding, a plus sign and exponents are accepted. Empty text, commas, a second
// point, inf, nan, an out-of-range 1e12 and full-width digits give nothing.
TEST(SubjectWeights, typedWeightsBecomeTruncatedTenths)
{
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"1", 10},   {"1.5", 15},    {"1.25", 12}, {"0.3", 3},   {"2.05", 20},   {" 0.7 ", 7},  {"+2", 20},
        {"-0.5", -5}, {"0", 0},      {"1e1", 100}, {"", {}},     {"  ", {}},     {"abc", {}},   {"1,5", {}},
        {"1.5.1", {}}, {"inf", {}}, {"nan", {}},  {"1e12", {}}, {"１.５", {}},
    };
    for (const auto& [text, tenths] : cases)
        EXPECT_EQ(weightTenths(text), tenths) << "\"" << text << "\"";
}

// The fixture has three subjects: subject 1 with no stored weight, subject 2 with 15, and subject
// 3 left as addSubject stored it, which reads back as 10.
class WeightsFile : public ::testing::Test {
protected:
    WeightsFile() : f({1}, 1, 0, 0)
    {
        f.addSubject(1, "语文");
        f.addSubject(2, "体育");
        f.addSubject(3, "音乐");
        f.db().exec("update kemubd set kemuqz = null where kemuid = 1");
        f.db().exec("update kemubd set kemuqz = 15 where kemuid = 2");
    }
    std::vector<int64_t> stored()
    {
        std::vector<int64_t> v;
        // coalesce turns a null into -1, so a missing weight stays distinct from a stored value.
        auto st = f.db().prepare("select coalesce(kemuqz, -1) from kemubd order by kemuid");
        while (st.step())
            v.push_back(st.getInt(0));
        return v;
    }
    test::SchoolFile f;
};

TEST_F(WeightsFile, rowsShowTheWeightOrOneWhenNoneIsStored)
{
    const auto rows = loadWeightRows(f.db());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].weight, "1");
    EXPECT_EQ(rows[1].weight, "1.5");
    EXPECT_EQ(rows[2].name, "音乐");
    // The vector has a slot 0 plus one slot per subject id, and a null weight reads as 10, meaning
    // a weight of one.
    EXPECT_EQ(loadSubjectWeights(f.db()), (std::vector<int32_t>{10, 10, 15, 10}));
}

TEST_F(WeightsFile, theFirstWeightThatIsNoNumberIsNamedAndNothingIsWritten)
{
    auto rows = loadWeightRows(f.db());
    rows[0].weight = "2";
    // "一" is not a number, so the message names 体育. The empty row after it is not the one named,
    // and the first row's valid "2" is not written either, as stored() shows.
    rows[1].weight = "一";
    rows[2].weight = "";
    EXPECT_EQ(saveSubjectWeights(f.db(), rows), "请将“权重”请录为数值（体育）");
    EXPECT_EQ(stored(), (std::vector<int64_t>{-1, 15, 10}));

    rows[1].weight = "1.25";
    rows[2].weight = "0.3";
    // nullopt means the save went through: 2 becomes 20, 1.25 becomes 12 and 0.3 becomes 3.
    EXPECT_EQ(saveSubjectWeights(f.db(), rows), std::nullopt);
    EXPECT_EQ(stored(), (std::vector<int64_t>{20, 12, 3}));
}

TEST_F(WeightsFile, aSaveThatFailsPartWayLeavesEveryWeightAsItWas)
{
    // The trigger aborts only the update of subject 3, which comes after subjects 1 and 2 in row
    // order. The unchanged result then shows the earlier updates were undone as well.
    f.db().execScript("create trigger fail_third before update on kemubd when new.kemuid = 3 "
                      "begin select raise(abort, 'injected'); end;");
    auto rows = loadWeightRows(f.db());
    for (auto& r : rows)
        r.weight = "3";
    EXPECT_THROW(saveSubjectWeights(f.db(), rows), store::DbError);
    EXPECT_EQ(stored(), (std::vector<int64_t>{-1, 15, 10}));
}

TEST(BasicData, sixRowsSayWhatIsPlacedAndWhatIsLeft)
{
    // The expected rows show these arguments give five days with 4 morning, 3 afternoon and 1
    // evening period.
    test::SchoolFile f({1, 2, 3, 4, 5}, 4, 3, 1);
    f.addSchool(2, 2, 2);
    // The assignments hold 20 and 15 tenths, 3.5 lessons in all. Of the two lessons added next,
    // one counts as a half, which gives 1.5 placed and 2 left.
    f.addAssignment(1, 1, 1, 20);
    f.addAssignment(2, 2, 2, 15);
    f.addLesson(1, 1, 1, 1, 1);
    f.addLesson(2, 1, 2, 2, 2, 1);
    engine::TimetableModel m;
    engine::loadBaseData(f.db(), m);
    engine::LoadKechenMin(f.db(), m);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"总课时数", "5天×8节=40节"},
        {"每天节数", "上午:4节;下午:3节;晚上:1节"},
        {"班数", "共2班"},
        {"课程数", "共2科"},
        {"教师数", "共2人"},
        {"任课总数", "任课总数共3.5节，已排1.5节，还有2节未排"},
    };
    EXPECT_EQ(basicDataRows(m), expected);

    // Two more lessons bring the placed count to 3.5, and the "还有…未排" clause is left out once
    // nothing remains.
    f.addLesson(2, 2, 1, 1, 1);
    f.addLesson(3, 1, 2, 2, 2);
    // Only the lessons are reloaded; the base data already in m stays as it is.
    engine::LoadKechenMin(f.db(), m);
    EXPECT_EQ(basicDataRows(m)[5].second, "任课总数共3.5节，已排3.5节");
}

TEST(WorkloadSheets, theActualWorkloadHasTitleHeaderNumbersAndSums)
{
    const Date from = *parseDate("2026-06-01"), to = *parseDate("2026-06-30");
    // Months and days appear without zero padding.
    EXPECT_EQ(actualWorkloadName(from, to), "教师任课统计（2026-6-1~2026-6-30）");
    const std::vector<WorkloadRow> rows{{"1", "王一", "10", "4", "-6", "10", "4", "-6"},
                                        {"2", "李二", "2.5", "2.5", "", "3.5", "3", ""}};
    // The sheet has the title in row 1, the header in row 2, data from row 3, and a sum row after
    // the data.
    const sheets::Workbook book = actualWorkloadBook(rows, from, to);
    const sheets::Sheet& s = book.sheet(0);
    EXPECT_EQ(s.value(1, 1), "2026-6-1——2026-6-30教师工作量统计");
    for (int c = 1; c <= 8; ++c)
        EXPECT_EQ(s.value(2, c), kWorkloadColumns[static_cast<size_t>(c - 1)]);
    EXPECT_EQ(s.value(3, 2), "王一");
    ASSERT_NE(s.find(3, 5), nullptr);
    // Numeric text becomes a Number cell, and an empty string, as at (4, 5), becomes no cell at
    // all.
    EXPECT_EQ(s.find(3, 5)->kind, sheets::Cell::Kind::Number);
    EXPECT_EQ(s.find(3, 5)->number, -6);
    EXPECT_EQ(s.find(4, 3)->number, 2.5);
    EXPECT_EQ(s.find(4, 5), nullptr);
    EXPECT_EQ(s.value(5, 2), "合计");
    // With two data rows, the sum row is row 5 and covers rows 3 to 4 of each numeric column.
    EXPECT_EQ(s.value(5, 3), "=SUM(C3:C4)");
    EXPECT_EQ(s.value(5, 8), "=SUM(H3:H4)");
    // Each sum carries its value: a reader that shows stored values without calculating (a
    // viewer, a print of the file) must not see 0.
    for (int c = 3; c <= 8; ++c) {
        // A missing cell counts as 0, matching the empty column 5 of the second row.
        const auto at = [&](int row) { return s.find(row, c) ? s.find(row, c)->number : 0.0; };
        EXPECT_EQ(s.find(5, c)->number, at(3) + at(4)) << "column " << c;
    }
    // Nothing is written below the sum row.
    EXPECT_EQ(s.lastRow(), 5);
}

TEST(WorkloadSheets, theWeeklySheetListsEachTeachersAssignmentsInDemandOrder)
{
    exporting::AssignmentData d;
    // Slot 0 is empty, so ids index these names directly.
    d.classNames = {"", "一(1)班", "一(2)班"};
    d.subjectNames = {"", "语文", "数学"};
    d.teacherNames = {"", "王一", "李二", "赵三"};
    // Read through the expectations, each demand is teacher, class, subject and tenths. The demand
    // for teacher 0 appears in no row.
    d.demands = {{1, 1, 1, 50}, {2, 1, 2, 45}, {0, 2, 2, 50}, {1, 2, 1, 35}};
    const sheets::Workbook book = weeklyWorkloadBook(d);
    const sheets::Sheet& s = book.sheet(0);
    EXPECT_EQ(s.value(1, 1), "姓名");
    EXPECT_EQ(s.value(1, 2), "节数");
    EXPECT_EQ(s.value(1, 3), "任课");
    EXPECT_EQ(s.value(2, 1), "王一");
    // 王一 has 50 + 35 tenths, which is 8.5 lessons, and the texts follow demand order.
    EXPECT_EQ(s.find(2, 2)->number, 8.5);
    EXPECT_EQ(s.value(2, 3), "一(1)班【语文】5节");
    EXPECT_EQ(s.value(2, 4), "一(2)班【语文】3.5节");
    EXPECT_EQ(s.find(3, 2)->number, 4.5);
    EXPECT_EQ(s.value(3, 3), "一(1)班【数学】4.5节");
    // A teacher without assignments keeps an empty count.
    EXPECT_EQ(s.value(4, 1), "赵三");
    EXPECT_EQ(s.find(4, 2), nullptr);
    // Columns fit their longest text: "一(1)班【数学】4.5节" is 7 wide characters and 6 narrow.
    EXPECT_EQ(s.columnWidth(3), 7 * 2 + 6 + 1);
}

}  // namespace
}  // namespace qv::stats
