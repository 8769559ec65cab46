#pragma once
// What the whole-school timetable "总课程表" and the master table "总任课表" show: cell texts and
// colours, header texts, cell sizes, and the subject and teacher highlights.

#include "views/cell_text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv::views {

using Rgb = uint32_t;  // 0xRRGGBB

// The most classes the whole-school view lays out.
inline constexpr int kMaxWholeClasses = 1000;
// Said instead of building the view for a larger school.
std::string tooManyClassesMessage(int classes);

struct WholeOptions {
    bool fullNames = true;  // "全称" / "简称"
    bool subject = true;
    bool teacher = true;
};

// Colours handed out to highlighted subjects and teachers from the ring of ten; choosing a set
// highlight again clears it.
class Highlights {
public:
    void resize(int subjects, int teachers);
    void toggleSubject(int k);
    void toggleTeacher(int t);
    Rgb subject(int k) const { return get(subject_, k); }
    Rgb teacher(int t) const { return get(teacher_, t); }

private:
    static Rgb get(const std::vector<Rgb>& v, int i) { return i >= 0 && static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : 0; }
    void toggle(std::vector<Rgb>& v, int i);
    std::vector<Rgb> subject_, teacher_;
    int turn_ = 0;
};

struct CellColours {
    Rgb background = 0;
    Rgb text = 0;
    bool reactsToHover = true;
};

std::string wholeCellText(const TimetableModel& m, const LessonGrids& g, int cls, int slot, WholeOptions opt);
CellColours wholeCellColours(const TimetableModel& m, const LessonGrids& g, int cls, int slot, const Highlights& h);
// Teacher x slot: "subject\nclass" for a whole lesson; "subject class" per half on two lines.
std::string masterCellText(const TimetableModel& m, const LessonGrids& g, int teacher, int slot, bool subject,
                           bool cls);
CellColours masterCellColours(const TimetableModel& m, int teacher, int slot);

// A period name as the whole-school header shows it: unchanged when it begins with "第" or ends
// with "节", otherwise without its first and last character.
std::string wholePeriodHeader(const std::string& name);

inline constexpr Rgb kHeaderGrey = 0x939393;
inline constexpr Rgb kHoverLighten = 0x0B0B0D;
inline constexpr Rgb kHeaderHoverLighten = 0x404040;
Rgb lighten(Rgb c, Rgb by);  // per channel, capped at 255

struct WholeCellSize {
    int width = 0, height = 0, nameWidth = 0;
};
WholeCellSize wholeCellSize(int areaWidth, int slotCount, bool fullNames);

// The small timetables beside the class and teacher views: one per teacher of the class shown
// (per class of the teacher shown), in id order, at most 101.
inline constexpr int kMaxRelatedPanels = 101;
std::vector<int> relatedIds(const TimetableModel& m, TimetableKind shown, int id);

enum class SmallCellShade { Empty, OwnLesson, OtherLesson };
struct SmallCell {
    std::string text;  // the short subject name
    SmallCellShade shade = SmallCellShade::Empty;
};
// Cell of the small timetable of `panel` (a teacher when `shown` is a class, a class when it is
// a teacher); a lesson shared with the main view's class or teacher is "own".
SmallCell smallCell(const TimetableModel& m, const LessonGrids& g, TimetableKind shown, int shownId, int panel,
                    int slot);
inline constexpr Rgb kOwnLessonGrey = 0x757575, kOtherLessonGrey = 0xB4B4B4;

}  // namespace qv::views
