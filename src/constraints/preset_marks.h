#pragma once
// The rules of the preset slot editors: the click cycle of a mark, the mark a set of grids share
// at a slot, and writing or clearing a mark across the chosen grids.

#include "basedata/subject_page.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::constraints {

using basedata::MarkGrid;

// The subjects page's list as the single editor sees it: every row, and the rows selected.
struct SubjectChoice {
    std::vector<std::string> names;              // by row
    std::vector<std::vector<MarkGrid>*> layers;  // by row: 0 = all classes, then one per class
    std::vector<size_t> chosen;                  // the rows edited together
    std::function<void(size_t row)> onStep;      // an arrow went to this row: the page selects it
};

// A teachers' list as the single editor sees it.
struct TeacherChoice {
    std::vector<std::string> names;          // by row
    std::vector<MarkGrid*> marks;            // by row
    std::vector<size_t> chosen;              // the rows edited together
    std::function<void(size_t row)> onStep;  // none: the arrows are hidden
};

inline constexpr uint8_t kMixedMark = 255;  // the grids shown differ at the slot

// Automatic -> 尽量排 -> 一定排 -> 不排 -> automatic.
uint8_t nextMark(uint8_t mark);

// The mark every grid holds at the slot, kMixedMark when they differ, 0 for no grid.
uint8_t commonMark(const std::vector<const MarkGrid*>& grids, int weekday, int period);

void setMark(const std::vector<MarkGrid*>& grids, int weekday, int period, uint8_t mark);
// Every taught slot back to automatic.
void clearMarks(const std::vector<MarkGrid*>& grids, const std::vector<int>& weekdays, int periods);

// How a cell shows its state: text and colours as #RRGGBB.
struct MarkLook {
    std::string text;
    uint32_t background = 0;
    uint32_t foreground = 0;  // 0 = the default text colour
};
MarkLook markLook(uint8_t mark, const std::string& mixedText);

// A subject's layers ready for editing: layer 0 all classes, then one per class, each class
// layer holding its own marks (the all-classes marks already spread into them).
void ensureLayers(std::vector<MarkGrid>& layers, size_t classCount);

// The grids a mark of the single editor goes to: the class layers of the range (indexes into a
// subject's layers) of every chosen subject.
std::vector<MarkGrid*> subjectRangeGrids(std::vector<std::vector<MarkGrid>>& subjects, const std::vector<size_t>& chosen,
                                         const std::vector<size_t>& layers);
// The entry the editor's arrows lead to, from the first chosen one; they stop at either end.
size_t steppedEntry(const std::vector<size_t>& chosen, int step, size_t count);

}  // namespace qv::constraints

namespace qv::store {
class Database;
}

namespace qv::constraints {

// Every stored mark, as the combined editor edits them: subjects by class, teachers.
struct StoredMarks {
    std::vector<int> classIds;                    // in list order (grade, then class)
    std::vector<std::vector<MarkGrid>> subjects;  // [subject id][class index]; [0] unused
    std::vector<MarkGrid> teachers;               // [teacher id]; [0] unused
};
// Whole-school rows are spread into every class.
StoredMarks loadStoredMarks(store::Database& db);
// Rewrites teshuke (one row per class and marked slot, no whole-school rows) and teshutea in one
// transaction.
void saveStoredMarks(store::Database& db, const StoredMarks& marks);

}  // namespace qv::constraints

namespace qv::constraints {

// What the pre-placement grid shows at a slot for a range of classes (indexes into classIds).
struct PrePlacementCell {
    enum class Kind { None, One, Several, ClassesDiffer } kind = Kind::None;
    uint8_t mark = 0;
    int subject = 0;  // for One
};
PrePlacementCell prePlacementCell(const StoredMarks& m, const std::vector<size_t>& classes, int weekday, int period);
// Every class of the range has the same marks for every subject at the slot.
bool classesAgree(const StoredMarks& m, const std::vector<size_t>& classes, int weekday, int period);
// Writes the subjects' marks (subject id -> mark, 0 = none) at the slot into every class of the range.
void setSlotMarks(StoredMarks& m, const std::vector<size_t>& classes, int weekday, int period,
                  const std::vector<uint8_t>& bySubject);
void clearSlot(StoredMarks& m, const std::vector<size_t>& classes, int weekday, int period);
// For every subject and class of the range, the mark of one slot copied to another.
void copySlot(StoredMarks& m, const std::vector<size_t>& classes, int fromDay, int fromPeriod, int toDay, int toPeriod);
void clearRange(StoredMarks& m, const std::vector<size_t>& classes);
// Rewrites teshuke in one transaction: a whole-school row where every class shares a mark,
// else one row per class with a mark.
void savePrePlacement(store::Database& db, const StoredMarks& m);

}  // namespace qv::constraints
