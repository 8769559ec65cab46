#include "engine/scheduling_run.h"

#include "engine/constraints.h"
#include "engine/inputs.h"
#include "engine/placement.h"
#include "engine/preplacement.h"
#include "engine/run_progress.h"
#include "engine/slot_rank.h"
#include "engine/timetable_verify.h"
#include "store/database.h"
#include "store/school_settings.h"
#include "text/index.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <tuple>

namespace qv::engine {

namespace {

struct SavedUnits {
    std::vector<int32_t> placed;  // per demand, from the class grids
    int32_t sum = 0;              // placed units of the selected classes
    int32_t total = 0;            // units to place in the selected classes
};

// The rows of kechenbd and the lock reset, without a transaction of its own.
SavedUnits writeTimetableRows(store::Database& db, const TimetableModel& m, bool clearLocks = true)
{
    SavedUnits u;
    u.placed.assign(at(m.RenKeNum), 0);
    db.exec("delete from kechenbd");
    auto insert = db.prepare(
        "insert into kechenbd(kechenid, theday, thejie, theban, thetea, theke, teshu, ishalf) values(?, ?, ?, ?, ?, ?, ?, ?)");
    int32_t kechenid = 0;
    auto append = [&](int c, int s, int32_t d, int ishalf) {
        insert.reset();
        insert.bindAll(++kechenid, m.weekdayOfSlot(s), m.SlotPeriod[at(s)], c, m.RenkeTea[at(d)], m.RenkeKe[at(d)],
                       m.RankGrid(c, s), ishalf);
        insert.step();
        const int32_t units = ishalf == 0 ? kWholeUnits : kHalfUnits;
        u.placed[at(d)] += units;
        if (!m.classExcluded(c))
            u.sum += units;
    };
    const int N = m.slotCount();
    for (int c = 1; c <= m.MaxBanID; ++c) {
        for (int s = 1; s <= N; ++s) {
            const int32_t d = m.Renke_B(c, s);
            const int32_t e = m.Renke_B2(c, s);
            if (d >= 0)
                append(c, s, d, e == kEmptyCell ? 0 : static_cast<int>(LessonPart::HalfFirst));
            if (e >= 0)
                append(c, s, e, static_cast<int>(LessonPart::HalfSecond));
        }
    }
    if (clearLocks) {
        db.exec("update teabd set islock=0");
        db.exec("update banbd set islock=0");
    }
    for (int32_t d = 0; d < m.RenKeNum; ++d)
        if (!m.classExcluded(m.RenkeBan[at(d)]))
            u.total += m.RenkeJieshu[at(d)];
    return u;
}

// The members the load took out of their merged groups, one line each, after the counts.
std::vector<std::string> ungroupedLines(const TimetableModel& m)
{
    std::vector<std::string> lines;
    for (int32_t d : m.Ungrouped) {
        if (m.classExcluded(m.RenkeBan[at(d)]))
            continue;
        if (lines.empty())
            lines.emplace_back();
        lines.push_back(m.BanName[at(m.RenkeBan[at(d)])] + m.KemuName[at(m.RenkeKe[at(d)])] + "(" +
                        m.TeaName[at(m.RenkeTea[at(d)])] + ")的合班课含半节课，不能合班，按单独的课排。");
    }
    return lines;
}

std::vector<std::string> summaryLines(const TimetableModel& m, const SavedUnits& u)
{
    std::vector<std::string> lines;
    bool exact = true;  // equal totals can hide one demand over-placed and another short
    for (int32_t d = 0; d < m.RenKeNum; ++d)
        exact = exact && (m.classExcluded(m.RenkeBan[at(d)]) || u.placed[at(d)] == m.RenkeJieshu[at(d)]);
    if (u.sum == u.total && exact) {
        lines.push_back("进行排课总节数：" + unitsText(u.total) + "，全部排完。");
    } else {
        lines.push_back("进行排课总节数：" + unitsText(u.total) + "节；已排总节数：" + unitsText(u.sum) + "节。");
        lines.emplace_back();
        lines.emplace_back("一些课节软件不知如何取舍，强制排进可能会影响排课质量。");
        lines.emplace_back("暂放于暂放区。请打开课程表人工定夺后再手工拖上去。");
        lines.emplace_back();
    }
    for (int32_t d = 0; d < m.RenKeNum; ++d) {
        const int c = m.RenkeBan[at(d)];
        if (m.classExcluded(c))
            continue;
        const int32_t diff = m.RenkeJieshu[at(d)] - u.placed[at(d)];
        if (diff == 0)
            continue;
        lines.push_back(m.BanName[at(c)] + m.KemuName[at(m.RenkeKe[at(d)])] + "(" + m.TeaName[at(m.RenkeTea[at(d)])] + ")有" +
                        unitsText(diff) + (diff > 0 ? "节未排。" : "节排出。"));
    }
    for (const std::string& line : ungroupedLines(m))
        lines.push_back(line);
    return lines;
}

// Classes not selected keep their timetable; none selected means all.
void selectClasses(store::Database& db, TimetableModel& m, const std::vector<int32_t>& selected)
{
    std::vector<int32_t> listed;
    {
        auto st = db.prepare("select banid from banbd order by jiid, banid");
        while (st.step())
            listed.push_back(static_cast<int32_t>(st.getInt(0)));
    }
    auto isSelected = [&](int32_t c) { return std::find(selected.begin(), selected.end(), c) != selected.end(); };
    if (std::none_of(listed.begin(), listed.end(), isSelected))
        return;
    for (int32_t c : listed)
        if (m.validClass(c) && !isSelected(c))
            m.run().ClassExcluded[at(c)] = 1;
}

struct RunArraysGuard {
    TimetableModel& m;
    ~RunArraysGuard() { m.releaseRunArrays(); }
};

}  // namespace

bool loadCompleteOption(store::Database& db)
{
    return !store::settingIs(db, kCompleteSetting, "关");
}

void writeCompleteOption(store::Database& db, bool on)
{
    store::setSetting(db, kCompleteSetting, on ? "开" : "关");
}

uint32_t clockSeed()
{
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    return static_cast<uint32_t>(static_cast<uint64_t>(now) ^ (static_cast<uint64_t>(now) >> 32));
}

std::vector<std::string> SavePai(store::Database& db, const TimetableModel& m)
{
    store::Transaction tx(db);
    const SavedUnits u = writeTimetableRows(db, m);
    tx.commit();
    return summaryLines(m, u);
}

void saveTimetableKeepingLocks(store::Database& db, const TimetableModel& m)
{
    store::Transaction tx(db);
    writeTimetableRows(db, m, false);
    tx.commit();
}

namespace {

// Steps 5 to 11: fresh grids, kept classes, conditions and options, read from the file.
void prepareRun(store::Database& db, TimetableModel& m, const RunRequest& request, RunProgress& progress)
{
    m.allocateRunArrays();
    progress.show(20);
    selectClasses(db, m, request.classes);
    loadKeptLessons(db, m);
    LoadMyPaiOpt(db, m);
    progress.show(40);
    m.applyRunOptions(request.options);
    m.run().TotalUnits = 0;
    for (int32_t d = 0; d < m.RenKeNum; ++d)
        if (!m.classExcluded(m.RenkeBan[at(d)]))
            m.run().TotalUnits += m.RenkeJieshu[at(d)];
    progress.show(0);
    m.run().UnitsDone = 0;
}

struct Placed {
    uint32_t seed = 0;
    CompletionResult completion;
    std::optional<QualityResult> quality;
    std::vector<std::string> explanations;
};

// Steps 12 and 13 and the completion stage, in memory only: tries run this side by side.
Placed placeRun(TimetableModel& m, const RunRequest& request, uint32_t seed, RunProgress& progress)
{
    auto cancelled = [&] { return request.cancel && request.cancel->load(std::memory_order_relaxed); };
    Placed out;
    out.seed = seed;
    const SlotRanker ranker(m);
    Placement placement(m, ranker, seed, request.cancel);

    // Must slots and merged groups first, while every slot is still open to them.
    PaiTeshu(placement, progress);
    m.run().PrePlacementMode = false;

    // Two identical passes: the first leaves a lesson where nothing fits yet, the second retries
    // it once the rest is placed.
    for (int pass = 0; pass < 2 && !cancelled(); ++pass) {
        for (int32_t r : m.demandsInRunOrder()) {
            if (cancelled())
                break;
            if (m.classExcluded(m.RenkeBan[at(r)]))
                continue;
            while (m.remainingUnits(r) > 0 && !cancelled()) {
                const bool isHalf = m.remainingUnits(r) % 2 != 0;
                if (placement.Pai(r, isHalf ? LessonSize::Half : LessonSize::Whole, m.EffortLevel) == -1)
                    break;
                m.run().UnitsDone += isHalf ? kHalfUnits : kWholeUnits;
                progress.update(m);
            }
        }
    }

    // Beyond the two passes: what is left, and the wanted doubles, by a deeper search.
    if (request.complete && !cancelled())
        out.completion = completeTimetable(placement, progress, request.completion);
    // Then the shape of the timetable, where asked.
    if (request.optimise && *request.optimise != OptimiseLevel::Off && !cancelled()) {
        QualityLimits limits = request.quality;
        limits.level = *request.optimise;
        out.quality = improveTimetable(placement, progress, limits);
    }
    if (!cancelled())
        out.explanations = explainUnplaced(m, ranker);
    return out;
}

// Better first: more lessons placed, then more wanted doubles, then fewer faults of quality.
std::tuple<int32_t, int, int> tryRank(const TimetableModel& m)
{
    const QualityReport q = qualityOf(m);
    return {-unplacedUnits(m), q.doublesPlaced, -(q.subjectTwiceADay + q.teacherIdle + q.firstPeriodGaps)};
}

}  // namespace

RunResult runScheduling(store::Database& db, TimetableModel& m, const RunRequest& request)
{
    RunResult result;
    result.seed = request.seed ? *request.seed : clockSeed();
    RunProgress progress(request.progress);
    auto cancelled = [&] { return request.cancel && request.cancel->load(std::memory_order_relaxed); };

    RunArraysGuard guard{m};
    prepareRun(db, m, request, progress);
    RunRequest withWeights;
    if (request.optimise && *request.optimise != OptimiseLevel::Off) {
        withWeights = request;
        withWeights.quality.weights = loadQualityWeights(db);
    }
    const RunRequest& req = request.optimise && *request.optimise != OptimiseLevel::Off ? withWeights : request;

    // Several tries: seeds seed, seed + 1, ... each on a model of its own, one thread each; the
    // first try reports progress, the best one is kept (the lower seed on a tie).
    const int tries = std::max(1, request.tries);
    std::vector<std::unique_ptr<TimetableModel>> others;  // their run arrays go with them
    RunProgress silent;
    for (int i = 1; i < tries; ++i) {
        others.push_back(std::make_unique<TimetableModel>());
        loadBaseData(db, *others.back());
        prepareRun(db, *others.back(), request, silent);
    }
    std::vector<Placed> placed(static_cast<size_t>(tries));
    {
        std::vector<std::thread> threads;
        for (int i = 1; i < tries; ++i)
            threads.emplace_back([&, i] {
                RunProgress quiet;
                placed[at(i)] = placeRun(*others[at(i - 1)], req, result.seed + static_cast<uint32_t>(i), quiet);
            });
        placed[0] = placeRun(m, req, result.seed, progress);
        for (auto& t : threads)
            t.join();
    }
    TimetableModel* best = &m;
    size_t bestIndex = 0;
    for (int i = 1; i < tries && !cancelled(); ++i)
        if (tryRank(*others[at(i - 1)]) > tryRank(*best)) {
            best = others[at(i - 1)].get();
            bestIndex = at(i);
        }
    result.seed = placed[bestIndex].seed;
    result.explanations = placed[bestIndex].explanations;
    const CompletionResult completion = placed[bestIndex].completion;

    // A cancelled run writes nothing: the stored timetable stays as it was.
    if (cancelled()) {
        result.cancelled = true;
        result.lines = {kRunCancelledText};
        return result;
    }
    store::Transaction tx(db);
    writePaiOptRows(db, request.options);
    writeCompleteOption(db, request.complete);
    if (request.optimise)
        writeOptimiseLevel(db, *request.optimise);
    const SavedUnits u = writeTimetableRows(db, *best);
    tx.commit();
    result.totalUnits = u.total;
    result.placedUnits = u.sum;
    result.lines = summaryLines(*best, u);
    // Either time limit makes the result depend on the machine's speed: the summary says so.
    result.completionTimedOut = completion.timedOut || completion.searchTimedOut;
    result.quality = placed[bestIndex].quality;
    if (result.quality)
        for (const std::string& line : result.quality->lines(*best))
            result.lines.push_back(line);
    if (completion.timedOut)
        result.lines.push_back("补排到达" + unitsText(static_cast<int32_t>(request.completion.seconds * 10)) +
                               "秒的安全时限，提前结束。");
    else if (completion.searchTimedOut)
        result.lines.push_back("最后搜索到达" + unitsText(static_cast<int32_t>(request.completion.searchSeconds * 10)) +
                               "秒的时限，提前结束。");
    return result;
}

RunResult scheduleWithStoredOptions(store::Database& db, uint32_t seed)
{
    TimetableModel m;
    loadBaseData(db, m);
    RunRequest request;
    request.options = loadPaiOpt(db);
    request.seed = seed;
    return runScheduling(db, m, request);
}

}  // namespace qv::engine
