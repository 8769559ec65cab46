#pragma once
// The rules of the preset slot editors: the click cycle of a mark, the mark a set of grids share
// at a slot, and writing or clearing a mark across the chosen grids.

#include "basedata/subject_page.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv::constraints {

using basedata::MarkGrid;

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
