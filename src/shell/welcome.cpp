/*
 * Turns the data file's presence flags into the welcome page's state: which numbered steps may
 * open, which show a clear button, and the status line. A step opens only when every earlier step
 * has its data.
 */
#include "shell/welcome.h"

namespace qv::shell {

WelcomeState welcomeState(const store::PresenceFlags& f)
{
    WelcomeState w;
    // Step 1 is always open, and each nested check opens the next step. With classes and days but
    // no lesson counts, steps 1 to 3 are open and steps 1 and 2 show a clear button.
    w.stepEnabled[1] = true;
    if (f.HasClasses) {
        w.clearShown[1] = true;
        w.stepEnabled[2] = true;
        if (f.HasDays) {
            w.clearShown[2] = true;
            w.stepEnabled[3] = true;
            if (f.HasLessonCounts) {
                w.clearShown[3] = true;
                w.stepEnabled[4] = true;
                // Step 4's clear button follows HasTeachers alone, while steps 5 and 6 both wait
                // on assignments.
                w.clearShown[4] = f.HasTeachers;
                if (f.HasAssignments) {
                    w.stepEnabled[5] = true;
                    w.stepEnabled[6] = true;
                    if (f.HasTimetable) {
                        w.clearShown[6] = true;
                        w.notScheduledShown = false;
                    }
                }
            }
        }
    }
    // Names the first missing item, in the same order as the chain above.
    if (!f.HasClasses)
        w.statusText = "说明：请设置班级。";
    else if (!f.HasDays)
        w.statusText = "说明：请设置课时。";
    else if (!f.HasLessonCounts)
        w.statusText = "说明：请设置科目节数。";
    else if (!f.HasAssignments)
        w.statusText = "说明：请设置教师任课。";
    else if (!f.HasTimetable)
        w.statusText = "说明：未排课，点击“开始排课”进行自动排课。";
    else
        w.statusText = "说明：打开课程表，可以进行手工调课、打印课程表或导出至EXCEL或WPS。";
    return w;
}

std::string stepStatusText(int step)
{
    switch (step) {
    case 1: return "说明：设置年级、班级数量、名称。";
    case 2: return "说明：设置天数、课时、公共时段。";
    case 3: return "说明：设置科目数量、名称、各班节数。";
    case 4: return "说明：设置教师数量、名称、任课情况。";
    case 5: return "说明：开始计算机自动排课。";
    case 6: return "说明：打开课程表，可以查询、调整、打印、导出课程表。";
    // Steps run from 1 to 6; any other number gives empty text.
    default: return {};
    }
}

}  // namespace qv::shell
