#pragma once
// The timetable in memory: the week cut into numbered slots, the lesson demands, the four lesson
// grids with their whole/half cell protocol, the placed-unit counters, ranks, fixed activities,
// locks, the edit history, the constraints a run obeys and the working arrays of a run.
//
// Everything is a dense array indexed by id and slot, so the scorer touches memory by index only.
// Slot-indexed rows have N + 2 entries; 0 and N + 1 are sentinels that never hold a lesson.

#include "engine/cond_table.h"
#include "engine/grid.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv::engine {

inline constexpr int kMaxPeriods = 27;       // periods per day: 9 + 9 + 9
inline constexpr int kHistoryLevels = 101;   // levels 0..100 of the edit history
inline constexpr int32_t kEmptyCell = -1;
inline constexpr int32_t kVacantHalf = -2;   // the other half of this slot holds a half lesson
inline constexpr int32_t kWholeUnits = 10;   // lesson units of a whole lesson
inline constexpr int32_t kHalfUnits = 5;     // ... and of an alternate-week half lesson
inline constexpr int32_t kMustRank = 1001;   // score of a lesson on a must slot
inline constexpr int32_t kImmovableRank = 900;  // lessons ranked above this are never displaced

// Preset slot marks.
enum : uint8_t { kMarkNone = 0, kMarkTry = 1, kMarkMust = 2, kMarkNever = 3 };

// Where a lesson sits in its slot: a half lesson in the main grids, in the half grids, or a whole
// lesson. The numbers are those stored in kechenbd.ishalf (0 there is a whole lesson).
enum class LessonPart : uint8_t { HalfFirst = 1, HalfSecond = 2, Whole = 3 };
enum class LessonSize : uint8_t { Whole, Half };

// The four grids and their counters: the model's own state, and one level of the edit history.
// Read by anyone; written only by TimetableModel's cell protocol, so every change to a cell and
// its placed-unit counter happens in one place.
class LessonGrids {
public:
    // ClassGrid [class][slot], TeacherGrid [teacher][slot], and their halves (the second
    // alternate-week lesson of a slot).
    int32_t Renke_B(int c, int s) const { return b_(c, s); }
    int32_t Renke_T(int t, int s) const { return t_(t, s); }
    int32_t Renke_B2(int c, int s) const { return b2_(c, s); }
    int32_t Renke_T2(int t, int s) const { return t2_(t, s); }
    const Grid<int32_t>& Renke_B() const { return b_; }
    const Grid<int32_t>& Renke_T() const { return t_; }
    const Grid<int32_t>& Renke_B2() const { return b2_; }
    const Grid<int32_t>& Renke_T2() const { return t2_; }
    int32_t Paied(int32_t d) const { return paied_[static_cast<size_t>(d)]; }  // units placed per demand
    const std::vector<int32_t>& Paied() const { return paied_; }

    bool operator==(const LessonGrids&) const = default;

private:
    friend class TimetableModel;
    void allocate(int classRows, int teacherRows, int slotCols, size_t demandSlots);
    void release();

    Grid<int32_t> b_, t_, b2_, t2_;
    std::vector<int32_t> paied_;
};

struct Room {
    int32_t roomid = 0;
    std::string roomname;
    int32_t roomnum = 0;   // how many such rooms exist
    int32_t roomsize = 0;  // classes one room holds at once
    int32_t capacity() const { return roomnum * roomsize; }
};

// The effort levels: the score a slot must reach to be taken at each of the three efforts.
inline constexpr int32_t kEffortFast = 1;
inline constexpr int32_t kEffortNormal = 5;
inline constexpr int32_t kEffortPrecise = 10;

// The run options of PaiItm 2..5. Each value is the stored ItmVar, which is also the id of the
// option's button on the scheduling page.
enum class ProgressOption : int32_t { Preferred = 1, Strict = 2 };  // same-grade progress kept level
enum class TeacherDayOption : int32_t { OneHalf = 1, BothHalves = 2, Either = 3 };
enum class ConsecutiveOption : int32_t { Avoid = 1, Never = 2, RunTogether = 3 };  // subjects without doubles
enum class NoonBreakOption : int32_t { Free = 1, Kept = 2 };  // the last morning and first afternoon period

