/*
 * A back-and-forward history kept in a fixed ring, where 0 marks both an empty place and the end
 * of the entries, plus helpers that turn an entry into the kind and id it opens.
 */
#include "views/page_history.h"

namespace qv::views {

void PageHistory::clear()
{
    entries_.fill(0);
    pos_ = end_ = 0;
}

bool PageHistory::add(int32_t entry)
{
    if (entry == current())
        return false;
    // Example: after 10001 and 10002 the ring holds 0,10001,10002,0 with pos 2; going back and
    // adding 20003 shifts 10002 up to 0,10001,20003,10002,0, so forward still reaches 10002.
    const int p = next(pos_);
    if (current() != 0 && p != end_) {
        // Open a gap at p; when the ring is full the oldest entry falls off.
        for (int i = end_; i != p; i = prev(i))
            at(i) = at(prev(i));
        end_ = next(end_);
    } else {
        end_ = next(p);
    }
    at(end_) = 0;
    at(p) = entry;
    pos_ = p;
    return true;
}

bool PageHistory::canBack() const { return at(prev(pos_)) != 0; }

bool PageHistory::canForward() const { return next(pos_) != end_ && at(next(pos_)) != 0; }

int32_t PageHistory::back()
{
    if (!canBack())
        return 0;
    pos_ = prev(pos_);
    return current();
}

int32_t PageHistory::forward()
{
    if (!canForward())
        return 0;
    pos_ = next(pos_);
    return current();
}

// 10005 gives class 5, 20003 gives teacher 3, and 0 gives None with id 0.
PageKind pageKind(int32_t entry)
{
    if (entry > kClassPage && entry <= kTeacherPage)
        return PageKind::Class;
    if (entry > kTeacherPage)
        return PageKind::Teacher;
    return PageKind::None;
}

int pageId(int32_t entry)
{
    switch (pageKind(entry)) {
    case PageKind::Class: return entry - kClassPage;
    case PageKind::Teacher: return entry - kTeacherPage;
    case PageKind::None: break;
    }
    return 0;
}

}  // namespace qv::views
