#pragma once
// Who may invigilate where: a teacher's score for one exam room, taken against a trial
// assignment, each rule a function of its own; the automatic run that fills every room, the
// candidates of the manual choice, and the room check for double-booked rooms.

#include "invigilation/jiankao_plan.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::invigilation {

// What the school gives a plan: names, and which grades and subjects each teacher teaches.
struct School {
    std::vector<std::string> gradeNames;    // by jiid (index 0 unused)
    std::vector<std::string> subjectNames;  // by kemuid
    std::vector<std::string> teacherNames;  // by teaid
    // (grade, subject) pairs each teacher teaches, by teaid.
    std::vector<std::vector<std::pair<int, int>>> teaches;
    // "任课情况" of each teacher, by teaid.
    std::vector<std::string> teachingSummary;
    int maxGrade() const { return static_cast<int>(gradeNames.size()) - 1; }
    int maxSubject() const { return static_cast<int>(subjectNames.size()) - 1; }
    int teacherCount() const { return static_cast<int>(teacherNames.size()) - 1; }
};
School loadSchool(store::Database& db);

// One invigilator place held in the trial assignment.
struct Duty {
    int grade, subject, room;
};

// The assignment a run or a manual choice works against.
struct Trial {
    std::vector<int> duties;              // by teacher
    std::vector<std::vector<Duty>> held;  // by teacher: the places that count
    float average = 0;
};

// The cell a teacher is scored for.
struct Place {
    int grade, subject, room;
};

// ---- the score, rule by rule ----
bool isNever(const Plan& plan, int t);
int mustBonus(const Plan& plan, const Trial& trial, int t);
bool timeClash(const Plan& plan, const Trial& trial, int t, const Place& p);
bool avoided(const Plan& plan, const School& school, int t, const Place& p);
int balanceBonus(const Plan& plan, const Trial& trial, int t);
int teachingBonus(const Plan& plan, const School& school, int t, const Place& p);
int sameDayBonus(const Plan& plan, const Trial& trial, int t, const Place& p);
bool halfDayClash(const Plan& plan, const Trial& trial, int t, const Place& p);
int sameRoomBonus(const Plan& plan, const Trial& trial, int t, const Place& p);
int wholeHalfDayBonus(const Plan& plan, const Trial& trial, int t, const Place& p);
// 0: not allowed.
int teacherScore(const Plan& plan, const School& school, const Trial& trial, int t, const Place& p);

// Keys and values sorted together, highest key first, by the classic recursive quicksort.
void quickSortDescending(std::vector<int>& keys, std::vector<int>& values, int lo, int hi);

// Places needed / teachers without the never flag; 0 when there is no such teacher.
float averageDuties(const Plan& plan, int teacherCount);
// The plan's assignment as a trial, without the cell `skip` (room 0: skip nothing).
Trial trialOf(const Plan& plan, int teacherCount, const Place& skip = {0, 0, 0});

struct RunSummary {
    int rooms = 0;    // exam rooms to watch (first slot not −1)
    int covered = 0;  // of them, with every place filled
    int places = 0, filled = 0;
    int clashes = 0;  // a teacher in two rooms at overlapping times
};
// Fills every room of every exam; the same seed gives the same plan. `progress` hears the
// number of grades done and the number of grades after each grade.
void runAssignment(Plan& plan, const School& school, uint32_t seed,
                   const std::function<void(int done, int total)>& progress = {});
RunSummary summarise(const Plan& plan, int teacherCount);

// Manual choice: teachers with a positive score, best first, with their scores.
struct Candidate {
    int teacher, score;
};
std::vector<Candidate> candidates(const Plan& plan, const School& school, const Place& p);
inline constexpr const char* kNoCandidate = "无法找到能在此处监考的教师。";
// The picker's ticks: a room for one takes the new tick in place of the old one; a fuller room
// refuses a tick beyond its count.
enum class TickResult { Taken, Replaced, Full };
TickResult tickCandidate(std::vector<int>& ticked, int teacher, int count);
std::string roomFullMessage(int count);
std::string pickerCaption(int candidateCount);
// "该试室需n名监考教师…" with the ticked names.
std::string pickerInfo(int count, const std::vector<std::string>& tickedNames);
// A teacher's duties as the picker shows them: the plan's, with this cell's present
// invigilators taken out and the ticked ones put in.
int pickerDuties(const Plan& plan, const Place& p, const std::vector<int>& ticked, int teacher);
// Fills the cell with the ticked teachers in order and recounts duties.
void setCellTeachers(Plan& plan, const Place& p, const std::vector<int>& teachers, int teacherCount);
// Cell commands "清空此处-", "此处不排×", "恢复此处√".
void clearCell(Plan& plan, const Place& p, int teacherCount);
void markNoInvigilation(Plan& plan, const Place& p, int teacherCount);
void restoreInvigilation(Plan& plan, const Place& p, int teacherCount);

// Lines for rooms two exams use at overlapping times; empty when none.
std::string roomCheck(const Plan& plan, const School& school);

// The grade list's texts: examined subjects in subject order, used rooms in room order.
std::string gradeExamsText(const Plan& plan, const School& school, int grade);
std::string gradeRoomsText(const Plan& plan, int grade);
// "教师监考情况(共n节次)", n the teachers with at least one duty.
std::string dutyHeadLine(const Plan& plan);
// The exam subjects dialog's columns: "yyyy-mm-dd" or "-　-", "hh:nn" or ":".
std::string examDateText(const Exam& e);
std::string examClockText(int minutes);
inline constexpr const char* kPlanStatusLine =
    "监考表制作简要步骤：选择考试科目→安排各级科试室→设置监考规则→点击“自动排监考”（完成）";
inline constexpr const char* kNoCellMark = "x";  // a cell marked unwatched until the grid is rebuilt

// The teacher list's find: the next row after `selected` (-1: none) whose name contains the
// text, wrapping once; -1 when none does.
int findByName(const std::vector<std::string>& rowNames, const std::string& typed, int selected);

// The grid's texts.
std::string examLabel(const Plan& plan, const School& school, int grade, int subject);
std::string cellText(const Plan& plan, const School& school, const Place& p);

}  // namespace qv::invigilation