// The run options as the ItmVar of PaiItm 1..5 (index 0 unused); the defaults are the buttons
// the scheduling page shows before any row is read.
struct PaiOptions {
    std::array<int32_t, 6> ItmVar{0, 3, 1, 2, 1, 1};
    int32_t EffortLevel() const { return ItmVar[1] == 1 ? kEffortFast : ItmVar[1] == 2 ? kEffortNormal : kEffortPrecise; }
    ProgressOption JdyzStrength() const { return ItmVar[2] == 1 ? ProgressOption::Preferred : ProgressOption::Strict; }
    TeacherDayOption TeacherDaySpread() const
    {
        return ItmVar[3] == 1 ? TeacherDayOption::OneHalf : ItmVar[3] == 2 ? TeacherDayOption::BothHalves : TeacherDayOption::Either;
    }
    ConsecutiveOption ConsecutiveRule() const
    {
        return ItmVar[4] == 1 ? ConsecutiveOption::Avoid : ItmVar[4] == 2 ? ConsecutiveOption::Never : ConsecutiveOption::RunTogether;
    }
    NoonBreakOption NoonBreakRule() const { return ItmVar[5] == 1 ? NoonBreakOption::Free : NoonBreakOption::Kept; }
    bool operator==(const PaiOptions&) const = default;
};

// Stored rows a load left out because they fall outside the loaded dimensions or no longer
// form a demand. Nothing is reported to the user; tools and tests read these.
struct DroppedRows {
    int lessons = 0;      // kechenbd
    int assignments = 0;  // renkebd
    int marks = 0;        // teshuke, teshutea
    int fixed = 0;        // gudinbd
    int conditions = 0;   // PaiOptJie, PaiOptDay, teaman/teawife, KemuXorBd, KemuNearBd
    int total() const { return lessons + assignments + marks + fixed + conditions; }
};

// One cell of a level's grids (0 ClassGrid, 1 ClassHalfGrid, 2 TeacherGrid, 3 TeacherHalfGrid)
// or a placed-unit counter (4, row = demand) that an edit changed.
struct CellChange {
    uint8_t grid = 0;
    int32_t row = 0, col = 0, before = 0, after = 0;
};

// The edit history: 101 levels of the four grids and counters. Only the current level is held as
// a full copy; every level keeps the cells its edit changed, so a step back or forward rewrites
// just those.
struct EditHistory {
    std::array<std::unique_ptr<LessonGrids>, kHistoryLevels> levels;
    std::array<std::vector<CellChange>, kHistoryLevels> changes;  // from the level before
    std::array<int32_t, kHistoryLevels> HistoryPage{};  // 10000 + class id or 20000 + teacher id
    int32_t AtdoNum = 0;  // current level
    int32_t Oldest = 0;
    int32_t Newest = 0;

    void clear();
};

// The working arrays of a run: made when it starts, released when it ends; the scheduler's
// own, not the school's.
struct RunState {
    std::vector<uint8_t> ClassExcluded;  // [0..MaxBanID]
    std::vector<uint8_t> Pinned;         // [0..RenKeNum]
    Grid<uint8_t> ClassBlocked;          // [class][slot]
    Grid<uint8_t> TeacherBlocked;        // [teacher][slot]
    int32_t RepairDepth = 0;
    int32_t UnitsDone = 0;
    int32_t TotalUnits = 0;
    bool PrePlacementMode = false;
};

class TimetableModel {
public:
    TimetableModel();

