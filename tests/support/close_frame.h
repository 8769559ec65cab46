#pragma once
// Ends a window suite's main window without the closing questions, edits dropped. Header only:
// the core test support links no Qt.

#include "app/main_window.h"
#include "shell/app_state.h"

#include <memory>

namespace qv::test {

inline void closeFrame(std::unique_ptr<app::TForm1>& w)
{
    if (!w)
        return;
    w->state().QuitWithoutAsking = true;
    w->state().DataChanged = false;
    w->close();
    w.reset();
}

}  // namespace qv::test
