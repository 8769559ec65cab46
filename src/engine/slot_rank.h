#pragma once
// PaiRank: the score of one candidate slot for the next lesson of one demand. 0 is a veto, any
// positive number the slot's desirability; 1001 starts a must slot. The scorer only reads the
// model; it never changes a grid. It keeps counts of its own between calls, so one object serves
// one thread.

#include "engine/timetable_model.h"
#include "text/index.h"

#include <cstdint>
#include <vector>

namespace qv::engine {

// What a score is asked for. The probes are the scorer's own recursive questions: run, J is tested
// as part of a same-day run (runFitsToday); pair, J is tested as the partner slot of a new double
// period (doublePeriods); partner, J is tested for another member of R's merged group. Ordinary
// callers ask with only the size. rulesOnly asks whether the slot keeps every rule the scorer
// enforces, leaving out what only steers a run: the reservation for wanted counts, the shape of
// double periods for subjects that want them and the effort gate.
struct RankQuery {
    LessonSize size = LessonSize::Whole;
    bool run = false;
    bool pair = false;
    bool partner = false;
    bool rulesOnly = false;
};

// The rule whose veto makes a slot score 0, for explanations.
enum class Veto : uint8_t {
    None, Blocked, NeverMark, Parallel, TeacherCell, NoonBreak, AdjacencyOrExclusion, Consecutive, CustomNever,
    CountLimit, Reservation, PartnerOrGroup, Progress, Gate
};

// What a slot earns for each preference rule it keeps. Each weight is read by its rule's function
// in slot_rank.cpp only; the sizes only matter against each other and against the effort level
// (1, 5 or 10) that a slot must reach.
namespace rank_weight {
inline constexpr int32_t kTryMark = 30;             // tryMarks: per table (subject, teacher) marking J "try"
inline constexpr int32_t kApartFromSameSubject = 10;  // apartFromSameSubject: no same-subject neighbour
inline constexpr int32_t kFirstOfDay = 61;          // firstOfDay: R has no lesson on J's day yet
inline constexpr int32_t kFirstLesson = 50;         // firstLesson: R has no lesson placed at all
inline constexpr int32_t kSameGradeProgress = 80;   // sameGradeProgress: grade-mates stay level with R
inline constexpr int32_t kSpreadOverDays = 20;      // spreadOverDays: no lesson of R's subject on nearby days
inline constexpr int32_t kSpreadOverSlots = 20;     // spreadOverSlots: nor within the slots one lesson spans
inline constexpr int32_t kRunTogether = 30;         // runTogether: beside R's lesson of the day
inline constexpr int32_t kGradeMateAtSlot = 2;      // gradeMates: per grade-mate with the subject at J
inline constexpr int32_t kGradeMateBeside = 1;      // gradeMates: per grade-mate with it at J - 1 or J + 1
inline constexpr int32_t kSubjectPeriodVariety = 5;  // subjectPeriodVariety: subject not at J's period on other days
inline constexpr int32_t kTeacherPeriodVariety = 5;  // teacherPeriodVariety: teacher not at J's period on other days
inline constexpr int32_t kTeacherDayShape = 10;     // teacherDayShape: the day as the teacher-spread option asks
inline constexpr int32_t kUnderDailyLoad = 5;       // underDailyLoad: the teacher's day stays within the average
}  // namespace rank_weight

// From this score on a slot is a must slot (kMustRank): the noon break, the adjacency, exclusion
// and no-consecutive rules give way to it.
inline constexpr int32_t kMustWaivesRules = 1000;

class SlotRanker {
public:
    // Builds the lookups the scorer needs from the loaded model (demands, grades, pairs, custom
    // conditions). Build it again after any of them changes; grids and options are read live.
    explicit SlotRanker(const TimetableModel& m);

    int32_t PaiRank(int32_t R, int J, RankQuery q = {}) const;
    // The first rule that vetoes R at J (None where PaiRank scores it): the same rules in order.
    Veto whyVetoed(int32_t R, int J, RankQuery q = {}) const;

    // Scores N slots for one lesson of R, from slot first onwards and wrapping after N, into
    // score[0..N-1] and slot[0..N-1]: the same numbers as N calls of PaiRank, but what does not
    // depend on the slot is found once for all of them.
    void rankAll(int32_t R, LessonSize size, int first, int32_t* score, int32_t* slot) const;

    const TimetableModel& model() const { return m_; }

private:
    struct Call;
    struct Counts;
    // What the scorer asks about R that does not depend on the slot being scored.
    struct DemandState {
        int lessonCount = 0;
        int lessons[kMaxPeriods * 7 + 2];  // the slots where R's class has R, ascending
        int pairCount = 0;                  // lessons with a neighbour of R, counted from both ends
        bool hasUnpaired = false;           // some lesson of R has no such neighbour
        int placedK = 0;                    // units placed of the class's demands of R's subject
        int loadPerDay = 0;                 // the teacher's lessons per day, rounded up
        // Slots where the class has R's subject (main or half grid), and where the teacher
        // teaches, by period, part and day ordinal; mainSubjectDay counts the class main grid only.
        int subjectPeriod[kMaxPeriods + 1], teacherPeriod[kMaxPeriods + 1];
        int subjectPart[4], teacherPart[4];
        int subjectDay[8], mainSubjectDay[8], teacherDay[8];
        int teacherDayPart[8][4];
        int lessonsDay[8], lessonsDayPart[8][4];  // R's lessons by day ordinal (and part)
        int nearDays[8];  // by day ordinal: R's lessons within dayWindow days of it (0 when daysPer <= 1)
        // R's weekly lessons, per day, days and slots between two lessons (the last two rounded up).
        double jieshu = 0, perDay = 0, daysPer = 0, dayWindow = 0, slotWindow = 0;
        // Grade-mates of the class (itself left out) with R's subject, by slot 0..N + 1; counted on
        // first use inside rankAll only, where it serves every slot.
        bool gradeMatesCounted = false;
        int gradeMates[kMaxPeriods * 7 + 2];
    };

