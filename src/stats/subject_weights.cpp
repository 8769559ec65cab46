/*
 * Reads and writes the kemuqz weights of kemubd. Loading formats each stored value as text for
 * editing. Saving parses every text back to tenths with weightTenths and writes all rows in one
 * transaction, only once every row has parsed.
 */
#include "stats/subject_weights.h"

#include "engine/timetable_model.h"
#include "store/database.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace qv::stats {

std::vector<WeightRow> loadWeightRows(store::Database& db)
{
    std::vector<WeightRow> rows;
    auto st = db.prepare("select kemuid, kemuname, kemuqz from kemubd order by kemuid");
    while (st.step()) {
        WeightRow r;
        r.kemuid = static_cast<int32_t>(st.getInt(0));
        r.name = st.getText(1);
        // A null weight shows as "1"; any other stored value is formatted by unitsText.
        r.weight = st.isNull(2) ? "1" : engine::unitsText(static_cast<int32_t>(st.getInt(2)));
        rows.push_back(std::move(r));
    }
    return rows;
}

std::optional<int32_t> weightTenths(const std::string& text)
{
    // Only spaces are trimmed; an empty or all-space text is not a number.
    size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
    if (b == std::string::npos)
        return std::nullopt;
    const char* first = text.data() + b;
    const char* last = text.data() + e + 1;
    // from_chars rejects a leading plus sign, so it is skipped here.
    if (*first == '+')
        ++first;
    double v = 0;
    const auto r = std::from_chars(first, last, v);
    // Trailing characters, a range error, inf or nan all reject the text.
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v))
        return std::nullopt;
    const double tenths = v * 10;
    // Keeps the later cast inside the int32 range.
    if (std::fabs(tenths) >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    // 0.3 × 10 is 2.9999999999999996 in binary: a value that is a whole number of tenths up to
    // rounding noise keeps that number; anything finer is cut off.
    const double nearest = std::nearbyint(tenths);
    if (std::fabs(tenths - nearest) <= 1e-9 * std::max(1.0, std::fabs(tenths)))
        return static_cast<int32_t>(nearest);
    // "1.25" gives 12.5 tenths, which is not near a whole number, so it truncates to 12. Negative
    // values truncate toward zero.
    return static_cast<int32_t>(std::trunc(tenths));
}

std::optional<std::string> saveSubjectWeights(store::Database& db, const std::vector<WeightRow>& rows)
{
    std::vector<int32_t> tenths;
    for (const WeightRow& r : rows) {
        const auto t = weightTenths(r.weight);
        // Every row is validated before the transaction opens, so one bad row leaves all weights
        // unchanged.
        if (!t)
            return "请将“权重”请录为数值（" + r.name + "）";
        tenths.push_back(*t);
    }
    store::Transaction tx(db);
    for (size_t i = 0; i < rows.size(); ++i)
        db.exec("update kemubd set kemuqz = ? where kemuid = ?", tenths[i], rows[i].kemuid);
    tx.commit();
    return std::nullopt;
}

}  // namespace qv::stats
