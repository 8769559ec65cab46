#pragma once
// The one cast from the model's int ids and counts to container indices. Ids are checked to be
// in range where they are read; here they only change type.

#include <cstddef>

namespace qv {

constexpr size_t at(int i) { return static_cast<size_t>(i); }

}  // namespace qv
