#pragma once
// The quality stage after the completion stage: a local search that gives a complete timetable a
// shape schools keep. It lowers a weighted cost (below) by Kempe chains between two slots (a
// lesson moves to another slot of its class, and whatever then shares a class or teacher row
// crosses the other way: a swap, a move to a free slot, or a longer chain), with a threshold
// schedule in integer arithmetic and a short tabu on the slot a lesson just left.
//
// It keeps, where they are: lessons on must slots, merged lessons, half lessons, the lessons of
// classes not being scheduled and of locked classes and teachers. A lesson only moves to a slot
// where the scorer's rules question (RankQuery::rulesOnly) accepts it, and every lesson around
// it that the scorer accepted before the move still is, so the never marks, the run options'
// "宁可不排" rules and everything verify reports stay kept. Every placed lesson stays placed,
// and no assignment has fewer wanted doubles after a move than before.
//
// The scorer's total of a timetable is the sum, over its whole lessons that are not merged, of
// the score the scorer gives each where it stands with every other lesson in place and its own
// rules only (so the effort gate, the reservation for wanted counts and the shaping of doubles
// are left out): the start of 1 (1001 on a must slot) plus the preference terms readable off a
// finished timetable: try marks, apart from the same subject, first of the day, first lesson,
// same-grade progress, spread over days and slots, runs of one day together, grade-mates at
// the period, subject and teacher period variety and the teacher's day shape. The stage keeps
// only timetables whose total is at least the one it started with, and whose rules check is
// whole: both are checked over every lesson at checkpoints, and a failing checkpoint goes back
// to the last one that passed.
//
// The stage is bounded by moves tried (scaled to the school), draws from the run's generator
// and decides in integers, so a seed gives the same timetable on any machine; a wall-clock
// safety stop guards against a runaway and is reported.

#include "engine/placement.h"
#include "engine/run_progress.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::engine {

// The run option "排完后优化课程表"; stored in `setting` by name.
enum class OptimiseLevel : int32_t { Off = 0, Normal = 1, Thorough = 2 };
inline constexpr const char* kOptimiseSetting = "排完后优化课程表";
// Older files have none: normal.
OptimiseLevel loadOptimiseLevel(store::Database& db);
void writeOptimiseLevel(store::Database& db, OptimiseLevel level);
const char* optimiseLevelText(OptimiseLevel level);  // 不优化, 一般, 精细

// What each fault costs; each a row of `setting` named "优化权重：" + its name.
struct QualityWeights {
    int32_t classHole = 100;      // 班级空节: a free period between two lessons of a class on a day
    int32_t lateStart = 30;       // 晚开始: a class day starting after its first free period
    int32_t subjectTwice = 10;    // 同科多次: a subject without doubles more than once in a class's day
    int32_t subjectSplit = 15;    // 同科分开: a subject's extra separate runs in a class's day
    int32_t teacherIdle = 3;      // 教师空等: a teacher's idle periods, as the teacher-spread option counts them
    int32_t teacherHalfDay = 4;   // 教师半天: halves of the day taught, under "集中" only
};
QualityWeights loadQualityWeights(store::Database& db);
void writeQualityWeights(store::Database& db, const QualityWeights& w);

struct QualityLimits {
    OptimiseLevel level = OptimiseLevel::Normal;
    int64_t steps = 0;     // moves tried; 0 = scaled to the school by the level
    double seconds = 10.0;  // safety stop
    QualityWeights weights;
};

// The stage's figures of one timetable. Fixed activities "不排" and "无课" leave a slot free and
// are not lessons; other fixed activities are.
struct QualityFigures {
    int classHoles = 0;
    int lateStarts = 0;
    int subjectTwice = 0;
    int subjectSplits = 0;
    int teacherIdle = 0;      // all idle periods between a teacher's first and last lesson of a day
    int teacherHalfDays = 0;  // halves (parts) of the day taught, summed over teachers and days
    int64_t scorerTotal = 0;
    int64_t cost = 0;  // weighted, as the search counts it
};

// A hole the stage left, and the first thing that keeps it.
struct RemainingHole {
    int32_t cls = 0;
    int day = 0;     // day ordinal
    int period = 0;  // the free period
    std::string why;
};

struct QualityResult {
    QualityFigures before, after;
    int64_t steps = 0;
    int64_t movesMade = 0;
    bool timedOut = false;
    bool cancelled = false;
    std::vector<RemainingHole> holes;
    // The summary lines (figures before and after, the safety stop when it fired).
    std::vector<std::string> lines(const TimetableModel& m) const;
};

// The stage on the placement's model, drawing from its generator. The ranker must be the
// placement's.
QualityResult improveTimetable(Placement& p, RunProgress& progress, const QualityLimits& limits);

// The figures of the model's grids; the scorer's total asks the scorer of every lesson (each
// taken out and put back: the grids are as before afterwards).
QualityFigures qualityFigures(TimetableModel& m, const SlotRanker& ranker, const QualityWeights& w);

// The scorer's total of the stored timetable (verify --quality).
int64_t storedScorerTotal(store::Database& db);

// The stage alone on the stored timetable: the base data must be loaded into m. Locked classes
// and teachers keep their lessons. A finished run writes the timetable in one transaction and
// keeps the locks; a cancelled one writes nothing.
struct OptimiseRequest {
    std::optional<uint32_t> seed;  // else the clock
    OptimiseLevel level = OptimiseLevel::Normal;
    std::function<void(int)> progress;
    const std::atomic<bool>* cancel = nullptr;
    double seconds = 10.0;
};
struct OptimiseResult {
    bool cancelled = false;
    uint32_t seed = 0;
    QualityResult quality;
    std::vector<std::string> lines;
};
OptimiseResult optimiseStored(store::Database& db, TimetableModel& m, const OptimiseRequest& request);

// The stage on a timetable already in the model's own grids, as the timetable views load it
// (LoadKeChenData: grids with ranks, the conditions): the options given, the weights given.
// Locked classes and teachers keep their lessons. The grids change in place (the caller makes
// the edit history's level); a cancelled run leaves them as they were. The working arrays it
// needs are made for the stage and released after it, the grids and conditions kept.
QualityResult optimiseLoaded(TimetableModel& m, const PaiOptions& options, const QualityWeights& weights,
                             const OptimiseRequest& request);

}  // namespace qv::engine