    // ---- Week structure ---------------------------------------------------------------------
    std::array<std::string, 8> WeekName;   // [0] is " "
    std::array<std::string, 4> NoonName;   // [1..3]
    std::array<bool, 8> DaySel{};          // by weekday id
    std::array<int32_t, 8> DayToWeek{};    // day ordinal -> weekday id
    std::array<int32_t, 8> WeektoDay{};    // weekday id -> day ordinal, 0 = not taught
    int32_t theDay = 0;                    // days taught
    int32_t mor = 0, aft = 0, nig = 0;     // periods per part of the day
    std::array<std::string, kMaxPeriods + 1> JieName;
    std::array<std::string, kMaxPeriods + 1> TimeStr;

    int32_t periodsPerDay() const { return mor + aft + nig; }  // P
    int32_t slotCount() const { return theDay * periodsPerDay(); }  // N
    int32_t slotCols() const { return slotCount() + 2; }  // N + 2

    // ---- Slots ------------------------------------------------------------------------------
    std::vector<int32_t> SlotDay;     // day ordinal of a slot, 0 for the sentinels
    std::vector<int32_t> SlotPeriod;  // period 1..P
    std::vector<uint8_t> SlotPart;    // 1 morning, 2 afternoon, 3 evening

    // Rebuilds the slot tables from theDay, mor, aft, nig.
    void JieAtWhere();
    // Slot of a stored (weekday, period); 0 when the weekday is not taught or the period is not 1..P.
    int32_t slotOf(int weekday, int period) const;
    int32_t slotOfOrdinal(int dayOrdinal, int period) const;
    int32_t weekdayOfSlot(int slot) const { return DayToWeek[static_cast<size_t>(SlotDay[static_cast<size_t>(slot)])]; }
    // Consecutive slots of the same day and part (the noon break separates).
    bool adjacent(int a, int b) const;

    // ---- Entities -------------------------------------------------------------------------
    int32_t MaxBanID = 0;                // classes 1..MaxBanID (gaps have empty rows)
    std::vector<std::string> BanName;    // by class id
    std::vector<int32_t> BanInJi;        // grade of each class
    std::vector<std::string> JiName;     // by grade id
    int32_t TeaOldNum = 0;               // teachers 1..TeaOldNum
    std::vector<std::string> TeaName, TeaName2;
    int32_t KemuOldNum = 0;              // subjects 1..KemuOldNum
    std::vector<std::string> KemuName, KemuName2;

    // Classes of a grade in id order; empty for an unknown grade.
    const std::vector<int32_t>& classesOfGrade(int grade) const;
    void indexClasses();  // rebuilds classesOfGrade from BanInJi

    bool validClass(int c) const { return c >= 1 && c <= MaxBanID; }
    bool validTeacher(int t) const { return t >= 1 && t <= TeaOldNum; }
    bool validSubject(int k) const { return k >= 1 && k <= KemuOldNum; }
    bool validSlot(int s) const { return s >= 1 && s <= slotCount(); }

    // ---- Per-subject settings and rooms ---------------------------------------------------
    std::vector<int32_t> maxjie;       // by subject; 0 = no limit
    std::vector<int32_t> roomid;       // room kind needed; 0 = none
    std::vector<int32_t> lianpai;      // double periods wanted per week
    std::vector<uint8_t> SubjectJdyz;  // same-grade progress consistency
    std::vector<int32_t> kemuqz;       // weight, for workload statistics
    std::vector<Room> Rooms;           // by roomid; entry 0 unused
    bool RoomsOn = false;              // rooms limit subjects (else maxjie does)
    // Weekly units of a subject in a class (kemujieshu); the scheduler reads the demands instead.
    std::unordered_map<uint64_t, int32_t> KemuJieshu;
    int32_t kemuJieshu(int cls, int subject) const;
    int32_t roomCapacity(int room) const;

    // ---- Lesson demands -------------------------------------------------------------------
    int32_t RenKeNum = 0;
    std::vector<int32_t> RenkeTea, RenkeBan, RenkeKe, RenkeJieshu, RenkeHeban;
    int32_t RenkeMaxJieshu = 0;
    // Demands whose stored merged group could not hold them (a half lesson in the weekly count):
    // loaded as lessons of their own, in index order.
    std::vector<int32_t> Ungrouped;

