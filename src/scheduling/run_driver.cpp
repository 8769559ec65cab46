/*
 * Turns the page's choices into one scheduling call, and fingerprints its result. ClassChecks
 * keeps the class check boxes, with item 0 mirroring whether every class is checked. fixedSeed
 * reads an optional fixed seed strictly. runOnce loads a fresh model from the given database and
 * hands the settings to the engine. kechenbdDigest reduces the stored timetable rows to a string
 * so that two runs can be compared.
 */
#include "scheduling/run_driver.h"

#include "engine/inputs.h"
#include "engine/timetable_model.h"
#include "store/database.h"

#include <charconv>
#include <cstring>
#include <functional>

namespace qv::scheduling {

void ClassChecks::setClass(size_t item, bool on)
{
    // Item 0 is changed only through setAll; an index past the end is ignored instead of thrown.
    if (item == 0 || item >= checked_.size())
        return;
    checked_[item] = on;
    // "全校" is recomputed from every class each time: with three classes all on, setClass(2, false)
    // leaves [false, true, false, true].
    bool all = true;
    for (size_t i = 1; i < checked_.size(); ++i)
        all = all && checked_[i];
    checked_[0] = all;
}

void ClassChecks::setAll(bool on) { checked_.assign(checked_.size(), on); }

std::vector<int32_t> ClassChecks::chosen(const std::vector<int32_t>& ids) const
{
    std::vector<int32_t> out;
    // Stops at whichever runs out first, so check items without a matching id are dropped.
    for (size_t i = 1; i < checked_.size() && i - 1 < ids.size(); ++i)
        if (checked_[i])
            out.push_back(ids[i - 1]);
    return out;
}

std::optional<uint32_t> fixedSeed(const char* text)
{
    // An unset variable gives a null pointer here, and both null and empty mean no fixed seed.
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    uint32_t v = 0;
    const char* end = text + std::strlen(text);
    const auto [p, ec] = std::from_chars(text, end, v);
    // Overflow, a leading sign or space, and trailing text all fail: "4294967296" and "12x" both
    // give nullopt.
    if (ec != std::errc() || p != end)
        return std::nullopt;
    return v;
}

engine::RunResult runOnce(store::Database& db, const RunSettings& settings, std::function<void(int)> progress,
                          const std::atomic<bool>* cancel)
{
    engine::TimetableModel m;
    engine::loadBaseData(db, m);
    engine::RunRequest request;
    request.options = settings.options;
    request.classes = settings.classes;
    request.seed = settings.seed;
    request.complete = settings.complete;
    // An unset level falls back to the one stored in the database.
    request.optimise = settings.optimise ? *settings.optimise : engine::loadOptimiseLevel(db);
    request.progress = std::move(progress);
    request.cancel = cancel;
    return engine::runScheduling(db, m, request);
}

std::string kechenbdDigest(store::Database& db)
{
    // The ORDER BY makes the text independent of the order in which rows are stored.
    auto st = db.prepare("select theday, thejie, theban, thetea, theke, ishalf, teshu from kechenbd "
                         "order by theday, thejie, theban, ishalf, thetea, theke");
    std::string text;
    while (st.step()) {
        // Each row becomes its seven integers joined by commas and ended by a semicolon, e.g.
        // "1,2,3,4,5,0,0;".
        for (int c = 0; c < 7; ++c)
            text += std::to_string(st.getInt(c)) + (c == 6 ? ";" : ",");
    }
    // The length of the text is appended to its hash, so the two must both match.
    return std::to_string(std::hash<std::string>{}(text)) + ":" + std::to_string(text.size());
}

}  // namespace qv::scheduling
