#pragma once
// The page history of the timetable page: a ring of 101 entries, 10000 + class id for a class
// timetable and 20000 + teacher id for a teacher timetable, walked with "前页" and "后页".

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv::views {

inline constexpr int32_t kClassPage = 10000;
inline constexpr int32_t kTeacherPage = 20000;

class PageHistory {
public:
    static constexpr int kSize = 101;

    void clear();
    // Records a timetable being shown, unless it is the entry already current. Showing something
    // new after going back keeps the entries ahead: the new entry goes in before them.
    bool add(int32_t entry);
    bool canBack() const;
    bool canForward() const;
    // Moves and returns the entry now current; 0 when the move is not possible.
    int32_t back();
    int32_t forward();
    int32_t current() const { return entries_[static_cast<size_t>(pos_)]; }

private:
    static int next(int i) { return (i + 1) % kSize; }
    static int prev(int i) { return (i + kSize - 1) % kSize; }
    int32_t& at(int i) { return entries_[static_cast<size_t>(i)]; }
    int32_t at(int i) const { return entries_[static_cast<size_t>(i)]; }

    // The entries held run up to end_ - 1; the entry at end_ is always 0, so that a walk back
    // stops there whichever way the ring has turned.
    std::array<int32_t, kSize> entries_{};
    int pos_ = 0;
    int end_ = 0;
};

// What a history entry opens.
enum class PageKind { None, Class, Teacher };
PageKind pageKind(int32_t entry);
int pageId(int32_t entry);

}  // namespace qv::views
