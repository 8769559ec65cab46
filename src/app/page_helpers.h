#pragma once
// Small helpers every page and tool window shares.

#include "app/qt_text.h"

#include <functional>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace qv::app {

class PageHost;

// Runs a save; an error is shown and reported as failure, the page keeping its edits.
bool runSave(PageHost& host, const std::function<void()>& save);
// A named push button of `owner`, added to the end of `into`.
QPushButton* addButton(QBoxLayout* into, QWidget* owner, const char* name, const char* text);
// Commits an in-place editor of `page` that still has the focus.
void commitEditors(QWidget* page);

inline constexpr const char* kSaveDone = "保存完成";

}  // namespace qv::app
