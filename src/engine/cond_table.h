#pragma once
// Tables of the custom conditions and the subject marks. Both are keyed by (class, subject) and
// are sparse in practice: a few subjects carry marks or conditions, most carry none. A missing
// block reads as zeros, so a school with 10000 class ids and 500 subjects stays small.

#include "engine/grid.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qv::engine {

// class x subject x index (period 0..27, weekday 0..7 or part 0..3) of 32-bit values.
class ClassCondTable {
public:
    void reset(int width)
    {
        width_ = width;
        index_.clear();
        store_.clear();
        zeros_.assign(static_cast<size_t>(width), 0);
    }
    int width() const { return width_; }

    int32_t get(int cls, int subject, int i) const { return row(cls, subject)[i]; }
    void set(int cls, int subject, int i, int32_t value) { mutableRow(cls, subject)[i] = value; }

    // The `width` values of one class and subject; a shared row of zeros where none were set.
    const int32_t* row(int cls, int subject) const
    {
        auto it = index_.find(key(cls, subject));
        return it == index_.end() ? zeros_.data() : store_.data() + it->second;
    }
    bool hasRow(int cls, int subject) const { return index_.count(key(cls, subject)) != 0; }
    bool empty() const { return index_.empty(); }

    int32_t* mutableRow(int cls, int subject)
    {
        auto [it, added] = index_.try_emplace(key(cls, subject), store_.size());
        if (added)
            store_.resize(store_.size() + static_cast<size_t>(width_), 0);
        return store_.data() + it->second;
    }

private:
    static uint64_t key(int cls, int subject)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(cls)) << 32) | static_cast<uint32_t>(subject);
    }

    int width_ = 0;
    std::unordered_map<uint64_t, size_t> index_;
    std::vector<int32_t> store_;
    std::vector<int32_t> zeros_;
};

// The three kinds of one scope.
struct ClassCondScope {
    ClassCondTable AtLeast, AtMost, Exact;
    void reset(int width)
    {
        AtLeast.reset(width);
        AtMost.reset(width);
        Exact.reset(width);
    }
};

struct TeacherCondScope {
    Grid<int32_t> AtLeast, AtMost, Exact;  // [teacher][index]
    void reset(int teachers, int width)
    {
        AtLeast.assign(teachers, width, 0);
        AtMost.assign(teachers, width, 0);
        Exact.assign(teachers, width, 0);
    }
};

// Preset marks of the subjects: per subject a [class][slot] block, made only for subjects that
// have a mark.
class SubjectMarkTable {
public:
    void reset(int subjects, int classes, int slotCols)
    {
        blocks_.assign(static_cast<size_t>(subjects), {});
        classes_ = classes;
        cols_ = slotCols;
    }
    uint8_t at(int subject, int cls, int slot) const
    {
        const auto& b = blocks_[static_cast<size_t>(subject)];
        return b.empty() ? 0 : b(cls, slot);
    }
    void set(int subject, int cls, int slot, uint8_t mark)
    {
        auto& b = blocks_[static_cast<size_t>(subject)];
        if (b.empty())
            b.assign(classes_, cols_, 0);
        b(cls, slot) = mark;
    }
    bool hasMarks(int subject) const { return !blocks_[static_cast<size_t>(subject)].empty(); }
    int subjects() const { return static_cast<int>(blocks_.size()); }

private:
    std::vector<Grid<uint8_t>> blocks_;
    int classes_ = 0;
    int cols_ = 0;
};

}  // namespace qv::engine
