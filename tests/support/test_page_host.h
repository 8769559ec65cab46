#pragma once
// Plays the frame for the window suites: remembers what the pages plug in (content, page ops,
// menu commands, tool handlers) and opens a page by showing it and running its load. Header
// only: the core test support links no Qt.

#include "pagehost/page_host.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "store/settings.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <utility>

namespace qv::test {

class TestPageHost : public app::PageHost {
    QWidget frameStandIn;

public:
    TestPageHost(store::DataFile& f, app::UiHooks& h) : file(f), uiHooks(h) {}
    store::DataFile& dataFile() override { return file; }
    shell::AppState& state() override { return appState; }
    store::Settings& settings() override { return set; }
    app::UiHooks& hooks() override { return uiHooks; }
    app::PageServices& services() override { return pageServices; }
    // Windows the pages make belong to the frame, as they do in the program: they go with the host.
    QWidget* dialogParent() override { return &frameStandIn; }
    void setPageContent(shell::Page p, QWidget* w) override { content[p] = w; }
    void setPageOps(shell::Page p, app::PageOps o) override { ops[p] = std::move(o); }
    void setMenuCommand(shell::Page p, shell::Command c, std::function<void()> run) override
    {
        commands[{p, c}] = std::move(run);
    }
    void setToolHandler(shell::Tool t, std::function<void()> run) override { tools[t] = std::move(run); }
    // Opening the page shown does nothing unless `reloadShown`, as coming back from the welcome
    // page reloads it.
    void openPage(shell::Page p) override
    {
        if (p == current && !reloadShown)
            return;
        if (current != shell::Page::Welcome && p != current)
            content[current]->hide();
        current = p;
        content[p]->show();
        if (ops[p].load)
            ops[p].load();
    }
    void save() override {}
    bool back() override { return true; }
    void setDataChanged(bool changed) override { dataChanged = dataChanged || changed; }
    void setStatusText(const QString& text) override { status = text; }
    bool refuseViewer() override { return false; }
    void reloadFlags() override {}
    void showHelp(const std::string&) override {}
    void setNavigationEnabled(bool) override {}
    void run(shell::Page p, shell::Command c) { commands.at({p, c})(); }

    store::DataFile& file;
    app::UiHooks& uiHooks;
    app::PageServices pageServices;
    shell::AppState appState;
    store::Settings set;
    std::map<shell::Page, QWidget*> content;
    std::map<shell::Page, app::PageOps> ops;
    std::map<std::pair<shell::Page, shell::Command>, std::function<void()>> commands;
    std::map<shell::Tool, std::function<void()>> tools;
    shell::Page current = shell::Page::Welcome;
    bool reloadShown = false;
    bool dataChanged = false;
    QString status;
};

}  // namespace qv::test
