#pragma once
// A small school and plan held in memory: grades, subjects and teachers by number, exams set
// with clock times on day numbers.

#include "invigilation/jiankao_plan.h"
#include "invigilation/jiankao_run.h"

#include <string>
#include <utility>
#include <vector>

namespace qv::test {

inline invigilation::School smallSchool(int grades, int subjects, int teachers)
{
    invigilation::School s;
    s.gradeNames.assign(1, "");
    for (int g = 1; g <= grades; ++g)
        s.gradeNames.push_back("初" + std::to_string(g));
    s.subjectNames.assign(1, "");
    for (int k = 1; k <= subjects; ++k)
        s.subjectNames.push_back("科" + std::to_string(k));
    s.teacherNames.assign(1, "");
    for (int t = 1; t <= teachers; ++t)
        s.teacherNames.push_back("师" + std::to_string(t));
    s.teaches.assign(static_cast<size_t>(teachers + 1), {});
    s.teachingSummary.assign(static_cast<size_t>(teachers + 1), {});
    return s;
}

inline void setExam(invigilation::Plan& plan, int grade, int subject, int day, const std::string& from,
                    const std::string& to)
{
    invigilation::Exam& e = plan.exams[{grade, subject}];
    e.examined = true;
    e.date = invigilation::dayNumber(2026, 6, day);
    e.start = invigilation::parseClock(from);
    e.end = invigilation::parseClock(to);
}

}  // namespace qv::test