    // The three kinds of one custom-condition scope at one index.
    struct Req {
        int32_t atLeast = 0, atMost = 0, exact = 0;
        bool any() const { return atLeast > 0 || atMost > 0 || exact > 0; }
        bool wanted() const { return atLeast > 0 || exact > 0; }
        bool limitReached(int count) const { return (atMost > 0 && count >= atMost) || (exact > 0 && count >= exact); }
        bool unmet(int count) const { return count < atLeast || count < exact; }
    };
    enum Scope { kPeriod, kPart, kDay };
    // The condition rows of one demand, found once: those of its class and subject, and its
    // teacher's. The tables do not change during a run.
    struct Conditions {
        const int32_t* cls[3][3] = {};  // [scope][at least, at most, exactly], by index
        const int32_t* tea[3][3] = {};
        bool any = false;  // some condition names this class and subject, or this teacher
        // Periods 1..P and day ordinals 1..D where an at-least or exactly condition of the class
        // ([0]) or of the teacher ([1]) stands, ascending: the only ones a reservation looks at.
        std::vector<int8_t> wantedPeriods[2], wantedDays[2];
        Req classReq(int scope, int i) const { return {cls[scope][0][i], cls[scope][1][i], cls[scope][2][i]}; }
        Req teacherReq(int scope, int i) const { return {tea[scope][0][i], tea[scope][1][i], tea[scope][2][i]}; }
    };

    // Fills the call's slot-independent fields.
    void prepare(Call& x, int32_t R, int J, RankQuery q) const;

    // The vetoes, in the order PaiRank asks them; the first that refuses ends the call.
    bool blocked(const Call& x) const;  // pinned demand, blocked or fixed slot
    bool presetMarks(Call& x) const;    // never marks veto, must marks lift the score to kMustRank
    bool parallelCapacity(const Call& x) const;  // rooms of the subject's kind, or the subject's limit
    bool teacherCell(const Call& x) const;
    bool noonBreak(const Call& x) const;
    bool adjacencyAndExclusion(const Call& x) const;
    bool consecutive(Call& x) const;  // doublePeriods or, for other subjects, the consecutive option
    bool doublePeriods(Call& x) const;
    bool apartFromSameSubject(Call& x) const;
    bool customNever(const Call& x) const;
    bool countLimits(const Call& x, Counts& n) const;
    bool reservation(const Call& x, const Counts& n) const;
    bool partnerAndGroup(const Call& x) const;
    bool bonuses(Call& x) const;  // the preference rules below; only sameGradeProgress can veto
    bool gate(Call& x) const;

    // The preference rules, in the order bonuses applies them; each adds its own rank_weight.
    void tryMarks(Call& x) const;
    void dayFacts(Call& x) const;      // no weight: what the rules after it ask about J's day
    void runFitsToday(Call& x) const;  // no weight: whether a same-day run has room around J
    void firstOfDay(Call& x) const;
    bool firstLessonOrProgress(Call& x) const;
    bool sameGradeProgress(Call& x) const;
    void spreadOverDays(Call& x) const;
    void spreadOverSlots(Call& x) const;
    void runTogether(Call& x) const;
    void gradeMates(Call& x) const;
    void subjectPeriodVariety(Call& x) const;
    void teacherPeriodVariety(Call& x) const;
    void teacherDayShape(Call& x) const;
    void underDailyLoad(Call& x) const;

    int partOfPeriod(int period) const;
    // Whether slot j runs on into j - 1 / into j + 1 (same day and part); j in 0..N + 1.
    bool joinsPrevious(int j) const { return joinsPrevious_[at(j)]; }
    bool joinsNext(int j) const { return joinsNext_[at(j)]; }
    // The facts about R on the grids as they are now, found again only after the grids change:
    // a search asks about one lesson in many slots between two moves.
    const DemandState& demandState(int32_t R) const;
    const int* gradeMateCounts(int32_t R) const;

    const TimetableModel& m_;
    std::vector<std::vector<int32_t>> excludedWith_;  // by subject: subjects not on the same day
    std::vector<std::vector<int32_t>> notBefore_;     // by subject A: subjects B that may not follow A
    std::vector<std::vector<int32_t>> notAfter_;      // by subject B: subjects A that may not precede B
    std::vector<std::vector<int32_t>> progressMates_; // by demand: same subject and units, other class, same grade
    std::vector<Conditions> conditions_;              // by demand
    std::vector<std::vector<int32_t>> sameSubject_;   // by demand: demands of its class with its subject
    std::vector<uint8_t> joinsPrevious_, joinsNext_;  // by slot, from the week's structure

    // demandState's cache: a state is current while the model's grids are at the version it
    // was found on.
    mutable std::vector<DemandState> states_;
    mutable std::vector<uint64_t> stamps_;
    mutable bool batch_ = false;  // inside rankAll
};

}  // namespace qv::engine
