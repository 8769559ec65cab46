#pragma once
// What a page, dialog or tool window may use of the main window: the open data file, the
// run-time state and settings, the modal hooks, the services of other pages, the frame's
// commands, and the places where a page plugs in. Pages receive this and nothing else of the
// frame.

#include "pagehost/page_services.h"
#include "shell/page_table.h"

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace qv::store {
class DataFile;
struct Settings;
}  // namespace qv::store

namespace qv::shell {
struct AppState;
}

namespace qv::app {

class UiHooks;

// What an editing page offers the frame; a page without them offers nothing.
struct PageOps {
    std::function<void()> load;  // each time the page opens
    std::function<bool()> save;  // true when the save succeeded
    // Asked when the program is about to close, before anything else; false keeps it open
    // (a page with work in progress asks the user and finishes or stops that work first).
    std::function<bool()> mayClose{};
};

class PageHost {
public:
    virtual ~PageHost() = default;

    virtual store::DataFile& dataFile() = 0;
    virtual shell::AppState& state() = 0;
    virtual store::Settings& settings() = 0;
    virtual UiHooks& hooks() = 0;
    // What other pages offer this one.
    virtual PageServices& services() = 0;
    // The parent of the program's dialogs and message boxes.
    virtual QWidget* dialogParent() = 0;

    // Plugging in: a page's widget, its load and save, its menu commands and the tools it opens.
    virtual void setPageContent(shell::Page page, QWidget* content) = 0;
    virtual void setPageOps(shell::Page page, PageOps ops) = 0;
    // Binds a menu command of the page's row in the page table; the frame's own commands (Save,
    // Back, Help) are not bound here. Items without a binding stay disabled.
    virtual void setMenuCommand(shell::Page page, shell::Command command, std::function<void()> run) = 0;
    // A welcome tool is enabled once it has a handler; its precondition is checked before it runs.
    virtual void setToolHandler(shell::Tool tool, std::function<void()> run) = 0;

    // The frame's commands.
    virtual void openPage(shell::Page page) = 0;
    virtual void save() = 0;
    // Back to the welcome page, asking about unsaved edits; true when the page was left.
    virtual bool back() = 0;
    virtual void setDataChanged(bool changed) = 0;
    virtual void setStatusText(const QString& text) = 0;
    // Back, Save and Close of the top bar: off while a page must not be left, as during a run;
    // the page's own menu commands stay.
    virtual void setNavigationEnabled(bool on) = 0;
    // Shows the viewer's refusal; true when the logged-in user may not change data.
    virtual bool refuseViewer() = 0;
    // Reads the presence flags again after a page changed what the welcome page depends on.
    virtual void reloadFlags() = 0;
    // Shows the help page `topic` + ".html" of the help folder (a tool window's F1); nothing
    // when the page is missing.
    virtual void showHelp(const std::string& topic) = 0;
};

}  // namespace qv::app
