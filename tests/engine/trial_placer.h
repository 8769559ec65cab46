#pragma once
// A plain randomized placer used only to show that a school can be scheduled completely: it
// keeps every binding constraint (free cells, fixed activities, never marks, must marks, custom
// never / at most / exactly / at least, teacher partners, rooms or parallel limits, same-day
// exclusions, forbidden adjacencies, merged groups, double periods, half lessons) and repairs a
// dead end by moving one blocking lesson. It knows nothing of scores.

#include "engine/random.h"
#include "engine/timetable_model.h"

#include <cstdint>
#include <string>

namespace qv::test {

class TrialPlacer {
public:
    // The model holds the base data and the loaded conditions; its run arrays get allocated.
    TrialPlacer(engine::TimetableModel& m, uint32_t seed);

    // One attempt from empty grids; true when every unit of every demand was placed.
    bool placeAll();
    // A full timetable that keeps every binding constraint; the reason when it does not.
    std::string check() const;

private:
    bool wholeFits(int32_t r, int s) const;
    bool halfFits(int32_t r, int s) const;
    bool groupFits(int32_t r, int s) const;
    bool rulesFit(int32_t r, int s) const;  // everything but the free-cell tests
    bool countsFit(int32_t r, int s) const;
    bool servesAtLeast(int32_t r, int s) const;
    bool classHasSubject(int c, int k, int s) const;
    bool teacherBusy(int t, int s) const;
    int classSubjectCount(int c, int k, int s, int scope) const;
    int teacherCount(int t, int s, int scope) const;

    void placeGroup(int32_t r, int s);
    bool placeOne(int32_t r);
    bool placeDouble(int32_t r);
    bool placeHalf(int32_t r);
    bool repairAndPlace(int32_t r);
    bool movable(int32_t q) const;
    std::vector<int> shuffledSlots();

    engine::TimetableModel& m_;
    engine::Random rng_;
};

}  // namespace qv::test