    // Demand of (class, teacher, subject), -1 where none.
    int32_t BTKtoRenkeid(int cls, int teacher, int subject) const;
    void setBTKtoRenkeid(int cls, int teacher, int subject, int32_t demand);
    // The demands BTKtoRenkeid points at, in subject, teacher, class order: the order in which
    // a run walks subjects, teachers and classes.
    const std::vector<int32_t>& demandsInRunOrder() const { return BtkOrder; }
    // Demands of a class, of a teacher, and the members of a merged group (all in index order).
    const std::vector<int32_t>& classDemands(int cls) const;
    const std::vector<int32_t>& teacherDemands(int teacher) const;
    const std::vector<int32_t>& groupDemands(int32_t heban) const;
    int32_t teacherUnits(int teacher) const;  // sum of RenkeJieshu over the teacher's demands
    bool merged(int32_t d) const { return RenkeHeban[static_cast<size_t>(d)] >= 1; }
    int32_t remainingUnits(int32_t d) const { return RenkeJieshu[static_cast<size_t>(d)] - Paied(d); }
    // Per-demand arrays are twice as long while a temporary timetable is open.
    size_t demandCapacity() const { return static_cast<size_t>(RenKeNum) * (spareDemands_ ? 2 : 1); }
    // While a temporary timetable is open every demand has a spare twin (index + RenKeNum) that a
    // substitute's lesson can take; set before the base data is loaded.
    bool spareDemands() const { return spareDemands_; }
    void setSpareDemands(bool on) { spareDemands_ = on; }
    // Rebuilds the lookups above (BTKtoRenkeid excepted) from the demand arrays.
    void indexDemands();
    void clearDemandLookups();

    // ---- Grids and counters ---------------------------------------------------------------
    // Read access to the model's own LessonGrids and ranks; they change only through the cell
    // protocol below.
    const LessonGrids& grids() const { return grids_; }
    int32_t Renke_B(int c, int s) const { return grids_.Renke_B(c, s); }
    int32_t Renke_T(int t, int s) const { return grids_.Renke_T(t, s); }
    int32_t Renke_B2(int c, int s) const { return grids_.Renke_B2(c, s); }
    int32_t Renke_T2(int t, int s) const { return grids_.Renke_T2(t, s); }
    const Grid<int32_t>& Renke_B() const { return grids_.Renke_B(); }
    const Grid<int32_t>& Renke_T() const { return grids_.Renke_T(); }
    const Grid<int32_t>& Renke_B2() const { return grids_.Renke_B2(); }
    const Grid<int32_t>& Renke_T2() const { return grids_.Renke_T2(); }
    int32_t Paied(int32_t d) const { return grids_.Paied(d); }
    // [class][slot] score the lesson was placed with.
    int32_t RankGrid(int c, int s) const { return rank_(c, s); }
    const Grid<int32_t>& RankGrid() const { return rank_; }

    Grid<int32_t> GudinKe;            // [class][slot] index into GudinNames, 0 = no fixed activity
    std::vector<std::string> GudinNames{std::string()};
    std::vector<uint8_t> ClassLock;    // [0..MaxBanID]
    std::vector<uint8_t> TeacherLock;  // by teacher id - 1
    bool fixedActivity(int cls, int slot) const { return GudinKe(cls, slot) != 0; }
    const std::string& gudinName(int cls, int slot) const { return GudinNames[static_cast<size_t>(GudinKe(cls, slot))]; }
    bool teacherLocked(int teacher) const { return TeacherLock[static_cast<size_t>(teacher - 1)] != 0; }

