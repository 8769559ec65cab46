#pragma once
// What dropping a dragged lesson on each slot of the week would mean: refused (with the reason),
// allowed with a caution, allowed, or pointless. Computed once at drag start for every slot, over
// the grids shown (the current history level); the page only paints and asks.

#include "views/cell_text.h"
#include "views/holding_area.h"
#include "views/whole_school.h"

#include <string>
#include <vector>

namespace qv::views {

enum class TargetStatus : uint8_t { None = 0, Allowed = 1, Caution = 2, Refused = 3, Same = 4 };

// The picture a target cell shows; Locked targets are disabled (status None).
enum class TargetPicture : uint8_t { None, OkPai, LimPai, No, SamKe, Gudinke, Lock };

// Per drag, indexed by slot (entry 0 unused).
struct DragTargets {
    int DragSource = 0;  // source slot, 0 for a holding tile
    std::vector<TargetStatus> status;
    std::vector<std::string> message;
    std::vector<TargetPicture> picture;

    void resize(int slots);
    void set(int slot, TargetStatus s, TargetPicture p, std::string text = {});
    // A drop there is taken (Allowed or Caution), or does nothing (the source itself).
    bool accepts(int slot) const;
};

// A text for the user: the final "；" or "。" and line break become one "。".
std::string trimmedMessage(const std::string& text);

// The preference warnings of moving demand d from one slot to another (0 = the holding area),
// one line each ending with "；" or "。" and a line break.
std::string TestMovR(const TimetableModel& m, const LessonGrids& g, int32_t d, int from, int to);
// Can d's teacher take d at slot `to` (class view).
std::string BanToJ(const TimetableModel& m, const LessonGrids& g, int32_t d, int to, bool half);
// Can a holding tile of d go to slot `to` of its teacher's timetable.
std::string TeaAddR(const TimetableModel& m, const LessonGrids& g, int32_t d, int to, bool half);
// Can the contents of two slots of teacher t's timetable be swapped.
std::string TeaToJ(const TimetableModel& m, const LessonGrids& g, int teacher, int from, int to);

// Targets for dragging class B's cell at slot J, a holding tile of d in the class view, teacher
// T's cell at slot f, a holding tile of d in the teacher view.
DragTargets ShowMvKe_B(const TimetableModel& m, const LessonGrids& g, int cls, int from);
DragTargets ShowAddKe_B(const TimetableModel& m, const LessonGrids& g, int32_t d, bool half);
DragTargets ShowMvKe_T(const TimetableModel& m, const LessonGrids& g, int teacher, int from);
DragTargets ShowAddKe_T(const TimetableModel& m, const LessonGrids& g, int32_t d, bool half);

// Targets for dragging class B's cell at slot J in the whole-school view: only B's row takes the
// drop, so a refusal found in another class of a merged group is given to B's cell.
DragTargets ShowMvKe_ALL(const TimetableModel& m, const LessonGrids& g, int cls, int from);

// The whole-school view paints its targets rather than marking them with pictures.
Rgb wholeTargetColour(const DragTargets& t, int slot);  // 0: the cell keeps its colour
struct HoverColours {
    Rgb source, target;
};
HoverColours wholeHoverColours(bool accepted);

// "Place by click" in the whole-school view: class B's lessons still to place, each with the
// reason it cannot go to the slot (empty when it can).
struct PlaceChoice {
    Tile tile;
    std::string refusal;
};
bool clickPlaceable(const TimetableModel& m, const LessonGrids& g, int cls, int slot);
std::vector<PlaceChoice> placeChoices(const TimetableModel& m, const LessonGrids& g, int cls, int slot);

// The holding area refuses a drop while the dragged merged lesson has a locked class.
bool sourceGroupLocked(const TimetableModel& m, int32_t d);

// The question asked before a caution drop.
inline constexpr const char* kCautionTitle = "手动调课";
std::string cautionQuestion(const std::string& message);

}  // namespace qv::views
