#pragma once
// The completion stage after the two placement passes. What is left is placed by Kempe chains
// (lessons cross between two slots so that no row holds two), by paths of single displacements
// and by ejection chains (a lesson takes a slot whose blocking lessons move on in turn, a short
// tabu keeping them from coming straight back). Then wanted double periods are completed by
// moving a lesson beside its partner, or two lone lessons to two adjacent slots, with the same
// kinds of moves. A slot is taken only where the scorer does not veto it, so no rule the scorer
// enforces is broken; lessons on must slots, lessons of kept classes and half lessons are never
// moved. Where lessons are still left before the doubles, a last search looks more widely: of
// every leftover in every slot, the move taking out fewest lessons is made (a merged group's
// lesson moving as one), those lessons join the leftovers, a short tabu keeps them from going
// straight back, and the best timetable seen is kept. Wanted doubles still missing after that
// are made by double ejections: a lone lesson takes the slot beside its partner, and the last
// search places the lessons it ejected again. The search is bounded by a number of scorer
// calls, so a seed gives the same timetable on any machine; a wall-clock stop guards against a
// runaway and is reported.

#include "engine/placement.h"
#include "engine/run_progress.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv::engine {

// The kinds of moves the search makes: a lesson takes a slot and its blockers go back in the
// queue (ejection); lessons cross between two slots with their Kempe chain; blockers move on
// along paths of single displacements; the last, wider search over every leftover; a double's
// lesson taking its partner's neighbour slot with the lessons there ejected and re-placed by that
// search.
enum CompletionMove : uint8_t {
    kMoveEject = 1,
    kMoveChain = 2,
    kMovePath = 4,
    kMoveSearch = 8,
    kMoveDoubleEject = 16,
    kAllMoves = 31
};

struct CompletionLimits {
    int64_t steps = 0;      // scorer calls; 0 = scaled to the school
    double seconds = 10.0;  // safety stop
    uint8_t moves = kAllMoves;  // fewer to compare the kinds of moves
    // The last search, only where lessons are left: scorer calls (0 = scaled to the school) and
    // a time limit of its own; the search ends at whichever comes first.
    int64_t searchSteps = 0;
    double searchSeconds = 2.0;
};

struct CompletionResult {
    int64_t steps = 0;
    bool timedOut = false;
    int32_t unitsPlaced = 0;  // units placed by the stage (net)
    int doublesMade = 0;  // by the doubles passes and the double ejections
    int32_t searchUnits = 0;    // of unitsPlaced, placed by the last search
    bool searchTimedOut = false;  // the last search's time limit ended it before its steps
};

CompletionResult completeTimetable(Placement& p, RunProgress& progress, const CompletionLimits& limits);

// Units of the selected classes not placed, and their double periods placed / wanted (per class
// and subject: min(lianpai, lessons / 2)).
int32_t unplacedUnits(const TimetableModel& m);
struct DoubleCount {
    int placed = 0;
    int wanted = 0;
};
DoubleCount countDoubles(const TimetableModel& m);

// For every assignment with lessons still unplaced, one line: why each slot of the week refuses
// the next lesson (a fixed activity, the class's or the teacher's lesson there, or the rule the
// scorer vetoes with), with the number of slots per reason; then the slots where one lesson
// alone is in the way, naming it (its class, subject, teacher and slot). The model is the same
// afterwards: a blocking lesson is taken out only to ask the scorer and put back.
std::vector<std::string> explainUnplaced(TimetableModel& m, const SlotRanker& ranker);

}  // namespace qv::engine