    // The scorer's everyday questions, on the model's grids or on a history level.
    // c has demand d at s / t teaches at s / c has a lesson of subject k at s.
    static bool classHas(const LessonGrids& g, int c, int32_t d, int s) { return g.Renke_B(c, s) == d || g.Renke_B2(c, s) == d; }
    static bool teacherTeaches(const LessonGrids& g, int t, int s) { return g.Renke_T(t, s) >= 0 || g.Renke_T2(t, s) >= 0; }
    bool classHasSubject(const LessonGrids& g, int c, int k, int s) const
    {
        const int32_t a = g.Renke_B(c, s), b = g.Renke_B2(c, s);
        return (a >= 0 && RenkeKe[static_cast<size_t>(a)] == k) || (b >= 0 && RenkeKe[static_cast<size_t>(b)] == k);
    }
    bool classHas(int c, int32_t d, int s) const { return classHas(grids_, c, d, s); }
    bool teacherTeaches(int t, int s) const { return teacherTeaches(grids_, t, s); }
    bool classHasSubject(int c, int k, int s) const { return classHasSubject(grids_, c, k, s); }

    // Allocates the four grids (every cell -1), RankGrid (0) and Paied (0) for the loaded sizes.
    void allocateGrids();
    void releaseGrids();

    // ---- Cell protocol --------------------------------------------------------------------
    // Every change to a lesson cell goes through these: placement, pre-placement, loads, manual
    // edits, undo levels and substitutions. A lesson of demand d sits in its class row and its
    // teacher row; a member of a merged group sits in its class row only (the group's teacher
    // row holds the lead demand). Paied follows every change; in the model's own grids so does
    // the class cell's rank.
    static bool freeForWhole(int32_t main, int32_t half) { return main == kEmptyCell && half == kEmptyCell; }
    static bool freeForHalf(int32_t main, int32_t half)
    {
        return main == kVacantHalf || half == kVacantHalf || (main == kEmptyCell && half == kEmptyCell);
    }
    // Where a half lesson of d fits at s: the main grids, the half grids, or nowhere.
    std::optional<LessonPart> HalfSpace_1or2(int32_t d, int s) const { return HalfSpace_1or2(grids_, d, s); }
    std::optional<LessonPart> HalfSpace_1or2(const LessonGrids& g, int32_t d, int s) const;
    // Places a whole lesson, or a half one in the given half (whole = placeWhole).
    void placeWhole(int32_t d, int s, int32_t rank = 0);
    void PaiHalf(int32_t d, int s, LessonPart part, int32_t rank = 0);
    // Removes one lesson; in the model's own grids a whole lesson's rank goes too (a half
    // lesson's class cell may still hold its other half's).
    void CancelPai(int32_t d, int s, LessonPart part);
    // A member of d's merged group joins / leaves a slot: its class cell only.
    void joinGroup(int32_t d, int s, int32_t rank);
    void leaveGroup(int32_t d, int s);
    // Where d's lesson sits at s in its class row, if it has one there.
    std::optional<LessonPart> partAt(int32_t d, int s) const;
    // Moves d's lesson (not a group member's cell) from one slot to another free for it, with its
    // rank; a half lesson lands in whichever half is free. False, and nothing changed, otherwise.
    bool moveLesson(int32_t d, int from, int to);
    // The same protocol on a history level (no ranks there).
    void placeWhole(LessonGrids& g, int32_t d, int s) const;
    void PaiHalf(LessonGrids& g, int32_t d, int s, LessonPart part) const;
    void CancelPai(LessonGrids& g, int32_t d, int s, LessonPart part) const;
    void joinGroup(LessonGrids& g, int32_t d, int s) const;
    // The cells that differ between two copies of the same size, and their replay.
    static void diffLevels(const LessonGrids& from, const LessonGrids& to, std::vector<CellChange>& out);
    static void applyChanges(LessonGrids& g, const std::vector<CellChange>& changes, bool forward);
    void leaveGroup(LessonGrids& g, int32_t d, int s) const;
    void setRank(int c, int s, int32_t rank) { rank_(c, s) = rank; }  // a cell's lesson stays
    // The grids, counters and ranks as they stand, and back: a search keeps its best state.
    struct Snapshot {
        LessonGrids grids;
        Grid<int32_t> ranks;
    };
    Snapshot snapshot() const { return {grids_, rank_}; }
    void restore(const Snapshot& s)
    {
        grids_ = s.grids;
        rank_ = s.ranks;
        ++gridVersion_;
    }
    // Changes with every change to the model's own grids: the scorer keeps what it found on
    // them until then.
    uint64_t gridVersion() const { return gridVersion_; }

