#pragma once
// The subject weights of the weights dialog ("科目权重（只用于统计工作量）"): read for its grid,
// checked and written back in tenths.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::stats {

struct WeightRow {
    int32_t kemuid = 0;
    std::string name;
    std::string weight;  // as shown and typed: "1.5"; "1" when no weight is stored
};
// One row per subject, in id order.
std::vector<WeightRow> loadWeightRows(store::Database& db);

// The tenths a typed weight stands for, truncated ("1.25" -> 12, "0.3" -> 3); nullopt when the
// text is not a number.
std::optional<int32_t> weightTenths(const std::string& text);

// The message for the first row whose weight is not a number, nothing written; otherwise every
// row's weight written in one transaction and nullopt.
std::optional<std::string> saveSubjectWeights(store::Database& db, const std::vector<WeightRow>& rows);

}  // namespace qv::stats
