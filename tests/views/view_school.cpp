/*
 * Fills a model in memory with a small fixed school: two days of two morning and two afternoon
 * periods, three classes, three teachers and three subjects. Demands are taken in the order given,
 * and every grid, mark, lock and condition table is sized for those counts and left empty.
 */
#include "view_school.h"

namespace qv::test {

void makeViewSchool(engine::TimetableModel& m, const std::vector<DemandRow>& demands)
{
    // Index 0 of each name table is left blank, so days, parts and ids count from 1.
    m.WeekName = {" ", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    m.NoonName = {"", "上午", "下午", "晚上"};
    m.theDay = 2;
    // Day ordinals 1 and 2 are selected and map one to one onto week days 1 and 2.
    m.DaySel = {false, true, true};
    m.DayToWeek = {0, 1, 2};
    m.WeektoDay = {0, 1, 2};
    // Two morning, two afternoon and no evening periods give four periods a day, which matches
    // slot() in the header: day 2, period 3 → (2 − 1) × 4 + 3 = 7.
    m.mor = 2;
    m.aft = 2;
    m.nig = 0;
    for (int p = 1; p <= engine::kMaxPeriods; ++p)
        m.JieName[static_cast<size_t>(p)] = "第" + std::to_string(p) + "节";
    // Called after the period counts are set, since it derives where each period lies from them.
    m.JieAtWhere();
    m.MaxBanID = 3;
    m.BanName = {"", "一年1班", "一年2班", "一年3班"};
    m.BanInJi = {0, 1, 1, 1};
    m.JiName = {"", "一年级"};
    // Called once BanName and BanInJi are filled, since it indexes the classes from them.
    m.indexClasses();
    m.TeaOldNum = 3;
    m.TeaName = {"", "张三", "李四", "王五"};
    m.TeaName2 = {"", "张", "", ""};
    m.KemuOldNum = 3;
    m.KemuName = {"", "语文", "数学", "美术"};
    m.KemuName2 = {"", "语", "", ""};
    m.maxjie = m.roomid = m.lianpai = {0, 0, 0, 0};
    m.SubjectJdyz = {0, 0, 0, 0};
    m.RenKeNum = static_cast<int32_t>(demands.size());
    m.RenkeBan.clear();
    m.RenkeTea.clear();
    m.RenkeKe.clear();
    m.RenkeJieshu.clear();
    m.RenkeHeban.clear();
    m.KemuJieshu.clear();
    for (const DemandRow& d : demands) {
        m.RenkeBan.push_back(d.cls);
        m.RenkeTea.push_back(d.teacher);
        m.RenkeKe.push_back(d.subject);
        m.RenkeJieshu.push_back(d.units);
        m.RenkeHeban.push_back(d.heban);
        // Class in the high 32 bits and subject in the low 32. For example, class 2 and subject 3
        // give (2 << 32) | 3, and units add up over every row with the same pair.
        const uint64_t key = (static_cast<uint64_t>(d.cls) << 32) | static_cast<uint32_t>(d.subject);
        m.KemuJieshu[key] += d.units;
    }
    // The demand arrays must be complete before indexing, and grids are allocated from the
    // finished counts.
    m.indexDemands();
    m.allocateGrids();
    m.GudinKe.assign(m.MaxBanID + 1, m.slotCols(), 0);
    m.ClassLock.assign(static_cast<size_t>(m.MaxBanID + 1), 0);
    m.TeacherLock.assign(static_cast<size_t>(m.TeaOldNum), 0);
    m.TeshuKe.reset(m.KemuOldNum + 1, m.MaxBanID + 1, m.slotCols());
    m.TeshuTea.assign(m.TeaOldNum + 1, m.slotCols(), 0);
    m.CondClassPeriod.reset(engine::kMaxPeriods + 1);
    // Eight day entries, matching the eight week names; four parts, matching the four noon names.
    m.CondClassDay.reset(8);
    m.CondClassPart.reset(4);
    m.CondTeacherPeriod.reset(m.TeaOldNum + 1, engine::kMaxPeriods + 1);
    m.CondTeacherDay.reset(m.TeaOldNum + 1, 8);
    m.CondTeacherPart.reset(m.TeaOldNum + 1, 4);
    m.TeacherPartner.assign(static_cast<size_t>(m.TeaOldNum + 1), 0);
}

}  // namespace qv::test