    // ---- Edit history ---------------------------------------------------------------------
    EditHistory History;
    LessonGrids& historyLevel(int level);  // made on first use
    const LessonGrids* historyLevelIfMade(int level) const { return History.levels[static_cast<size_t>(level)].get(); }
    void CopyUndoArr(int prev, int now);
    Grid<int32_t> Renke_B_Saved, Renke_B2_Saved;  // class grids as last loaded
    // Leaving the timetable views: the history levels and saved copies go, AtdoNum returns to 0.
    // (The views reset their own selection state.)
    void FreeKbData();

    // ---- Constraints ----------------------------------------------------------------------
    SubjectMarkTable TeshuKe;  // [subject][class][slot]; class 0 = all classes
    Grid<uint8_t> TeshuTea;    // [teacher][slot]
    uint8_t teshuKe(int subject, int cls, int slot) const { return TeshuKe.at(subject, cls, slot); }
    uint8_t teshuTea(int teacher, int slot) const { return TeshuTea(teacher, slot); }

    // Run options as a run reads them (from the stored rows or the scheduling page).
    int32_t EffortLevel = kEffortPrecise;
    ProgressOption JdyzStrength = ProgressOption::Preferred;
    TeacherDayOption TeacherDaySpread = TeacherDayOption::BothHalves;
    ConsecutiveOption ConsecutiveRule = ConsecutiveOption::Avoid;
    NoonBreakOption NoonBreakRule = NoonBreakOption::Free;
    void applyRunOptions(const PaiOptions& o);

    // Custom conditions: class tables [class][subject][index], teacher tables [teacher][index].
    // Period index 0..27, weekday index 0..7, part index 0..3; "never" is -1 in Exact.
    ClassCondScope CondClassPeriod, CondClassDay, CondClassPart;
    TeacherCondScope CondTeacherPeriod, CondTeacherDay, CondTeacherPart;
    std::vector<int32_t> TeacherPartner;  // 0 = none
    std::vector<int32_t> ExclusivePairs;  // first, second, first, second, ...
    std::vector<int32_t> AdjacencyPairs;  // A, B, ...: A never directly before B
    int32_t teacherPartner(int teacher) const
    {
        return teacher >= 0 && static_cast<size_t>(teacher) < TeacherPartner.size() ? TeacherPartner[static_cast<size_t>(teacher)] : 0;
    }
    void releaseConditions();

    // ---- Working arrays of a run ----------------------------------------------------------
    RunState& run() { return run_; }
    const RunState& run() const { return run_; }
    bool classExcluded(int cls) const
    {
        return cls >= 0 && static_cast<size_t>(cls) < run_.ClassExcluded.size() &&
               run_.ClassExcluded[static_cast<size_t>(cls)] != 0;
    }
    // Run start: grids -1, ranks and bars 0, Pinned and Paied with RenKeNum + 1 entries, no
    // class excluded. Run end: everything released again.
    void allocateRunArrays();
    void releaseRunArrays();

    DroppedRows Dropped;

    TimetableModel(const TimetableModel&) = delete;
    TimetableModel& operator=(const TimetableModel&) = delete;

private:
    bool spareDemands_ = false;
    RunState run_;
    LessonGrids grids_;
    uint64_t gridVersion_ = 0;
    Grid<int32_t> rank_;
    std::unordered_map<uint64_t, int32_t> btk_;
    std::vector<int32_t> BtkOrder;
    std::vector<std::vector<int32_t>> classDemands_, teacherDemands_;
    std::unordered_map<int32_t, std::vector<int32_t>> groupDemands_;
    std::vector<int32_t> teacherUnits_;
    std::vector<std::vector<int32_t>> gradeClasses_;
};

// Lesson units as shown to users: units / 10 in the shortest decimal form (35 -> "3.5").
std::string unitsText(int32_t units);

}  // namespace qv::engine
