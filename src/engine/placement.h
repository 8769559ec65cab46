#pragma once
// Placing one lesson: every slot is scored, the best free one taken, or a blocking lesson moved
// away recursively (repair). Merged classes are placed and moved together.

#include "engine/random.h"
#include "engine/slot_rank.h"
#include "engine/timetable_model.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace qv::engine {

// Sorts scores[lo..hi] descending and makes the same exchanges in slots. Equal scores keep an
// order that depends on their order before sorting, which is how the random start breaks ties.
void AQuickSort(int32_t* scores, int lo, int hi, int32_t* slots);
// The ascending twin.
void QuickSort(int32_t* values, int lo, int hi, int32_t* companion);

// What HaveSpacePai accepts at a slot: both rows free, or the one lesson to move away first.
enum class SpaceMode : uint8_t {
    Free = 1,           // class and teacher free
    MoveTeacher = 2,    // the class free, the teacher's lesson to move
    MoveClass = 3,      // the teacher free, the class's lesson to move
    MoveShared = 4,     // one whole lesson holds both rows
};

// Placement over a model whose run arrays are allocated. One object serves one run: its random
// generator is seeded once, when it is made.
class Placement {
public:
    Placement(TimetableModel& m, const SlotRanker& ranker, uint32_t seed, const std::atomic<bool>* cancel = nullptr);

    // Places one lesson of R; the slot, or -1. floorRank is the lowest score the first sweeps take.
    int Pai(int32_t R, LessonSize size, int32_t floorRank);
    // Whether J is usable for R (and the other members of its merged group) in this mode.
    bool HaveSpacePai(int32_t R, int J, SpaceMode mode, LessonSize size) const;
    // Moves the lesson held by one row at J (cells a, b of that row) elsewhere; its new slot or -1.
    int ChangePai(int32_t a, int32_t b, int J);
    // After R was placed at J: every other member of its merged group joins it there.
    void HeBanPai(int32_t R, int J);
    void pin(int32_t R, bool v);

    bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }
    int repairLimit() const { return m_.EffortLevel > kEffortNormal ? 3 : 2; }

    TimetableModel& model() { return m_; }
    Random& random() { return rng_; }  // the run's one generator, for the stages after placement
    const SlotRanker& ranker() const { return ranker_; }

private:
    bool placeAt(int32_t R, int slot, LessonSize size, int32_t rank);
    // The cell checks for one demand; a member of a group also takes the milder modes below its own.
    bool rowsHaveSpace(int32_t R, int J, bool asMember, SpaceMode mode, LessonSize size) const;
    // HaveSpacePai for the other members of R's merged group; apart so that the cell checks inline.
    bool groupHasSpace(int32_t R, int J, SpaceMode mode) const;
    bool rowHoldsLesson(int32_t a, int32_t b) const { return a >= 0 || b >= 0; }

    TimetableModel& m_;
    const SlotRanker& ranker_;
    Random rng_;
    const std::atomic<bool>* cancel_;
};

}  // namespace qv::engine
